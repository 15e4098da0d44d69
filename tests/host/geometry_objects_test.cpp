// Point and polygon objects, their variable and texture tags and materials: as made, as copied for a
// render and as kept in scene files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "c4d.h"
#include "host/hostctl.h"
#include "host/hostgeometry.h"
#include "host/hostrender.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

// Deleter for DocumentPtr, so that documents are released through BaseDocument::Free. A test's
// documents are freed when the pointer leaves scope, and this also happens when an ASSERT returns
// from the test early.
struct DocumentFree {
  void operator()(BaseDocument* doc) const { BaseDocument::Free(doc); }
};
using DocumentPtr = std::unique_ptr<BaseDocument, DocumentFree>;

// ID under which the render-copy test registers CopyingVideoPost.
constexpr Int32 kCopyingVideoPost = 1999501;

// Video post whose CopyTo writes value + 1 into the destination, so a test can tell that a
// document clone went through CopyTo. For example, 41 in the source becomes 42 in the copy.
class CopyingVideoPost : public VideoPostData {
 public:
  // Allocation hook handed to RegisterVideoPostPlugin. NewObjClear gives a new instance whose
  // value starts at 0.
  static NodeData* Alloc() { return NewObjClear<CopyingVideoPost>(); }
  // Copies only value. The node arguments, flags and alias translator are ignored, and returning
  // true reports success to the clone.
  Bool CopyTo(NodeData* dest, GeListNode*, GeListNode*, COPYFLAGS, AliasTrans*) override {
    static_cast<CopyingVideoPost*>(dest)->value = value + 1;
    return true;
  }
  Int32 value = 0;
};

// Resets the host before and after every test, so registrations, documents and other host state
// from one test cannot reach the next.
class GeometryObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { testmodule::ResetHost(); }
  void TearDown() override { testmodule::ResetHost(); }
};

// An object allocated as Opolygon is a PolygonObject that counts as both Opoint and Opolygon. A
// plain PointObject counts only as Opoint.
TEST_F(GeometryObjectsTest, PolygonObjectsArePointObjectsWithPolygons) {
  BaseObject* made = BaseObject::Alloc(Opolygon);
  ASSERT_NE(dynamic_cast<PolygonObject*>(made), nullptr);
  EXPECT_TRUE(made->IsInstanceOf(Opoint));
  EXPECT_TRUE(made->IsInstanceOf(Opolygon));
  BaseObject::Free(made);

  PointObject* points = PointObject::Alloc(3);
  ASSERT_NE(points, nullptr);
  EXPECT_TRUE(points->IsInstanceOf(Opoint));
  EXPECT_FALSE(points->IsInstanceOf(Opolygon));
  EXPECT_EQ(points->GetPointCount(), 3);
  EXPECT_EQ(points->GetPointR()[2], Vector());
  // Point 0 is set before the object grows from 3 to 5 points, so the check after ResizeObject
  // shows that existing points survive the resize.
  points->GetPointW()[0] = Vector(1, 2, 3);
  ASSERT_TRUE(points->ResizeObject(5));
  EXPECT_EQ(points->GetPointR()[0], Vector(1, 2, 3));
  // A negative size is refused.
  EXPECT_FALSE(points->ResizeObject(-1));
  // Freed through a BaseObject variable, the same way as the object that BaseObject::Alloc
  // returned above.
  BaseObject* pointObject = points;
  BaseObject::Free(pointObject);

  // Negative counts give null. Zero counts give a valid object whose point and polygon arrays are
  // null rather than empty allocations.
  EXPECT_EQ(PolygonObject::Alloc(-1, 0), nullptr);
  PolygonObject* empty = PolygonObject::Alloc(0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetPointR(), nullptr);
  EXPECT_EQ(empty->GetPolygonR(), nullptr);
  BaseObject* emptyObject = empty;
  BaseObject::Free(emptyObject);
}

