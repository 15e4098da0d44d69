// Which of the object's parameters the attribute manager shows enabled.
#pragma once

#include <optional>

#include "c4d.h"

// Render engines under which the scanner and export parameters work: the host's standard and
// physical renderers.
inline constexpr Int32 kStandardRenderEngine = 0;
inline constexpr Int32 kPhysicalRenderEngine = 1023342;

// True when the document's active render settings name a render engine other than those two.
Bool IsForeignRenderEngineActive(const BaseDocument* document);

// The enabling of parameter `id` given the object's container; nullopt leaves it to the host.
std::optional<Bool> GetParameterEnabling(Int32 id, const BaseContainer& data, Bool foreignRenderEngine);
