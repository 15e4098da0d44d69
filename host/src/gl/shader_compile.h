// Compiling and linking a vertex and fragment program pair with the driver.
#pragma once

#include <string>
#include <vector>

#include "c4d_gl.h"

namespace hostgl {

struct CompileMessage {
  GlProgramType program;  // link messages are reported for the vertex program
  std::string text;
};

struct CompiledProgram {
  unsigned program = 0;  // 0 when compiling or linking failed
  std::vector<CompileMessage> errors;
};

// Needs the context. Every non-empty line of a failed compile's or link's log is one message.
CompiledProgram CompileProgramPair(const std::string& vertexSource, const std::string& fragmentSource);

}  // namespace hostgl