// Vertex-colour entries are 16 bytes each. Four entries make 64 bytes, which is 16 Float32, so the
// loop covers the whole data block and expects every value zeroed.
TEST_F(GeometryObjectsTest, VariableTagsHoldZeroedEntriesOfTheirTypesSize) {
  PolygonObject* op = PolygonObject::Alloc(4, 1);
  ASSERT_NE(op, nullptr);
  VariableTag* colours = op->MakeVariableTag(Tvertexcolor, 4);
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(colours->GetDataSize(), 16);
  EXPECT_EQ(colours->GetDataCount(), 4);
  const auto* entries = static_cast<const Float32*>(colours->GetDataAddressR());
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(entries[i], 0.0f);
  // The third argument inserts the new tag after colours, so the object's tags run colours, then
  // segments. Segment entries are 8 bytes.
  VariableTag* segments = op->MakeVariableTag(Tsegment, 2, colours);
  ASSERT_NE(segments, nullptr);
  EXPECT_EQ(segments->GetDataSize(), 8);
  EXPECT_EQ(op->GetFirstTag(), colours);
  EXPECT_EQ(colours->GetNext(), segments);
  // Ttexture is refused as a variable tag type and a negative count is refused. Neither failed
  // call adds a tag, so no second vertex-colour tag exists at index 1.
  EXPECT_EQ(op->MakeVariableTag(Ttexture, 4), nullptr);
  EXPECT_EQ(op->MakeVariableTag(Tvertexcolor, -1), nullptr);
  EXPECT_EQ(op->GetTag(Tvertexcolor, 1), nullptr);
  BaseObject* object = op;
  BaseObject::Free(object);
}

// A document clone must deep-copy geometry, variable tag data, materials and video posts, and
// texture tags in the clone must point at the cloned material.
TEST_F(GeometryObjectsTest, ARenderCopyKeepsGeometryTagsMaterialsAndVideoPosts) {
  // Registration comes before AddRegisteredVideoPosts, so the render data gets a CopyingVideoPost
  // as its first video post.
  ASSERT_TRUE(RegisterVideoPostPlugin(kCopyingVideoPost, "Copying", 0, CopyingVideoPost::Alloc, "", 0, 0));
  const DocumentPtr doc(BaseDocument::Alloc());
  ASSERT_TRUE(hostrender::AddRegisteredVideoPosts(doc->GetActiveRenderData()));
  // 41 in the source. CopyTo turns it into the 42 checked on the copy.
  doc->GetActiveRenderData()->GetFirstVideoPost()->GetNodeData<CopyingVideoPost>()->value = 41;
  BaseMaterial* material = BaseMaterial::Alloc(Mmaterial);
  material->GetDataInstance()->SetVector(MATERIAL_COLOR_COLOR, Vector(0.1, 0.2, 0.3));
  doc->InsertMaterial(material);
  // Position (5, 6, 7) goes to the object's matrix, not its points, and size 2 puts the corners at
  // ±1. That is why copied point 7 is expected at (1, 1, 1).
  PolygonObject* cube = hostgeometry::MakePrimitive(hostgeometry::Primitive::Cube, Vector(5, 6, 7), 2);
  ASSERT_NE(cube, nullptr);
  doc->InsertObject(cube, nullptr, nullptr);
  static_cast<TextureTag*>(cube->MakeTag(Ttexture))->SetMaterial(material);
  // 8 entries of 16 bytes make 32 Float32. Index 31 is the last float of the last entry, so
  // finding it on the copy shows the whole data block was copied, not only a prefix.
  VariableTag* colours = cube->MakeVariableTag(Tvertexcolor, 8);
  static_cast<Float32*>(colours->GetDataAddressW())[31] = 0.5f;

  const DocumentPtr copy(static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS::NONE, nullptr)));
  ASSERT_NE(copy, nullptr);
  auto* copiedCube = dynamic_cast<PolygonObject*>(copy->GetFirstObject());
  ASSERT_NE(copiedCube, nullptr);
  EXPECT_EQ(copiedCube->GetPointCount(), 8);
  EXPECT_EQ(copiedCube->GetPolygonCount(), 6);
  EXPECT_EQ(copiedCube->GetPointR()[7], Vector(1, 1, 1));
  // Polygon 5 is the last of the cube's six faces, compared against the source's own polygon.
  EXPECT_EQ(copiedCube->GetPolygonR()[5], cube->GetPolygonR()[5]);
  auto* copiedColours = static_cast<VariableTag*>(copiedCube->GetTag(Tvertexcolor));
  ASSERT_NE(copiedColours, nullptr);
  ASSERT_EQ(copiedColours->GetDataCount(), 8);
  EXPECT_EQ(static_cast<const Float32*>(copiedColours->GetDataAddressR())[31], 0.5f);
  BaseMaterial* copiedMaterial = copy->GetFirstMaterial();
  ASSERT_NE(copiedMaterial, nullptr);
  // The copy must hold a different material object that keeps the colour set on the original.
  EXPECT_NE(copiedMaterial, material);
  EXPECT_EQ(copiedMaterial->GetAverageColor(), Vector(0.1, 0.2, 0.3));
  // The copy's texture tag names the copy's material.
  EXPECT_EQ(static_cast<TextureTag*>(copiedCube->GetTag(Ttexture))->GetMaterial(), copiedMaterial);
  BaseVideoPost* copiedPost = copy->GetActiveRenderData()->GetFirstVideoPost();
  ASSERT_NE(copiedPost, nullptr);
  // 41 + 1 from CopyTo.
  EXPECT_EQ(copiedPost->GetNodeData<CopyingVideoPost>()->value, 42);
}

