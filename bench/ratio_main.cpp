#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ratio.h"

namespace benchratio {

namespace {
std::vector<Pair>& PairList() {
  static std::vector<Pair> pairs;
  return pairs;
}
std::vector<std::function<void()>>& Releases() {
  static std::vector<std::function<void()>> releases;
  return releases;
}
}  // namespace

void AtEnd(std::function<void()> release) {
  Releases().push_back(std::move(release));
}

int AddPair(const std::string& measured, const std::string& baseline) {
  PairList().push_back({measured, baseline});
  return 0;
}

const std::vector<Pair>& Pairs() {
  return PairList();
}

}  // namespace benchratio

namespace {

// The figures of one run of a benchmark: seconds per iteration and its counters.
struct RunFigures {
  double seconds = 0.0;
  std::map<std::string, double> counters;
};

// Keeps the console output and the figures of the last run of every benchmark.
class RoundReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations <= 0 || run.error_occurred) continue;
      RunFigures& figures = last_[run.run_name.function_name];
      figures.seconds = run.GetAdjustedRealTime();
      figures.counters.clear();
      for (const auto& [name, counter] : run.counters)
        figures.counters[name] = counter.value;
    }
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : last_)
      names.push_back(entry.first);
    return names;
  }
  // The figures of the benchmark's last run, taken away; false when it did not run since.
  bool Take(const std::string& name, RunFigures& figures) {
    const auto it = last_.find(name);
    if (it == last_.end()) return false;
    figures = it->second;
    last_.erase(it);
    return true;
  }

 private:
  std::map<std::string, RunFigures> last_;
};

struct Spread {
  double median = 0.0, min = 0.0, max = 0.0;
};

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
  return {median, values.front(), values.back()};
}

int Rounds() {
  const char* text = std::getenv("SPARVO_BENCH_ROUNDS");
  return std::max(benchratio::kMinimumRounds, text ? std::atoi(text) : 0);
}

// A benchmark's full name is its function's name, then its settings after slashes.
std::string Only(const std::string& name) {
  return "^" + name + "(/.*)?$";
}

// Runs one benchmark once; false when it did not run (filtered out on the command line, or failed).
bool RunOnce(RoundReporter& reporter, const std::string& name, RunFigures& figures) {
  benchmark::RunSpecifiedBenchmarks(&reporter, Only(name));
  return reporter.Take(name, figures) && figures.seconds > 0.0;
}

// What every pair and every counter gave over the rounds.
struct Results {
  std::vector<std::vector<double>> ratios;                                     // per pair
  std::map<std::string, std::map<std::string, std::vector<double>>> counters;  // benchmark, counter

  void AddCounters(const std::string& name, const RunFigures& figures) {
    for (const auto& [counter, value] : figures.counters)
      counters[name][counter].push_back(value);
  }
};

void PrintResults(const Results& results) {
  std::printf("\n");
  for (const auto& [name, named] : results.counters) {
    for (const auto& [counter, values] : named) {
      const Spread s = SpreadOf(values);
      std::printf("figure %s %s median %.4g min %.4g max %.4g (%zu runs)\n", name.c_str(), counter.c_str(),
                  s.median, s.min, s.max, values.size());
    }
  }
  const std::vector<benchratio::Pair>& pairs = benchratio::Pairs();
  for (size_t p = 0; p < pairs.size(); ++p) {
    const std::vector<double>& ratios = results.ratios[p];
    if (ratios.empty()) continue;
    const Spread s = SpreadOf(ratios);
    std::printf("ratio %s / %s median %.3f min %.3f max %.3f (%zu interleaved pairs)\n",
                pairs[p].measured.c_str(), pairs[p].baseline.c_str(), s.median, s.min, s.max, ratios.size());
  }
}

// A filter that matches every benchmark but these.
std::string AllBut(const std::set<std::string>& names) {
  std::string filter = "-^(";
  for (const std::string& name : names)
    filter += (filter.size() > 3 ? "|" : "") + name;
  return filter + ")(/.*)?$";
}

}  // namespace

// --benchmark_filter=TEXT runs the pairs with TEXT in a name, or, when no pair has it, the other
// benchmarks whose names match it once; without it every pair runs, and then every benchmark outside
// the pairs once.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string filter = benchmark::GetBenchmarkFilter();
  const bool everything = filter.empty() || filter == "." || filter == "all";
  RoundReporter reporter;
  Results results;
  const std::vector<benchratio::Pair>& pairs = benchratio::Pairs();
  results.ratios.resize(pairs.size());
  std::set<std::string> paired;
  for (const benchratio::Pair& pair : pairs)
    paired.insert({pair.measured, pair.baseline});

  const int rounds = Rounds();
  for (int round = 0; round < rounds; ++round) {
    for (size_t p = 0; p < pairs.size(); ++p) {
      const benchratio::Pair& pair = pairs[p];
      const bool wanted = everything || pair.measured.find(filter) != std::string::npos ||
                          pair.baseline.find(filter) != std::string::npos;
      RunFigures measured, baseline;
      if (!wanted || !RunOnce(reporter, pair.measured, measured) ||
          !RunOnce(reporter, pair.baseline, baseline))
        continue;
      results.ratios[p].push_back(measured.seconds / baseline.seconds);
      results.AddCounters(pair.measured, measured);
      results.AddCounters(pair.baseline, baseline);
    }
  }
  // A filter that names no pair runs the benchmarks outside the pairs that it matches.
  const bool pairWanted = std::any_of(paired.begin(), paired.end(), [&](const std::string& name) {
    return name.find(filter) != std::string::npos;
  });
  if (everything || !pairWanted) {
    benchmark::RunSpecifiedBenchmarks(&reporter, everything ? AllBut(paired) : filter);
    for (const std::string& name : reporter.Names()) {
      RunFigures figures;
      if (reporter.Take(name, figures)) results.AddCounters(name, figures);
    }
  }
  PrintResults(results);
  for (auto release = benchratio::Releases().rbegin(); release != benchratio::Releases().rend(); ++release)
    (*release)();
  benchmark::Shutdown();
  return 0;
}
