// A document to render and a camera looking at it from (0, 0, -500) along +z, 64 x 48 pixels.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "c4d.h"
#include "host/hostctl.h"
#include "host/hostgeometry.h"
#include "host/hostrender.h"
#include "host/hostview.h"
#include "module_fixture.h"

namespace rendertest {

inline constexpr Float kCameraDistance = 500.0;

class RenderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    testmodule::ResetHost();
    doc_ = BaseDocument::Alloc();
    ASSERT_NE(doc_, nullptr);
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    setup_.width = 64;
    setup_.height = 48;
    setup_.camera = MatrixMove(Vector(0, 0, -kCameraDistance));
    setup_.horizontalScale = 1.0;
  }
  void TearDown() override { testmodule::ResetHost(); }

  // A primitive with a material of the colour (none for a negative colour).
  PolygonObject* AddPrimitive(hostgeometry::Primitive kind, const Vector& centre, Float size,
                              const Vector& colour = Vector(1.0)) {
    PolygonObject* op = hostgeometry::MakePrimitive(kind, centre, size);
    EXPECT_NE(op, nullptr);
    if (!op) return nullptr;
    doc_->InsertObject(op, nullptr, nullptr);
    if (colour.x >= 0.0) {
      BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
      material->GetDataInstance()->SetVector(MATERIAL_COLOR_COLOR, colour);
      doc_->InsertMaterial(material);
      static_cast<TextureTag*>(op->MakeTag(Ttexture))->SetMaterial(material);
    }
    return op;
  }

  // A plane facing the camera (its normal along -z) at depth z.
  PolygonObject* AddFacingPlane(Float z, Float size, const Vector& colour = Vector(1.0)) {
    PolygonObject* op = AddPrimitive(hostgeometry::Primitive::Plane, Vector(0, 0, z), size, colour);
    if (op) op->SetMl(Matrix(Vector(0, 0, z), Vector(1, 0, 0), Vector(0, 0, -1), Vector(0, 1, 0)));
    return op;
  }

  RENDERRESULT Render(hostrender::RenderImage* image, std::string* error = nullptr) {
    std::string why;
    const RENDERRESULT result = hostrender::RenderDocument(doc_, setup_, image, &why);
    if (error) *error = why;
    return result;
  }

  // The screen position of a world point for the fixture's camera, in the render's pixel units.
  Vector Project(const Vector& world) const {
    const Vector c = ~setup_.camera * world;
    const Float halfSpan = (setup_.width - 1) * 0.5;
    return {setup_.width * 0.5 + c.x / c.z * setup_.horizontalScale * halfSpan,
            setup_.height * 0.5 - c.y / c.z * setup_.horizontalScale * halfSpan, c.z};
  }

  BaseDocument* doc_ = nullptr;
  hostrender::RenderSetup setup_;
};

inline bool Near(const Vector& a, const Vector& b, Float tolerance = 1e-5) {
  return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
         std::abs(a.z - b.z) <= tolerance;
}

}  // namespace rendertest
