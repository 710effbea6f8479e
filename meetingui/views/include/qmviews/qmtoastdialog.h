// The toast dialog and the phone call-in tip: two small borderless windows
// over the meeting window.
//
// The dialog is a white card (330 x 150) with a warning icon, a title, an
// optional description and up to three buttons, each with its closure.
// Requests that arrive while a dialog shows wait, oldest first, and follow
// in the same window as each dialog is answered. The first button runs its
// closure and then closes; the second and third close first, so the next
// waiting dialog is already up when their closure runs. A dialog titled with
// the network-lost text ends when "NetWorkAvaliable" is posted. A request
// without any button still gets a first button ("CONFIRM"), so every dialog
// can be answered.
//
// Titles and descriptions are plain text, never markup.
//
// REQUIRES: the main thread for everything.
#ifndef QMVIEWS_QMTOASTDIALOG_H
#define QMVIEWS_QMTOASTDIALOG_H

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"
#include "uikit/window.h"

class QMWindowManager;

// The twelve arguments of a dialog request; anything missing takes the
// dialog's default (an empty text counts as missing).
struct QMToastDialogRequest {
  std::optional<std::string> title;
  std::optional<std::string> desc;
  std::optional<std::string> firstButtonText;
  QMColor firstButtonBgColor;
  std::optional<std::string> secondButtonText;
  QMColor secondBorderColor;
  QMColor secondButtonBgColor;
  QMColor secondButtonTextColor;
  bool showThirdButton = false;
  QMHandler firstBlock;
  QMHandler secondBlock;
  QMHandler thirdBlock;
};

class QMToastDialogView : public QMRoundView {
 public:
  static constexpr int kWidth = 330;
  static constexpr int kHeight = 150;

  explicit QMToastDialogView(QWidget* parent = nullptr);

  void setupView();
  // Places the subviews from the texts shown (the title's font too).
  void changeViewLayout();
  // Closes the dialog's window, then runs hiddenHandler.
  void hiddenView();
  void firstButtonPressed();
  void secondButtonPressed();
  void thirdButtonPressed();
  // Escape answers the dialog as its shown cancel button does; a dialog
  // without one waits for its answer.
  void cancelByEscape();

  // The title's point size for a text, with or without description.
  static double titleFontSize(const std::string& title, bool hasDescription, bool english);

  uikit::ImageView* infoImageView() const { return infoImageView_; }
  uikit::Label* title() const { return title_; }
  uikit::Label* desc() const { return desc_; }
  QMRoundButton* firstButton() const { return firstButton_; }
  QMRoundButton* secondButton() const { return secondButton_; }
  QMRoundButton* thirdButton() const { return thirdButton_; }

  QMHandler firstHandler;
  QMHandler secondHandler;
  QMHandler thirdHandler;
  QMHandler hiddenHandler;
  // What hiddenView asks to close the window.
  QMHandler closeHandler;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  uikit::ImageView* infoImageView_ = nullptr;
  uikit::Label* title_ = nullptr;
  uikit::Label* desc_ = nullptr;
  QMRoundButton* firstButton_ = nullptr;
  QMRoundButton* secondButton_ = nullptr;
  QMRoundButton* thirdButton_ = nullptr;
};

class QMToastDialogWindowController : public uikit::WindowController {
 public:
  static constexpr const char* kNibName = "QMToastDialogWindowController";

  // Placement reads windows's current parent at every dialog; parentWindow
  // is kept for the owner. Not owned; windows outlives the controller.
  QMToastDialogWindowController(const std::string& nibName, uikit::Window* parentWindow,
                                QMWindowManager& windows);
  ~QMToastDialogWindowController() override;

  // Shows the request now when no dialog shows; else it waits.
  void showToastDialog(QMToastDialogRequest request);
  // Ends the dialog on screen: shows the oldest waiting request, or goes idle.
  void checkDialogArray();
  void netWorkAvaliable();

  QMToastDialogView* toastDialogView() const { return toastDialogView_; }
  size_t waitingCount() const { return toastDialogArray_.size(); }
  bool isShowDialog() const { return isShowDialog_; }
  const std::optional<std::string>& currentNetToastTitle() const { return currentNetToastTitle_; }
  uikit::Window* parentWindow() const { return parentWindow_; }

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;

 private:
  void showInternal(QMToastDialogRequest request);

  QMWindowManager& windows_;
  QPointer<uikit::Window> parentWindow_;
  QMToastDialogView* toastDialogView_ = nullptr;  // in the window
  std::deque<QMToastDialogRequest> toastDialogArray_;
  bool isShowDialog_ = false;
  std::optional<std::string> currentNetToastTitle_;
  QMLifetime lifetime_;
};

class QMToastTipsView : public QMRoundView {
 public:
  explicit QMToastTipsView(QWidget* parent = nullptr);
  void setupView();
  uikit::ImageView* infoImageView() const { return infoImageView_; }
  uikit::Label* title() const { return title_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  uikit::ImageView* infoImageView_ = nullptr;
  uikit::Label* title_ = nullptr;
};

class QMToastTipsWindowController : public uikit::WindowController {
 public:
  static constexpr const char* kNibName = "QMToastTipsWindowController";
  static constexpr int kWidth = 330;
  static constexpr int kHeight = 100;

  explicit QMToastTipsWindowController(const std::string& nibName);
  QMToastTipsView* toastTipsView() const { return toastTipsView_; }

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;
  void windowDidLoad() override;

 private:
  void setupView();
  QMToastTipsView* toastTipsView_ = nullptr;
};

#endif  // QMVIEWS_QMTOASTDIALOG_H
