/*
 * Keeps the lists behind the participants panel and turns presses in its rows into calls on the
 * members or the conference manager. Notifications are moved to the main queue, where fileMembers
 * sorts members into masters_, participants_ and offline_; reloadTableViewForMemberUpdate then
 * rebuilds online_ from them, reports the count and schedules one redraw. The tables hold no
 * member list of their own but ask for rows by index, so the lists have to be right before a
 * reload. Observation starts in the constructor, possibly long before the view exists, which is
 * why many methods test isViewLoaded first.
 */
#include "qmparticipants/qmmemberlistviewcontroller.h"

#include <QEvent>
#include <QThread>
#include <algorithm>
#include <utility>

#include "foundation/queue.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmconferenceservices.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmconference/qmsdkmeetinguser.h"
#include "qmparticipants/qmallactionview.h"
#include "qmparticipants/qmcallstaffviewcontroller.h"
#include "qmparticipants/qmmemberactions.h"
#include "qmparticipants/qmmembercellview.h"
#include "qmparticipants/qmmembercontrolviewcontroller.h"
#include "qmparticipants/qmmemberlisteventdelegate.h"
#include "qmparticipants/qmmembernames.h"
#include "qmparticipants/qmmemberroles.h"
#include "qmparticipants/qmmembertableview.h"
#include "qmparticipants/qmparticipantspopovers.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmparticipants_internal.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmview.h"
#include "qmviews/qmviewtexts.h"
#include "uikit/controls.h"
#include "uikit/popover.h"
#include "uikit/view.h"

namespace {

using qmparticipants::hex;
using qmparticipants::kFont;
using qmparticipants::rgb;
using qmparticipants::styleLabel;

using Feed = QMMemberListViewController::Feed;
using Feeds = QMMemberListViewController::Feeds;
using uikit::Color;
constexpr const char* kLog = QMMemberListViewController::kLogModule;


// Calls back when its widget shows, itself or with a parent.
class ShowHook : public QObject {
 public:
  // The hook is a child of the widget it watches, so it is deleted with it and needs no owner.
  ShowHook(QWidget* widget, std::function<void()> shown) : QObject(widget), shown_(std::move(shown)) {
    widget->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) shown_();
    // False lets the event go on to the widget, which still has to handle its own show.
    return false;
  }

 private:
  std::function<void()> shown_;
};

// Takes a member out of a list and its index together; the two must hold the same uuids. The index
// is asked first, so an unknown uuid costs no walk through the list. The uuid may be the string
// inside the removed feed, so the caller must hold that feed until this returns.
void removeFrom(Feeds& list, std::map<std::string, Feed>& dic, const std::string& uuid) {
  if (dic.erase(uuid) == 0) return;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Feed& f) { return f->uuid == uuid; }),
             list.end());
}

// Adds a member unless its uuid is already filed. A repeated uuid changes nothing and the feed
// filed first stays, so repeated updates make no double rows.
void addTo(Feeds& list, std::map<std::string, Feed>& dic, const Feed& client) {
  if (!dic.emplace(client->uuid, client).second) return;
  list.push_back(client);
}

// By display name, code unit by code unit.
void sortByName(Feeds& list) {
  // The names are fetched once per member and sorted along with the feeds, instead of being asked
  // for in each comparison. Upper case comes before lower case: "Bob" sorts before "alice", since
  // B is 66 and a is 97.
  std::vector<std::pair<std::string, Feed>> keyed;
  keyed.reserve(list.size());
  // The feeds are moved out, so the list holds empty pointers until the last loop writes them back
  // in order.
  for (Feed& f : list) keyed.emplace_back(f->display(), std::move(f));
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) list[i] = std::move(keyed[i].second);
}

// Gives the position in the list, or -1 when the uuid is not in it; callers test for the negative
// value.
int indexOf(const Feeds& list, const std::string& uuid) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->uuid == uuid) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Decides what a press on a microphone button means, from plain values and without side effects;
// microButtonPressed carries the answer out. A mute of 1 means muted, and any other value counts
// as not muted.
QMMicrophoneAction QMChooseMicrophoneAction(const QMMicrophoneCase& c) {
  // Without host control everyone may act; with it, just the host may. A plain participant in a
  // meeting with host control has isHost false and hostOpen true, so this is false.
  const bool mayAct = c.isHost || !c.hostOpen;
  // Users may mute themselves whatever their role, while muting someone else needs the right to
  // act.
  if (c.mute != 1) {
    if (c.isSelf || mayAct) return QMMicrophoneAction::kMuteMember;
    return QMMicrophoneAction::kNothing;
  }
  // Another member's microphone cannot be switched on from here, so the member is asked to do it.
  if (!c.isSelf) return mayAct ? QMMicrophoneAction::kUnmuteRequest : QMMicrophoneAction::kNothing;
  // From here on it is the user's own muted row, and the order of the tests decides. Phone legs
  // come first, then audio that is on although the row shows muted, then the right to act. A
  // participant under host control with audio off and a host present falls through to the
  // permission check.
  if (c.selfPhoneLegsOnline) return QMMicrophoneAction::kUnmuteCellPhone;
  if (c.selfAudioOn) return QMMicrophoneAction::kMuteSelf;
  if (mayAct) return QMMicrophoneAction::kUnmuteSelf;
  if (c.masterNotInMeeting) return QMMicrophoneAction::kNoHostDialog;
  return QMMicrophoneAction::kPermissionCheck;
}

QMMemberListViewController::QMMemberListViewController(
    std::shared_ptr<QMConferenceManagerProtocol> conferenceManager,
    std::function<void()> leaveHandler, std::shared_ptr<QMMemberListEventDelegate> delegate,
    std::function<void(int64_t)> memberChangeHandler)
    : conferenceManager_(std::move(conferenceManager)),
      leaveHandler_(std::move(leaveHandler)),
      delegate_(std::move(delegate)),
      memberChangeHandler_(std::move(memberChangeHandler)) {
  // The popover controllers are registered before a row button can ask the popover manager for
  // them.
  QMRegisterParticipantsPopovers();
  // Observing from the start fills the lists while the panel is still closed, so it opens with the
  // members already known.
  observe();
}

// Ends the observations and stops the timers, so that neither calls into a list that is gone.
QMMemberListViewController::~QMMemberListViewController() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  for (auto& timer : timers_) timer->stopTimer();
}

// Tells whether the meeting runs on the HTTP API. Such meetings have an offline list and no
// permission check.
bool QMMemberListViewController::isInternal() const {
  return conferenceManager_ && QMUsesHttpMeetingApi(*conferenceManager_);
}

