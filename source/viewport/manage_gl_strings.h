// The point program's table of uniform names, which the viewport drawing fills and uses. Every
// point-cloud object carries one.
#pragma once

class GLFunctions {};

// The uniform names join with the viewport drawing.
class manage_gl_strings : public GLFunctions {};  // NOLINT(readability-identifier-naming)
