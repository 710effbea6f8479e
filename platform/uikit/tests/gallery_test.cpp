// Every control of the kit in one window, written as a PNG for a person to
// look at: <build>/screenshots/gallery.png (gallery-xcb.png under Xvfb), and
// the window with an alert over it.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFontDatabase>
#include <QImage>

#include "nimbotest/files.h"
#include "uikit/uikit.h"
#include "uikittest/kit_test.h"

using namespace uikit;

namespace {

// Builds the gallery's content when its view is loaded. Frames are fixed and count from the top
// left of the enclosing view, so a control that is added or enlarged must be fitted by hand into
// the 640 by 420 area.
class GalleryController : public ViewController {
 public:
  Size preferredContentSize() const override { return Size{640, 420}; }

 protected:
  void loadView() override {
    // The root is made without a parent and handed over by setView() at the end. The controls are
    // created with it, or with a view inside it, as their parent, and are deleted along with that
    // parent.
    auto* root = new View();
    root->resize(640, 420);
    root->setBackgroundColor(Color::white());

    auto* title = new Label("登录帐号 Sign in", root);
    setFontSize(title, 18, true);
    title->setFrame(Rect{20, 16, 300, 30});

    auto* underlined = new Label("忘记密码？", root);
    underlined->setUnderline(true);
    underlined->setTextColor(Color::rgb255(0, 140, 205));
    underlined->setFrame(Rect{20, 52, 140, 22});

    auto* spaced = new Label("其他设备正在会议中，\n登录失败！", root);
    spaced->setLineSpacing(6);
    spaced->setTextColor(Color::rgb(0.8, 0.1, 0.1));
    spaced->setFrame(Rect{180, 50, 200, 50});

    auto* user = new TextField(root);
    user->setPlaceholder("请输入帐号");
    user->setStringValue("张三");
    user->setFrame(Rect{20, 110, 260, 28});
    auto* underline = new View(root);
    // Color::rgb takes fractions from 0 to 1. The divisor must be 255.0, since 140 / 255 in
    // integers would be 0; the result is the same blue that rgb255(0, 140, 205) gives.
    underline->setBackgroundColor(Color::rgb(0, 140 / 255.0, 205 / 255.0));
    // The field above ends at 110 + 28 = 138, so the one-pixel line at 139 runs just beneath it.
    underline->setFrame(Rect{20, 139, 260, 1});

    auto* password = new TextField(root);
    password->setSecure(true);
    password->setStringValue("password");
    password->setFrame(Rect{20, 150, 260, 28});

    auto* code = new NoCopyTextField(root);
    code->setStringValue("投屏码 8821");
    code->setTextColor(Color::rgb(0.1, 0.4, 0.1));
    code->setFrame(Rect{20, 190, 260, 28});

    auto* disabled = new TextField(root);
    disabled->setStringValue("不可编辑");
    disabled->setEnabled(false);
    disabled->setFrame(Rect{20, 230, 260, 28});

    auto* remember = new CheckBox("记住密码", root);
    remember->setState(ControlState::kOn);
    remember->setFrame(Rect{20, 270, 120, 24});
    auto* autoLogin = new CheckBox("自动登录", root);
    autoLogin->setFrame(Rect{150, 270, 120, 24});
    auto* mixed = new CheckBox("部分", root);
    mixed->setState(ControlState::kMixed);
    mixed->setFrame(Rect{280, 270, 100, 24});

    auto* automatic = new RadioButton("自动获取", root);
    automatic->setState(ControlState::kOn);
    automatic->setFrame(Rect{20, 300, 120, 24});
    // Left off: it shares its parent with the button above, and one of a group is on at a time.
    auto* manual = new RadioButton("手动设置", root);
    manual->setFrame(Rect{150, 300, 120, 24});

    auto* login = new PushButton("登录", root);
    login->setFrame(Rect{20, 340, 120, 32});
    auto* cancel = new PushButton("取消", root);
    cancel->setEnabled(false);
    cancel->setFrame(Rect{150, 340, 120, 32});

    auto* picture = new ImageView(root);
    picture->setScaling(ImageScaling::kToFit);
    picture->setImageFile(std::string(UIKIT_TEST_DATA) + "/spinner.gif");
    // Without this the screenshot would depend on which frame of the GIF was showing when it was
    // taken.
    picture->setAnimates(false);
    // Half of the 92-pixel side, which clips the square picture to a circle.
    picture->setCornerRadius(46);
    picture->setFrame(Rect{420, 20, 92, 92});

    auto* notice = new View(root);
    notice->setBackgroundColor(Color::black(0.7));
    notice->setCornerRadius(2);
    notice->setFrame(Rect{400, 130, 220, 40});
    auto* noticeText = new Label("网络不可用", notice);
    noticeText->setTextColor(Color::white());
    noticeText->setTextAlignment(TextAlignment::kCenter);
    // Counted from the notice's corner and not the root's, so this frame fills the notice and
    // centres the text in it.
    noticeText->setFrame(Rect{0, 0, 220, 40});

    auto* card = new View(root);
    card->setBackgroundColor(Color::rgb255(214, 214, 214));
    card->setCornerRadius(8);
    card->setBorder(2, Color::rgb255(0, 140, 205));
    card->setFrame(Rect{400, 190, 220, 90});
    auto* cardText = new Label("专属会议室号 9100001", card);
    cardText->setFrame(Rect{12, 10, 200, 24});

    setView(root);
  }
};

TEST(Gallery, EveryControlInAWindow) {
  uikittest::KitRunLoop loop;
  // Chinese texts need a font that has them (fonts-wqy-microhei).
  EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
  // Declared before the window and so destroyed after it; the window is given a bare pointer to
  // this controller.
  GalleryController content;
  Window window(content.preferredContentSize());
  window.setTitle("Gallery 控件");
  window.setContentViewController(&content);
  window.makeKeyAndOrderFront();
  // Lets the pending layout and paint events run before the picture is taken.
  loop.runUntilIdle();

  const std::string shot = uikittest::saveScreenshot(&window, uikittest::screenshotName("gallery"));
  ASSERT_FALSE(shot.empty());
  EXPECT_TRUE(uikittest::drewSomething(shot));

  auto alert = Alert::make();
  alert->setMessageText("登录帐号");
  alert->setInformativeText("您的帐号已在其他设备登录");
  alert->addButton("重新登录");
  alert->addButton("取消");
  // Starts at a value that no button gives, so the 1 checked at the end can only have come from
  // the callback.
  int answer = -1;
  // The call returns while the sheet is still open, which leaves the test free to photograph and
  // press it. The answer arrives later through the callback, so the variable it writes to must
  // outlive the sheet.
  ASSERT_TRUE(alert->beginSheet(&window, [&](int b) { answer = b; }));
  loop.runUntilIdle();
  const std::string alertShot =
      uikittest::saveScreenshot(alert->dialog(), uikittest::screenshotName("gallery-alert"));
  EXPECT_TRUE(uikittest::drewSomething(alertShot));
  EXPECT_TRUE(uikittest::pressAlertButton(1));
  EXPECT_EQ(answer, 1);
}

}  // namespace
