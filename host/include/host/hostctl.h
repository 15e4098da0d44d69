// The host application's side of the stand-in host: module loading, captured console and status
// output, and the switches tests use to steer the host (failing allocations, refused registrations,
// fixed timer and date).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "c4d.h"

namespace hostctl {

// ---- console and status bar ----
struct ConsoleEvent {
  enum class Kind { Line, StatusText, StatusBar, StatusSpin, StatusClear };
  Kind kind;
  std::string text;
  Int32 value = 0;
};
// The events so far (a copy: other threads may go on writing).
std::vector<ConsoleEvent> Events();
std::vector<std::string> ConsoleLines();
// The lines written to the host's diagnostic output.
std::vector<std::string> DiagnosticLines();
void ClearConsole();
// Called for every event as it happens (the host application prints them).
void SetConsoleSink(std::function<void(const ConsoleEvent&)> sink);

// ---- allocator ----
// After `skip` further successful allocations, the next `count` allocations fail.
void FailAllocations(Int64 skip, Int64 count = 1);
// Allocations of more than `bytes` fail (as on a machine without that much memory) until cleared.
void FailAllocationsAbove(Int64 bytes);
void ClearAllocationFailures();
// Live host blocks (for leak checks in tests).
Int64 LiveAllocationCount();
// Gives the freed large blocks the allocator keeps for reuse back to the system, so that the next
// allocations get fresh pages, as in a process that starts (benchmarks of a first run).
void ReleaseKeptMemory();
// The boundary that large blocks start on (a huge page), or 1 where every block lives on the heap.
Int64 LargeBlockAlignment();

// ---- job system ----
// The job system's parallel loops run on at most this many threads from now on; 0 lifts the limit (every
// core, as the host starts).
void LimitJobThreads(Int threads);

// ---- registry ----
// Registrations of this id are refused from now on.
void RefuseRegistration(Int32 id);
void ClearRefusedRegistrations();
// Every registration call in order, refused ones included.
struct RegistrationCall {
  Int32 id;
  PLUGINTYPE type;
  Bool accepted;
};
const std::vector<RegistrationCall>& RegistrationCalls();
// Forgets every registered plug-in (message plug-ins and icons are freed).
void ClearRegistry();
// Registers a host-side object type (a stand-in for another product's plug-in).
Bool RegisterHostObjectType(Int32 type, const String& name);

// ---- descriptions ----
// The property of a description element that holds a cycle's choices: a container of the labels under
// their values (from a description file's "CYCLE VALUE "label" ..." after a LONG element).
inline constexpr Int32 kDescriptionCycle = 8;

// ---- open and merge ----
// Every file that open or merge handed to a scene loader, in order, with the loader's plug-in id and
// its answer.
struct SceneLoaderCall {
  Int32 loader;
  std::string file;
  FILEERROR result;
};
const std::vector<SceneLoaderCall>& SceneLoaderCalls();

// ---- commands and core messages ----
const std::vector<Int32>& CalledCommands();
void ClearCalledCommands();
// Sends a core message to every message plug-in.
void SendCoreMessage(Int32 id, const BaseContainer& bc = BaseContainer());
// Runs the host's event loop once: after an EventAdd the active document is evaluated (caches) and
// every message plug-in gets EVMSG_CHANGE (604); then every message plug-in whose timer asks for it
// gets MSG_TIMER_EVENT (112008).
void PumpCoreMessages();
// EventAdd calls since the last pump.
Int32 PendingEvents();
void ClearPendingEvents();

// ---- caches, views and icons ----
// Gives an object a cache or a deform cache (the host owns it from then on), as a generator or a
// deformer would.
void SetCache(BaseObject* op, BaseObject* cache);
void SetDeformCache(BaseObject* op, BaseObject* cache);
void SetViewFrame(BaseView* view, Int32 left, Int32 top, Int32 right, Int32 bottom);
// Makes a built-in icon missing (or there again).
void SetIconMissing(Int32 id, Bool missing);

// ---- screen ----
// Pixel bounds of a screen as GetScreenDimensions reports them (right and bottom one past the last
// pixel).
struct ScreenBounds {
  Int32 left = 0, top = 0, right = 0, bottom = 0;
};
// The screen the host reports, whole and its work area (by default 1920 x 1080 with a 40-pixel bar).
void SetScreen(const ScreenBounds& whole, const ScreenBounds& workArea);
void ResetScreen();

// ---- clock ----
void SetTimer(std::optional<Int32> milliseconds);
void SetDate(std::optional<DateTime> date);

// ---- text ----
// The code set of the host's 8-bit text, for instance "ISO-8859-1" (std::nullopt: the locale's again).
void SetEightBitCodeSet(std::optional<std::string> codeSet);

// ---- parameters ----
// Sets a parameter as the user does in the attribute manager: SetParameter, then message 19, then
// EventAdd.
Bool SetParameterLikeUser(BaseList2D* node, const DescID& id, const GeData& value);
// Presses a button of a node's description: message 18, then EventAdd.
Bool PressButton(BaseList2D* node, Int32 id);

// ---- dialogs ----
// Queues the answer of the next file or folder dialog: the path the user picks. A dialog without a
// queued answer is cancelled. A save dialog that forces a suffix gives it to the answer.
void QueueFileDialogAnswer(const std::string& path);
// Takes the queued answers out of the queue, in order.
std::vector<std::string> TakeFileDialogAnswers();
// Every file or folder dialog opened so far, in order.
struct FileDialogCall {
  std::string title;
  FILESELECTTYPE type;
  FILESELECT flags;
  Bool answered;
  std::string forcedSuffix;  // the suffix a save dialog gives the answer, empty for none
};
const std::vector<FileDialogCall>& FileDialogCalls();
// Forgets the queued answers and the file dialogs opened (ClearDialogs does this too).
void ClearFileDialogs();

// ---- undo ----
// From now on BaseDocument::StartUndo (start) and BaseDocument::AddUndo (add) fail, as the host does
// when it cannot record an undo; false, false ends that.
void FailUndo(Bool start, Bool add);

// ---- documents ----
// Frees every open document.
void CloseAllDocuments();
// Copies an object with its children into a document as the user does with copy and paste: the
// copy becomes the document's first object. nullptr when it cannot be copied.
BaseObject* CopyPasteObject(const BaseObject* op, BaseDocument* target);

// ---- scene files ----
// One value of a stream as the trace lists it: its kind and a text, for instance "Int32 2",
// "UInt16 4326", "Vector 1 2 3", "Array 7 8 9" (array type 7, element size 8, 9 elements),
// "Block 1039920 0" ... "EndBlock" (kind NONE) around the values of a block.
struct TracedValue {
  HYPERFILEVALUE kind;
  std::string text;
};
// The values of a stream from its read position on, entering blocks. Stops at the first value it
// cannot read; *complete (when given) says whether the whole stream was listed.
std::vector<TracedValue> TraceValues(HyperFile& hf, Bool* complete = nullptr);
// The same over the bytes of a stream written in memory with the given ident.
std::vector<TracedValue> TraceValues(const std::vector<UChar>& bytes, Int32 ident, Bool* complete = nullptr);
// The same over a scene file.
std::vector<TracedValue> TraceSceneFile(const Filename& name, Bool* complete = nullptr);

// ---- walking the object tree ----
// The node after node in depth-first pre-order (parents before their children), staying below root;
// with root nullptr the walk goes on through the siblings of node's top level. Walking this way needs
// no stack, however deep the tree is.
GeListNode* NextInPreOrder(const GeListNode* node, const GeListNode* root);
inline BaseObject* NextInPreOrder(const BaseObject* op, const BaseObject* root) {
  return static_cast<BaseObject*>(NextInPreOrder(static_cast<const GeListNode*>(op), root));
}

// ---- modules ----
class Module {
 public:
  // Opens the module file and finds its entry; nullptr with *error set on failure.
  static std::unique_ptr<Module> Open(const std::string& path, std::string* error);
  // Opens, initialises with the given API version, loads the resources and starts the module.
  static std::unique_ptr<Module> Load(const std::string& path, Int32 apiVersion, std::string* error);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Hands the module the host's API version; false when the module refuses it.
  Bool Init(Int32 apiVersion);
  Bool SendMessage(Int32 id, void* data = nullptr);
  Bool Start();
  // Closes the documents, calls PluginEnd and forgets the module's plug-ins. Run by the destructor
  // when it has not run yet.
  void End();

