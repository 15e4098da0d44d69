// The two preference pages of the real modules, shown and driven through the host's preferences
// dialog, with the update check and the news fetch against local servers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "local_http_server.h"
#include "module_fixture.h"

namespace {

using testhttp::LocalHttpServer;
using testmodule::ApiVersionOf;
using testmodule::ModuleTest;

constexpr Int32 kProductPage = 1039916;
constexpr Int32 kParentPage = 1050198;
const std::string kLatest = "You already have the latest version of Sparvo ";
const std::string kDownload = "Do you want to download Sparvo ";

class PrefsPagesTest : public ModuleTest {
 protected:
  // Fixed memory figures keep the memory text predictable: 8*1024*1024 and 300*1024+1023 come out
  // as "300MB of 8192MB", so the extra 1023 shows that the division by 1024 rounds down.
  void SetUp() override {
    ModuleTest::SetUp();
    hostctl::SetMemoryFigures(hostctl::MemoryFigures{8 * 1024 * 1024, 300 * 1024 + 1023});
  }

  // Loads the module at its own API version and opens the product page node, giving nullptr on
  // either failure so callers can ASSERT_NE.
  BaseList2D* Load(const std::string& module = "sparvo") {
    if (!LoadModule(module, ApiVersionOf(module))) return nullptr;
    return hostctl::OpenPreferencePage(kProductPage);
  }

  // The product's sub-container in the world preferences, keyed by the page id; it stays nullptr
  // until the module creates it on first start.
  static BaseContainer* ProductPrefs() {
    return GetWorldContainerInstance()->GetContainerInstance(kProductPage);
  }

  // Reads through the page node rather than the container, so it returns what the page reports,
  // which for the memory field is not what is stored.
  static GeData Get(BaseList2D* page, Int32 id) {
    GeData value;
    page->GetParameter(DescID(id), value, DESCFLAGS_GET::NONE);
    return value;
  }

  // Renders the page in the host dialog and collects its elements in display order; a failed
  // render is only a non-fatal expectation and leaves the list partial.
  static std::vector<hostctl::ShownElement> Show(BaseList2D* page) {
    std::vector<hostctl::ShownElement> shown;
    EXPECT_TRUE(hostctl::ShowPreferencePage(page, &shown));
    return shown;
  }

  // Matches on the first DescID level only and returns the first hit, or nullptr when the element
  // is not shown.
  static const hostctl::ShownElement* Find(const std::vector<hostctl::ShownElement>& shown, Int32 id) {
    const auto it = std::find_if(shown.begin(), shown.end(),
                                 [id](const hostctl::ShownElement& e) { return e.id.GetFirstId() == id; });
    return it == shown.end() ? nullptr : &*it;
  }

  // Sends the update server's name to the server.
  static void UseUpdateServer(const LocalHttpServer& server, Int32 totalTimeoutMs = 30000) {
    // connectTo sends connections meant for the update host on port 80 to the local server, and
    // the total timeout bounds the whole request, which the hanging-server case shortens.
    hostctl::SetHttpSettings(
        {.connectTo = {server.ConnectTo(testhttp::kUpdateHost, 80)}, .totalTimeoutMs = totalTimeoutMs});
  }

