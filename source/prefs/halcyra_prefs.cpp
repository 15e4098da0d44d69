/*
 * Builds and serves the maker's shared parent page in the host's preferences. GetDDescription
 * loads the host's maker-page description, keeps only its site button and groups, and adds ticket
 * and helpdesk buttons and a news group holding either the stored news lines or a check-for-news
 * button. Message opens the site pages for those buttons. For the check button it fetches the news
 * into the node's data container, where AddNewsLines finds them the next time the description is
 * built. RegisterHalcyraObject registers the page only while no preference plug-in with its id
 * exists.
 */
#include "prefs/halcyra_prefs.h"

#include <limits>

#include "module/registration.h"
#include "prefs/names.h"

namespace {

// The host's description of a plug-in maker's page, with the button to the maker's site.
constexpr Int32 kMakerPageDescription = 1030659;
constexpr Int32 kButtonGui = 8;
constexpr const char* kSupportLabel = "Support";

// The node is taken to be a BaseList2D; a null node gives nullptr so callers can skip their work.
BaseContainer* DataOf(GeListNode* node) {
  return node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
}

void SetLabel(BaseContainer& properties, const char* label) {
  properties.SetString(DESC_NAME, String(label));
  properties.SetString(DESC_SHORT_NAME, String(label));
}

// Of the loaded description only the site button and the groups stay visible; the groups become the
// support group. Answers the group of the site button (empty when there is no such button).
DescID ShowSupportElementsOnly(Description& description) {
  // Stays an empty DescID when the browse meets no site button.
  DescID supportGroup;
  void* handle = description.BrowseInit();
  const BaseContainer* properties = nullptr;
  DescID id, group;
  // Non-group elements are hidden rather than removed. Every group, not only the site button's, is
  // relabelled.
  while (description.GetNext(handle, &properties, id, group)) {
    if (id.GetFirstId() == PARENTPAGE_VISITSITE) {
      supportGroup = group;
      if (BaseContainer* const button = description.GetParameterI(id)) {
        button->SetString(DESC_SHORT_NAME, String(kSiteInvitation));
        button->SetBool(DESC_SCALEH, true);
        button->SetInt32(DESC_CUSTOMGUI, kButtonGui);
      }
      if (BaseContainer* const groupProperties = description.GetParameterI(group)) {
        SetLabel(*groupProperties, kSupportLabel);
        groupProperties->SetInt32(DESC_COLUMNS, 1);
      }
    } else if (BaseContainer* const element = description.GetParameterI(id)) {
      if (id[0].dtype == DTYPE_GROUP) {
        SetLabel(*element, kSupportLabel);
      } else {
        element->SetBool(DESC_HIDE, true);
        element->SetBool(DESC_GROUPSCALEV, true);
      }
    }
  }
  // The browse handle must be given back once the loop is done.
  description.BrowseFree(handle);
  return supportGroup;
}

BaseContainer LinkButton() {
  BaseContainer button = GetCustomDataTypeDefault(DTYPE_BUTTON);
  button.SetInt32(DESC_CUSTOMGUI, kButtonGui);
  button.SetBool(DESC_SCALEH, true);
  button.SetBool(DESC_ALIGNLEFT, true);
  return button;
}

void AddNewsGroup(Description& description, const DescID& supportGroup) {
  BaseContainer group = GetCustomDataTypeDefault(DTYPE_GROUP);
  group.SetString(DESC_NAME, String("News.."));
  group.SetBool(DESC_FITH, true);
  group.SetBool(DESC_LAYOUTGROUP, false);
  group.SetBool(DESC_GROUPSCALEV, true);
  group.SetBool(DESC_SCALEH, true);
  group.SetBool(DESC_GUIOPEN, true);
  group.SetBool(DESC_DEFAULT, true);
  group.SetBool(DESC_EDITABLE, false);
  // The news group sits inside the site button's group, so both end up on the same page area.
  description.SetParameter(DescID(DescLevel(PARENTPAGE_NEWSGROUP, DTYPE_GROUP, 0)), group, supportGroup);
}

// One static text per stored news line; its value is the line itself. Answers whether there was any.
Bool AddNewsLines(Description& description, const BaseContainer* data) {
  if (!data) return false;
  Bool added = false;
  // The key is Int64 so that ++key cannot overflow at the Int32 maximum. The first key that holds
  // no string ends the list, so strings at 2002, 2003 and 2005 show only the first two.
  for (Int64 key = PARENTPAGE_NEWSITEM; key <= std::numeric_limits<Int32>::max(); ++key) {
    const auto id = static_cast<Int32>(key);
    if (data->GetType(id) != DA_STRING) break;
    BaseContainer line = GetCustomDataTypeDefault(DTYPE_STATICTEXT);
    line.SetBool(DESC_SCALEH, true);
    line.SetBool(DESC_EDITABLE, false);
    // An empty name leaves the row to its value.
    line.SetString(DESC_NAME, String());
    description.SetParameter(DescID(DescLevel(id, DTYPE_STATICTEXT, 0)), line, DescID(PARENTPAGE_NEWSGROUP));
    added = true;
  }
  return added;
}

String SiteAddress(const char* path) {
  return String("https://") + kMakerSiteHost + path;
}

}  // namespace

