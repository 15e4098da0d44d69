/*
 * Turns how the reading of a point file ended into its console line: Reason words the outcome, and
 * LoadReportLine adds the path and "Loaded in part" or "Not loaded", depending on whether points
 * were stored. For a whole load with points it answers an empty string, so no line is printed.
 */
#include "import/load_report.h"

namespace {

String Count(UInt64 value) {
  return String::IntToString(static_cast<Int64>(value));
}

// "N of M points read", or "N points read" where the file counts no points of its own.
String PointsRead(Int64 stored, UInt64 total) {
  return String::IntToString(stored) + (total > 0 ? " of " + Count(total) : String()) + " points read";
}

String Reason(const ReadOutcome& outcome, Int64 stored) {
  switch (outcome.end) {
    case ReadEnd::kCannotOpen:
      return "the file cannot be opened";
    case ReadEnd::kNotAPointFile:
      return "not a point file";
    case ReadEnd::kDamaged:
      // The total is already named here, so the points read go without it: failedAt 7, total 10
      // and stored 6 give "damaged at point 7 of 10, 6 points read".
      return "damaged at point " + Count(outcome.failedAt) + " of " + Count(outcome.total) +
             (stored > 0 ? ", " + PointsRead(stored, 0) : String());
    case ReadEnd::kCutShort:
      return "the file ends early, " + PointsRead(stored, outcome.total);
    case ReadEnd::kPointLimit:
      return "stopped at the point limit (1181), " + PointsRead(stored, outcome.total);
    case ReadEnd::kOutOfMemory:
      return "not enough memory, " + PointsRead(stored, outcome.total);
    case ReadEnd::kWhole:
      break;
  }
  // A whole read that stored nothing still gets the reason "no points"; one with points gives an
  // empty reason, and so no line.
  return stored > 0 ? String() : String("no points");
}

}  // namespace

String LoadReportLine(const String& path, const ReadOutcome& outcome, Int64 stored) {
  const String reason = Reason(outcome, stored);
  if (reason.IsEmpty()) return reason;
  return (stored > 0 ? "Loaded in part : " : "Not loaded : ") + path + " : " + reason;
}

String PointLimitReachedLine(const String& path) {
  return "Not loaded : " + path + " : stopped at the point limit (1181)";
}
