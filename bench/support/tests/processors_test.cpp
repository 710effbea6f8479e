#include "nimbobench/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> Allowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> out;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return out;
  for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
    if (CPU_ISSET(cpu, &set)) out.push_back(cpu);
  return out;
}

// Every round runs where Next() said, the rounds go over the whole set in
// its order and start again, and the thread gets its set back at the end.
TEST(ProcessorTurns, GoesOverEveryAllowedProcessorAndGivesTheSetBack) {
  const std::vector<int> before = Allowed();
  ASSERT_FALSE(before.empty());
  {
    nimbobench::ProcessorTurns turns;
    EXPECT_EQ(turns.Processors(), before);
    std::vector<int> visited;
    for (size_t i = 0; i < before.size() + 1; i++) {
      const int cpu = turns.Next();
      ASSERT_NE(cpu, -1);
      EXPECT_EQ(sched_getcpu(), cpu);
      EXPECT_EQ(Allowed(), std::vector<int>{cpu});
      visited.push_back(cpu);
    }
    std::vector<int> expected = before;
    expected.push_back(before.front());
    EXPECT_EQ(visited, expected);
  }
  EXPECT_EQ(Allowed(), before);
}

// The per-thread turns keep the set the thread had at its first call.
TEST(ProcessorTurns, NextProcessorGoesOnFromTheLastCall) {
  const std::vector<int> before = Allowed();
  std::vector<int> visited;
  std::thread([&] {
    for (size_t i = 0; i < 2 * before.size(); i++) visited.push_back(nimbobench::NextProcessor());
  }).join();
  std::vector<int> expected = before;
  expected.insert(expected.end(), before.begin(), before.end());
  EXPECT_EQ(visited, expected);
}

}  // namespace
