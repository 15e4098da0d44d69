// The host's preferences dialog: one node per registered preference page, made when the dialog
// first needs it, and each page shown from its description, parameters and enabling.
#include <algorithm>
#include <map>

#include "c4d_description.h"
#include "c4d_general.h"
#include "c4d_plugins.h"
#include "host/hostctl.h"
#include "host_internal.h"

namespace {

class PreferencePageNode : public BaseList2D {
 protected:
  // The protected constructor and destructor leave making and destroying these nodes to
  // HostNodeAccess.
  explicit PreferencePageNode(Int32 type) : BaseList2D(type) {}
  ~PreferencePageNode() override = default;
  friend struct ::HostNodeAccess;
};

// Page nodes by plug-in id, kept between calls until ClosePreferencePages destroys them all.
std::map<Int32, BaseList2D*> g_pages;

void AppendPagesBelow(Int32 parentId, Int32 depth, const std::vector<const BasePlugin*>& pages,
                      std::vector<hostctl::PreferencePageEntry>& out) {
  for (const BasePlugin* page : pages) {
    // A page whose parent id names no other registered page, itself included, is placed at the top
    // level instead of being dropped.
    const Bool parentKnown = std::any_of(pages.begin(), pages.end(), [page](const BasePlugin* other) {
      return other != page && other->id == page->parentId;
    });
    const Int32 effectiveParent = parentKnown ? page->parentId : 0;
    if (effectiveParent != parentId) continue;
    out.push_back({page, depth});
    // Children follow their parent at one more depth, in the order of pages, which
    // PreferencePagesInOrder has sorted by sortId.
    AppendPagesBelow(page->id, depth + 1, pages, out);
  }
}

Int32 ElementKind(const Description::Element& element) {
  const Int32 kind = element.id[0].dtype;
  return kind ? kind : element.properties.GetInt32(DESC_DTYPE);
}

Bool HasValue(Int32 kind) {
  return kind != DTYPE_GROUP && kind != DTYPE_BUTTON && kind != DTYPE_SEPARATOR;
}

std::string LabelOf(const BaseContainer& properties) {
  const String shortName = properties.GetString(DESC_SHORT_NAME);
  return (shortName.IsPopulated() ? shortName : properties.GetString(DESC_NAME)).GetStdString();
}

// Lays out a page's elements: each shown element followed by the shown contents of its group.
class PageLayout {
 public:
  PageLayout(BaseList2D* page, const Description& description)
      : page_(page), elements_(description.GetElements()) {}

  void AppendBelow(Int32 groupId, Int32 depth, std::vector<hostctl::ShownElement>& out) {
    for (const Description::Element& element : elements_) {
      // A hidden element is skipped along with everything in its group, since its contents are
      // only reached through it.
      if (GroupOf(element) != groupId || element.properties.GetBool(DESC_HIDE)) continue;
      out.push_back(Show(element, depth));
      const Int32 id = element.id.GetFirstId();
      // The id check keeps a group that names itself as its group from being entered again from
      // within itself.
      if (ElementKind(element) == DTYPE_GROUP && id != groupId) AppendBelow(id, depth + 1, out);
    }
  }

 private:
  // The group an element lies in; 0 for the page itself, also when the group is not described.
  Int32 GroupOf(const Description::Element& element) const {
    const Int32 group = element.group.GetFirstId();
    const Bool described = std::any_of(elements_.begin(), elements_.end(), [group](const auto& other) {
      return other.id.GetFirstId() == group && ElementKind(other) == DTYPE_GROUP;
    });
    return described ? group : 0;
  }

  hostctl::ShownElement Show(const Description::Element& element, Int32 depth) {
    hostctl::ShownElement shown{element.id, depth, ElementKind(element), LabelOf(element.properties)};
    // Groups, buttons and separators carry no value, so their shown value is never read.
    if (HasValue(shown.dtype)) page_->GetParameter(element.id, shown.value, DESCFLAGS_GET::NONE);
    // A page that asks for a redraw while its enabling is asked shows the redrawn value.
    const Int64 updates = hostctl::InterfaceUpdateCount();
    shown.enabled = page_->GetEnabling(element.id, shown.value, DESCFLAGS_ENABLE::NONE, &element.properties);
    if (HasValue(shown.dtype) && hostctl::InterfaceUpdateCount() != updates) {
      page_->GetParameter(element.id, shown.value, DESCFLAGS_GET::NONE);
    }
    return shown;
  }

  BaseList2D* page_;
  // Refers to the description's element list, so a layout must not outlive the description it was
  // made from.
  const std::vector<Description::Element>& elements_;
};

}  // namespace

namespace hostctl {

std::vector<PreferencePageEntry> PreferencePagesInOrder() {
  // stable_sort keeps the order PluginsOfType returned among pages with equal sortId.
  std::vector<const BasePlugin*> pages = hostinternal::PluginsOfType(PLUGINTYPE::PREFS);
  std::stable_sort(pages.begin(), pages.end(),
                   [](const BasePlugin* a, const BasePlugin* b) { return a->sortId < b->sortId; });
  std::vector<PreferencePageEntry> ordered;
  AppendPagesBelow(0, 0, pages, ordered);
  return ordered;
}

BaseList2D* OpenPreferencePage(Int32 id) {
  // A page is made once; later calls return the same node until ClosePreferencePages.
  if (const auto it = g_pages.find(id); it != g_pages.end()) return it->second;
  const BasePlugin* plugin = FindPlugin(id, PLUGINTYPE::PREFS);
  if (!plugin) return nullptr;
  BaseList2D* page = HostNodeAccess::NewNode<PreferencePageNode>(id);
  if (!page) return nullptr;
  // A page whose node data can't be attached is destroyed and not remembered, so a later call
  // tries again.
  if (!HostNodeAccess::AttachNodeData(page, plugin->allocator)) {
    HostNodeAccess::DestroyNode(page);
    return nullptr;
  }
  g_pages.emplace(id, page);
  return page;
}

void ClosePreferencePages() {
  for (const auto& [id, page] : g_pages)
    HostNodeAccess::DestroyNode(page);
  g_pages.clear();
}

Bool ShowPreferencePage(BaseList2D* page, std::vector<ShownElement>* elements) {
  if (!page || !elements) return false;
  Description description;
  // Without a description the call fails before elements is cleared, so elements keeps its old
  // contents.
  if (!page->GetDescription(&description, DESCFLAGS_DESC::NONE)) return false;
  elements->clear();
  // The layout starts at group 0, the page itself, at depth 0.
  PageLayout(page, description).AppendBelow(0, 0, *elements);
  return true;
}

}  // namespace hostctl
