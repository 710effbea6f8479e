// The window manager's small meeting windows on the offscreen kit: the
// better-performance card, with screenshots.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

#include "qmsdk/qmbundlebridge.h"
#include "qmviews/qmperformancebetter.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "uikittest/kit_test.h"

namespace {

struct AuxLanguage {
  explicit AuxLanguage(const char* language) { QMBundleBridge::setLanguage(language); }
  ~AuxLanguage() { QMBundleBridge::setLanguage(std::nullopt); }
};

struct AuxWindows {
  uikittest::KitRunLoop loop;
  QMWindowManager manager{[](const std::string&) { return true; }};
  uikit::Window parent{uikit::Size{1000, 640}};

  AuxWindows() {
    parent.setGeometry(100, 100, 1000, 640);
    parent.setBackgroundColor(uikit::Color::rgb255(0xDD, 0xE1, 0xE6));
    parent.makeKeyAndOrderFront();
    manager.parentWindowInit(&parent);
    loop.runUntilIdle();
  }
  // The parent with the child drawn where it stands.
  std::string shot(QWidget* child, const std::string& name) {
    QImage image(parent.size(), QImage::Format_ARGB32);
    image.fill(QColor(0xDD, 0xE1, 0xE6));
    QPainter painter(&image);
    painter.drawPixmap(0, 0, parent.grab());
    painter.drawPixmap(child->geometry().topLeft() - parent.geometry().topLeft(), child->grab());
    painter.end();
    const std::string path =
        uikittest::screenshotDir() + "/" + uikittest::screenshotName(name) + ".png";
    return image.save(QString::fromStdString(path)) ? path : std::string();
  }
};

uikit::Rect fromBottomLeft(QWidget* w) {
  return uikit::rectFromBottomLeft(uikit::frameOf(w), w->parentWidget()->height());
}

TEST(BetterPerformanceWindow, TheCardIsLaidOutByLanguage) {
  struct Case {
    const char* language;
    uikit::Rect desc;
    uikit::Rect title;
  };
  for (const Case& c : {Case{"en", {32, 60, 576, 100}, {220, 19, 360, 22}},
                        Case{"zh-Hans", {32, 80, 576, 80}, {256, 19, 360, 22}}}) {
    AuxLanguage language(c.language);
    AuxWindows w;
    w.manager.showToastSubTitleBetterWindow();
    w.loop.runUntilIdle();
    QMUserPerformanceBetterView* card =
        w.manager.toastSubtitleBetterWindowController()->userPerformanceBetterView();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(QMViewsIsEnglish(), std::string(c.language) == "en");
    EXPECT_EQ(fromBottomLeft(card->headerView()), (uikit::Rect{0, 184, 640, 54}));
    EXPECT_EQ(fromBottomLeft(card->closeButton()), (uikit::Rect{608, 18, 14, 14}));
    EXPECT_EQ(fromBottomLeft(card->knowButton()), (uikit::Rect{504, 24, 104, 32}));
    EXPECT_EQ(fromBottomLeft(card->desc()), c.desc);
    EXPECT_EQ(fromBottomLeft(card->title()), c.title);
    EXPECT_EQ(card->title()->stringValue(), QMViewsText("BETTER_PERFORMANCE"));
    EXPECT_EQ(card->knowButton()->titleText(), QMViewsText("BETTER_PERFORMANCE_GOT_IT"));
    uikit::Window* win = w.manager.toastSubtitleBetterWindowController()->window();
    EXPECT_TRUE(win->isBorderless());
    EXPECT_EQ(win->parentWindow(), &w.parent);
    EXPECT_EQ(win->geometry().center(), w.parent.geometry().center());
    if (std::string(c.language) == "en") {
      EXPECT_TRUE(uikittest::drewSomething(w.shot(win, "better performance window")));
    }
  }
}

TEST(BetterPerformanceWindow, EitherButtonClosesItAndItShowsAgain) {
  AuxWindows w;
  for (int round = 0; round < 2; ++round) {
    for (bool know : {true, false}) {
      w.manager.showToastSubTitleBetterWindow();
      w.loop.runUntilIdle();
      auto* controller = w.manager.toastSubtitleBetterWindowController();
      ASSERT_TRUE(controller->window()->isVisible());
      QMUserPerformanceBetterView* card = controller->userPerformanceBetterView();
      uikittest::click(know ? static_cast<QWidget*>(card->knowButton()) : card->closeButton());
      w.loop.runUntilIdle();
      EXPECT_FALSE(controller->window()->isVisible());
    }
  }
  w.manager.closeToastSubTitleBetterWindow();  // already closed: nothing
  w.loop.runUntilIdle();
}

}  // namespace
