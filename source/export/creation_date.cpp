/*
 * Counts a date's day of the year from a table of days before each month, plus one after February
 * in leap years; an out-of-range month answers the day alone.
 */
#include "export/creation_date.h"

#include <array>

namespace {

Bool IsLeapYear(Int32 year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

Int32 DayOfYear(Int32 year, Int32 month, Int32 day) {
  constexpr std::array<Int32, 12> kDaysBefore = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (month < 1 || month > 12) return day;
  return kDaysBefore[month - 1] + day + (month > 2 && IsLeapYear(year) ? 1 : 0);
}
