// The host's one OpenGL context: OpenGL 4.5 core on EGL's surfaceless platform, without a window.
// Every view draws into framebuffers of its own inside this context, so GL objects are shared by
// all views.
#pragma once

#include <string>

namespace hostgl {

// Makes the context current on the calling thread, creating it at first use. False (and a reason in
// LastContextError) when EGL or the driver cannot give one.
bool MakeContextCurrent();
std::string LastContextError();
// Whether the context exists and is current on the calling thread (never makes it current).
bool ContextCurrentHere();
// The driver's renderer and version texts (empty without a context).
std::string RendererText();

}  // namespace hostgl
