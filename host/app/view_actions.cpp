#include "view_actions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>

#include "host/hostctl.h"
#include "host/hostsnap.h"
#include "host/hostview.h"
#include "value_text.h"

namespace {

constexpr Int32 kLargestViewSide = 8192;
// The clip-frame points a pick may place.
constexpr Int32 kClipFramePoints[] = {1271, 1272, 1273};
// A draw asks for at most this many redraws (children waiting for their parent's frame).
constexpr int kMostRedraws = 3;

bool Fail(const std::string& why) {
  std::cerr << "sparvo-host: " << why << "\n";
  return false;
}

bool ParseNumbers(const std::string& text, char separator, std::vector<Float>* numbers) {
  numbers->clear();
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(text.find(separator, start), text.size());
    Float value = 0.0;
    const auto [stop, ec] = std::from_chars(text.data() + start, text.data() + end, value);
    if (ec != std::errc() || stop != text.data() + end || !std::isfinite(value)) return false;
    numbers->push_back(value);
    if (end == text.size()) return true;
    start = end + 1;
  }
}

// Redraws until no object asks for another redraw (at most a few times). An unseen redraw lets every
// object draw and prepare as in a redraw, but leaves no picture.
bool Redraw(BaseDraw* view, BaseDocument* doc, bool seen = true) {
  for (int draws = 0; draws <= kMostRedraws; ++draws) {
    hostctl::ClearPendingEvents();
    if (!(seen ? hostview::DrawView(view, doc) : hostview::DrawViewUnseen(view, doc))) return false;
    if (hostctl::PendingEvents() == 0) break;
  }
  return true;
}

bool Draw(BaseDocument* doc, const ViewSetup& setup, const std::string& path) {
  BaseDraw* view = PrepareView(doc, setup, true);
  if (!view) return Fail("cannot draw the view: " + hostview::GlUnavailableReason());
  std::string error;
  if (!hostview::WritePng(view, path, &error)) return Fail(error);
  std::cout << "drew " << path << " (" << setup.width << "x" << setup.height << ")" << std::endl;
  return true;
}

bool Pick(BaseDocument* doc, BaseObject* current, const ViewSetup& setup, Int32 x, Int32 y) {
  auto* data = current ? dynamic_cast<ObjectData*>(current->GetNodeData()) : nullptr;
  if (!data) return Fail("there is no point-cloud object to pick for (use new, open or load first)");
  BaseDraw* view = PrepareView(doc, setup, true);
  if (!view) return Fail("cannot draw the view: " + hostview::GlUnavailableReason());
  std::vector<GeData> before;
  for (const Int32 id : kClipFramePoints)
    before.push_back(current->GetDataInstance()->GetData(id));
  // A click of the mouse in the view.
  data->DetectHandle(current, view, x, y, QUALIFIER::MOUSEHIT);
  bool placed = false;
  for (size_t i = 0; i < before.size(); ++i) {
    const GeData& after = current->GetDataInstance()->GetData(kClipFramePoints[i]);
    if (after == before[i]) continue;
    std::cout << kClipFramePoints[i] << "=" << ValueText(after) << std::endl;
    placed = true;
  }
  if (!placed) std::cout << "pick at " << x << " " << y << " placed no point" << std::endl;
  return true;
}

// The host's snapping at pixel (x, y) of the drawn view, as while the user moves a tool with snapping
// on; the snap modes' indicators are drawn into the view afterwards.
bool SnapAt(BaseDocument* doc, const ViewSetup& setup, Int32 x, Int32 y) {
  BaseDraw* view = PrepareView(doc, setup, true);
  if (!view) return Fail("cannot draw the view: " + hostview::GlUnavailableReason());
  hostsnap::SnapSession session;
  const hostsnap::SnapOutcome outcome =
      session.Snap(doc, view, hostsnap::QueryPointAt(view, static_cast<Float>(x), static_cast<Float>(y)));
  session.Draw(doc, view);
  if (!outcome.snapped) {
    std::cout << "snap at " << x << " " << y << " snapped to nothing" << std::endl;
    return true;
  }
  const auto* target = dynamic_cast<const BaseObject*>(outcome.result.target);
  std::cout << "snapped to " << ValueText(GeData(outcome.result.mat.off)) << " on \""
            << (target ? target->GetName().GetStdString() : std::string()) << "\"" << std::endl;
  return true;
}

