// Two small borderless windows of the meeting window, both made once and
// attached to it by the window manager:
// - the screen-recording permission window, which the tool hub opens instead
//   of sharing when the desktop may not be recorded: a text, cancel, and a
//   button that opens the system's privacy settings (an address this desktop
//   has no handler for: the URL opener logs it and opens nothing);
// - the full-screen strip at the meeting window's right edge, whose button
//   shows or hides the right-hand panel ("FullScreenShowAndHiddenPressed",
//   with the strip view as object).
//
// REQUIRES: the main thread.
#ifndef QMVIEWS_QMSCREENRECORDING_H
#define QMVIEWS_QMSCREENRECORDING_H

#include <functional>
#include <memory>
#include <string>

#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"
#include "uikit/window.h"

class QMScreenRecordingView : public QMRoundView {
 public:
  static constexpr int kWidth = 342;
  static constexpr int kHeight = 174;
  static constexpr const char* kSettingsAddress =
      "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
  explicit QMScreenRecordingView(QWidget* parent = nullptr);

  void setupView();
  void cancelButtonPressed();
  void openSettingButtonPressed();
  void openSetting();

  uikit::Label* titleLabel() const { return titleLabel_; }
  QMRoundButton* cancelButton() const { return cancelButton_; }
  QMRoundButton* openSettingButton() const { return openSettingButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutSubviews();
  void closeWindow();
  uikit::Label* titleLabel_ = nullptr;
  QMRoundButton* cancelButton_ = nullptr;
  QMRoundButton* openSettingButton_ = nullptr;
};

class QMScreenRecordingWindowController : public uikit::WindowController {
 public:
  static constexpr const char* kNibName = "QMScreenRecordingWindowController";
  QMScreenRecordingView* screenRecordingView() const { return view_; }

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;
  void windowDidLoad() override;

 private:
  QMScreenRecordingView* view_ = nullptr;
};

class QMFullScreenShowHiddenView : public QMView {
 public:
  static constexpr int kWidth = 13;
  static constexpr int kHeight = 60;
  static constexpr const char* kShowImage = "conf_fullscreen_show";
  static constexpr const char* kShowAndHiddenImage = "conf_fullscreen_show_and_hidden";
  explicit QMFullScreenShowHiddenView(QWidget* parent = nullptr);

  void setupView();
  void showHiddenButtonPressed();
  // The strip's picture by name.
  void setImage(const std::string& name);
  const std::string& imageName() const { return imageName_; }
  bool showList() const { return showList_; }
  uikit::ImageView* backImageView() const { return backImageView_; }
  NXFancyButton* showHiddenButton() const { return showHiddenButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool showList_ = false;
  std::string imageName_;
  uikit::ImageView* backImageView_ = nullptr;
  NXFancyButton* showHiddenButton_ = nullptr;
};

class QMFullScreenShowHiddenWindowController : public uikit::WindowController {
 public:
  static constexpr const char* kNibName = "QMFullScreenShowHiddenWindowController";
  QMFullScreenShowHiddenView* fullScreenShowHiddenView() const { return view_; }

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;
  void windowDidLoad() override;

 private:
  QMFullScreenShowHiddenView* view_ = nullptr;
};

#endif  // QMVIEWS_QMSCREENRECORDING_H