void QMMemberListViewController::observe() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  // The handlers take the notification itself (a caller may hold one) and
  // read its payload during the post.
  center.addObserver(this, qmnotify::kMeetingMemberUpdate,
                     [this](const foundation::Notification& n) { updateMeetingMember(n); });
  center.addObserver(this, qmnotify::kOnlineOfflineChangeNotification,
                     [this](const foundation::Notification& n) { updateMeetingMember(n); });
  center.addObserver(this, qmnotify::kMeetingPermissionRequest,
                     [this](const foundation::Notification& n) { updateMeetingRequestMember(n); });
  qmnotify::observe<qmnotify::MeetingMemberRemoveAll>(
      this, [this] { QMOnMain(lifetime_, [this] { meetingMemberRemoveAll(); }); });
  center.addObserver(this, qmnotify::kRingChangeNotification,
                     [this](const foundation::Notification& n) { updateMeetingMemberStatus(n); });
  // The system version test takes its newest branch here: every supported
  // system reports speaking changes.
  center.addObserver(this, qmnotify::kSpeakingChangeNotification,
                     [this](const foundation::Notification& n) { updateMeetingMemberStatus(n, true); });
  center.addObserver(
      this, qmnotify::kAudioVideoChangeNotification,
      [this](const foundation::Notification& n) { handleAudioChangeNotification(n); });
  center.addObserver(this, qmnotify::kHangupMemberFromSmallView,
                     [this](const foundation::Notification& n) { hangupFromView(n); });
  qmnotify::observe<qmnotify::MuteAllByMeetingPrivilegePanel>(
      this, [this] { QMOnMain(lifetime_, [this] { muteAllByMeetingPrivilegePanel(); }); });
  qmnotify::observe<qmnotify::UpdateMeetingLockFlag>(
      this, [this] { QMQueueOnMain(lifetime_, [this] { updateMeetingLockFlag(); }); });
  center.addObserver(this, qmnotify::kMeetingMasterUpdate,
                     [this](const foundation::Notification& n) { meetingMasterUpdate(n); });
  // Kept as a plain pointer to compare senders with. The handlers reach the manager through
  // conferenceManager_ and not through this pointer.
  const QMConferenceManagerProtocol* service = conferenceManager_.get();
  // The own row shows the own microphone, which a device alone may change.
  qmnotify::observe<qmnotify::QMLocalMediaChange>(
      this, [this, service](const qmnotify::LocalMediaPayload&, const void* from) {
        if (from != service) return;
        QMOnMain(lifetime_, [this] {
          if (const Feed self = conferenceManager_ ? conferenceManager_->publisher() : nullptr) {
            updateMemberStatus(self, true);
          }
        });
      });
  qmnotify::observe<qmnotify::QMConferenceRoleChange>(
      this, [this, service](const qmnotify::ConferenceRolePayload& p, const void* from) {
        if (from != service) return;
        // Read here, because the payload belongs to the notification and the queued block runs
        // later.
        const bool isMaster = p.value.isMaster;
        QMQueueOnMain(lifetime_, [this, isMaster] { isMasterChanged(isMaster); });
      });
}

// ---- Notifications

void QMMemberListViewController::updateMeetingMember(const foundation::Notification& n) {
  // A notification with a list files its members, one without a list looks for members who left.
  if (!n.userInfo) {
    // A member taken out of the meeting comes without a list: whoever the
    // service no longer holds leaves the lists.
    QMOnMain(lifetime_, [this] {
      // Nothing is rebuilt when nobody left, which spares the sort, the count report and the
      // redraw.
      if (pruneLeftMembers()) reloadTableViewForMemberUpdate();
    });
    return;
  }
  const auto clients = qmnotify::payloadOf<qmnotify::MembersPayload>(n).clients;
  if (!clients) {
    QMLogWarn(kLog, "%s without clients", n.name.c_str());
    return;
  }
  // The block gets its own copy of the list, since it may run after the notification is gone.
  Feeds copy = *clients;
  QMOnMain(lifetime_, [this, copy = std::move(copy)] {
    fileMembers(copy);
    reloadTableViewForMemberUpdate();
  });
}

// Sorts each member of an update into one of three lists or into none. The lists are changed but
// neither sorted nor shown, so a call of reloadTableViewForMemberUpdate must follow. Under host
// control an online host goes to masters_, and another online member to participants_.
void QMMemberListViewController::fileMembers(const Feeds& clients) {
  const auto config = conferenceManager_ ? conferenceManager_->meetingConfig() : nullptr;
  const bool hostOpen = config && config->isMeetingHostOpen();
  const bool internal = isInternal();
  // Read once: the host list is a copy per read.
  const std::set<std::string> hosts =
      conferenceManager_ ? QMMasterMemberUUIDs(*conferenceManager_) : std::set<std::string>();
  for (const Feed& c : clients) {
    if (!c) {
      QMLogWarn(kLog, "an entry of the member update is no feed");
      continue;
    }
    if (c->isPublisher || (conferenceManager_ && QMIsOwnRecord(*conferenceManager_, *c))) {
      // The join files the user's record before marking it the user's, and
      // an internal meeting's list may never mark it online: the user has a
      // row of its own and is never "not joined".
      removeFrom(masters_, mastersDic_, c->uuid);
      removeFrom(participants_, participantsDic_, c->uuid);
      removeFrom(offline_, offlineDic_, c->uuid);
      continue;
    }
    // Shared screens and FreeSwitch feeds are no people, so they get no row.
    if (c->isShareScreen() || c->isFreeSwitchFeed()) continue;
    if (!c->participant) {
      QMLogWarn(kLog, "member %s has no participant", c->uuid.c_str());
      continue;
    }
    const int64_t type = c->participant->memberType.value_or(0);
    // An unexpected type is logged and nothing more; the member is filed like the others.
    if (type < 1 || type > 3) {
      QMLogWarn(kLog, "member %s has member type %lld", c->uuid.c_str(), static_cast<long long>(type));
    }
    // A member the service no longer holds has left: it leaves every list.
    if (conferenceManager_ && conferenceManager_->clientWithUUID(c->uuid) != c) {
      removeFrom(masters_, mastersDic_, c->uuid);
      removeFrom(participants_, participantsDic_, c->uuid);
      removeFrom(offline_, offlineDic_, c->uuid);
      continue;
    }
    if (c->isOnline()) {
      // Leaving the offline list comes first, so a member who joins is not listed both as online
      // and as not joined.
      removeFrom(offline_, offlineDic_, c->uuid);
      // One list at a time: a member filed as host is no participant.
      if (hostOpen && hosts.count(c->uuid)) {
        removeFrom(participants_, participantsDic_, c->uuid);
        addTo(masters_, mastersDic_, c);
      } else {
        removeFrom(masters_, mastersDic_, c->uuid);
        addTo(participants_, participantsDic_, c);
      }
    } else {
      // An online member is in one of these two lists at most, so one removal is enough.
      if (mastersDic_.count(c->uuid))
        removeFrom(masters_, mastersDic_, c->uuid);
      else
        removeFrom(participants_, participantsDic_, c->uuid);
      // Internal meetings list who belongs to the meeting and is not in.
      if (internal) addTo(offline_, offlineDic_, c);
    }
  }
}

