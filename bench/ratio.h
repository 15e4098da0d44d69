// Pairs a benchmark with its baseline; after the run the program prints measured / baseline.
#pragma once

#include <string>
#include <vector>

namespace benchratio {

struct Pair {
  std::string measured;
  std::string baseline;
};

// Registers a pair at static initialisation; answers an unused value for that purpose.
int AddPair(const std::string& measured, const std::string& baseline);
const std::vector<Pair>& Pairs();

}  // namespace benchratio

#define BENCH_RATIO(measured, baseline) \
  static const int benchratio_pair_##measured = benchratio::AddPair(#measured, #baseline)
