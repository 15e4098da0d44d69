/*
 * Scans a GeoKey directory for the file's geographic code. It reads only whole four-number keys
 * within both the announced count and the numbers present, trying the key ids in turn.
 */
#include "import/las/geo_key_code.h"

#include <algorithm>
#include <optional>

namespace {

constexpr size_t kHeadNumbers = 4;
constexpr size_t kNumbersPerKey = 4;

std::optional<UInt16> FirstValueOf(std::span<const UInt16> keys, UInt16 keyId) {
  for (size_t k = 0; k + kNumbersPerKey <= keys.size(); k += kNumbersPerKey)
    if (keys[k] == keyId) return keys[k + 3];
  return std::nullopt;
}

}  // namespace

UInt16 FindGeoCode(std::span<const UInt16> directory) {
  if (directory.size() < kHeadNumbers) return 0;
  const size_t announced = directory[3];
  // With 4 announced keys but 13 numbers, held is (13 - 4) / 4 = 2, so only two keys are read.
  const size_t held = (directory.size() - kHeadNumbers) / kNumbersPerKey;
  const std::span<const UInt16> keys =
      directory.subspan(kHeadNumbers, std::min(announced, held) * kNumbersPerKey);
  for (const UInt16 keyId : {kGeoKeyGeodeticDatum, kGeoKeyGeographicType}) {
    const std::optional<UInt16> value = FirstValueOf(keys, keyId);
    if (value && *value != 0) return *value;
  }
  return FirstValueOf(keys, kGeoKeyProjectedType).value_or(0);
}