  // Encodes kind and text in one string, "? " for a question and "! " otherwise, so one vector
  // comparison checks both the dialog sequence and its wording.
  static std::vector<std::string> DialogTexts() {
    std::vector<std::string> texts;
    for (const hostctl::DialogRecord& dialog : hostctl::Dialogs())
      texts.push_back((dialog.kind == hostctl::DialogRecord::Kind::Question ? "? " : "! ") + dialog.text);
    return texts;
  }
};

// ---- the product page ----

class ProductPageTest : public PrefsPagesTest, public ::testing::WithParamInterface<std::string> {
 protected:
  // The version each module reports about itself; the update tests below compare server replies
  // against these same values.
  std::string Version() const { return GetParam() == "sparvo" ? "2.55" : "2.51"; }
};

// Page ids and storage keys differ: element 1000 is kept under key 1002, 1002 under 1001 and 1008
// under 1004, as the following tests show.
TEST_P(ProductPageTest, FirstStartFillsVersionTextFieldAndMemory) {
  ASSERT_EQ(ProductPrefs(), nullptr);
  ASSERT_NE(Load(GetParam()), nullptr);
  const BaseContainer* prefs = ProductPrefs();
  ASSERT_NE(prefs, nullptr);
  // Exactly three keys on first start: the version, an empty note and the memory text.
  EXPECT_EQ(prefs->GetCount(), 3);
  EXPECT_EQ(prefs->GetString(1002).GetStdString(), Version());
  // The note is written as an empty string, not left nil, so its type is DA_STRING.
  EXPECT_EQ(prefs->GetType(1001), DA_STRING);
  EXPECT_EQ(prefs->GetString(1001), String());
  EXPECT_EQ(prefs->GetString(1004).GetStdString(), "300MB of 8192MB");
}

// Writing the version element stores the typed text, but asking for its enabling writes the
// module's own version back and requests a redraw.
TEST_P(ProductPageTest, VersionFieldReturnsToTheModulesVersionWhenEnablingIsAsked) {
  BaseList2D* page = Load(GetParam());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(hostctl::SetParameterLikeUser(page, DescID(1000), GeData(String("9.99"))));
  EXPECT_EQ(ProductPrefs()->GetString(1002), String("9.99"));
  EXPECT_EQ(Get(page, 1000).GetString(), String("9.99"));

  // Snapshot of the redraw counter, taken to show that the enabling query itself triggers an
  // interface update.
  const Int64 redraws = hostctl::InterfaceUpdateCount();
  // Enabling still answers true; resetting key 1002 is a side effect of the query.
  EXPECT_TRUE(page->GetEnabling(DescID(1000), GeData(String("9.99")), DESCFLAGS_ENABLE::NONE, nullptr));
  EXPECT_EQ(ProductPrefs()->GetString(1002).GetStdString(), Version());
  EXPECT_GT(hostctl::InterfaceUpdateCount(), redraws);
  EXPECT_EQ(Find(Show(page), 1000)->value.GetString().GetStdString(), Version());
}

// Stored note and version survive loading, only the memory key is refreshed, and the version is
// reset only once showing the page queries enabling.
TEST_P(ProductPageTest, ExistingValuesAreKeptUntilTheVersionIsAskedFor) {
  BaseContainer stored;
  stored.SetString(1001, String("my note"));
  stored.SetString(1002, String("1.00"));
  GetWorldContainerInstance()->SetContainer(kProductPage, stored);
  BaseList2D* page = Load(GetParam());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ProductPrefs()->GetString(1001), String("my note"));
  EXPECT_EQ(ProductPrefs()->GetString(1002), String("1.00"));
  EXPECT_EQ(ProductPrefs()->GetString(1004), String("300MB of 8192MB"));
  const std::vector<hostctl::ShownElement> shown = Show(page);
  // Element 1002 shows the note, which is kept under key 1001.
  EXPECT_EQ(Find(shown, 1002)->value.GetString(), String("my note"));
  // Showing the page ran the enabling query, so the shown version is already the module's, not the
  // stored "1.00".
  EXPECT_EQ(Find(shown, 1000)->value.GetString().GetStdString(), Version());
}

INSTANTIATE_TEST_SUITE_P(BothModules, ProductPageTest, ::testing::Values("sparvo", "sparvo2"));

