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
const std::vector<ConsoleEvent>& Events();
std::vector<std::string> ConsoleLines();
void ClearConsole();
// Called for every event as it happens (the host application prints them).
void SetConsoleSink(std::function<void(const ConsoleEvent&)> sink);

// ---- allocator ----
// After `skip` further successful allocations, the next `count` allocations fail.
void FailAllocations(Int64 skip, Int64 count = 1);
void ClearAllocationFailures();
// Live host blocks (for leak checks in tests).
Int64 LiveAllocationCount();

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

// ---- clock ----
void SetTimer(std::optional<Int32> milliseconds);
void SetDate(std::optional<DateTime> date);

// ---- parameters ----
// Sets a parameter as the user does in the attribute manager: SetParameter, then message 19, then
// EventAdd.
Bool SetParameterLikeUser(BaseList2D* node, const DescID& id, const GeData& value);
// Presses a button of a node's description: message 18, then EventAdd.
Bool PressButton(BaseList2D* node, Int32 id);

// ---- dialogs ----
// Queues the answer of the next file or folder dialog: the path the user picks. A dialog without a
// queued answer is cancelled.
void QueueFileDialogAnswer(const std::string& path);
// Every file or folder dialog opened so far, in order.
struct FileDialogCall {
  std::string title;
  FILESELECTTYPE type;
  FILESELECT flags;
  Bool answered;
};
const std::vector<FileDialogCall>& FileDialogCalls();
// Forgets the queued answers and the dialogs opened.
void ClearDialogs();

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

}  // namespace hostctl
