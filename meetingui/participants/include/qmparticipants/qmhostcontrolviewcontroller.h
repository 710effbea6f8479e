// The host-control popover: the meeting-wide permissions (unmute, camera,
// share, chat), the lock, and mute all. A toggle shows its new state and
// toast at once and sends it; the service's record changes only when the
// answer comes, on the main queue, to the value that was sent.
//
// On the HTTP meeting API (internal users) the permission rows and the
// lock are hidden and nothing of them is sent; mute all stays.
//
// REQUIRES: the main thread for everything.
#ifndef QMPARTICIPANTS_QMHOSTCONTROLVIEWCONTROLLER_H
#define QMPARTICIPANTS_QMHOSTCONTROLVIEWCONTROLLER_H

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmsdk/qmlifetime.h"
#include "qmviews/qmpopoverviewmanager.h"

class QMConferenceManagerProtocol;
class QMRoundView;
class QMRoundBox;
class NXFancyButton;
class QMNamedImageView;
namespace uikit {
class Label;
class View;
}

// A meeting-wide permission row.
struct QMHostPermissionRow {
  const char* key;
  bool QMSDKMeetingPrivilege::*flag;
  const char* labelKey;
  const char* grantedToastKey;
  const char* withdrawnToastKey;
  bool refreshesMembers;
};
inline constexpr size_t kQMHostPermissionRowCount = 4;
extern const QMHostPermissionRow kQMHostPermissionRows[kQMHostPermissionRowCount];

class QMMeetingHostControlViewController : public QMPopoverContentViewController {
 public:
  static constexpr const char* kClassName = "QMMeetingHostControlViewController";
  enum Row { kUnmute = 0, kCamera = 1, kShare = 2, kChat = 3 };

  QMMeetingHostControlViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle);
  ~QMMeetingHostControlViewController() override;
  uikit::Size preferredContentSize() const override;

  // Stores the service, shows its record and lays the rows out.
  void setConferenceManager(std::shared_ptr<QMConferenceManagerProtocol> conferenceManager);
  void changeView();
  void updateSubviewLayout();

  void allowMuteButtonPressed() { togglePermission(kUnmute); }
  void allowOpenVideoButtonPressed() { togglePermission(kCamera); }
  void allowShareMemberButtonPressed() { togglePermission(kShare); }
  void allowMemberChatButtonPressed() { togglePermission(kChat); }
  void lockMeetingButtonPressed();
  void muteAllButtonPressed();

  // Outlets (null before the view loads).
  NXFancyButton* checkButton(size_t row) const { return row < 4 ? checkButtons_[row] : nullptr; }
  uikit::Label* rowLabel(size_t row) const { return row < 4 ? rowLabels_[row] : nullptr; }
  uikit::View* rowView(size_t row) const { return row < 4 ? rowViews_[row] : nullptr; }
  QMNamedImageView* lockImageView() const { return lockImageView_; }
  uikit::Label* lockLabel() const { return lockLabel_; }
  QMRoundView* lockBackView() const { return lockBackView_; }
  QMRoundView* muteAllBackView() const { return muteAllBackView_; }
  uikit::View* memberAuthLabelView() const { return memberAuthLabelView_; }
  uikit::View* mainView() const { return mainView_; }
  uikit::View* topView() const { return topView_; }
  uikit::View* bottemView() const { return bottemView_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void setupView();
  void togglePermission(size_t row);
  void showLock(bool locked);

  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager_;
  QMLifetime lifetime_;
  uikit::Size size_{295, 282};

  std::array<NXFancyButton*, 4> checkButtons_{};
  std::array<uikit::Label*, 4> rowLabels_{};
  std::array<uikit::View*, 4> rowViews_{};
  uikit::Label* memberAuthLabel_ = nullptr;
  uikit::View* memberAuthLabelView_ = nullptr;
  QMRoundView* muteAllBackView_ = nullptr;
  QMNamedImageView* muteAllImageView_ = nullptr;
  uikit::Label* muteAllLabel_ = nullptr;
  QMRoundView* lockBackView_ = nullptr;
  QMNamedImageView* lockImageView_ = nullptr;
  uikit::Label* lockLabel_ = nullptr;
  QMRoundBox* line_ = nullptr;
  uikit::View* mainView_ = nullptr;
  uikit::View* topView_ = nullptr;
  uikit::View* bottemView_ = nullptr;
};

#endif  // QMPARTICIPANTS_QMHOSTCONTROLVIEWCONTROLLER_H