// The registered plugin name has one blank before the dash, while the node's name after showing
// has two.
TEST_F(PrefsPagesTest, PageShowsTheProductWordInItsVersionLabelAndItsNameHasTwoBlanks) {
  BaseList2D* page = Load();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(FindPlugin(kProductPage, PLUGINTYPE::PREFS)->GetName(), String("Sparvo - Prefs"));
  const std::vector<hostctl::ShownElement> shown = Show(page);
  // Checked after Show, because the node name is set while the page is displayed.
  EXPECT_EQ(page->GetName(), String("Sparvo  - Prefs"));
  std::vector<Int32> ids;
  for (const hostctl::ShownElement& element : shown)
    ids.push_back(element.id.GetFirstId());
  // Exact display order; 1010 comes first and 1007 is the update-check button pressed in later
  // tests.
  EXPECT_EQ(ids, (std::vector<Int32>{1010, 1000, 1002, 1008, 1007}));
  EXPECT_EQ(Find(shown, 1000)->label, "Sparvo Version");
  EXPECT_EQ(Find(shown, 1008)->value.GetString(), String("300MB of 8192MB"));
  EXPECT_EQ(Find(shown, 1007)->dtype, DTYPE_BUTTON);

  // A plain description request fills DESC_DEFAULT for the version and the memory text but leaves
  // the notes default nil.
  Description description;
  ASSERT_TRUE(page->GetDescription(&description, DESCFLAGS_DESC::NONE));
  const BaseContainer* version = description.GetParameter(DescID(1000));
  EXPECT_EQ(version->GetString(DESC_NAME), String("Sparvo Version"));
  EXPECT_EQ(version->GetString(DESC_SHORT_NAME), String("Sparvo Version"));
  EXPECT_EQ(version->GetString(DESC_DEFAULT), String("2.55"));
  EXPECT_EQ(description.GetParameter(DescID(1008))->GetString(DESC_DEFAULT), String("300MB of 8192MB"));
  EXPECT_EQ(description.GetParameter(DescID(1002))->GetType(DESC_DEFAULT), DA_NIL);
  EXPECT_EQ(description.GetParameter(DescID(1002))->GetString(DESC_NAME), String("Notes"));

  Description withDefaults;
  // With NEEDDEFAULTVALUE the notes element gets a string default as well.
  ASSERT_TRUE(page->GetDescription(&withDefaults, DESCFLAGS_DESC::NEEDDEFAULTVALUE));
  EXPECT_EQ(withDefaults.GetParameter(DescID(1002))->GetType(DESC_DEFAULT), DA_STRING);
  // The label is made anew from the resource each time, not from the previous description.
  EXPECT_EQ(withDefaults.GetParameter(DescID(1000))->GetString(DESC_NAME), String("Sparvo Version"));
}

// Setting the memory element writes key 1004, yet every read recomputes the text from the current
// figures and never returns the stored value.
TEST_F(PrefsPagesTest, MemoryFieldStoresWhatIsSetButAlwaysShowsFreshFigures) {
  BaseList2D* page = Load();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(hostctl::SetParameterLikeUser(page, DescID(1008), GeData(String("set from outside"))));
  EXPECT_EQ(ProductPrefs()->GetString(1004), String("set from outside"));
  EXPECT_EQ(Get(page, 1008).GetString(), String("300MB of 8192MB"));
  // 16*1024*1024 gives "16384MB" and 1024*1024 gives "1024MB", in the same "used of total" order.
  hostctl::SetMemoryFigures(hostctl::MemoryFigures{16 * 1024 * 1024, 1024 * 1024});
  EXPECT_EQ(Get(page, 1008).GetString(), String("1024MB of 16384MB"));
  // When the statistics fail, the read gives an empty string and the stored key stays as it was.
  hostctl::FailMemoryStatistics(true);
  EXPECT_EQ(Get(page, 1008).GetString(), String());
  EXPECT_EQ(ProductPrefs()->GetString(1004), String("set from outside"));
}

TEST_F(PrefsPagesTest, TextFieldIsStoredAndShown) {
  BaseList2D* page = Load();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(hostctl::SetParameterLikeUser(page, DescID(1002), GeData(String("a note"))));
  EXPECT_EQ(ProductPrefs()->GetString(1001), String("a note"));
  EXPECT_EQ(Get(page, 1002).GetString(), String("a note"));
  ProductPrefs()->RemoveData(1001);
  // With key 1001 removed the read still yields a string, so the page supplies an empty text
  // rather than nil.
  EXPECT_EQ(Get(page, 1002).GetType(), DA_STRING);
  // Elements of no text are the host's: they stay in the page node.
  ASSERT_TRUE(page->SetParameter(DescID(4242), GeData(Int32(5)), DESCFLAGS_SET::NONE));
  EXPECT_EQ(Get(page, 4242).GetInt32(), 5);
  EXPECT_EQ(ProductPrefs()->GetType(4242), DA_NIL);
}

// Without a world container the page maps nothing: reads are nil, enabling is true, writes stay on
// the node, and no product container is created later.
TEST_F(PrefsPagesTest, WithoutWorldPreferencesThePageLeavesEverythingToTheHost) {
  hostctl::SetWorldPreferencesMissing(true);
  BaseList2D* page = Load();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Get(page, 1000).IsNil());
  EXPECT_TRUE(page->GetEnabling(DescID(1000), GeData(), DESCFLAGS_ENABLE::NONE, nullptr));
  ASSERT_TRUE(page->SetParameter(DescID(1002), GeData(String("kept by the node")), DESCFLAGS_SET::NONE));
  EXPECT_EQ(Get(page, 1002).GetString(), String("kept by the node"));
  hostctl::SetWorldPreferencesMissing(false);
  // Checked after restoring the world preferences, to show that loading did not create the
  // container in the meantime.
  EXPECT_EQ(ProductPrefs(), nullptr);
}

