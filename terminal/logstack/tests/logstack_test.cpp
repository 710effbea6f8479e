// The log stack in local mode: console lines and colours, the module filter
// and its commands, the file writer with its rolling files and modes, and
// the event record.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <regex>
#include <thread>

#include <log4cplus/helpers/timehelper.h>
#include <log4cplus/layout.h>
#include <log4cplus/mdc.h>

#include "logstack/logappender.h"
#include "logstack/logstack.h"
#include "logstack_test_util.h"
#include "nex/nexclock.h"
#include "nex/nexinit.h"
#include "nex/nexmsg.h"
#include "nimbotest/threads.h"

namespace {

using logtest::Console;
using logtest::Eventually;

// App id given to the file writer. FileParam starts the writer under it, and the tests use the
// same id to read its queue length, to post records to it directly and to ask whether it still
// runs, so the uses have to agree.
constexpr u16 kFileApp = 300;
constexpr u32 kSmallSize = 204800;  // the smallest size log4cplus rolls at
// This bounds what AllFiles can see: a test that counts its own lines must write less than the
// current file and 50 backups hold, or its oldest lines are rolled away before the count.
constexpr u32 kBackups = 50;

// Set up once by LogStackEnv and shared by the whole run, so lines of earlier tests stay in the
// files. Tests therefore search for texts of their own rather than for exact file contents.
logtest::TempDir* g_pDir = nullptr;
std::string g_strPath;

// Starts the platform without the log stack. A test that calls NexQuit has to call this and then
// LogStackInit again before it ends, because later tests and the final TearDown count on a running
// platform.
bool StartPlatform() {
  TNexInitParam p;
  NexInitParamSetDefault(&p);
  p.dwMaxNodes = 16;
  return NexInitEx(&p) == TRUE;
}

// Parameters for local mode with the file writer. Fields not set here keep the defaults of
// TLogStackInitParam. The small roll size lets a test fill more than 50 files with about 11 MB of
// lines.
TLogStackInitParam FileParam(const std::string& strPath) {
  TLogStackInitParam t;
  t.wFileAppId = kFileApp;
  t.strLogFile = strPath;
  t.dwMaxFileSize = kSmallSize;
  t.dwMaxBackupIndex = kBackups;
  return t;
}

// Starts the platform and the log stack once, before the first test, and stops them after the
// last. The tests share this one stack, so module switches and the file output switch carry over
// from one test to the next.
class LogStackEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(StartPlatform());
    g_pDir = new logtest::TempDir();
    ASSERT_FALSE(g_pDir->path().empty());
    // The directories root and log are named here but not made: LogStackInit has to create them,
    // and the rolling test later checks that both came out with mode 0700.
    g_strPath = g_pDir->path() + "/root/log/mtlog.txt";
    ASSERT_TRUE(LogStackInit(FileParam(g_strPath)));
  }
  void TearDown() override {
    // The quit comes before the delete because the file writer ends with the platform and its file
    // lies inside this directory.
    NexQuit();
    delete g_pDir;
  }
};
// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership of the environment and deletes it, so nothing here may do so.
const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new LogStackEnv);

// Backup 1 is the file rolled most recently; higher numbers are older. AllFiles therefore counts
// down from 50 to 1 and ends with the current file to get the lines in the order they were
// written.
std::string Backup(int n) { return g_strPath + "." + std::to_string(n); }

// The current file and every backup, newest last.
std::string AllFiles() {
  std::string all;
  for (int i = static_cast<int>(kBackups); i >= 1; i--) all += logtest::ReadFile(Backup(i));
  return all + logtest::ReadFile(g_strPath);
}

// Logs a marker line (warn) under the tag and waits until the writer wrote it.
bool SyncFile(const std::string& tag) {
  // The number makes each marker new within the process, so a marker left by an earlier call
  // cannot end the wait too soon. A search for sync-marker-1 would also match sync-marker-10, but
  // that one is written later, so it does no harm.
  static std::atomic<int> s_seq{0};
  const std::string marker = "sync-marker-" + std::to_string(++s_seq);
  // A refused line, for example under an unregistered tag, would never reach the file, so the call
  // fails at once instead of waiting for the time limit.
  if (!LogStackWarn(tag, marker)) return false;
  // The file may roll between the writing of the marker and this read, which moves the marker to
  // backup 1, so both places are searched. Tests take the marker's arrival as the sign that lines
  // logged before it have been dealt with.
  return Eventually([&] {
    return logtest::ReadFile(g_strPath).find(marker) != std::string::npos ||
           logtest::ReadFile(Backup(1)).find(marker) != std::string::npos;
  });
}

