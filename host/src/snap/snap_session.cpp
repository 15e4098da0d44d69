// The host's snapping sessions: every registered snap mode, asked by priority.
#include <algorithm>

#include "host/hostsnap.h"
#include "host/hostview.h"
#include "host_internal.h"
#include "view/view_internal.h"

namespace hostsnap {

// Modes are asked from the highest priority down, and stable_sort keeps the order PluginsOfType
// gives for equal priorities. A plugin with no allocator, or whose data fails Init, gets no mode;
// data that failed Init is deleted here.
SnapSession::SnapSession() {
  std::vector<const BasePlugin*> plugins = hostinternal::PluginsOfType(PLUGINTYPE::SNAP);
  std::stable_sort(plugins.begin(), plugins.end(),
                   [](const BasePlugin* a, const BasePlugin* b) { return a->priority > b->priority; });
  for (const BasePlugin* plugin : plugins) {
    SnapData* data = plugin->snapAllocator ? plugin->snapAllocator() : nullptr;
    if (!data) continue;
    if (!data->Init()) {
      DeleteObj(data);
      continue;
    }
    modes_.push_back({plugin->id, data});
  }
}

SnapSession::~SnapSession() {
  for (Mode& mode : modes_) {
    mode.data->Free();
    DeleteObj(mode.data);
  }
}

// Each mode is asked in turn, and the first that snaps wins; its result is tagged with that
// plugin's id. A mode whose InitSnap fails is passed over, and FreeSnap follows every Snap call
// whether it snapped or not. With no snap the outcome stays default-constructed.
SnapOutcome SnapSession::Snap(BaseDocument* doc, BaseDraw* view, const Vector& p) {
  SnapOutcome outcome;
  const SnapStruct ss{doc, view};
  for (const Mode& mode : modes_) {
    if (!mode.data->InitSnap(ss)) continue;
    SnapResult result;
    const Bool snapped = mode.data->Snap(p, ss, result);
    mode.data->FreeSnap(ss);
    if (snapped) {
      result.snapmode = mode.id;
      outcome = {true, result};
      break;
    }
  }
  return outcome;
}

Bool SnapSession::Draw(BaseDocument* doc, BaseDraw* view) {
  if (!hostview::DrawView(view, doc)) return false;
  const SnapStruct ss{doc, view};
  BaseDrawHelp help(view, doc, nullptr, DRAWFLAGS::NONE);
  for (const Mode& mode : modes_) {
    // The state is reset before each mode so that draw settings left by one mode do not carry into
    // the next.
    HostViewAccess::ResetDrawState(view, Matrix());
    mode.data->Draw(ss, doc, view, &help, nullptr);
  }
  return true;
}

Vector QueryPointAt(const BaseDraw* view, Float x, Float y) {
  // The depth is the screen depth of the world origin, kept at or beyond the near clip, and the
  // screen point is turned back into world space at that depth.
  const Vector originDepth = view->WS(Vector());
  const Float depth = std::max(originDepth.z, view->GetNearClip());
  return view->SW(Vector(x, y, depth));
}

}  // namespace hostsnap
