/*
 * Runs the host application's command-line actions against the active document. Session::Run walks
 * the word list and hands each action to RunAction, which tries its own words and then the
 * document, view, render and scan groups; each of these may advance the index past its arguments.
 * After every action Run pumps core messages and runs the host commands the plug-in called since
 * the last check, counted by reportedCommands_. Most actions work on the first point-cloud object
 * of the active document, looked up afresh each time. RunDemo chains action lists into a scripted
 * tour.
 */
#include "session.h"

#include <filesystem>
#include <iostream>
#include <optional>

#include "described_parameter.h"
#include "document_actions.h"
#include "host/hostctl.h"
#include "load_check.h"
#include "prefs_actions.h"
#include "render_actions.h"
#include "sample_cloud.h"
#include "scan_actions.h"
#include "value_text.h"
#include "view_actions.h"

namespace {

// The plug-in's point-cloud object type.
constexpr Int32 kPointCloudObject = 1039909;

bool Fail(const std::string& why) {
  std::cerr << "sparvo-host: " << why << "\n";
  return false;
}

constexpr const char* kIdsListed = "(its parameter and button ids: see --help)";

// The kind of value a parameter takes, as the user writes it.
std::string KindText(Int32 kind) {
  switch (kind) {
    case DA_LONG:
      return "a whole number";
    case DA_REAL:
      return "a number";
    case DA_BOOL:
      return "true or false";
    case DA_VECTOR:
      return "three numbers x,y,z";
    case DA_STRING:
      return "a text";
    default:
      return "a value the command line cannot give";
  }
}

// The first point-cloud object of a document (depth first), else its first object.
BaseObject* FindPointCloud(BaseObject* first) {
  // Walks the whole object tree in pre-order with no stop node, and returns null when no object
  // has the point-cloud type.
  for (BaseObject* op = first; op; op = hostctl::NextInPreOrder(op, nullptr)) {
    if (op->GetType() == kPointCloudObject) return op;
  }
  return nullptr;
}

std::string PluginKindText(PLUGINTYPE type) {
  switch (type) {
    case PLUGINTYPE::OBJECT:
      return "object";
    case PLUGINTYPE::SCENEHOOK:
      return "scene-hook";
    case PLUGINTYPE::VIDEOPOST:
      return "video-post";
    case PLUGINTYPE::COREMESSAGE:
      return "message";
    case PLUGINTYPE::SCENELOADER:
      return "scene-loader";
    case PLUGINTYPE::SNAP:
      return "snap-mode";
    case PLUGINTYPE::SHADER:
      return "shader";
    case PLUGINTYPE::PREFS:
      return "preferences";
    // ANY, like any value not listed, falls through to the generic word.
    case PLUGINTYPE::ANY:
      break;
  }
  return "plug-in";
}

}  // namespace

const std::vector<ActionHelp>& ActionHelpTable() {
  static const std::vector<ActionHelp> table{
      {"plugins", "list the plug-ins the module registered, in their order"},
      {"new", "open a new document holding a point-cloud object"},
      {"set ID=VALUE", "set a parameter of the point-cloud object as the user does"},
      {"get ID", "print a parameter of the point-cloud object as ID=value"},
      {"save PATH", "save the active document as a scene file"},
      {"load PATH", "open a scene file as the active document"},
      {"answer PATH",
       "answer the next file or folder dialog with PATH (a dialog without an answer is cancelled)"},
      {"press ID", "press a button of the point-cloud object as the user does (1003 load, 1600 load folder)"},
      {"prefs", "print the preference pages as the dialog shows them"},
      {"prefs-set ID=VALUE", "set a field of a preference page as the user does"},
      {"prefs-press ID", "press a button of a preference page"},
  };
  // Built once on first use. The session's own actions come first, then the document, view, render
  // and scan help in that order.
  static const std::vector<ActionHelp> all = [] {
    std::vector<ActionHelp> joined = table;
    joined.insert(joined.end(), DocumentActionHelp().begin(), DocumentActionHelp().end());
    joined.insert(joined.end(), ViewActionHelp().begin(), ViewActionHelp().end());
    joined.insert(joined.end(), RenderActionHelp().begin(), RenderActionHelp().end());
    joined.insert(joined.end(), ScanActionHelp().begin(), ScanActionHelp().end());
    return joined;
  }();
  return all;
}

bool Session::Run(const std::vector<std::string>& actions) {
  // i is passed by address, so an action that consumes arguments moves it onto its last argument
  // and the loop's ++i reaches the next action. For example, "set 1006=2.5 get 1006" runs set at
  // 0, leaves i at 1, then runs get at 2.
  for (size_t i = 0; i < actions.size(); ++i) {
    // The first failing action ends the run, and later words are never read.
    if (!RunAction(actions, &i)) return false;
    // The host's event loop runs between two things the user does.
    hostctl::PumpCoreMessages();
    // Checked after the pump, so commands called while the action ran and commands called while
    // messages were handled both run before the next action.
    if (!RunCalledCommands()) return false;
  }
  return true;
}

