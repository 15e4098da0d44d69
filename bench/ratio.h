// Pairs a benchmark with its baseline. The program runs every pair in rounds, the two sides one after
// the other (A B A B ...), and prints each pair's median ratio measured / baseline last, with its
// smallest and largest: a busy machine slows both sides of a round alike, and its outliers do not
// decide the median.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace benchratio {

struct Pair {
  std::string measured;
  std::string baseline;
};

// Rounds of every pair: SPARVO_BENCH_ROUNDS, at least (and by default) kMinimumRounds.
inline constexpr int kMinimumRounds = 5;

// Registers a pair at static initialisation; answers an unused value for that purpose.
int AddPair(const std::string& measured, const std::string& baseline);
const std::vector<Pair>& Pairs();

// Runs release after the last benchmark, before the program ends: what the benchmarks share (a scene,
// a drawing context) goes while the host it lives in is still whole.
void AtEnd(std::function<void()> release);

}  // namespace benchratio

#define BENCH_RATIO(measured, baseline) \
  static const int benchratio_pair_##measured##_##baseline = benchratio::AddPair(#measured, #baseline)
