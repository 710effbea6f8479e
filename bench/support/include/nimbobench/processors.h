// A thread moved over the processors it may run on, one per round.
//
// On a shared or virtual machine the processors do not run alike: one whose
// neighbour is busy runs memory-bound work far slower and plain arithmetic
// a little slower, so a ratio of the two kinds follows the processor that
// the scheduler happened to give the program. A subject and its reference
// timed in turns on one processor per round, the rounds going over all of
// them, give a median that the draw of one processor moves little.
//
// Not thread-safe: one per thread. The thread's former set is given back at
// the end; threads it starts in between inherit its one processor, so start
// a subject's threads before the first round.
#ifndef NIMBOBENCH_PROCESSORS_H
#define NIMBOBENCH_PROCESSORS_H

#include <sched.h>

#include <cstddef>
#include <vector>

namespace nimbobench {

class ProcessorTurns {
 public:
  ProcessorTurns() {
    CPU_ZERO(&allowed_);
    if (sched_getaffinity(0, sizeof allowed_, &allowed_) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
      if (CPU_ISSET(cpu, &allowed_)) cpus_.push_back(cpu);
  }
  ~ProcessorTurns() {
    if (moved_) sched_setaffinity(0, sizeof allowed_, &allowed_);
  }
  ProcessorTurns(const ProcessorTurns&) = delete;
  ProcessorTurns& operator=(const ProcessorTurns&) = delete;

  // Pins the thread to the next processor of its set; the processor, or -1
  // when it cannot be pinned (it stays where it was).
  int Next() {
    if (cpus_.empty()) return -1;
    const int cpu = cpus_[next_++ % cpus_.size()];
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) return -1;
    moved_ = true;
    return cpu;
  }

  // The processors the thread might run on at the start.
  const std::vector<int>& Processors() const { return cpus_; }

 private:
  cpu_set_t allowed_;
  std::vector<int> cpus_;
  size_t next_ = 0;
  bool moved_ = false;
};

// Pins the calling thread to the next processor of the set it had at its
// first call, for good: a benchmark of one thread's work that calls it at
// its start runs each repetition on the next processor, and the median of
// the repetitions goes over them.
inline int NextProcessor() {
  static thread_local ProcessorTurns turns;
  return turns.Next();
}

}  // namespace nimbobench

#endif  // NIMBOBENCH_PROCESSORS_H
