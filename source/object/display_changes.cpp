#include "object/display_changes.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<Int32, 22> kDisplayOnlyIds{1006, 1005, 1100, 1202, 1201, 1204, 1203, 1205,
                                                1501, 1502, 1504, 1505, 1601, 1141, 1146, 1150,
                                                1221, 1222, 1223, 1148, 1149, 1144};

}  // namespace

Bool IsDisplayOnlyChange(Int32 id) {
  return std::find(kDisplayOnlyIds.begin(), kDisplayOnlyIds.end(), id) != kDisplayOnlyIds.end();
}
