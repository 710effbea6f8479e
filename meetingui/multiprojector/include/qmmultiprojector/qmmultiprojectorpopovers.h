// The projection's small popover contents: the two-button confirmation the
// member panel asks with, the room take-over confirmation and the call
// option's explanation. Each owns its transient popover; the buttons call
// their handler (when there is one) and then close it.
//
// REQUIRES: the main thread; the show operations hop there from any other.
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORPOPOVERS_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORPOPOVERS_H

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qmsdk/qmlifetime.h"
#include "qmviews/qmpopoverviewmanager.h"

namespace uikit {
class Label;
class TextField;
}
class NXFancyButton;
class QMRoundView;

// The two-button card both confirmations show: a title, a description that
// wraps, and two rounded buttons at the bottom right (the first rightmost).
// Its height follows the texts; a button title too long for the button
// ends in an ellipsis, whole in its tool tip.
struct QMMultiProjectorTwoButtonCard {
  static constexpr int kWidth = 320;
  uikit::Label* title = nullptr;
  uikit::Label* desc = nullptr;
  QMRoundView* firstButtonRoundView = nullptr;
  QMRoundView* secondButtonRoundView = nullptr;
  NXFancyButton* firstButtonLabel = nullptr;
  NXFancyButton* secondButtonLabel = nullptr;

  // Builds the card in root (the controller's view).
  void build(QWidget* root);
  // The texts, then the card laid out for them.
  void fill(const std::string& titleText, const std::string& descText, const std::string& first,
            const std::string& second);
  void layout();

 private:
  QWidget* root_ = nullptr;
};

class QMMultiProjectorDialogViewController : public QMPopoverContentViewController {
 public:
  static constexpr const char* kClassName = "QMMultiProjectorDialogViewController";
  using Handler = std::function<void()>;
  QMMultiProjectorDialogViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle);

  // Missing texts become "".
  void showDialogWithTitle(const std::optional<std::string>& title,
                           const std::optional<std::string>& desc,
                           const std::optional<std::string>& firstButtonTitle,
                           const std::optional<std::string>& secondButtonTitle,
                           Handler firstButtonHandler, Handler secondButtonHandler);
  void firstButtonPressed();
  void secondButtonPressed();

  const std::string& title() const { return title_; }
  const std::string& desc() const { return desc_; }
  const std::string& firstButtonTitle() const { return first_; }
  const std::string& secondButtonTitle() const { return second_; }
  // The view's outlets, once it has loaded.
  const QMMultiProjectorTwoButtonCard& card() const { return card_; }

 protected:
  void loadView() override;

 private:
  std::string title_, desc_, first_, second_;
  Handler firstHandler_, secondHandler_;
  QMMultiProjectorTwoButtonCard card_;
  QMLifetime lifetime_;
};

class QMMultiProjectorRobRoomViewController : public QMPopoverContentViewController {
 public:
  static constexpr const char* kClassName = "QMMultiProjectorRobRoomViewController";
  using Handler = std::function<void()>;
  QMMultiProjectorRobRoomViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle);

  void showTipsWithTitle(const std::string& title, const std::string& desc,
                         const std::optional<std::string>& firstButtonTitle,
                         const std::optional<std::string>& secondButtonTitle,
                         Handler firstButtonHandler);
  // Confirm: the handler, then close. Cancel: close only.
  void firstButtonPressed();
  void secondButtonPressed();

  const std::string& title() const { return title_; }
  const std::string& confirmTitle() const { return first_; }
  const std::string& cancelTitle() const { return second_; }
  // The view's outlets (descLabel, desc, the confirm and cancel buttons),
  // once it has loaded.
  const QMMultiProjectorTwoButtonCard& card() const { return card_; }

 protected:
  void loadView() override;

 private:
  std::string title_, desc_, first_, second_;
  Handler firstHandler_;
  QMMultiProjectorTwoButtonCard card_;
  QMLifetime lifetime_;
};

class QMMultiProjectorCallDescViewController : public QMPopoverContentViewController {
 public:
  static constexpr const char* kClassName = "QMMultiProjectorCallDescViewController";
  QMMultiProjectorCallDescViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle);
  // The explanation, once the view has loaded.
  std::string descText() const;

 protected:
  void loadView() override;

 private:
  uikit::TextField* descTextField_ = nullptr;
};

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORPOPOVERS_H