// ---- the update check ----

TEST_F(PrefsPagesTest, UpdateCheckTellsLatestOrAsksToDownloadWithTheReply) {
  BaseList2D* page = Load();
  ASSERT_NE(page, nullptr);
  struct Case {
    std::string reply;
    bool newer;
  };
  // Replies are read as numbers compared with the module's 2.55: "2.551", a leading blank, a
  // trailing newline, "inf" and "1e300" count as newer, while unparsable text, "" and "nan" do
  // not.
  const Case cases[] = {
      {"2.55", false},  {"2.54", false}, {"letters", false}, {"", false},     {"nan", false},
      {"-inf", false},  {"2.56", true},  {"2.551", true},    {" 2.60", true}, {"3", true},
      {"2.56\n", true}, {"inf", true},   {"1e300", true},
  };
  for (const Case& c : cases) {
    // One server per case gives each reply its own request log.
    const LocalHttpServer server({.routes = {{testhttp::kUpdatePath, 200, c.reply}}});
    UseUpdateServer(server);
    // Dialogs are cleared per case, so exactly one dialog is expected for each press.
    hostctl::ClearDialogs();
    ASSERT_TRUE(hostctl::PressButton(page, 1007));
    // The question dialog appends the reply verbatim, blanks and newline included.
    const std::string expected = c.newer ? "? " + kDownload + c.reply : "! " + kLatest;
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{expected}) << "reply \"" << c.reply << "\"";
    const std::string request = server.RequestLog();
    // rfind with position 0 returns 0 only when the log starts with the request line, so this
    // checks a prefix.
    EXPECT_EQ(request.rfind(std::string("GET ") + testhttp::kUpdatePath + " HTTP/1.1\n", 0), 0u) << request;
    EXPECT_NE(request.find(std::string("User-Agent: ") + testhttp::kIeUserAgent + "\n"), std::string::npos);
  }
}

// A 404, a server that never answers (700 ms limit) and a closed port each end silently; dialogs
// are not cleared in between, so the final check covers all three presses.
TEST_F(PrefsPagesTest, UpdateCheckShowsNothingWithoutAnAnswer) {
  BaseList2D* page = Load();
  ASSERT_NE(page, nullptr);
  {
    const LocalHttpServer server({.routes = {{testhttp::kUpdatePath, 404, "3.00"}}});
    UseUpdateServer(server);
    ASSERT_TRUE(hostctl::PressButton(page, 1007));
  }
  {
    const LocalHttpServer server({.hang = true});
    UseUpdateServer(server, 700);
    ASSERT_TRUE(hostctl::PressButton(page, 1007));
  }
  hostctl::SetHttpSettings({.connectTo = {"::127.0.0.1:" + std::to_string(testhttp::ClosedPort())}});
  ASSERT_TRUE(hostctl::PressButton(page, 1007));
  EXPECT_TRUE(hostctl::Dialogs().empty());
  // No HTTP client may outlive the failed requests, the timed-out one included.
  EXPECT_EQ(hostctl::LiveHttpClients(), 0);
}

TEST_F(PrefsPagesTest, UpdateCheckReadsOnlyTheTextBeforeANulAndAnyLength) {
  BaseList2D* page = Load();
  ASSERT_NE(page, nullptr);
  // 3 << 20 is 3145728 bytes, so both long replies exceed three mebibytes.
  const std::string megabytes(3 << 20, '7');
  struct Case {
    std::string reply;
    std::string dialog;
  };
  // Only the text before the first NUL is parsed and shown: "2.60" wins over "9.99", a leading NUL
  // leaves nothing and counts as not newer, a long non-number counts as not newer, and a long run
  // of sevens is newer and shown in full.
  const Case cases[] = {{std::string("2.60\0 9.99", 10), "? " + kDownload + "2.60"},
                        {std::string("\0"
                                     "9.99",
                                     5),
                         "! " + kLatest},
                        {std::string(3 << 20, 'z'), "! " + kLatest},
                        {megabytes, "? " + kDownload + megabytes}};
  for (const Case& c : cases) {
    const LocalHttpServer server({.routes = {{testhttp::kUpdatePath, 200, c.reply}}});
    UseUpdateServer(server);
    hostctl::ClearDialogs();
    ASSERT_TRUE(hostctl::PressButton(page, 1007));
    // Only the first 12 characters go into the failure message, keeping multi-megabyte replies out
    // of the log.
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{c.dialog}) << c.reply.substr(0, 12);
  }
}