TEST(LogStack, TheLoggingLibrarysWorkersAreNamedNotCalledAfterTheProgram) {
  // A task takes its name as it starts: the names settle once every task runs.
  std::vector<std::string> names;
  // The lambda overwrites names on each try, so the checks below and their failure messages use
  // the last snapshot taken, whether or not the names settled.
  const bool settled = Eventually([&] {
    names = nimbotest::ThreadNames(getpid());
    return nimbotest::OnlyTheMainThreadHasItsName(names);
  });
  EXPECT_TRUE(settled) << nimbotest::NameList(names);
  EXPECT_EQ(std::count(names.begin(), names.end(), "LogPoolWorker"), 1) << nimbotest::NameList(names);
}

TEST(LogStack, LinesOfUnregisteredTagsGoNowhere) {
  LogStackRegModule("MDL_KNOWN");
  LogStackSetFileOutput(1);
  Console c;
  EXPECT_EQ(0, LogStackWarn("MDL_NEVER_REGISTERED", "ghost line"));
  EXPECT_EQ(0, LogStackError("", "ghost line"));
  EXPECT_EQ(1, LogStackWarn("MDL_KNOWN", "known line"));
  // Waiting for a later line makes the absence checks meaningful: had the ghost lines been queued,
  // they would have been ahead of the marker.
  ASSERT_TRUE(SyncFile("MDL_KNOWN"));
  EXPECT_TRUE(c.Has("known line"));
  EXPECT_FALSE(c.Has("ghost line"));
  EXPECT_EQ(std::string::npos, AllFiles().find("ghost line"));
  // A tag nobody registered reads as switched off for both levels, so callers that ask first skip
  // the work of building the line.
  EXPECT_TRUE(LogStackIsDebugShielded("MDL_NEVER_REGISTERED"));
  EXPECT_FALSE(LogStackIsInfoOn("MDL_NEVER_REGISTERED"));
}

TEST(LogStack, ConsoleShowsWarnAndErrorAtOnceAndInfoAndDebugBySwitch) {
  // A module's switches last as long as the process: each run of the test
  // takes a module of its own, registered here for the first time.
  static int s_runs = 0;
  // The first run uses MDL_CONSOLE and the second MDL_CONSOLE2. The name has to stay within 20
  // characters, because the pattern below pads it with 20 - tag.size() spaces and that subtraction
  // is unsigned.
  const std::string tag = "MDL_CONSOLE" + (s_runs++ == 0 ? std::string() : std::to_string(s_runs));
  LogStackRegModule(tag);
  Console c;
  LogStackError(tag, "line-e1");
  LogStackWarn(tag, "line-w1");
  LogStackInfo(tag, "line-i1");
  LogStackDebug(tag, "line-d1");
  // A newly registered module shows errors and warnings and hides info and debug until its
  // switches are turned on. The console is read straight after the calls, with no wait, because
  // these lines are printed before the call returns.
  EXPECT_TRUE(c.Has("line-e1"));
  EXPECT_TRUE(c.Has("line-w1"));
  EXPECT_FALSE(c.Has("line-i1"));
  EXPECT_FALSE(c.Has("line-d1"));
  EXPECT_FALSE(LogStackIsInfoOn(tag));
  EXPECT_TRUE(LogStackIsDebugShielded(tag));

  lclogon(tag.c_str());
  lcdbgon(tag.c_str());
  EXPECT_TRUE(LogStackIsInfoOn(tag));
  EXPECT_FALSE(LogStackIsDebugShielded(tag));
  LogStackInfo(tag, "line-i2");
  LogStackDebug(tag, "line-d2");

  struct Row {
    const char* text;
    const char* colour;
    const char* level;
  };
  // The lines line-i1 and line-d1 have no row because they were logged before the switches were
  // on. Level names are padded to five characters, hence the space after WARN and INFO.
  const Row rows[] = {
      {"line-e1", "\x1b[0;32;31m", "ERROR"},
      {"line-w1", "\x1b[0;33m", "WARN "},
      {"line-i2", "\x1b[0;32;32m", "INFO "},
      {"line-d2", "\x1b[1;30m", "DEBUG"},
  };
  for (const Row& r : rows) {
    const std::regex re(std::string("^") + r.colour + "\\[" + tag + std::string(20 - tag.size(), ' ') +
                        "\\] \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} "
                        "\\[[^\\]]+\\] " +
                        r.level + " - " + r.text + "\n\x1b\\[0m$");
    bool found = false;
    for (const std::string& l : c.Lines()) found = found || std::regex_match(l, re);
    EXPECT_TRUE(found) << r.text << " in\n" << c.Text();
  }
}

TEST(LogStack, TagsAreCutToTwentyCharacters) {
  // This tag has 26 characters. The layout drops the first six, MDL_A_, and shows
  // VERY_LONG_MODULE_TAG. The cut concerns the printed name: the line is still accepted under the
  // full tag, as the return value of 1 shows.
  const std::string tag = "MDL_A_VERY_LONG_MODULE_TAG";
  LogStackRegModule(tag);
  Console c;
  EXPECT_EQ(1, LogStackWarn(tag, "long-tag-line"));
  // The pattern layout keeps the last 20 characters of a longer name.
  EXPECT_TRUE(c.Has("[VERY_LONG_MODULE_TAG] ")) << c.Text();
}

