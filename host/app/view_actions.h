// Actions of the host application on the active document's view: drawing it into a PNG and
// clicking into it for the point-cloud object's handle pick.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "c4d.h"
#include "session.h"

// How the view is set up for draw and pick: its size and, when given, the camera's eye and target
// (otherwise the camera frames every object of the document).
struct ViewSetup {
  Int32 width = 800;
  Int32 height = 600;
  std::optional<std::pair<Vector, Vector>> camera;
  bool editorRender = false;  // render as the editor view does instead of to the picture viewer
};

// Reads "WxH" (each 1 to 8192) and "EX,EY,EZ,TX,TY,TZ"; false when the text does not fit.
bool ParseViewSize(const std::string& text, ViewSetup* setup);
bool ParseViewCamera(const std::string& text, ViewSetup* setup);

const std::vector<ActionHelp>& ViewActionHelp();

// Sizes the document's active view and places its camera as draw does (framing every object unless
// a camera is given), drawing the document meanwhile; without needImage the placed view is not drawn
// again, as nothing reads its picture. Without OpenGL the view is still placed when needImage is false
// (the framing then knows only the sizes the objects tell without drawing); nullptr when it cannot be.
BaseDraw* PrepareView(BaseDocument* doc, const ViewSetup& setup, bool needImage);

// Runs the action when it is draw or pick; *handled tells whether it was.
bool RunViewAction(const std::vector<std::string>& words, size_t* index, BaseObject* current,
                   const ViewSetup& setup, bool* handled);