  const std::string& GetDirectory() const { return directory_; }

 private:
  Module() = default;
  Int32 Call(Int32 action, void* p1, void* p2);

  void* handle_ = nullptr;
  ModuleEntry* entry_ = nullptr;
  std::string directory_;
  Bool started_ = false;
};

// The folder of the module whose code the host is running (resources are found there).
std::string CurrentModuleDirectory();

// Host API versions of the two host releases.
inline constexpr Int32 kApiRelease21 = 21000;
inline constexpr Int32 kApiRelease20 = 20017;

// ---- world preferences ----
// Empties the world preference container.
void ClearWorldPreferences();
// While set, GetWorldContainerInstance answers nullptr (a host without preferences).
void SetWorldPreferencesMissing(Bool missing);
// The preferences file of the host application: read at its start, written when it ends.
Bool LoadWorldPreferences(const std::string& path, std::string* error);
Bool SaveWorldPreferences(const std::string& path, std::string* error);

// ---- preferences dialog ----
// The registered preference pages in the dialog's order: each page before the pages below it,
// pages of one parent by sort id. A page whose parent is not registered stands at the top.
struct PreferencePageEntry {
  const BasePlugin* plugin;
  Int32 depth;
};
std::vector<PreferencePageEntry> PreferencePagesInOrder();
// The node of a registered preference page, made and initialised the first time the dialog needs
// it; nullptr when there is no such page or its plug-in data cannot be made.
BaseList2D* OpenPreferencePage(Int32 id);
// Frees every page node (before the module whose code they run goes).
void ClosePreferencePages();
// One element as the dialog shows it.
struct ShownElement {
  DescID id;
  Int32 depth = 0;  // 0: directly on the page, 1: in a group, ...
  Int32 dtype = 0;  // DTYPE_GROUP, DTYPE_BUTTON, DTYPE_STATICTEXT or a value kind
  std::string label;
  GeData value;  // nil for groups and buttons
  Bool enabled = true;
};
// Builds a page the way the dialog shows it: the elements of its description that are not hidden,
// each group followed by its contents; the enabling of each element is asked before its value is
// read. False when the page gives no description.
Bool ShowPreferencePage(BaseList2D* page, std::vector<ShownElement>* elements);

// ---- memory statistics ----
struct MemoryFigures {
  Int32 totalKb = 0;
  Int32 usedKb = 0;
};
// Fixed figures instead of the operating system's; nullopt: the operating system's again.
void SetMemoryFigures(std::optional<MemoryFigures> figures);
// While set, QueryMemoryStat answers false.
void FailMemoryStatistics(Bool fail);

// ---- dialogs, browser, interface ----
struct DialogRecord {
  enum class Kind { Question, Message };
  Kind kind;
  std::string text;
  Bool answer = false;  // questions only
};
// The answer to the next question; a question without a scripted answer is answered no.
void AnswerNextQuestion(Bool yes);
const std::vector<DialogRecord>& Dialogs();
// Forgets every dialog and every queued answer, of file dialogs too.
void ClearDialogs();
// Called for every dialog as it opens.
void SetDialogSink(std::function<void(const DialogRecord&)> sink);
// Every address GeOpenHTML was asked to open (nothing is opened).
const std::vector<std::string>& OpenedUrls();
void ClearOpenedUrls();
void SetOpenedUrlSink(std::function<void(const std::string&)> sink);
// How often the interface was asked to redraw.
Int64 InterfaceUpdateCount();

// ---- HTTP kit ----
struct HttpSettings {
  // curl's connect-to entries "HOST:PORT:ADDRESS:PORT": requests for HOST:PORT connect to
  // ADDRESS:PORT instead (an empty HOST or PORT matches any); names and certificates stay those of
  // the URL.
  std::vector<std::string> connectTo;
  // A PEM file of certificate authorities to trust besides the system's.
  std::string extraCaFile;
  Int32 connectTimeoutMs = 5000;
  Int32 totalTimeoutMs = 30000;
};
HttpSettings GetHttpSettings();
void SetHttpSettings(const HttpSettings& settings);
void ResetHttpSettings();
// Clients of the kit that exist now.
Int64 LiveHttpClients();

}  // namespace hostctl