TEST(LogStack, LongLinesAreCutOnTheConsoleAndKeptInTheFile) {
  const std::string tag = "MDL_LONGLINE";
  LogStackRegModule(tag);
  LogStackSetFileOutput(1);
  Console c;
  // The message is 8010 characters long, ten of prefix and 8000 of filler, so it is too long for
  // one console line but must come through whole in the file.
  const std::string text = "long-line-" + std::string(8000, 'L');
  ASSERT_EQ(1, LogStackWarn(tag, text));
  std::string shown;
  for (const std::string& l : c.Lines())
    if (l.find("long-line-") != std::string::npos) shown = l;
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(static_cast<size_t>(NEX_LOG_LINE_MAX - 1), shown.size());
  // The cut is made in the message and not at the end of the line: three fill characters, the
  // newline and the four-byte colour reset make up the last eight. Without the reset the terminal
  // would stay in the warning colour.
  EXPECT_EQ("LLL\n\x1b[0m", shown.substr(shown.size() - 8));
  ASSERT_TRUE(SyncFile(tag));
  // The newline directly after the text shows that the file holds all 8010 characters.
  EXPECT_NE(std::string::npos, AllFiles().find(text + "\n"));
}

TEST(LogStack, ConsoleCommandsSwitchModulesAndRefuseBadArguments) {
  LogStackRegModule("MDL_CMD");
  LogStackRegModule("MDL_CMD2");
  Console c;
  struct Row {
    const char* line;
    const char* answer;  // part of the printed answer; "" = no error line
  };
  // A bare word and a quoted one both count as text, while a number is refused by its argument
  // position before the command looks at modules. The remaining rows cover missing arguments,
  // empty ones, an unknown module and an unknown level.
  const Row refusals[] = {
      {"lclogon 5", "argument 1 of 'lclogon' must be a text."},
      {"lcdbgoff 7", "argument 1 of 'lcdbgoff' must be a text."},
      {"lclogon MDL_NOPE", "[error]logger not reged!\n"},
      {"lcdbgon \"MDL_NOPE\"", "[error]logger not reged!\n"},
      {"lcloglvl 5 info", "argument 1 of 'lcloglvl' must be a text."},
      {"lcloglvl MDL_CMD 3", "argument 2 of 'lcloglvl' must be a text."},
      {"lcloglvl", "[error]logger or loglevel is null!\n"},
      {"lcloglvl MDL_CMD", "[error]logger or loglevel is null!\n"},
      {"lcloglvl \"\" info", "[error]logger or loglevel is empty!\n"},
      {"lcloglvl MDL_CMD \"\"", "[error]logger or loglevel is empty!\n"},
      {"lcloglvl MDL_NOPE info", "[error]logger not reged!\n"},
      {"lcloglvl MDL_CMD debug", "[error]loglevel can only be error,warn or info!\n"},
  };
  // Info is switched on first so that a refused command which still changed the level would show
  // up as info being off. The rows share this state and nothing resets it between them.
  lclogon("MDL_CMD");
  for (const Row& r : refusals) {
    EXPECT_NE(std::string::npos, c.Run(r.line).find(r.answer)) << r.line;
    EXPECT_TRUE(LogStackIsInfoOn("MDL_CMD")) << r.line << " changed the level";
  }

  EXPECT_NE(std::string::npos, c.Run("lcloglvl MDL_CMD warn").find("Return value: 0"));
  EXPECT_FALSE(LogStackIsInfoOn("MDL_CMD"));
  // Clearing first keeps the two checks below to the lines logged under the new level.
  c.Clear();
  LogStackInfo("MDL_CMD", "hidden-by-warn");
  LogStackWarn("MDL_CMD", "shown-warn");
  EXPECT_FALSE(c.Has("hidden-by-warn"));
  EXPECT_TRUE(c.Has("shown-warn"));
  c.Run("lcloglvl MDL_CMD info");
  EXPECT_TRUE(LogStackIsInfoOn("MDL_CMD"));
  // The word noshield is accepted as a level too, although the refusal text does not list it. Info
  // was on just before, so this check shows that it turns info off.
  c.Run("lcloglvl MDL_CMD noshield");
  EXPECT_FALSE(LogStackIsInfoOn("MDL_CMD"));

  // Without an argument the command applies to the registered modules as a whole, so both test
  // modules must follow it.
  c.Run("lclogon");
  EXPECT_TRUE(LogStackIsInfoOn("MDL_CMD"));
  EXPECT_TRUE(LogStackIsInfoOn("MDL_CMD2"));
  c.Run("lclogoff");
  EXPECT_FALSE(LogStackIsInfoOn("MDL_CMD"));
  EXPECT_FALSE(LogStackIsInfoOn("MDL_CMD2"));
  c.Clear();
  LogStackInfo("MDL_CMD2", "hidden-after-lclogoff");
  EXPECT_FALSE(c.Has("hidden-after-lclogoff"));

  c.Run("lcdbgon");
  EXPECT_FALSE(LogStackIsDebugShielded("MDL_CMD"));
  EXPECT_FALSE(LogStackIsDebugShielded("MDL_CMD2"));
  // With a name the command touches that module alone: MDL_CMD2 keeps the debug output that the
  // call without a name gave it.
  c.Run("lcdbgoff MDL_CMD");
  EXPECT_TRUE(LogStackIsDebugShielded("MDL_CMD"));
  EXPECT_FALSE(LogStackIsDebugShielded("MDL_CMD2"));

  const std::string loggers = c.Run("lcshowloggers");
  // The newline belongs to the search text. Without it the entry MDL_CMD2 would also satisfy the
  // search for MDL_CMD.
  EXPECT_NE(std::string::npos, loggers.find("MDL_CMD\n"));
  EXPECT_NE(std::string::npos, loggers.find("MDL_CMD2\n"));
}

