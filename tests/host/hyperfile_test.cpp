// The scene-file stream: tagged values, arrays, containers, blocks and the handling of damaged data.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "test_paths.h"

namespace {

// Ident written into each stream header. Opening for reading with another ident fails with
// WRONG_VALUE, as OpenForReadingChecksTheHeader shows.
constexpr Int32 kIdent = 4711;

using Bytes = std::vector<UChar>;

// Writes an in-memory stream and answers its bytes.
Bytes Written(const std::function<void(HyperFile&)>& write) {
  // Opened with a null source, the memory stream is for writing. Failures of open or close mark
  // the test, yet the bytes written so far are still returned.
  HyperFile hf;
  EXPECT_TRUE(hf.OpenMemory(kIdent, nullptr));
  write(hf);
  EXPECT_TRUE(hf.Close());
  return hf.GetMemory();
}

template <typename T>
void Patch(Bytes& bytes, Int64 at, T value) {
  // memcpy writes the value's bytes in host order at any offset, without alignment concerns. The
  // tests use it to damage stored lengths in place.
  std::memcpy(bytes.data() + at, &value, sizeof(value));
}

template <typename T>
T Peek(const Bytes& bytes, Int64 at) {
  T value{};
  std::memcpy(&value, bytes.data() + at, sizeof(value));
  return value;
}

class HyperFileTest : public ::testing::Test {
 protected:
  // Closes documents left open by a test, such as the one the link test inserts with
  // InsertBaseDocument.
  void TearDown() override { hostctl::CloseAllDocuments(); }

  // Opens reader_ over bytes.
  void Read(const Bytes& bytes) { ASSERT_TRUE(reader_.OpenMemory(kIdent, &bytes)); }

