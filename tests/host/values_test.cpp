// Values of the stand-in host: parameter values, containers, text, file names, random numbers,
// colour transforms and the host allocator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"

namespace {

// Each GeData constructor fixes the kind GetType reports. Data built from a custom type id reports
// that id as its kind.
TEST(GeData, KeepsItsStoredKind) {
  struct Case {
    GeData value;
    Int32 kind;
  };
  const Case cases[] = {
      {GeData(), DA_NIL},
      {GeData(Int32(2)), DA_LONG},
      {GeData(Int64(2)), DA_LLONG},
      {GeData(2.0), DA_REAL},
      {GeData(true), DA_BOOL},
      {GeData(Vector(1, 2, 3)), DA_VECTOR},
      {GeData(Matrix()), DA_MATRIX},
      {GeData(String("x")), DA_STRING},
      {GeData(Filename("a/b")), DA_FILENAME},
      {GeData(BaseContainer(7)), DA_CONTAINER},
      {GeData(CUSTOMDATATYPE_UNITSCALE, UnitScaleData(1.0, DOCUMENT_UNIT::M)), CUSTOMDATATYPE_UNITSCALE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value.GetType(), c.kind);
}

// A nonzero integer reads as true, and true reads as 1 or 1.0.
TEST(GeData, ConvertsBetweenNumericKindsLikeTheHost) {
  EXPECT_TRUE(GeData(Int32(5)).GetBool());
  EXPECT_FALSE(GeData(Int32(0)).GetBool());
  EXPECT_DOUBLE_EQ(GeData(true).GetFloat(), 1.0);
  // 2.9 reads as 2, so a Float is truncated toward zero, not rounded.
  EXPECT_EQ(GeData(2.9).GetInt32(), 2);
  EXPECT_EQ(GeData(true).GetInt32(), 1);
  // Kinds that are not numbers read as zero, and a number reads as no vector.
  EXPECT_EQ(GeData(String("7")).GetInt32(), 0);
  // A string holding "7" is not parsed as a number, and a number read as a vector gives the zero
  // vector.
  EXPECT_EQ(GeData(Int32(3)).GetVector(), Vector());
}

// A Float read as an integer kind is clamped to the kind's range, and NaN reads as zero (a scene file
// may store any Float where an Int32 is expected).
TEST(GeData, FloatsBeyondAnIntegerKindAreClampedAndNaNIsZero) {
  constexpr Float kNaN = std::numeric_limits<Float>::quiet_NaN();
  constexpr Float kInf = std::numeric_limits<Float>::infinity();
  struct Case {
    Float stored;
    Int32 asInt32;
    Int64 asInt64;
  };
  // 2147483647.5 truncates to Int32 max and fits Int64 exactly. -2147483648.9 truncates to Int32
  // min. 9.3e18 lies above Int64 max (about 9.22e18), so both getters clamp. -2.5 truncates toward
  // zero to -2.
  const Case cases[] = {
      {1e300, std::numeric_limits<Int32>::max(), std::numeric_limits<Int64>::max()},
      {-1e300, std::numeric_limits<Int32>::min(), std::numeric_limits<Int64>::min()},
      {kInf, std::numeric_limits<Int32>::max(), std::numeric_limits<Int64>::max()},
      {-kInf, std::numeric_limits<Int32>::min(), std::numeric_limits<Int64>::min()},
      {kNaN, 0, 0},
      {2147483647.5, std::numeric_limits<Int32>::max(), 2147483647},
      {-2147483648.9, std::numeric_limits<Int32>::min(), -2147483648},
      {9.3e18, std::numeric_limits<Int32>::max(), std::numeric_limits<Int64>::max()},
      {-2.5, -2, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    BaseContainer bc;
    // Stored as a Float and read through the container's integer getters; a BaseTime inside a
    // GeData gives the same Int32 as the container getter.
    bc.SetFloat(1100, c.stored);
    EXPECT_EQ(bc.GetInt32(1100), c.asInt32);
    EXPECT_EQ(bc.GetInt64(1100), c.asInt64);
    EXPECT_EQ(GeData(BaseTime(c.stored)).GetInt32(), c.asInt32);
  }
  // GetFrame is seconds times frame rate, so 2.0 s at 25 fps is frame 50. Out-of-range and NaN
  // results clamp and zero the same way as the getters above.
  EXPECT_EQ(BaseTime(1e300).GetFrame(30.0), std::numeric_limits<Int32>::max());
  EXPECT_EQ(BaseTime(kNaN).GetFrame(30.0), 0);
  EXPECT_EQ(BaseTime(-1e300).GetFrame(30.0), std::numeric_limits<Int32>::min());
  EXPECT_EQ(BaseTime(2.0).GetFrame(25.0), 50);
}

TEST(GeData, CustomDataIsCopiedNotShared) {
  Gradient* gradient = Gradient::Alloc();
  ASSERT_NE(gradient, nullptr);
  gradient->InsertKnot(GradientKnot{Vector(1, 0, 0), 1.0, 0.0, 0.5, 0, INTERPOLATION_LINEAR});
  // a takes its own copy of the gradient, so freeing the original on the next line leaves a
  // intact.
  GeData a(CUSTOMDATATYPE_GRADIENT, *gradient);
  Gradient::Free(gradient);
  GeData b = a;
  // Copying a GeData copies its custom data too, so adding a knot through b leaves a's gradient
  // with one knot and makes the two unequal.
  b.GetCustomData<Gradient>(CUSTOMDATATYPE_GRADIENT)->InsertKnot(GradientKnot{});
  EXPECT_EQ(a.GetCustomData<Gradient>(CUSTOMDATATYPE_GRADIENT)->GetKnotCount(), 1);
  EXPECT_EQ(b.GetCustomData<Gradient>(CUSTOMDATATYPE_GRADIENT)->GetKnotCount(), 2);
  EXPECT_FALSE(a == b);
  // Asking for the custom data under a different type id gives null, not the gradient.
  EXPECT_EQ(a.GetCustomDataType(CUSTOMDATATYPE_SPLINE), nullptr);
}

TEST(BaseContainer, TypedGettersAnswerPresetsForMissingOrForeignEntries) {
  BaseContainer bc;
  bc.SetInt32(1, 4);
  bc.SetString(2, "text");
  EXPECT_EQ(bc.GetInt32(1), 4);
  // A missing id answers the preset passed in.
  EXPECT_EQ(bc.GetInt32(99, -3), -3);
  // An Int32 entry reads as a Float, but read as a vector or string it counts as foreign and
  // answers the preset.
  EXPECT_DOUBLE_EQ(bc.GetFloat(1), 4.0);
  EXPECT_EQ(bc.GetVector(1, Vector(9, 9, 9)), Vector(9, 9, 9));
  EXPECT_EQ(bc.GetString(1, "preset"), String("preset"));
  EXPECT_EQ(bc.GetType(2), DA_STRING);
  EXPECT_EQ(bc.GetType(3), DA_NIL);
}

TEST(BaseContainer, KeepsFirstSetOrderAndOverwritesInPlace) {
  BaseContainer bc;
  bc.SetInt32(30, 1);
  bc.SetFloat(10, 2.0);
  // Setting an existing id overwrites the value at its first position; it is not moved to the end.
  bc.SetInt32(30, 3);
  ASSERT_EQ(bc.GetCount(), 2);
  EXPECT_EQ(bc.GetIndexId(0), 30);
  EXPECT_EQ(bc.GetIndexId(1), 10);
  // An index past the last entry answers NOTOK.
  EXPECT_EQ(bc.GetIndexId(2), NOTOK);
  EXPECT_EQ(bc.GetInt32(30), 3);
  EXPECT_TRUE(bc.RemoveData(30));
  EXPECT_FALSE(bc.RemoveData(30));
  // Removing an entry shifts the later entries down by one index.
  EXPECT_EQ(bc.GetIndexId(0), 10);
}

TEST(BaseContainer, ManyEntriesKeepTheirOrderThroughRemovalAndOverwrite) {
  constexpr Int32 kCount = 1000;
  // Ids in an order that is neither ascending nor descending.
  const auto idAt = [](Int32 i) { return (i * 7919) % 10007; };
  BaseContainer bc;
  for (Int32 i = 0; i < kCount; ++i)
    bc.SetInt32(idAt(i), i);
  // Removes i = 0, 3, ..., 999, which is 334 entries, leaving 666.
  for (Int32 i = 0; i < kCount; i += 3)
    EXPECT_TRUE(bc.RemoveData(idAt(i)));
  EXPECT_FALSE(bc.RemoveData(idAt(0)));
  // idAt(1) still exists, so it is overwritten in place. idAt(0) was removed, so setting it again
  // appends it after all others; the expected list adds it last, giving 667 entries.
  bc.SetInt32(idAt(1), -1);
  bc.SetInt32(idAt(0), -2);

  std::vector<std::pair<Int32, Int32>> expected;
  for (Int32 i = 0; i < kCount; ++i) {
    if (i % 3 != 0) expected.emplace_back(idAt(i), i == 1 ? -1 : i);
  }
  expected.emplace_back(idAt(0), -2);
  ASSERT_EQ(bc.GetCount(), static_cast<Int32>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(bc.GetIndexId(static_cast<Int32>(i)), expected[i].first) << i;
    ASSERT_EQ(bc.GetInt32(expected[i].first, 99), expected[i].second) << i;
  }
  EXPECT_EQ(bc.GetType(idAt(3)), DA_NIL);

  // The copy compares equal and answers the same values; FlushAll on the original must not touch
  // it.
  const BaseContainer copy = bc;
  EXPECT_EQ(copy, bc);
  EXPECT_EQ(copy.GetInt32(idAt(2)), 2);
  bc.FlushAll();
  EXPECT_EQ(bc.GetCount(), 0);
  // After FlushAll no data pointer exists for an id. The container can be filled again right away.
  EXPECT_EQ(bc.GetDataPointer(idAt(2)), nullptr);
  bc.SetInt32(idAt(2), 5);
  EXPECT_EQ(bc.GetInt32(idAt(2)), 5);
}

TEST(BaseContainer, SubContainersAreDeepCopiesAndReachableInPlace) {
  BaseContainer inner(5);
  inner.SetInt32(1, 1);
  BaseContainer outer;
  outer.SetContainer(100, inner);
  // GetContainerInstance points at the copy stored in outer, so the change reaches outer but not
  // inner.
  outer.GetContainerInstance(100)->SetInt32(1, 2);
  EXPECT_EQ(inner.GetInt32(1), 1);
  EXPECT_EQ(outer.GetContainer(100).GetInt32(1), 2);
  EXPECT_EQ(outer.GetContainer(100).GetId(), 5);
  EXPECT_EQ(outer.GetContainerInstance(101), nullptr);

  BaseContainer copy = outer;
  // Copying outer deep-copies its sub-container as well; changing the copy's instance leaves outer
  // at 2.
  copy.GetContainerInstance(100)->SetInt32(1, 3);
  EXPECT_EQ(outer.GetContainer(100).GetInt32(1), 2);
}

TEST(BaseContainer, CopyToSetsEveryEntryAndKeepsTheOthers) {
  BaseContainer source;
  source.SetInt32(1, 10);
  source.SetVector(2, Vector(1, 2, 3));
  BaseContainer dest;
  dest.SetInt32(2000, 1040);
  dest.SetInt32(1, -1);
  // CopyTo writes each source entry into dest, replacing id 1's value, and keeps entries only dest
  // has, such as 2000.
  source.CopyTo(&dest, COPYFLAGS::NO_BRANCHES, nullptr);
  EXPECT_EQ(dest.GetInt32(2000), 1040);
  EXPECT_EQ(dest.GetInt32(1), 10);
  EXPECT_EQ(dest.GetVector(2), Vector(1, 2, 3));
}

TEST(String, FloatToStringDigitArguments) {
  struct Case {
    Float value;
    Int intDigits, fracDigits;
    const char* text;
  };
  // A positive fraction-digit count prints exactly that many digits (8 gives trailing zeros). A
  // negative one prints at most that many, dropping trailing zeros, so 12.0 prints "12" and 0.0004
  // prints "0". An integer-digit count pads the integer part with spaces to that width, as "   3"
  // in "   3.0".
  const Case cases[] = {
      {111319.490793, -1, 8, "111319.49079300"},
      {12.5, -1, -3, "12.5"},
      {12.0, -1, -3, "12"},
      {0.0004, -1, -3, "0"},
      {-1.23456, -1, 2, "-1.23"},
      {3.0, 4, 1, "   3.0"},
      {2.25, -1, -1, "2.25"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(String::FloatToString(c.value, c.intDigits, c.fracDigits).GetStdString(), c.text) << c.value;
}

TEST(String, IntegerParsing) {
  struct Case {
    const char* text;
    Int32 value;
    Bool error;
  };
  // ToInt32 allows surrounding spaces and a leading sign. Empty text, trailing characters, a
  // decimal point, and a value beyond Int32 each set the error and return 0.
  const Case cases[] = {{"6326", 6326, false}, {" -12 ", -12, false}, {"+7", 7, false},        {"", 0, true},
                        {"12a", 0, true},      {"1.5", 0, true},      {"99999999999", 0, true}};
  for (const Case& c : cases) {
    // The flag starts as the opposite of the expected outcome, so each case proves ToInt32 writes
    // it.
    Bool error = !c.error;
    EXPECT_EQ(String(c.text).ToInt32(&error), c.value) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  EXPECT_EQ(String::IntToString(-42), String("-42"));
}

TEST(String, CStringCopyLivesInHostMemory) {
  // LiveAllocationCount counts the host allocator's live blocks. The C-string copy must add
  // exactly one, and DeleteMem must remove it and set the pointer to null.
  const Int64 before = hostctl::LiveAllocationCount();
  Char* copy = String("path/\xC3\xA9t\xC3\xA9.las").GetCStringCopy(STRINGENCODING::XBIT);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "path/\xC3\xA9t\xC3\xA9.las");
  EXPECT_EQ(hostctl::LiveAllocationCount(), before + 1);
  DeleteMem(copy);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(hostctl::LiveAllocationCount(), before);
}

// 8-bit text is in the system's code set: its locale's (UTF-8 here, as the POSIX locale counts too),
// or one chosen for the test. Characters the code set lacks become '?'; bytes it does not decode are
// read as Latin-1.
TEST(String, EightBitTextFollowsTheSystemsCodeSet) {
  struct Case {
    const char* codeSet;
    std::string host;      // UTF-8
    std::string eightBit;  // the copy in the code set
    std::string readBack;  // the copy read as 8-bit text again
  };
  for (const Case& c : std::vector<Case>{
           {"UTF-8", "/tmp/\xC3\xBC.laz", "/tmp/\xC3\xBC.laz", "/tmp/\xC3\xBC.laz"},
           {"UTF-8", "\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80",
            "\xE2\x82\xAC \xF0\x9F\x98\x80"},
           {"ISO-8859-1", "/tmp/\xC3\xBC.laz", "/tmp/\xFC.laz", "/tmp/\xC3\xBC.laz"},
           {"ISO-8859-1",
            "\xE2\x82\xAC"
            "1",
            "?1", "?1"},
           {"ISO-8859-15",
            "\xE2\x82\xAC"
            "1",
            "\xA4"
            "1",
            "\xE2\x82\xAC"
            "1"},
       }) {
    // Switches the code set that XBIT conversions use. Each case checks both the bytes written out
    // and what reading them back gives. A character the code set lacks stays '?' after the round
    // trip.
    hostctl::SetEightBitCodeSet(c.codeSet);
    Char* copy = String(c.host).GetCStringCopy(STRINGENCODING::XBIT);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy), c.eightBit) << c.codeSet << " " << c.host;
    String back;
    back.SetCString(copy, -1, STRINGENCODING::XBIT);
    EXPECT_EQ(back.GetStdString(), c.readBack) << c.codeSet << " " << c.host;
    DeleteMem(copy);
  }
  // nullopt goes back to the locale's code set, so later conversions are unaffected by the last
  // case.
  hostctl::SetEightBitCodeSet(std::nullopt);
  // Bytes that are no UTF-8 read as Latin-1, the rest as it is.
  String mixed;
  // The valid UTF-8 sequence passes through unchanged. The lone byte, and the lead byte cut off at
  // the end, are each read as one Latin-1 character and re-encoded.
  mixed.SetCString("Caf\xE9 \xC3\xA9\xC3", -1, STRINGENCODING::XBIT);
  EXPECT_EQ(mixed.GetStdString(), "Caf\xC3\xA9 \xC3\xA9\xC3\x83");
}

TEST(Filename, SuffixFileDirectoryAndJoin) {
  // The suffix is whatever follows the last dot of the file part, with its case kept. A name
  // starting with a dot has no suffix, and a dot in a directory name does not count.
  const Filename f("/data/scans/site.a.LAZ");
  EXPECT_EQ(f.GetSuffix(), String("LAZ"));
  EXPECT_EQ(f.GetFile().GetString(), String("site.a.LAZ"));
  EXPECT_EQ(f.GetDirectory().GetString(), String("/data/scans"));
  EXPECT_EQ(Filename("/data/.hidden").GetSuffix(), String());
  EXPECT_EQ(Filename("dir.d/file").GetSuffix(), String());
  Filename g("scan.las");
  g.SetSuffix("laz");
  EXPECT_EQ(g.GetString(), String("scan.laz"));
  // Joining merges the slashes at the seam into one, and puts a separator between plain names.
  EXPECT_EQ((Filename("/a/") + Filename("/b")).GetString(), String("/a/b"));
  EXPECT_EQ((Filename("a") + Filename("b")).GetString(), String("a/b"));
}

TEST(Random, SameSeedSameSequenceAndValuesInRange) {
  Random a, b;
  a.Init(333);
  b.Init(333);
  for (int i = 0; i < 1000; ++i) {
    // Get01 stays in [0, 1), GetG01 in [0, 1] and Get11 in [-1, 1), over a thousand draws.
    const Float u = a.Get01();
    EXPECT_EQ(u, b.Get01());
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
    const Float g = a.GetG01();
    // b draws the same kinds in the same order, so both generators stay in step for the next Get01
    // comparison.
    b.GetG01();
    EXPECT_GE(g, 0.0);
    EXPECT_LE(g, 1.0);
    const Float s = a.Get11();
    b.Get11();
    EXPECT_GE(s, -1.0);
    EXPECT_LT(s, 1.0);
  }
  Random c;
  c.Init(334);
  // Init with the same seed restarts the sequence, so a's first value is compared against a
  // generator seeded one higher.
  a.Init(333);
  EXPECT_NE(a.Get01(), c.Get01());
}

TEST(TransformColor, StandardSrgbTransferFunctions) {
  // 0.002 lies in the linear segment of sRGB, giving 12.92 × 0.002 = 0.02584. 0.21404114 lies on
  // the power curve, where 1.055 × x^(1/2.4) − 0.055 gives 0.5.
  const Vector linear(0.0, 0.002, 0.21404114);
  const Vector srgb = TransformColor(linear, COLORSPACETRANSFORMATION::LINEAR_TO_SRGB);
  EXPECT_DOUBLE_EQ(srgb.x, 0.0);
  EXPECT_NEAR(srgb.y, 0.02584, 1e-6);
  EXPECT_NEAR(srgb.z, 0.5, 1e-6);
  const Vector back = TransformColor(srgb, COLORSPACETRANSFORMATION::SRGB_TO_LINEAR);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(back[i], linear[i], 1e-12);
  // White must map exactly to 1.0, not merely close to it.
  const Vector white = TransformColor(Vector(1, 1, 1), COLORSPACETRANSFORMATION::LINEAR_TO_SRGB);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(white[i], 1.0);
}

TEST(Matrix, InverseUndoesTheTransform) {
  // The matrix is given as offset then three axes. Mapping p forward and back through ~m must
  // return p to within 1e-12.
  const Matrix m(Vector(10, -2, 3), Vector(0, 2, 0), Vector(-1, 0, 0), Vector(0, 0, 0.5));
  const Vector p(1.5, -7, 4);
  const Vector q = ~m * (m * p);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(q[i], p[i], 1e-12);
  // Inverting an all-zero matrix gives the default Matrix() instead of failing.
  EXPECT_EQ(~Matrix(Vector(), Vector(), Vector(), Vector()), Matrix());
}

class AllocatorTest : public ::testing::Test {
 protected:
  // Clears any chosen allocation failures after each test, so a failure left armed cannot hit a
  // later test.
  void TearDown() override { hostctl::ClearAllocationFailures(); }
};

TEST_F(AllocatorTest, ChosenAllocationsFail) {
  // Lets one allocation succeed and then fails the next two: first succeeds, second and third are
  // null, fourth succeeds. NewMemClear counts like NewMem.
  hostctl::FailAllocations(1, 2);
  Int32* first = NewMem<Int32>(4);
  Int32* second = NewMemClear<Int32>(4);
  Int32* third = NewMem<Int32>(4);
  Int32* fourth = NewMem<Int32>(4);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(third, nullptr);
  EXPECT_NE(fourth, nullptr);
  DeleteMem(first);
  DeleteMem(fourth);
}

TEST_F(AllocatorTest, ReallocKeepsTheOldBlockOnFailure) {
  Int32* block = NewMemClear<Int32>(2);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[1], 0);
  block[1] = 42;
  // Fails only the next allocation. The failed ReallocMem returns null and leaves block valid with
  // its contents, so the retry can grow it.
  hostctl::FailAllocations(0, 1);
  EXPECT_EQ(ReallocMem(block, 1000), nullptr);
  EXPECT_EQ(block[1], 42);
  Int32* grown = ReallocMem(block, 1000);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown[1], 42);
  DeleteMem(grown);
  // A negative count fails, and so does a count whose byte size would not fit in Int64; neither
  // overflows into a small block.
  EXPECT_EQ(NewMem<Vector>(-1), nullptr);
  EXPECT_EQ(NewMem<Vector>(INT64_MAX / 8), nullptr);
}

// Large blocks live in mappings of their own that are kept and handed out again when freed.
TEST_F(AllocatorTest, LargeBlocksKeepTheirValuesWhileTheyShrinkAndGrow) {
  constexpr Int kCount = Int(3) << 20;  // 12 MB
  const auto holdsItsIndices = [](const Int32* block, Int count) {
    for (Int i = 0; i < count; ++i)
      if (block[i] != static_cast<Int32>(i)) return false;
    return true;
  };
  Int32* block = NewMem<Int32>(kCount);
  ASSERT_NE(block, nullptr);
  for (Int i = 0; i < kCount; ++i)
    block[i] = static_cast<Int32>(i);
  // A little smaller, a little larger again, a quarter, then twice the size: the values below the
  // smallest size so far stay.
  Int valid = kCount;
  // kCount is 3,145,728, so the sizes are 2,831,155, then 2,832,155, then 786,432, then 6,291,456.
  // valid shrinks to 786,432 after the quarter step, and only that prefix is checked after the
  // final growth.
  for (const Int count : {kCount * 9 / 10, kCount * 9 / 10 + 1000, kCount / 4, kCount * 2}) {
    block = ReallocMem(block, count);
    ASSERT_NE(block, nullptr);
    valid = std::min(valid, count);
    EXPECT_TRUE(holdsItsIndices(block, valid)) << count;
  }
  DeleteMem(block);
  // A freed mapping may come back for a block of about its size; a cleared block is always zero.
  Int32* reused = NewMem<Int32>(kCount);
  ASSERT_NE(reused, nullptr);
  for (Int i = 0; i < kCount; ++i)
    reused[i] = -1;
  Int32* cleared = NewMemClear<Int32>(kCount);
  ASSERT_NE(cleared, nullptr);
  EXPECT_TRUE(std::all_of(cleared, cleared + kCount, [](Int32 v) { return v == 0; }));
  DeleteMem(reused);
  DeleteMem(cleared);
}

// Blocks from about a megabyte up start on a huge page, also after they grew, and every byte asked for
// is there to be written.
TEST_F(AllocatorTest, LargeBlocksStartOnAHugePageAndHoldEveryByte) {
  const Int alignment = hostctl::LargeBlockAlignment();
  constexpr Int kMiB = Int(1) << 20;
  // Sizes sit at, between and just around 1 MiB and 2 MiB, plus one odd size past 12 MiB. Each
  // block is grown to bytes*5/2, and the tail fill of bytes*3/2 ends exactly there (for 2 MiB − 1:
  // 2,097,151 + 3,145,726 = 5,242,877).
  for (const Int bytes : {kMiB, kMiB * 3 / 2, 2 * kMiB - 1, 2 * kMiB + 1, 12 * kMiB + 4096 + 1}) {
    Char* block = NewMem<Char>(bytes);
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % static_cast<std::uintptr_t>(alignment), 0u) << bytes;
    std::fill_n(block, bytes, Char(7));
    block = ReallocMem(block, bytes * 5 / 2);
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % static_cast<std::uintptr_t>(alignment), 0u) << bytes;
    EXPECT_TRUE(std::all_of(block, block + bytes, [](Char c) { return c == 7; })) << bytes;
    std::fill_n(block + bytes, bytes * 3 / 2, Char(9));
    DeleteMem(block);
  }
}