TEST(LogStack, HelpAndOsdListings) {
  Console c;
  // The help texts are compared to the letter, uneven spacing included, so a tidied help line has
  // to be changed here as well. Their order is not checked.
  const std::string help = c.Run("lcloghelp");
  for (const char* l : {
           "lcshowloggers:   show the module name of MT\n",
           "lclogon:   open INFO log,  1: open all modules,  lclogon   2: open one module, like    "
           "lclogon  MDL_MTH323 \n",
           "lclogoff:  close INFO log, 1: close all module,  lclogoff  2: close one module, like   "
           "lclogoff MDL_MTH323 \n",
           "lcdbgon:   open DEBUG log,  1: open all modules,  lcdbgon   2: open one module, like  "
           "lcdbgon  MDL_MTH323 \n",
           "lcdbgoff:  close DEBUG log, 1: close all modules, lcdbgoff  2: close one module, like "
           "lcdbgoff MDL_MTH323 \n",
           "lcprintfon:   show printf log\n", "lcprintfoff:  hide printf log\n",
           "lcshowosdloggers:   show the module name of OSD \n"}) {
    EXPECT_NE(std::string::npos, help.find(l)) << l;
  }
  const std::string osd = c.Run("lcshowosdloggers");
  EXPECT_NE(std::string::npos, osd.find("osdlog 0 : close all modules \n "));
  EXPECT_NE(std::string::npos, osd.find("osdlog 10 : OSD_SETTING \n "));
}

TEST(LogStack, SecondInitKeepsAppendersAndCommands) {
  // The second start must report success and yet do nothing: the command count stays the same, a
  // line still appears once and not twice, and the other path is not created.
  const u32 commands = NexUserCmdCount();
  logtest::TempDir other;
  TLogStackInitParam t;
  t.strLogFile = other.path() + "/other/mtlog.txt";
  EXPECT_TRUE(LogStackInit(t));
  EXPECT_EQ(commands, NexUserCmdCount());
  EXPECT_TRUE(LogStackIsInited());
  LogStackRegModule("MDL_TWICE");
  Console c;
  LogStackWarn("MDL_TWICE", "once-only-line");
  EXPECT_EQ(1u, c.Count("once-only-line"));
  EXPECT_FALSE(logtest::Exists(t.strLogFile));
}

TEST(LogStack, FileGetsWhatItsFilterLetsThroughOnceOutputIsOn) {
  const std::string tag = "MDL_FILE";
  LogStackRegModule(tag);
  // The output switch belongs to the whole stack and not to a module, so a test that reads the
  // file sets it on for itself instead of relying on what the previous test left.
  LogStackSetFileOutput(0);
  Console c;
  LogStackWarn(tag, "while-output-off");
  EXPECT_TRUE(c.Has("while-output-off"));
  LogStackSetFileOutput(1);
  // The console is set to the opposite of the file filter, debug on and info off. The file must
  // still take the info line and leave out the debug line, which shows that the module switches do
  // not steer it.
  lcdbgon(tag.c_str());
  lclogoff(tag.c_str());
  LogStackError(tag, "file-error");
  LogStackWarn(tag, "file-warn");
  LogStackInfo(tag, "file-info-console-off");
  LogStackDebug(tag, "file-debug");
  ASSERT_TRUE(SyncFile(tag));
  const std::string all = AllFiles();
  EXPECT_EQ(std::string::npos, all.find("while-output-off"));
  EXPECT_EQ(std::string::npos, all.find("file-debug"));
  EXPECT_TRUE(c.Has("file-debug"));
  EXPECT_FALSE(c.Has("file-info-console-off"));
  EXPECT_NE(std::string::npos, all.find("file-info-console-off"));
  // MDL_FILE has 8 characters, so 12 spaces fill the name up to the 20 of the layout.
  const std::regex re(
      "\\[MDL_FILE {12}\\] \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} \\[[^\\]]+\\] "
      "ERROR - file-error\n");
  EXPECT_TRUE(std::regex_search(all, re));
  EXPECT_NE(std::string::npos, all.find("WARN  - file-warn\n"));

  // Lines that skip the console reach the file all the same.
  LogStackWrite(tag, LOGSTACK_LEVEL_ERROR, "file-only-error", FALSE);
  ASSERT_TRUE(SyncFile(tag));
  EXPECT_NE(std::string::npos, AllFiles().find("ERROR - file-only-error"));
  EXPECT_FALSE(c.Has("file-only-error"));
}

