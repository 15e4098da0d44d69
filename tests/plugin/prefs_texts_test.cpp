// The preferences' readers of outside input and texts: version replies, the news page's list items,
// the memory line, and the HTTP fetch against a local server.
#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "local_http_server.h"
#include "module_fixture.h"
#include "net/http_get_text.h"
#include "prefs/memory_text.h"
#include "prefs/news_items.h"
#include "prefs/version_compare.h"

namespace {

// Checks the text readers behind the preferences. VersionHundredths turns a reply's leading number
// into truncated hundredths, held to the Int32 range, and IsNewerVersion compares two such values.
// ParseNewsItems cuts list items out of a page under an item count and a byte limit,
// BuildMemoryText formats the host's memory figures, and HttpGetText fetches a page from a local
// server. The host-backed tests go through PrefsHostTest, which resets the host before and after
// each one, so memory figures, HTTP settings and failure switches never carry from one test into
// the next.
constexpr Int32 kMax = std::numeric_limits<Int32>::max();
constexpr Int32 kMin = std::numeric_limits<Int32>::min();

struct HundredthsCase {
  const char* reply;
  Int32 hundredths;
};

TEST(VersionHundredthsTest, TruncatedHundredthsOfTheLeadingNumber) {
  // The rows come in groups. Plain decimals may have leading whitespace, a sign or trailing text.
  // In other forms of the leading number, 0x1p2 gives 4.00, 2.5e0 gives 2.50 and a comma ends the
  // number, so 2,56 reads as 2. Replies that are not numbers give 0. Values whose hundredths pass
  // the Int32 range clamp: 21474836.48 makes 2147483648, one past kMax, while -21474836.48 lands
  // exactly on kMin.
  const HundredthsCase cases[] = {
      {"2.55", 254},  // 2.5499999999999998 * 100 lies below 255
      {"2.54", 254},
      {"2.56", 256},
      {"2.551", 255},
      {" 2.60", 260},
      {"3", 300},
      {"2.51", 250},
      {"2.56\n", 256},
      {"\t\n 2.7 beta", 270},
      {"+2.6", 260},
      {"-0.5", -50},
      {"2,56", 200},
      {"2.5e0", 250},
      {"0x1p2", 400},
      {"abc", 0},
      {"", 0},
      {"v2.56", 0},
      {"nan", 0},
      {"-nan", 0},
      {"NaN(123)", 0},
      {"inf", kMax},
      {"infinity", kMax},
      {"-inf", kMin},
      {"1e300", kMax},
      {"-1e300", kMin},
      {"1e400", kMax},
      {"1e-400", 0},
      {"21474836.47", kMax},
      {"21474836.48", kMax},
      {"-21474836.48", kMin},
      {"-21474836.49", kMin},
      {"-21474836.47", -2147483647},
  };
  for (const HundredthsCase& c : cases)
    EXPECT_EQ(VersionHundredths(c.reply), c.hundredths) << "reply \"" << c.reply << "\"";
  // A null reply gives 0, the same as an empty one.
  EXPECT_EQ(VersionHundredths(nullptr), 0);
}

TEST(VersionHundredthsTest, NewerOnlyAboveTheInstalledVersion) {
  struct Case {
    const char* reply;
    const char* installed;
    Bool newer;
  };
  // Newer means strictly more hundredths after truncation. 2.54 and 2.55 both read as 254, so
  // neither is newer than the other, while 2.551 reads as 255 and beats 2.55. Letters and NaN give
  // 0, and -inf clamps to kMin, so none of these ever counts as newer.
  const Case cases[] = {
      {"2.55", "2.55", false}, {"2.54", "2.55", false}, {"letters", "2.55", false}, {"2.56", "2.55", true},
      {"2.551", "2.55", true}, {" 2.60", "2.55", true}, {"3", "2.55", true},        {"inf", "2.55", true},
      {"nan", "2.55", false},  {"-inf", "2.55", false}, {"2.51", "2.51", false},    {"2.52", "2.51", true},
      {"2.55", "2.51", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsNewerVersion(c.reply, c.installed), c.newer) << c.reply << " against " << c.installed;
}

// Copies each returned view into an owned string, so the results outlive the call and compare
// directly as a std::vector<std::string>.
std::vector<std::string> Items(std::string_view page, const NewsLimits& limits = kNewsLimits) {
  std::vector<std::string> items;
  for (const std::string_view item : ParseNewsItems(page, limits))
    items.emplace_back(item);
  return items;
}

TEST(NewsItemsTest, EachListItemUpToTheNextClosingTag) {
  struct Case {
    std::string page;
    std::vector<std::string> items;
  };
  // Only the exact lowercase tag <li> opens an item, so <LI> and <li class=...> open none. A stray
  // </li> is passed over. An item with no closing tag ends the whole list, which is why 'b' in
  // '<li>a</li><li>b' is dropped.
  const Case cases[] = {
      {"<ul><li>One</li><li>Two</li>\n<li>Three</li></ul>", {"One", "Two", "Three"}},
      {"<li></li><li>x</li>", {"", "x"}},                     // an empty item counts
      {"<li> <b>A&amp;B</b>\n</li>", {" <b>A&amp;B</b>\n"}},  // stored raw
      {"<li>a</li><li>b", {"a"}},                             // unclosed last item ends the list
      {"<li>a", {}},                                          //
      {"no list at all", {}},                                 //
      {"", {}},                                               //
      {"</li><li>x</li>", {"x"}},                             //
      {"<LI>upper</LI><li>lower</li>", {"lower"}},            // tags as written
      {"<li>a</li></li><li>b</li>", {"a", "b"}},              //
      {"<li class=\"x\">attributes</li><li>y</li>", {"y"}},   //
  };
  for (const Case& c : cases)
    EXPECT_EQ(Items(c.page), c.items) << c.page;
}

TEST(NewsItemsTest, SearchResumesInsideThePreviousItem) {
  // The inner item starts more than four characters after the outer one: it comes again.
  EXPECT_EQ(Items("<li>Outer<ul><li>Inner</li></ul></li><li>Next</li>"),
            (std::vector<std::string>{"Outer<ul><li>Inner", "Inner", "Next"}));
  // Closer than that, the search starts behind it.
  EXPECT_EQ(Items("<li><li>A</li></li><li>B</li>"), (std::vector<std::string>{"<li>A", "B"}));
  // In 'abcd' the inner <li> begins four characters into the first item and is not read again; one
  // more letter, 'abcde', puts it at five, and it comes back as the item 'c'.
  EXPECT_EQ(Items("<li>abcd<li>c</li>"), (std::vector<std::string>{"abcd<li>c"}));
  EXPECT_EQ(Items("<li>abcde<li>c</li>"), (std::vector<std::string>{"abcde<li>c", "c"}));
}

TEST(NewsItemsTest, ListEndsBeforeTooManyItemsOrTooMuchText) {
  std::string empties;
  for (int i = 0; i < 3000; ++i)
    empties += "<li></li>";
  // 3000 empty items are more than the limit allows, so exactly maxItems come back and the rest
  // are dropped.
  EXPECT_EQ(Items(empties).size(), kNewsLimits.maxItems);

  // Each of the two 600 KiB items fits the byte limit alone, but the second would pass it, so the
  // list ends after the first and even the short 'c' after them is never read.
  const std::string big(600 * 1024, 'n');
  EXPECT_EQ(Items("<li>" + big + "</li><li>" + big + "</li><li>c</li>"), std::vector<std::string>{big});

  // Items that all run to one closing tag would hold the page over and over again.
  std::string overlapping;
  // 100000 openings share one closing tag, so only the limits keep the items' total size bounded;
  // the check is that some items come back and that their bytes stay within maxTotalBytes.
  for (int i = 0; i < 100000; ++i)
    overlapping += "<li>";
  overlapping += "</li>";
  size_t total = 0;
  const std::vector<std::string_view> items = ParseNewsItems(overlapping);
  for (const std::string_view item : items)
    total += item.size();
  EXPECT_GT(items.size(), 0u);
  EXPECT_LE(total, kNewsLimits.maxTotalBytes);
  // With {10, 4}, 'abc' uses 3 of the 4 bytes and 'de' would make 5, so only 'abc' is kept; with
  // {1, 100} the item count stops the list after 'a'.
  EXPECT_EQ(Items("<li>abc</li><li>de</li>", {10, 4}), std::vector<std::string>{"abc"});
  EXPECT_EQ(Items("<li>a</li><li>b</li>", {1, 100}), std::vector<std::string>{"a"});
}

class PrefsHostTest : public ::testing::Test {
 protected:
  void SetUp() override { testmodule::ResetHost(); }
  void TearDown() override { testmodule::ResetHost(); }
};

TEST_F(PrefsHostTest, MemoryTextShowsUsedOfTotalInWholeMegabytes) {
  // Both figures are divided by 1024 and truncated: 4195327 gives 4096 and 2047 gives 1, never
  // 4097 or 2.
  hostctl::SetMemoryFigures(hostctl::MemoryFigures{4 * 1024 * 1024 + 1023, 2047});
  EXPECT_EQ(BuildMemoryText(), String("1MB of 4096MB"));
  // 1023 and 0 both truncate to 0, and the text still shows them.
  hostctl::SetMemoryFigures(hostctl::MemoryFigures{1023, 0});
  EXPECT_EQ(BuildMemoryText(), String("0MB of 0MB"));
  // With the figures cleared, the text comes from whatever the host reports, so only its shape is
  // checked: two numbers with no leading zero.
  hostctl::SetMemoryFigures(std::nullopt);
  EXPECT_TRUE(
      std::regex_match(BuildMemoryText().GetStdString(), std::regex("[1-9][0-9]*MB of [1-9][0-9]*MB")))
      << BuildMemoryText().GetStdString();
  // A failing statistics query gives an empty String rather than a text of zeros.
  hostctl::FailMemoryStatistics(true);
  EXPECT_EQ(BuildMemoryText(), String());
}

TEST_F(PrefsHostTest, HttpGetTextCopiesOnlyTheBodyOfAnAnswerWithStatus200) {
  // The twelve-byte body has a NUL after 'before', so the returned C string ends there and reads
  // as 'before'.
  const std::string withNul("before\0after", 12);
  const testhttp::LocalHttpServer server({.routes = {{"/ok", 200, "the body\r\n"},
                                                     {"/missing", 404, "a page about nothing"},
                                                     {"/nul", 200, withNul},
                                                     {"/empty", 200, ""},
                                                     {"/moved", 301, "elsewhere"}}});
  // Connections for example.test on port 80 go to the local server.
  hostctl::SetHttpSettings({.connectTo = {server.ConnectTo("example.test", 80)}});
  // The client count before any fetch; every fetch, whether it succeeds or fails, must leave it
  // unchanged.
  const Int64 clients = hostctl::LiveHttpClients();
  struct Case {
    const char* path;
    const char* text;  // nullptr: no text
  };
  for (const Case& c : {Case{"/ok", "the body\r\n"}, Case{"/missing", nullptr}, Case{"/nul", "before"},
                        Case{"/empty", ""}, Case{"/moved", nullptr}, Case{"/unknown", nullptr}}) {
    // A null result stands for no text: any status other than 200, or an unknown path.
    const std::unique_ptr<char[]> text = HttpGetText((std::string("http://example.test") + c.path).c_str());
    if (c.text) {
      ASSERT_NE(text, nullptr) << c.path;
      EXPECT_STREQ(text.get(), c.text) << c.path;
    } else {
      EXPECT_EQ(text, nullptr) << c.path;
    }
    EXPECT_EQ(hostctl::LiveHttpClients(), clients) << c.path;  // the client went with the fetch
  }
  // The server logs each request, so this shows the fetch sent a User-Agent header carrying
  // kIeUserAgent.
  EXPECT_NE(server.RequestLog().find(std::string("User-Agent: ") + testhttp::kIeUserAgent),
            std::string::npos);

  // Nothing listens on the closed port, so the connection fails and the fetch gives nullptr, as
  // does a null URL.
  hostctl::SetHttpSettings({.connectTo = {"::127.0.0.1:" + std::to_string(testhttp::ClosedPort())}});
  EXPECT_EQ(HttpGetText("http://example.test/ok"), nullptr);
  EXPECT_EQ(HttpGetText(nullptr), nullptr);
  EXPECT_EQ(hostctl::LiveHttpClients(), clients);
}

}  // namespace
