// The better-performance hint: a white card with a blue header (title and
// close button), a text and a "got it" button, shown in a borderless window
// that the window manager attaches to the meeting window
// (showToastSubTitleBetterWindow). Both buttons close the window; nothing is
// stored, so the card shows again whenever it is asked for.
//
// REQUIRES: the main thread for everything.
#ifndef QMVIEWS_QMPERFORMANCEBETTER_H
#define QMVIEWS_QMPERFORMANCEBETTER_H

#include <functional>
#include <memory>

#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/window.h"

class QMUserPerformanceBetterView : public QMRoundView {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 238;
  explicit QMUserPerformanceBetterView(QWidget* parent = nullptr);

  void setupView();
  // What both buttons do (the window manager's close of this window).
  void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }
  void knowButtonPressed();
  void closeButtonPressed();

  QMView* headerView() const { return headerView_; }
  NXFancyButton* closeButton() const { return closeButton_; }
  uikit::Label* title() const { return title_; }
  uikit::Label* desc() const { return desc_; }
  QMRoundButton* knowButton() const { return knowButton_; }

 protected:
  // The subviews' frames, by language.
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutSubviews();
  QMView* headerView_ = nullptr;
  NXFancyButton* closeButton_ = nullptr;
  uikit::Label* title_ = nullptr;
  uikit::Label* desc_ = nullptr;
  QMRoundButton* knowButton_ = nullptr;
  std::function<void()> closeHandler_;
};

class QMToastSubtitleBetterWindowController : public uikit::WindowController {
 public:
  static constexpr const char* kNibName = "QMToastSubtitleBetterWindowController";
  // close: what the card's buttons run.
  explicit QMToastSubtitleBetterWindowController(std::function<void()> close);
  QMUserPerformanceBetterView* userPerformanceBetterView() const { return view_; }

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;
  void windowDidLoad() override;

 private:
  std::function<void()> close_;
  QMUserPerformanceBetterView* view_ = nullptr;
};

#endif  // QMVIEWS_QMPERFORMANCEBETTER_H