TEST(LogStack, FileLineCarriesTheTimeItWasLogged) {
  const std::string tag = "MDL_TIME";
  LogStackRegModule(tag);
  LogStackSetFileOutput(1);
  // The fields count as the C library does: years from 1900, so 101 here, and months from 0, so 1
  // is February. With tm_isdst at -1, mktime works out daylight saving itself, and the expected
  // local time holds in any time zone.
  tm t{};
  t.tm_year = 2001 - 1900;
  t.tm_mon = 1;
  t.tm_mday = 3;
  t.tm_hour = 4;
  t.tm_min = 5;
  t.tm_sec = 6;
  t.tm_isdst = -1;
  // Whole seconds become nanoseconds and 789 ms are added, which the layout prints as ,789.
  const int64_t wall = static_cast<int64_t>(mktime(&t)) * 1000000000LL + 789000000LL;
  {
    // The manual clock is in force for this one call. The writer may well get to the line after
    // the block has ended, so the time has to travel with the line instead of being read at
    // writing. The clock is declared first so that it outlives the scope object that points to it.
    nex::ManualClock clock(1, wall);
    nex::ScopedClock scoped(&clock);
    LogStackWarn(tag, "stamped-line");
  }
  ASSERT_TRUE(SyncFile(tag));
  EXPECT_NE(std::string::npos, AllFiles().find("2001/02/03 04:05:06,789 "));
}

TEST(LogStack, RollsAtTheSizeAndKeepsFiftyBackupsAsPrivateFiles) {
  const std::string tag = "MDL_ROLL";
  LogStackRegModule(tag);
  LogStackSetFileOutput(1);
  const u32 drops = LogStackFileDropCount();
  const std::string big(8000, 'r');
  // 52 files' worth of lines; the console does not show them (info, off).
  const int lines = static_cast<int>(52 * kSmallSize / 8000 + 40);
  for (int i = 0; i < lines; i++) {
    // Logging is held back while 1000 or more lines wait. Otherwise the loop could outrun the
    // writer, lines would be dropped, and the unchanged drop count checked below would not hold.
    ASSERT_TRUE(Eventually([] { return logtest::Waiting(kFileApp) < 1000; }));
    LogStackInfo(tag, big);
  }
  ASSERT_TRUE(SyncFile(tag));
  EXPECT_EQ(drops, LogStackFileDropCount());
  for (int i = 1; i <= static_cast<int>(kBackups); i++) {
    ASSERT_TRUE(logtest::Exists(Backup(i))) << i;
    // A file rolls once a line has taken it past the limit, so a finished backup is larger than
    // 204800 bytes by less than one line. The 8200 leaves room for a message of 8000 characters
    // with its prefix.
    EXPECT_LE(logtest::FileSize(Backup(i)), static_cast<long>(kSmallSize) + 8200) << i;
    EXPECT_GT(logtest::FileSize(Backup(i)), static_cast<long>(kSmallSize)) << i;
  }
  EXPECT_FALSE(logtest::Exists(Backup(static_cast<int>(kBackups) + 1)));
  for (const std::string& f : {g_strPath, Backup(1), Backup(25), Backup(50)}) {
    EXPECT_EQ(0600u, logtest::FileMode(f)) << f;
  }
  EXPECT_EQ(0700u, logtest::FileMode(g_pDir->path() + "/root/log"));
  EXPECT_EQ(0700u, logtest::FileMode(g_pDir->path() + "/root"));
}