// Blocks of many sizes, from a few bytes to mapped blocks of megabytes, made and grown on several threads
// at once and freed on other threads: each keeps what its maker wrote, and the count of live blocks
// comes back to where it was.
TEST_F(AllocatorTest, BlocksMadeOnSomeThreadsAndFreedOnOthersKeepTheirBytesAndTheCount) {
  constexpr int kThreads = 8, kBlocks = 100;
  struct Block {
    Char* bytes = nullptr;
    Int count = 0;
  };
  const auto sizeOf = [](int thread, int block) -> Int {
    // Blocks 24, 49, 74 and 99 of each thread are over 1 MiB. The others are powers of two from 1
    // to 65,536 bytes.
    if (block % 25 == 24) return (Int(1) << 20) + Int(thread) * 300000 + block;  // mapped on its own
    return Int(1) << ((thread + block) % 17);
  };
  // thread*31 + block reaches 316, so the value wraps in Char; each block is checked only against
  // its own maker's value.
  const auto valueOf = [](int thread, int block) { return static_cast<Char>(thread * 31 + block); };
  const Int64 before = hostctl::LiveAllocationCount();
  std::vector<std::vector<Block>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int b = 0; b < kBlocks; ++b) {
        Block block{NewMem<Char>(sizeOf(t, b)), sizeOf(t, b)};
        // A failed allocation ends the thread early with fewer blocks, which the later count
        // checks catch.
        if (!block.bytes) return;
        // Every third block under 1 MiB is tripled through ReallocMem before it is filled, so
        // grown blocks are freed too.
        if (b % 3 == 0 && block.count < (Int(1) << 20)) {  // grown on its way
          Char* const grown = ReallocMem(block.bytes, block.count * 3);
          if (!grown) return;
          block = {grown, block.count * 3};
        }
        std::fill_n(block.bytes, block.count, valueOf(t, b));
        made[static_cast<size_t>(t)].push_back(block);
      }
    });
  for (std::thread& thread : threads)
    thread.join();
  threads.clear();
  // All 800 blocks are live after the makers finish, since none was freed yet.
  EXPECT_EQ(hostctl::LiveAllocationCount(), before + kThreads * kBlocks);
  std::vector<int> whole(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread frees the blocks of the next thread, so no block is freed on the thread that
      // made it.
      const int maker = (t + 1) % kThreads;
      for (size_t b = 0; b < made[static_cast<size_t>(maker)].size(); ++b) {
        Block& block = made[static_cast<size_t>(maker)][b];
        const Char value = valueOf(maker, static_cast<int>(b));
        if (std::all_of(block.bytes, block.bytes + block.count, [value](Char c) { return c == value; }))
          ++whole[static_cast<size_t>(t)];
        DeleteMem(block.bytes);
      }
    });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(whole, std::vector<int>(kThreads, kBlocks));
  EXPECT_EQ(hostctl::LiveAllocationCount(), before);
}