// The second module compares against 2.51, so 2.52 and even 2.55 are offered as downloads.
TEST_F(PrefsPagesTest, ReleaseTwentyModuleComparesWithItsOwnVersion) {
  BaseList2D* page = Load("sparvo2");
  ASSERT_NE(page, nullptr);
  for (const auto& [reply, newer] :
       {std::pair{"2.51", false}, {"2.50", false}, {"2.52", true}, {"2.55", true}}) {
    const LocalHttpServer server({.routes = {{testhttp::kUpdatePath, 200, reply}}});
    UseUpdateServer(server);
    hostctl::ClearDialogs();
    ASSERT_TRUE(hostctl::PressButton(page, 1007));
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{newer ? "? " + kDownload + reply : "! " + kLatest});
  }
}

// ---- the maker's parent page ----

class ParentPageTest : public PrefsPagesTest {
 protected:
  // The parent page comes with the default module loaded at release 21.
  BaseList2D* LoadParent() {
    if (!LoadModule("sparvo", hostctl::kApiRelease21)) return nullptr;
    return hostctl::OpenPreferencePage(kParentPage);
  }

  // Serves the news page over https; the test authority is trusted when asked.
  static void UseNewsServer(const LocalHttpServer& server, bool trustTestAuthority = true) {
    // connectTo sends the site host's port 443 to the local TLS server; an empty extraCaFile adds
    // no authority, so the test certificate is then not trusted.
    hostctl::SetHttpSettings(
        {.connectTo = {server.ConnectTo(testhttp::kSiteHost, 443)},
         .extraCaFile = trustTestAuthority ? testhttp::Certificates().caFile.string() : std::string()});
  }

  // Builds a TLS server answering one route, the news path, with the given status and body.
  static LocalHttpServer NewsServer(const std::string& page, int status = 200) {
    return LocalHttpServer({.routes = {{testhttp::kNewsPath, status, page}}, .tls = true});
  }

  // Presses "Check for News..." with the news page served over https (authority trusted when asked)
  // and answers the news lines the page then holds.
  static std::vector<std::string> CheckForNews(BaseList2D* page, const LocalHttpServer& server,
                                               bool trustTestAuthority = true) {
    UseNewsServer(server, trustTestAuthority);
    EXPECT_TRUE(hostctl::PressButton(page, 1236));
    return StoredNews(page);
  }

  // Collects consecutive string keys from 2002 upward and stops at the first key that is not a
  // string, so a gap ends the list.
  static std::vector<std::string> StoredNews(BaseList2D* page) {
    std::vector<std::string> lines;
    const BaseContainer* data = page->GetDataInstance();
    for (Int32 key = 2002; data->GetType(key) == DA_STRING; ++key)
      lines.push_back(data->GetString(key).GetStdString());
    return lines;
  }
};

