/*
 * Keeps one process-wide OpenGL 4.5 core context on EGL's surfaceless platform, created lazily on
 * the first MakeCurrent and guarded by a mutex. Creation runs only once: if it fails, the reason
 * stays in error_ and every later MakeCurrent returns false. The free functions forward to the
 * single Context from TheContext, and RendererText makes the context current before it queries the
 * driver.
 */
#include "gl/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>

#include "gl/gl_api.h"

namespace hostgl {

namespace {

class Context {
 public:
  // Runs at static destruction; it releases the calling thread's binding before destroying the
  // context and terminating the display, and does nothing when no display was ever initialised.
  ~Context() {
    if (display_ == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    eglTerminate(display_);
  }

  // tried_ is set before Create, so a failed creation is never retried.
  bool MakeCurrent() {
    const std::scoped_lock lock(mutex_);
    if (!tried_) {
      tried_ = true;
      Create();
    }
    if (context_ == EGL_NO_CONTEXT) return false;
    // Skips a redundant eglMakeCurrent when this thread already holds the context.
    if (eglGetCurrentContext() == context_) return true;
    // Under EGL a context can be current on only one thread at a time, so a call from a second
    // thread while another holds it fails here.
    if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) != EGL_TRUE) {
      error_ = "eglMakeCurrent failed";
      return false;
    }
    return true;
  }

  bool CurrentHere() {
    const std::scoped_lock lock(mutex_);
    return context_ != EGL_NO_CONTEXT && eglGetCurrentContext() == context_;
  }

  std::string Error() {
    const std::scoped_lock lock(mutex_);
    return error_;
  }

 private:
  void Create() {
    // eglGetPlatformDisplayEXT comes from EGL_EXT_platform_base and is only reachable through
    // eglGetProcAddress.
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
      error_ = "EGL has no eglGetPlatformDisplayEXT";
      return;
    }
    display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display_ == EGL_NO_DISPLAY || eglInitialize(display_, &major, &minor) != EGL_TRUE) {
      error_ = "no surfaceless EGL display";
      // Reset so the destructor does not terminate a display that never initialised.
      display_ = EGL_NO_DISPLAY;
      return;
    }
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
      error_ = "EGL cannot bind OpenGL";
      return;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    // EGL_NO_CONFIG_KHR makes a context with no framebuffer config, which is then made current
    // with no surface; views draw into their own framebuffers instead.
    context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context_ == EGL_NO_CONTEXT) error_ = "no OpenGL 4.5 core context";
  }

  std::mutex mutex_;
  bool tried_ = false;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  std::string error_;
};

Context& TheContext() {
  // A function-local static is built on first call, with thread-safe initialisation, and destroyed
  // at exit.
  static Context context;
  return context;
}

}  // namespace

bool MakeContextCurrent() {
  return TheContext().MakeCurrent();
}

std::string LastContextError() {
  return TheContext().Error();
}

bool ContextCurrentHere() {
  return TheContext().CurrentHere();
}

std::string RendererText() {
  // Has the side effect of creating the context and making it current on this thread.
  if (!MakeContextCurrent()) return {};
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // glGetString may return null, so each missing part is left empty around the " | " separator.
  return std::string(renderer ? renderer : "") + " | " + (version ? version : "");
}

}  // namespace hostgl
