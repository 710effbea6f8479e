/*
 * Checks which addresses may be opened, that openUrl hands on only those, and how the desktop
 * opener starts xdg-open. The desktop tests put their own xdg-open in a temporary directory on
 * PATH, and restore PATH before they check the result.
 */
#include "foundation/url_opener.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "foundationtest/log_capture.h"
#include "foundationtest/recording_url_opener.h"
#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "nimbotest/signals.h"
#include "nimbotest/temp_dir.h"

using namespace foundation;

namespace {

TEST(UrlOpener, AcceptsWebAndMailAddressesOnly) {
  struct Case {
    const char* url;
    bool ok;
  };
  // A leading dash could be taken for an option by the program that receives the address. The
  // scheme has to be in lower case here, although URLs in general ignore its case.
  const Case cases[] = {
      {"https://portal.example/manage/login.html#/?pwd", true},
      {"http://portal.example/manage/personalRegister.html", true},
      {"mailto:support@example.com?subject=%E5%B4%A9", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"-https://option.example", false},
      {"https://a.example/with space", false},
      {"https://a.example/\nnewline", false},
      {"HTTPS://upper.example", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isOpenableUrl(c.url), c.ok) << c.url;
}

TEST(UrlOpener, HandsAcceptedAddressesToTheOpenerInUse) {
  // Constructing the recorder is enough to make openUrl use it.
  foundationtest::RecordingUrlOpener fake;
  foundationtest::LogCapture logs;
  EXPECT_TRUE(openUrl("https://portal.example/manage/login.html#/?pwd"));
  EXPECT_FALSE(openUrl("file:///etc/passwd"));
  EXPECT_EQ(fake.opened(), std::vector<std::string>{"https://portal.example/manage/login.html#/?pwd"});
  EXPECT_EQ(logs.count("refused an address"), 1u);
  // An accepted address still gives false when the opener itself reports failure.
  fake.setAnswer(false);
  EXPECT_FALSE(openUrl("https://portal.example/"));
}

TEST(UrlOpener, TheDesktopOpenerPassesTheAddressAsOneArgumentWithoutAShell) {
  // A stand-in xdg-open on PATH writes the arguments it got and its signal
  // sets.
  nimbotest::TempDir dir;
  const std::string out = dir.Path("args");
  const std::string script = dir.Write("bin/xdg-open", nimbotest::SignalReportScript(out));
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  const char* oldPath = getenv("PATH");
  const std::string saved = oldPath ? oldPath : "";
  setenv("PATH", (dir.Path("bin") + ":/usr/bin:/bin").c_str(), 1);
  // A shell would run $(...) and the backquotes, and would split the text at the semicolon and
  // ampersand; the first command would create a file named pwned.
  const std::string url = "https://a.example/?q=$(touch${IFS}pwned);x=`id`&y='z'";
  // Opened from a thread that blocks the stop signals, as a program's
  // signal waiter does.
  bool opened = false;
  nimbotest::OnAThreadBlockingTheStopSignals([&] { opened = desktopUrlOpener().open(url); });
  setenv("PATH", saved.c_str(), 1);
  ASSERT_TRUE(opened);
  // The handler is a process of its own, so its report can appear after open has returned.
  ASSERT_TRUE(nimbotest::Eventually([&] { return nimbotest::Exists(out); }));
  const std::string report = nimbotest::ReadFile(out);
  // The leading 1 is the argument count: the address arrived whole.
  EXPECT_EQ(report.substr(0, report.find("SigBlk:")), "1\n" + url + "\n");
  // A blocked signal set is inherited through exec, so an empty one shows that the calling
  // thread's blocks were not passed on.
  EXPECT_EQ(nimbotest::SignalSet(report, "SigBlk"), 0u) << report;
  EXPECT_FALSE(nimbotest::Exists(dir.Path("pwned")));
}

TEST(UrlOpener, TheDesktopOpenerSaysWhenTheHandlerCannotStart) {
  nimbotest::TempDir dir;
  // The file is executable but is neither a binary nor a script with a #! line, so the system
  // cannot execute it directly.
  const std::string script = dir.Write("bin/xdg-open", "not a program\n");
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  const char* oldPath = getenv("PATH");
  const std::string saved = oldPath ? oldPath : "";
  setenv("PATH", dir.Path("bin").c_str(), 1);
  const bool opened = desktopUrlOpener().open("https://a.example/");
  setenv("PATH", saved.c_str(), 1);
  EXPECT_FALSE(opened);
}

}  // namespace
