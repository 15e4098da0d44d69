/*
 * Declares the point program's uniforms from one table and records the identifier the host gives
 * each one in the string table. At every draw it computes their values from the settings object's
 * parameters and the draw facts. Each value is set through a handle looked up by those
 * identifiers. The gradient is sampled into 256 RGB entries and the class table is packed as four
 * floats per class. BindPointUniforms must run before values are set, because every handle lookup
 * depends on the identifiers it stores.
 */
#include "viewport/point_uniforms.h"

#include <algorithm>
#include <cmath>

#include "geometry/finite.h"
#include "object/class_table.h"
#include "object/object_parameters.h"
#include "viewport/vertex_bucket_store.h"

namespace {

// One uniform to declare; a nonzero arrayCount makes it an array with that many elements.
struct UniformDeclaration {
  PointUniform uniform;
  const char* name;
  GlUniformType type;
  Int32 arrayCount;  // 0 for a single value
};

// Uniforms are declared in this order. The class table takes four floats per class and the
// gradient three per entry, 768 floats in all, which is why the program clamps its neighbour index
// at 765 to 767.
constexpr std::array<UniformDeclaration, kPointUniformCount> kDeclarations = {{
    {PointUniform::kPointSize, "point_size", GlUniformType::FLOAT, 0},
    {PointUniform::kClipMinHeight, "clip_min_height", GlUniformType::FLOAT, 0},
    {PointUniform::kClipMaxHeight, "clip_max_height", GlUniformType::FLOAT, 0},
    {PointUniform::kClipRad, "clip_rad", GlUniformType::FLOAT, 0},
    {PointUniform::kClipGreyMin, "clip_grey_min", GlUniformType::FLOAT, 0},
    {PointUniform::kClipGreyMax, "clip_grey_max", GlUniformType::FLOAT, 0},
    {PointUniform::kQuantizeType, "quantize_type", GlUniformType::INT, 0},
    {PointUniform::kQuantizeSize, "quantize_size", GlUniformType::FLOAT, 0},
    {PointUniform::kQuantizeStrength, "quantize_Strength", GlUniformType::FLOAT, 0},
    {PointUniform::kCameraPos, "camera_pos", GlUniformType::VEC3, 0},
    {PointUniform::kVsizeMode, "vsize_mode", GlUniformType::INT, 0},
    {PointUniform::kVsizeInvert, "vsize_invert", GlUniformType::INT, 0},
    {PointUniform::kVcolorMode, "vcolor_mode", GlUniformType::INT, 0},
    {PointUniform::kVcolorGamma, "vcolor_gamma", GlUniformType::FLOAT, 0},
    {PointUniform::kVcolorContrast, "vcolor_contrast", GlUniformType::FLOAT, 0},
    {PointUniform::kVcolorBrightness, "vcolor_brightness", GlUniformType::FLOAT, 0},
    {PointUniform::kFalloffPos, "falloff_pos", GlUniformType::VEC3, 0},
    {PointUniform::kIndexMin, "index_min", GlUniformType::INT, 0},
    {PointUniform::kLevelMin, "level_min", GlUniformType::INT, 0},
    {PointUniform::kLevelMax, "level_max", GlUniformType::INT, 0},
    {PointUniform::kLevelColors, "level_colors", GlUniformType::FLOAT, 4 * objparam::kClassCount},
    {PointUniform::kGradentArrayColors, "gradent_array_colors", GlUniformType::FLOAT, 3 * kGradientEntries},
}};

// Finds the vertex program's parameter by the identifier the host gave when the uniform was
// declared.
GlProgramParameter HandleOf(const manage_gl_strings& names, const GlProgramFactory& factory,
                            PointUniform uniform) {
  return factory.GetParameterHandle(GlProgramType::VERTEX, names.GetGLString(uniform).GetCString());
}

void SetArray(const manage_gl_strings& names, GlProgramFactory& factory, PointUniform uniform, Int32 count,
              const Float32* values) {
  factory.SetParameterArray(HandleOf(names, factory, uniform), count, values);
}

void SetGradient(const manage_gl_strings& names, GlProgramFactory& factory, BaseList2D& settingsObject,
                 BaseDocument* document) {
  // A table the host cannot give memory for leaves the uniform as it was.
  Float32* table = NewMem<Float32>(3 * kGradientEntries);
  if (!table) return;
  GradientTable sampled{};
  // The copy into host memory and the upload happen only when sampling succeeds; the table is
  // freed in every case.
  if (SampleGradientTable(settingsObject, document, sampled)) {
    std::copy(sampled.begin(), sampled.end(), table);
    SetArray(names, factory, PointUniform::kGradentArrayColors, 3 * kGradientEntries, table);
  }
  DeleteMem(table);
}

// Packs the drawn object's class table as shown, red, green and blue for each class. A shown value
// of zero makes the program hide that class.
void SetClassTable(const manage_gl_strings& names, GlProgramFactory& factory, const BaseObject& drawn) {
  ClassTable classes{};
  ReadClassTable(classes, &drawn);
  std::array<Float32, 4 * objparam::kClassCount> values{};
  for (Int32 k = 0; k < objparam::kClassCount; ++k) {
    const ClassTableRecord& record = classes[static_cast<size_t>(k)];
    values[static_cast<size_t>(4 * k)] = record.shown;
    values[static_cast<size_t>(4 * k + 1)] = record.red;
    values[static_cast<size_t>(4 * k + 2)] = record.green;
    values[static_cast<size_t>(4 * k + 3)] = record.blue;
  }
  SetArray(names, factory, PointUniform::kLevelColors, static_cast<Int32>(values.size()), values.data());
}

}  // namespace

