/*
 * Turns the scan and record actions into presses of the point-cloud object's buttons, and runs the
 * host command those presses call. When RunHostCommand receives the editor-render id, the active
 * document is rendered through the placed view with the editor flags. The image itself is not
 * written anywhere. Any other command id is accepted and ignored.
 */
#include "scan_actions.h"

#include <iostream>

#include "host/hostctl.h"
#include "host/hostrender.h"
#include "render_actions.h"

namespace {

// Button ids in the point-cloud object's description, the same ones the help text names.
constexpr Int32 kScanButton = 1040;
constexpr Int32 kRecordButton = 1060;

bool Fail(const std::string& why) {
  std::cerr << "sparvo-host: " << why << "\n";
  return false;
}

bool RenderInEditor(BaseDocument* doc, const ViewSetup& setup) {
  BaseDraw* view = PrepareView(doc, setup, false);
  if (!view) return Fail("cannot set up the view to render through");
  RenderData* settings = doc->GetActiveRenderData();
  if (settings && !hostrender::AddRegisteredVideoPosts(settings))
    return Fail("cannot add the video posts to the render settings");
  const size_t eventsBefore = hostctl::Events().size();
  hostrender::RenderImage image;
  std::string error;
  const RENDERRESULT result =
      hostrender::RenderDocument(doc, hostrender::SetupFromView(view, kEditorRenderFlags), &image, &error);
  if (result == RENDERRESULT::USERBREAK) return Fail("the render was stopped");
  if (result != RENDERRESULT::OK) return Fail("cannot render: " + error);
  // Unlike the picture-viewer render, a status text here is printed after a successful render. On
  // failure only the render's own error is reported.
  if (const std::string status = LastStatusTextSince(eventsBefore); !status.empty())
    std::cout << "status " << status << std::endl;
  return true;
}

}  // namespace

const std::vector<ActionHelp>& ScanActionHelp() {
  static const std::vector<ActionHelp> help{
      {"scan", "press the point-cloud object's scan button (1040): the render it queues scans the scene"},
      {"record",
       "press the point-cloud object's record button (1060): the render it queues records its hits"},
  };
  return help;
}

bool RunScanAction(const std::vector<std::string>& words, size_t* index, BaseObject* current, bool* handled) {
  const std::string& action = words[*index];
  *handled = action == "scan" || action == "record";
  if (!*handled) return false;
  if (!current) return Fail("there is no point-cloud object (use new or load first)");
  // The render follows from the host's event loop, which runs after every action.
  hostctl::PressButton(current, action == "scan" ? kScanButton : kRecordButton);
  return true;
}

bool RunHostCommand(Int32 id, const ViewSetup& setup) {
  // Unknown commands return true so the session carries on with its next action.
  if (id != kEditorRenderCommand) return true;
  BaseDocument* doc = GetActiveDocument();
  if (!doc) return Fail("there is no document to render");
  return RenderInEditor(doc, setup);
}