// Takes out the members whose feed the manager no longer knows and tells whether there were any.
// Without a manager there is nothing to compare with, so the lists stay.
bool QMMemberListViewController::pruneLeftMembers() {
  if (!conferenceManager_) return false;
  bool changed = false;
  for (Feeds* list : {&masters_, &participants_, &offline_}) {
    // The loop runs over a copy because removeFrom changes the list. The copy also keeps the feed
    // alive while its uuid is used for the three removals.
    const Feeds copy = *list;
    for (const Feed& c : copy) {
      if (conferenceManager_->clientWithUUID(c->uuid) == c) continue;
      removeFrom(masters_, mastersDic_, c->uuid);
      removeFrom(participants_, participantsDic_, c->uuid);
      removeFrom(offline_, offlineDic_, c->uuid);
      changed = true;
    }
  }
  return changed;
}

// Empties the lists for members of the meeting. The reload at the end puts the user's own row back
// if the manager still has a record for it.
void QMMemberListViewController::meetingMemberRemoveAll() {
  online_.clear();
  masters_.clear();
  mastersDic_.clear();
  participants_.clear();
  participantsDic_.clear();
  // Offline members are filed in internal meetings, so the offline list is emptied there.
  if (isInternal()) {
    offline_.clear();
    offlineDic_.clear();
  }
  reloadTableViewForMemberUpdate();
}

void QMMemberListViewController::meetingMasterUpdate(const foundation::Notification& n) {
  const qmnotify::MasterUpdatePayload p = qmnotify::payloadOf<qmnotify::MasterUpdatePayload>(n);
  const auto& uuid = p.masterMemberUuid;
  if (!uuid) return;
  // A notification that does not say which way it goes counts as taking the role away.
  const bool isAdd = p.isAdd.value_or(false);
  QMOnMain(lifetime_, [this, uuid = *uuid, isAdd] { masterUpdate(uuid, isAdd); });
}

// Moves a member between the host list and the participant list. The user's own feed is left out
// because it is in neither list and gets its row straight from the manager.
void QMMemberListViewController::masterUpdate(const std::string& uuid, bool isAdd) {
  const Feed c = conferenceManager_ ? conferenceManager_->clientWithUUID(uuid) : nullptr;
  if (c && !c->isPublisher) {
    if (isAdd) {
      removeFrom(participants_, participantsDic_, c->uuid);
      addTo(masters_, mastersDic_, c);
    } else {
      removeFrom(masters_, mastersDic_, c->uuid);
      addTo(participants_, participantsDic_, c);
    }
  }
  reloadTableViewForMemberUpdate();
}

// Rebuilds online_ and brings everything that depends on it up to date; a change to the member
// lists has to end here to be seen. The order is fixed: sort the two lists, join them behind the
// user's own row, report the count, then check the mute-all bar, which reads the new online_.
void QMMemberListViewController::reloadTableViewForMemberUpdate() {
  ++rebuilds_;
  sortByName(masters_);
  sortByName(participants_);
  online_.clear();
  // One more place for the user's own row.
  online_.reserve(masters_.size() + participants_.size() + 1);
  if (conferenceManager_) {
    // The user's record before the join marks it the user's.
    Feed self = conferenceManager_->publisher();
    if (!self) self = conferenceManager_->clientWithUUID(conferenceManager_->uuid());
    if (self) online_.push_back(std::move(self));
  }
  // Hosts come before participants, both in name order, with the user on top.
  online_.insert(online_.end(), masters_.begin(), masters_.end());
  online_.insert(online_.end(), participants_.begin(), participants_.end());
  const bool internal = isInternal();
  const int64_t count =
      static_cast<int64_t>(online_.size() + (internal ? offline_.size() : 0));
  // The user counts as well: the user, one host and three participants give 5, and two offline
  // members make it 7 in an internal meeting.
  if (memberChangeHandler_) memberChangeHandler_(count);
  checkMuteAllButtonStatus();
  scheduleReload();
}

// Queues one redraw of the tables. While one is waiting further calls do nothing, so ten member
// changes in a row cost a single reload, which then reads the newest lists. Without a view it
// returns at once; the tables are filled when the view loads.
void QMMemberListViewController::scheduleReload() {
  if (!isViewLoaded() || reloadPending_) return;
  reloadPending_ = true;
  QMQueueOnMain(lifetime_, [this] {
    // Cleared before the work, so that a change made during the reload can queue another one.
    reloadPending_ = false;
    const bool internal = isInternal();
    // The table takes the keyboard focus just when the panel around it is not hidden, so updates
    // of a closed list do not take it from elsewhere.
    if (QWidget* pane = view(); pane->parentWidget() && !pane->parentWidget()->isHidden()) {
      onlineTable_->setFocus();
    }
    onlineTable_->reloadData();
    if (internal) offlineTable_->reloadData();
    if (internal && !offline_.empty()) {
      offlineView_->show();
      offlineTextButtonLabel_->setStringValue(QMParticipantsText("OFFLINE_TIPS") + "(" +
                                              std::to_string(offline_.size()) + ")");
    } else {
      offlineView_->hide();
    }
    // Comes after the offline part was shown or hidden, because the heights of both tables depend
    // on whether offline_ is empty.
    layoutSubviews();
  });
}

void QMMemberListViewController::updateMeetingRequestMember(const foundation::Notification& n) {
  const Feed client = qmnotify::payloadOf<qmnotify::MemberPayload>(n).client;
  if (!client) {
    QMLogWarn(kLog, "%s without client", n.name.c_str());
    return;
  }
  QMOnMain(lifetime_, [this, client] { updateRequestMember(client); });
}

// Files a request with the newest on top. A member who asks again moves to the top and is not
// listed twice.
void QMMemberListViewController::updateRequestMember(const Feed& client) {
  // The old entry is found through the index and removed before the index is overwritten;
  // afterwards it could no longer be looked up.
  if (requestsDic_.count(client->uuid)) {
    requests_.erase(std::remove(requests_.begin(), requests_.end(), requestsDic_[client->uuid]),
                    requests_.end());
  }
  requestsDic_[client->uuid] = client;
  requests_.insert(requests_.begin(), client);
  if (!isViewLoaded()) return;
  // Requests are visible on their own tab, so the other tab needs no reload for them.
  if (!isShowAllMemberTab_) scheduleReload();
  QMQueueOnMain(lifetime_, [this] {
    // Asked when the block runs, since the tab or the role may have changed since it was queued.
    // The dot tells a host about a request that the present tab does not show.
    if (isShowAllMemberTab_ && conferenceManager_ && conferenceManager_->isMaster()) {
      requestRedImageView_->show();
    }
  });
}

// Passes a member's change on to its row. With statusOnly set, the row refreshes its status and is
// not filled anew.
void QMMemberListViewController::updateMeetingMemberStatus(const foundation::Notification& n,
                                                          bool statusOnly) {
  const Feed client = qmnotify::payloadOf<qmnotify::MemberPayload>(n).client;
  if (!client) {
    QMLogWarn(kLog, "%s without client", n.name.c_str());
    return;
  }
  QMOnMain(lifetime_, [this, client, statusOnly] { updateMemberStatus(client, statusOnly); });
}