// Reads the gradient from the settings object's container. It must be prepared with InitRender
// before sampling; if that fails, nothing is written and FreeRender is not called.
Bool SampleGradientTable(BaseList2D& settingsObject, BaseDocument* document, GradientTable& table) {
  auto* gradient = static_cast<Gradient*>(
      settingsObject.GetDataInstance()->GetCustomDataType(objparam::kGradient, CUSTOMDATATYPE_GRADIENT));
  if (!gradient || !gradient->InitRender(InitRenderStruct(document))) return false;
  // Reversed is the negation of the parameter, so the table runs from the gradient's end unless
  // the parameter is on.
  const Bool reversed = !settingsObject.GetDataInstance()->GetBool(objparam::kGradientReversed, false);
  for (Int32 i = 0; i < kGradientEntries; ++i) {
    // t = i/256, so it spans 0 to 255/256. When reversed, entry 0 reads t=1 and entry 128 reads
    // 0.5.
    Float t = std::clamp(static_cast<Float>(i) / kGradientEntries, 0.0, 1.0);
    if (reversed) t = 1.0 - t;
    const Vector colour = gradient->CalcGradientPixel(std::clamp(t, 0.0, 1.0));
    for (Int32 channel = 0; channel < 3; ++channel)
      table[static_cast<size_t>(3 * i + channel)] =
          std::clamp(static_cast<Float32>(colour[channel]), 0.0f, 1.0f);
  }
  // Paired with the successful InitRender above.
  gradient->FreeRender();
  return true;
}

// Arrays are declared through AddUniformArray and single values through AddUniformParameter. Each
// returned identifier is stored under its enum value, for PointProgramLines and for the handle
// lookups.
void BindPointUniforms(manage_gl_strings& names, GlProgramFactory& factory) {
  for (const UniformDeclaration& declaration : kDeclarations) {
    const GlString identifier =
        declaration.arrayCount > 0
            ? factory.AddUniformArray(GlProgramType::VERTEX, declaration.type, declaration.arrayCount,
                                      declaration.name)
            : factory.AddUniformParameter(GlProgramType::VERTEX, declaration.type, declaration.name);
    names.SetGLString(declaration.uniform, identifier);
  }
}

