#include "document_actions.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <utility>

#include "host/hostctl.h"

namespace {

// The plug-in's messages that hand out points, and its data key parameter.
constexpr Int32 kGetColors = 1039923;
constexpr Int32 kGetPositions = 1039924;
constexpr Int32 kDataKeyParameter = 1039909;

template <typename Element>
struct Buffer {
  Int32 count = 0;
  Int32 step = 1;
  Element* elements = nullptr;
  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { DeleteMem(elements); }
};

bool Fail(const std::string& why) {
  std::cerr << "sparvo-host: " << why << "\n";
  return false;
}

template <typename T>
void AppendNumber(std::string& line, T value) {
  char text[32];
  const auto [end, ec] = std::to_chars(std::begin(text), std::end(text), value);
  if (ec == std::errc()) line.append(text, end);
}

std::string KeyText(const BaseObject& op) {
  const BaseContainer* data = op.GetDataInstance();
  return data->GetType(kDataKeyParameter) == DA_LONG ? std::to_string(data->GetInt32(kDataKeyParameter))
                                                     : "-";
}

// Every object of the document, depth first, indented by its depth.
void ListObjects(BaseDocument* doc) {
  std::vector<std::pair<BaseObject*, int>> pending;
  for (BaseObject* op = doc ? doc->GetFirstObject() : nullptr; op; op = op->GetNext())
    pending.emplace_back(op, 0);
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    const auto [op, depth] = pending.back();
    pending.pop_back();
    std::cout << std::string(static_cast<size_t>(depth) * 2, ' ') << op->GetType() << " \""
              << op->GetName().GetStdString() << "\" " << KeyText(*op) << std::endl;
    const size_t at = pending.size();
    for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
      pending.emplace_back(child, depth + 1);
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(at), pending.end());
  }
}

}  // namespace

bool ParseActionId(const std::string& text, Int32* id) {
  Bool error = false;
  *id = String(text).ToInt32(&error);
  return !error;
}

const std::vector<ActionHelp>& DocumentActionHelp() {
  static const std::vector<ActionHelp> table{
      {"open PATH", "open a file through the host: a scene file, or a point file through the scene loader"},
      {"merge PATH",
       "merge a scene file, or a point file through the scene loader, into the active document"},
      {"objects", "list the active document's objects: type id, name, data key"},
      {"points PATH", "write the point-cloud object's points as \"x y z r g b\" lines"},
  };
  return table;
}

bool WritePointsFile(BaseObject& op, const std::string& path, std::string* error) {
  Buffer<Vector> positions;
  Buffer<Vector32> colours;
  const bool havePositions = op.Message(kGetPositions, &positions) && positions.count > 0;
  const bool haveColours = op.Message(kGetColors, &colours) && colours.count > 0;
  if (!havePositions || !haveColours) {
    *error = "the object hands out no points";
    return false;
  }
  if (positions.count != colours.count) {
    *error = "the object hands out " + std::to_string(positions.count) + " positions but " +
             std::to_string(colours.count) + " colours";
    return false;
  }
  std::ofstream out(path);
  std::string line;
  for (Int32 i = 0; i < positions.count && out; ++i) {
    line.clear();
    const Vector& p = positions.elements[i];
    const Vector32& c = colours.elements[i];
    for (const Float v : {p.x, p.y, p.z}) {
      AppendNumber(line, v);
      line += ' ';
    }
    AppendNumber(line, c.x);
    line += ' ';
    AppendNumber(line, c.y);
    line += ' ';
    AppendNumber(line, c.z);
    line += '\n';
    out << line;
  }
  out.close();
  if (!out) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool RunDocumentAction(const std::vector<std::string>& words, size_t* index, BaseObject* current,
                       bool* handled) {
  const std::string& action = words[*index];
  *handled = action == "open" || action == "merge" || action == "objects" || action == "points";
  if (!*handled) return false;
  if (action == "objects") {
    ListObjects(GetActiveDocument());
    return true;
  }
  if (*index + 1 >= words.size()) return Fail(action + " needs an argument (see --help)");
  const std::string& argument = words[++*index];
  String error;
  if (action == "open") {
    if (!LoadFile(Filename(String(argument)), &error)) return Fail(error.GetStdString());
    return true;
  }
  if (action == "merge") {
    if (!MergeFile(GetActiveDocument(), Filename(String(argument)),
                   SCENEFILTER::OBJECTS | SCENEFILTER::MATERIALS, &error))
      return Fail(error.GetStdString());
    return true;
  }
  if (!current) return Fail("there is no point-cloud object (use new, open or load first)");
  std::string why;
  if (!WritePointsFile(*current, argument, &why)) return Fail(why);
  return true;
}
