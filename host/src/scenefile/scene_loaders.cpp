// Open and merge through the registered scene loaders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "c4d_plugins.h"
#include "c4d_sceneloader.h"
#include "host/hostctl.h"
#include "host_internal.h"

namespace {

// Files are opened on the host's interface thread only.
std::vector<hostctl::SceneLoaderCall> g_loaderCalls;

// How much of a file a loader sees before it decides.
constexpr std::streamsize kProbeSize = 1024;
constexpr UChar kHostSceneMagic[4] = {'H', 'Y', 'P', 'F'};

Bool Report(String* errorText, const String& text) {
  if (errorText) *errorText = text;
  return false;
}

// The first bytes of the file; false, with why in errorText, when it cannot be read. Only a regular
// file is read: a FIFO blocks the open and the read until a writer comes, and a device may never end.
Bool ReadProbe(const Filename& name, std::vector<UChar>* probe, String* errorText) {
  const String path = name.GetString();
  // Without O_NONBLOCK the open of a FIFO waits for a writer; a regular file ignores the flag.
  const int fd = ::open(path.GetStdString().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Report(errorText, "cannot open " + path);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Report(errorText, "cannot open " + path + ": not a regular file");
  }
  probe->resize(static_cast<size_t>(kProbeSize));
  size_t got = 0;
  while (got < probe->size()) {
    const ssize_t n = ::read(fd, probe->data() + got, probe->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  probe->resize(got);
  return true;
}

Bool IsHostScene(const std::vector<UChar>& probe) {
  return probe.size() >= sizeof(kHostSceneMagic) &&
         std::equal(std::begin(kHostSceneMagic), std::end(kHostSceneMagic), probe.begin());
}

struct LoaderNodeDeleter {
  void operator()(BaseSceneLoader* node) const { HostNodeAccess::DestroyNode(node); }
};
using LoaderNode = std::unique_ptr<BaseSceneLoader, LoaderNodeDeleter>;

// A loader node with its plug-in data, for one file.
LoaderNode MakeLoader(const BasePlugin& plugin) {
  LoaderNode node(HostNodeAccess::NewSceneLoader(plugin.id));
  if (node && !HostNodeAccess::AttachNodeData(node.get(), plugin.allocator)) node.reset();
  return node;
}

// The first loader that identifies the file, or nullptr.
LoaderNode FindLoader(const Filename& name, std::vector<UChar>& probe) {
  for (const BasePlugin* plugin : hostinternal::PluginsOfType(PLUGINTYPE::SCENELOADER)) {
    LoaderNode node = MakeLoader(*plugin);
    auto* const data = node ? node->GetNodeData<SceneLoaderData>() : nullptr;
    if (data && data->Identify(node.get(), name, probe.data(), static_cast<Int32>(probe.size()))) return node;
  }
  return nullptr;
}

// Offers the file to the loaders and lets the one that takes it load into doc.
FILEERROR LoadThroughLoaders(const Filename& name, BaseDocument* doc, SCENEFILTER flags, String* errorText) {
  std::vector<UChar> probe;
  if (!ReadProbe(name, &probe, errorText)) return FILEERROR::OPEN;
  LoaderNode loader = FindLoader(name, probe);
  if (!loader) {
    Report(errorText, "no scene loader takes " + name.GetString());
    return FILEERROR::WRONG_VALUE;
  }
  String loaderError;
  const FILEERROR result =
      loader->GetNodeData<SceneLoaderData>()->Load(loader.get(), name, doc, flags, &loaderError, nullptr);
  g_loaderCalls.push_back({loader->GetType(), name.GetString().GetStdString(), result});
  if (result != FILEERROR::NONE && result != FILEERROR::USERBREAK) {
    Report(errorText, loaderError.IsPopulated() ? loaderError : "cannot load " + name.GetString());
  }
  return result;
}

struct DocumentDeleter {
  void operator()(BaseDocument* doc) const { BaseDocument::Free(doc); }
};

}  // namespace

Bool LoadFile(const Filename& name, String* errorText) {
  std::vector<UChar> probe;
  if (!ReadProbe(name, &probe, errorText)) return false;
  if (IsHostScene(probe)) {
    BaseDocument* const doc = LoadDocument(name, SCENEFILTER::OBJECTS | SCENEFILTER::MATERIALS, errorText);
    if (!doc) return false;
    InsertBaseDocument(doc);
    SetActiveDocument(doc);
    return true;
  }
  std::unique_ptr<BaseDocument, DocumentDeleter> doc(BaseDocument::Alloc());
  if (!doc) return Report(errorText, "no memory for a new document");
  doc->SetDocumentName(name.GetFile());
  doc->SetDocumentPath(name.GetDirectory());
  const FILEERROR result =
      LoadThroughLoaders(name, doc.get(), SCENEFILTER::OBJECTS | SCENEFILTER::MATERIALS, errorText);
  // A loader may put what it read into the active document instead and answer USERBREAK: the new
  // document is then not needed.
  if (result == FILEERROR::USERBREAK) return true;
  if (result != FILEERROR::NONE) return false;
  BaseDocument* const opened = doc.release();
  InsertBaseDocument(opened);
  SetActiveDocument(opened);
  return true;
}

Bool MergeFile(BaseDocument* doc, const Filename& name, SCENEFILTER loadflags, String* errorText) {
  if (!doc) return Report(errorText, "there is no document to merge into");
  std::vector<UChar> probe;
  if (!ReadProbe(name, &probe, errorText)) return false;
  if (IsHostScene(probe)) return MergeDocument(doc, name, loadflags, errorText);
  const FILEERROR result = LoadThroughLoaders(name, doc, loadflags | SCENEFILTER::MERGESCENE, errorText);
  return result == FILEERROR::NONE || result == FILEERROR::USERBREAK;
}

namespace hostctl {

const std::vector<SceneLoaderCall>& SceneLoaderCalls() {
  return g_loaderCalls;
}

}  // namespace hostctl
