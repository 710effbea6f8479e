// The stack's standard output: standard output until a file is named, that
// file (emptied, private) after, whole pieces from every task.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nex/nexvos.h"
#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"

namespace {

class StackStdout : public testing::Test {
 protected:
  // The chosen file is process-wide state and lies in tmp_, which goes away with the fixture, so
  // output must leave it first.
  void TearDown() override { NexStdoutSetFile(nullptr); }
  nimbotest::TempDir tmp_{"nexstdout"};
};

TEST_F(StackStdout, GoesToTheNamedFileUntilStandardOutputIsNamedAgain) {
  ASSERT_TRUE(tmp_.ok());
  const std::string file = tmp_.Write("stdout.txt", "from an earlier run\n");
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  const std::string fresh = tmp_.Path("fresh.txt");
  struct Step {
    const char* name;  // null: standard output; else a file of tmp_
    bool ok;
    const char* line;
  } const steps[] = {
      {"stdout.txt", true, "to the file %d\n"},
      {"missing/x.txt", false, "still to the file %d\n"},
      {nullptr, true, "to standard output %d\n"},
      {"fresh.txt", true, "to a new file %d\n"},
  };
  testing::internal::CaptureStdout();
  int n = 0;
  for (const Step& s : steps) {
    EXPECT_EQ(NexStdoutSetFile(s.name != nullptr ? tmp_.Path(s.name).c_str() : nullptr), s.ok ? TRUE : FALSE)
        << (s.name != nullptr ? s.name : "standard output");
    NexStdoutPrintf(s.line, ++n);
  }
  NexStdoutSetFile(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to standard output 3\n");
  EXPECT_EQ(nimbotest::ReadFile(file), "to the file 1\nstill to the file 2\n");
  EXPECT_EQ(nimbotest::ReadFile(fresh), "to a new file 4\n");
  struct stat st {};
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StackStdout, PiecesOfManyTasksStayWhole) {
  ASSERT_TRUE(tmp_.ok());
  const std::string file = tmp_.Path("stdout.txt");
  ASSERT_EQ(NexStdoutSetFile(file.c_str()), TRUE);
  constexpr int kTasks = 4;
  constexpr int kLines = 500;
  std::vector<std::thread> tasks;
  for (int t = 0; t < kTasks; t++)
    tasks.emplace_back([t] {
      // Each task has its own letter and length (task 1 writes 150 times 'b'), so a piece broken
      // into by another task matches no expected line.
      const std::string filler(100 + t * 50, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; i++) NexStdoutPrintf("%d %s %d\n", t, filler.c_str(), i);
    });
  // The tasks must end before the target changes, or their remaining lines would go to standard
  // output.
  for (std::thread& t : tasks) t.join();
  ASSERT_EQ(NexStdoutSetFile(nullptr), TRUE);
  const std::string text = nimbotest::ReadFile(file);
  std::set<std::string> expected;
  for (int t = 0; t < kTasks; t++)
    for (int i = 0; i < kLines; i++)
      expected.insert(std::to_string(t) + " " + std::string(100 + t * 50, static_cast<char>('a' + t)) + " " +
                      std::to_string(i));
  std::set<std::string> got;
  size_t lines = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    // Must be fatal: npos + 1 wraps to 0, and the loop would start over without end.
    ASSERT_NE(end, std::string::npos);
    got.insert(text.substr(at, end - at));
    lines++;
    at = end + 1;
  }
  // Both checks are needed. The count of 2000 catches a line written twice, which the set would
  // hide, and the set catches a lost or damaged one.
  EXPECT_EQ(lines, expected.size());
  EXPECT_EQ(got, expected);
}

}  // namespace
