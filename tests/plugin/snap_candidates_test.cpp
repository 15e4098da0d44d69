// The snap's choice among the picked objects, and the unprojection of a picked depth.
#include <gtest/gtest.h>

#include "registered_object.h"
#include "snap/snap_candidates.h"

namespace {

using SnapCandidatesTest = RegisteredObjectTest;

TEST_F(SnapCandidatesTest, TakesTheSmallestDepthOfAPointCloudInsideTheDepthRange) {
  BaseObject* const second = NewObject();
  BaseObject* const third = NewObject();
  // other is a null object rather than an object of the fixture's type, so it is skipped wherever
  // it stands in the list.
  BaseObject* const other = BaseObject::Alloc(Onull);
  ASSERT_TRUE(second && third && other);
  struct Pick {
    BaseObject* object;
    Float z;
  };
  const struct {
    const char* what;
    std::vector<Pick> picks;
    BaseObject* winner;
    Float depth;
  } cases[] = {
      {"nothing picked", {}, nullptr, 1.0},
      {"other types only", {{other, 0.3}}, nullptr, 1.0},
      {"the background and the near plane", {{object_, 1.0}, {second, 0.0}}, nullptr, 1.0},
      {"the smallest depth, whatever the order",
       {{object_, 0.7}, {other, 0.1}, {second, 0.4}, {third, 0.6}},
       second,
       0.4},
      {"a tie keeps the earlier", {{third, 0.5}, {object_, 0.5}}, third, 0.5},
      {"the background is passed over", {{object_, 1.0}, {second, 0.9}}, second, 0.9},
  };
  // Each case fills a fresh list with the picks in order. The cases show that depths of exactly 0
  // and 1 never win, that the smallest depth in between wins, and that a tie keeps the earlier
  // pick.
  for (const auto& c : cases) {
    C4DObjectList list;
    for (const Pick& pick : c.picks)
      ASSERT_TRUE(list.Append(pick.object, pick.z));
    const SnapCandidate chosen = NearestPickedCloud(list);
    EXPECT_EQ(chosen.object, c.winner) << c.what;
    // With no winner, the returned depth is left unchecked.
    if (c.winner) {
      EXPECT_EQ(chosen.depth, c.depth) << c.what;
    }
  }
  // Only the three objects made here are freed; object_ belongs to the fixture.
  for (BaseObject* op : {second, third, other}) {
    BaseObject* free = op;
    BaseObject::Free(free);
  }
}

}  // namespace