// A saved scene loads back with the same geometry, object order and placement. Every truncated
// copy of the file is refused with a reason.
TEST_F(GeometryObjectsTest, SceneFilesKeepGeometryAndRefuseDamagedGeometryCleanly) {
  const testpaths::ScratchDir scratch;
  const std::string path = (scratch / "geometry.scn").string();
  {
    const DocumentPtr doc(BaseDocument::Alloc());
    PolygonObject* sphere = hostgeometry::MakePrimitive(hostgeometry::Primitive::Sphere, Vector(1, 2, 3), 10);
    doc->InsertObject(sphere, nullptr, nullptr);
    PointObject* points = PointObject::Alloc(2);
    points->GetPointW()[1] = Vector(-4, 5, -6);
    // Inserted with the sphere as predecessor, so the points object follows the sphere at top
    // level. This is why sphere->GetNext() finds it after loading.
    doc->InsertObject(points, nullptr, sphere);
    ASSERT_TRUE(SaveDocument(doc.get(), Filename(String(path))));
  }
  String error;
  // On failure, error receives the reason, which the assertion prints.
  const DocumentPtr loaded(LoadDocument(Filename(String(path)), SCENEFILTER::OBJECTS, &error));
  ASSERT_NE(loaded, nullptr) << error.GetStdString();
  auto* sphere = dynamic_cast<PolygonObject*>(loaded->GetFirstObject());
  ASSERT_NE(sphere, nullptr);
  // Reference sphere of the same size at the origin. Points are compared directly, so the saved
  // position (1, 2, 3) must come back in the matrix offset rather than in the points.
  const PolygonObject* made = hostgeometry::MakePrimitive(hostgeometry::Primitive::Sphere, Vector(), 10);
  ASSERT_EQ(sphere->GetPointCount(), made->GetPointCount());
  ASSERT_EQ(sphere->GetPolygonCount(), made->GetPolygonCount());
  EXPECT_EQ(sphere->GetPolygonR()[7], made->GetPolygonR()[7]);
  EXPECT_EQ(sphere->GetPointR()[9], made->GetPointR()[9]);
  EXPECT_EQ(sphere->GetMl().off, Vector(1, 2, 3));
  // const_cast is needed only to hand the reference object to BaseObject::Free.
  BaseObject* madeObject = const_cast<PolygonObject*>(made);
  BaseObject::Free(madeObject);
  auto* points = dynamic_cast<PointObject*>(sphere->GetNext());
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(points->GetPointCount(), 2);
  EXPECT_EQ(points->GetPointR()[1], Vector(-4, 5, -6));

  // Every shortened file fails to load with a reason, without reading past what it holds.
  const auto size = static_cast<size_t>(std::filesystem::file_size(path));
  std::vector<char> bytes(size);
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
  const std::string shortened = (scratch / "shortened.scn").string();
  // Truncates from half the file upward in steps of 97 bytes, never reaching the full size. For
  // example, a 10000-byte file is cut at 5000, 5097, and so on up to 9947.
  for (size_t keep = size / 2; keep < size; keep += 97) {
    // Each pass rewrites the file from scratch, because std::ofstream truncates on open.
    std::ofstream(shortened, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(keep));
    String why;
    const DocumentPtr cut(LoadDocument(Filename(String(shortened)), SCENEFILTER::OBJECTS, &why));
    // The kept length is streamed into the message to identify which cut was accepted or lacked a
    // reason.
    EXPECT_EQ(cut, nullptr) << keep;
    EXPECT_TRUE(why.IsPopulated()) << keep;
  }
}

