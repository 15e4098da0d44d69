// Actions of the host application that render: the final render of the active document into a PNG,
// and putting polygon primitives into the document for a render or a scan to meet.
#pragma once

#include <string>
#include <vector>

#include "c4d.h"
#include "session.h"
#include "view_actions.h"

const std::vector<ActionHelp>& RenderActionHelp();

// The last status text set since the console event of that index ("" when none was).
std::string LastStatusTextSince(size_t first);

// Runs the action when it is render or add; *handled tells whether it was.
bool RunRenderAction(const std::vector<std::string>& words, size_t* index, const ViewSetup& setup,
                     bool* handled);