  HyperFile reader_;
};

// Extreme and awkward values are used: minimum integers, −kMaxFloat, a subnormal Float32, −0.0 and
// a string with an embedded zero. They show every kind keeps its exact bits.
TEST_F(HyperFileTest, EveryPlainValueKindRoundTrips) {
  const Matrix matrix(Vector(1, -2, 3), Vector(0.5, 0, 0), Vector(0, 2, 0.25), Vector(-1, 0, 4));
  // 15 bytes including an embedded zero, so the string must keep bytes past the NUL.
  const std::string text("t\xC3\xA4xt with\0zero", 15);
  const Bytes memory{0, 1, 2, 255};
  const Bytes bytes = Written([&](HyperFile& hf) {
    EXPECT_TRUE(hf.WriteInt16(-32768));
    EXPECT_TRUE(hf.WriteUInt16(65535));
    EXPECT_TRUE(hf.WriteInt32(std::numeric_limits<Int32>::min()));
    EXPECT_TRUE(hf.WriteUInt32(std::numeric_limits<UInt32>::max()));
    EXPECT_TRUE(hf.WriteInt64(std::numeric_limits<Int64>::min()));
    EXPECT_TRUE(hf.WriteFloat(-kMaxFloat));
    EXPECT_TRUE(hf.WriteFloat32(1.5e-40f));
    EXPECT_TRUE(hf.WriteBool(true));
    EXPECT_TRUE(hf.WriteBool(false));
    EXPECT_TRUE(hf.WriteChar('x'));
    EXPECT_TRUE(hf.WriteUChar(200));
    EXPECT_TRUE(hf.WriteVector(Vector(1e300, -0.0, 3.25)));
    EXPECT_TRUE(hf.WriteVector32(Vector32(1.5f, 2.5f, -3.5f)));
    EXPECT_TRUE(hf.WriteMatrix(matrix));
    EXPECT_TRUE(hf.WriteString(String(text)));
    EXPECT_TRUE(hf.WriteString(String()));
    EXPECT_TRUE(hf.WriteFilename(Filename("/tmp/a b/c.las")));
    EXPECT_TRUE(hf.WriteTime(BaseTime(2.5)));
    EXPECT_TRUE(hf.WriteMemory(memory.data(), static_cast<Int>(memory.size())));
  });

  Read(bytes);
  Int16 i16 = 0;
  UInt16 u16 = 0;
  Int32 i32 = 0;
  UInt32 u32 = 0;
  Int64 i64 = 0;
  Float f = 0;
  Float32 f32 = 0;
  // Each target starts at a value other than the one expected, so each check proves a read
  // happened. empty starts as "x" to show that reading an empty string replaces it.
  Bool yes = false, no = true;
  Char c = 0;
  UChar uc = 0;
  Vector v;
  Vector32 v32;
  Matrix m;
  String s, empty("x");
  Filename fn;
  BaseTime t;
  Bytes mem;
  // The chain stops at the first failing read.
  ASSERT_TRUE(reader_.ReadInt16(&i16) && reader_.ReadUInt16(&u16) && reader_.ReadInt32(&i32) &&
              reader_.ReadUInt32(&u32) && reader_.ReadInt64(&i64) && reader_.ReadFloat(&f) &&
              reader_.ReadFloat32(&f32) && reader_.ReadBool(&yes) && reader_.ReadBool(&no) &&
              reader_.ReadChar(&c) && reader_.ReadUChar(&uc) && reader_.ReadVector(&v) &&
              reader_.ReadVector32(&v32) && reader_.ReadMatrix(&m) && reader_.ReadString(&s) &&
              reader_.ReadString(&empty) && reader_.ReadFilename(&fn) && reader_.ReadTime(&t) &&
              reader_.ReadMemory(&mem));
  EXPECT_EQ(i16, -32768);
  EXPECT_EQ(u16, 65535);
  EXPECT_EQ(i32, std::numeric_limits<Int32>::min());
  EXPECT_EQ(u32, std::numeric_limits<UInt32>::max());
  EXPECT_EQ(i64, std::numeric_limits<Int64>::min());
  EXPECT_EQ(f, -kMaxFloat);
  EXPECT_EQ(f32, 1.5e-40f);
  EXPECT_TRUE(yes);
  EXPECT_FALSE(no);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(uc, 200);
  EXPECT_EQ(v, Vector(1e300, -0.0, 3.25));
  // −0.0 compares equal to 0.0, so the sign bit is checked separately.
  EXPECT_TRUE(std::signbit(v.y));
  EXPECT_EQ(v32, Vector32(1.5f, 2.5f, -3.5f));
  EXPECT_EQ(m, matrix);
  EXPECT_EQ(s.GetStdString(), text);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(fn, Filename("/tmp/a b/c.las"));
  EXPECT_EQ(t, BaseTime(2.5));
  EXPECT_EQ(mem, memory);
  // Nothing remains unread and no error was recorded.
  EXPECT_EQ(reader_.GetRemaining(), 0);
  EXPECT_EQ(reader_.GetError(), FILEERROR::NONE);
}

// WriteArray takes the data, a type, the element size (2 for WORD, 4 for SREAL, 8 for REAL) and a
// count. A count of 0 with null data is accepted both ways.
TEST_F(HyperFileTest, ArraysOfWordsSinglesAndDoublesRoundTrip) {
  const std::vector<UInt16> words{0, 0x0400, 0xFFFF};
  const std::vector<Float32> singles{0.25f, -1.0f, 3.0e38f, 0.0f, 1.0f, 2.0f};
  const std::vector<Float64> doubles{1e-300, -2.5, 7.0, 8.0, 9.0, 10.0};
  const Bytes bytes = Written([&](HyperFile& hf) {
    EXPECT_TRUE(hf.WriteArray(words.data(), HYPERFILEARRAY::WORD, 2, 3));
    EXPECT_TRUE(hf.WriteArray(singles.data(), HYPERFILEARRAY::SREAL, 4, 6));
    EXPECT_TRUE(hf.WriteArray(doubles.data(), HYPERFILEARRAY::REAL, 8, 6));
    EXPECT_TRUE(hf.WriteArray(nullptr, HYPERFILEARRAY::REAL, 8, 0));
  });

  Read(bytes);
  std::vector<UInt16> readWords(3);
  std::vector<Float32> readSingles(6);
  std::vector<Float64> readDoubles(6);
  ASSERT_TRUE(reader_.ReadArray(readWords.data(), HYPERFILEARRAY::WORD, 2, 3));
  ASSERT_TRUE(reader_.ReadArray(readSingles.data(), HYPERFILEARRAY::SREAL, 4, 6));
  ASSERT_TRUE(reader_.ReadArray(readDoubles.data(), HYPERFILEARRAY::REAL, 8, 6));
  ASSERT_TRUE(reader_.ReadArray(nullptr, HYPERFILEARRAY::REAL, 8, 0));
  EXPECT_EQ(readWords, words);
  EXPECT_EQ(readSingles, singles);
  EXPECT_EQ(readDoubles, doubles);
}

// Request that differs from the stored array in exactly one of type, element size or count.
struct ArrayRequest {
  const char* what;
  HYPERFILEARRAY type;
  Int32 elementSize;
  Int32 count;
};

// A read must match the stored type, element size and count exactly; asking for fewer elements is
// refused as well. The 8-element target filled with −1 is larger than any request, so an unchanged
// target proves nothing was copied.
TEST_F(HyperFileTest, ReadArrayRefusesAStoredArrayOfAnotherShape) {
  const std::vector<Float64> stored{1, 2, 3, 4};
  const Bytes bytes = Written([&](HyperFile& hf) {
    hf.WriteArray(stored.data(), HYPERFILEARRAY::REAL, 8, 4);
    hf.WriteInt32(5);
  });
  const ArrayRequest requests[] = {
      {"other type", HYPERFILEARRAY::LREAL, 8, 4},
      {"other element size", HYPERFILEARRAY::REAL, 4, 4},
      {"fewer elements", HYPERFILEARRAY::REAL, 8, 3},
      {"more elements", HYPERFILEARRAY::REAL, 8, 5},
  };
  for (const ArrayRequest& request : requests) {
    SCOPED_TRACE(request.what);
    HyperFile hf;
    ASSERT_TRUE(hf.OpenMemory(kIdent, &bytes));
    std::vector<Float64> target(8, -1.0);
    EXPECT_FALSE(hf.ReadArray(target.data(), request.type, request.elementSize, request.count));
    EXPECT_EQ(hf.GetError(), FILEERROR::WRONG_VALUE);
    EXPECT_EQ(target, std::vector<Float64>(8, -1.0));
    Int32 next = 0;
    // The Int32 5 follows in the stream, yet the read fails because the error sticks.
    EXPECT_FALSE(hf.ReadInt32(&next));
  }
}

TEST_F(HyperFileTest, WriteArrayRefusesAnElementSizeThatIsNotTheType) {
  const UInt16 words[2] = {1, 2};
  HyperFile hf;
  ASSERT_TRUE(hf.OpenMemory(kIdent, nullptr));
  // WORD elements must be 2 bytes, so 4 is refused. The stream then refuses further writes and
  // Close.
  EXPECT_FALSE(hf.WriteArray(words, HYPERFILEARRAY::WORD, 4, 1));
  EXPECT_EQ(hf.GetError(), FILEERROR::WRONG_VALUE);
  EXPECT_FALSE(hf.WriteInt32(1));
  EXPECT_FALSE(hf.Close());
}

// Values are stored with their kind. Reading a Float where an Int32 lies fails and leaves the
// target alone. The error sticks, so the next read fails although an Int32 is there.
TEST_F(HyperFileTest, ReadingAnotherKindFailsAndEveryLaterReadFails) {
  const Bytes bytes = Written([](HyperFile& hf) {
    hf.WriteInt32(7);
    hf.WriteInt32(8);
  });
  Read(bytes);
  Float f = -1.0;
  EXPECT_FALSE(reader_.ReadFloat(&f));
  EXPECT_EQ(f, -1.0);
  EXPECT_EQ(reader_.GetError(), FILEERROR::WRONG_VALUE);
  Int32 i = -1;
  EXPECT_FALSE(reader_.ReadInt32(&i));
  EXPECT_EQ(i, -1);
}

TEST_F(HyperFileTest, ReadingPastTheEndFailsAndStaysFailed) {
  const Bytes bytes = Written([](HyperFile& hf) { hf.WriteInt32(7); });
  Read(bytes);
  Int32 value = 0;
  ASSERT_TRUE(reader_.ReadInt32(&value));
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(reader_.ReadInt32(&value));
  EXPECT_EQ(reader_.GetError(), FILEERROR::READ);
  // A null target does not matter. The stream is already failed and keeps the READ error.
  EXPECT_FALSE(reader_.ReadBool(nullptr));
  EXPECT_EQ(reader_.GetError(), FILEERROR::READ);
}

TEST_F(HyperFileTest, WritesAfterAnErrorFailAndTheStreamReportsIt) {
  HyperFile hf;
  ASSERT_TRUE(hf.OpenMemory(kIdent, nullptr));
  // Ending a block that was never begun sets WRITE.
  EXPECT_FALSE(hf.EndWriteBlock());
  EXPECT_EQ(hf.GetError(), FILEERROR::WRITE);
  const size_t size = hf.GetMemory().size();
  EXPECT_FALSE(hf.WriteInt32(1));
  EXPECT_FALSE(hf.WriteString("x"));
  // Failed writes append no bytes.
  EXPECT_EQ(hf.GetMemory().size(), size);
  EXPECT_FALSE(hf.Close());
}

// A stream opened for writing refuses reads.
TEST_F(HyperFileTest, ReadsFromAWriteStreamFail) {
  HyperFile hf;
  ASSERT_TRUE(hf.OpenMemory(kIdent, nullptr));
  ASSERT_TRUE(hf.WriteInt32(1));
  Int32 value = 0;
  EXPECT_FALSE(hf.ReadInt32(&value));
  EXPECT_NE(hf.GetError(), FILEERROR::NONE);
}

// A stored length or count that is larger than the stream (or negative) is refused before anything is
// allocated for it; the target keeps its state.
struct DamagedLength {
  const char* what;
  std::function<void(HyperFile&)> write;
  Int64 lengthOffset;  // from the start of the value
  // 8 selects an Int64 patch, anything else an Int32.
  Int32 lengthBytes;
  Int64 storedLength;  // written before damage, as a check on the offset
  // Value patched in at the offset. Negative values are expected to give WRONG_VALUE, oversized
  // ones READ.
  Int64 damagedLength;
  FILEERROR expected;
  std::function<Bool(HyperFile&)> read;
};

TEST_F(HyperFileTest, AStoredLengthBeyondTheStreamIsRefusedWithoutAllocating) {
  // The targets are shared by all cases, so each case also shows that no earlier case touched
  // them.
  Bytes memoryTarget;
  String stringTarget("unchanged");
  BaseContainer containerTarget(5);
  const Bytes payload(300, 0xAB);
  const auto writePayload = [&](HyperFile& hf) { hf.WriteMemory(payload.data(), 300); };
  const auto writeString = [](HyperFile& hf) { hf.WriteString(String(std::string(40, 'a'))); };
  const auto writeContainer = [](HyperFile& hf) {
    BaseContainer bc(9);
    bc.SetInt32(1, 1);
    bc.SetInt32(2, 2);
    hf.WriteContainer(bc);
  };
  const auto readMemory = [&](HyperFile& hf) { return hf.ReadMemory(&memoryTarget); };
  const auto readString = [&](HyperFile& hf) { return hf.ReadString(&stringTarget); };
  const auto readContainer = [&](HyperFile& hf) { return hf.ReadContainer(&containerTarget); };
  // 1 << 40 bytes is 1 TiB, far beyond any stream here.
  const Int64 huge = Int64(1) << 40;
  // For memory, the length is 8 bytes at offset 1. For the container, the count is 4 bytes at
  // offset 5. Each offset is confirmed by the stored value before patching. 301 against 300 tests
  // the exact boundary.
  const DamagedLength cases[] = {
      {"memory, huge", writePayload, 1, 8, 300, huge, FILEERROR::READ, readMemory},
      {"memory, one too many", writePayload, 1, 8, 300, 301, FILEERROR::READ, readMemory},
      {"memory, negative", writePayload, 1, 8, 300, -1, FILEERROR::WRONG_VALUE, readMemory},
      {"string, huge", writeString, 2, 8, 40, huge, FILEERROR::READ, readString},
      {"container count, huge", writeContainer, 5, 4, 2, 0x7FFFFFFF, FILEERROR::READ, readContainer},
      {"container count, negative", writeContainer, 5, 4, 2, -5, FILEERROR::WRONG_VALUE, readContainer},
  };
  for (const DamagedLength& c : cases) {
    SCOPED_TRACE(c.what);
    Int64 valueStart = 0;
    Bytes bytes = Written([&](HyperFile& hf) {
      // The position before the write is where the value starts, after the stream header.
      valueStart = hf.GetPosition();
      c.write(hf);
    });
    // For example, the memory cases patch valueStart + 1.
    const Int64 at = valueStart + c.lengthOffset;
    if (c.lengthBytes == 8) {
      ASSERT_EQ(Peek<Int64>(bytes, at), c.storedLength);
      Patch<Int64>(bytes, at, c.damagedLength);
    } else {
      ASSERT_EQ(Peek<Int32>(bytes, at), c.storedLength);
      Patch<Int32>(bytes, at, static_cast<Int32>(c.damagedLength));
    }
    HyperFile hf;
    ASSERT_TRUE(hf.OpenMemory(kIdent, &bytes));
    EXPECT_FALSE(c.read(hf));
    EXPECT_EQ(hf.GetError(), c.expected);
    // A capacity of 0 shows nothing was allocated, not merely that the vector ended up empty.
    EXPECT_EQ(memoryTarget.capacity(), 0u);
    EXPECT_EQ(stringTarget, String("unchanged"));
    EXPECT_EQ(containerTarget, BaseContainer(5));
  }
}

// Cutting 8 bytes removes the last double. The reader must refuse the whole array and leave the
// target untouched, with no partial copy.
TEST_F(HyperFileTest, AnArrayLongerThanTheStreamIsNotCopied) {
  const std::vector<Float64> stored(16, 2.0);
  Bytes bytes = Written([&](HyperFile& hf) { hf.WriteArray(stored.data(), HYPERFILEARRAY::REAL, 8, 16); });
  bytes.resize(bytes.size() - 8);
  Read(bytes);
  std::vector<Float64> target(16, -1.0);
  EXPECT_FALSE(reader_.ReadArray(target.data(), HYPERFILEARRAY::REAL, 8, 16));
  EXPECT_EQ(reader_.GetError(), FILEERROR::READ);
  EXPECT_EQ(target, std::vector<Float64>(16, -1.0));
}

// ---- blocks ----

Bytes BlockWithTwoValuesThenNinetyNine() {
  // Block with id 7 and level 3 holding the Int32 values 1 and 2, followed by 99 outside the
  // block.
  return Written([](HyperFile& hf) {
    EXPECT_TRUE(hf.BeginWriteBlock(7, 3));
    hf.WriteInt32(1);
    hf.WriteInt32(2);
    EXPECT_TRUE(hf.EndWriteBlock());
    hf.WriteInt32(99);
  });
}

// Only the first value is read. EndReadBlock must skip the 2 so the next read finds the 99.
TEST_F(HyperFileTest, EndReadBlockSkipsWhatTheReaderLeftInTheBlock) {
  Read(BlockWithTwoValuesThenNinetyNine());
  Int32 id = 0, level = 0, value = 0;
  ASSERT_TRUE(reader_.BeginReadBlock(&id, &level));
  EXPECT_EQ(id, 7);
  EXPECT_EQ(level, 3);
  ASSERT_TRUE(reader_.ReadInt32(&value));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(reader_.EndReadBlock());
  ASSERT_TRUE(reader_.ReadInt32(&value));
  EXPECT_EQ(value, 99);
}

// Inside a block, reads cannot pass its end. The third read fails with RANGE even though the 99
// follows, and value keeps 2.
TEST_F(HyperFileTest, ReadsStopAtTheEndOfTheBlock) {
  Read(BlockWithTwoValuesThenNinetyNine());
  Int32 value = 0;
  ASSERT_TRUE(reader_.BeginReadBlock(nullptr, nullptr));
  ASSERT_TRUE(reader_.ReadInt32(&value) && reader_.ReadInt32(&value));
  EXPECT_EQ(reader_.GetRemaining(), 0);
  EXPECT_FALSE(reader_.ReadInt32(&value));
  EXPECT_EQ(value, 2);
  EXPECT_EQ(reader_.GetError(), FILEERROR::RANGE);
}

// Ending the inner block skips its unread string. Ending the outer one reaches the 30. A final
// EndReadBlock with no block open fails.
TEST_F(HyperFileTest, NestedBlocksAreSkippedOneByOne) {
  const Bytes bytes = Written([](HyperFile& hf) {
    hf.BeginWriteBlock(1, 0);
    hf.BeginWriteBlock(2, 0);
    hf.WriteString("skipped");
    hf.EndWriteBlock();
    hf.WriteInt32(20);
    hf.EndWriteBlock();
    hf.WriteInt32(30);
  });
  Read(bytes);
  Int32 id = 0, value = 0;
  ASSERT_TRUE(reader_.BeginReadBlock(&id, nullptr));
  EXPECT_EQ(id, 1);
  ASSERT_TRUE(reader_.BeginReadBlock(&id, nullptr));
  EXPECT_EQ(id, 2);
  ASSERT_TRUE(reader_.EndReadBlock());
  ASSERT_TRUE(reader_.ReadInt32(&value));
  EXPECT_EQ(value, 20);
  ASSERT_TRUE(reader_.EndReadBlock());
  ASSERT_TRUE(reader_.ReadInt32(&value));
  EXPECT_EQ(value, 30);
  EXPECT_FALSE(reader_.EndReadBlock());
}

TEST_F(HyperFileTest, ABlockLongerThanTheStreamIsRefused) {
  Bytes bytes = BlockWithTwoValuesThenNinetyNine();
  bytes.resize(bytes.size() - 6);  // the 99 and one byte of the block
  Read(bytes);
  // The stored block length now exceeds what remains, so BeginReadBlock refuses it before any
  // value is read.
  EXPECT_FALSE(reader_.BeginReadBlock(nullptr, nullptr));
  EXPECT_EQ(reader_.GetError(), FILEERROR::READ);
}

TEST_F(HyperFileTest, CloseRefusesAWriteBlockLeftOpen) {
  HyperFile hf;
  ASSERT_TRUE(hf.OpenMemory(kIdent, nullptr));
  ASSERT_TRUE(hf.BeginWriteBlock(1, 0));
  // Close fails while a write block is still open.
  EXPECT_FALSE(hf.Close());
}

// ---- containers and parameter values ----

class UnknownCustomData : public CustomDataType {
 public:
  Int32 GetCustomTypeId() const override { return 1999050; }
  std::unique_ptr<CustomDataType> Clone() const override { return std::make_unique<UnknownCustomData>(); }
  Bool IsEqual(const CustomDataType& other) const override { return other.GetCustomTypeId() == 1999050; }
  Bool WriteData(HyperFile& hf) const override { return hf.WriteInt32(1); }
  Bool ReadData(HyperFile& hf) override { return hf.ReadInt32(nullptr); }
};

// One entry per value kind: nil data, numbers, vectors, a matrix, strings, a filename, a time,
// containers nested two deep, a null link and four custom data types.
BaseContainer ContainerWithEveryKind() {
  Gradient gradient;
  gradient.InsertKnot({Vector(0.2, 0.2, 0.4), 1.0, 0.0, 0.5, 0, INTERPOLATION_SMOOTH});
  gradient.InsertKnot({Vector(1, 1, 1), 0.5, 1.0, 0.3, 1, INTERPOLATION_CUBICBIAS});
  SplineData spline;
  spline.InsertKnot(0, 1);
  spline.InsertKnot(0.5, 0, INTERPOLATION_LINEAR);
  spline.InsertKnot(1, 1);

  BaseContainer inner(77);
  inner.SetString(1, "inner");
  BaseContainer middle(66);
  middle.SetContainer(1, inner);
  middle.SetFloat(2, 0.125);

  BaseContainer bc(1234);
  bc.SetData(1, GeData());
  bc.SetInt32(2, -5);
  bc.SetInt64(3, Int64(1) << 40);
  bc.SetFloat(4, 0.1);
  bc.SetBool(5, true);
  bc.SetVector(6, Vector(1, 2, 3));
  bc.SetMatrix(7, MatrixMove(Vector(4, 5, 6)) * MatrixScale(Vector(2, 2, 2)));
  bc.SetString(8, "eight");
  bc.SetFilename(9, Filename("/data/nine.laz"));
  bc.SetTime(10, BaseTime(3.0));
  bc.SetContainer(11, middle);
  bc.SetLink(12, nullptr);
  bc.SetData(13, GeData(CUSTOMDATATYPE_GRADIENT, gradient));
  bc.SetData(14, GeData(CUSTOMDATATYPE_SPLINE, spline));
  bc.SetData(15,
             GeData(CUSTOMDATATYPE_BITMAPBUTTON, BitmapButtonStruct(nullptr, DescID(DescLevel(1274)), 3)));
  bc.SetData(16, GeData(CUSTOMDATATYPE_UNITSCALE, UnitScaleData(2.5, DOCUMENT_UNIT::MM)));
  return bc;
}

// Ids, types and values are compared entry by entry in order. Spot checks follow on the nested
// string and a gradient knot's bias, to show that custom data kept its contents.
TEST_F(HyperFileTest, AContainerWithEveryValueKindRoundTrips) {
  const BaseContainer original = ContainerWithEveryKind();
  const Bytes bytes = Written([&](HyperFile& hf) { EXPECT_TRUE(hf.WriteContainer(original)); });
  Read(bytes);
  BaseContainer read;
  ASSERT_TRUE(reader_.ReadContainer(&read));
  EXPECT_EQ(read.GetId(), 1234);
  ASSERT_EQ(read.GetCount(), original.GetCount());
  for (Int32 i = 0; i < original.GetCount(); ++i) {
    SCOPED_TRACE(original.GetIndexId(i));
    EXPECT_EQ(read.GetIndexId(i), original.GetIndexId(i));
    EXPECT_EQ(read.GetIndexData(i)->GetType(), original.GetIndexData(i)->GetType());
    EXPECT_TRUE(*read.GetIndexData(i) == *original.GetIndexData(i));
  }
  EXPECT_EQ(read.GetContainerInstance(11)->GetContainer(1).GetString(1), String("inner"));
  const auto* gradient = read.GetCustomDataType(13, CUSTOMDATATYPE_GRADIENT);
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(static_cast<const Gradient*>(gradient)->GetKnot(1).bias, 0.3);
}

// With flush false, entries already in the target survive (2 stays 2) and stored entries override
// (1 becomes 10). The id becomes the stored 2.
TEST_F(HyperFileTest, ReadContainerWithoutFlushMergesIntoTheTarget) {
  BaseContainer stored(2);
  stored.SetInt32(1, 10);
  const Bytes bytes = Written([&](HyperFile& hf) { hf.WriteContainer(stored); });
  Read(bytes);
  BaseContainer target(1);
  target.SetInt32(1, 1);
  target.SetInt32(2, 2);
  ASSERT_TRUE(reader_.ReadContainer(&target, false));
  EXPECT_EQ(target.GetId(), 2);
  EXPECT_EQ(target.GetInt32(1), 10);
  EXPECT_EQ(target.GetInt32(2), 2);
}

TEST_F(HyperFileTest, AContainerThatRepeatsAnIdIsRefused) {
  BaseContainer stored;
  for (Int32 id = 1; id <= 3; ++id)
    stored.SetData(id, GeData());
  Bytes bytes = Written([&](HyperFile& hf) { EXPECT_TRUE(hf.WriteContainer(stored)); });
  // Stream header, container tag, id and count, then nil entries of id, GeData tag and kind.
  constexpr Int64 kFirstEntry = 12 + 1 + 4 + 4;
  constexpr Int64 kEntryBytes = 4 + 1 + 4;
  // The third entry's id sits at 21 + 2 × 9 = 39. It holds 3 before the patch, which confirms the
  // layout, and becomes 1, repeating the first entry's id.
  ASSERT_EQ(Peek<Int32>(bytes, kFirstEntry + 2 * kEntryBytes), 3);
  Patch<Int32>(bytes, kFirstEntry + 2 * kEntryBytes, 1);
  Read(bytes);
  BaseContainer read;
  EXPECT_FALSE(reader_.ReadContainer(&read));
  EXPECT_EQ(reader_.GetError(), FILEERROR::WRONG_VALUE);
}

// Writing the unknown kind succeeds, but reading it fails with WRONG_VALUE and leaves the 3 in
// place.
TEST_F(HyperFileTest, ACustomDataKindTheHostDoesNotKnowCannotBeRead) {
  const Bytes bytes =
      Written([](HyperFile& hf) { EXPECT_TRUE(hf.WriteGeData(GeData(1999050, UnknownCustomData()))); });
  Read(bytes);
  GeData read(Int32(3));
  EXPECT_FALSE(reader_.ReadGeData(&read));
  EXPECT_EQ(reader_.GetError(), FILEERROR::WRONG_VALUE);
  EXPECT_EQ(read.GetInt32(), 3);
}

// Builds 300 levels of containers, each holding the previous one as entry 1. Writing succeeds;
// reading is refused with WRONG_VALUE.
TEST_F(HyperFileTest, ContainersNestedFarBeyondAnyRealSceneAreRefused) {
  BaseContainer deep;
  for (Int32 level = 0; level < 300; ++level) {
    BaseContainer outer;
    outer.SetContainer(1, deep);
    deep = std::move(outer);
  }
  const Bytes bytes = Written([&](HyperFile& hf) { EXPECT_TRUE(hf.WriteContainer(deep)); });
  Read(bytes);
  BaseContainer read;
  EXPECT_FALSE(reader_.ReadContainer(&read));
  EXPECT_EQ(reader_.GetError(), FILEERROR::WRONG_VALUE);
}

// Inserting second, then first at the top, then child under first gives the pre-order first (0),
// child (1), second (2). An object outside the document is stored as −1.
TEST_F(HyperFileTest, LinksAreStoredAsPreOrderIndicesOfTheStreamDocument) {
  BaseDocument* doc = BaseDocument::Alloc();
  ASSERT_NE(doc, nullptr);
  InsertBaseDocument(doc);
  BaseObject* first = BaseObject::Alloc(Onull);
  BaseObject* child = BaseObject::Alloc(Onull);
  BaseObject* second = BaseObject::Alloc(Onull);
  doc->InsertObject(second, nullptr, nullptr);
  doc->InsertObject(first, nullptr, nullptr);
  doc->InsertObject(child, first, nullptr);
  BaseObject* outside = BaseObject::Alloc(Onull);

  GeData toChild, toSecond, toOutside;
  toChild.SetLink(child);
  toSecond.SetLink(second);
  toOutside.SetLink(outside);
  HyperFile hf;
  ASSERT_TRUE(hf.OpenMemory(kIdent, nullptr));
  // The document against which links are turned into indices.
  hf.SetDocument(doc);
  ASSERT_TRUE(hf.WriteGeData(toChild) && hf.WriteGeData(toSecond) && hf.WriteGeData(toOutside));
  ASSERT_TRUE(hf.Close());
  // Freed as soon as the stream is closed, because only its index was stored.
  BaseObject::Free(outside);

  Read(hf.GetMemory());
  GeData read;
  for (const Int32 expected : {1, 2, -1}) {
    ASSERT_TRUE(reader_.ReadGeData(&read));
    ASSERT_NE(read.GetLinkValue(), nullptr);
    EXPECT_EQ(read.GetLinkValue()->pendingIndex, expected);
    // The reader records only the pending index and does not yet give a linked object.
    EXPECT_EQ(read.GetLink(), nullptr);
  }
}

// ---- files ----

class HyperFileOnDiskTest : public ::testing::Test {
 protected:
  Filename File(const std::string& name) const { return Filename(String((scratch_ / name).string())); }
  void WriteBytes(const Filename& file, const std::string& bytes) const {
    // std::ofstream replaces any previous contents.
    std::ofstream(file.GetString().GetStdString(), std::ios::binary) << bytes;
  }
  std::string ReadBytes(const Filename& file) const {
    std::ifstream in(file.GetString().GetStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  testpaths::ScratchDir scratch_;
};

TEST_F(HyperFileOnDiskTest, AFileIsWrittenAtCloseAndReadBackWithItsIdent) {
  const Filename file = File("values.bin");
  HyperFile writer;
  ASSERT_TRUE(writer.Open(kIdent, file, FILEOPEN::WRITE));
  ASSERT_TRUE(writer.WriteString("hello") && writer.WriteInt32(42));
  ASSERT_TRUE(writer.Close());

  HyperFile reader;
  ASSERT_TRUE(reader.Open(kIdent, file, FILEOPEN::READ));
  String text;
  Int32 value = 0;
  ASSERT_TRUE(reader.ReadString(&text) && reader.ReadInt32(&value));
  EXPECT_EQ(text, String("hello"));
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(reader.Close());
}

TEST_F(HyperFileOnDiskTest, OpenForReadingChecksTheHeader) {
  const Filename good = File("good.bin");
  HyperFile* writer = HyperFile::Alloc();
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writer->Open(kIdent, good, FILEOPEN::WRITE) && writer->WriteInt32(1) && writer->Close());
  HyperFile::Free(writer);
  // Free also clears the caller's pointer.
  EXPECT_EQ(writer, nullptr);
  const std::string goodBytes = ReadBytes(good);

  struct Case {
    const char* what;
    std::string bytes;
    Int32 ident;
    FILEERROR expected;
  };
  // A wrong ident and arbitrary text give WRONG_VALUE. An empty file and a header cut to 6 bytes
  // give READ. A missing file, checked below, gives OPEN.
  const Case cases[] = {
      {"another ident", goodBytes, kIdent + 1, FILEERROR::WRONG_VALUE},
      {"text file", "just some text, not a stream", kIdent, FILEERROR::WRONG_VALUE},
      {"empty file", "", kIdent, FILEERROR::READ},
      {"header cut short", goodBytes.substr(0, 6), kIdent, FILEERROR::READ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Filename file = File("case.bin");
    WriteBytes(file, c.bytes);
    HyperFile reader;
    EXPECT_FALSE(reader.Open(c.ident, file, FILEOPEN::READ));
    EXPECT_EQ(reader.GetError(), c.expected);
    // After a failed Open, reads fail too.
    EXPECT_FALSE(reader.ReadInt32(nullptr));
  }
  HyperFile reader;
  EXPECT_FALSE(reader.Open(kIdent, File("missing.bin"), FILEOPEN::READ));
  EXPECT_EQ(reader.GetError(), FILEERROR::OPEN);
}

TEST_F(HyperFileOnDiskTest, AFailedWriteStreamLeavesTheFileAsItWas) {
  const Filename file = File("kept.bin");
  WriteBytes(file, "previous contents");
  HyperFile writer;
  ASSERT_TRUE(writer.Open(kIdent, file, FILEOPEN::WRITE));
  writer.WriteInt32(1);
  // Forces an error after a successful write. Close must then fail without touching the existing
  // file.
  writer.SetError(FILEERROR::WRITE);
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(ReadBytes(file), "previous contents");
}

// The target path is a folder that cannot be replaced, so Close reports CLOSE. The folder's
// contents survive, and no side file is left in scratch, where the only entry is the folder.
TEST_F(HyperFileOnDiskTest, AFileThatCannotBeReplacedFailsAtCloseAndLeavesNothingBehind) {
  // A folder cannot be replaced by a file: the write fails when the stream closes.
  const std::filesystem::path folder = scratch_ / "taken";
  std::filesystem::create_directories(folder / "inside");
  HyperFile writer;
  ASSERT_TRUE(writer.Open(kIdent, Filename(String(folder.string())), FILEOPEN::WRITE));
  ASSERT_TRUE(writer.WriteInt32(1));
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(writer.GetError(), FILEERROR::CLOSE);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
  const auto entries = std::distance(std::filesystem::directory_iterator(scratch_.Path()), {});
  EXPECT_EQ(entries, 1);
}

// The file is streamed: bytes go to disk while the stream is written, and come from disk as a reader
// reaches them, so neither side holds a second copy of the data.
TEST_F(HyperFileOnDiskTest, WrittenBytesReachTheFileBesideTheTargetBeforeClose) {
  const Filename file = File("streamed.bin");
  // Side file named after the target plus ".writing". Data goes there until Close moves it into
  // place.
  const std::filesystem::path beside = scratch_ / "streamed.bin.writing";
  // 1 << 20 doubles of 8 bytes each make 8 MiB.
  const std::vector<Float> values(1 << 20, 0.5);  // 8 MB
  HyperFile writer;
  ASSERT_TRUE(writer.Open(kIdent, file, FILEOPEN::WRITE));
  ASSERT_TRUE(writer.WriteArray(values.data(), HYPERFILEARRAY::REAL, 8, static_cast<Int32>(values.size())));
  ASSERT_TRUE(std::filesystem::exists(beside));
  // Before Close, the side file already holds at least the 8 MiB and the target does not exist.
  // After Close, only the target remains, larger than the payload by its header and tags.
  EXPECT_GE(std::filesystem::file_size(beside), values.size() * sizeof(Float));
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "streamed.bin"));
  ASSERT_TRUE(writer.Close());
  EXPECT_FALSE(std::filesystem::exists(beside));
  EXPECT_GT(std::filesystem::file_size(scratch_ / "streamed.bin"), values.size() * sizeof(Float));
}

TEST_F(HyperFileOnDiskTest, BytesAreReadFromTheFileAsTheReaderReachesThem) {
  const Filename file = File("late.bin");
  // 1 << 19 doubles make 4 MiB.
  const std::vector<Float> filler(1 << 19, 1.0);  // 4 MB, beyond any read-ahead
  {
    HyperFile writer;
    ASSERT_TRUE(writer.Open(kIdent, file, FILEOPEN::WRITE));
    ASSERT_TRUE(writer.WriteArray(filler.data(), HYPERFILEARRAY::REAL, 8, static_cast<Int32>(filler.size())));
    ASSERT_TRUE(writer.WriteInt32(1) && writer.Close());
  }
  HyperFile reader;
  ASSERT_TRUE(reader.Open(kIdent, file, FILEOPEN::READ));
  // Changed on disk after Open: the reader sees the new value.
  {
    std::fstream patch(file.GetString().GetStdString(), std::ios::binary | std::ios::in | std::ios::out);
    // Overwrites the final four bytes, which the test expects to be the payload of the trailing
    // Int32. Reading 2 afterwards shows the reader had not already buffered them at Open.
    patch.seekp(-4, std::ios::end);
    const Int32 changed = 2;
    patch.write(reinterpret_cast<const char*>(&changed), sizeof(changed));
  }
  std::vector<Float> back(filler.size());
  ASSERT_TRUE(reader.ReadArray(back.data(), HYPERFILEARRAY::REAL, 8, static_cast<Int32>(back.size())));
  Int32 value = 0;
  ASSERT_TRUE(reader.ReadInt32(&value));
  EXPECT_EQ(value, 2);
}

// Blocks whose lengths are patched after the buffer went to disk, values on both sides of every
// buffer boundary, and arrays larger than the buffer round-trip through a file.
TEST_F(HyperFileOnDiskTest, BlocksAndValuesAcrossBufferBoundariesRoundTrip) {
  const Filename file = File("blocks.bin");
  // smallCount gives 1000 values in block 0 and 1000 + 39 × 997 = 39883 in block 39. Blocks 3, 10,
  // 17, 24, 31 and 38 (block % 7 == 3) also carry the large array.
  constexpr Int32 kBlocks = 40;
  const std::vector<Float> large(300000, 0.25);  // about 2.4 MB
  const auto smallCount = [](Int32 block) { return 1000 + block * 997; };
  {
    HyperFile writer;
    ASSERT_TRUE(writer.Open(kIdent, file, FILEOPEN::WRITE));
    // The outer block, id −1, spans every inner block. Its length can only be patched after many
    // buffers have gone to disk.
    ASSERT_TRUE(writer.BeginWriteBlock(-1, 0));
    for (Int32 block = 0; block < kBlocks; ++block) {
      ASSERT_TRUE(writer.BeginWriteBlock(block, block));
      for (Int32 i = 0; i < smallCount(block); ++i)
        ASSERT_TRUE(writer.WriteInt32(block * 100000 + i));
      if (block % 7 == 3) {
        ASSERT_TRUE(
            writer.WriteArray(large.data(), HYPERFILEARRAY::REAL, 8, static_cast<Int32>(large.size())));
      }
      ASSERT_TRUE(writer.EndWriteBlock());
    }
    ASSERT_TRUE(writer.EndWriteBlock() && writer.WriteString("end") && writer.Close());
  }
  HyperFile reader;
  ASSERT_TRUE(reader.Open(kIdent, file, FILEOPEN::READ));
  Int32 id = 0;
  Int32 level = 0;
  ASSERT_TRUE(reader.BeginReadBlock(&id, &level));
  EXPECT_EQ(id, -1);
  std::vector<Float> back(large.size());
  for (Int32 block = 0; block < kBlocks; ++block) {
    SCOPED_TRACE(block);
    ASSERT_TRUE(reader.BeginReadBlock(&id, &level));
    ASSERT_EQ(id, block);
    ASSERT_EQ(level, block);
    // Every other block is read only in part: EndReadBlock skips the rest.
    const Int32 readCount = block % 2 ? smallCount(block) : smallCount(block) / 3;
    for (Int32 i = 0; i < readCount; ++i) {
      Int32 value = 0;
      ASSERT_TRUE(reader.ReadInt32(&value));
      ASSERT_EQ(value, block * 100000 + i);
    }
    // Of the blocks with the array, only the odd ones 3, 17 and 31 read it. In 10, 24 and 38,
    // EndReadBlock skips it along with the unread values.
    if (block % 7 == 3 && block % 2) {
      ASSERT_TRUE(reader.ReadArray(back.data(), HYPERFILEARRAY::REAL, 8, static_cast<Int32>(back.size())));
      EXPECT_EQ(back, large);
    }
    ASSERT_TRUE(reader.EndReadBlock());
  }
  ASSERT_TRUE(reader.EndReadBlock());
  String text;
  ASSERT_TRUE(reader.ReadString(&text));
  EXPECT_EQ(text, String("end"));
  // After the outer block and the final string, the file is consumed exactly.
  EXPECT_EQ(reader.GetRemaining(), 0);
  EXPECT_TRUE(reader.Close());
}

}  // namespace
