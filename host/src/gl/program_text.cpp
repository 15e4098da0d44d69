/*
 * Turns a factory's gathered ProgramText into complete GLSL 4.50 vertex and fragment sources.
 * DeclareUniform records uniforms with identifiers made GLSL-legal and kept distinct, and the
 * Assemble functions write them out per stage. The plug-in's lines are wrapped in hostProgramBody,
 * while main sets the defaults before calling it. The vertex stage passes its ocolor to the
 * fragment stage through hostVertexColour, where it becomes icolor and the default ocolor.
 */
#include "gl/program_text.h"

#include <cctype>

namespace hostgl {

namespace {

// Any value not listed falls back to float.
const char* TypeName(GlUniformType type) {
  switch (type) {
    case GlUniformType::FLOAT:
      return "float";
    case GlUniformType::VEC2:
      return "vec2";
    case GlUniformType::VEC3:
      return "vec3";
    case GlUniformType::VEC4:
      return "vec4";
    case GlUniformType::INT:
      return "int";
  }
  return "float";
}

// Prefixes "u_" and maps every character other than letters, digits and '_' to '_'. For example
// "base colour" becomes "u_base_colour", "a--b" becomes "u_a_b", and "_x" becomes "u_x".
std::string IdentifierFor(const std::string& name) {
  std::string identifier = "u_";
  for (const char c : name) {
    const bool allowed = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    const char next = allowed ? c : '_';
    // Two underscores in a row are reserved in GLSL names.
    if (next == '_' && identifier.back() == '_') continue;
    identifier += next;
  }
  return identifier;
}

void AppendUniforms(std::string& source, const ProgramText& text, GlProgramType program) {
  for (const UniformDeclaration& uniform : text.uniforms) {
    if (uniform.program != program) continue;
    source += std::string("uniform ") + TypeName(uniform.type) + " " + uniform.identifier;
    // Only a positive count adds a size; 0 declares a single value.
    if (uniform.arrayCount > 0) source += "[" + std::to_string(uniform.arrayCount) + "]";
    source += ";\n";
  }
}

void AppendAll(std::string& source, const std::vector<std::string>& pieces, const char* indent) {
  for (const std::string& piece : pieces)
    source += indent + piece + "\n";
}

}  // namespace

std::string DeclareUniform(ProgramText& text, GlProgramType program, GlUniformType type, Int32 arrayCount,
                           const std::string& name) {
  std::string identifier = IdentifierFor(name);
  const std::string base = identifier;
  // An existing declaration with the same stage, type and count is reused; any other owner of the
  // identifier makes it try base_2, base_3 and so on. For example "colour" as a vertex vec3 and
  // then as a fragment float gives "u_colour" and "u_colour_2".
  for (int suffix = 2;; ++suffix) {
    bool clash = false;
    for (const UniformDeclaration& uniform : text.uniforms) {
      if (uniform.identifier != identifier) continue;
      if (uniform.program == program && uniform.type == type && uniform.arrayCount == arrayCount)
        return identifier;
      clash = true;
    }
    if (!clash) break;
    identifier = base + "_" + std::to_string(suffix);
  }
  text.uniforms.push_back({program, type, arrayCount < 0 ? 0 : arrayCount, identifier});
  return identifier;
}

std::string AssembleVertexProgram(const ProgramText& text, const VertexLayout& layout) {
  std::string source = "#version 450 core\n";
  // Attribute types and names come verbatim from the layout and are declared only when the plug-in
  // asked for vertex inputs.
  if (text.vertexInputs) {
    for (const GlBufferAttribute& attribute : layout.attributes) {
      source += "layout(location = " + std::to_string(attribute.slot) + ") in " +
                attribute.typeText.GetStdString() + " " + attribute.attributeName.GetStdString() + ";\n";
    }
  }
  if (text.transform) source += std::string("uniform mat4 ") + kTransformIdentifier + ";\n";
  AppendUniforms(source, text, GlProgramType::VERTEX);
  source +=
      "out vec4 hostVertexColour;\n"
      "vec4 oposition;\n"
      "vec4 ocolor;\n";
  AppendAll(source, text.vertexFunctions, "");
  source += "void hostProgramBody() {\n";
  if (text.vertexInputs) {
    // Layout input declarations become locals of hostProgramBody, ahead of the plug-in's lines.
    for (const GlProgramInput& input : layout.inputs)
      source += "  " + input.declaration.GetStdString() + ";\n";
  }
  AppendAll(source, text.vertexLines, "  ");
  source +=
      "}\n"
      "void main() {\n"
      "  oposition = vec4(0.0, 0.0, 0.0, 1.0);\n"
      "  ocolor = vec4(1.0);\n"
      "  gl_PointSize = 1.0;\n"
      "  hostProgramBody();\n"
      // A vertex that the program left without a point size (0, negative or not a number) must not
      // reach the image; the driver would still draw it one pixel large, so it goes outside the clip
      // volume instead.
      "  gl_Position = gl_PointSize > 0.0 ? oposition : vec4(2.0, 2.0, 2.0, 1.0);\n"
      "  hostVertexColour = ocolor;\n"
      "}\n";
  return source;
}

std::string AssembleFragmentProgram(const ProgramText& text) {
  std::string source =
      "#version 450 core\n"
      "in vec4 hostVertexColour;\n"
      "layout(location = 0) out vec4 hostFragmentColour;\n";
  AppendUniforms(source, text, GlProgramType::FRAGMENT);
  source +=
      "vec4 icolor;\n"
      "vec4 ocolor;\n";
  AppendAll(source, text.fragmentFunctions, "");
  source += "void hostProgramBody() {\n";
  AppendAll(source, text.fragmentLines, "  ");
  source +=
      "}\n"
      "void main() {\n"
      "  icolor = hostVertexColour;\n"
      "  ocolor = icolor;\n"
      "  hostProgramBody();\n"
      "  hostFragmentColour = ocolor;\n"
      "}\n";
  return source;
}

}  // namespace hostgl
