// Ratio counters taken from medians.
//
// A rule adds a counter to the rows of one benchmark: its metric divided by
// the same metric of a reference benchmark that ran earlier with the same
// arguments. Under --benchmark_repetitions only the median rows get it (the
// target's median over the reference's median); a single run is its own
// median. Both the console and the --benchmark_out file see the counters, so
// scripts/run-bench reads them from the JSON output.
//
// Use bench::RunWithRatios(argc, argv) in place of the usual main body.
#ifndef NIMBO_BENCH_BENCH_RATIO_H
#define NIMBO_BENCH_BENCH_RATIO_H

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bench {

struct RatioRule {
  std::string target;     // function name of the rows that get the counter
  std::string reference;  // function name of the reference rows
  std::string counter;    // the counter's name
  std::string metric;     // "items_per_second", "real_time" or a counter's name
  bool invert;            // reference / target (for times: above 1 = target faster)
};

class Ratios {
 public:
  static Ratios& Get() {
    static Ratios* r = new Ratios();
    return *r;
  }
  void Add(RatioRule rule) {
    std::lock_guard<std::mutex> g(mu_);
    rules_.push_back(std::move(rule));
  }
  // Stores the median rows and adds the ratio counters to those of targets.
  void Apply(std::vector<benchmark::BenchmarkReporter::Run>* runs) {
    std::lock_guard<std::mutex> g(mu_);
    for (benchmark::BenchmarkReporter::Run& run : *runs) {
      if (run.error_occurred || !IsMedian(run)) continue;
      const std::string fn = run.run_name.function_name;
      const std::string key = Key(run);
      medians_[fn][key] = Values(run);
      for (const RatioRule& rule : rules_) {
        if (rule.target != fn) continue;
        auto ref = medians_.find(rule.reference);
        if (ref == medians_.end()) continue;
        auto row = ref->second.find(key);
        if (row == ref->second.end()) continue;
        double mine = Value(medians_[fn][key], rule.metric);
        double theirs = Value(row->second, rule.metric);
        double num = rule.invert ? theirs : mine;
        double den = rule.invert ? mine : theirs;
        if (den > 0) run.counters[rule.counter] = benchmark::Counter(num / den);
      }
    }
  }
  // The stored median of a row, for benchmarks that print tables of their own.
  double Median(const std::string& function, const std::string& key, const std::string& metric) {
    std::lock_guard<std::mutex> g(mu_);
    auto f = medians_.find(function);
    if (f == medians_.end()) return 0;
    auto row = f->second.find(key);
    return row == f->second.end() ? 0 : Value(row->second, metric);
  }

 private:
  using Row = std::map<std::string, double>;
  static bool IsMedian(const benchmark::BenchmarkReporter::Run& run) {
    if (run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate)
      return run.aggregate_name == "median";
    return run.repetitions <= 1;
  }
  static std::string Key(const benchmark::BenchmarkReporter::Run& run) {
    return run.run_name.args + "|" + run.run_name.threads;
  }
  static Row Values(const benchmark::BenchmarkReporter::Run& run) {
    Row row;
    for (const auto& c : run.counters) row[c.first] = c.second.value;
    row["real_time"] = run.GetAdjustedRealTime();
    return row;
  }
  static double Value(const Row& row, const std::string& metric) {
    auto it = row.find(metric);
    return it == row.end() ? 0 : it->second;
  }
  std::mutex mu_;
  std::vector<RatioRule> rules_;
  std::map<std::string, std::map<std::string, Row>> medians_;
};

template <class Base>
class RatioReporter : public Base {
 public:
  using Base::Base;
  void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
    std::vector<benchmark::BenchmarkReporter::Run> copy = runs;
    Ratios::Get().Apply(&copy);
    Base::ReportRuns(copy);
  }
};

inline void AddRatio(const std::string& target, const std::string& reference,
                     const std::string& counter, const std::string& metric, bool invert = false) {
  Ratios::Get().Add(RatioRule{target, reference, counter, metric, invert});
}

// The value of --name=value among the arguments, or empty.
inline std::string FlagValue(int argc, char** argv, const char* name) {
  const std::string prefix = std::string("--") + name + "=";
  std::string value;
  for (int i = 1; i < argc; i++)
    if (strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) value = argv[i] + prefix.size();
  return value;
}

// Initialises the library, runs the benchmarks with the ratio reporters and
// shuts down; the process's exit code. between runs after Initialize, before
// the benchmarks (the platform's start, for instance).
template <class F>
int RunWithRatios(int argc, char** argv, F between) {
  const std::string tabular = FlagValue(argc, argv, "benchmark_counters_tabular");
  const std::string color = FlagValue(argc, argv, "benchmark_color");
  const std::string out = FlagValue(argc, argv, "benchmark_out");
  const std::string format = FlagValue(argc, argv, "benchmark_out_format");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int opts = benchmark::ConsoleReporter::OO_None;
  if (tabular == "true" || tabular == "1" || tabular == "yes") opts |= benchmark::ConsoleReporter::OO_Tabular;
  const bool colorOn = color == "true" || color == "1" || color == "yes" ||
                       ((color.empty() || color == "auto") && isatty(STDOUT_FILENO));
  if (colorOn) opts |= benchmark::ConsoleReporter::OO_Color;
  RatioReporter<benchmark::ConsoleReporter> display(
      static_cast<benchmark::ConsoleReporter::OutputOptions>(opts));
  std::unique_ptr<benchmark::BenchmarkReporter> file;
  if (!out.empty()) {
    if (format == "console")
      file.reset(new RatioReporter<benchmark::ConsoleReporter>(benchmark::ConsoleReporter::OO_None));
    else
      file.reset(new RatioReporter<benchmark::JSONReporter>());
  }
  int rc = between();
  if (rc != 0) return rc;
  benchmark::RunSpecifiedBenchmarks(&display, file.get());
  benchmark::Shutdown();
  return 0;
}

inline int RunWithRatios(int argc, char** argv) {
  return RunWithRatios(argc, argv, [] { return 0; });
}

}  // namespace bench

#endif  // NIMBO_BENCH_BENCH_RATIO_H
