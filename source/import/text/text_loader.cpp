/*
 * Implements the line parsers of the XYZ and PTS loaders. Each parser walks one LineNumbers over
 * the line, so each number is read after the one before it. Position comes first, then normals
 * where the layout has them, then colour or intensity. A parser succeeds only when every number of
 * its layout is present.
 */
#include "import/text/text_loader.h"

#include "import/text/text_numbers.h"

namespace {

// Reads the numbers of a line one after another.
class LineNumbers {
 public:
  explicit LineNumbers(std::string_view line) : cursor_(line.data()), end_(line.data() + line.size()) {}

  Bool Decimal(Float64& value) { return ReadDecimal(cursor_, end_, value); }
  // Integers are stored by truncation to the field's width.
  template <typename Field>
  Bool Integer(Field& field) {
    Int64 value = 0;
    if (!ReadInteger(cursor_, end_, value)) return false;
    // A field narrower than Int64 keeps only the low bits: 70000 read into a 16-bit field becomes
    // 4464.
    field = static_cast<Field>(value);
    return true;
  }

 private:
  const Char* cursor_;
  const Char* end_;
};

Bool ReadPosition(LineNumbers& numbers, ImportPointRecord& record) {
  return numbers.Decimal(record.x) && numbers.Decimal(record.y) && numbers.Decimal(record.z);
}

Bool ReadColour(LineNumbers& numbers, ImportPointRecord& record) {
  return numbers.Integer(record.r) && numbers.Integer(record.g) && numbers.Integer(record.b);
}

}  // namespace

Bool TextLoader_XYZ::ParsePointLine(std::string_view line, ImportPointRecord& record) {
  LineNumbers numbers(line);
  return ReadPosition(numbers, record) && ReadColour(numbers, record);
}

Bool TextLoader_XYZ::ParseNormalLine(std::string_view line, ImportPointRecord& record) {
  LineNumbers numbers(line);
  return ReadPosition(numbers, record) && numbers.Decimal(record.nx) && numbers.Decimal(record.ny) &&
         numbers.Decimal(record.nz) && ReadColour(numbers, record);
}

Bool TextLoader_XYZ::ParseCoordinateLine(std::string_view line, ImportPointRecord& record) {
  LineNumbers numbers(line);
  if (!ReadPosition(numbers, record)) return false;
  // The record is reused from line to line, so a line with bare coordinates sets colour 1, 1, 1
  // rather than keeping the colour of an earlier line.
  record.r = record.g = record.b = 1;
  return true;
}

Bool TextLoader_PTS::ParsePointLine(std::string_view line, ImportPointRecord& record) {
  LineNumbers numbers(line);
  if (!ReadPosition(numbers, record) || !numbers.Integer(record.intensity)) return false;
  // A missing r still leaves a whole "x y z intensity" line, which takes its grey from the
  // intensity; a line that has r but lacks g or b fails.
  if (!numbers.Integer(record.r)) {
    record.r = record.g = record.b = static_cast<UInt16>(record.intensity);
    return true;
  }
  return numbers.Integer(record.g) && numbers.Integer(record.b);
}
