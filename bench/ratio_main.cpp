#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "ratio.h"

namespace benchratio {

namespace {
std::vector<Pair>& PairList() {
  static std::vector<Pair> pairs;
  return pairs;
}
}  // namespace

int AddPair(const std::string& measured, const std::string& baseline) {
  PairList().push_back({measured, baseline});
  return 0;
}

const std::vector<Pair>& Pairs() {
  return PairList();
}

}  // namespace benchratio

namespace {

// Keeps the console output and remembers the time per iteration of every run: the median of the
// repetitions where a benchmark repeats (a busy machine's outliers then do not decide the ratio), else
// its last run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians_.contains(name))
        seconds_[name] = run.GetAdjustedRealTime();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_.insert(name);
        seconds_[name] = run.GetAdjustedRealTime();
      }
    }
  }
  void PrintRatios() const {
    for (const benchratio::Pair& pair : benchratio::Pairs()) {
      const auto m = seconds_.find(pair.measured);
      const auto b = seconds_.find(pair.baseline);
      if (m == seconds_.end() || b == seconds_.end() || b->second <= 0) continue;
      const bool ofMedians = medians_.contains(pair.measured) && medians_.contains(pair.baseline);
      std::printf("ratio %s / %s = %.3f%s\n", pair.measured.c_str(), pair.baseline.c_str(),
                  m->second / b->second, ofMedians ? " (medians)" : "");
    }
  }

 private:
  std::map<std::string, double> seconds_;
  std::set<std::string> medians_;  // benchmarks whose time is the median of their repetitions
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
