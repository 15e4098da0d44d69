// The growable buffer of the cache sets: which end grows, where the elements land, block-sized
// growth, zero-fill and construction, resizing and the guards against overflow and missing memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "host/hostctl.h"
#include "module_fixture.h"
#include "store/dynamicbuffer.h"

namespace {

// Default value of every Slot, so a slot the buffer constructs reads 77, a zero-filled one reads
// 0, and Append writes indexes; the three cases can be told apart.
constexpr Int32 kConstructed = 77;

struct Slot {
  Int32 value = kConstructed;
};

using Buffer = DynamicBuffer<Slot>;

class DynamicBufferTest : public ::testing::Test {
 protected:
  // Resetting the host before and after each test keeps one test's allocation counts and injected
  // failures out of the next.
  void SetUp() override { testmodule::ResetHost(); }
  void TearDown() override { testmodule::ResetHost(); }
};

// Fills a buffer with the values 0, 1, ... by appending.
void Append(Buffer& buffer, Int32 count) {
  // Each round inserts one slot at the current end, neither zeroed nor constructed, so after n
  // rounds the values are 0 to n − 1; a failing ASSERT leaves only this helper.
  for (Int32 i = 0; i < count; ++i) {
    const Int64 at = buffer.GetCount();
    ASSERT_TRUE(buffer.Insert(at, 1, false, false));
    buffer[at].value = static_cast<Int32>(at);
  }
}

// Reads elements in logical order from the front, so comparisons ignore where in the block they
// sit.
std::vector<Int32> Values(const Buffer& buffer) {
  std::vector<Int32> values;
  for (const Slot& slot : buffer)
    values.push_back(slot.value);
  return values;
}

// Offset from the block's first slot rather than from the front, which shows whether an element
// moved inside the block.
Int64 SlotOf(const Buffer& buffer, Int64 element) {
  return &buffer[element] - buffer.GetSlot(0);
}

// On an empty buffer an insert at 0 goes to the back: one block of 32 is allocated, front stays 0
// and the new slot is constructed to 77.
TEST_F(DynamicBufferTest, FirstInsertAtZeroTakesTheBackPath) {
  Buffer buffer(32);
  ASSERT_TRUE(buffer.Insert(0, 1, true, true));
  EXPECT_EQ(buffer.GetCapacity(), 32);
  EXPECT_EQ(buffer.GetFront(), 0);
  EXPECT_EQ(buffer.GetCount(), 1);
  EXPECT_EQ(buffer[0].value, kConstructed);
}

// The single element moves from slot 0 to slot 1 inside the same block, and the new slot takes
// slot 0.
TEST_F(DynamicBufferTest, InsertAtZeroOfOneElementMovesItUpBehindTheNewSlot) {
  Buffer buffer(32);
  Append(buffer, 1);
  ASSERT_TRUE(buffer.Insert(0, 1, false, true));
  EXPECT_EQ(buffer.GetFront(), 0);
  EXPECT_EQ(buffer.GetCapacity(), 32);
  EXPECT_EQ(Values(buffer), (std::vector<Int32>{kConstructed, 0}));
  EXPECT_EQ(SlotOf(buffer, 1), 1);
}

// With elements at slots 0 and 1 and front 0, a front insert adds a block of 32 before them: they
// move to 32 and 33, and the new slot sits at 32 − 1 = 31.
TEST_F(DynamicBufferTest, InsertAtZeroOfTwoElementsGrowsTheBlockAtTheFront) {
  Buffer buffer(32);
  Append(buffer, 2);
  ASSERT_TRUE(buffer.Insert(0, 1, false, true));
  EXPECT_EQ(buffer.GetCapacity(), 64);
  EXPECT_EQ(buffer.GetFront(), 31);
  EXPECT_EQ(SlotOf(buffer, 1), 32);
  EXPECT_EQ(SlotOf(buffer, 2), 33);
  EXPECT_EQ(Values(buffer), (std::vector<Int32>{kConstructed, 0, 1}));
}

// With free slots before element 0, a front insert moves only the elements before the position.
TEST_F(DynamicBufferTest, FrontInsertIntoFreeFrontSlotsLeavesTheLaterElementsInPlace) {
  Buffer buffer(32);
  Append(buffer, 2);
  ASSERT_TRUE(buffer.Insert(0, 1, false, false));
  buffer[0].value = 100;
  ASSERT_TRUE(buffer.Insert(3, 1, false, false));
  buffer[3].value = 2;
  // Element 2 (value 1) becomes element 3 after the next insert; an unchanged slot shows that only
  // element 0 moved down.
  const Int64 slotOfSecond = SlotOf(buffer, 2);
  ASSERT_TRUE(buffer.Insert(1, 1, false, false));  // 1 < 4 / 2: front path, front 31 -> 30
  buffer[1].value = 50;
  EXPECT_EQ(buffer.GetFront(), 30);
  EXPECT_EQ(buffer.GetCapacity(), 64);
  EXPECT_EQ(SlotOf(buffer, 3), slotOfSecond);
  EXPECT_EQ(Values(buffer), (std::vector<Int32>{100, 50, 0, 1, 2}));
}

TEST_F(DynamicBufferTest, FrontInsertWithGrowthKeepsTheOrderAroundThePosition) {
  Buffer buffer(4);
  Append(buffer, 8);
  ASSERT_TRUE(buffer.Insert(2, 3, false, true));  // front 0 - 3 < 0: grows by 4 at the front
  // Position 2 of 8 is in the front half, and front 0 has no room for 3 slots, so one block of 4
  // is added: capacity 8 + 4 = 12, front 0 + 4 − 3 = 1.
  EXPECT_EQ(buffer.GetCapacity(), 12);
  EXPECT_EQ(buffer.GetFront(), 1);
  EXPECT_EQ(Values(buffer),
            (std::vector<Int32>{0, 1, kConstructed, kConstructed, kConstructed, 2, 3, 4, 5, 6, 7}));
}

TEST_F(DynamicBufferTest, AppendMovesNothingAndGrowsToTheNextWholeBlock) {
  Buffer buffer(4);
  Append(buffer, 4);
  EXPECT_EQ(buffer.GetCapacity(), 4);
  ASSERT_TRUE(buffer.Insert(4, 1, false, false));  // no room: the block grows to 8 slots
  EXPECT_EQ(buffer.GetCapacity(), 8);
  // Slots 5 and 6 fit into the 8-slot block, so this address stays valid across the next insert.
  const Slot* thirdAfterGrowth = &buffer[2];
  ASSERT_TRUE(buffer.Insert(5, 2, false, false));  // fits: nothing moves
  EXPECT_EQ(&buffer[2], thirdAfterGrowth);
  EXPECT_EQ(buffer.GetCapacity(), 8);
  EXPECT_EQ(buffer.GetCount(), 7);
}

TEST_F(DynamicBufferTest, InsertBeyondTheEndZeroesAndConstructsTheGap) {
  struct Case {
    Bool zeroFill;
    Bool construct;
    Int32 expectedGap;
  };
  for (const Case& c :
       {Case{true, false, 0}, Case{true, true, kConstructed}, Case{false, true, kConstructed}}) {
    Buffer buffer(32);
    Append(buffer, 1);
    // Position 4 lies three slots past the one element, so slots 1 to 3 are created along with the
    // two new ones, 4 + 2 = 6; construct wins when both flags are set.
    ASSERT_TRUE(buffer.Insert(4, 2, c.zeroFill, c.construct));
    EXPECT_EQ(buffer.GetCount(), 6);
    EXPECT_EQ(buffer[0].value, 0);
    for (Int64 i = 1; i < 6; ++i)
      EXPECT_EQ(buffer[i].value, c.expectedGap) << i;
  }
}

TEST_F(DynamicBufferTest, NegativePositionFailsAndNothingToInsertSucceedsUnchanged) {
  Buffer buffer(32);
  Append(buffer, 3);
  // A negative position is refused, while counts of zero or below return true and change nothing.
  EXPECT_FALSE(buffer.Insert(-1, 1, true, true));
  EXPECT_TRUE(buffer.Insert(1, 0, true, true));
  EXPECT_TRUE(buffer.Insert(1, -5, true, true));
  EXPECT_EQ(Values(buffer), (std::vector<Int32>{0, 1, 2}));
  EXPECT_EQ(buffer.GetCapacity(), 32);
}

TEST_F(DynamicBufferTest, BlockSizeZeroRefusesToGrow) {
  // With a block size of 0 there is no block to grow by, so Insert and Resize both fail.
  Buffer buffer(0);
  EXPECT_FALSE(buffer.Insert(0, 1, true, true));
  EXPECT_FALSE(buffer.Resize(3, true));
  EXPECT_EQ(buffer.GetCount(), 0);
}

TEST_F(DynamicBufferTest, BlockSizeIsFixedOnceABlockExists) {
  Buffer buffer;
  // Block size defaults to 4 and can change only while no block exists.
  EXPECT_EQ(buffer.GetBlockSize(), 4);
  EXPECT_TRUE(buffer.SetBlockSize(32));
  Append(buffer, 1);
  EXPECT_FALSE(buffer.SetBlockSize(8));
  EXPECT_EQ(buffer.GetBlockSize(), 32);
}

TEST_F(DynamicBufferTest, ResizeToZeroReleasesTheBlock) {
  Buffer buffer(4);
  Append(buffer, 9);
  const Int64 liveBefore = hostctl::LiveAllocationCount();
  // Nine elements in blocks of 4 live in one 12-slot allocation, so freeing it drops the live
  // count by exactly one.
  ASSERT_TRUE(buffer.Resize(0, false));
  EXPECT_EQ(hostctl::LiveAllocationCount(), liveBefore - 1);
  EXPECT_EQ(buffer.GetCount(), 0);
  EXPECT_EQ(buffer.GetCapacity(), 0);
  EXPECT_EQ(buffer.GetFront(), 0);
  EXPECT_EQ(buffer.GetBlockSize(), 4);
}

TEST_F(DynamicBufferTest, ResizeOfAnEmptyBufferConstructsWholeBlock) {
  Buffer buffer(32);
  ASSERT_TRUE(buffer.Resize(5, true));
  EXPECT_EQ(buffer.GetCapacity(), 32);
  EXPECT_EQ(Values(buffer), std::vector<Int32>(5, kConstructed));
}

// Shrinking 10 to 3 trims capacity to the smallest whole block, 4; growing to 6 needs 8, and with
// construct set all six read 77, the kept three included.
TEST_F(DynamicBufferTest, ResizeTrimsWhenShrinkingAndKeepsTheBlockWhenGrowthFits) {
  Buffer buffer(4);
  Append(buffer, 10);
  EXPECT_EQ(buffer.GetCapacity(), 12);
  ASSERT_TRUE(buffer.Resize(3, false));
  EXPECT_EQ(buffer.GetCapacity(), 4);
  EXPECT_EQ(Values(buffer), (std::vector<Int32>{0, 1, 2}));
  ASSERT_TRUE(buffer.Resize(4, false));  // fits into the block
  EXPECT_EQ(buffer.GetCapacity(), 4);
  ASSERT_TRUE(buffer.Resize(6, true));
  EXPECT_EQ(buffer.GetCapacity(), 8);
  EXPECT_EQ(Values(buffer), std::vector<Int32>(6, kConstructed));
}

TEST_F(DynamicBufferTest, FailedGrowthLeavesTheBufferAsItWas) {
  // Position 0 needs a new block at the front and 4 at the back; the next allocation fails, and
  // values, capacity and front must stay as before.
  for (const Int64 position : {Int64{0}, Int64{4}}) {  // front and back growth
    Buffer buffer(4);
    Append(buffer, 4);
    hostctl::FailAllocations(0);
    EXPECT_FALSE(buffer.Insert(position, 1, true, true)) << position;
    hostctl::ClearAllocationFailures();
    EXPECT_EQ(Values(buffer), (std::vector<Int32>{0, 1, 2, 3}));
    EXPECT_EQ(buffer.GetCapacity(), 4);
    EXPECT_EQ(buffer.GetFront(), 0);
  }
  Buffer buffer(4);
  Append(buffer, 2);
  hostctl::FailAllocations(0);
  // Growing from 2 to 9 needs capacity 12 and fails the same way.
  EXPECT_FALSE(buffer.Resize(9, true));
  hostctl::ClearAllocationFailures();
  EXPECT_EQ(Values(buffer), (std::vector<Int32>{0, 1}));
}

// Counts whose slot total or byte size does not fit into 64 bits are refused before any allocation.
TEST_F(DynamicBufferTest, OverflowingCountsAreRefused) {
  constexpr Int64 kHuge = INT64_MAX / 4;
  Buffer buffer(32);
  Append(buffer, 3);
  // The counts cover the largest values and the smallest count whose byte size overflows, at both
  // ends, so the buffer must stay unchanged.
  for (const Int64 n : {INT64_MAX, INT64_MAX - 1, kHuge, INT64_MAX / static_cast<Int64>(sizeof(Slot)) + 1}) {
    EXPECT_FALSE(buffer.Insert(3, n, false, false)) << n;  // back
    EXPECT_FALSE(buffer.Insert(0, n, false, false)) << n;  // front
  }
  EXPECT_FALSE(buffer.Insert(INT64_MAX, 1, false, false));
  EXPECT_FALSE(buffer.Resize(INT64_MAX, false));
  EXPECT_EQ(Values(buffer), (std::vector<Int32>{0, 1, 2}));
  EXPECT_EQ(buffer.GetCapacity(), 32);
}

// Random inserts at random places, checked against a plain vector and the block invariants.
TEST_F(DynamicBufferTest, RandomInsertsKeepTheOrderAndTheInvariants) {
  // Block sizes include 1 and a size that is not a power of two; seeding with the block size makes
  // each run repeatable.
  for (const Int64 blockSize : {Int64{1}, Int64{3}, Int64{4}, Int64{32}}) {
    std::mt19937 random(static_cast<unsigned>(blockSize));
    Buffer buffer(blockSize);
    std::vector<Int32> model;
    Int32 next = 0;
    for (int step = 0; step < 400; ++step) {
      // Positions range over 0 to size inclusive, so appends are drawn too; counts range over 1 to
      // 3.
      const auto pos = static_cast<Int64>(random() % (model.size() + 1));
      const auto n = static_cast<Int64>(random() % 3 + 1);
      ASSERT_TRUE(buffer.Insert(pos, n, false, false));
      for (Int64 i = 0; i < n; ++i)
        buffer[pos + i].value = next + static_cast<Int32>(i);
      model.insert(model.begin() + pos, n, 0);
      for (Int64 i = 0; i < n; ++i)
        model[static_cast<size_t>(pos + i)] = next++;
      ASSERT_EQ(buffer.GetCapacity() % blockSize, 0);
      ASSERT_GE(buffer.GetFront(), 0);
      ASSERT_LE(buffer.GetFront() + buffer.GetCount(), buffer.GetCapacity());
    }
    EXPECT_EQ(Values(buffer), model) << blockSize;
  }
}

// Free may be called twice, and a later append grows again with the kept block size; leaving the
// scope frees that block, so the live count ends where it began.
TEST_F(DynamicBufferTest, FreeReleasesTheBlockAndKeepsTheBlockSize) {
  const Int64 liveBefore = hostctl::LiveAllocationCount();
  {
    Buffer buffer(32);
    Append(buffer, 40);
    buffer.Free();
    EXPECT_EQ(buffer.GetCount(), 0);
    EXPECT_EQ(buffer.GetCapacity(), 0);
    EXPECT_EQ(buffer.GetBlockSize(), 32);
    EXPECT_EQ(hostctl::LiveAllocationCount(), liveBefore);
    buffer.Free();
    Append(buffer, 1);
  }
  EXPECT_EQ(hostctl::LiveAllocationCount(), liveBefore);
}

}  // namespace
