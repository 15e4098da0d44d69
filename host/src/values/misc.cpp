/*
 * Supplies frame numbers from a time, a seeded pseudo-random generator with uniform and
 * bell-shaped draws, sRGB transfer-curve conversion of colors, and the millisecond timer and
 * calendar date. SetTimer and SetDate pin the timer and date to fixed values under one mutex.
 * GeGetTimer and GetDateTimeNow return those values while they are set and fall back to the steady
 * clock or the local time only while they are not.
 */
#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>

#include "c4d_misc.h"
#include "host/hostctl.h"
#include "host_internal.h"

Int32 BaseTime::GetFrame(Float fps) const {
  // The 1e-9 keeps a product that lands a hair below a whole frame on that frame: 0.29 s at 100
  // fps multiplies to 28.999999999999996, which becomes frame 29 instead of 28.
  return hostinternal::ClampToInteger<Int32>(std::floor(seconds_ * fps + 1e-9));
}

// The generator is SplitMix64: small, fast and the same on every machine.
void Random::Init(UInt32 seed) {
  state_ = 0x9E3779B97F4A7C15ull ^ seed;
}

UInt64 Random::Next() {
  UInt64 z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

Float Random::Get01() {
  // The top 53 bits exactly fill a double's mantissa, so scaling them by 2^-53 gives a value in
  // [0, 1) that never reaches 1.
  return static_cast<Float>(Next() >> 11) * 0x1.0p-53;
}

Float Random::Get11() {
  return Get01() * 2.0 - 1.0;
}

Float Random::GetG01() {
  // Mean of four uniform values: bell-shaped around 0.5 and never outside [0, 1].
  return (Get01() + Get01() + Get01() + Get01()) * 0.25;
}

Float Random::GetG11() {
  return GetG01() * 2.0 - 1.0;
}

namespace {

Float LinearToSrgb(Float v) {
  if (v <= 0.0031308) return v * 12.92;
  // 1.055 p - 0.055, written so that white stays exactly 1 (exports truncate channels times 255).
  const Float p = std::pow(v, 1.0 / 2.4);
  return p + 0.055 * (p - 1.0);
}
Float SrgbToLinear(Float v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

std::mutex g_clockMutex;
std::optional<Int32> g_fixedTimer;
std::optional<DateTime> g_fixedDate;
const auto g_start = std::chrono::steady_clock::now();

}  // namespace

Vector TransformColor(const Vector& color, COLORSPACETRANSFORMATION transformation) {
  switch (transformation) {
    case COLORSPACETRANSFORMATION::LINEAR_TO_SRGB:
      return {LinearToSrgb(color.x), LinearToSrgb(color.y), LinearToSrgb(color.z)};
    case COLORSPACETRANSFORMATION::SRGB_TO_LINEAR:
      return {SrgbToLinear(color.x), SrgbToLinear(color.y), SrgbToLinear(color.z)};
    case COLORSPACETRANSFORMATION::NONE:
      break;
  }
  return color;
}

Int32 GeGetTimer() {
  {
    const std::scoped_lock lock(g_clockMutex);
    if (g_fixedTimer) return *g_fixedTimer;
  }
  const auto elapsed = std::chrono::steady_clock::now() - g_start;
  return static_cast<Int32>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void GetDateTimeNow(DateTime& t) {
  {
    const std::scoped_lock lock(g_clockMutex);
    if (g_fixedDate) {
      t = *g_fixedDate;
      return;
    }
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0, so they are shifted by 1900 and 1 to give
  // calendar values.
  t = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

// Goes through GetDateTimeNow, so a date fixed by SetDate is answered here too.
void GetDateNow(Int32& year, Int32& month, Int32& day) {
  DateTime t;
  GetDateTimeNow(t);
  year = t.year;
  month = t.month;
  day = t.day;
}

namespace hostctl {

void SetTimer(std::optional<Int32> milliseconds) {
  const std::scoped_lock lock(g_clockMutex);
  g_fixedTimer = milliseconds;
}

void SetDate(std::optional<DateTime> date) {
  const std::scoped_lock lock(g_clockMutex);
  g_fixedDate = date;
}

}  // namespace hostctl