TEST_F(AllocatorTest, BaseArrayReportsGrowthFailureAndKeepsItsElements) {
  maxon::BaseArray<String> array;
  for (int i = 0; i < 8; ++i)
    ASSERT_NE(array.Append(String::IntToString(i)), nullptr);
  // The ninth Append needs a larger block and hits the armed failure. The eight elements already
  // held must survive.
  hostctl::FailAllocations(0, 1);
  EXPECT_EQ(array.Append(String("x")), nullptr);
  EXPECT_EQ(array.GetCount(), 8);
  EXPECT_EQ(array[7], String("7"));
  // The failure was armed for one allocation only, so Insert succeeds. Erase(1, 2) then drops "0"
  // and "1", leaving "first" and "2" through "7".
  ASSERT_NE(array.Insert(0, String("first")), nullptr);
  EXPECT_TRUE(array.Erase(1, 2));
  EXPECT_EQ(array.GetCount(), 7);
  EXPECT_EQ(array[0], String("first"));
  EXPECT_EQ(array[1], String("2"));
  EXPECT_TRUE(array.Resize(2));
  EXPECT_EQ(array[1], String("2"));
  // Erasing five elements from index 1 of a two-element array fails instead of clamping.
  EXPECT_FALSE(array.Erase(1, 5));
}