// Updates the row of one member without rebuilding the lists. It searches the list that is on
// show: the requests when their tab is open, otherwise the online members, or the offline list of
// an internal meeting. A member without a row there is ignored.
void QMMemberListViewController::updateMemberStatus(const Feed& client, bool statusOnly) {
  int row = -1;
  QMMemberTableView* table = onlineTable_;
  if (client->isOnline() || client->isPublisher) {
    row = indexOf(isShowAllMemberTab_ ? online_ : requests_, client->uuid);
  } else if (isInternal()) {
    row = indexOf(offline_, client->uuid);
    table = offlineTable_;
  }
  // The row of an open popover keeps its anchor.
  if (row < 0 || (table == onlineTable_ && row == popoverIndex_)) return;
  // The tables are created with the view, so they must not be used before this test.
  if (!isViewLoaded()) return;
  // A table nobody sees only marks the row for its next show: no later turn
  // of the main queue for it (every member's mute, the list most often closed).
  if (statusOnly) {
    table->reloadRowStatus(row);
    return;
  }
  if (!table->isVisible()) {
    table->reloadRow(row);
    return;
  }
  QMQueueOnMain(lifetime_, [table, row] { table->reloadRow(row); });
}

void QMMemberListViewController::handleAudioChangeNotification(const foundation::Notification& n) {
  const qmnotify::MemberMediaPayload p = qmnotify::payloadOf<qmnotify::MemberMediaPayload>(n);
  const Feed& client = p.client;
  // The own row follows every change the bar follows: the own microphone is
  // read from the local media, which may move with the camera's news too.
  if (!client || (!p.audioAction && !client->isPublisher)) return;
  QMOnMain(lifetime_, [this, client] {
    // One member's microphone can switch the mute-all bar on or off, so the bar is checked along
    // with the row.
    checkMuteAllButtonStatus();
    updateMemberStatus(client, true);
  });
}

void QMMemberListViewController::hangupFromView(const foundation::Notification& n) {
  const Feed client = qmnotify::payloadOf<qmnotify::MemberPayload>(n).client;
  if (!client) {
    QMLogWarn(kLog, "%s without client", n.name.c_str());
    return;
  }
  QMOnMain(lifetime_, [this, client] { hangupMemberInternal(client); });
}

// Goes the way of the button in the list, so the panel gets the same confirmation and the same
// report to the delegate.
void QMMemberListViewController::muteAllByMeetingPrivilegePanel() { muteAllButtonPressed(); }

// Shows the lock when the meeting is locked. An unknown privilege counts as not locked.
void QMMemberListViewController::updateMeetingLockFlag() {
  if (!isViewLoaded()) return;
  const auto privilege = conferenceManager_ ? conferenceManager_->meetingPrivilege() : nullptr;
  lockImageView_->setHidden(!(privilege && privilege->isLocked));
}

// Fits the panel to the user gaining or losing the host role. Before the view exists nothing is
// stored, because setupView asks the manager for the role itself.
void QMMemberListViewController::isMasterChanged(bool isMaster) {
  if (!isViewLoaded()) return;
  muteAllActionView_->setHidden(!isMaster);
  const auto config = conferenceManager_ ? conferenceManager_->meetingConfig() : nullptr;
  // The requests tab follows the role just in meetings with host control; in others it is left as
  // it is.
  if (config && config->isMeetingHostOpen()) requestTextButtonLabel_->setHidden(!isMaster);
  if (!isMaster) {
    requestRedImageView_->hide();
    // Someone who is no longer host must not stay on the requests tab, whose button may have been
    // hidden just above.
    if (!isShowAllMemberTab_) allMemberButtonPressed();
  }
  checkMuteAllButtonStatus();
  // The height of the bottom bar depends on whether the mute-all view is hidden, so the layout
  // comes after the change above.
  layoutSubviews();
}

// ---- Mute all

void QMMemberListViewController::checkMuteAllButtonStatus() {
  // One other member who is not muted is enough to enable the bar. The user's own microphone does
  // not count, as mute all leaves it alone.
  bool enabled = false;
  for (const Feed& c : online_) {
    if (!c->isPublisher && QMMemberMuteOf(*c) != 1) {
      enabled = true;
      break;
    }
  }
  if (isViewLoaded()) applyMuteAllState(enabled);
}

// The enabled state is set at once, because muteAllButtonPressed reads it, while the colours and
// images can wait until the bar is visible.
void QMMemberListViewController::applyMuteAllState(bool enabled) {
  muteAllActionView_->setIsActionEnabled(enabled);
  // Every member's mute passes here, most often with the list closed: a bar
  // nobody sees takes its look when it shows.
  if (!muteAllActionView_->isVisible()) {
    muteAllLookDue_ = true;
    return;
  }
  applyMuteAllLook();
}

void QMMemberListViewController::applyMuteAllLook() {
  // Clears the mark first: the look drawn below is the one that was due.
  muteAllLookDue_ = false;
  QMAllActionView* bar = muteAllActionView_;
  const bool enabled = bar->isActionEnabled();
  // A label set again to what it shows still lays out anew.
  const std::string text = QMParticipantsText("MUTE_ALL_PERSON");
  if (bar->actionLabel()->stringValue() != text) bar->actionLabel()->setStringValue(text);
  // The font is made on first use and kept, as this method runs often.
  if (!muteAllFont_) muteAllFont_ = QMFontUtils::fontWithName(kFont, 14);
  if (bar->actionLabel()->font() != *muteAllFont_) bar->actionLabel()->setFont(*muteAllFont_);
  if (enabled) {
    bar->setLabelColor(hex("#FFFFFF", 1.0));
    bar->imageView()->setImageNamed("conf_member_mute_all_normal");
  } else {
    bar->setBackgroundColor(hex("#333333"));
    bar->setLabelColor(hex("#FFFFFF", 0.4));
    bar->imageView()->setImageNamed("conf_member_mute_all_disable_normal");
  }
}

// Asks before muting everyone else. With the bar disabled there is no dialog, but the delegate
// hears of the press in both cases.
void QMMemberListViewController::muteAllButtonPressed() {
  if (muteAllActionView_ && muteAllActionView_->isActionEnabled()) {
    muteAllActionView_->pressed();
    showDialog("MUTE_ALL_TOAST_DIALOG", nullptr, "MUTE_ALL_TOAST_DIALOG_DESC",
               "MUTE_ALL_PERSON_TIPS", "CANCEL", lifetime_.guard([this] {
                 QMLGXLogger::sharedInstance().commitMonitorLevel(3, 1, {{"value", "muteAll"}});
                 // Taken on confirmation and not at the press, so members who joined while the
                 // dialog was open are included. The copy keeps the loop valid if muting changes
                 // online_.
                 const Feeds copy = online_;
                 for (const Feed& c : copy) {
                   // Members whose audio is off, the user and shared screens are passed over.
                   if (QMFeedAudioOn(*c) && !c->isPublisher && !c->isShareScreen()) muteClient(c);
                 }
               }));
  }
  tellDelegate("list-mute-all-button");
}

// Works as a toggle: a mute of 1 leads to a request to unmute, and any other value mutes the
// member.
void QMMemberListViewController::muteClient(const Feed& client) {
  if (QMMemberMuteOf(*client) != 1)
    client->muteAudio(true, true);
  else
    unmuteRequest(client);
}

