// The 16-bit colour, edge and fade words of a splat as fractions of 65535.
#pragma once

#include "c4d.h"

namespace word_fraction_detail {

// 1 / 65535 = 1 / 65536 + 1 / 65536^2 + 1 / 65536^3 + ..., taken as the first three terms and the rest:
// the first part's product with a word is exact (three copies of the word's bits), so that the sum of
// the two products is rounded once, as the quotient is.
inline constexpr Float64 kHigh = 1.0 / 65536.0 + 1.0 / 4294967296.0 + 1.0 / 281474976710656.0;
inline constexpr Float64 kLow = (1.0 / 65535.0) / 281474976710656.0;

constexpr Float64 Fraction(UInt32 word) {
  return word * kHigh + word * kLow;
}

// The sum is the quotient for every word.
static_assert([] {
  for (UInt32 word = 0; word < 65536; ++word)
    if (Fraction(word) != word / 65535.0) return false;
  return true;
}());

}  // namespace word_fraction_detail

// Exactly word / 65535.0, taken as two products and a sum: a division costs several times as much.
inline Float64 WordFraction(UInt16 word) {
  return word_fraction_detail::Fraction(word);
}
