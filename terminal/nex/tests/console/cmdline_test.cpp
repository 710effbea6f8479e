#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "log/log_capture.h"
#include "nex/nexinit.h"
#include "nex/nextelnet.h"
#include "nexlog/nextelnet_internal.h"

namespace {

struct Arg {
  EmNexCmdArgKind kind;
  intptr_t value;
  const char* text;
};

struct Row {
  const char* line;
  const char* name;
  std::vector<Arg> args;
};

TEST(CmdLine, SplitsNamesAndArguments) {
  const Row rows[] = {
      {"show", "show", {}},
      {"show(1, \"a b\", 'x')",
       "show",
       {{emNexArgNumber, 1, nullptr}, {emNexArgQuoted, 0, "a b"}, {emNexArgChar, 'x', nullptr}}},
      {"f 12 -3 0x1f abc",
       "f",
       {{emNexArgNumber, 12, nullptr},
        {emNexArgNumber, -3, nullptr},
        {emNexArgNumber, 0, nullptr},
        {emNexArgWord, 0, "abc"}}},
      {"f\t7,,8)", "f", {{emNexArgNumber, 7, nullptr}, {emNexArgNumber, 8, nullptr}}},
      {"f 12abc +5", "f", {{emNexArgNumber, 12, nullptr}, {emNexArgNumber, 5, nullptr}}},
      {"f -0 0", "f", {{emNexArgWord, 0, "-0"}, {emNexArgNumber, 0, nullptr}}},
      {"f\"x,y\"'z'", "f", {{emNexArgQuoted, 0, "x,y"}, {emNexArgChar, 'z', nullptr}}},
      {"f \"\" 1", "f", {{emNexArgQuoted, 0, ""}, {emNexArgNumber, 1, nullptr}}},
      {"f '' 2", "f", {{emNexArgNumber, 2, nullptr}}},
      {"f ' '", "f", {{emNexArgChar, ' ', nullptr}}},
  };
  for (const Row& r : rows) {
    TNexCmdLine* line = new TNexCmdLine();
    ASSERT_EQ(NexCmdLineParse(r.line, static_cast<u32>(strlen(r.line)), line), emNexParseOk)
        << r.line;
    EXPECT_STREQ(line->pchName, r.name) << r.line;
    ASSERT_EQ(line->dwArgNum, r.args.size()) << r.line;
    for (size_t i = 0; i < r.args.size(); i++) {
      EXPECT_EQ(line->atArg[i].emKind, r.args[i].kind) << r.line << " #" << i;
      if (r.args[i].text != nullptr) {
        EXPECT_STREQ(line->atArg[i].pchText, r.args[i].text) << r.line << " #" << i;
      } else {
        EXPECT_EQ(line->atArg[i].nValue, r.args[i].value) << r.line << " #" << i;
      }
    }
    delete line;
  }
}

TEST(CmdLine, QuoteErrorsAndTheTenArgumentLimit) {
  const char* bad[] = {"f 'ab'", "f \"open", "f '", "f 'a", "f x \"y"};
  TNexCmdLine* line = new TNexCmdLine();
  for (const char* b : bad) {
    EXPECT_EQ(NexCmdLineParse(b, static_cast<u32>(strlen(b)), line), emNexParseInputError) << b;
  }
  // After the tenth argument the rest is not looked at, an open quote included.
  const char* many = "f 1 2 3 4 5 6 7 8 9 10 11 \"open";
  ASSERT_EQ(NexCmdLineParse(many, static_cast<u32>(strlen(many)), line), emNexParseOk);
  EXPECT_EQ(line->dwArgNum, 10u);
  EXPECT_EQ(line->atArg[9].nValue, 10);
  // A line is taken up to 511 characters.
  std::string longLine = "f " + std::string(600, '9');
  ASSERT_EQ(NexCmdLineParse(longLine.c_str(), static_cast<u32>(longLine.size()), line),
            emNexParseOk);
  EXPECT_EQ(strlen(line->atArg[0].pchText), 509u);
  delete line;
}

TEST(CmdLine, BindingFollowsTheArgumentTypes) {
  TNexCmdLine* line = new TNexCmdLine();
  const char* text = "f 5 \"txt\" word 'c'";
  ASSERT_EQ(NexCmdLineParse(text, static_cast<u32>(strlen(text)), line), emNexParseOk);
  uintptr_t v[NEX_CMD_ARG_MAX];
  u32 bad = 0;
  ASSERT_TRUE(NexCmdArgsBind(*line, "nssn", v, &bad));
  EXPECT_EQ(v[0], 5u);
  EXPECT_STREQ(reinterpret_cast<const char*>(v[1]), "txt");
  EXPECT_STREQ(reinterpret_cast<const char*>(v[2]), "word");
  EXPECT_EQ(v[3], static_cast<uintptr_t>('c'));
  EXPECT_EQ(v[4], 0u);

  EXPECT_FALSE(NexCmdArgsBind(*line, nullptr, v, &bad));  // numbers only: "txt" is refused
  EXPECT_EQ(bad, 2u);
  EXPECT_EQ(v[0], 0u);
  EXPECT_FALSE(NexCmdArgsBind(*line, "s", v, &bad));  // 5 is no text
  EXPECT_EQ(bad, 1u);
  EXPECT_FALSE(NexCmdArgsBind(*line, "nsss", v, &bad));  // a character is no text
  EXPECT_EQ(bad, 4u);
  delete line;
}

s32 Nothing() { return 0; }

// The typed registration takes what the console can call with machine words
// and refuses, at compile time, what it cannot.
static_assert(kNexCmdShape<void>, "no arguments, nothing returned");
static_assert(kNexCmdShape<s32, const char*, u32, u8, EmNexCmdRun>, "words, texts and enums");
static_assert(!kNexCmdShape<void, std::string>, "a class is not a word");
static_assert(!kNexCmdShape<void, double>, "a floating value does not travel in a word");
static_assert(!kNexCmdShape<std::string>, "nor is a class result");
static_assert(!kNexCmdShape<void, int, int, int, int, int, int, int, int, int, int, int>,
              "at most ten arguments");

TEST(CmdTable, RegistrationLimits) {
  LogSession log;
  ASSERT_TRUE(log.ok());
  LogCapture capture;
  NexRegCommand(nullptr, &Nothing, "x");
  NexRegCommand(std::string(40, 'n').c_str(), &Nothing,
                std::string(250, 'u').c_str());
  EXPECT_EQ(NexCmdRun(std::string(31, 'n').c_str(), 31), emNexRunDone);
  EXPECT_TRUE(capture.Has("Return value: 0\n"));
  NexWholeHelp();
  std::string help = capture.Text();
  EXPECT_NE(
      help.find("Command: " + std::string(31, 'n') + "\nUsage:\n  " + std::string(199, 'u') + "\n"),
      std::string::npos);

  while (NexUserCmdCount() < NEX_CMD_TABLE_SIZE) {
    NexRegCommand("filler", &Nothing, "");
  }
  NexRegCommand("the1025th", &Nothing, "");
  EXPECT_EQ(NexUserCmdCount(), static_cast<u32>(NEX_CMD_TABLE_SIZE));
  capture.Clear();
  EXPECT_EQ(NexCmdRun("the1025th", 9), emNexRunUnknown);
  EXPECT_TRUE(capture.Has("function 'the1025th' doesn't exist!\n"));

  // Inner commands are entered once however often the platform starts.
  NexRegInnerCommands();
  u32 inner = NexInnerCmdCount();
  NexRegInnerCommands();
  EXPECT_EQ(NexInnerCmdCount(), inner);
  EXPECT_GE(inner, 38u);
}

TEST(CmdTable, BuiltInNamesComeFirst) {
  LogSession log;
  ASSERT_TRUE(log.ok());
  LogCapture capture;
  EXPECT_EQ(NexCmdRun("bye", 3), emNexRunBye);
  EXPECT_EQ(NexCmdRun("nexinhelp", 9), emNexRunDone);
  EXPECT_TRUE(capture.Has("Nex_Linux Inner Help Menu:\n\n"));
  EXPECT_EQ(NexCmdRun("f 'ab'", 6), emNexRunInputError);
  EXPECT_TRUE(capture.Has("input error.\n"));
}

}  // namespace