// Asks the member to switch the microphone on and tells the user once the request was sent. A
// failure is logged and shows no dialog.
void QMMemberListViewController::unmuteRequest(const Feed& client) {
  const QMLifetimeHandle life = lifetime_;
  const auto self = this;
  client->ummuteRequestWithSuccessBlock(
      [life, self](const std::optional<nlohmann::json>&) {
        // The answer may come late and on another queue, so the dialog goes to the main queue and
        // depends on life.
        QMOnMain(life, [self] {
          self->showDialog("UNMUTE_REQUEST_DIALOG", nullptr, nullptr, "BETTER_PERFORMANCE_GOT_IT",
                           nullptr, {});
        });
      },
      [](const std::optional<std::string>& code, const std::optional<std::string>&) {
        QMLog(2, kLog, "请求解除静音失败, errorCode: %s", code.value_or("(null)").c_str());
      });
}

// ---- Dialogs and the delegate

void QMMemberListViewController::showDialog(const std::string& titleKey, const std::string* title,
                                            const char* descKey, const char* firstKey,
                                            const char* secondKey, std::function<void()> first) {
  // Without a manager no dialog appears, so the action behind the first button does not run
  // either.
  if (!conferenceManager_) return;
  QMDialogTexts texts;
  // A finished title wins over the key, for texts that contain a name. It is copied here, so the
  // caller's string need not outlive the call.
  texts.title = title ? *title : QMParticipantsText(titleKey);
  texts.descKey = descKey;
  texts.firstKey = firstKey;
  texts.secondKey = secondKey;
  QMShowDialog(*conferenceManager_, texts, std::move(first));
}

// Reports a press by its id. The delegate runs on the IO queue and not on the main queue, so its
// code cannot hold up the panel. The block holds the delegate, which stays alive even if the list
// goes first.
void QMMemberListViewController::tellDelegate(const std::string& actionId) {
  const auto delegate = delegate_;
  if (!delegate || !delegate->respondsToInMeetingButtonClicked()) return;
  QMSDKDispatcher::asyncRunOnIoQueue([delegate, actionId] { delegate->onInMeetingButtonClicked(actionId); });
}

// ---- Hang-up

void QMMemberListViewController::hangupMemberInternal(const Feed& client) {
  QMHangupMember(conferenceManager_, client, leaveHandler_);
}

// ---- Rows

Feed QMMemberListViewController::clientWithIndexInternal(int index) const {
  // Rows are counted in the list of the open tab, the same choice the online table's data source
  // makes. An index outside the list, such as -1 for a button without a row, gives null.
  const Feeds& list = isShowAllMemberTab_ ? online_ : requests_;
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<size_t>(index)];
}

// The counterpart for the offline table, with null for a row outside the list.
Feed QMMemberListViewController::offlineClient(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= offline_.size()) return nullptr;
  return offline_[static_cast<size_t>(row)];
}

// A click on a row brings the member's feed up. Members still being called, and the one already on
// display, are left alone.
void QMMemberListViewController::rowClicked(int row) {
  const Feed c = clientWithIndexInternal(row);
  if (!c || !conferenceManager_ || !conferenceManager_->isVorlenMeeting() || c->isCalling()) return;
  const Feed shown = conferenceManager_->displayingClient();
  if (shown && shown->uuid == c->uuid) return;
  conferenceManager_->clickedClientFeed(c);
}

// Gathers what the decision needs, lets QMChooseMicrophoneAction choose and carries the choice
// out. The delegate is told whatever was chosen, unless the row has no member or the manager is
// missing.
void QMMemberListViewController::microButtonPressed(int row) {
  const Feed c = clientWithIndexInternal(row);
  if (!c || !conferenceManager_) return;
  const Feed self = conferenceManager_->publisher();
  const auto config = conferenceManager_->meetingConfig();
  if (c->isPublisher && !conferenceManager_->localMedia().microphonePresent) {
    // The own microphone is not there: the press says why nothing happens.
    conferenceManager_->services().generateCustomMessage(QMParticipantsText("NO_MICROPHONE_TIPS"));
    tellDelegate("list-mute-button");
    return;
  }
  QMMicrophoneCase input;
  input.mute = QMMemberShownMute(*c);
  input.isSelf = c->isPublisher;
  input.isHost = conferenceManager_->isMaster();
  // Without a configuration the meeting counts as one without host control, so everyone may act.
  input.hostOpen = config && config->isMeetingHostOpen();
  input.selfAudioOn = self && QMFeedAudioOn(*self);
  input.selfPhoneLegsOnline = c->isPublisher && c->isExtensionAndCellPhoneOnline();
  input.masterNotInMeeting = conferenceManager_->isMasterNotInMeeting();
  // F: the server keeps the phone legs' state when both are online and not
  // muted by the call state.
  const bool selfLegs = self && self->isExtensionAndCellPhoneOnline();
  // False in one case: both phone legs are online and the mute value is not 1. With the legs
  // online and a mute of 0 it is !(true && true), so false; with the legs offline it is true.
  const bool toServer = !(selfLegs && self && QMMemberMuteOf(*self) != 1);
  switch (QMChooseMicrophoneAction(input)) {
    case QMMicrophoneAction::kNothing:
      break;
    case QMMicrophoneAction::kMuteMember:
      // The user's own microphone goes through the local media switch, another member's through a
      // request on the feed.
      if (c->isPublisher) {
        QMSwitchOwnMicrophone(*conferenceManager_, *c, true, true);
      } else {
        c->muteAudio(true, true);
      }
      break;
    case QMMicrophoneAction::kUnmuteCellPhone:
      c->unmuteCellPhoneWhenExtensionCellphoneBothOnline();
      break;
    case QMMicrophoneAction::kMuteSelf:
      // Here the phone legs alone decide whether the server is told, without a look at the mute
      // value.
      if (self) QMSwitchOwnMicrophone(*conferenceManager_, *self, true, !selfLegs);
      break;
    case QMMicrophoneAction::kUnmuteSelf:
      if (self) QMSwitchOwnMicrophone(*conferenceManager_, *self, false, toServer);
      break;
    case QMMicrophoneAction::kNoHostDialog:
      showDialog("MSATER_NOT_IN_MEETING_TOAST_CAN_NOT_OPEN_MIC", nullptr, nullptr,
                 "BETTER_PERFORMANCE_GOT_IT", nullptr, {});
      break;
    case QMMicrophoneAction::kPermissionCheck:
      // The microphone is not switched here but when the permission answer arrives.
      if (self) askPermissionToUnmute(self);
      break;
    case QMMicrophoneAction::kUnmuteRequest:
      unmuteRequest(c);
      break;
  }
  tellDelegate("list-mute-button");
}

