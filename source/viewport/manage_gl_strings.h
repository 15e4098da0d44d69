// The point program's table of uniform names: for every uniform, the identifier the host's program
// factory returned when it was declared, which the program text and the uniform setting use. Every
// point-cloud object carries one.
#pragma once

#include <array>

#include "c4d.h"

class GLFunctions {};

// The point program's uniforms, in the order they are declared.
enum class PointUniform : Int32 {
  kPointSize,
  kClipMinHeight,
  kClipMaxHeight,
  kClipRad,
  kClipGreyMin,
  kClipGreyMax,
  kQuantizeType,
  kQuantizeSize,
  kQuantizeStrength,
  kCameraPos,
  kVsizeMode,
  kVsizeInvert,
  kVcolorMode,
  kVcolorGamma,
  kVcolorContrast,
  kVcolorBrightness,
  kFalloffPos,
  kIndexMin,
  kLevelMin,
  kLevelMax,
  kLevelColors,
  kGradentArrayColors,
};
inline constexpr Int32 kPointUniformCount = static_cast<Int32>(PointUniform::kGradentArrayColors) + 1;

class manage_gl_strings : public GLFunctions {  // NOLINT(readability-identifier-naming)
 public:
  manage_gl_strings() { InitGLStrings(); }
  ~manage_gl_strings() { FreeGLStrings(); }
  manage_gl_strings(const manage_gl_strings&) = delete;
  manage_gl_strings& operator=(const manage_gl_strings&) = delete;

  // Every entry empty.
  void InitGLStrings();
  // Empties the entries, the last one first.
  void FreeGLStrings();

  const GlString& GetGLString(PointUniform uniform) const { return names_[static_cast<size_t>(uniform)]; }
  void SetGLString(PointUniform uniform, const GlString& identifier) {
    names_[static_cast<size_t>(uniform)] = identifier;
  }

 private:
  std::array<GlString, kPointUniformCount> names_;
};