NodeData* HalcyraObject::Alloc() {
  return NewObjClear<HalcyraObject>();
}

Bool HalcyraObject::Init(GeListNode* /*node*/) {
  return true;
}

Bool HalcyraObject::Message(GeListNode* node, Int32 type, void* data) {
  // The data pointer is checked before it is cast.
  if (type == MSG_DESCRIPTION_COMMAND && data) {
    switch (static_cast<const DescriptionCommand*>(data)->_descId.GetFirstId()) {
      case PARENTPAGE_TICKET:
        GeOpenHTML(SiteAddress("/support/tickets/new"));
        break;
      case PARENTPAGE_HELPDESK:
        GeOpenHTML(SiteAddress("/support/solutions"));
        break;
      case PARENTPAGE_VISITSITE:
        GeOpenHTML(SiteAddress("/"));
        break;
      case PARENTPAGE_CHECKNEWS:
        // The fetched lines appear only when the description is next built.
        if (BaseContainer* const container = DataOf(node)) FetchNewsItems(*container);
        break;
      default:
        break;
    }
  }
  // The base class sees every message, including the commands handled above.
  return PrefsDialogObject::Message(node, type, data);
}

Bool HalcyraObject::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) {
  // Without the loaded base description the page cannot be built, so the host is told it failed.
  if (!description || !description->LoadDescription(kMakerPageDescription)) return false;
  const DescID supportGroup = ShowSupportElementsOnly(*description);

  // One container serves all link buttons: only the name changes between SetParameter calls, so
  // the layout settings from LinkButton carry over to each.
  BaseContainer button = LinkButton();
  button.SetString(DESC_NAME, String("Create a Support Ticket..."));
  description->SetParameter(DescID(DescLevel(PARENTPAGE_TICKET, DTYPE_BUTTON, 0)), button, supportGroup);
  button.SetString(DESC_NAME, String("Visit our Helpdesk..."));
  description->SetParameter(DescID(DescLevel(PARENTPAGE_HELPDESK, DTYPE_BUTTON, 0)), button, supportGroup);

  AddNewsGroup(*description, supportGroup);
  // The news button is offered only until news lines are there.
  if (!AddNewsLines(*description, DataOf(node))) {
    button.SetString(DESC_NAME, String("Check for News..."));
    description->SetParameter(DescID(DescLevel(PARENTPAGE_CHECKNEWS, DTYPE_BUTTON, 0)), button,
                              DescID(PARENTPAGE_NEWSGROUP));
  }
  // Tells the host the description is complete.
  flags |= DESCFLAGS_DESC::LOADED;
  return true;
}

// Several of the maker's products share one parent page: only the first registers it.
Bool RegisterHalcyraObject() {
  // Answers true both when the page already exists and whatever RegisterPreferencePlugin answers.
  if (FindPlugin(kHalcyraPrefsId, PLUGINTYPE::PREFS)) return true;
  // This is the same argument slot that the product page fills with this page's id.
  constexpr Int32 kTopLevel = 0;
  constexpr Int32 kSortId = 10000120;
  RegisterPreferencePlugin(kHalcyraPrefsId, HalcyraObject::Alloc, kMakerName, "", kTopLevel, kSortId);
  return true;
}
