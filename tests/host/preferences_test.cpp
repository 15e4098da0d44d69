// The host's preferences: the world container and its file, the preferences dialog, memory
// statistics, dialogs, the browser record and the descriptions the host carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "local_http_server.h"
#include "module_fixture.h"
#include "test_paths.h"

namespace {

// Preference page ids. kParentPage is also the key of the world subcontainer where ProbePage keeps
// its values.
constexpr Int32 kParentPage = 1999201;
constexpr Int32 kChildPage = 1999202;
constexpr Int32 kLatePage = 1999203;
constexpr Int32 kEarlyPage = 1999204;
// kVersionField is the id of the version field in the page's description; kVersionKey is its key
// inside the page's preferences container.
constexpr Int32 kVersionField = 10;
constexpr Int32 kVersionKey = 20;

class HostPreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override { testmodule::ResetHost(); }
  void TearDown() override { testmodule::ResetHost(); }
};

// A page whose one field lives in the world preferences and returns to "1.0" whenever the dialog
// asks whether it is enabled (and asks for a redraw then).
class ProbePage : public PrefsDialogObject {
 public:
  // Allocation hook given to RegisterPreferencePlugin; the host calls it when it opens the page.
  static NodeData* Alloc() { return NewObjClear<ProbePage>(); }
  // Counts Init calls; the page test expects one per open/close cycle, because reopening an open
  // page reuses its node.
  static inline Int32 inits = 0;

  // Each new page node initializes the version field, which writes "1.0" into the world
  // preferences when no string is stored there yet.
  Bool Init(GeListNode*) override {
    ++inits;
    return InitValues(DescID(kVersionField));
  }
  // Other ids are left alone. For the version field, with no description, the default goes into
  // the container only if the key is missing or holds another kind; with a description, it becomes
  // that field's DESC_DEFAULT.
  Bool InitValues(const DescID& id, Description* description = nullptr) override {
    if (id.GetFirstId() != kVersionField) return true;
    return InitPrefsValue(kVersionKey, GeData(String("1.0")), description, id, Prefs());
  }
  // Builds this tree: group 1 holds the version field and group 3, group 3 holds button 4, and
  // hidden group 5 holds button 6. Element 7 names group 99, which is not described, so the dialog
  // shows it at depth 0.
  Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override {
    // Starts from the data type's default properties and sets both names; a group of 0 means the
    // element is placed at the top level.
    auto add = [description](Int32 id, Int32 dtype, const char* name, const char* shortName, Int32 group) {
      BaseContainer properties = GetCustomDataTypeDefault(dtype);
      properties.SetString(DESC_NAME, String(name));
      properties.SetString(DESC_SHORT_NAME, String(shortName));
      description->SetParameter(DescID(DescLevel(id, dtype, 0)), properties,
                                group ? DescID(group) : DescID());
    };
    add(1, DTYPE_GROUP, "Main", "", 0);
    add(kVersionField, DA_STRING, "Version number", "Version", 1);
    add(3, DTYPE_GROUP, "Inner", "", 1);
    add(4, DTYPE_BUTTON, "Press", "", 3);
    add(5, DTYPE_GROUP, "Hidden group", "", 0);
    add(6, DTYPE_BUTTON, "In the hidden group", "", 5);
    add(7, DTYPE_STATICTEXT, "", "", 99);  // in a group that is not described: on the page itself
    // Hiding group 5 keeps both the group and its button 6 off the shown page.
    description->GetParameterI(DescID(5))->SetBool(DESC_HIDE, true);
    flags |= DESCFLAGS_DESC::LOADED;
    return PrefsDialogObject::GetDDescription(node, description, flags);
  }
  // The field's value comes from the preferences container, not from the node, so it follows any
  // change made to the world preferences.
  Bool GetDParameter(GeListNode* node, const DescID& id, GeData& value, DESCFLAGS_GET& flags) override {
    if (id.GetFirstId() == kVersionField) {
      value = GeData(Prefs()->GetString(kVersionKey));
      flags |= DESCFLAGS_GET::PARAM_GET;
    }
    return PrefsDialogObject::GetDParameter(node, id, value, flags);
  }
  // Writes through to the world preferences and asks for a redraw; the dialog counts on that
  // redraw to show a value that changed while it was asking.
  Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_SET& flags) override {
    if (id.GetFirstId() == kVersionField) {
      Prefs()->SetString(kVersionKey, value.GetString());
      flags |= DESCFLAGS_SET::PARAM_SET;
      GeUpdateUI();
    }
    return PrefsDialogObject::SetDParameter(node, id, value, flags);
  }
  // Asking about the version field resets it to "1.0" through SetParameter, which runs
  // SetDParameter and its redraw. Button 4 always reports disabled; every other id defers to the
  // base class.
  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override {
    if (id.GetFirstId() == kVersionField) node->SetParameter(id, GeData(String("1.0")), DESCFLAGS_SET::NONE);
    return id.GetFirstId() != 4 && PrefsDialogObject::GetDEnabling(node, id, value, flags, itemdesc);
  }

 private:
  // Returns nullptr when the host has no world preferences. Otherwise it creates the page's
  // subcontainer on first use and returns a pointer into the world container.
  static BaseContainer* Prefs() {
    BaseContainer* world = GetWorldContainerInstance();
    if (!world) return nullptr;
    if (!world->GetContainerInstance(kParentPage)) world->SetContainer(kParentPage, BaseContainer());
    return world->GetContainerInstance(kParentPage);
  }
};

