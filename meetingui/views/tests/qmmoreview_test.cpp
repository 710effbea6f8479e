// The more menu on the offscreen kit: its entries by kind of user, the pages
// it opens through a recording URL opener, the About panel, and a
// screenshot.
#include "qmviews/qmmoreview.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "foundationtest/recording_url_opener.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmviews/qmviewshost.h"
#include "qmviews/qmviewtexts.h"
#include "uikittest/kit_test.h"

namespace {

// Drives the real more menu and reads back its views and the addresses that reach a recording
// opener. A MoreMenu sets the staff flag and the three page addresses, shows the popover against a
// small window and drains the loop, so a test starts with the menu open. These settings are shared
// by the process, so the destructor puts them back, with the interface language, for the next
// test.
struct MoreMenu {
  explicit MoreMenu(bool staff) {
    QMClientConfigManager::sharedInstance().setIsStaff(staff);
    QMMoreMenuSettings::set(
        {"https://help.example/guide", "https://survey.example/en", "https://survey.example/zh"});
    anchor.setBackgroundColor(uikit::Color::rgb255(0xDD, 0xE1, 0xE6));
    anchor.makeKeyAndOrderFront();
    menu.currentPopover()->showRelativeToRect(uikit::Rect{180, 200, 40, 40}, &anchor,
                                              uikit::RectEdge::kMinY);
    loop.runUntilIdle();
  }
  ~MoreMenu() {
    QMClientConfigManager::sharedInstance().setIsStaff(false);
    QMMoreMenuSettings::set({});
    QMBundleBridge::setLanguage(std::nullopt);
  }
  // Members are destroyed in reverse order, so the menu goes first, while its anchor window, the
  // opener and the loop still exist.
  uikittest::KitRunLoop loop;
  foundationtest::RecordingUrlOpener opener;
  uikit::Window anchor{uikit::Size{400, 260}};
  QMMoreViewController menu;
};

TEST(MoreMenu, OthersThanStaffSeeOnlyAbout) {
  MoreMenu m(false);
  EXPECT_EQ(m.menu.view()->size(), QSize(138, 58));
  EXPECT_EQ(m.menu.mainView()->size(), QSize(138, 58));
  EXPECT_TRUE(m.menu.helpRoundView()->isHidden());
  EXPECT_TRUE(m.menu.feedRoundView()->isHidden());
  EXPECT_FALSE(m.menu.aboutRoundView()->isHidden());
  // The frame is turned into coordinates counted from the bottom of the 58 high view, so the entry
  // stands 10 above the lower edge.
  EXPECT_EQ(uikit::rectFromBottomLeft(uikit::frameOf(m.menu.aboutRoundView()), 58).y, 10);
  QWidget* frame = m.menu.currentPopover()->frameView();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(uikittest::drewSomething(uikittest::saveScreenshot(
      frame->window(), uikittest::screenshotName("more menu about only"))));
}

TEST(MoreMenu, StaffOpenHelpAndTheSurveyOfTheirLanguage) {
  for (const char* language : {"en", "zh-Hans"}) {
    // Set before the menu is built, so that its texts come up in this language; the destructor
    // unsets it at the end of the round.
    QMBundleBridge::setLanguage(std::string(language));
    MoreMenu m(true);
    EXPECT_FALSE(m.menu.helpRoundView()->isHidden());
    EXPECT_FALSE(m.menu.feedRoundView()->isHidden());
    EXPECT_EQ(m.menu.helpGuidButton()->titleText(), QMViewsText("HELP_GUID_TIPS"));
    uikittest::click(m.menu.helpGuidButton());
    uikittest::click(m.menu.feedbackButton());
    const std::string survey =
        std::string(language) == "en" ? "https://survey.example/en" : "https://survey.example/zh";
    // The opener is new in each round, so the list holds just this round's two clicks, in click
    // order.
    EXPECT_EQ(m.opener.opened(), (std::vector<std::string>{"https://help.example/guide", survey}));
    // The entries do not close the menu themselves.
    EXPECT_TRUE(m.menu.currentPopover()->isShown());
    if (std::string(language) == "en") {
      QWidget* frame = m.menu.currentPopover()->frameView();
      EXPECT_TRUE(uikittest::drewSomething(
          uikittest::saveScreenshot(frame->window(), uikittest::screenshotName("more menu"))));
    }
  }
}

TEST(MoreMenu, OnlyWebAddressesAreOpened) {
  MoreMenu m(true);
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "", "mailto:a@b.example",
                              "x-apple.systempreferences:com.apple.preference.security"}) {
    // The same address goes into all three slots, so the help entry meets it whichever slot it
    // reads.
    QMMoreMenuSettings::set({address, address, address});
    m.menu.helpButtonPressed();
    EXPECT_FALSE(QMViewsOpenURL(address));
  }
  // Checked once for the ten attempts of the loop, five through the entry and five direct.
  EXPECT_TRUE(m.opener.opened().empty());
  // A plain http page does reach the opener, so the empty list above is a result of the address
  // check and not of an opener that hears nothing.
  EXPECT_TRUE(QMViewsOpenURL("http://plain.example/page"));
  EXPECT_EQ(m.opener.opened(), (std::vector<std::string>{"http://plain.example/page"}));
}

TEST(MoreMenu, AboutShowsTheApplicationsNameAndVersion) {
  MoreMenu m(false);
  // Set before the click, so the panel has the version to read when it opens.
  QCoreApplication::setApplicationVersion("4.2.1");
  uikittest::click(m.menu.aboutButton());
  m.loop.runUntilIdle();
  QMAboutPanel& panel = QMAboutPanel::shared();
  EXPECT_TRUE(panel.window()->isVisible());
  EXPECT_EQ(panel.nameLabel()->stringValue(), QCoreApplication::applicationName().toStdString());
  EXPECT_EQ(panel.versionLabel()->stringValue(), "4.2.1");
  // The panel is shared and outlives this test, so it is closed here.
  panel.window()->close();
}

}  // namespace
