// A subject and its reference timed in turns.
//
// Every round runs a batch of each, which goes first swapped from the round
// before, so both meet the same load, caches and processor clocks. The
// ratio is the median of the rounds' own ratios: a round that a busy machine
// stalls moves one ratio, not the figure, where totals timed apart (or
// summed) follow whatever ran beside them.
//
// Each side is a callable that returns its own measure of the batch (wall
// seconds, this thread's processor seconds, nanoseconds per call...), so it
// may leave its set-up and draining out; Seconds and ThreadCpuSeconds time a
// plain callable. Not thread-safe: one Turns per thread.
#ifndef NIMBOBENCH_TURNS_H
#define NIMBOBENCH_TURNS_H

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace nimbobench {

// The median of *values, which it sorts; 0 when there are none.
inline double MedianInPlace(std::vector<double>* values) {
  if (values->empty()) return 0;
  std::sort(values->begin(), values->end());
  const size_t n = values->size();
  return n % 2 ? (*values)[n / 2] : ((*values)[n / 2 - 1] + (*values)[n / 2]) / 2;
}

// The median of values; 0 when there are none.
inline double Median(std::vector<double> values) { return MedianInPlace(&values); }

// Wall seconds that n calls of f take.
template <class F>
double Seconds(F&& f, int n = 1) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; i++) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double ThreadCpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// This thread's processor seconds for n calls of f: a busy machine's waits
// for a processor stay out, which fall on either side unevenly.
template <class F>
double ThreadCpuSeconds(F&& f, int n = 1) {
  const double t0 = ThreadCpuNow();
  for (int i = 0; i < n; i++) f();
  return ThreadCpuNow() - t0;
}

class Turns {
 public:
  // referenceFirst: whether the first round runs the reference first.
  explicit Turns(bool referenceFirst = false) : referenceFirst_(referenceFirst) {}

  // One round of both; the subject's measure.
  template <class Subject, class Reference>
  double Round(Subject&& subject, Reference&& reference) {
    double mine = 0;
    double theirs = 0;
    if (referenceFirst_) {
      theirs = reference();
      mine = subject();
    } else {
      mine = subject();
      theirs = reference();
    }
    referenceFirst_ = !referenceFirst_;
    Add(mine, theirs);
    return mine;
  }

  // A round measured by the caller.
  void Add(double subject, double reference) {
    subject_.push_back(subject);
    reference_.push_back(reference);
    if (reference > 0) ratios_.push_back(subject / reference);
  }

  // Forgets the rounds so far (warm-up), keeping whose turn is first.
  void Clear() {
    subject_.clear();
    reference_.clear();
    ratios_.clear();
  }

  // Median over the rounds of subject / reference; 0 before any round with
  // a reference above 0.
  double Ratio() { return MedianInPlace(&ratios_); }
  // Median over the rounds of reference / subject (above 1: the subject is
  // faster, for times).
  double InverseRatio() {
    const double r = Ratio();
    return r > 0 ? 1 / r : 0;
  }
  double SubjectMedian() { return MedianOf(subject_); }
  double ReferenceMedian() { return MedianOf(reference_); }
  double SubjectTotal() const { return Total(subject_); }
  double ReferenceTotal() const { return Total(reference_); }
  size_t Rounds() const { return subject_.size(); }

 private:
  double MedianOf(const std::vector<double>& v) {
    scratch_.assign(v.begin(), v.end());
    return MedianInPlace(&scratch_);
  }
  static double Total(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return sum;
  }
  bool referenceFirst_;
  std::vector<double> subject_;
  std::vector<double> reference_;
  std::vector<double> ratios_;  // in no order: sorted for the median
  std::vector<double> scratch_;
};

// rounds rounds of subject and reference after warmUp rounds left out.
template <class Subject, class Reference>
Turns InTurns(int rounds, Subject&& subject, Reference&& reference, int warmUp = 0) {
  Turns turns;
  for (int i = 0; i < warmUp; i++) turns.Round(subject, reference);
  turns.Clear();
  for (int i = 0; i < rounds; i++) turns.Round(subject, reference);
  return turns;
}

}  // namespace nimbobench

#endif  // NIMBOBENCH_TURNS_H