// Counts the moves of all its elements: every growth of an array's block moves the elements it holds.
struct MoveCounted {
  // Shared by every MoveCounted, so each test resets it before counting.
  static inline Int moves = 0;
  Int value = 0;
  MoveCounted() = default;
  // Only move construction counts; the defaulted move assignment adds nothing.
  MoveCounted(MoveCounted&& other) noexcept : value(other.value) { ++moves; }
  MoveCounted& operator=(MoveCounted&&) = default;
};

TEST_F(AllocatorTest, BaseArrayResizedUpInSmallStepsMovesItsElementsOnlyAFewTimes) {
  MoveCounted::moves = 0;
  maxon::BaseArray<MoveCounted> array;
  // 4,000 steps of 250 give 1,000,000 elements. Moving everything on every step would cost 250 ×
  // (4000 × 4001 / 2), about 2.0 billion moves, against the bound of 3 million.
  constexpr Int kSteps = 4000, kStep = 250;
  for (Int step = 1; step <= kSteps; ++step) {
    ASSERT_TRUE(array.Resize(step * kStep));
    array[step * kStep - 1].value = step;
  }
  EXPECT_EQ(array.GetCount(), kSteps * kStep);
  EXPECT_EQ(array[kStep - 1].value, 1);
  EXPECT_EQ(array[kSteps * kStep - 1].value, kSteps);
  // Growing by half each time, the moves add up to a few times the final count, not to its square.
  EXPECT_LT(MoveCounted::moves, 3 * kSteps * kStep);
  // One resize to a count allocates exactly that count, and shrinking keeps the block.
  maxon::BaseArray<Int> exact;
  // One resize to a count allocates exactly that count, and shrinking to 10 keeps the block.
  ASSERT_TRUE(exact.Resize(1000003));
  EXPECT_EQ(exact.GetCapacity(), 1000003);
  ASSERT_TRUE(exact.Resize(10));
  EXPECT_EQ(exact.GetCapacity(), 1000003);
}