// Page allocator that makes no data, so OpenPreferencePage answers nullptr for any page registered
// with it.
NodeData* NoPage() {
  return nullptr;
}

TEST_F(HostPreferencesTest, WorldPreferencesSurviveTheirFile) {
  const testpaths::ScratchDir folder;
  const std::string file = (folder / "config" / "preferences").string();
  BaseContainer page;
  page.SetString(1002, String("2.55"));
  page.SetString(1001, String("a note"));
  GetWorldContainerInstance()->SetContainer(1039916, page);
  GetWorldContainerInstance()->SetInt32(5, 7);
  // The copy is taken before saving; after the clear and reload, it must equal the world container
  // exactly, including the nested page container.
  const BaseContainer written = *GetWorldContainerInstance();
  std::string error;
  ASSERT_TRUE(hostctl::SaveWorldPreferences(file, &error)) << error;

  hostctl::ClearWorldPreferences();
  ASSERT_TRUE(hostctl::LoadWorldPreferences(file, &error)) << error;
  EXPECT_TRUE(*GetWorldContainerInstance() == written);
}

TEST_F(HostPreferencesTest, MissingFileIsAFirstStartAndAnUnreadableOneChangesNothing) {
  const testpaths::ScratchDir folder;
  std::string error;
  GetWorldContainerInstance()->SetInt32(5, 7);
  // A missing file counts as a first start: the load succeeds and the stored 7 is left untouched.
  EXPECT_TRUE(hostctl::LoadWorldPreferences((folder / "none").string(), &error));
  EXPECT_EQ(GetWorldContainerInstance()->GetInt32(5), 7);

  // Both a file of foreign text and an empty file fail with a "cannot be read" error and leave the
  // container unchanged.
  for (const std::string& bytes : {std::string("not a preferences file"), std::string()}) {
    testhttp::WriteFile(folder / "broken", bytes);
    EXPECT_FALSE(hostctl::LoadWorldPreferences((folder / "broken").string(), &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
    EXPECT_EQ(GetWorldContainerInstance()->GetInt32(5), 7);
  }
}

TEST_F(HostPreferencesTest, HostWithoutWorldPreferencesAnswersNone) {
  // With the world preferences switched off, GetWorldContainerInstance answers nullptr, the case
  // ProbePage::Prefs guards against.
  hostctl::SetWorldPreferencesMissing(true);
  EXPECT_EQ(GetWorldContainerInstance(), nullptr);
  hostctl::SetWorldPreferencesMissing(false);
  EXPECT_NE(GetWorldContainerInstance(), nullptr);
}

TEST_F(HostPreferencesTest, PagesStandBelowTheirParentInSortOrder) {
  // Registration order differs from the result. Top-level pages are ordered by sort value (100,
  // 200, 300), and the child follows its parent at depth 1. Its own sort value of 5 only orders it
  // among that parent's children. The page whose parent is not registered stands at the top level.
  ASSERT_TRUE(RegisterPreferencePlugin(kChildPage, NoPage, "child", "", kParentPage, 5));
  ASSERT_TRUE(RegisterPreferencePlugin(kLatePage, NoPage, "late", "", 0, 300));
  ASSERT_TRUE(RegisterPreferencePlugin(kParentPage, NoPage, "parent", "", 0, 200));
  ASSERT_TRUE(RegisterPreferencePlugin(kEarlyPage, NoPage, "orphan", "", 1999999, 100));
  std::vector<std::pair<Int32, Int32>> order;
  for (const hostctl::PreferencePageEntry& entry : hostctl::PreferencePagesInOrder())
    order.emplace_back(entry.plugin->GetID(), entry.depth);
  EXPECT_EQ(order, (std::vector<std::pair<Int32, Int32>>{
                       {kEarlyPage, 0}, {kParentPage, 0}, {kChildPage, 1}, {kLatePage, 0}}));
  EXPECT_EQ(hostctl::OpenPreferencePage(kChildPage), nullptr);  // its data cannot be made
  EXPECT_EQ(hostctl::OpenPreferencePage(1999998), nullptr);     // no such page
}

// The first open allocates the node and runs Init once; Init writes the default "1.0" into the
// world preferences.
TEST_F(HostPreferencesTest, PageNodeIsMadeOnceAndShownWithoutHiddenElements) {
  ASSERT_TRUE(RegisterPreferencePlugin(kParentPage, ProbePage::Alloc, "probe", "", 0, 1));
  ProbePage::inits = 0;
  BaseList2D* page = hostctl::OpenPreferencePage(kParentPage);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(hostctl::OpenPreferencePage(kParentPage), page);
  EXPECT_EQ(ProbePage::inits, 1);
  EXPECT_EQ(GetWorldContainerInstance()->GetContainer(kParentPage).GetString(kVersionKey), String("1.0"));

  // Sets "9.9" the way a user would; showing the page then asks about enabling, which resets the
  // field to "1.0".
  ASSERT_TRUE(hostctl::SetParameterLikeUser(page, DescID(kVersionField), GeData(String("9.9"))));
  std::vector<hostctl::ShownElement> shown;
  ASSERT_TRUE(hostctl::ShowPreferencePage(page, &shown));
  struct Expected {
    Int32 id, depth, dtype;
    std::string label;
    Bool enabled;
  };
  // Depth follows group nesting. The label is the short name, and when that is empty it falls back
  // to the name ("Main"). Hidden group 5 and button 6 are absent, and button 4 is disabled by
  // GetDEnabling.
  const std::vector<Expected> expected{{1, 0, DTYPE_GROUP, "Main", true},
                                       {kVersionField, 1, DA_STRING, "Version", true},
                                       {3, 1, DTYPE_GROUP, "Inner", true},
                                       {4, 2, DTYPE_BUTTON, "Press", false},
                                       {7, 0, DTYPE_STATICTEXT, "", true}};
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(shown[i].id.GetFirstId(), expected[i].id);
    EXPECT_EQ(shown[i].depth, expected[i].depth);
    EXPECT_EQ(shown[i].dtype, expected[i].dtype);
    EXPECT_EQ(shown[i].label, expected[i].label);
    EXPECT_EQ(shown[i].enabled, expected[i].enabled);
  }
  // The page put its version back while the dialog asked, and asked for a redraw: it shows the new one.
  EXPECT_EQ(shown[1].value.GetString(), String("1.0"));
  // Groups carry no value.
  EXPECT_TRUE(shown[0].value.IsNil());

  // Closing frees the page node, so the next open allocates a new one and Init runs again.
  hostctl::ClosePreferencePages();
  EXPECT_EQ(ProbePage::inits, 1);
  ASSERT_NE(hostctl::OpenPreferencePage(kParentPage), nullptr);
  EXPECT_EQ(ProbePage::inits, 2);
}

TEST_F(HostPreferencesTest, PrefsValuesAreDefaultsOfTheDescriptionOrMissingValuesOfTheContainer) {
  // Exposes the protected InitPrefsValue so the test can call it directly.
  struct Page : PrefsDialogObject {
    using PrefsDialogObject::InitPrefsValue;
  };
  BaseContainer prefs;
  prefs.SetString(1, String("kept"));
  prefs.SetInt32(2, 5);
  EXPECT_TRUE(Page::InitPrefsValue(1, GeData(String("default")), nullptr, DescID(100), &prefs));
  EXPECT_TRUE(Page::InitPrefsValue(2, GeData(String("default")), nullptr, DescID(100), &prefs));
  EXPECT_TRUE(Page::InitPrefsValue(3, GeData(String("default")), nullptr, DescID(100), &prefs));
  EXPECT_EQ(prefs.GetString(1), String("kept"));
  // Key 2 held an Int32, so the String default replaced it; key 1 already held a String and was
  // kept.
  EXPECT_EQ(prefs.GetString(2), String("default"));  // another kind is replaced
  EXPECT_EQ(prefs.GetString(3), String("default"));
  // Without a container, the call fails.
  EXPECT_FALSE(Page::InitPrefsValue(3, GeData(String("x")), nullptr, DescID(100), nullptr));

  Description description;
  description.SetParameter(DescID(100), GetCustomDataTypeDefault(DA_STRING), DescID());
  // With a description, the value becomes the field's default and the container is not written, so
  // key 4 stays empty. An id that is not in the description (101) fails.
  EXPECT_TRUE(Page::InitPrefsValue(4, GeData(String("shown")), &description, DescID(100), &prefs));
  EXPECT_EQ(description.GetParameter(DescID(100))->GetString(DESC_DEFAULT), String("shown"));
  EXPECT_EQ(prefs.GetType(4), DA_NIL);
  EXPECT_FALSE(Page::InitPrefsValue(4, GeData(String("x")), &description, DescID(101), &prefs));
}

TEST_F(HostPreferencesTest, MakerPageDescriptionHoldsTheSiteButtonInAGroupAmongOtherElements) {
  Description description;
  // Loads a description the host carries and finds element 10017 in it. It must be a button placed
  // in a group element, amid at least 2 groups and 3 other elements; another id fails to load.
  ASSERT_TRUE(description.LoadDescription(1030659));
  const auto& elements = description.GetElements();
  const auto button = std::find_if(elements.begin(), elements.end(),
                                   [](const auto& e) { return e.id.GetFirstId() == 10017; });
  ASSERT_NE(button, elements.end());
  EXPECT_EQ(button->id[0].dtype, DTYPE_BUTTON);
  const BaseContainer* group = description.GetParameter(button->group);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetInt32(DESC_DTYPE), DTYPE_GROUP);
  Int32 groups = 0, others = 0;
  for (const auto& e : elements)
    (e.id[0].dtype == DTYPE_GROUP ? groups : others) += 1;
  EXPECT_GE(groups, 2);
  EXPECT_GE(others, 3);
  EXPECT_FALSE(description.LoadDescription(1030658));
}

