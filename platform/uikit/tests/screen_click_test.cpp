// The test kit's click where a widget is on the screen: the widget on top
// at that point takes it, as under a person's mouse, while the direct click
// reaches the widget below regardless. Runs offscreen and, under Xvfb,
// through the X server.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>

#include "uikit/image_view.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

// A picture that notes the presses it gets and leaves them to its parent,
// as a picture view does.
class PressedPicture : public uikit::ImageView {
 public:
  using uikit::ImageView::ImageView;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    event->ignore();
  }
};

class ScreenClick : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.setGeometry(60, 60, 300, 200);
    button_ = new QPushButton("press", &window_);
    button_->setGeometry(40, 40, 120, 60);
    QObject::connect(button_, &QPushButton::clicked, [this] { ++clicks_; });
    // Over the button's centre, a sibling raised above it.
    picture_ = new PressedPicture(&window_);
    picture_->setGeometry(70, 50, 60, 40);
    picture_->raise();
    window_.makeKeyAndOrderFront();
    uikittest::processEvents();
  }

  uikit::Window window_{uikit::Size{300, 200}};
  QPushButton* button_ = nullptr;
  PressedPicture* picture_ = nullptr;
  int clicks_ = 0;
};

TEST_F(ScreenClick, TheWidgetOnTopTakesItAndTheOneBelowGetsNothing) {
  ASSERT_TRUE(uikittest::clickOnScreen(button_));
  EXPECT_EQ(picture_->presses, 1);
  EXPECT_EQ(clicks_, 0);
  // The direct click does not know what is on top.
  uikittest::click(button_);
  EXPECT_EQ(clicks_, 1);
}

TEST_F(ScreenClick, AWidgetAboveThatTakesNoMouseLetsItThrough) {
  picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
  for (int n = 1; n <= 2; ++n) {
    ASSERT_TRUE(uikittest::clickOnScreen(button_));
    EXPECT_EQ(clicks_, n);
  }
  EXPECT_EQ(picture_->presses, 0);
  // Where nothing covers it the button takes it too.
  picture_->hide();
  ASSERT_TRUE(uikittest::clickOnScreen(button_));
  EXPECT_EQ(clicks_, 3);
}

TEST_F(ScreenClick, AWindowWithoutItsNativeWindowCannotBeClicked) {
  QWidget hidden;
  auto* b = new QPushButton("never shown", &hidden);
  b->resize(80, 30);
  EXPECT_FALSE(uikittest::clickOnScreen(b));
}

}  // namespace