// Asks the server whether the user may unmute and switches the microphone on if so. The caller
// must have checked that conferenceManager_ is set.
void QMMemberListViewController::askPermissionToUnmute(const Feed& self) {
  // The HTTP meeting API has no permission check: a refusal without code,
  // so the microphone stays off.
  const auto api = conferenceManager_->meetingApi();
  if (!api || isInternal()) {
    QMLogInfo(kLog, "no permission check on this meeting API; the microphone stays off");
    return;
  }
  const QMLifetimeHandle life = lifetime_;
  const auto list = this;
  // Worked out when asking and used when the answer comes. It follows the same rule as toServer in
  // microButtonPressed.
  const bool toServer = !(self->isExtensionAndCellPhoneOnline() && QMMemberMuteOf(*self) != 1);
  api->permissionCheckWithType(
      std::string("unAudioMute"),
      [life, self, manager = std::weak_ptr<QMConferenceManagerProtocol>(conferenceManager_),
       toServer](const std::optional<nlohmann::json>&) {
        QMOnMain(life, [self, manager, toServer] {
          if (const auto m = manager.lock()) QMSwitchOwnMicrophone(*m, *self, false, toServer);
        });
      },
      [life, list](const std::optional<std::string>& code, const std::optional<std::string>&) {
        // Just this code offers to apply for permission. After other failures the microphone stays
        // off without a dialog.
        if (code != std::optional<std::string>("94001")) return;
        QMOnMain(life, [list] {
          // Held weakly, because the user may confirm the dialog after the meeting has ended.
          std::weak_ptr<QMConferenceManagerProtocol> manager = list->conferenceManager_;
          list->showDialog("MSATER_IN_MEETING_TOAST_CAN_NOT_OPEN_MIC", nullptr,
                           "MSATER_IN_MEETING_TOAST_CAN_NOT_OPEN_MIC_DESC", "SEND_BULLET_MESSAGE",
                           "UNMUTE_NOT_NOW", [manager] {
                             const auto service = manager.lock();
                             const auto apply = service ? service->meetingApi() : nullptr;
                             // The outcome of the application is not followed: both callbacks are
                             // empty.
                             if (apply) apply->permissionApply(std::string("unAudioMute"), {}, {});
                           });
        });
      });
}

void QMMemberListViewController::hangupButtonPressed(int row) {
  if (const Feed c = clientWithIndexInternal(row)) hangupMemberInternal(c);
  tellDelegate("list-hangup-button");
}

// Opens the member popover next to the row's button. The member is set before the layout is
// chosen, because the choice reads the member's role, and the popover is shown last, with its size
// known.
void QMMemberListViewController::itemMoreButtonPressed(int row) {
  const Feed c = clientWithIndexInternal(row);
  if (!c || !isViewLoaded()) return;
  auto* controller = dynamic_cast<QMMeetingMemberControlViewController*>(
      QMPopoverViewManager::sharedInstance()->meetingMemberControlViewController());
  if (!controller) return;
  controller->setMemberControlView(conferenceManager_, c, leaveHandler_,
                                   lifetime_.guard([this] { popoverIndex_ = -1; }));
  // While this is set, updateMemberStatus leaves the row alone, since the popover hangs on a
  // button inside it. The close handler above sets it back to -1.
  popoverIndex_ = row;
  controller->updateSubviewLayout();
  QMMemberCellView* cell = onlineTable_->rowView(row);
  // A row without a cell has no button to point at, so the popover opens at the table.
  QWidget* anchor = cell ? static_cast<QWidget*>(cell->itemMoreButton()) : onlineTable_;
  controller->showPopoverAt(anchor);
}

void QMMemberListViewController::lockButtonPressed(int row) {
  const Feed c = clientWithIndexInternal(row);
  if (!c) return;
  // Posted before the button is drawn, so a lock state that observers change during the post shows
  // in the icon and tooltip below.
  qmnotify::post<qmnotify::LockMember>({c}, this);
  QMMemberCellView* cell = onlineTable_ ? onlineTable_->rowView(row) : nullptr;
  if (!cell) return;
  QMSetButtonImageNamed(cell->lockButton(), c->isLocked ? "conf_member_unlock" : "conf_member_lock");
  cell->lockButton()->setToolTip(QString::fromStdString(
      QMParticipantsText(c->isLocked ? "Unlock_Member_ToolTips" : "Lock_Member_ToolTips")));
}

// Asks first, then calls the members in the offline list.
void QMMemberListViewController::callAllButtonPressed() {
  if (callAllActionView_) callAllActionView_->pressed();
  showDialog("CALL_ALL_TOAST_DIALOG", nullptr, "CALL_ALL_TOAST_DIALOG_DESC", "CALL_ALL_MEMBER_TIPS",
             "CANCEL", lifetime_.guard([this] {
               QMLGXLogger::sharedInstance().commitMonitorLevel(3, 1, {{"value", "callAll"}});
               // Read on confirmation, so someone who joined while the dialog was open is not
               // called. The copy keeps the loop valid if a call changes offline_.
               const Feeds copy = offline_;
               for (const Feed& c : copy) c->makeConferenceCall();
               // Set once for the whole round and not per member.
               setMemberCallStatus();
             }));
  tellDelegate("memberlist-call-all-button");
}

// Marks a call as running with status 1 and takes the mark back with -1 after kCallStatusSeconds.
// The timer is kept in timers_, so the destructor can stop it.
void QMMemberListViewController::setMemberCallStatus() {
  if (conferenceManager_) conferenceManager_->setMemberCallStatus(1);
  lastCallStatus_ = 1;
  ++callStatusCount_;
  auto timer = std::make_shared<QMTimer>(kCallStatusSeconds, false, lifetime_.guard([this] {
    if (conferenceManager_) conferenceManager_->setMemberCallStatus(-1);
    lastCallStatus_ = -1;
    ++callStatusCount_;
  }));
  timer->startTimer();
  timers_.push_back(std::move(timer));
}

// Disables a call button for kCallButtonPause, so that a double click does not place two calls. A
// null button is allowed, for rows that have no cell.
void QMMemberListViewController::pauseButton(QWidget* button) {
  if (!button) return;
  button->setEnabled(false);
  // The row may be deleted before the time is up; QPointer turns null then and the timer does
  // nothing.
  QPointer<QWidget> guard(button);
  auto timer = std::make_shared<QMTimer>(kCallButtonPause, false, lifetime_.guard([guard] {
    if (guard) guard->setEnabled(true);
  }));
  timer->startTimer();
  timers_.push_back(std::move(timer));
}

// Calls the member's cell phone, while callStaffButtonPressed and callButtonPressed use the
// ordinary conference call.
void QMMemberListViewController::callCellPhoneButtonPressed(int row) {
  const Feed c = offlineClient(row);
  if (!c) return;
  QMMemberCellView* cell = offlineTable_ ? offlineTable_->rowView(row) : nullptr;
  pauseButton(cell ? cell->callCellPhoneButton() : nullptr);
  c->makeConferenceCellCall();
  setMemberCallStatus();
}

void QMMemberListViewController::callStaffButtonPressed(int row) {
  if (const Feed c = offlineClient(row)) {
    QMMemberCellView* cell = offlineTable_ ? offlineTable_->rowView(row) : nullptr;
    pauseButton(cell ? cell->callStaffExtPhoneButton() : nullptr);
    c->makeConferenceCall();
    setMemberCallStatus();
  }
  tellDelegate("memberlist-call-button");
}