// The description must be marked LOADED and must offer only the support group: the web-site link,
// support links, the news group and its check button, with four hidden subgroups.
TEST_F(ParentPageTest, ShowsTheSupportGroupWithTheLinksAndTheNewsButtonOnly) {
  BaseList2D* page = LoadParent();
  ASSERT_NE(page, nullptr);
  Description description;
  DESCFLAGS_DESC flags = DESCFLAGS_DESC::NONE;
  // Called on the node data directly so the flags it sets on the way out can be inspected.
  ASSERT_TRUE(page->GetNodeData()->GetDDescription(page, &description, flags));
  EXPECT_TRUE(HasFlag(flags, DESCFLAGS_DESC::LOADED));

  const BaseContainer* site = description.GetParameter(DescID(10017));
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->GetString(DESC_SHORT_NAME), String("Visit www.halcyra.com"));
  EXPECT_EQ(site->GetString(DESC_NAME), String("Web Site"));
  EXPECT_TRUE(site->GetBool(DESC_SCALEH));
  EXPECT_EQ(site->GetInt32(DESC_CUSTOMGUI), 8);
  const BaseContainer* support = description.GetParameter(DescID(10010));
  EXPECT_EQ(support->GetString(DESC_NAME), String("Support"));
  EXPECT_EQ(support->GetString(DESC_SHORT_NAME), String("Support"));
  EXPECT_EQ(support->GetInt32(DESC_COLUMNS), 1);
  EXPECT_EQ(description.GetParameter(DescID(10020))->GetString(DESC_SHORT_NAME), String("Support"));
  for (const Int32 hidden : {10018, 10019, 10021, 10022}) {
    EXPECT_TRUE(description.GetParameter(DescID(hidden))->GetBool(DESC_HIDE)) << hidden;
    EXPECT_TRUE(description.GetParameter(DescID(hidden))->GetBool(DESC_GROUPSCALEV)) << hidden;
  }
  const BaseContainer* news = description.GetParameter(DescID(2000));
  EXPECT_EQ(news->GetString(DESC_NAME), String("News.."));
  // A default of true means a missing key would fail, so false must really be stored.
  EXPECT_FALSE(news->GetBool(DESC_LAYOUTGROUP, true));
  EXPECT_FALSE(news->GetBool(DESC_EDITABLE, true));
  for (const Int32 key :
       std::initializer_list<Int32>{DESC_FITH, DESC_GROUPSCALEV, DESC_SCALEH, DESC_GUIOPEN, DESC_DEFAULT})
    EXPECT_TRUE(news->GetBool(key)) << key;
  const BaseContainer* ticket = description.GetParameter(DescID(1234));
  EXPECT_EQ(ticket->GetInt32(DESC_CUSTOMGUI), 8);
  EXPECT_TRUE(ticket->GetBool(DESC_ALIGNLEFT));

  // Depth records nesting: group at 0, its members at 1, and the news button inside the news group
  // at 2.
  std::vector<std::tuple<Int32, Int32, std::string>> shown;
  for (const hostctl::ShownElement& e : Show(page))
    shown.emplace_back(e.id.GetFirstId(), e.depth, e.label);
  EXPECT_EQ(shown,
            (std::vector<std::tuple<Int32, Int32, std::string>>{{10010, 0, "Support"},
                                                                {10017, 1, "Visit www.halcyra.com"},
                                                                {10020, 1, "Support"},
                                                                {1234, 1, "Create a Support Ticket..."},
                                                                {1235, 1, "Visit our Helpdesk..."},
                                                                {2000, 1, "News.."},
                                                                {1236, 2, "Check for News..."}}));
}

// Only three of the five presses open URLs, in press order; 2000 and 4711 open nothing, and no
// press raises a dialog.
TEST_F(ParentPageTest, LinkButtonsOpenTheSitesPagesInTheBrowser) {
  BaseList2D* page = LoadParent();
  ASSERT_NE(page, nullptr);
  for (const Int32 button : {1234, 1235, 10017, 2000, 4711})
    ASSERT_TRUE(hostctl::PressButton(page, button));
  EXPECT_EQ(hostctl::OpenedUrls(), (std::vector<std::string>{"https://www.halcyra.com/support/tickets/new",
                                                             "https://www.halcyra.com/support/solutions",
                                                             "https://www.halcyra.com/"}));
  EXPECT_TRUE(hostctl::Dialogs().empty());
}

// Each list item becomes a string from key 2002 on, and once news is stored the check button 1236
// disappears from the description.
TEST_F(ParentPageTest, ThreeNewsItemsBecomeThreeLinesAndTheButtonGoes) {
  BaseList2D* page = LoadParent();
  ASSERT_NE(page, nullptr);
  const LocalHttpServer server =
      NewsServer("<html><ul>\n<li>First</li>\n<li>Second</li>\n<li>Third</li>\n</ul>");
  EXPECT_EQ(CheckForNews(page, server), (std::vector<std::string>{"First", "Second", "Third"}));
  // The news request starts with GET on "/news/".
  EXPECT_EQ(server.RequestLog().rfind("GET /news/ HTTP/1.1\n", 0), 0u);

  Description description;
  ASSERT_TRUE(page->GetDescription(&description, DESCFLAGS_DESC::NONE));
  EXPECT_EQ(description.GetParameter(DescID(1236)), nullptr);
  std::vector<std::string> lines;
  for (const hostctl::ShownElement& e : Show(page)) {
    // Only the news lines are static text; other shown elements are skipped.
    if (e.dtype != DTYPE_STATICTEXT) continue;
    EXPECT_EQ(e.label, "");
    EXPECT_EQ(e.depth, 2);
    lines.push_back(std::to_string(e.id.GetFirstId()) + " " + e.value.GetString().GetStdString());
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"2002 First", "2003 Second", "2004 Third"}));
  const BaseContainer* line = description.GetParameter(DescID(2003));
  EXPECT_TRUE(line->GetBool(DESC_SCALEH));
  EXPECT_FALSE(line->GetBool(DESC_EDITABLE, true));
}