TEST(LogStack, PrepareFileNarrowsModesAndRefusesLinks) {
  logtest::TempDir d;
  const std::string dir = d.path() + "/logs";
  ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
  // mkdir and open apply the umask, which could already have narrowed the modes. Setting them
  // again makes sure that the directory starts at 0755 and the file at 0644, so the narrowing seen
  // below is the work of LogStackPrepareFile.
  chmod(dir.c_str(), 0755);
  const std::string file = dir + "/a.txt";
  int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  fchmod(fd, 0644);
  close(fd);
  EXPECT_TRUE(LogStackPrepareFile(file));
  EXPECT_EQ(0700u, logtest::FileMode(dir));
  EXPECT_EQ(0600u, logtest::FileMode(file));

  // Here neither the directories nor the file exist: the call makes both levels and the file, with
  // the narrow modes from the start.
  EXPECT_TRUE(LogStackPrepareFile(d.path() + "/new/deeper/b.txt"));
  EXPECT_EQ(0700u, logtest::FileMode(d.path() + "/new"));
  EXPECT_EQ(0700u, logtest::FileMode(d.path() + "/new/deeper"));
  EXPECT_EQ(0600u, logtest::FileMode(d.path() + "/new/deeper/b.txt"));

  const std::string link = dir + "/link.txt";
  ASSERT_EQ(0, symlink(file.c_str(), link.c_str()));
  // The link points to a file that was accepted a moment ago, so it is the link itself that is
  // refused. The next three cases are a path without a file name, an empty path and a path whose
  // parent is a file.
  EXPECT_FALSE(LogStackPrepareFile(link));
  EXPECT_FALSE(LogStackPrepareFile(dir + "/"));
  EXPECT_FALSE(LogStackPrepareFile(""));
  EXPECT_FALSE(LogStackPrepareFile(file + "/under-a-file.txt"));
}

// Builds an event with fixed values for thread, time, source file and line, so a test states just
// the name, level and text it cares about. The context of a record comes from the encode call and
// not from the ndc text given here.
log4cplus::spi::InternalLoggingEvent Event(const std::string& logger, u32 level,
                                           const std::string& text) {
  return log4cplus::spi::InternalLoggingEvent(
      logger, static_cast<log4cplus::LogLevel>(level), "ndc-text",
      log4cplus::MappedDiagnosticContextMap(), text, "thread-7", "thread-7",
      log4cplus::helpers::time_from_parts(1000000000, 123456), "", -1);
}

TEST(LogStackRecord, RoundTripsAndCutsTheMessageToFit) {
  std::unique_ptr<char[]> buf(new char[LOGSTACK_RECORD_MAX]);
  u32 len = LogStackEncodeRecord(Event("MDL_REC", 30000, "hello"), "ctx", buf.get());
  TLogEventRecord r;
  ASSERT_TRUE(LogStackDecodeRecord(reinterpret_cast<const u8*>(buf.get()), len, &r));
  EXPECT_EQ("MDL_REC", r.strLogger);
  EXPECT_EQ(30000u, r.dwLevel);
  EXPECT_EQ("ctx", r.strContext);
  EXPECT_EQ("hello", r.strMessage);
  EXPECT_EQ("thread-7", r.strThread);
  EXPECT_EQ(1000000000u, r.dwSeconds);
  EXPECT_EQ(123456u, r.dwMicros);
  EXPECT_EQ("", r.strFile);
  EXPECT_EQ(-1, r.nLine);
  // Field 1 is the logger name: its length, then its bytes, in network order.
  EXPECT_EQ(0, memcmp(buf.get(), "\0\0\0\x07MDL_REC\0\0\x75\x30", 15));

  // A message of 20000 characters does not fit, so the encoder shortens it and still produces a
  // record that decodes. The check for nothing but the letter m shows that the kept part is a
  // plain prefix of the message.
  len = LogStackEncodeRecord(Event("MDL_REC", 20000, std::string(20000, 'm')), "", buf.get());
  EXPECT_LE(len, LOGSTACK_RECORD_MAX);
  ASSERT_TRUE(LogStackDecodeRecord(reinterpret_cast<const u8*>(buf.get()), len, &r));
  EXPECT_GT(r.strMessage.size(), 16000u);
  EXPECT_EQ(std::string(r.strMessage.size(), 'm'), r.strMessage);
}