// Each primitive of size 2 has outward-facing polygons and points on its surface. A zero or NaN
// size, or a NaN position, gives null.
TEST_F(GeometryObjectsTest, PrimitivesFaceOutwardsAndRefuseSizesThatAreNone) {
  using hostgeometry::Primitive;
  for (const Primitive kind : {Primitive::Plane, Primitive::Cube, Primitive::Sphere}) {
    PolygonObject* op = hostgeometry::MakePrimitive(kind, Vector(), 2);
    ASSERT_NE(op, nullptr);
    for (Int32 i = 0; i < op->GetPolygonCount(); ++i) {
      const CPolygon& p = op->GetPolygonR()[i];
      const Vector* v = op->GetPointR();
      // For a triangle, the normal is the cross product of two edges from a. For a quad, it is the
      // cross product of the diagonals (c − a) × (d − b). Both point along the face normal for the
      // a, b, c, d winding.
      const Vector normal =
          p.IsTriangle() ? Cross(v[p.b] - v[p.a], v[p.c] - v[p.a]) : Cross(v[p.c] - v[p.a], v[p.d] - v[p.b]);
      // Because the primitive is centred on the origin, the corner average points away from the
      // centre. A positive dot product with the normal therefore means the face looks outward.
      const Vector middle = (v[p.a] + v[p.b] + v[p.c] + v[p.d]) * 0.25;
      // The plane faces up; the closed shapes away from their centre.
      EXPECT_GT(kind == Primitive::Plane ? normal.y : Dot(normal, middle), 0.0) << i;
    }
    // Every point lies on the shape: within the edge (or the radius) of 1.
    for (Int32 i = 0; i < op->GetPointCount(); ++i) {
      const Vector& v = op->GetPointR()[i];
      // For the sphere, size 2 yields radius 1. For the plane and cube, it yields coordinates
      // within ±1, i.e. half of the size.
      if (kind == Primitive::Sphere)
        EXPECT_NEAR(v.GetLength(), 1.0, 1e-9);
      else
        EXPECT_LE(std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}), 1.0);
    }
    BaseObject* object = op;
    BaseObject::Free(object);
    // Each kind must also refuse sizes and positions that describe no shape.
    EXPECT_EQ(hostgeometry::MakePrimitive(kind, Vector(), 0.0), nullptr);
    EXPECT_EQ(hostgeometry::MakePrimitive(kind, Vector(), std::nan("")), nullptr);
    EXPECT_EQ(hostgeometry::MakePrimitive(kind, Vector(std::nan(""), 0, 0), 1.0), nullptr);
  }
}

}  // namespace
