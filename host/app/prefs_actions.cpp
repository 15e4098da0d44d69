/*
 * Drives the preference dialog from the command line. Each action opens and lays out all pages
 * afresh through hostctl, then either prints the shown elements or finds one element by its first
 * id and sets or presses it the way a user would. Only elements that the layout reports as shown
 * and enabled, and that are of the right kind, are acted on. Failures are reported on stderr and
 * returned as false.
 */
#include "prefs_actions.h"

#include <iostream>
#include <optional>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "value_text.h"

namespace {

bool Fail(const std::string& why) {
  std::cerr << "sparvo-host: " << why << "\n";
  return false;
}

// Maps an element's dtype to the word printed before it. Any type not listed, such as a vector or
// a custom data type other than the bitmap button, prints as "field".
std::string KindText(Int32 dtype) {
  switch (dtype) {
    case DTYPE_GROUP:
      return "group";
    case DTYPE_BUTTON:
    case CUSTOMDATATYPE_BITMAPBUTTON:
      return "button";
    case DTYPE_STATICTEXT:
      return "text";
    case DTYPE_SEPARATOR:
      return "separator";
    case DA_STRING:
      return "string";
    case DA_LONG:
      return "integer";
    case DA_REAL:
      return "real";
    case DA_BOOL:
      return "bool";
    default:
      return "field";
  }
}

bool IsButton(Int32 dtype) {
  return dtype == DTYPE_BUTTON || dtype == CUSTOMDATATYPE_BITMAPBUTTON;
}

// Anything that is not a button, group, static text or separator takes a value, so prefs-set
// accepts it.
bool IsEditable(Int32 dtype) {
  return !IsButton(dtype) && dtype != DTYPE_GROUP && dtype != DTYPE_STATICTEXT && dtype != DTYPE_SEPARATOR;
}

struct PageView {
  hostctl::PreferencePageEntry entry;
  BaseList2D* node = nullptr;
  std::vector<hostctl::ShownElement> elements;
};

// Opens and lays out every page, in the dialog's order. A page that cannot be shown is left out.
std::vector<PageView> ShowAllPages() {
  std::vector<PageView> views;
  for (const hostctl::PreferencePageEntry& entry : hostctl::PreferencePagesInOrder()) {
    PageView view{entry, hostctl::OpenPreferencePage(entry.plugin->GetID()), {}};
    if (view.node && hostctl::ShowPreferencePage(view.node, &view.elements)) views.push_back(std::move(view));
  }
  return views;
}

struct FoundElement {
  BaseList2D* page;
  hostctl::ShownElement element;
};

// Lays out every page anew on each call, so the search sees the current enabled state. When two
// pages show the same first id, the first one in page order wins. The element is moved out because
// the views are discarded on return.
std::optional<FoundElement> FindShownElement(Int32 id) {
  for (PageView& view : ShowAllPages()) {
    for (hostctl::ShownElement& element : view.elements)
      if (element.id.GetFirstId() == id) return FoundElement{view.node, std::move(element)};
  }
  return std::nullopt;
}

// String::ToInt32 reports a bad number through its error flag, and *id is assigned either way.
bool ParseId(const std::string& text, Int32* id) {
  Bool error = false;
  *id = String(text).ToInt32(&error);
  return !error;
}

void PrintElement(const hostctl::ShownElement& element, const std::string& indent) {
  std::cout << indent << KindText(element.dtype) << " " << element.id.GetFirstId() << " \"" << element.label
            << "\"";
  // Elements with a nil value print no value part.
  if (!element.value.IsNil()) std::cout << " = \"" << ValueText(element.value) << "\"";
  if (!element.enabled) std::cout << " (disabled)";
  std::cout << std::endl;
}

}  // namespace

void PrintDialogsAndOpenedAddresses() {
  hostctl::SetDialogSink([](const hostctl::DialogRecord& dialog) {
    const char* kind = dialog.kind == hostctl::DialogRecord::Kind::Question ? "question" : "message";
    std::cout << kind << " dialog: " << dialog.text << std::endl;
  });
  hostctl::SetOpenedUrlSink(
      [](const std::string& url) { std::cout << "open in browser: " << url << std::endl; });
}

bool PrintPreferencePages() {
  for (const PageView& view : ShowAllPages()) {
    // Pages indent two spaces per tree depth, and their elements sit one level further plus two
    // spaces per element depth. For example, an element of depth 0 on a depth-1 page gets 2 + 2 =
    // 4 spaces.
    const std::string indent(static_cast<size_t>(2 * view.entry.depth), ' ');
    const String nodeName = view.node->GetName();
    // The node's own name is preferred, and an empty one falls back to the plug-in's registered
    // name.
    const String name = nodeName.IsPopulated() ? nodeName : view.entry.plugin->GetName();
    std::cout << indent << "page " << view.entry.plugin->GetID() << " \"" << name.GetStdString() << "\""
              << std::endl;
    for (const hostctl::ShownElement& element : view.elements)
      PrintElement(element, indent + std::string(static_cast<size_t>(2 * (element.depth + 1)), ' '));
  }
  return true;
}

bool SetPreference(const std::string& assignment) {
  const size_t equals = assignment.find('=');
  Int32 id = 0;
  if (equals == std::string::npos || !ParseId(assignment.substr(0, equals), &id))
    return Fail("prefs-set needs ID=VALUE, got " + assignment);
  const std::optional<FoundElement> found = FindShownElement(id);
  if (!found || !IsEditable(found->element.dtype))
    return Fail("the preference pages show no field " + std::to_string(id));
  if (!found->element.enabled) return Fail("the preference field " + std::to_string(id) + " is disabled");
  GeData value;
  const std::string text = assignment.substr(equals + 1);
  // The text is read as the type of the element's current value, so the value the field shows
  // decides how the text is parsed.
  if (!ParseValueText(text, found->element.value.GetType(), &value))
    return Fail("cannot read " + text + " as a value of preference field " + std::to_string(id));
  if (!hostctl::SetParameterLikeUser(found->page, found->element.id, value))
    return Fail("preference field " + std::to_string(id) + " refused the value");
  return true;
}

bool PressPreferenceButton(const std::string& idText) {
  Int32 id = 0;
  if (!ParseId(idText, &id)) return Fail("prefs-press needs a button id, got " + idText);
  const std::optional<FoundElement> found = FindShownElement(id);
  if (!found || !IsButton(found->element.dtype))
    return Fail("the preference pages show no button " + std::to_string(id));
  if (!found->element.enabled) return Fail("the preference button " + std::to_string(id) + " is disabled");
  hostctl::PressButton(found->page, id);
  return true;
}