TEST_F(HostPreferencesTest, MemoryFiguresComeFromTheSystemUnlessFixed) {
  BaseContainer stat;
  // Presetting 1 shows that the query overwrites the total with the system figure: more than 64
  // MB, with used memory between 0 and the total.
  stat.SetInt32(MEMORYSTAT_TOTAL_KB, 1);
  ASSERT_TRUE(QueryMemoryStat(stat));
  EXPECT_GT(stat.GetInt32(MEMORYSTAT_TOTAL_KB), 64 * 1024);  // more than 64 MB of memory
  EXPECT_GT(stat.GetInt32(MEMORYSTAT_USED_KB), 0);
  EXPECT_LT(stat.GetInt32(MEMORYSTAT_USED_KB), stat.GetInt32(MEMORYSTAT_TOTAL_KB));

  // Fixed figures replace the system's; FailMemoryStatistics then makes the query fail.
  hostctl::SetMemoryFigures(hostctl::MemoryFigures{4096, 2048});
  ASSERT_TRUE(QueryMemoryStat(stat));
  EXPECT_EQ(stat.GetInt32(MEMORYSTAT_TOTAL_KB), 4096);
  EXPECT_EQ(stat.GetInt32(MEMORYSTAT_USED_KB), 2048);
  hostctl::FailMemoryStatistics(true);
  EXPECT_FALSE(QueryMemoryStat(stat));
}