// The writer's own line formatting gives what log4cplus's PatternLayout of
// the same pattern gives: names shorter, as long as and longer than 20,
// every level (named or not), times across seconds, minutes and years.
TEST(LogStackRecord, WriterLinesMatchThePatternLayout) {
  log4cplus::PatternLayout layout(LOGSTACK_LAYOUT);
  // The names have 0, 1, 9, 20 and 30 characters, so padding, an exact fit and cutting from the
  // left are all covered.
  const std::string names[] = {"", "A", "MDL_BENCH", std::string(20, 'n'),
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"};
  const int levels[] = {0, 10000, 20000, 30000, 40000, 50000, 60000, 12345, 70000};
  // The microseconds lie on both sides of a millisecond step, such as 999 and 1000. The last two
  // times are the final second of 2023 and the first of 2024 in UTC, which would expose a date
  // kept from the previous line.
  const std::pair<time_t, long> times[] = {{1000000000, 0},      {1000000000, 999},
                                           {1000000000, 1000},   {1000000000, 123456},
                                           {1000000001, 999999}, {1700000059, 500000},
                                           {1704067199, 999000}, {1704067200, 1000}};
  // One string serves for 5 * 9 * 8 = 360 lines, so LogStackFormatLine must replace its contents;
  // if it appended, the second comparison would fail.
  std::string line;
  for (const std::string& name : names) {
    for (int level : levels) {
      for (const auto& t : times) {
        // The percent signs in the text would give a different line if the message were ever used
        // as a format string.
        log4cplus::spi::InternalLoggingEvent e(
            name, level, "ndc", log4cplus::MappedDiagnosticContextMap(), "text %d with 100%",
            "thread-7", "thread-7", log4cplus::helpers::time_from_parts(t.first, t.second), "",
            -1);
        log4cplus::tostringstream expected;
        layout.formatAndAppend(expected, e);
        LogStackFormatLine(e, line);
        ASSERT_EQ(expected.str(), line) << name << " " << level << " " << t.first;
      }
    }
  }
}

TEST(LogStackRecord, BadRecordsAreRefused) {
  // The eight spare bytes give room for the zero written behind the record and for the case that
  // claims one byte more than the maximum.
  std::unique_ptr<char[]> buf(new char[LOGSTACK_RECORD_MAX + 8]);
  const u32 len = LogStackEncodeRecord(Event("MDL_REC", 30000, "x"), "c", buf.get());
  const u8* p = reinterpret_cast<const u8*>(buf.get());
  TLogEventRecord r;
  // A marker value: the last check of this test expects it unchanged, so a refused record must not
  // leave part of its contents in the caller's structure.
  r.strMessage = "untouched";
  EXPECT_FALSE(LogStackDecodeRecord(p, len - 1, &r));
  EXPECT_FALSE(LogStackDecodeRecord(p, 0, &r));
  buf[len] = 0;
  // A record has to fill its length exactly. One byte too many is refused just like one too few.
  EXPECT_FALSE(LogStackDecodeRecord(p, len + 1, &r));
  EXPECT_FALSE(LogStackDecodeRecord(p, LOGSTACK_RECORD_MAX + 1, &r));
  EXPECT_FALSE(LogStackDecodeRecord(nullptr, len, &r));
  std::string huge(buf.get(), len);
  huge[0] = '\x7f';  // the logger name claims 2 GB
  EXPECT_FALSE(LogStackDecodeRecord(reinterpret_cast<const u8*>(huge.data()), len, &r));
  std::string micros(buf.get(), len);
  // Microseconds sit after logger (4+7), level (4), context (4+1), message
  // (4+1) and thread (4+8) and seconds (4).
  const size_t at = 11 + 4 + 5 + 5 + 12 + 4;
  micros[at] = 0;
  micros[at + 1] = '\x0f';
  micros[at + 2] = '\x42';
  micros[at + 3] = '\x40';  // 1,000,000
  EXPECT_FALSE(LogStackDecodeRecord(reinterpret_cast<const u8*>(micros.data()), len, &r));
  EXPECT_EQ("untouched", r.strMessage);
}

TEST(LogStackRecord, WriterDropsMalformedRecordsAndOtherEvents) {
  const std::string tag = "MDL_BADREC";
  LogStackRegModule(tag);
  LogStackSetFileOutput(1);
  Console c;
  // Posted straight to the writer's queue, past the logging calls, because those would encode a
  // proper record.
  ASSERT_EQ(0u, NexPost(MAKEIID(kFileApp, 1), LOGSTACK_FILE_EVENT, "garbage", 7));
  std::unique_ptr<char[]> buf(new char[LOGSTACK_RECORD_MAX]);
  const u32 len = LogStackEncodeRecord(Event(tag, 30000, "other-event-line"), "", buf.get());
  // This record is well formed and only its event number is wrong, so its absence from the file
  // shows that the writer checks the event as well as the contents.
  ASSERT_EQ(0u, NexPost(MAKEIID(kFileApp, 1), LOGSTACK_FILE_EVENT + 1, buf.get(),
                        static_cast<u16>(len)));
  ASSERT_TRUE(SyncFile(tag));
  EXPECT_TRUE(c.Has("[FileLog] malformed record of 7 bytes dropped"));
  EXPECT_EQ(std::string::npos, AllFiles().find("other-event-line"));
}

TEST(LogStack, FloodFromEightThreadsIsWrittenOrCounted) {
  const std::string tag = "MDL_FLOOD";
  LogStackRegModule(tag);
  LogStackSetFileOutput(1);
  const u32 before = LogStackFileDropCount();
  // The files keep the lines of an earlier run in this process: this run's
  // lines carry a mark of their own.
  static int s_runs = 0;
  // The closing dash keeps the marks of different runs apart: a search for flood1- does not match
  // flood10-.
  const std::string mark = "flood" + std::to_string(++s_runs) + "-";
  constexpr int kThreads = 8;
  constexpr int kLines = 1500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    // The thread number is copied because the loop changes it, while the tag and the mark are
    // shared by reference. Both live until the joins below.
    threads.emplace_back([t, &tag, &mark] {
      for (int i = 0; i < kLines; i++) {
        LogStackInfo(tag, mark + std::to_string(t) + "-" + std::to_string(i) + "-end");
      }
    });
  }
  for (std::thread& th : threads) th.join();
  // An empty queue comes first so that the marker itself finds room. SyncFile is still needed
  // after it, since the last line may have left the queue without being in the file yet.
  ASSERT_TRUE(Eventually([] { return logtest::Waiting(kFileApp) == 0; }, 20000));
  ASSERT_TRUE(SyncFile(tag));
  const std::string all = AllFiles();
  size_t written = 0;
  for (size_t pos = all.find(mark); pos != std::string::npos; pos = all.find(mark, pos + 1))
    written++;
  const u32 dropped = LogStackFileDropCount() - before;
  // The 8 * 1500 = 12000 lines must each be either in the files or in the drop count. The lines
  // are short, around 1 MB together, so they fill a few files and none is rolled away.
  EXPECT_EQ(static_cast<size_t>(kThreads * kLines), written + dropped);
  if (dropped > 0) {
    EXPECT_NE(std::string::npos, all.find("lines lost: the file writer queue was full"));
  }
}

