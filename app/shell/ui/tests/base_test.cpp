// The bases: one instance per concrete class, whoever makes it first; the
// model callbacks before the texts and the reminder of a view without its
// texts; the text field that refuses copying; the five window controllers;
// About, the update check and the privacy page.
#include <QApplication>
#include <QClipboard>

#include "shelltest/model_test.h"
#include "shellui/aboutviewcontrollers.h"
#include "shellui/basecontrollers.h"
#include "shellui/loginviewcontroller.h"
#include "shellui/settingviewcontroller.h"
#include "shellui/windowcontrollers.h"
#include "uikit/shared.h"
#include "uikittest/kit_test.h"

namespace {

class Base : public testing::Test {
 protected:
  void TearDown() override {
    uikit::destroySharedInstances();
    loop_.runUntilIdle();
  }
  uikittest::KitRunLoop loop_;
  shelltest::ShellHome home_;
  shelltest::ShellLogLines log_;
};

class Recording : public NimboQenViewController {
 public:
  UIKIT_SHARED_INSTANCE(Recording)
  std::vector<std::string> steps;

 protected:
  void setModelCallback() override {
    NimboQenViewController::setModelCallback();
    steps.push_back("callbacks");
  }
  void freshUIByLanguage() override { steps.push_back("texts"); }
};

class WithoutTexts : public NimboQenViewController {
 public:
  UIKIT_SHARED_INSTANCE(WithoutTexts)
};

class Made : public NimboQenViewController {
 public:
  explicit Made(int v = 0) : value(v) {}
  int value;
};

TEST_F(Base, EachClassHasItsOwnInstanceAndTheFirstMakerWins) {
  Made* made = uikit::createSharedInstance<Made>(7);
  EXPECT_EQ(uikit::shareInstance<Made>(), made);
  EXPECT_EQ(uikit::createSharedInstance<Made>(9)->value, 7);
  EXPECT_NE(static_cast<void*>(uikit::shareInstance<NimboQenViewController>()), static_cast<void*>(made));
  EXPECT_NE(static_cast<void*>(uikit::shareInstance<NimboPadViewController>()),
            static_cast<void*>(uikit::shareInstance<NimboQenViewController>()));
  EXPECT_EQ(LoginWindowController::shareInstance(), LoginWindowController::shareInstance());
}

TEST_F(Base, CallbacksComeBeforeTheTextsAndAViewWithoutTextsIsReminded) {
  Recording* r = Recording::shareInstance();
  r->view();
  EXPECT_EQ(r->steps, (std::vector<std::string>{"callbacks", "texts"}));
  EXPECT_TRUE(r->isSetModelCallback());
  EXPECT_EQ(r->className(), "(anonymous namespace)::Recording");
  WithoutTexts::shareInstance()->view();
  EXPECT_EQ(log_.Count("(anonymous namespace)::WithoutTexts需要重写－(void)freshUIByLanguage:(NSString *)language"), 1u)
      << log_.Joined();
  EXPECT_EQ(log_.Count("Recording需要重写"), 0u);
}

TEST_F(Base, ThePasswordStyleFieldCopiesNothing) {
  uikit::Window window;
  NPNSTextField field(&window);
  window.makeKeyAndOrderFront();
  QApplication::clipboard()->setText("before");
  uikittest::typeText(&field, "secret");
  field.selectAll();
  uikittest::pressKey(&field, Qt::Key_C, Qt::ControlModifier);
  uikittest::pressKey(&field, Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "before");
  EXPECT_EQ(field.stringValue(), "secret");
}

TEST_F(Base, TheWindowControllersPutTheirViewsIntoTheirWindows) {
  LoginWindowController* login = uikit::createSharedInstance<LoginWindowController>();
  EXPECT_EQ(login->window()->contentSize().width, 400);
  EXPECT_EQ(login->window()->contentSize().height, 600);
  EXPECT_EQ(login->loginViewController, LoginViewController::shareInstance());
  SettingWindowController* settings = SettingWindowController::shareInstance();
  EXPECT_EQ(settings->window()->title(), "设置");
  EXPECT_EQ(settings->settingViewController, SettingViewController::shareInstance());
  EXPECT_EQ(AboutWindowController::shareInstance()->window()->title(), "关于 Nimbo");
  MeetingCalledWindowController* called = MeetingCalledWindowController::shareInstance();
  ASSERT_NE(called->window(), nullptr) << "loads the window, which takes its view";
  EXPECT_EQ(called->meetingCalledViewController, MeetingCalledViewController::shareInstance());
  MeetingAlertWindowController* alert = MeetingAlertWindowController::shareInstance();
  ASSERT_NE(alert->window(), nullptr);
  EXPECT_EQ(alert->meetingAlertViewController, MeetingAlertViewController::shareInstance());
  EXPECT_TRUE(alert->window()->isTitleBarButtonHidden(uikit::TitleBarButton::kClose));
  EXPECT_TRUE(settings->window()->isTitleBarButtonHidden(uikit::TitleBarButton::kMinimize));
  EXPECT_FALSE(login->window()->isTitleBarButtonHidden(uikit::TitleBarButton::kMinimize));
}

TEST_F(Base, AboutShowsTheStartRecordsVersionAndTheHomeHost) {
  AppSettings s = appSettings();
  s.homeUrl = "https://www.nimbo.example/home?x=1";
  setAppSettings(s);
  AboutWindowController* wc = AboutWindowController::shareInstance();
  wc->window()->makeKeyAndOrderFront();
  AboutViewController* vc = AboutViewController::shareInstance();
  loop_.runUntilIdle();
  const std::string version = vc->appVersionLabel->stringValue();
  EXPECT_EQ(version, appVersionString());
  ASSERT_EQ(version.size(), std::string("V6.1.0.3.0.").size() + 8) << version;
  EXPECT_EQ(version.rfind("V6.1.0.3.0.", 0), 0u);
  EXPECT_EQ(vc->mainpageButton->title(), "www.nimbo.example");
  EXPECT_EQ(vc->privacyButton->title(), "隐私政策 ");
  uikittest::saveScreenshot(wc->window(), "about window");

  CheckUpdateViewController* update = CheckUpdateViewController::shareInstance();
  vc->view()->addSubview(update->view());
  EXPECT_EQ(update->versionNumberLabel->stringValue(), "当前版本：" + version);
  uikittest::click(update->confirmButton);
  EXPECT_FALSE(update->view()->hasSuperview());
}

TEST_F(Base, ThePrivacyPageShowsTheShippedPageAsItReads) {
  uikit::Window window(PrivacyContentViewController::shareInstance()->preferredContentSize());
  window.setTitle("隐私");
  PrivacyContentViewController* vc = PrivacyContentViewController::shareInstance();
  window.setContentViewController(vc);
  window.makeKeyAndOrderFront();
  vc->initPrivacyContentView();
  EXPECT_EQ(window.title(), "");
  // What a person reads: the page's text, none of its markup.
  const std::string shown = vc->privacyWebView->plainText();
  EXPECT_EQ(shown.rfind("Nimbo 隐私政策\n", 0), 0u) << shown;
  EXPECT_NE(shown.find("帐号的密码只在您选择“记住密码”或“自动登录”时保存在本机的密钥环中"), std::string::npos) << shown;
  for (const char* tag : {"<html>", "<body>", "<h3>", "<p>", "</p>"})
    EXPECT_EQ(shown.find(tag), std::string::npos) << tag;
  EXPECT_TRUE(window.isTitleBarButtonHidden(uikit::TitleBarButton::kZoom));
  uikittest::saveScreenshot(&window, "privacy window");
  window.setContentViewController(nullptr);
}

}  // namespace