bool ParseInt(const std::string& text, Int32* value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

BaseDraw* PrepareView(BaseDocument* doc, const ViewSetup& setup, bool needImage) {
  BaseDraw* view = doc->GetActiveBaseDraw();
  if (!view) return nullptr;
  hostview::SetViewSize(view, setup.width, setup.height);
  if (setup.camera) {
    const auto& [eye, target] = *setup.camera;
    const Float distance = std::max((target - eye).GetLength(), 1e-6);
    const auto place = [&] {
      hostview::LookAt(view, eye, target);
      hostview::SetClipRange(view, distance * 1e-3, distance * 1e3);
    };
    place();
    const Matrix placed = view->GetMg();
    bool drawn = Redraw(view, doc, needImage);
    // A cloud's first draw after a load moves the camera to frame it; the camera given stays, so that
    // the first picture of a run is framed as every later one. A render needs no picture of the view
    // placed again.
    if (view->GetMg() != placed) {
      place();
      if (needImage) drawn = Redraw(view, doc);
    }
    return drawn || !needImage ? view : nullptr;
  }
  // The objects know their size once they have drawn; no picture of that first draw is looked at, and
  // a render needs no picture of the framed view either.
  if (!Redraw(view, doc, false) && needImage) return nullptr;
  hostview::FrameDocument(view, doc);
  if (!needImage) return view;
  return Redraw(view, doc) ? view : nullptr;
}

bool ParseViewSize(const std::string& text, ViewSetup* setup) {
  const size_t x = text.find('x');
  Int32 width = 0, height = 0;
  if (x == std::string::npos || !ParseInt(text.substr(0, x), &width) ||
      !ParseInt(text.substr(x + 1), &height))
    return false;
  if (width < 1 || height < 1 || width > kLargestViewSide || height > kLargestViewSide) return false;
  setup->width = width;
  setup->height = height;
  return true;
}

bool ParseViewCamera(const std::string& text, ViewSetup* setup) {
  std::vector<Float> numbers;
  if (!ParseNumbers(text, ',', &numbers) || numbers.size() != 6) return false;
  const Vector eye(numbers[0], numbers[1], numbers[2]);
  const Vector target(numbers[3], numbers[4], numbers[5]);
  if (eye == target) return false;
  setup->camera = std::make_pair(eye, target);
  return true;
}

const std::vector<ActionHelp>& ViewActionHelp() {
  static const std::vector<ActionHelp> help{
      {"draw PATH.png", "draw the active document's view into a PNG (see --size and --camera)"},
      {"pick X Y",
       "click into the view at pixel X Y: places an armed clip-frame point on what is drawn there"},
      {"snap X Y",
       "snap at pixel X Y of the view as the host's snapping does: the snapped position or nothing"},
  };
  return help;
}

bool RunViewAction(const std::vector<std::string>& words, size_t* index, BaseObject* current,
                   const ViewSetup& setup, bool* handled) {
  const std::string& action = words[*index];
  *handled = action == "draw" || action == "pick" || action == "snap";
  if (!*handled) return false;
  BaseDocument* doc = GetActiveDocument();
  if (!doc) return Fail("there is no document (use new, open or load first)");
  if (action == "draw") {
    if (*index + 1 >= words.size()) return Fail("draw needs a PNG path (see --help)");
    return Draw(doc, setup, words[++*index]);
  }
  Int32 x = 0, y = 0;
  if (*index + 2 >= words.size() || !ParseInt(words[*index + 1], &x) || !ParseInt(words[*index + 2], &y))
    return Fail(action + " needs two whole numbers: X Y");
  *index += 2;
  if (action == "snap") return SnapAt(doc, setup, x, y);
  return Pick(doc, current, setup, x, y);
}
