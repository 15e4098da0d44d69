// Module resources: description files and text bitmaps from a module's res folder.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "c4d_customdata.h"
#include "c4d_description.h"
#include "c4d_plugins.h"
#include "c4d_resource.h"
#include "host/hostctl.h"
#include "host_internal.h"

namespace fs = std::filesystem;

namespace {

// Held for every access to g_descriptions and g_bitmaps shown in this file.
std::mutex g_resourceMutex;
// Keyed by the name on the DESCRIPTION line, which Init requires to equal the file stem. A later
// load of the same name replaces the entry.
std::map<std::string, Description, std::less<>> g_descriptions;
// Lets the unique_ptrs below release bitmaps through BaseBitmap::Free.
struct BitmapDeleter {
  void operator()(BaseBitmap* bmp) const { BaseBitmap::Free(bmp); }
};
// Icons stay for the life of the host: registrations keep pointers to them.
std::map<std::string, std::unique_ptr<BaseBitmap, BitmapDeleter>, std::less<>> g_bitmaps;

// Maps each keyword that starts a description line to its data type. A keyword not listed here
// makes the line malformed.
const std::map<std::string, Int32, std::less<>>& ElementKinds() {
  static const std::map<std::string, Int32, std::less<>> kinds{
      {"REAL", DA_REAL},
      {"LONG", DA_LONG},
      {"BOOL", DA_BOOL},
      {"VECTOR", DA_VECTOR},
      {"MATRIX", DA_MATRIX},
      {"STRING", DA_STRING},
      {"GRADIENT", CUSTOMDATATYPE_GRADIENT},
      {"SPLINE", CUSTOMDATATYPE_SPLINE},
      {"LINK", DA_ALIASLINK},
      {"BUTTON", DTYPE_BUTTON},
      {"BITMAPBUTTON", CUSTOMDATATYPE_BITMAPBUTTON},
      {"STATICTEXT", DTYPE_STATICTEXT},
      {"SEPARATOR", DTYPE_SEPARATOR},
      {"GROUP", DTYPE_GROUP},
  };
  return kinds;
}

// A label in double quotes.
Bool ParseLabel(std::istringstream& line, std::string* label) {
  line >> std::ws;
  // Anything other than an opening quote after blanks fails. The label runs to the next quote, so
  // it may hold spaces but not quotes.
  if (line.peek() != '"') return false;
  line.get();
  return static_cast<Bool>(std::getline(line, *label, '"'));
}

// The choices of a cycle element: CYCLE VALUE "label" VALUE "label" ... (at least one).
Bool ParseCycle(std::istringstream& line, BaseContainer* cycle) {
  Int32 value = 0;
  std::string label;
  while (line >> value) {
    // A value already present in the container is a repeated choice, which fails the line. GetType
    // answers DA_NIL for an unused id.
    if (!ParseLabel(line, &label) || cycle->GetType(value) != DA_NIL) return false;
    cycle->SetString(value, String(label));
  }
  // The loop stops at the first value that cannot be read, and only reaching the end of the line
  // counts. So trailing text such as CYCLE 1 "a" x fails, and so does a CYCLE with no choices.
  return line.eof() && cycle->GetCount() > 0;
}

// One element line: KIND ID "label", a LONG element followed by its choices where it is a cycle.
Bool ParseElementLine(std::istringstream& line, const std::string& kind, Int32* id, std::string* label,
                      BaseContainer* cycle) {
  if (!(line >> *id) || !ParseLabel(line, label)) return false;
  std::string rest;
  line >> rest;
  // CYCLE is honoured only after LONG. Any other trailing word leaves rest non-empty, so the line
  // fails.
  if (rest == "CYCLE" && kind == "LONG") return ParseCycle(line, cycle);
  return rest.empty() && ElementKinds().contains(kind);
}

// Parses a description file; false on any malformed line or unbalanced group.
Bool ParseDescription(const fs::path& file, std::string* name, Description* description) {
  std::ifstream in(file);
  if (!in) return false;
  std::vector<Int32> groups;
  std::string text;
  Bool named = false;
  while (std::getline(in, text)) {
    std::istringstream line(text);
    std::string kind;
    // Blank lines and lines whose first word begins with # are skipped.
    if (!(line >> kind) || kind[0] == '#') continue;
    if (kind == "DESCRIPTION") {
      // There must be exactly one DESCRIPTION line, and it must come before any element; its next
      // word is the name.
      if (named || !(line >> *name)) return false;
      named = true;
      continue;
    }
    if (!named) return false;
    if (kind == "END") {
      // An END with no open group fails the file.
      if (groups.empty()) return false;
      groups.pop_back();
      continue;
    }
    Int32 id = 0;
    std::string label;
    BaseContainer cycle;
    if (!ParseElementLine(line, kind, &id, &label, &cycle)) return false;
    // at() cannot throw here, because ParseElementLine has already checked the kind, and the cycle
    // path only accepts LONG.
    const Int32 dtype = ElementKinds().at(kind);
    BaseContainer properties(dtype);
    if (cycle.GetCount() > 0) properties.SetContainer(hostctl::kDescriptionCycle, cycle);
    properties.SetString(DESC_NAME, String(label));
    properties.SetString(DESC_SHORT_NAME, String(label));
    properties.SetInt32(DESC_DTYPE, dtype);
    // Each element belongs to the innermost open GROUP; 0 means the top level.
    const Int32 parent = groups.empty() ? 0 : groups.back();
    properties.SetInt32(DESC_PARENTGROUP, parent);
    if (description->GetParameter(DescID(id))) return false;
    description->SetParameter(DescID(DescLevel(id, dtype, 0)), properties,
                              parent ? DescID(parent) : DescID());
    // A GROUP is pushed after it is stored, so the group itself sits under the enclosing group,
    // while the lines that follow belong to it until the matching END.
    if (kind == "GROUP") groups.push_back(id);
  }
  // A file with no DESCRIPTION line, or with groups still open, fails.
  return named && groups.empty();
}

BaseBitmap* ParseBitmap(const fs::path& file) {
  std::ifstream in(file);
  std::string magic;
  Int32 width = 0, height = 0;
  // The expected format is the word SPVBITMAP, then a width and height each in 1..4096, then one
  // six-digit hex colour per pixel, row by row.
  if (!(in >> magic >> width >> height) || magic != "SPVBITMAP" || width <= 0 || height <= 0 ||
      width > 4096 || height > 4096)
    return nullptr;
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!bmp || !bmp->Init(width, height)) {
    BaseBitmap::Free(bmp);
    return nullptr;
  }
  for (Int32 y = 0; y < height; ++y) {
    for (Int32 x = 0; x < width; ++x) {
      std::string hex;
      if (!(in >> hex) || hex.size() != 6 ||
          hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        BaseBitmap::Free(bmp);
        return nullptr;
      }
      // Six hex digits fit in 24 bits; for example, ff8000 gives r 255, g 128, b 0. Any text after
      // the last pixel is ignored.
      const auto rgb = static_cast<Int32>(std::stoul(hex, nullptr, 16));
      bmp->SetPixel(x, y, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
  }
  return bmp;
}

}  // namespace

// ---- Description ----

Bool Description::LoadDescription(Int32 type) {
  // Host-defined types take precedence over plug-ins. A plug-in's description is found through the
  // resource name it registered, so it loads only after its module's resources are in.
  if (const Description* own = hostinternal::FindHostDescription(type)) {
    elements_ = own->elements_;
    return true;
  }
  const BasePlugin* plugin = FindPlugin(type, PLUGINTYPE::ANY);
  return plugin && plugin->description.IsPopulated() && LoadDescription(plugin->description);
}

Bool Description::LoadDescription(const String& resourceName) {
  const Description* resource = hostinternal::FindDescriptionResource(resourceName);
  if (!resource) return false;
  elements_ = resource->elements_;
  return true;
}

// This is a linear search in insertion order.
BaseContainer* Description::GetParameterI(const DescID& id, AtomArray*) {
  for (Element& e : elements_)
    if (e.id == id) return &e.properties;
  return nullptr;
}

const BaseContainer* Description::GetParameter(const DescID& id) const {
  for (const Element& e : elements_)
    if (e.id == id) return &e.properties;
  return nullptr;
}

// Setting an existing id replaces its properties but keeps its position and original group. The
// group argument is used only for new elements.
Bool Description::SetParameter(const DescID& id, const BaseContainer& properties, const DescID& group) {
  if (BaseContainer* existing = GetParameterI(id)) {
    *existing = properties;
    return true;
  }
  elements_.push_back({id, group, properties});
  return true;
}

namespace {
struct BrowseState {
  // The index of the element that GetNext will return next.
  size_t next = 0;
};
}  // namespace

void* Description::BrowseInit() {
  return NewObjClear<BrowseState>();
}

Bool Description::GetNext(void* handle, const BaseContainer** properties, DescID& id, DescID& group) {
  auto* state = static_cast<BrowseState*>(handle);
  // A null handle or the end of the list returns false and leaves the outputs untouched.
  if (!state || state->next >= elements_.size()) return false;
  const Element& e = elements_[state->next++];
  if (properties) *properties = &e.properties;
  id = e.id;
  group = e.group;
  return true;
}

void Description::BrowseFree(void*& handle) {
  auto* state = static_cast<BrowseState*>(handle);
  DeleteObj(state);
  handle = nullptr;
}

namespace hostinternal {

const Description* FindDescriptionResource(const String& name) {
  const std::scoped_lock lock(g_resourceMutex);
  const auto it = g_descriptions.find(name.GetStdString());
  return it == g_descriptions.end() ? nullptr : &it->second;
}

}  // namespace hostinternal

// ---- GeResource ----

Bool GeResource::Init() {
  // Without a path, this uses the directory of the module whose call is running, as Module::Call
  // sets it. It therefore suits calls made from inside a module's entry point.
  return Init(Filename(String(hostctl::CurrentModuleDirectory())));
}

Bool GeResource::Init(const Filename& path) {
  // The flag is cleared first, so any failure below leaves the resource marked as not loaded.
  loaded_ = false;
  path_ = path;
  const fs::path res = fs::path(path.GetString().GetStdString()) / "res";
  std::error_code ec;
  if (path.IsEmpty() || !fs::is_directory(res, ec)) return false;
  std::map<std::string, Description, std::less<>> loaded;
  const fs::path descriptions = res / "description";
  if (fs::is_directory(descriptions, ec)) {
    // Files are parsed into a local map first, so one bad file leaves the shared map untouched. A
    // file a.res must declare DESCRIPTION a.
    for (const auto& entry : fs::directory_iterator(descriptions, ec)) {
      if (entry.path().extension() != ".res") continue;
      std::string name;
      Description description;
      if (!ParseDescription(entry.path(), &name, &description) || name != entry.path().stem().string())
        return false;
      loaded.emplace(name, std::move(description));
    }
  }
  // Any error recorded in ec by the checks or the iteration above fails the load without
  // publishing anything.
  if (ec) return false;
  const std::scoped_lock lock(g_resourceMutex);
  for (auto& [name, description] : loaded)
    g_descriptions.insert_or_assign(name, std::move(description));
  loaded_ = true;
  return true;
}

// This only clears the flag; descriptions already published stay in the shared map.
void GeResource::Free() {
  loaded_ = false;
}

// ---- bitmaps ----

BaseBitmap* BaseBitmap::Alloc() {
  return NewObjClear<BaseBitmap>();
}

void BaseBitmap::Free(BaseBitmap*& bmp) {
  DeleteObj(bmp);
}

Bool BaseBitmap::Init(Int32 width, Int32 height) {
  // Zero sizes are accepted and give an empty bitmap. Pixels are stored as three bytes, RGB,
  // row-major.
  if (width < 0 || height < 0) return false;
  width_ = width;
  height_ = height;
  rgb_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
  return true;
}

void BaseBitmap::GetPixel(Int32 x, Int32 y, UInt16* r, UInt16* g, UInt16* b) const {
  // A read outside the bitmap gives black.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    *r = *g = *b = 0;
    return;
  }
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
  *r = rgb_[i];
  *g = rgb_[i + 1];
  *b = rgb_[i + 2];
}

