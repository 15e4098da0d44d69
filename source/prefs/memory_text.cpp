/*
 * Turns the host's kilobyte memory statistics into a whole-megabyte text, empty when the query
 * fails.
 */
#include "prefs/memory_text.h"

String BuildMemoryText() {
  BaseContainer stat;
  stat.SetInt32(MEMORYSTAT_TOTAL_KB, 1);
  if (!QueryMemoryStat(stat)) return String();
  constexpr Int32 kKilobytesPerMegabyte = 1024;
  // Integer division truncates, so 2047 KB shows as 1MB.
  const Int32 total = stat.GetInt32(MEMORYSTAT_TOTAL_KB) / kKilobytesPerMegabyte;
  const Int32 used = stat.GetInt32(MEMORYSTAT_USED_KB) / kKilobytesPerMegabyte;
  return String::IntToString(used) + "MB of " + String::IntToString(total) + "MB";
}