// The platform drops what is still queued once it quits: a flush first
// keeps a burst logged just before the quit, its last line included.
TEST(LogStack, AFlushBeforeTheQuitKeepsEveryLineLoggedBeforeIt) {
  const std::string tag = "MDL_QUIT";
  LogStackRegModule(tag);
  LogStackSetFileOutput(1);
  static int s_runs = 0;
  const std::string mark = "quit" + std::to_string(++s_runs) + "-";
  const u32 before = LogStackFileDropCount();
  constexpr int kLines = 1000;  // well inside the writer's queue
  for (int i = 0; i < kLines; i++) LogStackInfo(tag, mark + std::to_string(i) + "-end");
  ASSERT_EQ(1, LogStackWarn(tag, mark + "last"));
  // The flush has to come before NexQuit, and its result says whether the writer caught up within
  // the limit. After the quit the files can be read without SyncFile, as nothing is writing any
  // more.
  EXPECT_TRUE(LogStackFileFlush(20000));
  NexQuit();
  const std::string all = AllFiles();
  size_t written = 0;
  for (size_t pos = all.find(mark); pos != std::string::npos; pos = all.find(mark, pos + 1)) written++;
  // The count expected is 1001, the burst and the closing warning. Dropped lines may make up part
  // of it, but the last line is checked separately and must be in the file.
  EXPECT_EQ(static_cast<size_t>(kLines + 1), written + (LogStackFileDropCount() - before));
  EXPECT_NE(std::string::npos, all.find(mark + "last"));
  // The platform and the writer are started again for the tests that follow.
  ASSERT_TRUE(StartPlatform());
  ASSERT_TRUE(LogStackInit(FileParam(g_strPath)));
  // Nothing owed: returns at once.
  EXPECT_TRUE(LogStackFileFlush(0));
}

TEST(LogStack, AStartAfterThePlatformStoppedBringsTheFileWriterBack) {
  const std::string tag = "MDL_RESTART";
  LogStackRegModule(tag);
  LogStackSetFileOutput(1);
  static int s_runs = 0;
  const std::string other = g_pDir->path() + "/other" + std::to_string(++s_runs) + "/log/mtlog.txt";
  // While the writer runs a second start changes nothing.
  ASSERT_TRUE(LogStackInit(FileParam(other)));
  // The marker turns up in the first file, which shows that the writer kept its path although the
  // second start named another.
  ASSERT_TRUE(SyncFile(tag));
  EXPECT_FALSE(logtest::Exists(other));

  // The writer ends with the platform; the next start brings it back, on the
  // file that start names.
  NexQuit();
  EXPECT_FALSE(NexAppExists(kFileApp));
  ASSERT_TRUE(StartPlatform());
  ASSERT_TRUE(LogStackInit(FileParam(other)));
  EXPECT_TRUE(NexAppExists(kFileApp));
  // The tag was registered and the file output switched on before the quit, and neither is
  // repeated here: both settings have to survive the restart.
  ASSERT_EQ(1, LogStackWarn(tag, "after-the-restart"));
  // SyncFile looks in the first file and its backup, so the wait for the other file is written out
  // here.
  EXPECT_TRUE(Eventually([&] { return logtest::ReadFile(other).find("after-the-restart") != std::string::npos; }));
  EXPECT_EQ(std::string::npos, AllFiles().find("after-the-restart"));

  // And back on the first file, where it carries on.
  NexQuit();
  ASSERT_TRUE(StartPlatform());
  ASSERT_TRUE(LogStackInit(FileParam(g_strPath)));
  ASSERT_TRUE(SyncFile(tag));
}

}  // namespace
