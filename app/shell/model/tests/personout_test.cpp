// The person's lines keep the first standard output; what anything else of
// the process, or a program it starts, prints after goes to the log file.
#include "shellmodel/personout.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"
#include "nimbotest/text_client.h"

namespace {

// Runs body in a child whose standard output and error are a pipe; what
// came through the pipe, and the exit status.
std::string InChild(void (*body)(const std::string&), const std::string& log, int* status) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    body(log);
    fflush(nullptr);
    _exit(0);
  }
  close(fds[1]);
  nimbotest::TextReader out(fds[0]);
  out.WaitClosed(30000);
  close(fds[0]);
  waitpid(pid, status, 0);
  return out.All();
}

TEST(PersonOut, OnlyThePersonsLinesReachTheFirstStandardOutput) {
  nimbotest::TempDir tmp("personout");
  ASSERT_TRUE(tmp.ok());
  const std::string log = tmp.Write("stdout.txt", "earlier\n");
  int status = -1;
  const std::string shown = InChild(
      [](const std::string& file) {
        PersonPrintf("before %d", 1);
        std::string error;
        if (!PersonKeepTerminal(file, &error)) PersonLine("refused: " + error);
        PersonPrintf("for the person %d\n", 2);
        printf("a library's line\n");
        fflush(stdout);  // line by line, as the program has it
        fprintf(stderr, "a warning\n");
        if (system("echo a child line; echo its error >&2") != 0) PersonLine("no shell");
        PersonLine("for the person again");
      },
      log, &status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(shown, "before 1\nfor the person 2\nfor the person again\n");
  // Appended, in order, with a copy of the person's lines after the switch.
  EXPECT_EQ(nimbotest::ReadFile(log),
            "earlier\nfor the person 2\na library's line\na warning\na child line\nits error\n"
            "for the person again\n");
}

TEST(PersonOut, AFileThatCannotBeOpenedLeavesEverythingWhereItWas) {
  nimbotest::TempDir tmp("personout");
  ASSERT_TRUE(tmp.ok());
  int status = -1;
  const std::string shown = InChild(
      [](const std::string& file) {
        std::string error;
        if (!PersonKeepTerminal(file, &error)) PersonLine("refused: " + error);
        printf("a library's line\n");
        PersonLine("for the person");
      },
      tmp.Path("missing/stdout.txt"), &status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(shown, "refused: No such file or directory\na library's line\nfor the person\n");
}

}  // namespace