TEST_F(HostPreferencesTest, DialogsAnswerFromTheScriptAndAreRecorded) {
  std::vector<std::string> seen;
  hostctl::SetDialogSink([&seen](const hostctl::DialogRecord& d) { seen.push_back(d.text); });
  // Queues one answer: the first question takes it, and the second finds the queue empty and
  // answers no.
  hostctl::AnswerNextQuestion(true);
  EXPECT_TRUE(QuestionDialog(String("first?")));
  EXPECT_FALSE(QuestionDialog(String("second?")));  // no answer left: no
  MessageDialog(String("done"));
  // The sink saw every dialog text in order; the record kept below holds each dialog's kind and
  // answer.
  hostctl::SetDialogSink(nullptr);
  const auto& dialogs = hostctl::Dialogs();
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].kind, hostctl::DialogRecord::Kind::Question);
  EXPECT_TRUE(dialogs[0].answer);
  EXPECT_FALSE(dialogs[1].answer);
  EXPECT_EQ(dialogs[2].kind, hostctl::DialogRecord::Kind::Message);
  EXPECT_EQ(seen, (std::vector<std::string>{"first?", "second?", "done"}));
}

TEST_F(HostPreferencesTest, OpenedAddressesAndRedrawsAreRecorded) {
  // Addresses opened with GeOpenHTML are recorded, and each GeUpdateUI call raises the update
  // count by one.
  const Int64 redraws = hostctl::InterfaceUpdateCount();
  EXPECT_TRUE(GeOpenHTML(String("https://example.test/")));
  GeUpdateUI();
  EXPECT_EQ(hostctl::OpenedUrls(), std::vector<std::string>{"https://example.test/"});
  EXPECT_EQ(hostctl::InterfaceUpdateCount(), redraws + 1);
}