// One button with three outcomes: it ends a call that is under way, explains why an external
// member without a number cannot be called, or starts a call. The delegate hears of the press in
// each case.
void QMMemberListViewController::callButtonPressed(int row) {
  if (const Feed c = offlineClient(row)) {
    QMMemberCellView* cell = offlineTable_ ? offlineTable_->rowView(row) : nullptr;
    pauseButton(cell ? cell->callExtPhoneButton() : nullptr);
    const int64_t type = c->participant ? c->participant->memberType.value_or(0) : 0;
    // Empty and missing numbers count alike, and both must be absent. A type 3 member with just a
    // cell phone is called, and so is a type 1 member without any number.
    const bool noNumber = c->participant && c->participant->extensionPhone.value_or("").empty() &&
                          c->participant->cellPhone.value_or("").empty();
    if (c->isCalling()) {
      // The two kinds of meeting end a call that is still ringing through different requests.
      if (conferenceManager_ && conferenceManager_->isVorlenMeeting())
        c->hangupConferenceCall();
      else
        c->hangupMcuConferenceCall();
    } else if (type == 3 && noNumber) {
      const std::string title = c->display() + " " + QMParticipantsText("EXTERNAL_NOT_CALL_TIPS");
      showDialog("EXTERNAL_NOT_CALL_TIPS", &title, nullptr, "KNOW_TIPS", nullptr, {});
    } else {
      c->makeConferenceCall();
      setMemberCallStatus();
    }
  }
  tellDelegate("memberlist-call-button");
}

// Opens the details of an offline member at the row's button. The button is drawn as pressed and
// handed to the popover's controller along with the member.
void QMMemberListViewController::callDetailButtonPressed(int row) {
  const Feed c = offlineClient(row);
  if (!c || !isViewLoaded()) return;
  QMMemberCellView* cell = offlineTable_->rowView(row);
  if (!cell) return;
  QMImageButton* button = cell->callDetailButton();
  button->setImage(QMParticipantsImage("conf_list_menu_pressed"));
  button->setProperty("imageName", "conf_list_menu_pressed");
  auto* controller = dynamic_cast<QMCallStaffViewController*>(
      QMPopoverViewManager::sharedInstance()->callStaffViewController());
  if (!controller) return;
  controller->setClient(c);
  controller->setDetailButton(button);
  controller->currentPopover()->showRelativeToRect(
      uikit::Rect{0, 0, button->width(), button->height()},
      button, uikit::RectEdge::kMaxY);
}

// ---- The view

void QMMemberListViewController::loadView() { setView(new uikit::View); }

// Creates the widgets first and calls setupView last, because the handlers and the layout there
// use nearly all of them. The offline heading and the call-all bar are inside offlineView_ and
// hide with it; the offline table sits beside it in the pane.
void QMMemberListViewController::viewDidLoad() {
  uikit::View* pane = view();
  pane->resize(300, 560);
  onlineTextButtonLabel_ = new NXFancyButton(pane);
  requestTextButtonLabel_ = new NXFancyButton(pane);
  requestRedImageView_ = new QMNamedImageView(pane);
  lockImageView_ = new QMNamedImageView(pane);
  onlineTable_ = new QMMemberTableView(pane);
  offlineView_ = new QMView(pane);
  offlineTextButtonLabel_ = new uikit::Label(std::string(), offlineView_);
  offlineTable_ = new QMMemberTableView(pane);
  callAllActionView_ = new QMAllActionView(offlineView_);
  muteAllActionBottomView_ = new QMView(pane);
  muteAllActionView_ = new QMAllActionView(muteAllActionBottomView_);
  // Shown with the list or on its own (a host's): a look left waiting.
  new ShowHook(muteAllActionView_, lifetime_.guard([this] {
    if (muteAllLookDue_) applyMuteAllLook();
  }));
  setupView();
}

// Connects the buttons of a row view. No member is bound to them, since a row view can show
// another member later. Online and offline rows get different handlers because they count in
// different lists.
void QMMemberListViewController::setupRow(QMMemberCellView& row, bool offline) {
  QMMemberTableView* table = offline ? offlineTable_ : onlineTable_;
  // The row number is looked up at the click, as the position may have changed since the row was
  // set up.
  const auto rowOf = [table](QWidget* button) { return table->rowForView(button); };
  const auto wire = [this, rowOf](QAbstractButton* button, void (QMMemberListViewController::*action)(int)) {
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [this, rowOf, button, action] { (this->*action)(rowOf(button)); });
  };
  if (offline) {
    wire(row.callCellPhoneButton(), &QMMemberListViewController::callCellPhoneButtonPressed);
    wire(row.callStaffExtPhoneButton(), &QMMemberListViewController::callStaffButtonPressed);
    wire(row.callExtPhoneButton(), &QMMemberListViewController::callButtonPressed);
    wire(row.callDetailButton(), &QMMemberListViewController::callDetailButtonPressed);
  } else {
    wire(row.microphoneButton(), &QMMemberListViewController::microButtonPressed);
    wire(row.hangupButton(), &QMMemberListViewController::hangupButtonPressed);
    wire(row.itemMoreButton(), &QMMemberListViewController::itemMoreButtonPressed);
    wire(row.lockButton(), &QMMemberListViewController::lockButtonPressed);
  }
}

// Fills a row for a member. Row views are used again, so whatever depends on the member must be
// set in both directions, or traces of the former member would stay.
void QMMemberListViewController::configureRow(QMMemberCellView& row, const Feed& client) {
  row.setBackgroundColor(hex("#292929"));
  row.setClient(client);
  row.setIsRequestForMasterMode(!isShowAllMemberTab_);
  // What the row's own layout below (mouseExited) hides again is not shown
  // first: a widget shown and hidden on every member event costs a round
  // trip to the window system each time (the pointer is asked where it is).
  row.callExtPhoneButton()->setVisible(!row.shownOnline());
  row.microphoneButton()->show();
  if (!client) {
    row.avator()->show();
    row.avatorView()->show();
  }
  row.ownRoundView()->hide();
  if (client) {
    QMSetButtonImageNamed(row.lockButton(), client->isLocked ? "conf_member_unlock" : "conf_member_lock");
  }
  // Brings the row into the look it has without the pointer over it. It comes after the buttons
  // were set, as it decides which of them stay visible.
  row.mouseExited();
  if (delegate_ && delegate_->respondsToRightMouseDownOnMemberList() && client) {
    const auto delegate = delegate_;
    // The row's handler must not keep a member alive who has left.
    std::weak_ptr<QMFeedClient> weak = client;
    row.setRightMouseClickHandler([delegate, weak] {
      const Feed c = weak.lock();
      if (!c || !c->participant) return;
      // The delegate gets its own copy of the participant, because it reads it on the IO queue
      // while the original can change on the main queue.
      auto user = std::make_shared<QMSDKMeetingUser>(*c->participant);
      QMSDKDispatcher::asyncRunOnIoQueue([delegate, user] { delegate->onRightMouseDownOnMemberList(user); });
    });
  } else {
    // Clears the handler of the member this row showed before.
    row.setRightMouseClickHandler({});
  }
}

