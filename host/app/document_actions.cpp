#include "document_actions.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <utility>

#include "host/hostctl.h"
#include "load_check.h"

namespace {

// The plug-in's messages that hand out points, and its data key parameter.
constexpr Int32 kGetColors = 1039923;
constexpr Int32 kGetPositions = 1039924;
constexpr Int32 kDataKeyParameter = 1039909;
constexpr Int32 kExportButton = 1022;
// The parameter of the plug-in's shaders that links the point-cloud object they colour.
constexpr Int32 kShaderObjectLink = 1000;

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

// What an object of the host's geometry kinds holds, as " points N" and the like; empty for others.
std::string ContentText(const BaseObject& op) {
  if (const auto* hair = dynamic_cast<const HairObject*>(&op))
    return " guides " + std::to_string(hair->GetGuides() ? hair->GetGuides()->GetCount() : 0);
  if (const auto* instances = dynamic_cast<const InstanceObject*>(&op))
    return " instances " + std::to_string(instances->GetInstanceCount());
  if (op.GetType() == ID_XPEMITTER) return " particles " + std::to_string(XpGetParticleCount(&op));
  if (const auto* spline = dynamic_cast<const SplineObject*>(&op))
    return " points " + std::to_string(spline->GetPointCount()) + " segments " +
           std::to_string(spline->GetSegmentCount());
  // Objects of points alone (polygon objects show their shape, not their points).
  const auto* polygons = dynamic_cast<const PolygonObject*>(&op);
  if (const auto* points = dynamic_cast<const PointObject*>(&op);
      points && (!polygons || polygons->GetPolygonCount() == 0))
    return " points " + std::to_string(points->GetPointCount());
  return {};
}

// A cache that is only a null object shows nothing made.
bool ShowsCache(const BaseObject* cache) {
  return cache && (cache->GetType() != Onull || cache->GetDown());
}

// Every object of the document, depth first, indented by its depth; below a generator the objects
// of its cache, marked "cache".
void ListObjects(BaseDocument* doc) {
  struct Entry {
    BaseObject* op;
    int depth;
    bool cache;
  };
  std::vector<Entry> pending;
  for (BaseObject* op = doc ? doc->GetFirstObject() : nullptr; op; op = op->GetNext())
    pending.push_back({op, 0, false});
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    const auto [op, depth, cache] = pending.back();
    pending.pop_back();
    std::cout << std::string(static_cast<size_t>(depth) * 2, ' ') << (cache ? "cache " : "") << op->GetType()
              << " \"" << op->GetName().GetStdString() << "\" " << KeyText(*op) << ContentText(*op)
              << std::endl;
    const size_t at = pending.size();
    if (BaseObject* made = op->GetCache(); !cache && ShowsCache(made))
      pending.push_back({made, depth + 1, true});
    for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
      pending.push_back({child, depth + 1, cache});
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(at), pending.end());
  }
  ParticleSystem* const particles = GetParticleSystem(doc);
  maxon::BaseArray<ParticleGroup*> groups;
  if (!particles || !particles->GetParticleGroups(groups, true)) return;
  for (Int i = 1; i < groups.GetCount(); ++i) {  // the root group holds no particles of its own
    std::cout << "particle group \"" << groups[i]->GetName().GetStdString() << "\" particles "
              << particles->CountParticles(groups[i]) << std::endl;
  }
}

