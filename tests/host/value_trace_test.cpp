// Reading back the values a stream holds: every kind in order, blocks, and streams that end early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c4d.h"
#include "host/hostctl.h"
#include "test_paths.h"

namespace {

// Stream identity that OpenMemory writes and TraceValues expects. Tracing the same bytes under
// kIdent + 1 yields no values at all.
constexpr Int32 kIdent = 77;

// Keeps only each traced value's printed text, in stream order, so one whole trace compares
// against a single vector of strings.
std::vector<std::string> Texts(const std::vector<hostctl::TracedValue>& values) {
  std::vector<std::string> texts;
  for (const hostctl::TracedValue& value : values)
    texts.push_back(value.text);
  return texts;
}

// Builds a memory stream with one value of every writable kind, then a block holding a value and
// an empty nested block, then a value after both blocks. Returns the stream's bytes so each trace
// test reads the same layout.
std::vector<UChar> WriteEveryKind() {
  HyperFile out;
  EXPECT_TRUE(out.OpenMemory(kIdent, nullptr));
  const Float reals[2] = {0.5, -1.0};
  const UInt16 words[3] = {1, 2, 3};
  BaseContainer container(9);
  container.SetInt32(1, 2);
  // One chained && stops at the first failing write, and that failure fails this single
  // expectation.
  EXPECT_TRUE(out.WriteInt16(-3) && out.WriteUInt16(4326) && out.WriteInt32(-7) && out.WriteUInt32(8) &&
              out.WriteInt64(1LL << 40) && out.WriteFloat(0.25) && out.WriteFloat32(1.5f) &&
              out.WriteBool(true) && out.WriteChar('a') && out.WriteUChar(200) &&
              out.WriteVector(Vector(1, 2, 3)) && out.WriteVector32(Vector32(4, 5, 6)) &&
              out.WriteMatrix(MatrixMove(Vector(7, 8, 9))) && out.WriteString("text") &&
              out.WriteFilename(Filename("a/b")) && out.WriteTime(BaseTime(2.0)) &&
              out.WriteMemory("xyz", 3) && out.WriteArray(reals, HYPERFILEARRAY::REAL, 8, 2) &&
              out.WriteArray(words, HYPERFILEARRAY::WORD, 2, 3) && out.WriteContainer(container) &&
              out.WriteGeData(GeData(Int32{5})));
  // Writes the outer block with one Int32, an empty inner block, two block ends, and a final
  // Int32. The trace must show itself entering and leaving both blocks before that last value.
  EXPECT_TRUE(out.BeginWriteBlock(1039920, 3) && out.WriteInt32(2) && out.BeginWriteBlock(5, 0) &&
              out.EndWriteBlock() && out.EndWriteBlock() && out.WriteInt32(9));
  EXPECT_TRUE(out.Close());
  return out.GetMemory();
}

TEST(ValueTraceTest, ListsEveryKindInOrderAndEntersBlocks) {
  const std::vector<UChar> bytes = WriteEveryKind();
  Bool complete = false;
  const std::vector<hostctl::TracedValue> values = hostctl::TraceValues(bytes, kIdent, &complete);
  EXPECT_TRUE(complete);
  // Arrays print their element type, element size and count, as in the REAL array written with
  // size 8 and count 2. A matrix prints its offset before its three axes, Char prints its numeric
  // code ('a' is 97), Memory prints its byte count, Container prints its id and entry count, and
  // Time prints seconds.
  const std::vector<std::string> expected = {
      "Int16 -3",
      "UInt16 4326",
      "Int32 -7",
      "UInt32 8",
      "Int64 1099511627776",
      "Float 0.25",
      "Float32 1.5",
      "Bool true",
      "Char 97",
      "UChar 200",
      "Vector 1 2 3",
      "Vector32 4 5 6",
      "Matrix 7 8 9 1 0 0 0 1 0 0 0 1",
      "String text",
      "Filename a/b",
      "Time 2",
      "Memory 3",
      "Array 7 8 2",
      "Array 2 2 3",
      "Container 9 1",
      "GeData 15",
      "Block 1039920 3",
      "Int32 2",
      "Block 5 0",
      "EndBlock",
      "EndBlock",
      "Int32 9",
  };
  EXPECT_EQ(Texts(values), expected);
  ASSERT_EQ(values.size(), expected.size());
  EXPECT_EQ(values[2].kind, HYPERFILEVALUE::INT32);
  EXPECT_EQ(values[17].kind, HYPERFILEVALUE::ARRAY);
  EXPECT_EQ(values[21].kind, HYPERFILEVALUE::BLOCK);
  // An end of block is listed as a step of the trace but carries no value kind.
  EXPECT_EQ(values[24].kind, HYPERFILEVALUE::NONE);
}

TEST(ValueTraceTest, PeekLeavesTheValueForItsReader) {
  HyperFile out;
  ASSERT_TRUE(out.OpenMemory(kIdent, nullptr));
  const Float32 colours[3] = {1, 2, 3};
  ASSERT_TRUE(out.WriteArray(colours, HYPERFILEARRAY::SREAL, 4, 3));
  ASSERT_TRUE(out.Close());
  HyperFile in;
  ASSERT_TRUE(in.OpenMemory(kIdent, &out.GetMemory()));
  HYPERFILEVALUE kind = HYPERFILEVALUE::NONE;
  HyperFileArrayHead head;
  // PeekValue reports the next value's kind and, for an array, its head, without consuming it.
  // That is why ReadArray still finds the whole array next, and why an SREAL array of Float32
  // reports type 5, size 4 and count 3.
  ASSERT_TRUE(in.PeekValue(&kind, &head));
  EXPECT_EQ(kind, HYPERFILEVALUE::ARRAY);
  EXPECT_EQ(head.type, 5);
  EXPECT_EQ(head.elementSize, 4);
  EXPECT_EQ(head.count, 3);
  Float32 read[3] = {};
  ASSERT_TRUE(in.ReadArray(read, HYPERFILEARRAY::SREAL, 4, 3));
  EXPECT_EQ(read[2], 3.0f);
  // Once the only value is read, a further peek answers NONE and does not set a read error.
  ASSERT_TRUE(in.PeekValue(&kind));
  EXPECT_EQ(kind, HYPERFILEVALUE::NONE);
  EXPECT_EQ(in.GetError(), FILEERROR::NONE);
}

TEST(ValueTraceTest, TruncatedStreamListsWhatItHoldsAndSaysItIsIncomplete) {
  std::vector<UChar> bytes = WriteEveryKind();
  // Drops the last three bytes, cutting into the final Int32 written after the blocks.
  bytes.resize(bytes.size() - 3);
  Bool complete = true;
  const std::vector<hostctl::TracedValue> values = hostctl::TraceValues(bytes, kIdent, &complete);
  EXPECT_FALSE(complete);
  // The values before the cut are still listed, at least as many as the 21 plain values written
  // ahead of the first block.
  ASSERT_GE(values.size(), 21u);
  EXPECT_EQ(values[0].text, "Int16 -3");

  // A stream opened under another identity lists nothing and is reported incomplete.
  EXPECT_TRUE(hostctl::TraceValues(bytes, kIdent + 1, &complete).empty());
  EXPECT_FALSE(complete);
}

TEST(ValueTraceTest, TracesASavedSceneFile) {
  const testpaths::ScratchDir folder;
  // Saves an empty allocated document into a scratch folder so there is a real scene file to
  // trace.
  const Filename file((folder / "scene.spvscene").string());
  BaseDocument* doc = BaseDocument::Alloc();
  ASSERT_TRUE(SaveDocument(doc, file));
  BaseDocument::Free(doc);
  Bool complete = false;
  const std::vector<hostctl::TracedValue> values = hostctl::TraceSceneFile(file, &complete);
  EXPECT_TRUE(complete);
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values[0].text, "Int32 1");  // the layout version
  // A path with no file behind it gives an empty trace and complete set to false.
  EXPECT_TRUE(hostctl::TraceSceneFile(Filename((folder / "missing").string()), &complete).empty());
  EXPECT_FALSE(complete);
}

}  // namespace