// Dispatches on the value's kind, so callers must pass Int32, Float or Vector; any other kind is
// silently skipped. For example, the size-invert flag is wrapped as Int32.
void SetUniformFromData(const manage_gl_strings& names, GlProgramFactory& factory, PointUniform uniform,
                        const GeData& value) {
  const GlProgramParameter handle = HandleOf(names, factory, uniform);
  switch (value.GetType()) {
    case DA_LONG:
      factory.SetParameterInt(handle, value.GetInt32());
      break;
    case DA_REAL:
      factory.SetParameterReal(handle, static_cast<Float32>(value.GetFloat()));
      break;
    case DA_VECTOR:
      factory.SetParameterVector(handle, Vector32(value.GetVector()));
      break;
    default:
      break;
  }
}

void SetPointUniforms(const manage_gl_strings& names, const BaseDraw& view, GlProgramFactory& factory,
                      BaseObject& drawn, const PointDrawFacts& facts) {
  // Parameters come from the object FindSettingsObject returns for the drawn object, which need
  // not be the drawn object itself.
  auto& settingsObject = const_cast<BaseObject&>(*FindSettingsObject(drawn));
  const BaseContainer& settings = *settingsObject.GetDataInstance();
  SetGradient(names, factory, settingsObject, drawn.GetDocument());

  // The camera position comes from facts.camera when it is given, otherwise from the view's own
  // matrix. It is then mapped by the inverted draw matrix into vertex space.
  const Vector cameraWorld = facts.camera ? facts.camera->GetMg().off : view.GetMg().off;
  // index_min is floor(N*lo) divided by 32 and truncated, so N=1000 and lo=0.5 give 15. Contrast
  // and brightness are the parameter plus 1, and gamma is its reciprocal, so parameters 0, 0 and 1
  // leave colours untouched. The grey bounds map the parameter from -1..1 to 0..1 by x*0.5+0.5.
  // Quantize strength is 1 minus the parameter, so 1 snaps fully. Point size is rounded up.
  const auto set = [&](PointUniform uniform, const GeData& value) {
    SetUniformFromData(names, factory, uniform, value);
  };
  set(PointUniform::kIndexMin,
      static_cast<Int32>(std::floor(facts.pointCount * ClampUnit(facts.lo)) / kVertexBucketCount));
  set(PointUniform::kCameraPos, ~view.GetDrawMatrix() * cameraWorld);
  set(PointUniform::kFalloffPos, facts.limits.centre);
  set(PointUniform::kPointSize, std::ceil(settings.GetFloat(objparam::kPointSize, 0.0)));
  set(PointUniform::kVcolorContrast, settings.GetFloat(objparam::kContrast, 0.0) + 1.0);
  set(PointUniform::kVcolorBrightness, settings.GetFloat(objparam::kBrightness, 0.0) + 1.0);
  set(PointUniform::kVcolorGamma, 1.0 / settings.GetFloat(objparam::kGamma, 1.0));
  set(PointUniform::kVcolorMode, settings.GetInt32(objparam::kColorMode, 0));
  set(PointUniform::kVsizeMode, settings.GetInt32(objparam::kSizeMode, 0));
  set(PointUniform::kVsizeInvert, Int32{settings.GetBool(objparam::kInvertSizeWeight, false) ? 1 : 0});
  set(PointUniform::kLevelMin, facts.levelMin);
  set(PointUniform::kLevelMax, facts.levelMax);
  set(PointUniform::kClipRad, facts.limits.radius);
  set(PointUniform::kClipMinHeight, facts.limits.bandLow);
  set(PointUniform::kClipMaxHeight, facts.limits.bandHigh);
  set(PointUniform::kClipGreyMin, settings.GetFloat(objparam::kGreyClipLow, 0.0) * 0.5 + 0.5);
  set(PointUniform::kClipGreyMax, settings.GetFloat(objparam::kGreyClipHigh, 0.0) * 0.5 + 0.5);
  set(PointUniform::kQuantizeType, settings.GetInt32(objparam::kQuantizeAxis, 1));
  set(PointUniform::kQuantizeSize, settings.GetFloat(objparam::kQuantizeSize, 0.0));
  set(PointUniform::kQuantizeStrength, 1.0 - settings.GetFloat(objparam::kQuantizeStrength, 0.0));
  // The class table is set last, after all the single uniforms.
  SetClassTable(names, factory, drawn);
}