// Each "<li>" opens an item ending at the next "</li>", so the outer item keeps the nested markup;
// empty items count, entities stay undecoded, byte 0xE9 becomes its two-byte UTF-8 form, and an
// unclosed last item is dropped.
TEST_F(ParentPageTest, NestedAndUnclosedItemsAreStoredAsTheyParse) {
  BaseList2D* page = LoadParent();
  ASSERT_NE(page, nullptr);
  const LocalHttpServer server =
      NewsServer("<li>Outer<ul><li>Inner</li></ul></li><li></li><li>Caf\xe9 &amp; more</li><li>unclosed");
  EXPECT_EQ(CheckForNews(page, server),
            (std::vector<std::string>{"Outer<ul><li>Inner", "Inner", "", "Caf\xc3\xa9 &amp; more"}));
}

// A 404, a body without items, only an unclosed item, or a leading NUL stores nothing; the same
// page is reused for all four, so nothing may accumulate and the button stays.
TEST_F(ParentPageTest, FailedNewsFetchStoresNothingAndKeepsTheButton) {
  BaseList2D* page = LoadParent();
  ASSERT_NE(page, nullptr);
  for (const auto& [body, status] : {std::pair{std::string("<li>a</li>"), 404},
                                     {std::string("no items"), 200},
                                     {std::string("<li>never closed"), 200},
                                     {std::string("\0<li>a</li>", 11), 200}}) {
    const LocalHttpServer server = NewsServer(body, status);
    EXPECT_TRUE(CheckForNews(page, server).empty()) << body;
  }
  EXPECT_NE(Find(Show(page), 1236), nullptr);
}

// The same TLS server is refused while its authority is unnamed and accepted once the test
// certificate is added.
TEST_F(ParentPageTest, NewsFromAnUntrustedServerIsRefusedUntilItsAuthorityIsNamed) {
  BaseList2D* page = LoadParent();
  ASSERT_NE(page, nullptr);
  const LocalHttpServer server = NewsServer("<li>Signed</li>");
  EXPECT_TRUE(CheckForNews(page, server, false).empty());
  EXPECT_EQ(CheckForNews(page, server, true), std::vector<std::string>{"Signed"});
}

// When another product has already registered the parent id, loading the module keeps that
// registration and still places the product page beneath it.
TEST_F(ParentPageTest, ParentPageOfAnotherProductCarriesTheProductPage) {
  // A captureless lambda converts to a plain allocator pointer, which is then compared with the
  // registered allocator.
  const auto otherProductPage = []() -> NodeData* { return NewObjClear<PrefsDialogObject>(); };
  ASSERT_TRUE(RegisterPreferencePlugin(kParentPage, otherProductPage, "Other Product", "", 0, 1));
  ASSERT_TRUE(LoadModule("sparvo", hostctl::kApiRelease21));
  EXPECT_EQ(FindPlugin(kParentPage, PLUGINTYPE::PREFS)->allocator, otherProductPage);
  std::vector<std::pair<Int32, Int32>> pages;
  for (const hostctl::PreferencePageEntry& entry : hostctl::PreferencePagesInOrder())
    pages.emplace_back(entry.plugin->GetID(), entry.depth);
  // Pages in dialog order with their depth: the parent at 0 and the product page under it at 1.
  EXPECT_EQ(pages, (std::vector<std::pair<Int32, Int32>>{{kParentPage, 0}, {kProductPage, 1}}));
  BaseList2D* parent = hostctl::OpenPreferencePage(kParentPage);
  ASSERT_NE(parent, nullptr);
  Description description;
  ASSERT_TRUE(parent->GetDescription(&description, DESCFLAGS_DESC::NONE));
  EXPECT_EQ(description.GetElementCount(), 0);  // the other product's page, not this module's
  ASSERT_NE(hostctl::OpenPreferencePage(kProductPage), nullptr);
}

}  // namespace
