// Actions of the host application around the scanner: the scan and record buttons, and the host
// command their press leaves, which the event loop runs as a render in the editor view.
#pragma once

#include <string>
#include <vector>

#include "c4d.h"
#include "session.h"
#include "view_actions.h"

// The host command that renders the active document in the editor view.
inline constexpr Int32 kEditorRenderCommand = 12163;

const std::vector<ActionHelp>& ScanActionHelp();

// Runs the action when it is scan or record; *handled tells whether it was.
bool RunScanAction(const std::vector<std::string>& words, size_t* index, BaseObject* current, bool* handled);

// Runs a host command the plug-in called: the editor render through the view placed as draw places
// it (the scanner's video post takes part). Commands the host application does not know do nothing.
// Prints the last status text the render left, when there is one.
bool RunHostCommand(Int32 id, const ViewSetup& setup);