bool Session::RunAction(const std::vector<std::string>& words, size_t* index) {
  const std::string& action = words[*index];
  // Taken before any group can move *index.
  const bool hasArgument = *index + 1 < words.size();
  if (action == "new") return NewDocument();
  if (action == "plugins") return ListPlugins();
  bool handled = false;
  // Each group sets handled only when the word is its own, and its return value counts only then.
  const bool done = RunDocumentAction(words, index, CurrentObject(), &handled);
  if (handled) return done;
  const bool drawn = RunViewAction(words, index, CurrentObject(), viewSetup_, &handled);
  if (handled) return drawn;
  const bool rendered = RunRenderAction(words, index, viewSetup_, &handled);
  if (handled) return rendered;
  const bool scanned = RunScanAction(words, index, CurrentObject(), &handled);
  if (handled) return scanned;
  // Each of these six takes exactly one following word, and load is the case left at the end.
  if (action == "set" || action == "get" || action == "save" || action == "load" || action == "answer" ||
      action == "press") {
    if (!hasArgument) return Fail(action + " needs an argument (see --help)");
    const std::string& argument = words[++*index];
    if (action == "set") return SetParameter(argument);
    if (action == "get") return GetParameter(argument);
    if (action == "save") return Save(argument);
    if (action == "answer") return Answer(argument);
    if (action == "press") return Press(argument);
    return Load(argument);
  }
  if (action == "prefs") return PrintPreferencePages();
  if (action == "prefs-set" || action == "prefs-press") {
    if (!hasArgument) return Fail(action + " needs an argument (see --help)");
    const std::string& argument = words[++*index];
    return action == "prefs-set" ? SetPreference(argument) : PressPreferenceButton(argument);
  }
  return Fail("unknown action " + action + " (see --help)");
}

bool Session::ListPlugins() {
  for (const hostctl::RegistrationCall& call : hostctl::RegistrationCalls()) {
    // A refused registration prints "(refused)" instead of a name, and so does an accepted one
    // that FindPlugin cannot find.
    const BasePlugin* plugin = call.accepted ? FindPlugin(call.id, call.type) : nullptr;
    std::cout << call.id << " " << PluginKindText(call.type) << " "
              << (plugin ? "\"" + plugin->GetName().GetStdString() + "\"" : std::string("(refused)"))
              << std::endl;
  }
  return true;
}

// Host commands the plug-in called: each is shown, then run as the host's event loop runs it.
bool Session::RunCalledCommands() {
  const std::vector<Int32>& called = hostctl::CalledCommands();
  // reportedCommands_ indexes the growing list of called commands, so each command is shown and
  // run once, even across Run calls. A command added while this loop runs is picked up by the same
  // loop.
  while (reportedCommands_ < called.size()) {
    const Int32 id = called[reportedCommands_++];
    std::cout << "command " << id << std::endl;
    // A failed render returns at once, so later commands in the list are not run now.
    if (!RunHostCommand(id, viewSetup_)) return false;
  }
  return true;
}

BaseObject* Session::CurrentObject() {
  BaseDocument* doc = GetActiveDocument();
  return doc ? FindPointCloud(doc->GetFirstObject()) : nullptr;
}

bool Session::NewDocument() {
  BaseDocument* doc = BaseDocument::Alloc();
  if (!doc) return Fail("no memory for a new document");
  // The document is registered and made active before the object is allocated, so a failed
  // allocation still leaves an empty active document.
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  BaseObject* op = BaseObject::Alloc(kPointCloudObject);
  if (!op) return Fail("the module has no point-cloud object");
  doc->InsertObject(op, nullptr, nullptr);
  // Objects made from the menu get the document they were made for.
  op->Message(MSG_MENUPREPARE, doc);
  return true;
}

bool Session::SetParameter(const std::string& assignment) {
  const size_t equals = assignment.find('=');
  Int32 id = 0;
  if (equals == std::string::npos || !ParseActionId(assignment.substr(0, equals), &id))
    return Fail("set needs ID=VALUE, got " + assignment);
  BaseObject* op = CurrentObject();
  if (!op) return Fail("there is no point-cloud object (use new or load first)");
  const std::string idText = std::to_string(id);
  const std::optional<DescribedElement> element = DescribeElement(*op, id);
  // Only elements that hold a value can be set. A button gets a hint to use press instead, and
  // anything else gets the generic no-parameter message.
  if (!element || !element->HoldsValue())
    return Fail(element && element->IsButton()
                    ? idText + " is a button of the point-cloud object: press it with press " + idText
                    : "the point-cloud object has no parameter " + idText + " " + kIdsListed);
  const std::string text = assignment.substr(equals + 1);
  GeData value;
  if (!ParseValueText(text, element->kind, &value))
    return Fail("cannot read " + text + " as a value of parameter " + idText + " (" +
                KindText(element->kind) + ")");
  // A whole number must pass the element's IsChoice check; otherwise the error lists the element's
  // ChoicesText.
  if (value.GetType() == DA_LONG && !element->IsChoice(value.GetInt32()))
    return Fail("parameter " + idText + " has no choice " + text +
                " (its choices: " + element->ChoicesText() + ")");
  if (!hostctl::SetParameterLikeUser(op, DescID(id), value))
    return Fail("parameter " + std::to_string(id) + " refused the value");
  return true;
}

