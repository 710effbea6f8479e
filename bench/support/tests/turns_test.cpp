#include "nimbobench/turns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sides that log when they run and return their next scripted measure.
struct Side {
  std::string name;
  std::vector<double> measures;
  std::string* log;
  size_t next = 0;
  double operator()() {
    *log += name;
    return measures.at(next++);
  }
};

TEST(Turns, SwapsWhichSideGoesFirstEveryRound) {
  std::string log;
  Side subject{"s", {1, 1, 1, 1}, &log};
  Side reference{"r", {1, 1, 1, 1}, &log};
  nimbobench::Turns turns;
  for (int i = 0; i < 4; i++) turns.Round(std::ref(subject), std::ref(reference));
  EXPECT_EQ(log, "srrssrrs");

  log.clear();
  subject.next = reference.next = 0;
  nimbobench::Turns referenceFirst(true);
  for (int i = 0; i < 2; i++) referenceFirst.Round(std::ref(subject), std::ref(reference));
  EXPECT_EQ(log, "rssr");
}

// A round that other load stalls on one side moves its own ratio only: the
// figure is the median of the rounds' ratios, not the ratio of the totals.
TEST(Turns, OneStalledRoundLeavesTheRatio) {
  std::string log;
  Side subject{"s", {2, 2, 50, 2, 2}, &log};
  Side reference{"r", {1, 1, 1, 1, 1}, &log};
  nimbobench::Turns turns = nimbobench::InTurns(5, std::ref(subject), std::ref(reference));
  EXPECT_DOUBLE_EQ(turns.Ratio(), 2.0);
  EXPECT_DOUBLE_EQ(turns.InverseRatio(), 0.5);
  EXPECT_DOUBLE_EQ(turns.SubjectMedian(), 2.0);
  EXPECT_DOUBLE_EQ(turns.SubjectTotal(), 58.0);
  EXPECT_DOUBLE_EQ(turns.ReferenceTotal(), 5.0);
  EXPECT_EQ(turns.Rounds(), 5u);
}

TEST(Turns, WarmUpRoundsAndEmptyReferencesStayOutOfTheRatio) {
  std::string log;
  // The warm-up's cold round (9 against 1) and a round whose reference
  // measured nothing are left out; the order goes on alternating after it.
  Side subject{"s", {9, 3, 4, 3}, &log};
  Side reference{"r", {1, 1, 0, 1}, &log};
  nimbobench::Turns turns = nimbobench::InTurns(3, std::ref(subject), std::ref(reference), 1);
  EXPECT_EQ(log, "srrssrrs");
  EXPECT_EQ(turns.Rounds(), 3u);
  EXPECT_DOUBLE_EQ(turns.Ratio(), 3.0);
  EXPECT_DOUBLE_EQ(nimbobench::Turns().Ratio(), 0.0);
}

TEST(Turns, MedianOfAnEvenCountIsTheMeanOfTheMiddleTwo) {
  EXPECT_DOUBLE_EQ(nimbobench::Median({4, 1, 3, 2}), 2.5);
  EXPECT_DOUBLE_EQ(nimbobench::Median({7}), 7.0);
  EXPECT_DOUBLE_EQ(nimbobench::Median({}), 0.0);
}

}  // namespace
