#include "import/text/text_numbers.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace {

Bool IsDigit(Char c) {
  return c >= '0' && c <= '9';
}

const Char* SkipBlanks(const Char* cursor, const Char* end) {
  while (cursor < end && (*cursor == ' ' || *cursor == '\t'))
    ++cursor;
  return cursor;
}

// The start of a number's digits after an optional sign, with the sign; nullptr when what follows
// the sign cannot begin a number.
const Char* AfterSign(const Char* cursor, const Char* end, Bool& negative) {
  negative = cursor < end && *cursor == '-';
  if (cursor < end && (*cursor == '-' || *cursor == '+')) ++cursor;
  return cursor;
}

// Whether a number that does not fit a double is too small rather than too large: its first
// significant digit stands below the units (a decimal exponent below 0).
Bool IsBelowOne(const Char* digits, const Char* stop) {
  Int64 place = -1;  // decimal exponent of the first significant digit, once found
  Bool found = false;
  Int64 integerDigits = 0;
  Int64 leadingFractionZeros = 0;
  Bool inFraction = false;
  const Char* p = digits;
  for (; p < stop && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      inFraction = true;
    } else if (!found && *p == '0') {
      if (inFraction) ++leadingFractionZeros;
    } else if (!found) {
      found = true;
      if (inFraction) place = -leadingFractionZeros - 1;
      if (!inFraction) integerDigits = 1;
    } else if (!inFraction) {
      ++integerDigits;
    }
  }
  if (found && integerDigits > 0) place = integerDigits - 1;
  Int64 exponent = 0;
  if (p < stop) {
    Bool negative = false;
    const Char* e = AfterSign(p + 1, stop, negative);
    for (; e < stop && exponent < (Int64(1) << 40); ++e)
      exponent = exponent * 10 + (*e - '0');
    if (negative) exponent = -exponent;
  }
  return place + exponent < 0;
}

}  // namespace

Bool ReadDecimal(const Char*& cursor, const Char* end, Float64& value) {
  const Char* p = SkipBlanks(cursor, end);
  Bool negative = false;
  const Char* digits = AfterSign(p, end, negative);
  // A digit or a point followed by a digit must come first, which keeps out inf and nan.
  const Bool starts =
      digits < end && (IsDigit(*digits) || (*digits == '.' && digits + 1 < end && IsDigit(digits[1])));
  if (!starts) return false;
  Float64 magnitude = 0.0;
  const auto [stop, error] = std::from_chars(digits, end, magnitude, std::chars_format::general);
  if (stop == digits) return false;
  if (error == std::errc::result_out_of_range) {
    // Too small for a double reads as 0; too large is not a number here.
    if (!IsBelowOne(digits, stop)) return false;
    magnitude = 0.0;
  } else if (error != std::errc()) {
    return false;
  }
  value = negative ? -magnitude : magnitude;
  cursor = stop;
  return true;
}

Bool ReadInteger(const Char*& cursor, const Char* end, Int64& value) {
  const Char* p = SkipBlanks(cursor, end);
  Bool negative = false;
  const Char* digits = AfterSign(p, end, negative);
  if (digits == end || !IsDigit(*digits)) return false;
  UInt64 magnitude = 0;
  auto [stop, error] = std::from_chars(digits, end, magnitude);
  if (error == std::errc::result_out_of_range) magnitude = std::numeric_limits<UInt64>::max();
  const UInt64 limit =
      negative ? UInt64(std::numeric_limits<Int64>::max()) + 1 : UInt64(std::numeric_limits<Int64>::max());
  magnitude = std::min(magnitude, limit);
  value = negative ? static_cast<Int64>(0 - magnitude) : static_cast<Int64>(magnitude);
  cursor = stop;
  return true;
}
