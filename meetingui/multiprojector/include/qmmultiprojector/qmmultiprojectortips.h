// The tips popover's content: a one-line text whose width follows the
// tip's type and the interface language. The stored message takes effect
// when the view loads (the first show of the popover); the popover manager
// drops the controller when the tip closes, so each tip loads afresh.
//
// REQUIRES: the main thread.
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORTIPS_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORTIPS_H

#include <cstdint>
#include <memory>
#include <string>

#include "qmviews/qmpopoverviewmanager.h"
#include "uikit/geometry.h"

class QWidget;
namespace uikit {
class TextField;
}

class QMMultiProjectorTipsViewController : public QMPopoverContentViewController {
 public:
  static constexpr const char* kClassName = "QMMultiProjectorTipsViewController";
  // The view's size before a tip sets it (the interface file's).
  static constexpr uikit::Size kInitialSize{200, 36};

  QMMultiProjectorTipsViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle);

  void showMultiProjectorTipsWithMessage(const std::string& message, int64_t type);
  const std::string& message() const { return message_; }
  int64_t tipsType() const { return tipsType_; }

  // What the loaded view shows.
  uikit::Size viewSize() const { return viewSize_; }
  uikit::Rect tipsFrame() const { return tipsFrame_; }
  const std::string& shownText() const { return shownText_; }
  uikit::Size preferredContentSize() const override { return viewSize_; }

  void setupView();
  void updateSubviewLayout();

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::string message_;
  int64_t tipsType_ = 0;
  uikit::Size viewSize_ = kInitialSize;
  uikit::Rect tipsFrame_;
  std::string shownText_;
  uikit::TextField* tips_ = nullptr;
  QWidget* root_ = nullptr;
};

// Registers the tips popover's content with the popover manager and the
// projection's windows with the window manager.
void QMMultiProjectorRegister();

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORTIPS_H
