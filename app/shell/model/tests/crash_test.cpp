// The crash handler in child processes: fault signals and uncaught
// exceptions leave the crash report, end the process by their signal, and
// ask for the mail as the table says; the report's mail is offered once at
// the next start.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "foundation/url_opener.h"
#include "nimbotest/files.h"
#include "shellmodel/appdelegatemodel.h"
#include "shellmodel/appsettings.h"
#include "shellmodel/configfilecontroller.h"
#include "shellmodel/npuncaughtexceptionhandler.h"
#include "nimbotest/temp_dir.h"
#include "shelltest/model_test.h"

namespace {

class Opener : public foundation::UrlOpener {
 public:
  bool open(const std::string& url) override {
    urls.push_back(url);
    return true;
  }
  std::vector<std::string> urls;
};

constexpr char kHomeVariable[] = "SHELL_CRASH_TEST_HOME";

// The parent makes the home; a death-test child (which runs the test again
// from its start) takes the parent's from the environment.
class Crash : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* inherited = getenv(kHomeVariable);
    if (inherited != nullptr) {
      home_ = inherited;
    } else {
      tmp_ = std::make_unique<nimbotest::TempDir>("shellcrash");
      home_ = tmp_->path();
      setenv(kHomeVariable, home_.c_str(), 1);
    }
    foundation::setHomeOverride(home_);
    setAppSettings(AppSettings());
  }
  void TearDown() override {
    foundation::setHomeOverride(std::nullopt);
    if (tmp_) unsetenv(kHomeVariable);
  }
  std::string StateRoot() const { return home_ + "/.local/state/nimbo"; }
  std::string CrashFile() const { return StateRoot() + "/Crash/CrashFile.txt"; }
  bool MailMark() const {
    struct stat st {};
    return stat((StateRoot() + "/Crash/CrashMail").c_str(), &st) == 0;
  }
  std::unique_ptr<nimbotest::TempDir> tmp_;
  std::string home_;
};

// In the child: the handler as the application installs it.
void Install() {
  AppDelegateModel model;
  model.initAppDelegateModel();
}

// A real fault: the compiler cannot see that the address is null, and the
// undefined-behaviour checker lets the store through to the signal.
[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) void Fault() {
  int* p = nullptr;
  asm volatile("" : "+r"(p));
  *p = 1;
}

TEST_F(Crash, FaultSignalsLeaveTheReportAndEndTheProcessByTheirSignal) {
  const struct {
    int sig;
    bool mail;
  } cases[] = {{SIGSEGV, false}, {SIGBUS, false}, {SIGILL, false}, {SIGFPE, true},
               {SIGABRT, false}, {SIGTRAP, true}, {SIGSYS, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.sig));
    unlink(CrashFile().c_str());
    unlink((StateRoot() + "/Crash/CrashMail").c_str());
    EXPECT_EXIT(
        {
          Install();
          if (c.sig == SIGSEGV)
            Fault();
          else
            raise(c.sig);
        },
        testing::KilledBySignal(c.sig), "NPUncaughtExceptionHander signalHandler:");
    const std::string report = nimbotest::ReadFile(CrashFile());
    EXPECT_NE(report.find("=============异常崩溃报告============="), std::string::npos);
    EXPECT_NE(report.find("当前版本:\n" + appVersionString() + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("崩溃类型:\nlib库崩溃\n崩溃原因:\n" + std::to_string(c.sig) + "\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("堆栈信息:\n"), std::string::npos);
    EXPECT_EQ(MailMark(), c.mail);
  }
}

TEST_F(Crash, AnUncaughtExceptionKeepsItsNameAndReasonThroughTheAbort) {
  EXPECT_EXIT(
      {
        Install();
        // Uncaught on a thread of its own (the test framework catches what
        // escapes the statement itself).
        std::thread([] { throw std::runtime_error("the reason, kept"); }).join();
      },
      testing::KilledBySignal(SIGABRT), "");
  const std::string report = nimbotest::ReadFile(CrashFile());
  EXPECT_NE(report.find("崩溃类型:\nstd::runtime_error\n崩溃原因:\nthe reason, kept\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("lib库崩溃"), std::string::npos) << "the abort replaced the exception's report";
  EXPECT_TRUE(MailMark());

  // The next start offers the mail once.
  Opener opener;
  foundation::setUrlOpener(&opener);
  AppSettings s = appSettings();
  s.crashMailRecipient = "crash+desk@nimbo.example";
  setAppSettings(s);
  EXPECT_TRUE(AppDelegateModel::offerCrashMail());
  EXPECT_FALSE(AppDelegateModel::offerCrashMail());
  foundation::setUrlOpener(nullptr);
  ASSERT_EQ(opener.urls.size(), 1u);
  EXPECT_EQ(opener.urls[0].rfind("mailto:crash%2Bdesk@nimbo.example?cc=&bcc=&subject=", 0), 0u) << opener.urls[0];
  EXPECT_NE(opener.urls[0].find("runtime_error"), std::string::npos);
  EXPECT_FALSE(MailMark());
}

TEST_F(Crash, SigpipeIsIgnored) {
  EXPECT_EXIT(
      {
        Install();
        raise(SIGPIPE);
        fprintf(stderr, "still here\n");
        _exit(0);
      },
      testing::ExitedWithCode(0), "still here");
}

TEST(CrashMail, EachPartIsEscapedAndTheBodyCutAtACharacter) {
  // 600 three-byte characters: the cut falls inside one unless it is moved.
  std::string report;
  for (int i = 0; i < 600; i++) report += "崩";
  report += "&body=?";
  const std::string url = AppDelegateModel::crashMailUrl("a&b?c@x.example", report, "/tmp/Crash/CrashFile.txt");
  EXPECT_EQ(url.rfind("mailto:a%26b%3Fc@x.example?cc=&bcc=&subject=%E5%B4%A9%E6%BA%83%E6%97%A5%E5%BF%97&body=", 0),
            0u);
  const std::string body = url.substr(url.find("&body=") + 6);
  EXPECT_EQ(body.find_first_of("&? "), std::string::npos);
  EXPECT_NE(body.find("%2Ftmp%2FCrash%2FCrashFile.txt"), std::string::npos);
  // 1500 bytes is 500 characters of three bytes each (and one more in the
  // line naming the file).
  size_t kept = 0;
  for (size_t at = body.find("%E5%B4%A9"); at != std::string::npos; at = body.find("%E5%B4%A9", at + 9)) kept++;
  EXPECT_EQ(kept, 500u + 1);
  EXPECT_TRUE(foundation::isOpenableUrl(url));
}

}  // namespace
