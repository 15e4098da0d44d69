// The captured console: lines and status events, read while another thread writes them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { hostctl::ClearConsole(); }
  void TearDown() override { hostctl::ClearConsole(); }
};

TEST_F(ConsoleTest, EventsKeepTheirOrderAndKind) {
  GePrint("first");
  StatusSetText("working");
  StatusSetBar(40);
  StatusClear();
  GePrint("second");
  const std::vector<hostctl::ConsoleEvent> events = hostctl::Events();
  using Kind = hostctl::ConsoleEvent::Kind;
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].kind, Kind::Line);
  EXPECT_EQ(events[1].text, "working");
  EXPECT_EQ(events[2].kind, Kind::StatusBar);
  EXPECT_EQ(events[2].value, 40);
  EXPECT_EQ(events[3].kind, Kind::StatusClear);
  EXPECT_EQ(hostctl::ConsoleLines(), (std::vector<std::string>{"first", "second"}));
}

// Status texts come from worker threads during long work while the interface thread reads the
// events: what a reader gets is a consistent snapshot.
TEST_F(ConsoleTest, EventsCanBeReadWhileAnotherThreadWrites) {
  constexpr size_t kLines = 20000;
  const std::string text(40, 'x');
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (size_t i = 0; i < kLines; ++i)
      StatusSetText(text);
    done = true;
  });
  size_t seen = 0;
  Bool consistent = true;
  while (!done) {
    const std::vector<hostctl::ConsoleEvent> events = hostctl::Events();
    for (const hostctl::ConsoleEvent& event : events)
      consistent = consistent && event.text == text;
    consistent = consistent && events.size() >= seen;
    seen = events.size();
  }
  writer.join();
  EXPECT_TRUE(consistent);
  EXPECT_EQ(hostctl::Events().size(), kLines);
}

}  // namespace
