// The 16-bit colour, edge and fade words of a splat as fractions of 65535.
#pragma once

#include <array>

#include "c4d.h"

namespace word_fraction_detail {

inline constexpr Float64 kInverse = 1.0 / 65535.0;

// One bit per word whose product with kInverse is not its quotient by 65535 (a few dozen words).
inline constexpr std::array<UInt64, 1024> kOffWords = [] {
  std::array<UInt64, 1024> off{};
  for (UInt32 word = 0; word < 65536; ++word)
    if (word * kInverse != word / 65535.0) off[word >> 6] |= UInt64{1} << (word & 63);
  return off;
}();

}  // namespace word_fraction_detail

// Exactly word / 65535.0, taken as a product (a division costs several times as much) but for the few
// words where the two differ.
inline Float64 WordFraction(UInt16 word) {
  using word_fraction_detail::kInverse;
  using word_fraction_detail::kOffWords;
  if ((kOffWords[word >> 6] >> (word & 63)) & 1) return word / 65535.0;
  return word * kInverse;
}
