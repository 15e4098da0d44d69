// The host's custom parameter kinds: gradient, spline curve, bitmap button and unit scale.
#pragma once

#include <vector>

#include "c4d_gedata.h"

class BaseList2D;
class BaseDocument;

// Knot interpolations of gradients and splines.
enum : Int32 {
  INTERPOLATION_CUBIC = 0,
  INTERPOLATION_CUBICBIAS = 1,
  INTERPOLATION_SMOOTH = 2,
  INTERPOLATION_LINEAR = 3,
  INTERPOLATION_NONE = 5,
};

struct GradientKnot {
  Vector col{0, 0, 0};
  Float brightness = 1.0;
  Float pos = 0.0;
  Float bias = 0.5;
  Int32 index = 0;
  Int32 interpolation = INTERPOLATION_SMOOTH;
  bool operator==(const GradientKnot&) const = default;
};

class VolumeData;

// The colour profiles a document's colours may be given in.
enum : Int32 { DOCUMENT_COLORPROFILE_SRGB = 0, DOCUMENT_COLORPROFILE_LINEAR = 1 };

// What a render preparation hands to InitRender (document and colour space of the render, and the
// render's volume data with its ray objects while a render starts).
struct InitRenderStruct {
  BaseDocument* doc = nullptr;
  Bool linearWorkflow = true;
  Int32 colorProfile = DOCUMENT_COLORPROFILE_SRGB;  // the profile the document's colours are given in
  VolumeData* vd = nullptr;
  InitRenderStruct() = default;
  // Takes linear workflow and colour profile from the document's active render settings.
  explicit InitRenderStruct(BaseDocument* document);
};

// A colour gradient: knots at positions in [0, 1]. InitRender sorts the knots for CalcGradientPixel.
class Gradient : public CustomDataType {
 public:
  // A gradient in host memory; nullptr when there is none to be had. Release with Free.
  static Gradient* Alloc();
  static void Free(Gradient*& gradient);

  Int32 GetKnotCount() const { return static_cast<Int32>(knots_.size()); }
  // Appends a knot and answers its index (-1 when it cannot be stored).
  Int32 InsertKnot(const GradientKnot& knot);
  GradientKnot GetKnot(Int32 index) const;
  void SetKnot(Int32 index, const GradientKnot& knot);
  Bool RemoveKnot(Int32 index);
  void FlushKnots() { knots_.clear(); }

  Bool InitRender(const InitRenderStruct& irs);
  // The colour (brightness applied) at pos in [0, 1]; valid between InitRender and FreeRender.
  Vector CalcGradientPixel(Float pos) const;
  void FreeRender();

  Int32 GetCustomTypeId() const override { return CUSTOMDATATYPE_GRADIENT; }
  std::unique_ptr<CustomDataType> Clone() const override;
  Bool IsEqual(const CustomDataType& other) const override;
  Bool WriteData(HyperFile& hf) const override;
  Bool ReadData(HyperFile& hf) override;

 private:
  std::vector<GradientKnot> knots_;
  std::vector<GradientKnot> sorted_;
};

struct CustomSplineKnot {
  Vector vPos{0, 0, 0};
  Int32 interpol = INTERPOLATION_SMOOTH;
  bool operator==(const CustomSplineKnot&) const = default;
};

// A curve in the unit square given by knots (x, y).
class SplineData : public CustomDataType {
 public:
  static SplineData* Alloc();
  static void Free(SplineData*& spline);

  Int32 GetKnotCount() const { return static_cast<Int32>(knots_.size()); }
  // Inserts a knot in x order and answers its index.
  Int32 InsertKnot(Float x, Float y, Int32 interpolation = INTERPOLATION_SMOOTH);
  const CustomSplineKnot* GetKnot(Int32 index) const;
  void DeleteAllPoints() { knots_.clear(); }
  // The curve's y at x, interpolating linearly between knots.
  Float GetPoint(Float x) const;

  Int32 GetCustomTypeId() const override { return CUSTOMDATATYPE_SPLINE; }
  std::unique_ptr<CustomDataType> Clone() const override;
  Bool IsEqual(const CustomDataType& other) const override;
  Bool WriteData(HyperFile& hf) const override;
  Bool ReadData(HyperFile& hf) override;

 private:
  std::vector<CustomSplineKnot> knots_;
};

// The value of a bitmap button: the node and id it belongs to and a refresh counter.
class BitmapButtonStruct : public CustomDataType {
 public:
  BitmapButtonStruct() = default;
  BitmapButtonStruct(const BaseList2D* node, const DescID& descId, Int32 refresh);

  BaseList2D* GetNode() const;
  const DescID& GetDescId() const { return id_; }
  Int32 GetRefresh() const { return refresh_; }

  Int32 GetCustomTypeId() const override { return CUSTOMDATATYPE_BITMAPBUTTON; }
  std::unique_ptr<CustomDataType> Clone() const override;
  Bool IsEqual(const CustomDataType& other) const override;
  Bool WriteData(HyperFile& hf) const override;
  Bool ReadData(HyperFile& hf) override;
  std::vector<GeData*> GetLinks() override { return {&node_}; }

 private:
  GeData node_;
  DescID id_;
  Int32 refresh_ = 0;
};

enum class DOCUMENT_UNIT : Int32 {
  KM = 1,
  M = 2,
  CM = 3,
  MM = 4,
  MICRO = 5,
  NM = 6,
  MILE = 7,
  YARD = 8,
  FOOT = 9,
  INCH = 10,
};

// A length unit with a scale: "scale units of unit".
class UnitScaleData : public CustomDataType {
 public:
  UnitScaleData() = default;
  UnitScaleData(Float scale, DOCUMENT_UNIT unit) : scale_(scale), unit_(unit) {}
  void SetUnitScale(Float scale, DOCUMENT_UNIT unit) {
    scale_ = scale;
    unit_ = unit;
  }
  void GetUnitScale(Float& scale, DOCUMENT_UNIT& unit) const {
    scale = scale_;
    unit = unit_;
  }
  // The length of one scaled unit in metres.
  Float GetMetres() const;

  Int32 GetCustomTypeId() const override { return CUSTOMDATATYPE_UNITSCALE; }
  std::unique_ptr<CustomDataType> Clone() const override;
  Bool IsEqual(const CustomDataType& other) const override;
  Bool WriteData(HyperFile& hf) const override;
  Bool ReadData(HyperFile& hf) override;

 private:
  Float scale_ = 1.0;
  DOCUMENT_UNIT unit_ = DOCUMENT_UNIT::CM;
};

// The factor that turns lengths in the unit scale `from` into lengths in the unit scale `to`.
Bool CalculateTransformationFactor(const UnitScaleData& from, const UnitScaleData& to, Float& factor);
