/*
 * Implements the render and add actions on the active document. RunRenderAction claims its words,
 * checks that a document exists and moves *index past the action's arguments. Render places the
 * view, adds the registered video posts, renders and writes a PNG. Add builds a primitive and
 * appends it after the last top-level object. LastStatusTextSince lets a failed render report what
 * a plug-in put in the status bar.
 */
#include "render_actions.h"

#include <charconv>
#include <cmath>
#include <iostream>

#include "host/hostctl.h"
#include "host/hostgeometry.h"
#include "host/hostrender.h"

namespace {

bool Fail(const std::string& why) {
  std::cerr << "sparvo-host: " << why << "\n";
  return false;
}

// Renders the document through the view placed as draw places it; the video posts of the installed
// plug-ins take part as they do in a user's render settings.
bool RenderToPng(BaseDocument* doc, const ViewSetup& setup, const std::string& path) {
  BaseDraw* view = PrepareView(doc, setup, false);
  if (!view) return Fail("cannot set up the view to render through");
  RenderData* settings = doc->GetActiveRenderData();
  // Without active render data the video posts are skipped and the render still runs.
  if (settings && !hostrender::AddRegisteredVideoPosts(settings))
    return Fail("cannot add the video posts to the render settings");
  const RENDERFLAGS flags = setup.editorRender ? kEditorRenderFlags : kPictureViewerRenderFlags;
  // Console events before this index belong to earlier actions and are not searched for the status
  // text.
  const size_t eventsBefore = hostctl::Events().size();
  hostrender::RenderImage image;
  std::string error;
  const RENDERRESULT result =
      hostrender::RenderDocument(doc, hostrender::SetupFromView(view, flags), &image, &error);
  if (result == RENDERRESULT::USERBREAK) return Fail("the render was stopped");
  // A plug-in that refuses the render says why in the status bar.
  const std::string status = LastStatusTextSince(eventsBefore);
  if (result != RENDERRESULT::OK)
    return Fail("cannot render: " + error + (status.empty() ? "" : "\n" + status));
  if (!hostrender::WritePng(image, path, &error)) return Fail(error);
  std::cout << "rendered " << path << " (" << image.width << "x" << image.height << ")" << std::endl;
  return true;
}

bool ParseNumber(const std::string& text, Float* value) {
  // from_chars must consume the whole text, so "2.5x" stops at 'x' and fails. The finiteness check
  // rejects infinities and NaN.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(*value);
}

bool ParsePosition(const std::string& text, Vector* position) {
  size_t start = 0;
  for (int axis = 0; axis < 3; ++axis) {
    // The first two axes end at the next comma and the last at the end of the text. So "1,2,3"
    // gives 1, 2 and 3, "1,2" fails because the second axis finds no comma, and "1,2,3,4" fails
    // because "3,4" is not one number.
    const size_t end = axis < 2 ? text.find(',', start) : text.size();
    if (end == std::string::npos || !ParseNumber(text.substr(start, end - start), &(*position)[axis]))
      return false;
    start = end + 1;
  }
  return true;
}

// Puts a primitive into the document after its last top-level object.
bool Add(BaseDocument* doc, const std::string& kindText, const std::string& positionText,
         const std::string& sizeText) {
  const std::optional<hostgeometry::Primitive> kind = hostgeometry::PrimitiveNamed(kindText);
  if (!kind) return Fail("add needs plane, cube or sphere, not \"" + kindText + "\"");
  Vector centre;
  if (!ParsePosition(positionText, &centre)) return Fail("add needs the centre as three numbers X,Y,Z");
  Float size = 0.0;
  if (!ParseNumber(sizeText, &size) || !(size > 0.0)) return Fail("add needs a size above 0");
  PolygonObject* op = hostgeometry::MakePrimitive(*kind, centre, size);
  if (!op) return Fail("no memory for the " + kindText);
  // Walks to the last top-level object so the new one goes after it. In an empty document last
  // stays null and the object is inserted with no predecessor.
  BaseObject* last = doc->GetFirstObject();
  while (last && last->GetNext())
    last = last->GetNext();
  doc->InsertObject(op, nullptr, last);
  EventAdd();
  std::cout << "added " << op->GetName().GetStdString() << std::endl;
  return true;
}

}  // namespace

std::string LastStatusTextSince(size_t first) {
  const std::vector<hostctl::ConsoleEvent> events = hostctl::Events();
  std::string text;
  // Later status texts overwrite earlier ones, so the last one wins. The renderer's own status
  // text is skipped so that only a plug-in's message remains.
  for (size_t i = first; i < events.size(); ++i)
    if (events[i].kind == hostctl::ConsoleEvent::Kind::StatusText &&
        events[i].text != hostrender::kRenderStatusText)
      text = events[i].text;
  return text;
}

const std::vector<ActionHelp>& RenderActionHelp() {
  static const std::vector<ActionHelp> help{
      {"render PATH.png",
       "render the active document into a PNG as the picture viewer does (see --editor, --size and "
       "--camera)"},
      {"add KIND X,Y,Z SIZE",
       "put a polygon plane, cube or sphere centred at X,Y,Z into the active document (SIZE: its edge or "
       "diameter)"},
  };
  return help;
}

bool RunRenderAction(const std::vector<std::string>& words, size_t* index, const ViewSetup& setup,
                     bool* handled) {
  const std::string& action = words[*index];
  *handled = action == "render" || action == "add";
  if (!*handled) return false;
  BaseDocument* doc = GetActiveDocument();
  if (!doc) return Fail("there is no document (use new, open or load first)");
  if (action == "render") {
    if (*index + 1 >= words.size()) return Fail("render needs a PNG path (see --help)");
    return RenderToPng(doc, setup, words[++*index]);
  }
  // Add needs three more words. With the action at index 5, words 6, 7 and 8 must exist, so the
  // size must exceed 8, and *index ends on the size word at 8.
  if (*index + 3 >= words.size()) return Fail("add needs a kind, a centre X,Y,Z and a size (see --help)");
  *index += 3;
  return Add(doc, words[*index - 2], words[*index - 1], words[*index]);
}
