// Small host services: random numbers, colour-space transforms, timer, date and time values.
#pragma once

#include "c4d_types.h"

// The host's deterministic random generator.
class Random {
 public:
  void Init(UInt32 seed);
  // Uniform in [0, 1).
  Float Get01();
  // Uniform in [-1, 1).
  Float Get11();
  // Bell-shaped around 0.5, within [0, 1].
  Float GetG01();
  // Bell-shaped around 0, within [-1, 1].
  Float GetG11();

 private:
  UInt64 Next();
  UInt64 state_ = 0;
};

enum class COLORSPACETRANSFORMATION : Int32 { NONE = 0, LINEAR_TO_SRGB = 1, SRGB_TO_LINEAR = 2 };

// Converts a colour between linear light and sRGB with the standard transfer functions.
Vector TransformColor(const Vector& color, COLORSPACETRANSFORMATION transformation);

// Milliseconds since the host started (tests may set it).
Int32 GeGetTimer();

struct DateTime {
  Int32 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// The current local date and time (tests may set it).
void GetDateTimeNow(DateTime& t);
void GetDateNow(Int32& year, Int32& month, Int32& day);

// A point in time of a document.
class BaseTime {
 public:
  constexpr BaseTime() = default;
  constexpr explicit BaseTime(Float seconds) : seconds_(seconds) {}
  constexpr BaseTime(Float frame, Float fps) : seconds_(fps != 0.0 ? frame / fps : 0.0) {}
  constexpr Float Get() const { return seconds_; }
  // The frame at this time; clamped to the Int32 range (0 for a time that is not a number).
  Int32 GetFrame(Float fps) const;
  constexpr bool operator==(const BaseTime&) const = default;

 private:
  Float seconds_ = 0.0;
};