bool Session::GetParameter(const std::string& idText) {
  Int32 id = 0;
  if (!ParseActionId(idText, &id)) return Fail("get needs a parameter id, got " + idText);
  BaseObject* op = CurrentObject();
  if (!op) return Fail("there is no point-cloud object (use new or load first)");
  GeData value;
  op->GetParameter(DescID(id), value, DESCFLAGS_GET::NONE);
  std::cout << id << "=" << ValueText(value) << std::endl;
  return true;
}

bool Session::Save(const std::string& path) {
  BaseDocument* doc = GetActiveDocument();
  if (!doc) return Fail("there is no document to save");
  String error;
  if (!SaveDocument(doc, Filename(String(path)), &error))
    return Fail("cannot save " + path + ": " + error.GetStdString());
  return true;
}

bool Session::Load(const std::string& path) {
  String error;
  // Only objects are read from the scene, and the loaded document becomes active the same way a
  // new one does.
  BaseDocument* doc = LoadDocument(Filename(String(path)), SCENEFILTER::OBJECTS, &error);
  if (!doc) return Fail("cannot load " + path + ": " + error.GetStdString());
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  return true;
}

bool Session::Answer(const std::string& path) {
  // Queued answers are used up by later file dialogs, so answer itself cannot fail.
  hostctl::QueueFileDialogAnswer(path);
  return true;
}

bool Session::Press(const std::string& idText) {
  Int32 id = 0;
  if (!ParseActionId(idText, &id)) return Fail("press needs a button id, got " + idText);
  BaseObject* op = CurrentObject();
  if (!op) return Fail("there is no point-cloud object (use new or load first)");
  const std::optional<DescribedElement> element = DescribeElement(*op, id);
  if (!element || !element->IsButton())
    return Fail(std::to_string(id) + " is no button of the point-cloud object " + kIdsListed);
  // The counts taken before the press let the check below tell whether a load happened. If the
  // press answered a file dialog and the cloud has no more layers than before, the press counts as
  // failed. A press that answered no dialog succeeds whatever the count.
  const Int64 layersBefore = CloudLayerCount(*op);
  const size_t dialogsBefore = hostctl::FileDialogCalls().size();
  hostctl::PressButton(op, id);
  if (LoadDialogAnswered(dialogsBefore) && CloudLayerCount(*op) <= layersBefore)
    return Fail("press " + idText + " loaded no point");
  return true;
}

bool Session::RunDemo() {
  // Each stage is its own Run, so its heading prints before its output, and the first failing
  // stage ends the demo.
  const std::filesystem::path scene = std::filesystem::temp_directory_path() / "sparvo-demo.scn";
  std::cout << "== the plug-ins the module registered, in order" << std::endl;
  if (!Run({"plugins"})) return false;
  std::cout << "== a new document with a point-cloud object: some of its defaults" << std::endl;
  if (!Run({"new", "get", "1023", "get", "1006", "get", "1185", "get", "5100"})) return false;
  std::cout << "== set like the user: point size 2.5, export format ASCII" << std::endl;
  if (!Run({"set", "1006=2.5", "set", "1023=10", "get", "1006", "get", "1023"})) return false;
  std::cout << "== save and load again: the parameters come back" << std::endl;
  if (!Run({"save", scene.string(), "load", scene.string(), "get", "1006", "get", "1023"})) return false;
  // Reached only when the whole stage succeeded; a failing stage returns before removing the scene
  // file.
  std::filesystem::remove(scene);
  const std::filesystem::path sample = std::filesystem::temp_directory_path() / "sparvo-sample.xyz";
  const std::filesystem::path picture = std::filesystem::temp_directory_path() / "sparvo-demo.png";
  // WriteSampleCloud writes 180 points along each side, and 180 × 180 = 32400.
  std::cout << "== a landscape of 32400 points opened and drawn in the viewport" << std::endl;
  if (!WriteSampleCloud(sample.string())) {
    std::cerr << "sparvo-host: cannot write the sample cloud " << sample << "\n";
    return false;
  }
  const bool drawn = Run({"open", sample.string(), "set", "1006=3", "draw", picture.string(), "get", "1301"});
  // The sample is removed whether or not drawing succeeded, before the result is checked.
  std::filesystem::remove(sample);
  if (!drawn) return false;
  const std::filesystem::path rendered = std::filesystem::temp_directory_path() / "sparvo-demo-render.png";
  std::cout << "== the same landscape rendered as the picture viewer does" << std::endl;
  return Run({"render", rendered.string()});
}
