// The meeting window's member pane: who is in the meeting (self first, then
// hosts, then everybody else, each by name), the offline members of an
// internal meeting, and the members who asked the host for a permission;
// the row actions, mute all and call all. It keeps its own lists, rebuilt
// from the conference service's notifications, and tells the host
// application of every press.
//
// Threads: the conference service's state and feeds belong to the main
// queue, so the lists are filed and rebuilt there; a notification posted on
// another thread hops to the main queue first, in order. Table reloads are
// queued on the main queue (a burst of changes reloads once). Delegate
// calls go out on the dispatcher's I/O queue. Meeting API answers hop to
// the main queue and are dropped once the pane is gone.
//
// REQUIRES: the main thread for everything.
#ifndef QMPARTICIPANTS_QMMEMBERLISTVIEWCONTROLLER_H
#define QMPARTICIPANTS_QMMEMBERLISTVIEWCONTROLLER_H

#include <QFont>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/notification.h"
#include "qmsdk/qmlifetime.h"
#include "uikit/view_controller.h"

class QMFeedClient;
class QMConferenceManagerProtocol;
class QMMemberListEventDelegate;
class QMMemberTableView;
class QMMemberCellView;
class QMAllActionView;
class QMNamedImageView;
class NXFancyButton;
class QMView;
class QMTimer;
class QWidget;
namespace uikit {
class Label;
}

// What a press of a row's microphone does (the first matching case).
enum class QMMicrophoneAction {
  kNothing,
  kMuteMember,                    // muteAudio YES toServer YES on the member
  kUnmuteCellPhone,               // self with both phone legs online
  kMuteSelf,                      // self muted by the call state, audio on
  kUnmuteSelf,                    // muteAudio NO
  kNoHostDialog,                  // host-open meeting, no host present
  kPermissionCheck,               // ask the meeting service first
  kUnmuteRequest,                 // ask another member to unmute
};
struct QMMicrophoneCase {
  int64_t mute;        // the member's call-state mute
  bool isSelf;
  bool isHost;         // this user
  bool hostOpen;       // the meeting needs its host
  bool selfAudioOn;
  bool selfPhoneLegsOnline;
  bool masterNotInMeeting;
};
QMMicrophoneAction QMChooseMicrophoneAction(const QMMicrophoneCase& c);

class QMMemberListViewController : public uikit::ViewController {
 public:
  using Feed = std::shared_ptr<QMFeedClient>;
  using Feeds = std::vector<Feed>;
  static constexpr const char* kNibName = "QMMemberListViewController";
  static constexpr const char* kLogModule = "QMMemberListViewController";
  static constexpr double kCallButtonPause = 5.0;
  static constexpr double kCallStatusSeconds = 5.0;

  QMMemberListViewController(std::shared_ptr<QMConferenceManagerProtocol> conferenceManager,
                             std::function<void()> leaveHandler,
                             std::shared_ptr<QMMemberListEventDelegate> delegate,
                             std::function<void(int64_t)> memberChangeHandler);
  ~QMMemberListViewController() override;

  uikit::Size preferredContentSize() const override { return uikit::Size{300, 560}; }

  // Notification handlers (the centre's default names), also for callers
  // that hold a notification already.
  void updateMeetingMember(const foundation::Notification& notification);
  void updateMeetingRequestMember(const foundation::Notification& notification);
  void meetingMemberRemoveAll();
  void updateMeetingMemberStatus(const foundation::Notification& notification, bool statusOnly = false);
  void handleAudioChangeNotification(const foundation::Notification& notification);
  void hangupFromView(const foundation::Notification& notification);
  void muteAllByMeetingPrivilegePanel();
  void updateMeetingLockFlag();
  void meetingMasterUpdate(const foundation::Notification& notification);
  void isMasterChanged(bool isMaster);

  // Filing and rebuilding (also without a view, as the benchmark drives it).
  void fileMembers(const Feeds& clients);
  // Takes out whoever the service no longer holds; YES when someone went.
  bool pruneLeftMembers();
  void updateRequestMember(const Feed& client);
  // A change of the member's audio alone (statusOnly) refreshes only the
  // row's microphone, at once; any other reloads the row a turn later.
  void updateMemberStatus(const Feed& client, bool statusOnly = false);
  void masterUpdate(const std::string& uuid, bool isAdd);
  void reloadTableViewForMemberUpdate();

  // Actions; a row number is that of the table named.
  void allMemberButtonPressed();
  void requestMemberButtonPressed();
  void rowClicked(int row);
  // The own row acts on the own microphone as it shows it; one the
  // computer lacks only shows the notice that says so.
  void microButtonPressed(int row);
  void hangupButtonPressed(int row);
  void itemMoreButtonPressed(int row);
  void lockButtonPressed(int row);
  void muteAllButtonPressed();
  void callAllButtonPressed();
  void callCellPhoneButtonPressed(int row);
  void callStaffButtonPressed(int row);
  void callButtonPressed(int row);
  void callDetailButtonPressed(int row);

