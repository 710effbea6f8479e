// The per-member control popover: pin the member to the main view, make or
// revoke a host, grant or withdraw the member's own permissions, hang the
// member up (or leave, for the local user). Which items show follows who
// the member is and the local user's role, also while the popover is open.
//
// The HTTP meeting API of internal users has no host or permission
// operation: there the host row and the permission rows never show and
// nothing of them is sent.
//
// Meeting API answers hop to the main queue; an answer for a member the
// popover no longer shows changes the record it was sent for and nothing
// on screen (logged).
//
// REQUIRES: the main thread for everything.
#ifndef QMPARTICIPANTS_QMMEMBERCONTROLVIEWCONTROLLER_H
#define QMPARTICIPANTS_QMMEMBERCONTROLVIEWCONTROLLER_H

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "qmsdk/qmlifetime.h"
#include "qmviews/qmpopoverviewmanager.h"

class QMFeedClient;
class QMConferenceManagerProtocol;
class QMRoundView;
class NXFancyButton;
class QMImageButton;
class QBoxLayout;
namespace uikit {
class Label;
class View;
}

// The items of the popover.
enum class QMMemberControlItem { kPin, kHangup, kHost, kPermissions };

// One case of the item choice: the items with their y (from the bottom),
// the popover's height, and the hang-up and host titles.
struct QMMemberControlCase {
  int number;
  int height;
  int pinY;      // -1: hidden
  int hangupY;
  int hostY;
  int permissionsY;
  const char* hangupTitle;
  const char* hostTitle;  // null without the host row
};
inline constexpr size_t kQMMemberControlCaseCount = 7;
extern const QMMemberControlCase kQMMemberControlCases[kQMMemberControlCaseCount];

// A permission row: the record's flag and request key, the texts.
struct QMMemberPermissionRow {
  const char* key;
  const char* labelKey;
  const char* toastKey;
};
inline constexpr size_t kQMMemberPermissionRowCount = 3;
extern const QMMemberPermissionRow kQMMemberPermissionRows[kQMMemberPermissionRowCount];

class QMMeetingMemberControlViewController : public QMPopoverContentViewController {
 public:
  static constexpr const char* kClassName = "QMMeetingMemberControlViewController";
  static constexpr int kWidth = 246;
  static constexpr int kRowHeight = 50;

  QMMeetingMemberControlViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle);
  ~QMMeetingMemberControlViewController() override;

  // Stores the four, follows the service's host role, and on the main queue
  // sets the check images from the member's record.
  void setMemberControlView(std::shared_ptr<QMConferenceManagerProtocol> conferenceManager,
                            std::shared_ptr<QMFeedClient> client, std::function<void()> leaveHandler,
                            std::function<void()> closeHandler);
  // Chooses the items and the size: at once on the main thread, so a
  // popover shown next opens at its size; from another thread on the main
  // queue. An open popover takes the new size at its anchor.
  void updateSubviewLayout();
  // Shows the popover below anchor's bounds and keeps anchor for later
  // changes of size; the member list's way to open it.
  void showPopoverAt(QWidget* anchor);
  // The case the member and the role give now (1 to 7).
  int chooseCase() const;

  void pinToBigVideoButtonPressed();
  void transferToHostButtonPressed();
  void hangUpButton();
  void allowCancelMuteCheckboxPressed() { permissionPressed(0); }
  void allowOpenVideoCheckboxPressed() { permissionPressed(1); }
  void allowShareScreenCheckboxPressed() { permissionPressed(2); }
  void hangupMemberInternal(const std::shared_ptr<QMFeedClient>& client);
  void popoverDidClose();

  const std::shared_ptr<QMFeedClient>& client() const { return client_; }
  int shownCase() const { return shownCase_; }
  uikit::Size contentSize() const { return size_; }
  uikit::Size preferredContentSize() const override { return size_; }
  // Null before the view loads.
  QMRoundView* pinToBigVideoView() const { return pinView_; }
  QMRoundView* transferToHostView() const { return hostView_; }
  QMRoundView* hangupView() const { return hangupView_; }
  uikit::View* avControlView() const { return avControlView_; }
  NXFancyButton* pinToBigVideoButton() const { return pinButton_; }
  NXFancyButton* transferToHostButton() const { return hostButton_; }
  NXFancyButton* hangupButton() const { return hangupButton_; }
  QMImageButton* checkBox(size_t row) const { return row < 3 ? checkBoxes_[row] : nullptr; }
  uikit::Label* checkLabel(size_t row) const { return row < 3 ? checkLabels_[row] : nullptr; }
  // The y of a shown item from the popover's bottom; -1 when hidden.
  int itemY(QMMemberControlItem item) const;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void applyCase(const QMMemberControlCase& c);
  void setCheckImages();
  void permissionPressed(size_t row);
  void placeItem(QWidget* item, int y, int height);
  void followRole();

  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager_;
  std::shared_ptr<QMFeedClient> client_;
  std::function<void()> leaveHandler_;
  std::function<void()> closeHandler_;
  QMLifetime lifetime_;
  QPointer<QWidget> anchor_;
  int shownCase_ = 0;
  uikit::Size size_{kWidth, 50};

  QMRoundView* pinView_ = nullptr;
  NXFancyButton* pinButton_ = nullptr;
  QMRoundView* hostView_ = nullptr;
  NXFancyButton* hostButton_ = nullptr;
  QMRoundView* hangupView_ = nullptr;
  NXFancyButton* hangupButton_ = nullptr;
  uikit::View* avControlView_ = nullptr;
  uikit::View* mainView_ = nullptr;
  std::array<QMImageButton*, 3> checkBoxes_{};
  std::array<uikit::Label*, 3> checkLabels_{};
};

// The tips the tool hub shows when the local user has just become a host.
class QMMeetingHostChangeTipsViewController : public QMPopoverContentViewController {
 public:
  static constexpr const char* kClassName = "QMMeetingHostChangeTipsViewController";
  QMMeetingHostChangeTipsViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle);
  uikit::Size preferredContentSize() const override { return uikit::Size{260, 96}; }
  void closeButtonPressed();
  uikit::Label* titleLabel() const { return titleLabel_; }
  uikit::Label* descLabel() const { return descLabel_; }
  NXFancyButton* closeButton() const { return closeButton_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  uikit::Label* titleLabel_ = nullptr;
  uikit::Label* descLabel_ = nullptr;
  NXFancyButton* closeButton_ = nullptr;
};

#endif  // QMPARTICIPANTS_QMMEMBERCONTROLVIEWCONTROLLER_H