void QMMemberListViewController::setupView() {
  const QColor table = CGColor(hex("#292929"));
  onlineTable_->setTableBackground(table);
  offlineTable_->setTableBackground(table);
  // The list is chosen anew whenever the table asks, so a change of tab needs just a reload and no
  // new data source.
  onlineTable_->setDataSource(
      [this] { return static_cast<int>((isShowAllMemberTab_ ? online_ : requests_).size()); },
      [this](QMMemberCellView& row, int index) { configureRow(row, clientWithIndexInternal(index)); },
      [this](QMMemberCellView& row) { setupRow(row, false); });
  // Only an online member's row shows a microphone: an offline one fills whole.
  onlineTable_->setStatusSource([this](QMMemberCellView& row, int index) {
    // A status refresh is enough if the row still shows the member who belongs at this index;
    // otherwise the row has to be filled whole.
    return row.client() == clientWithIndexInternal(index) && row.showMicrophoneState();
  });
  offlineTable_->setDataSource([this] { return static_cast<int>(offline_.size()); },
                               [this](QMMemberCellView& row, int index) { configureRow(row, offlineClient(index)); },
                               [this](QMMemberCellView& row) { setupRow(row, true); });
  onlineTable_->setRowClickHandler([this](int row) { rowClicked(row); });
  muteAllActionBottomView_->setBackgroundColor(hex("#3D3D3D"));
  muteAllActionView_->setBackgroundColor(hex("#3D3D3D"));
  muteAllActionView_->setIsMute(true);
  callAllActionView_->setIsMute(false);
  muteAllActionView_->actionLabel()->setStringValue(QMParticipantsText("MUTE_ALL_PERSON"));
  callAllActionView_->actionLabel()->setStringValue(QMParticipantsText("CALL_ALL_MEMBER_TIPS"));
  callAllActionView_->imageView()->setImageNamed("conf_member_call_all_normal");
  QObject::connect(muteAllActionView_->actionButton(), &QAbstractButton::clicked,
                   muteAllActionView_, [this] { muteAllButtonPressed(); });
  QObject::connect(callAllActionView_->actionButton(), &QAbstractButton::clicked,
                   callAllActionView_, [this] { callAllButtonPressed(); });
  QObject::connect(onlineTextButtonLabel_, &QAbstractButton::clicked, onlineTextButtonLabel_,
                   [this] { allMemberButtonPressed(); });
  QObject::connect(requestTextButtonLabel_, &QAbstractButton::clicked, requestTextButtonLabel_,
                   [this] { requestMemberButtonPressed(); });
  offlineTextButtonLabel_->setTextColor(hex("#1F3858", 0.6));
  offlineTextButtonLabel_->setFont(QMFontUtils::fontWithName(kFont, 12));
  // Other meetings have no offline members to list, so this part starts hidden.
  if (!isInternal()) {
    offlineTable_->hide();
    offlineView_->hide();
  }
  // The role is read here because isMasterChanged does nothing before the view exists.
  const bool master = conferenceManager_ && conferenceManager_->isMaster();
  muteAllActionView_->setHidden(!master);
  lockImageView_->setImageNamed("memberlist_top_lock");
  updateMeetingLockFlag();
  requestRedImageView_->setImageNamed("memberlist_red_dot");
  requestRedImageView_->hide();
  const auto config = conferenceManager_ ? conferenceManager_->meetingConfig() : nullptr;
  if (config && config->isMeetingHostOpen()) requestTextButtonLabel_->setHidden(!master);
  layoutSubviews();
  // Placed in a panel of another size, the tables follow it.
  view()->setResizeHandler([this] { layoutSubviews(); });
  // Comes last because it rebuilds the rows and queues a reload, which needs the data sources set
  // above. Members filed before the view existed get their rows this way.
  allMemberButtonPressed();
}

// Stacks the panel from top to bottom: tabs, online table, offline heading with the call-all bar,
// offline table, mute-all bar. The online table takes what height the others leave.
void QMMemberListViewController::layoutSubviews() {
  uikit::View* pane = view();
  const int w = pane->width();
  const int h = pane->height();
  onlineTextButtonLabel_->setGeometry(16, 8, 120, 24);
  requestTextButtonLabel_->setGeometry(140, 8, 120, 24);
  // The English tab title is wider: the dot moves 35 points right.
  requestRedImageView_->setGeometry(QMViewsIsEnglish() ? 235 : 200, 10, 8, 8);
  lockImageView_->setGeometry(w - 32, 10, 16, 16);
  const int bottom = muteAllActionView_->isHidden() ? 0 : 48;
  muteAllActionBottomView_->setGeometry(0, h - bottom, w, bottom);
  muteAllActionView_->setGeometry(0, 4, w, 44);
  const bool offline = isInternal() && !offline_.empty();
  const int rows = static_cast<int>(offline ? offline_.size() : 0);
  // 36 for the heading plus the rows, but 200 at most; a longer offline list scrolls within its
  // table.
  const int offlineHeight = offline ? std::min(200, 36 + rows * QMMemberCellView::kRowHeight) : 0;
  const int top = 40;
  // The 44 is the call-all bar, which offlineHeight does not include. With h 560, the mute-all bar
  // and a full offline part it is 560 - 48 - 40 - 200 - 44 = 228. The offline view then runs from
  // 268 to 348 and its table, 164 high, ends at 512, where the bottom bar begins.
  const int onlineHeight = std::max(0, h - bottom - top - offlineHeight - (offline ? 44 : 0));
  onlineTable_->setGeometry(0, top, w, onlineHeight);
  offlineView_->setGeometry(0, top + onlineHeight, w, offline ? 80 : 0);
  offlineTextButtonLabel_->setGeometry(16, 8, w - 32, 20);
  callAllActionView_->setGeometry(0, 36, w, 44);
  // The 80 is the heading of 36 plus the bar of 44. Without offline members the height becomes 0,
  // so the table takes no room even though scheduleReload does not hide it.
  offlineTable_->setGeometry(0, top + onlineHeight + 80, w, std::max(0, offlineHeight - 36));
}

// Switches between the online members and the requests. The chosen title is drawn in full white
// and the other at 0.6.
void QMMemberListViewController::selectTab(bool all) {
  const auto title = [](NXFancyButton* button, const char* key, double alpha) {
    button->setFancyTitleWithText(QMParticipantsText(key), Color::gray(1, alpha),
                                  QMFontUtils::fontWithName(kFont, 12), uikit::TextAlignment::kLeft);
  };
  title(onlineTextButtonLabel_, "ONLINE_TIPS", all ? 1.0 : 0.6);
  title(requestTextButtonLabel_, "REQUEST_TIPS", all ? 0.6 : 1.0);
  // Set before the reload, since the data source, the row lookup and configureRow read it to know
  // which list is on show.
  isShowAllMemberTab_ = all;
  // Opening the requests counts as having seen them, so the dot goes out.
  if (!all) requestRedImageView_->hide();
  reloadTableViewForMemberUpdate();
}

// Can be reached before the view exists, and then there are no titles to draw.
void QMMemberListViewController::allMemberButtonPressed() {
  if (isViewLoaded()) selectTab(true);
}

void QMMemberListViewController::requestMemberButtonPressed() {
  if (isViewLoaded()) selectTab(false);
}
