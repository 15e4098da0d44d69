#include "prefs/version_compare.h"

#include <cmath>
#include <cstdlib>
#include <limits>

Int32 VersionHundredths(const char* text) {
  if (!text) return 0;
  const double hundredths = std::strtod(text, nullptr) * 100.0;
  // Only values inside the Int32 range may be converted: "nan", "inf" or "1e300" are answers too.
  constexpr double kAboveMax = 2147483648.0;
  constexpr double kBelowMin = -2147483649.0;
  if (std::isnan(hundredths)) return 0;
  if (hundredths >= kAboveMax) return std::numeric_limits<Int32>::max();
  if (hundredths <= kBelowMin) return std::numeric_limits<Int32>::min();
  return static_cast<Int32>(hundredths);
}

Bool IsNewerVersion(const char* reply, const char* installed) {
  return static_cast<float>(VersionHundredths(reply)) > static_cast<float>(VersionHundredths(installed));
}
