// The numbers of a text point line: each is read after skipping blanks and tabs and must consume at
// least one character before the line's end. Both readers are inline: a point line calls them six
// times and more, and its cursor stays in a register between the calls.
#pragma once

#include <charconv>
#include <limits>
#include <system_error>

#include "c4d.h"

namespace textnumbers {

inline Bool IsDigit(Char c) {
  return static_cast<UChar>(c - '0') <= 9;
}

inline const Char* SkipBlanks(const Char* cursor, const Char* end) {
  while (cursor < end && (*cursor == ' ' || *cursor == '\t'))
    ++cursor;
  return cursor;
}

// Past an optional sign; negative tells whether it was a minus.
inline const Char* AfterSign(const Char* cursor, const Char* end, Bool& negative) {
  negative = cursor < end && *cursor == '-';
  if (cursor < end && (*cursor == '-' || *cursor == '+')) ++cursor;
  return cursor;
}

// The magnitude of a decimal that from_chars found out of range: 0 when it is too small for a double;
// false when it is too large.
Bool OutOfRangeMagnitude(const Char* digits, const Char* stop, Float64& magnitude);

}  // namespace textnumbers

// A decimal floating-point number: optional sign, digits with an optional decimal point (a full
// stop), an optional exponent. Not read: hexadecimal, "inf", "nan", and numbers beyond the range of
// a double. cursor moves past the number when it was read.
inline Bool ReadDecimal(const Char*& cursor, const Char* end, Float64& value) {
  using namespace textnumbers;
  Bool negative = false;
  const Char* digits = AfterSign(SkipBlanks(cursor, end), end, negative);
  // A digit or a point followed by a digit must come first, which keeps out inf and nan.
  if (digits == end) return false;
  if (!IsDigit(*digits) && !(*digits == '.' && digits + 1 < end && IsDigit(digits[1]))) return false;
  Float64 magnitude = 0.0;
  const auto [stop, error] = std::from_chars(digits, end, magnitude, std::chars_format::general);
  if (error != std::errc()) [[unlikely]] {
    if (error != std::errc::result_out_of_range || !OutOfRangeMagnitude(digits, stop, magnitude))
      return false;
  }
  value = negative ? -magnitude : magnitude;
  cursor = stop;
  return true;
}

// A base-10 integer with an optional sign; it ends at the first character that is not a digit (so a
// fraction ends at its point). Values beyond 64 bits saturate. Flattened, so that the conversion is
// compiled in place for base 10 rather than called.
[[gnu::flatten]] inline Bool ReadInteger(const Char*& cursor, const Char* end, Int64& value) {
  using namespace textnumbers;
  Bool negative = false;
  const Char* digits = AfterSign(SkipBlanks(cursor, end), end, negative);
  if (digits == end || !IsDigit(*digits)) return false;
  UInt64 magnitude = 0;
  const auto [stop, error] = std::from_chars(digits, end, magnitude);
  if (error == std::errc::result_out_of_range) [[unlikely]]
    magnitude = std::numeric_limits<UInt64>::max();
  constexpr auto kMost = UInt64(std::numeric_limits<Int64>::max());
  if (magnitude > kMost) [[unlikely]]
    magnitude = negative ? kMost + 1 : kMost;
  value = negative ? static_cast<Int64>(0 - magnitude) : static_cast<Int64>(magnitude);
  cursor = stop;
  return true;
}
