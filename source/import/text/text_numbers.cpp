#include "import/text/text_numbers.h"

namespace {

using textnumbers::AfterSign;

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

namespace textnumbers {

Bool OutOfRangeMagnitude(const Char* digits, const Char* stop, Float64& magnitude) {
  if (!IsBelowOne(digits, stop)) return false;
  magnitude = 0.0;
  return true;
}

}  // namespace textnumbers
