// The text of a factory's programs as the plug-in hands it over, and the GLSL frame the host
// assembles around it: version, attribute inputs from the vertex layout, uniform declarations,
// functions, the plug-in's lines inside a function of their own, and the outputs.
#pragma once

#include <string>
#include <vector>

#include "c4d_gl.h"

namespace hostgl {

struct UniformDeclaration {
  GlProgramType program = GlProgramType::VERTEX;
  GlUniformType type = GlUniformType::FLOAT;
  Int32 arrayCount = 0;  // 0: a single value
  std::string identifier;
};

struct ProgramText {
  bool transform = false;     // declare the transformation parameter
  bool vertexInputs = false;  // declare the vertex layout's attributes and inputs
  std::vector<UniformDeclaration> uniforms;
  std::vector<std::string> vertexFunctions;
  std::vector<std::string> fragmentFunctions;
  std::vector<std::string> vertexLines;
  std::vector<std::string> fragmentLines;
};

struct VertexLayout {
  std::vector<GlBufferAttribute> attributes;
  std::vector<GlProgramInput> inputs;
};

inline constexpr const char* kTransformIdentifier = "transmatrix";

// Declares a uniform (once per identifier) and answers its identifier: "u_" and the name with
// every character that cannot stand in a GLSL name replaced.
std::string DeclareUniform(ProgramText& text, GlProgramType program, GlUniformType type, Int32 arrayCount,
                           const std::string& name);

std::string AssembleVertexProgram(const ProgramText& text, const VertexLayout& layout);
std::string AssembleFragmentProgram(const ProgramText& text);

}  // namespace hostgl
