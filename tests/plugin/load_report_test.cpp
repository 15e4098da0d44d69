// The console line of a point file that loaded in part or not at all.
#include "import/load_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LoadReportTest, EachEndOfAReadGivesItsLine) {
  struct Case {
    ReadOutcome outcome;
    Int64 stored;
    std::string line;
  };
  // Whether a line says "Loaded in part" or "Not loaded" follows the stored count: damaged at
  // point 141 with 140 stored is loaded in part, damaged at point 1 with 0 stored is not loaded. A
  // whole read gives no line while anything is stored, even when the file's count (0) differs from
  // the 3 stored, and a point-limit read with a count of 0 leaves out the "of" part.
  const std::vector<Case> cases{
      {{ReadEnd::kWhole, 1065}, 1065, ""},
      {{ReadEnd::kWhole, 0}, 3, ""},
      {{ReadEnd::kWhole, 12}, 0, "Not loaded : f.las : no points"},
      {{ReadEnd::kCannotOpen}, 0, "Not loaded : f.las : the file cannot be opened"},
      {{ReadEnd::kNotAPointFile}, 0, "Not loaded : f.las : not a point file"},
      {{ReadEnd::kDamaged, 213093, 1}, 0, "Not loaded : f.las : damaged at point 1 of 213093"},
      {{ReadEnd::kDamaged, 1065, 141},
       140,
       "Loaded in part : f.las : damaged at point 141 of 1065, 140 points read"},
      {{ReadEnd::kCutShort, 1065, 141},
       140,
       "Loaded in part : f.las : the file ends early, 140 of 1065 points read"},
      {{ReadEnd::kCutShort, 1065, 1}, 0, "Not loaded : f.las : the file ends early, 0 of 1065 points read"},
      {{ReadEnd::kPointLimit, 1065},
       1,
       "Loaded in part : f.las : stopped at the point limit (1181), 1 of 1065 points read"},
      {{ReadEnd::kPointLimit, 0},
       2,
       "Loaded in part : f.las : stopped at the point limit (1181), 2 points read"},
      {{ReadEnd::kOutOfMemory, 1065}, 0, "Not loaded : f.las : not enough memory, 0 of 1065 points read"},
  };
  // The expected line is streamed into the failure message, so a mismatch names its case.
  for (const Case& c : cases)
    EXPECT_EQ(LoadReportLine(String("f.las"), c.outcome, c.stored).GetStdString(), c.line) << c.line;
  // Reaching the point limit with no read outcome gives the not-loaded form, without counts.
  EXPECT_EQ(PointLimitReachedLine(String("g.xyz")).GetStdString(),
            "Not loaded : g.xyz : stopped at the point limit (1181)");
}

}  // namespace