TEST(HostStringTest, EightBitTextBecomesHostText) {
  String text;
  // Under XBIT, each 8-bit byte becomes its two-byte UTF-8 form, e.g. 0xE9 becomes 0xC3 0xA9. A
  // length of 3 takes only the first three bytes, UTF-8 input is kept as it is, and nullptr gives
  // an empty string.
  text.SetCString("Caf\xe9 \xbb", -1, STRINGENCODING::XBIT);
  EXPECT_EQ(text.GetStdString(), "Caf\xc3\xa9 \xc2\xbb");
  text.SetCString("abcdef", 3);
  EXPECT_EQ(text, String("abc"));
  text.SetCString("\xc3\xa9", -1, STRINGENCODING::UTF8);
  EXPECT_EQ(text.GetStdString(), "\xc3\xa9");
  text.SetCString(nullptr);
  EXPECT_TRUE(text.IsEmpty());
  // Back to 8-bit text it is in the system's code set (UTF-8 here).
  text.SetCString("Caf\xe9", -1, STRINGENCODING::XBIT);
  // The copy is allocated by the host and must be released with DeleteMem.
  Char* copy = text.GetCStringCopy(STRINGENCODING::XBIT);
  EXPECT_STREQ(copy, "Caf\xc3\xa9");
  DeleteMem(copy);
}

}  // namespace
