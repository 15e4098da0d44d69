// Interleaved pairs: a measured run and its baseline run one after the other, several times, and
// the median, least and greatest ratio of their times.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace benchratio {

struct Interleaved {
  double first = 0.0;  // ratio of the first pair (fresh memory, cold caches)
  double median = 0.0, min = 0.0, max = 0.0;
  double measuredSeconds = 0.0, baselineSeconds = 0.0;  // medians
};

inline double SecondsOf(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Runs measured and baseline alternately, repeats + 1 times each; the first pair is reported apart.
// `before`, when given, runs untimed before every run of either side, so that both start from the same
// state (fresh pages, say).
inline Interleaved RunInterleaved(const std::function<void()>& measured,
                                  const std::function<void()>& baseline, int repeats = 5,
                                  const std::function<void()>& before = {}) {
  const auto timed = [&](const std::function<void()>& run) {
    if (before) before();
    return SecondsOf(run);
  };
  Interleaved result;
  std::vector<double> ratios, m, b;
  for (int i = 0; i <= repeats; ++i) {
    const double tm = timed(measured);
    const double tb = timed(baseline);
    if (i == 0) {
      result.first = tm / tb;
      continue;
    }
    ratios.push_back(tm / tb);
    m.push_back(tm);
    b.push_back(tb);
  }
  result.median = MedianOf(ratios);
  result.min = *std::min_element(ratios.begin(), ratios.end());
  result.max = *std::max_element(ratios.begin(), ratios.end());
  result.measuredSeconds = MedianOf(m);
  result.baselineSeconds = MedianOf(b);
  return result;
}

inline void PrintInterleaved(const char* measured, const char* baseline, const Interleaved& r) {
  std::printf(
      "interleaved %s / %s: median %.3f (min %.3f, max %.3f; first run %.3f); %.4f s against %.4f s\n",
      measured, baseline, r.median, r.min, r.max, r.first, r.measuredSeconds, r.baselineSeconds);
}

}  // namespace benchratio
