// The console settings: parsing, the file checks, environment precedence and
// missing values.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"
#include "shell/shellsettings.h"

namespace {

using shell::ConsoleStatus;
using shell::Credentials;
using shell::FileStatus;

using nimbotest::TempDir;

// Makes the parent folders, writes the text, then sets the mode. The path needs a '/' and must
// hold no single quote, since it goes through the shell in quotes. A failing ASSERT leaves just
// this helper; the calling test is marked as failed but runs on.
void WriteFile(const std::string& path, const std::string& text, mode_t mode) {
  // "/t/nimbo/console.conf" gives "/t/nimbo". The settings fixture does not create its nimbo
  // folder, so this step is what makes writing conf_ possible.
  std::string dir = path.substr(0, path.rfind('/'));
  std::string cmd = "mkdir -p '" + dir + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  ASSERT_TRUE(nimbotest::WriteFile(path, text));
  // An explicit chmod gives the exact bits whatever the umask is, including the set-user-ID bit
  // that one case asks for.
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// Stands in for the process environment, so a test can set and clear variables without touching
// the real ones.
struct FakeEnv {
  std::map<std::string, std::string> vars;
  // The returned function keeps a pointer to this object and hands out pointers into its strings.
  // The FakeEnv must therefore outlive the lookup, and a copy needs a Lookup() of its own.
  shell::EnvLookup Lookup() const {
    return [this](const char* name) -> const char* {
      auto it = vars.find(name);
      // An absent variable gives null and an empty one gives "". The tables below have separate
      // rows for the two.
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  }
};

// Plain substring search. With no notes at all the answer is false, even for an empty text.
bool AnyNoteHas(const shell::ConsoleSettings& s, const std::string& text) {
  for (const std::string& n : s.notes)
    if (n.find(text) != std::string::npos) return true;
  return false;
}

// Same search under another name, for the checks which expect that a value does not turn up in the
// notes.
bool AnyNoteHasSecret(const shell::ConsoleSettings& s, const std::string& secret) {
  return AnyNoteHas(s, secret);
}

// Parsing alone is checked here: text that lacks a user or a password still parses, and the gap is
// reported later by LoadConsoleSettings.
TEST(ConsoleConfParse, Lines) {
  // Ten letters and nine digits make 19 characters, the longest password accepted. The row that
  // appends "X" has 20 and fails.
  const std::string pw19 = "Abcdefghij123456789";
  struct Case {
    std::string text;
    bool ok;
    std::string user;
    std::string password;
    std::string error;  // part of the message on failure
  };
  // Blanks around keys and values go, inner ones stay: "password=s3 cret" with a trailing tab
  // yields "s3 cret". The row with a zero byte passes its length, 14, because a plain literal
  // would end at that byte and look like the valid password "ab".
  const Case cases[] = {
      {"user=admin\npassword=s3cret\n", true, "admin", "s3cret", ""},
      {"  user = admin \r\npassword=s3 cret\t", true, "admin", "s3 cret", ""},
      {"# note\n\n   \nuser=a\n", true, "a", "", ""},
      {"", true, "", "", ""},
      {"password=" + pw19, true, "", pw19, ""},
      {"user=admin\nuser=other\n", false, "", "", "line 2: user is given twice"},
      {"user=a\nsecretword\n", false, "", "", "line 2: expected user=... or password=..."},
      {"pass=zebra\n", false, "", "", "line 1: unknown key"},
      {"password=\n", false, "", "", "line 1: password is empty"},
      {"password=" + pw19 + "X", false, "", "", "password is longer than 19 characters"},
      {"password=!Bang", false, "", "", "password must begin with a letter or a digit"},
      {"user=ad\x01min", false, "", "", "user holds a character the console cannot take"},
      {std::string("password=ab\0cd", 14), false, "", "", "printable ASCII only"},
      {"password=caf\xc3\xa9", false, "", "", "printable ASCII only"},
  };
  for (const Case& c : cases) {
    Credentials got;
    std::string error;
    EXPECT_EQ(shell::ParseConsoleConf(c.text, &got, &error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(got.user, c.user) << c.text;
      EXPECT_EQ(got.password, c.password) << c.text;
    } else {
      // The table holds just a part of each message, so the wording around it may change without
      // breaking the test.
      EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
      // A message never quotes what the file holds.
      for (const char* held : {"secret", "zebra", "Bang", "Abcdefghij", "other", "min"})
        EXPECT_EQ(error.find(held), std::string::npos) << error;
      // Failure hands back nothing, not even values from earlier good lines: in "user=admin"
      // followed by "user=other" the first line is valid, yet user ends up empty.
      EXPECT_TRUE(got.user.empty() && got.password.empty());
    }
  }
}

// Accepted are plain decimal numbers from 1 to 65535. A sign, a leading blank, trailing letters or
// padding as in "000080" fail, even where the number itself would fit.
TEST(ConsoleConfParse, PortNumbers) {
  const struct {
    const char* text;
    bool ok;
    uint16_t port;
  } cases[] = {{"2600", true, 2600}, {"1", true, 1},      {"65535", true, 65535},
               {"0", false, 0},      {"65536", false, 0}, {"", false, 0},
               {"12ab", false, 0},   {"-1", false, 0},    {" 80", false, 0},
               {"000080", false, 0}, {nullptr, false, 0}};
  for (const auto& c : cases) {
    // No row expects 7, so a parser that reported success without storing the port would be
    // noticed.
    uint16_t port = 7;
    // A null pointer must not be streamed as text, hence the replacement word.
    EXPECT_EQ(shell::ParsePort(c.text, &port), c.ok) << (c.text ? c.text : "null");
    if (c.ok) {
      EXPECT_EQ(port, c.port);
    }
  }
}

// A cap from 1 to 1024 is taken. Unset and empty give 0 silently, while anything else gives 0 with
// a note: "1025" is one too many, "00064" is padded, and "99999999999" would not fit in 32 bits.
TEST(RpcSettingsLoad, ConnectionCapFromTheEnvironment) {
  const struct {
    const char* text;  // null: not set
    uint32_t cap;
    bool note;
  } cases[] = {{nullptr, 0, false}, {"", 0, false},    {"1", 1, false},    {"64", 64, false},
               {"1024", 1024, false}, {"1025", 0, true}, {"0", 0, true},    {"00064", 0, true},
               {"12x", 0, true},     {"-3", 0, true},    {"99999999999", 0, true}};
  for (const auto& c : cases) {
    FakeEnv env;
    // The null row leaves the variable out of the map, which keeps it distinct from the row with
    // an empty string.
    if (c.text != nullptr) env.vars["NIMBO_RPC_MAX_CONNECTIONS"] = c.text;
    const shell::RpcSettings s = shell::LoadRpcSettings(env.Lookup());
    const char* what = c.text != nullptr ? c.text : "unset";
    EXPECT_EQ(s.maxConnections, c.cap) << what;
    EXPECT_EQ(!s.notes.empty(), c.note) << what;
  }
}

// Exactly "1" asks for standard output and leaves traceFile empty. "yes" and " 1" are noted and
// the file is used. Without a log root traceFile is empty too, but that earns a note unless
// standard output was asked for.
TEST(LogSettingsLoad, TracesGoToTheLogFolderUnlessStandardOutputIsAskedFor) {
  const struct {
    const char* value;  // null: not set
    const char* logRoot;
    const char* file;
    bool note;
  } cases[] = {
      {nullptr, "/st/nimbo", "/st/nimbo/log/stdout.txt", false},
      {"", "/st/nimbo", "/st/nimbo/log/stdout.txt", false},
      {"0", "/st/nimbo", "/st/nimbo/log/stdout.txt", false},
      {"1", "/st/nimbo", "", false},
      {"yes", "/st/nimbo", "/st/nimbo/log/stdout.txt", true},
      {" 1", "/st/nimbo", "/st/nimbo/log/stdout.txt", true},
      {nullptr, "", "", true},
      {"1", "", "", false},
  };
  for (const auto& c : cases) {
    FakeEnv env;
    if (c.value != nullptr) env.vars["NIMBO_LOG_STDOUT"] = c.value;
    shell::StackRoots roots;
    // Just the log root is filled in, as the trace file is expected at its log/stdout.txt.
    roots.log = c.logRoot;
    const shell::LogSettings s = shell::LoadLogSettings(env.Lookup(), roots);
    const std::string what = std::string(c.value != nullptr ? c.value : "unset") + ", root " + c.logRoot;
    EXPECT_EQ(s.traceFile, c.file) << what;
    EXPECT_EQ(!s.notes.empty(), c.note) << what;
  }
}

// The variables are taken away one after another, so each step shows the next source taking over.
// Trailing slashes are dropped: "/home/u//" leads to "/home/u/.config/nimbo/console.conf".
TEST(ConsoleConfPath, XdgThenHomeThenUserDatabase) {
  FakeEnv env;
  env.vars = {{"XDG_CONFIG_HOME", "/x/cfg/"}, {"HOME", "/home/u"}};
  EXPECT_EQ(shell::ConsoleConfPath(env.Lookup()), "/x/cfg/nimbo/console.conf");
  env.vars["XDG_CONFIG_HOME"] = "relative/cfg";  // not absolute: ignored
  EXPECT_EQ(shell::ConsoleConfPath(env.Lookup()), "/home/u/.config/nimbo/console.conf");
  env.vars.erase("XDG_CONFIG_HOME");
  env.vars["HOME"] = "/home/u//";
  EXPECT_EQ(shell::ConsoleConfPath(env.Lookup()), "/home/u/.config/nimbo/console.conf");
  env.vars.clear();
  // With no variables left the answer depends on the account running the test. An empty path is
  // accepted, and otherwise just its form is checked.
  std::string fromDb = shell::ConsoleConfPath(env.Lookup());
  if (!fromDb.empty()) {
    EXPECT_EQ(fromDb.front(), '/');
    EXPECT_NE(fromDb.find("/.config/nimbo/console.conf"), std::string::npos);
  }
}

// Each root falls back by itself: in the last row the log root comes from XDG_STATE_HOME while the
// config root comes from HOME. A HOME of "/" must give "/.config/nimbo", without a double slash.
TEST(StackRoots, XdgFoldersThenTheHomeDefaults) {
  const struct {
    std::map<std::string, std::string> vars;
    const char* config;
    const char* log;
  } cases[] = {
      {{{"XDG_CONFIG_HOME", "/x/cfg/"}, {"XDG_STATE_HOME", "/x/state"}, {"HOME", "/home/u"}},
       "/x/cfg/nimbo", "/x/state/nimbo"},
      {{{"HOME", "/home/u"}}, "/home/u/.config/nimbo", "/home/u/.local/state/nimbo"},
      // Relative or empty variables are not used.
      {{{"XDG_CONFIG_HOME", "cfg"}, {"XDG_STATE_HOME", ""}, {"HOME", "/home/u/"}},
       "/home/u/.config/nimbo", "/home/u/.local/state/nimbo"},
      {{{"XDG_STATE_HOME", "/s"}, {"HOME", "/"}}, "/.config/nimbo", "/s/nimbo"},
  };
  for (const auto& c : cases) {
    FakeEnv env;
    env.vars = c.vars;
    const shell::StackRoots roots = shell::GetStackRoots(env.Lookup());
    EXPECT_EQ(roots.config, c.config);
    EXPECT_EQ(roots.log, c.log);
    // The console file has to lie in the config root, so both functions must resolve the same
    // environment alike.
    EXPECT_EQ(shell::ConsoleConfPath(env.Lookup()), roots.config + "/console.conf");
  }
}

TEST(StackRoots, PrivateFoldersAreMadeWithTheirParents) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::string error;
  // None of the three levels exists yet, so the call has to create a, b and nimbo in turn.
  const std::string deep = dir.path() + "/a/b/nimbo";
  ASSERT_TRUE(shell::MakePrivateDirs(deep, &error)) << error;
  for (const std::string& d : {dir.path() + "/a", dir.path() + "/a/b", deep}) {
    struct stat st {};
    // Stops the test on failure, because the mode checks below would otherwise look at a structure
    // that stat never filled.
    ASSERT_EQ(stat(d.c_str(), &st), 0) << d;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask removes the file type bits. The parents are checked as well as the last folder,
    // since each one made must be private.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
  }
  // An existing folder is taken as it is.
  ASSERT_EQ(chmod(deep.c_str(), 0750), 0);
  // The trailing slash must not matter, and the 0750 set just before must survive: permissions of
  // a folder that is already there are not tightened to 0700.
  EXPECT_TRUE(shell::MakePrivateDirs(deep + "/", &error)) << error;
  struct stat st {};
  ASSERT_EQ(stat(deep.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);

  // A regular file serves two failures: as the path itself it is reported as not a folder, and as
  // a parent it makes creating the folder below it fail.
  WriteFile(dir.path() + "/file", "x", 0600);
  EXPECT_FALSE(shell::MakePrivateDirs(dir.path() + "/file", &error));
  EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
  EXPECT_FALSE(shell::MakePrivateDirs(dir.path() + "/file/sub", &error));
  EXPECT_NE(error.find("cannot be created"), std::string::npos) << error;
  EXPECT_FALSE(shell::MakePrivateDirs("relative/dir", &error));
  EXPECT_NE(error.find("not an absolute path"), std::string::npos) << error;
}

// The test framework builds a new fixture object for each test, so every test starts with its own
// temporary folder.
class ConsoleConfFile : public testing::Test {
 protected:
  // With an empty folder path, Path("console.conf") would become "/console.conf" in the root
  // folder. A fatal failure here keeps the test body from running.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  std::string Path(const char* name) const { return dir_.path() + "/" + name; }
  TempDir dir_;
};

// Owner read and write are the most a file may grant. Any bit for group or others, owner execute
// or set-user-ID leads to a refusal, even though the contents are the same valid text each time.
TEST_F(ConsoleConfFile, OnlyAPrivateRegularFileOfTheUserIsRead) {
  const std::string good = "user=admin\npassword=s3cret\n";
  const struct {
    mode_t mode;
    FileStatus status;
    // Part of the expected message. It is compared for refused files; the 0640 row also checks
    // that the message suggests a chmod command.
    const char* error;
  } modes[] = {
      {0600, FileStatus::kRead, ""},
      {0400, FileStatus::kRead, ""},
      {0640, FileStatus::kRefused, "has mode 0640; it must be 0600 or stricter (chmod 600 "},
      {0644, FileStatus::kRefused, "has mode 0644"},
      {0604, FileStatus::kRefused, "has mode 0604"},
      {0700, FileStatus::kRefused, "has mode 0700"},
      {04600, FileStatus::kRefused, "has mode 4600"},
  };
  for (const auto& m : modes) {
    const std::string path = Path("console.conf");
    WriteFile(path, good, m.mode);
    Credentials got;
    std::string error;
    // Prints the mode in octal if the check fails, matching the way the table writes it.
    EXPECT_EQ(shell::ReadConsoleConf(path, &got, &error), m.status) << std::oct << m.mode;
    if (m.status == FileStatus::kRead) {
      EXPECT_EQ(got.user, "admin");
      EXPECT_EQ(got.password, "s3cret");
    } else {
      EXPECT_NE(error.find(m.error), std::string::npos) << error;
      // The message has to name the file, so that the user knows which one to change, but must not
      // repeat the password in it.
      EXPECT_NE(error.find(path), std::string::npos) << error;
      EXPECT_EQ(error.find("s3cret"), std::string::npos);
      EXPECT_TRUE(got.password.empty());
    }
  }
}

TEST_F(ConsoleConfFile, OtherKindsOfFileAreRefused) {
  Credentials got;
  std::string error;
  // A missing file has a status of its own, apart from a refusal.
  EXPECT_EQ(shell::ReadConsoleConf(Path("absent.conf"), &got, &error), FileStatus::kAbsent);

  ASSERT_EQ(mkdir(Path("dir.conf").c_str(), 0700), 0);
  EXPECT_EQ(shell::ReadConsoleConf(Path("dir.conf"), &got, &error), FileStatus::kRefused);
  EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;

  // A FIFO must neither hang the reader nor be taken for the file.
  ASSERT_EQ(mkfifo(Path("fifo.conf").c_str(), 0600), 0);
  // No writer ever opens this FIFO, so an ordinary blocking open for reading would wait here
  // forever.
  EXPECT_EQ(shell::ReadConsoleConf(Path("fifo.conf"), &got, &error), FileStatus::kRefused);
  EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;

  // The first line takes 7 bytes, so the file is 7 bytes over the limit. The filler is one long
  // comment line, which leaves the size as the reason for the refusal.
  WriteFile(Path("big.conf"), "user=a\n" + std::string(shell::kConsoleConfMax, '#'), 0600);
  EXPECT_EQ(shell::ReadConsoleConf(Path("big.conf"), &got, &error), FileStatus::kRefused);
  EXPECT_NE(error.find("is larger than 4096 bytes"), std::string::npos) << error;

  WriteFile(Path("bad.conf"), "user=a\npassword\n", 0600);
  EXPECT_EQ(shell::ReadConsoleConf(Path("bad.conf"), &got, &error), FileStatus::kRefused);
  EXPECT_NE(error.find("console.conf line 2"), std::string::npos) << error;

  // A link is judged by the file it leads to.
  WriteFile(Path("real.conf"), "user=a\npassword=b\n", 0600);
  ASSERT_EQ(symlink(Path("real.conf").c_str(), Path("link.conf").c_str()), 0);
  EXPECT_EQ(shell::ReadConsoleConf(Path("link.conf"), &got, &error), FileStatus::kRead);
  // Changes the target while the link stays as it was; the same link, read a moment ago, must now
  // be refused.
  ASSERT_EQ(chmod(Path("real.conf").c_str(), 0644), 0);
  EXPECT_EQ(shell::ReadConsoleConf(Path("link.conf"), &got, &error), FileStatus::kRefused);
}

// Giving a file away takes root, so other users skip this test. Root could open the file
// regardless of its owner, and the mode is fine, so the refusal has to come from the ownership
// check.
TEST_F(ConsoleConfFile, AFileOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  const std::string path = Path("console.conf");
  WriteFile(path, "user=a\npassword=b\n", 0600);
  ASSERT_EQ(chown(path.c_str(), 1, 1), 0);
  Credentials got;
  std::string error;
  EXPECT_EQ(shell::ReadConsoleConf(path, &got, &error), FileStatus::kRefused);
  EXPECT_NE(error.find("belongs to user id 1, not to this user (0)"), std::string::npos) << error;
}

// Adds an environment whose config folder is the temporary one, so that conf_ is the path
// LoadConsoleSettings works out for itself.
class ConsoleSettingsLoad : public ConsoleConfFile {
 protected:
  void SetUp() override {
    ConsoleConfFile::SetUp();
    env_.vars["XDG_CONFIG_HOME"] = dir_.path();
    // A home that should not exist keeps the test away from the settings of whoever runs it.
    env_.vars["HOME"] = "/nonexistent-home";
    conf_ = dir_.path() + "/nimbo/console.conf";
  }
  // Loads afresh on each call, so a test can change env_ and call again to see the effect.
  shell::ConsoleSettings Load() const { return shell::LoadConsoleSettings(env_.Lookup()); }
  FakeEnv env_;
  std::string conf_;
};

// User and password are looked up separately: if just one is set in the environment, the file
// supplies the other and source names both places.
TEST_F(ConsoleSettingsLoad, EnvironmentComesBeforeTheFile) {
  WriteFile(conf_, "user=fileuser\npassword=filepw\n", 0600);
  struct Case {
    std::map<std::string, std::string> env;
    std::string user;
    std::string password;
    std::string source;
  };
  const Case cases[] = {
      {{}, "fileuser", "filepw", conf_},
      {{{"NIMBO_CONSOLE_USER", "envuser"}, {"NIMBO_CONSOLE_PASSWORD", "envpw"}}, "envuser", "envpw",
       "the environment"},
      {{{"NIMBO_CONSOLE_USER", "envuser"}}, "envuser", "filepw", "the environment and " + conf_},
      {{{"NIMBO_CONSOLE_PASSWORD", "envpw"}}, "fileuser", "envpw", "the environment and " + conf_},
      // An empty variable counts as not set.
      {{{"NIMBO_CONSOLE_USER", ""}, {"NIMBO_CONSOLE_PASSWORD", ""}}, "fileuser", "filepw", conf_},
  };
  for (const Case& c : cases) {
    // Works on a copy so that variables from one case do not leak into the next. The lookup must
    // then come from the copy, not from env_.
    FakeEnv env = env_;
    for (const auto& kv : c.env) env.vars[kv.first] = kv.second;
    shell::ConsoleSettings s = shell::LoadConsoleSettings(env.Lookup());
    EXPECT_EQ(s.status, ConsoleStatus::kOn) << c.source;
    EXPECT_EQ(s.credentials.user, c.user);
    EXPECT_EQ(s.credentials.password, c.password);
    EXPECT_EQ(s.source, c.source);
    EXPECT_TRUE(s.notes.empty());
  }
}

TEST_F(ConsoleSettingsLoad, BothFromTheEnvironmentLeaveAnUnsafeFileUnopened) {
  // Mode 0644 would be refused if the file were examined, so status kOn without notes shows that
  // it was not needed.
  WriteFile(conf_, "user=fileuser\npassword=filepw\n", 0644);
  env_.vars["NIMBO_CONSOLE_USER"] = "envuser";
  env_.vars["NIMBO_CONSOLE_PASSWORD"] = "envpw";
  shell::ConsoleSettings s = Load();
  EXPECT_EQ(s.status, ConsoleStatus::kOn);
  EXPECT_TRUE(s.notes.empty());
  // With one value missing the file is needed, and then refused.
  env_.vars.erase("NIMBO_CONSOLE_PASSWORD");
  s = Load();
  EXPECT_EQ(s.status, ConsoleStatus::kRefused);
  EXPECT_TRUE(AnyNoteHas(s, "must be 0600 or stricter"));
  EXPECT_TRUE(AnyNoteHas(s, "stays off"));
  // A refusal clears everything, including the user name that the environment had supplied
  // correctly.
  EXPECT_TRUE(s.credentials.user.empty() && s.credentials.password.empty());
  EXPECT_FALSE(AnyNoteHasSecret(s, "filepw"));
}

TEST_F(ConsoleSettingsLoad, MissingValuesKeepTheConsoleOffAndSayHowToSetThem) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* file;  // null: no file
    const char* missing;
  };
  // The first two cases have the same setup and look for different notes: with nothing set, the
  // missing user and the missing password are both reported.
  const Case cases[] = {
      {{}, nullptr, "no user name is set"},
      {{}, nullptr, "no password is set"},
      {{{"NIMBO_CONSOLE_PASSWORD", "envpw"}}, nullptr, "no user name is set"},
      {{}, "user=fileuser\n", "no password is set"},
      {{}, "# nothing yet\n", "no user name is set"},
  };
  for (const Case& c : cases) {
    // Removes the file of the previous case. The result is ignored because in the first round
    // there is nothing to remove.
    unlink(conf_.c_str());
    if (c.file != nullptr) WriteFile(conf_, c.file, 0600);
    FakeEnv env = env_;
    for (const auto& kv : c.env) env.vars[kv.first] = kv.second;
    shell::ConsoleSettings s = shell::LoadConsoleSettings(env.Lookup());
    EXPECT_EQ(s.status, ConsoleStatus::kMissing) << c.missing;
    EXPECT_TRUE(AnyNoteHas(s, c.missing)) << c.missing;
    EXPECT_TRUE(AnyNoteHas(s, "NIMBO_CONSOLE_USER=<name> NIMBO_CONSOLE_PASSWORD=<password>"));
    EXPECT_TRUE(AnyNoteHas(s, conf_));
    // A value that was found is dropped too: with just a password in the environment, the password
    // comes back empty.
    EXPECT_TRUE(s.credentials.user.empty() && s.credentials.password.empty());
    EXPECT_FALSE(AnyNoteHasSecret(s, "envpw"));
  }
}

TEST_F(ConsoleSettingsLoad, BadValuesAreRefusedWithoutBeingShown) {
  // The first password has 20 characters, one more than allowed. For values from the environment
  // the message names the variable instead of a line number.
  const struct {
    const char* var;
    const char* value;
    const char* error;
  } cases[] = {
      {"NIMBO_CONSOLE_PASSWORD", "Tw3ntyCharactersLong", "NIMBO_CONSOLE_PASSWORD is longer than 19"},
      {"NIMBO_CONSOLE_PASSWORD", " leadingspace", "must begin with a letter or a digit"},
      {"NIMBO_CONSOLE_USER", "tab\tuser", "NIMBO_CONSOLE_USER holds a character"},
  };
  // The file holds a usable pair, which shows that a bad variable leads to a refusal and is not
  // quietly replaced by the value from the file.
  WriteFile(conf_, "user=fileuser\npassword=filepw\n", 0600);
  for (const auto& c : cases) {
    FakeEnv env = env_;
    env.vars[c.var] = c.value;
    shell::ConsoleSettings s = shell::LoadConsoleSettings(env.Lookup());
    EXPECT_EQ(s.status, ConsoleStatus::kRefused) << c.value;
    EXPECT_TRUE(AnyNoteHas(s, c.error)) << c.value;
    EXPECT_FALSE(AnyNoteHasSecret(s, c.value));
    EXPECT_TRUE(s.credentials.password.empty());
  }
}

TEST_F(ConsoleSettingsLoad, PortSetting) {
  // With both values in the environment no file is needed, so a note found below can be put down
  // to the port.
  env_.vars["NIMBO_CONSOLE_USER"] = "u";
  env_.vars["NIMBO_CONSOLE_PASSWORD"] = "p";
  // Port 0 means that no port was set. An empty variable is treated the same way and causes no
  // note.
  EXPECT_EQ(Load().port, 0);
  env_.vars["NIMBO_CONSOLE_PORT"] = "";
  EXPECT_TRUE(Load().notes.empty());
  env_.vars["NIMBO_CONSOLE_PORT"] = "2701";
  EXPECT_EQ(Load().port, 2701);
  env_.vars["NIMBO_CONSOLE_PORT"] = "99999";
  shell::ConsoleSettings s = Load();
  EXPECT_EQ(s.port, 0);
  // 99999 is above 65535, so the port falls back to 0 with a note, but a bad port alone does not
  // turn the console off.
  EXPECT_EQ(s.status, ConsoleStatus::kOn);
  EXPECT_TRUE(AnyNoteHas(s, "NIMBO_CONSOLE_PORT is not a port number"));
}


// Host and port count as a pair: if one is missing or bad, neither is kept and a single note is
// made. "aps.example" fails although its port is good, while the numeric address passes. The CA
// file must be an absolute path to an existing file, not a folder.
TEST(PlatformSettingsLoad, AccessPointAndCaFileFromTheEnvironment) {
  nimbotest::TempDir dir("shellplatform");
  // One header line is enough, because loading the settings accepts the file without a complete
  // certificate in it.
  const std::string ca = dir.Write("ca.pem", "-----BEGIN CERTIFICATE-----\n");
  const struct {
    std::map<std::string, std::string> vars;
    const char* host;
    uint16_t port;
    bool ca;
    size_t notes;
  } cases[] = {
      {{}, "", 0, false, 0},
      {{{"NIMBO_APS_HOST", "127.0.0.1"}, {"NIMBO_APS_PORT", "8443"}}, "127.0.0.1", 8443, false, 0},
      {{{"NIMBO_APS_HOST", "aps.example"}, {"NIMBO_APS_PORT", "8443"}}, "", 0, false, 1},
      {{{"NIMBO_APS_HOST", "127.0.0.1"}}, "", 0, false, 1},
      {{{"NIMBO_APS_HOST", "127.0.0.1"}, {"NIMBO_APS_PORT", "0"}}, "", 0, false, 1},
      {{{"NIMBO_CA_FILE", ca}}, "", 0, true, 0},
      {{{"NIMBO_CA_FILE", "ca.pem"}}, "", 0, false, 1},
      {{{"NIMBO_CA_FILE", dir.path()}}, "", 0, false, 1},
      {{{"NIMBO_CA_FILE", dir.Path("missing.pem")}}, "", 0, false, 1},
  };
  for (const auto& c : cases) {
    FakeEnv env;
    env.vars = c.vars;
    const shell::PlatformSettings s = shell::LoadPlatformSettings(env.Lookup());
    EXPECT_EQ(s.apsHost, c.host);
    EXPECT_EQ(s.apsPort, c.port);
    EXPECT_EQ(s.caFile, c.ca ? ca : std::string());
    // Compares the exact number, so that one mistake does not produce several notes.
    EXPECT_EQ(s.notes.size(), c.notes);
  }
}

}  // namespace
