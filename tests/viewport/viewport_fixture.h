// A document with the point store, a point-cloud object whose record the test fills with chosen
// points, and its view: the test draws it as the host does and reads the image.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "host/hostview.h"
#include "module/registration.h"
#include "module_fixture.h"
#include "object/object_parameters.h"
#include "object/sparvo_object.h"
#include "store/cache_set.h"
#include "store/layer_build_record.h"
#include "store/record_keys.h"
#include "store/sparvo_data_hook.h"
#include "viewport/point_cloud_draw.h"
#include "viewport/vertex_attributes.h"

namespace viewportfixture {

// Builds a document with the data hook and point-cloud object registered, and aims its active view
// (65 by 49 pixels) from z = -100 at the origin with clip range 1 to 1000. AddCloud writes the
// given layers into a new record on the document's hook under a free key, then inserts an object
// that carries that key. Draw renders the view through the host. PixelOf, Shown, LitPixels and
// Holds then read the rendered image and compare it with the background or an expected colour,
// both converted from linear to sRGB bytes. SetUp must run before any cloud is added, and TearDown
// clears GL failures, documents and vertex attributes so the next test starts empty.
struct CloudPoint {
  Vector position;
  Vector32 colour{1.0f, 1.0f, 1.0f};
};

struct LayerPoints {
  // Only the low eight bits of cls reach each point's word.
  Int32 cls = 0;
  std::vector<CloudPoint> points;
  UInt16 geoCode = 0;
};

class ViewportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testmodule::ResetHost();
    // Resetting the host and the deferred draw count before registering keeps counts and
    // registrations from an earlier test out of this one.
    ResetDeferredDrawCount();
    ASSERT_TRUE(RegisterSparvoDataHook());
    ASSERT_TRUE(RegisterSparvoObject());
    document_ = BaseDocument::Alloc();
    ASSERT_NE(document_, nullptr);
    InsertBaseDocument(document_);
    SetActiveDocument(document_);
    view_ = document_->GetActiveBaseDraw();
    ASSERT_NE(view_, nullptr);
    // An odd size puts the centre of the view on a pixel: (32, 24).
    hostview::SetViewSize(view_, 65, 49);
    // Points at z = 0 then lie 100 units in front of the camera, inside the 1 to 1000 clip range.
    hostview::LookAt(view_, Vector(0, 0, -100), Vector(0, 0, 0));
    hostview::SetClipRange(view_, 1, 1000);
  }

  void TearDown() override {
    hostview::ClearGlFailures();
    hostctl::CloseAllDocuments();
    FreeVertexAttributes();
    testmodule::ResetHost();
  }

  // A point-cloud object (first in the document, or under parent) whose record holds the layers in
  // one set.
  BaseObject* AddCloud(const std::vector<LayerPoints>& layers, BaseObject* parent = nullptr) {
    SparvoDataHook* hook = GetSparvoDataHook(document_);
    // A free key gives each cloud its own record, so two clouds in one document never share
    // points.
    const Int32 key = FindFreeDataKey(*hook);
    CloudRecord* record = AddCloudRecord(*hook, key);
    CacheSet* set = record->sets.Append();
    for (const LayerPoints& layer : layers)
      AppendLayer(*set, layer);
    BaseObject* op = BaseObject::Alloc(kSparvoObjectId);
    // The object finds its points only through this key, so it must be set to the record's key
    // before the object is drawn or exported.
    SetDataKey(PluginData(op), op, key);
    document_->InsertObject(op, parent, nullptr);
    return op;
  }

  static void AppendLayer(CacheSet& set, const LayerPoints& layer) {
    LayerBuildRecord build;
    const auto count = static_cast<Int32>(layer.points.size());
    ASSERT_TRUE(AllocLayerBuildArrays(build, count));
    for (Int32 i = 0; i < count; ++i) {
      build.positions[i] = layer.points[static_cast<size_t>(i)].position;
      build.colours[i] = layer.points[static_cast<size_t>(i)].colour;
      // Class in the low byte with bit 0x0400 set on every point; class 2 gives 0x0402.
      build.pointWords[i] = static_cast<UInt16>((layer.cls & 0xFF) | 0x0400);
      build.box.Grow(build.positions[i]);
    }
    // The box's y goes to the settings' Z and its z to Y. A grid point at (4, 2, 0) therefore sets
    // minZ and maxZ from 2 and minY and maxY from 0.
    build.settings.minX = build.box.min.x;
    build.settings.maxX = build.box.max.x;
    build.settings.minZ = build.box.min.y;
    build.settings.maxZ = build.box.max.y;
    build.settings.minY = build.box.min.z;
    build.settings.maxY = build.box.max.z;
    build.settings.geoCode = layer.geoCode;
    // The identity matrix places the layer at the positions given, with no offset.
    ASSERT_TRUE(AppendCacheLayer(set, Matrix(), build));
  }

  static SparvoObject& PluginData(const BaseObject* op) { return *op->GetNodeData<SparvoObject>(); }
  static BaseContainer& Data(BaseObject* op) { return *op->GetDataInstance(); }

  Bool Draw(DRAWFLAGS flags = DRAWFLAGS::NONE, BaseDraw* view = nullptr) {
    return hostview::DrawView(view ? view : view_, document_, flags);
  }

  // The pixel a world position lands on.
  std::pair<Int32, Int32> PixelOf(const Vector& world) const {
    // WS maps a world position to screen coordinates, and rounding picks the nearest pixel.
    const Vector s = view_->WS(world);
    return {static_cast<Int32>(std::lround(s.x)), static_cast<Int32>(std::lround(s.y))};
  }
  hostview::Pixel PixelAt(const Vector& world) const {
    const auto [x, y] = PixelOf(world);
    return hostview::ReadPixel(view_, x, y);
  }
  // A point counts as shown when its pixel differs from the background in any way Pixel's equality
  // checks.
  Bool Shown(const Vector& world) const { return !(PixelAt(world) == Background()); }

  static hostview::Pixel Background() {
    // The background is given in linear colour, but the image holds sRGB bytes, so it is
    // converted, scaled to 0..255, rounded and given full alpha.
    const Vector stored =
        TransformColor(hostview::kBackground, COLORSPACETRANSFORMATION::LINEAR_TO_SRGB) * 255.0;
    return {static_cast<std::uint8_t>(std::lround(stored.x)),
            static_cast<std::uint8_t>(std::lround(stored.y)),
            static_cast<std::uint8_t>(std::lround(stored.z)), 255};
  }

  // Pixels of the image that are not background.
  Int32 LitPixels() const {
    Int32 lit = 0;
    const std::vector<std::uint8_t> image = hostview::ReadImage(view_);
    const hostview::Pixel background = Background();
    // Pixels are four bytes (RGBA); alpha is not compared, and the bound skips a trailing partial
    // pixel.
    for (size_t i = 0; i + 3 < image.size(); i += 4)
      if (image[i] != background.r || image[i + 1] != background.g || image[i + 2] != background.b) ++lit;
    return lit;
  }

  // The colour as the image stores it, within one step of rounding.
  static ::testing::AssertionResult Holds(const hostview::Pixel& pixel, const Vector& linear,
                                          int tolerance = 1) {
    const Vector stored = TransformColor(linear, COLORSPACETRANSFORMATION::LINEAR_TO_SRGB) * 255.0;
    const double expected[3] = {stored.x, stored.y, stored.z};
    const int actual[3] = {pixel.r, pixel.g, pixel.b};
    for (int i = 0; i < 3; ++i) {
      // The extra 0.5 covers rounding of the fractional expected value. With tolerance 1 and
      // expected 127.4, 128 passes but 129 (off by 1.6) fails.
      if (std::abs(expected[i] - actual[i]) > tolerance + 0.5)
        return ::testing::AssertionFailure()
               << "pixel (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ") instead of ("
               << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
    }
    return ::testing::AssertionSuccess();
  }

  std::vector<std::string> GlErrorLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : hostctl::ConsoleLines())
      if (line.find("glerror") != std::string::npos) lines.push_back(line);
    return lines;
  }

  BaseDocument* document_ = nullptr;
  BaseDraw* view_ = nullptr;
};

// A row of n points along x at height y and depth z, spaced by gap, all of one colour.
inline std::vector<CloudPoint> Row(Int32 n, Float y, Float gap, const Vector32& colour = Vector32(1.0f),
                                   Float z = 0.0) {
  std::vector<CloudPoint> points;
  for (Int32 i = 0; i < n; ++i)
    points.push_back({Vector((i - (n - 1) * 0.5) * gap, y, z), colour});
  return points;
}

}  // namespace viewportfixture