void BaseBitmap::SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b) {
  // Writes outside the bitmap are ignored, and each channel is clamped to 0..255; for example, r
  // 300 stores 255.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
  rgb_[i] = static_cast<UChar>(std::clamp(r, 0, 255));
  rgb_[i + 1] = static_cast<UChar>(std::clamp(g, 0, 255));
  rgb_[i + 2] = static_cast<UChar>(std::clamp(b, 0, 255));
}

BaseBitmap* BaseBitmap::GetClone() const {
  BaseBitmap* copy = Alloc();
  if (copy) *copy = *this;
  return copy;
}

const BaseBitmap* AutoBitmap(const String& name, Float /*scale*/) {
  // The name is resolved inside the res folder of the module whose call is running, so the same
  // name in two modules gives two entries.
  const fs::path file = fs::path(hostctl::CurrentModuleDirectory()) / "res" / name.GetStdString();
  const std::scoped_lock lock(g_resourceMutex);
  // Bitmaps are cached by full path, so each file is parsed once and its callers share one bitmap.
  // A file that fails to parse is not cached and is read again on the next call.
  if (const auto it = g_bitmaps.find(file.string()); it != g_bitmaps.end()) return it->second.get();
  BaseBitmap* bmp = ParseBitmap(file);
  if (bmp) g_bitmaps.emplace(file.string(), std::unique_ptr<BaseBitmap, BitmapDeleter>(bmp));
  return bmp;
}