  // Hang-up with confirmation, or leave for self.
  void hangupMemberInternal(const Feed& client);
  // Mutes one member, or asks a muted one to unmute.
  void muteClient(const Feed& client);
  void checkMuteAllButtonStatus();

  // The lists (copies).
  Feeds onlineParticipants() const { return online_; }
  Feeds masters() const { return masters_; }
  Feeds participants() const { return participants_; }
  Feeds offlineParticipants() const { return offline_; }
  Feeds requestParticipants() const { return requests_; }
  // The member of a row of the online table as the tab shows it; null out
  // of range.
  Feed clientWithIndexInternal(int index) const;
  bool isShowAllMemberTab() const { return isShowAllMemberTab_; }
  int popoverIndex() const { return popoverIndex_; }
  void setPopoverIndex(int index) { popoverIndex_ = index; }
  uint64_t rebuildCount() const { return rebuilds_; }
  // The last status given to the service's setMemberCallStatus, and how
  // many were given.
  int32_t lastMemberCallStatus() const { return lastCallStatus_; }
  uint64_t memberCallStatusCount() const { return callStatusCount_; }

  // Outlets (null before the view loads).
  QMMemberTableView* onlineTableView() const { return onlineTable_; }
  QMMemberTableView* offlineTableView() const { return offlineTable_; }
  QWidget* offlineView() const { return offlineView_; }
  QMAllActionView* muteAllActionView() const { return muteAllActionView_; }
  QMAllActionView* callAllActionView() const { return callAllActionView_; }
  NXFancyButton* onlineTextButtonLabel() const { return onlineTextButtonLabel_; }
  NXFancyButton* requestTextButtonLabel() const { return requestTextButtonLabel_; }
  uikit::Label* offlineTextButtonLabel() const { return offlineTextButtonLabel_; }
  QMNamedImageView* lockImageView() const { return lockImageView_; }
  QMNamedImageView* requestRedImageView() const { return requestRedImageView_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void observe();
  void tellDelegate(const std::string& actionId);
  void setupView();
  void setupRow(QMMemberCellView& row, bool offline);
  void configureRow(QMMemberCellView& row, const Feed& client);
  void scheduleReload();
  void applyMuteAllState(bool enabled);
  void applyMuteAllLook();
  void selectTab(bool all);
  void layoutSubviews();
  Feed offlineClient(int row) const;
  void setMemberCallStatus();
  void pauseButton(QWidget* button);
  void unmuteRequest(const Feed& client);
  void askPermissionToUnmute(const Feed& self);
  void showDialog(const std::string& titleKey, const std::string* title, const char* descKey,
                  const char* firstKey, const char* secondKey, std::function<void()> first);
  bool isInternal() const;

  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager_;
  std::function<void()> leaveHandler_;
  std::shared_ptr<QMMemberListEventDelegate> delegate_;
  std::function<void(int64_t)> memberChangeHandler_;
  QMLifetime lifetime_;

  Feeds online_;
  Feeds masters_;
  std::map<std::string, Feed> mastersDic_;
  Feeds participants_;
  std::map<std::string, Feed> participantsDic_;
  Feeds offline_;
  std::map<std::string, Feed> offlineDic_;
  Feeds requests_;
  std::map<std::string, Feed> requestsDic_;
  bool isShowAllMemberTab_ = true;
  int popoverIndex_ = -1;
  uint64_t rebuilds_ = 0;
  bool reloadPending_ = false;
  int32_t lastCallStatus_ = 0;
  uint64_t callStatusCount_ = 0;
  std::vector<std::shared_ptr<QMTimer>> timers_;

  QMMemberTableView* onlineTable_ = nullptr;
  QMMemberTableView* offlineTable_ = nullptr;
  QWidget* offlineView_ = nullptr;
  QMAllActionView* muteAllActionView_ = nullptr;
  std::optional<QFont> muteAllFont_;  // made on the first member's change
  // The bar's look waits for the bar's show while it is off screen.
  bool muteAllLookDue_ = false;
  QMAllActionView* callAllActionView_ = nullptr;
  QMView* muteAllActionBottomView_ = nullptr;
  NXFancyButton* onlineTextButtonLabel_ = nullptr;
  NXFancyButton* requestTextButtonLabel_ = nullptr;
  uikit::Label* offlineTextButtonLabel_ = nullptr;
  QMNamedImageView* lockImageView_ = nullptr;
  QMNamedImageView* requestRedImageView_ = nullptr;
};

#endif  // QMPARTICIPANTS_QMMEMBERLISTVIEWCONTROLLER_H