// Presses the export button with the save dialog answered by path, whatever answers wait for later
// dialogs, and shows where the file was saved (the status bar's last word); fails when nothing was
// saved.
bool ExportObject(BaseObject& op, const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return Fail("cannot export to " + path + ": it is a folder");
  const size_t eventsBefore = hostctl::Events().size();
  const std::vector<std::string> waiting = hostctl::TakeFileDialogAnswers();
  hostctl::QueueFileDialogAnswer(path);
  hostctl::PressButton(&op, kExportButton);
  // An answer that no dialog took is not left for the next one; the waiting ones stay for theirs.
  hostctl::TakeFileDialogAnswers();
  for (const std::string& answer : waiting)
    hostctl::QueueFileDialogAnswer(answer);
  const std::vector<hostctl::ConsoleEvent>& events = hostctl::Events();
  const auto saved = std::find_if(events.begin() + static_cast<std::ptrdiff_t>(eventsBefore), events.end(),
                                  [](const hostctl::ConsoleEvent& e) {
                                    return e.kind == hostctl::ConsoleEvent::Kind::StatusText &&
                                           e.text.starts_with("Saved to : ");
                                  });
  if (saved == events.end()) return Fail("nothing was exported to " + path);
  // The status line's last word becomes a line of its own, shown once.
  const std::string savedTo = saved->text;
  StatusClear();
  std::cout << savedTo << std::endl;
  return true;
}

// Opens or merges a file as the host does; fails when a scene loader took it and made a point-cloud
// object that holds no point.
bool OpenOrMerge(bool merge, const std::string& path) {
  const size_t loadsBefore = hostctl::SceneLoaderCalls().size();
  String error;
  const Filename name{String(path)};
  const bool done =
      merge ? MergeFile(GetActiveDocument(), name, SCENEFILTER::OBJECTS | SCENEFILTER::MATERIALS, &error)
            : LoadFile(name, &error);
  if (!done) return Fail(error.GetStdString());
  if (!LoaderObjectHoldsPoints(loadsBefore)) return Fail(path + " loaded no point");
  return true;
}

// What the user does to colour the object with a shader plug-in: a new material whose luminance
// channel holds a new shader of the plug-in, linked to the object (its parameter 1000), put onto the
// object with a texture tag.
bool GiveObjectShader(BaseObject& op, const std::string& idText) {
  Int32 id = 0;
  if (!ParseActionId(idText, &id)) return Fail("shader needs a shader plug-in id, got " + idText);
  BaseDocument* doc = op.GetDocument();
  BaseMaterial* material = doc ? BaseMaterial::Alloc(Mmaterial) : nullptr;
  if (!material) return Fail("cannot make a material");
  doc->InsertMaterial(material);
  BaseShader* shader = BaseShader::Alloc(id);
  if (!shader) return Fail("there is no shader plug-in " + idText);
  material->InsertShader(shader);
  shader->GetDataInstance()->SetLink(kShaderObjectLink, &op);
  material->GetDataInstance()->SetBool(MATERIAL_USE_LUMINANCE, true);
  material->GetDataInstance()->SetLink(MATERIAL_LUMINANCE_SHADER, shader);
  auto* tag = static_cast<TextureTag*>(op.MakeTag(Ttexture));
  if (!tag) return Fail("cannot make a texture tag");
  tag->SetMaterial(material);
  op.SetDirty(DIRTYFLAGS::DATA);
  EventAdd();
  return true;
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
      {"shader ID",
       "put a material onto the point-cloud object whose luminance holds a new shader of plug-in ID linked "
       "to the object"},
      {"export PATH",
       "export the point-cloud object to PATH (answers the save dialog) in the format of 1023"},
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
  *handled = action == "open" || action == "merge" || action == "objects" || action == "points" ||
             action == "export" || action == "shader";
  if (!*handled) return false;
  if (action == "objects") {
    ListObjects(GetActiveDocument());
    return true;
  }
  if (*index + 1 >= words.size()) return Fail(action + " needs an argument (see --help)");
  const std::string& argument = words[++*index];
  if (action == "open" || action == "merge") return OpenOrMerge(action == "merge", argument);
  if (!current) return Fail("there is no point-cloud object (use new, open or load first)");
  if (action == "export") return ExportObject(*current, argument);
  if (action == "shader") return GiveObjectShader(*current, argument);
  std::string why;
  if (!WritePointsFile(*current, argument, &why)) return Fail(why);
  return true;
}
