// Object picking: the document's objects are drawn again into the view's pick image, each with its
// number in the stencil buffer, and the pixels around the picked position tell which objects are
// visible there and at which depth.
#include <algorithm>
#include <map>

#include "gl/gl_api.h"
#include "gl/gl_context.h"
#include "view/view_internal.h"

namespace {

// Stencil values 1 to 255 name the objects of one batch; 0 is the background.
constexpr Int32 kObjectsPerBatch = 255;

struct PickWindow {
  Int32 x = 0, y = 0, width = 0, height = 0;
};

// The pixels within radius of (x, y) that lie in the image; empty when none does. Wide integers, so
// that a click anywhere in the Int32 range cannot overflow.
PickWindow WindowAround(Int64 x, Int64 y, Int32 radius, Int32 imageWidth, Int32 imageHeight) {
  const Int64 r = std::max(radius, 0);
  const Int64 left = std::max<Int64>(x - r, 0);
  const Int64 top = std::max<Int64>(y - r, 0);
  const Int64 right = std::min<Int64>(x + r + 1, imageWidth);
  const Int64 bottom = std::min<Int64>(y + r + 1, imageHeight);
  if (left >= right || top >= bottom) return {};
  return {static_cast<Int32>(left), static_cast<Int32>(top), static_cast<Int32>(right - left),
          static_cast<Int32>(bottom - top)};
}

struct BatchDraw {
  Int32 first = 0;  // number of the batch's first object
};

// Objects of the batch write their place in it into the stencil; the others draw only depth.
void MarkObject(Int32 objectNumber, void* userData) {
  const auto* batch = static_cast<const BatchDraw*>(userData);
  const Int32 place = objectNumber - batch->first;
  if (place >= 0 && place < kObjectsPerBatch) {
    glStencilFunc(GL_ALWAYS, place + 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  } else {
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
  }
}

struct PixelHit {
  Int32 object = -1;
  float depth = 1.0f;
};

}  // namespace

C4DObjectList* C4DObjectList::Alloc() {
  return NewObjClear<C4DObjectList>();
}

void C4DObjectList::Free(C4DObjectList*& list) {
  DeleteObj(list);
}

BaseObject* C4DObjectList::GetObject(Int32 index) const {
  return index >= 0 && index < GetCount() ? entries_[index].object : nullptr;
}

Float C4DObjectList::GetZ(Int32 index) const {
  return index >= 0 && index < GetCount() ? entries_[index].z : -1.0;
}

Bool C4DObjectList::Append(BaseObject* op, Float z) {
  return entries_.Append(Entry{op, z}) != nullptr;
}

Bool ViewportSelect::PickObject(BaseDraw* view, BaseDocument* doc, Int32 x, Int32 y, Int32 radius,
                                VIEWPORT_PICK_FLAGS flags, LassoSelection* /*lasso*/, C4DObjectList* list,
                                Matrix4d* projection) {
  if (!view || !doc || !list || !HasFlag(flags, VIEWPORT_PICK_FLAGS::ALLOW_OGL)) return false;
  if (projection) *projection = view->GetProjection();
  BaseDraw::ViewGl& gl = HostViewAccess::Gl(view);
  Int32 left = 0, top = 0;
  view->GetFrame(&left, &top, nullptr, nullptr);
  const Int32 width = hostviewinternal::ImageWidth(view);
  const Int32 height = hostviewinternal::ImageHeight(view);
  if (!hostgl::MakeContextCurrent() || !gl.pick.Resize(width, height)) return false;
  const Int64 pickX = Int64{x} - left;
  const Int64 pickY = Int64{y} - top;
  const PickWindow window = WindowAround(pickX, pickY, radius, width, height);
  gl.current = &gl.pick;
  gl.picking = true;
  hostviewinternal::BindViewTarget(view);
  hostviewinternal::ClearImage();
  glEnable(GL_STENCIL_TEST);
  // Every batch draws all objects again at the depths of the batch before: an object must pass
  // where it drew itself.
  glDepthFunc(GL_LEQUAL);

  // Every pixel keeps the object drawn last in front; depth carries over from batch to batch.
  std::vector<PixelHit> hits(static_cast<size_t>(window.width) * static_cast<size_t>(window.height));
  std::vector<BaseObject*> objects;
  BatchDraw batch;
  do {
    glClear(GL_STENCIL_BUFFER_BIT);
    objects = hostviewinternal::DrawObjects(view, doc, DRAWFLAGS::NONE, MarkObject, &batch);
    const std::vector<std::uint8_t> stencil =
        gl.pick.ReadStencil(window.x, window.y, window.width, window.height);
    const std::vector<float> depth = gl.pick.ReadDepth(window.x, window.y, window.width, window.height);
    for (size_t i = 0; i < hits.size(); ++i) {
      if (stencil[i] != 0) hits[i] = {batch.first + stencil[i] - 1, depth[i]};
    }
    batch.first += kObjectsPerBatch;
  } while (batch.first < static_cast<Int32>(objects.size()));
  glDisable(GL_STENCIL_TEST);
  glDepthFunc(GL_LESS);
  gl.picking = false;
  gl.current = &gl.image;

  // The nearest depth of every object within the radius.
  std::map<Int32, float> nearest;
  for (Int32 row = 0; row < window.height; ++row) {
    for (Int32 column = 0; column < window.width; ++column) {
      const Int64 dx = window.x + column - pickX;
      const Int64 dy = window.y + row - pickY;
      if (dx * dx + dy * dy > Int64{radius} * radius) continue;
      const PixelHit& hit = hits[static_cast<size_t>(row * window.width + column)];
      if (hit.object < 0 || hit.object >= static_cast<Int32>(objects.size()) || !(hit.depth < 1.0f)) continue;
      const auto found = nearest.find(hit.object);
      if (found == nearest.end() || hit.depth < found->second) nearest[hit.object] = hit.depth;
    }
  }
  std::vector<std::pair<float, Int32>> byDepth;
  for (const auto& [object, depth] : nearest)
    byDepth.emplace_back(depth, object);
  std::sort(byDepth.begin(), byDepth.end());
  if (HasFlag(flags, VIEWPORT_PICK_FLAGS::OGL_ONLY_TOPMOST) && byDepth.size() > 1) byDepth.resize(1);
  list->Flush();
  for (const auto& [depth, object] : byDepth) {
    if (!list->Append(objects[static_cast<size_t>(object)], depth)) return false;
  }
  return true;
}
