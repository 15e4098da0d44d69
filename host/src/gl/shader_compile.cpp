/*
 * Compiles a vertex and a fragment shader from source and links them into one GL program. Every
 * log line along the way becomes a CompileMessage tagged with its stage. CompileProgramPair
 * compiles both stages even when the first fails, links only when both compiled, and deletes the
 * shader objects afterwards, so the result holds either a program or a zero name with messages.
 */
#include "gl/shader_compile.h"

#include <sstream>

#include "gl/gl_api.h"

namespace hostgl {

namespace {

void AddLogLines(std::vector<CompileMessage>& errors, GlProgramType program, const std::string& log) {
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    // GL's info log ends with a terminating NUL, which lands on the last line and is dropped here.
    if (!line.empty() && line.back() == '\0') line.pop_back();
    if (!line.empty()) errors.push_back({program, line});
  }
}

// The info log of a shader or a program, read with the matching pair of GL calls.
template <void (*GetValue)(GLuint, GLenum, GLint*), void (*GetLog)(GLuint, GLsizei, GLsizei*, GLchar*)>
std::string InfoLog(GLuint name) {
  GLint length = 0;
  GetValue(name, GL_INFO_LOG_LENGTH, &length);
  // GL_INFO_LOG_LENGTH counts that terminator; a zero or negative length gives an empty log.
  std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) GetLog(name, length, nullptr, log.data());
  return log;
}

GLuint CompileShader(GLenum kind, GlProgramType program, const std::string& source,
                     std::vector<CompileMessage>& errors) {
  const GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  AddLogLines(errors, program, InfoLog<glGetShaderiv, glGetShaderInfoLog>(shader));
  // Ensures a failed compile yields at least one message even when the driver's log is empty.
  if (errors.empty()) errors.push_back({program, "the program does not compile"});
  glDeleteShader(shader);
  return 0;
}

}  // namespace

CompiledProgram CompileProgramPair(const std::string& vertexSource, const std::string& fragmentSource) {
  CompiledProgram result;
  // Both stages are compiled before any check, so errors of both reach the caller in one pass.
  const GLuint vertex = CompileShader(GL_VERTEX_SHADER, GlProgramType::VERTEX, vertexSource, result.errors);
  const GLuint fragment =
      CompileShader(GL_FRAGMENT_SHADER, GlProgramType::FRAGMENT, fragmentSource, result.errors);
  if (vertex && fragment) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) {
      result.program = program;
    } else {
      const size_t before = result.errors.size();
      // Link messages have no single stage and are tagged as vertex.
      AddLogLines(result.errors, GlProgramType::VERTEX, InfoLog<glGetProgramiv, glGetProgramInfoLog>(program));
      if (result.errors.size() == before)
        result.errors.push_back({GlProgramType::VERTEX, "the programs do not link"});
      glDeleteProgram(program);
    }
  }
  // Deleting the shaders after linking is allowed: a linked program keeps its compiled code.
  if (vertex) glDeleteShader(vertex);
  if (fragment) glDeleteShader(fragment);
  return result;
}

}  // namespace hostgl
