// Memory statistics from the operating system, in kilobytes.
#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include "c4d_general.h"
#include "host/hostctl.h"

namespace {

// Test settings: with g_fail every query fails, and fixed figures are returned instead of reading
// /proc.
std::optional<hostctl::MemoryFigures> g_fixedFigures;
Bool g_fail = false;

// The kilobytes of a "Name:  1234 kB" line of a /proc file.
std::optional<Int64> ReadKilobytes(const char* file, const std::string& name) {
  std::ifstream in(file);
  std::string key;
  Int64 value = 0;
  // Words are read one by one. After a word that isn't the wanted key, the rest of its line is
  // skipped, so "VmRSS:  2048 kB" yields 2048.
  while (in >> key) {
    if (key == name + ":" && in >> value) return value;
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return std::nullopt;
}

Int32 ClampToInt32(Int64 kilobytes) {
  // Negative counts become 0, and counts beyond the Int32 range become its maximum; for example,
  // 3000000000 gives 2147483647.
  return static_cast<Int32>(std::clamp<Int64>(kilobytes, 0, std::numeric_limits<Int32>::max()));
}

}  // namespace

Bool QueryMemoryStat(BaseContainer& stat) {
  if (g_fail) return false;
  if (g_fixedFigures) {
    stat.SetInt32(MEMORYSTAT_TOTAL_KB, g_fixedFigures->totalKb);
    stat.SetInt32(MEMORYSTAT_USED_KB, g_fixedFigures->usedKb);
    return true;
  }
  const std::optional<Int64> total = ReadKilobytes("/proc/meminfo", "MemTotal");
  const std::optional<Int64> used = ReadKilobytes("/proc/self/status", "VmRSS");
  // If either figure is missing, the container is left unchanged.
  if (!total || !used) return false;
  stat.SetInt32(MEMORYSTAT_TOTAL_KB, ClampToInt32(*total));
  stat.SetInt32(MEMORYSTAT_USED_KB, ClampToInt32(*used));
  return true;
}

namespace hostctl {

void SetMemoryFigures(std::optional<MemoryFigures> figures) {
  g_fixedFigures = figures;
}

void FailMemoryStatistics(Bool fail) {
  g_fail = fail;
}

}  // namespace hostctl