// Grown without initialising, an array of plain elements keeps its earlier elements and takes the new
// ones as they are; elements with a constructor are constructed all the same.
TEST_F(AllocatorTest, BaseArrayGrownUninitialisedLeavesOnlyPlainElementsUnwritten) {
  const auto uninitialised = maxon::COLLECTION_RESIZE_FLAGS::ON_GROW_UNINITIALIZED;
  maxon::BaseArray<Int> plain;
  ASSERT_TRUE(plain.Resize(1));
  plain[0] = 5;
  ASSERT_TRUE(plain.Resize(1000, uninitialised));
  EXPECT_EQ(plain.GetCount(), 1000);
  EXPECT_EQ(plain[0], 5);
  // The new elements are filled by hand, so index 999 reads 7. The plain Resize to 1001 then
  // zero-initialises only the one new element.
  std::fill(plain.begin() + 1, plain.end(), Int(7));
  ASSERT_TRUE(plain.Resize(1001));
  EXPECT_EQ(plain[999], 7);
  EXPECT_EQ(plain[1000], 0);
  maxon::BaseArray<String> constructed;
  // String has a constructor, so its elements are constructed even with the uninitialised flag and
  // read as empty.
  ASSERT_TRUE(constructed.Resize(3, uninitialised));
  EXPECT_EQ(constructed[2], String());
  EXPECT_EQ(constructed.GetCount(), 3);
}

}  // namespace
