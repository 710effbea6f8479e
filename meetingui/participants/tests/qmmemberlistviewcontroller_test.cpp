// The member list on a conference service with the recording meeting API:
// the filing and order of members, the request tab, row refreshes, the row
// microphone's cases, mute all, hang-up, the offline rows' calls and what
// the host application is told.
#include "qmparticipants/qmmemberlistviewcontroller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QPaintEvent>
#include <QScrollBar>
#include <atomic>
#include <mutex>

#include "foundation/queue.h"
#include "members_fixture.h"
#include "nimbotest/eventually.h"
#include "qmconference/qmfeednotifications.h"
#include "qmconference/qmfeedsuserinfo.h"
#include "qmconference/qmsdkmeetinguser.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmparticipants/qmallactionview.h"
#include "qmparticipants/qmmembercellview.h"
#include "qmparticipants/qmmembercontrolviewcontroller.h"
#include "qmparticipants/qmmemberlisteventdelegate.h"
#include "qmparticipants/qmmembertableview.h"
#include "qmparticipants/qmparticipantspopovers.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmnotifications.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmviewtexts.h"
#include "uikit/popover.h"
#include "uikit/view.h"
#include "uikit/window.h"

namespace {

using memberstest::Feed;
using memberstest::Meeting;
using std::chrono::milliseconds;

class RecordingDelegate : public QMMemberListEventDelegate {
 public:
  explicit RecordingDelegate(bool answers) : answers_(answers) {}
  bool respondsToInMeetingButtonClicked() const override { return answers_; }
  void onInMeetingButtonClicked(const std::string& id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ids_.push_back(id);
    onIoQueue_ = onIoQueue_ && QMSDKDispatcher::sharedDispatcher().ioQueue().isCurrent();
  }
  bool respondsToRightMouseDownOnMemberList() const override { return answers_; }
  void onRightMouseDownOnMemberList(const std::shared_ptr<QMSDKMeetingUser>& user) override {
    std::lock_guard<std::mutex> lock(mutex_);
    users_.push_back(user);
  }
  std::vector<std::string> ids() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ids_;
  }
  std::vector<std::shared_ptr<QMSDKMeetingUser>> users() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return users_;
  }
  bool allOnIoQueue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return onIoQueue_;
  }

 private:
  const bool answers_;
  mutable std::mutex mutex_;
  std::vector<std::string> ids_;
  std::vector<std::shared_ptr<QMSDKMeetingUser>> users_;
  bool onIoQueue_ = true;
};

struct Pane {
  explicit Pane(bool internal = false, bool answers = true) : meeting(internal) {
    QCursor::setPos(QPoint(790, 590));
    delegate = std::make_shared<RecordingDelegate>(answers);
    list = std::make_unique<QMMemberListViewController>(
        meeting.service, [this] { ++leaves; }, delegate, [this](int64_t n) { counts.push_back(n); });
    window.setContentViewController(list.get());
    window.makeKeyAndOrderFront();
    meeting.loop.runUntilIdle();
  }
  ~Pane() {
    window.close();
    QMPopoverViewManager::resetPopoverManager();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Feed& f : list->onlineParticipants()) out.push_back(f->display());
    return out;
  }
  // The rows the online table shows.
  std::vector<std::string> rowNames() const {
    std::vector<std::string> out;
    QMMemberTableView* t = list->onlineTableView();
    for (int i = 0; i < t->numberOfRows(); ++i) out.push_back(t->rowView(i)->client()->display());
    return out;
  }
  void settle() { meeting.loop.runUntilIdle(); }
  bool waitForIds(size_t n) {
    return nimbotest::Eventually([&] { return delegate->ids().size() >= n; }, 10000);
  }
  Meeting meeting;
  std::shared_ptr<RecordingDelegate> delegate;
  uikit::Window window{uikit::Size{300, 560}};
  std::unique_ptr<QMMemberListViewController> list;
  int leaves = 0;
  std::vector<int64_t> counts;
};

TEST(MemberList, SelfFirstThenHostsThenTheRestEachByCodeUnits) {
  Pane p;
  p.meeting.setHosts({"u-self", "u-h2", "u-h1"});
  Feed self = p.meeting.self("zed");
  p.meeting.add({"u-b", "bob"});
  p.meeting.add({"u-B", "Bob"});
  p.meeting.add({"u-h1", "Yan"});
  p.meeting.add({"u-h2", "Xu"});
  p.meeting.add({"u-a", "adam"});
  p.settle();
  EXPECT_EQ(p.names(), (std::vector<std::string>{"zed", "Xu", "Yan", "Bob", "adam", "bob"}));
  EXPECT_EQ(p.rowNames(), p.names());
  EXPECT_EQ(p.counts.back(), 6);
  EXPECT_FALSE(p.list->onlineTableView()->rowView(1)->ownRoundView()->isHidden());

  // Filed again after becoming a host: one row, among the hosts.
  p.meeting.setHosts({"u-h1", "u-h2", "u-a"});
  Feed adam = p.meeting.service->clientWithUUID(std::string("u-a"));
  p.list->fileMembers({adam});
  p.list->reloadTableViewForMemberUpdate();
  EXPECT_EQ(p.names(), (std::vector<std::string>{"zed", "Xu", "Yan", "adam", "Bob", "bob"}));
  EXPECT_EQ(p.list->participants().size(), 2u);

  // A host change moves one member; an unknown uuid only rebuilds; none
  // without a uuid.
  const uint64_t rebuilds = p.list->rebuildCount();
  p.list->masterUpdate("u-b", true);
  EXPECT_EQ(p.names(), (std::vector<std::string>{"zed", "Xu", "Yan", "adam", "bob", "Bob"}));
  p.list->masterUpdate("u-nobody", true);
  EXPECT_EQ(p.list->rebuildCount(), rebuilds + 2);
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kMeetingMasterUpdate, nullptr, {});
  p.settle();
  EXPECT_EQ(p.list->rebuildCount(), rebuilds + 2);

  // Self, share and phone-leg feeds change nothing, yet rebuild and count.
  p.counts.clear();
  Feed phoneLeg = p.meeting.make({QMFeedClient::kFreeSwitchId, "phone"});
  p.meeting.service->addClient(phoneLeg);
  p.settle();
  EXPECT_EQ(p.names().size(), 6u);
  EXPECT_EQ(p.counts, (std::vector<int64_t>{6}));

  // A member taken out of the meeting leaves the list.
  p.meeting.service->removeClient(adam);
  p.settle();
  EXPECT_EQ(p.names().size(), 5u);
}

TEST(MemberList, MalformedNoticesChangeNoListAndSayWhy) {
  Pane p;
  p.meeting.self("Me");
  Feed ann = p.meeting.add({"u-a", "Ann"});
  p.settle();
  const std::vector<std::string> before = p.names();
  auto post = [](const char* name, const foundation::UserInfo& info) {
    foundation::NotificationCenter::defaultCenter().post(name, nullptr, info);
  };

  // A list notice whose feeds come under the wrong key, and entries that
  // are no feeds or have no participant.
  const QMFeedsUserInfo wrongKey(QMFeedsUserInfo::kClientKey, {ann});
  post(qmnotify::kMeetingMemberUpdate, wrongKey.userInfo());
  Feed bare = p.meeting.make({"u-n", "Nils"});
  bare->participant.reset();
  const QMFeedsUserInfo broken(QMFeedsUserInfo::kClientsKey, {nullptr, bare});
  post(qmnotify::kOnlineOfflineChangeNotification, broken.userInfo());
  // One-member notices without their member.
  for (const char* name :
       {qmnotify::kMeetingPermissionRequest, qmnotify::kSpeakingChangeNotification,
        qmnotify::kAudioVideoChangeNotification})
    post(name, {});
  p.settle();
  EXPECT_EQ(p.names(), before);
  EXPECT_TRUE(p.list->requestParticipants().empty());

  // A member type outside 1 to 3 is listed as anyone else.
  p.meeting.add({"u-t", "Tia", 9});
  p.settle();
  EXPECT_EQ(p.names(), (std::vector<std::string>{"Me", "Ann", "Tia"}));
}

TEST(MemberList, AnInternalMeetingListsOfflineMembersAndCountsThem) {
  Pane p(true);
  p.meeting.self("me");
  Feed off = p.meeting.add({"u-o", "Olga", 1, false});
  p.meeting.add({"u-p", "Pia"});
  p.settle();
  EXPECT_EQ(p.list->offlineParticipants().size(), 1u);
  EXPECT_EQ(p.counts.back(), 3);
  EXPECT_FALSE(p.list->offlineView()->isHidden());
  EXPECT_EQ(p.list->offlineTextButtonLabel()->stringValue(), QMParticipantsText("OFFLINE_TIPS") + "(1)");
  EXPECT_EQ(p.list->offlineTableView()->numberOfRows(), 1);

  // Online again: out of the offline list, into the online one.
  off->participant->callState->online = 1;
  QMFeedsUserInfo info(QMFeedsUserInfo::kClientsKey, {off});
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kOnlineOfflineChangeNotification,
                                                       nullptr, info.userInfo());
  p.settle();
  EXPECT_TRUE(p.list->offlineParticipants().empty());
  EXPECT_EQ(p.names(), (std::vector<std::string>{"me", "Olga", "Pia"}));
  EXPECT_TRUE(p.list->offlineView()->isHidden());

  // Remove-all empties the offline list too.
  off->participant->callState->online = 0;
  p.list->fileMembers({off});
  p.list->meetingMemberRemoveAll();
  EXPECT_TRUE(p.list->offlineParticipants().empty());
  EXPECT_EQ(p.counts.back(), 1);
}

// The join announces the user's own record before it marks it as the
// user's: once marked, it leaves "Not joined", though the meeting never
// says it is online.
TEST(MemberList, TheUsersOwnRecordLeavesTheOfflineListOnceItIsTheUsers) {
  QMBundleBridge::setLanguage(std::string("en"));
  Pane p(true);
  Feed own = p.meeting.add({"u-own", "Me", 1, false});
  p.meeting.add({"u-o", "Olga", 1, false});
  p.settle();
  ASSERT_EQ(p.list->offlineParticipants().size(), 2u);
  own->isPublisher = true;
  p.meeting.service->setPublisher(own);
  QMFeedsUserInfo info(QMFeedsUserInfo::kClientsKey, {own});
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kOnlineOfflineChangeNotification,
                                                       nullptr, info.userInfo());
  p.settle();
  ASSERT_EQ(p.list->offlineParticipants().size(), 1u);
  EXPECT_EQ(p.list->offlineParticipants()[0]->uuid, "u-o");
  EXPECT_EQ(p.list->offlineTableView()->numberOfRows(), 1);
  EXPECT_EQ(p.list->offlineTextButtonLabel()->stringValue(), "Not joined(1)");
  QMBundleBridge::setLanguage(std::nullopt);
}

TEST(MemberList, RequestsNewestFirstWithoutDuplicatesAndTheRedDotForHostsOnly) {
  Pane p;
  p.meeting.self("me");
  Feed a = p.meeting.add({"u-a", "Ann"});
  Feed b = p.meeting.add({"u-b", "Ben"});
  const auto request = [&](const Feed& f) {
    QMFeedsUserInfo info(QMFeedsUserInfo::kClientKey, {f});
    foundation::NotificationCenter::defaultCenter().post(qmnotify::kMeetingPermissionRequest,
                                                         nullptr, info.userInfo());
    p.settle();
  };
  request(a);
  EXPECT_TRUE(p.list->requestRedImageView()->isHidden());  // not a host
  QMConferenceStateWriter(*p.meeting.service).setIsMaster(true);
  p.settle();
  request(b);
  request(a);
  ASSERT_EQ(p.list->requestParticipants().size(), 2u);
  EXPECT_EQ(p.list->requestParticipants()[0], a);
  EXPECT_FALSE(p.list->requestRedImageView()->isHidden());

  p.list->requestMemberButtonPressed();
  p.settle();
  EXPECT_TRUE(p.list->requestRedImageView()->isHidden());
  EXPECT_EQ(p.rowNames(), (std::vector<std::string>{"Ann", "Ben"}));
  EXPECT_TRUE(p.list->onlineTableView()->rowView(0)->isRequestForMasterMode());
  request(b);
  EXPECT_TRUE(p.list->requestRedImageView()->isHidden());  // the request tab shows
  EXPECT_EQ(p.rowNames(), (std::vector<std::string>{"Ben", "Ann"}));

  p.list->meetingMemberRemoveAll();
  p.settle();
  EXPECT_EQ(p.list->requestParticipants().size(), 2u);

  // Losing the host role returns to the all-members tab.
  QMConferenceStateWriter(*p.meeting.service).setIsMaster(false);
  p.settle();
  EXPECT_TRUE(p.list->isShowAllMemberTab());
  EXPECT_TRUE(p.list->muteAllActionView()->isHidden());
}

// In a panel narrower than the list's own window (the meeting window's
// side panel) the rows take the panel's width: nothing scrolls sideways,
// each row's microphone stays whole inside the panel, and a name ends
// before the controls beside it, cut with its whole text in the tool tip.
TEST(MemberList, RowsFitAPanelNarrowerThanTheirWindow) {
  Pane p;
  p.meeting.self("me");
  p.meeting.add({"u-a", "Ann"});
  p.meeting.add({"u-p", "Phone Pat"});
  p.settle();
  // As the side panel places the list.
  p.list->view()->setGeometry(0, 0, 224, 560);
  p.settle();
  QMMemberTableView* table = p.list->onlineTableView();
  ASSERT_GT(table->numberOfRows(), 0);
  ASSERT_LE(table->width(), 224);
  const int visible = table->viewport()->width();
  for (int i = 0; i < table->numberOfRows(); ++i) {
    SCOPED_TRACE(i);
    QMMemberCellView* row = table->rowView(i);
    EXPECT_LE(row->width(), visible);
    QWidget* mic = row->microphoneView();
    const QRect onTable(mic->mapTo(table->viewport(), QPoint(0, 0)), mic->size());
    EXPECT_TRUE(table->viewport()->rect().contains(onTable)) << "the microphone is cut by the panel's edge";
    uikit::Label* name = row->name();
    const QRect nameOnRow(name->mapTo(row, QPoint(0, 0)), name->size());
    for (QWidget* control : {static_cast<QWidget*>(row->lockButton()), mic}) {
      if (control->isHidden()) continue;
      EXPECT_LE(nameOnRow.right(), control->mapTo(row, QPoint(0, 0)).x()) << "the name runs under a control";
    }
    if (name->isElided()) {
      EXPECT_EQ(name->toolTip().toStdString(), name->stringValue());
    }
    // At rest a name of a few letters is whole.
    EXPECT_FALSE(name->isElided()) << name->stringValue();
  }
  EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
  uikittest::saveScreenshot(p.list->view(), "member list side panel width");
  // Under the pointer the hang-up button comes beside the microphone, which
  // stays where the pointer found it (a press aimed at it never lands on
  // the hang-up); the name ends before both.
  QMMemberCellView* row = table->rowView(table->numberOfRows() - 1);
  const QRect resting(row->microphoneView()->mapTo(row, QPoint(0, 0)), row->microphoneView()->size());
  row->mouseEntered();
  ASSERT_FALSE(row->hangupBackView()->isHidden());
  const QRect mic(row->microphoneView()->mapTo(row, QPoint(0, 0)), row->microphoneView()->size());
  const QRect hangup(row->hangupBackView()->mapTo(row, QPoint(0, 0)), row->hangupBackView()->size());
  EXPECT_EQ(mic, resting);
  EXPECT_FALSE(mic.intersects(hangup));
  EXPECT_LE(row->name()->mapTo(row, QPoint(row->name()->width(), 0)).x(), std::min(mic.x(), hangup.x()));
  row->mouseExited();
  EXPECT_FALSE(row->name()->isElided());
}

TEST(MemberList, AStatusChangeReloadsOneRowButNotThatOfAnOpenPopover) {
  Pane p;
  p.meeting.self("me");
  Feed a = p.meeting.add({"u-a", "Ann"});
  Feed b = p.meeting.add({"u-b", "Ben"});
  p.settle();
  QMMemberTableView* table = p.list->onlineTableView();
  const uint64_t reloads = table->reloadCount();
  const auto ring = [&](const Feed& f, const char* name) {
    QMFeedsUserInfo info(QMFeedsUserInfo::kClientKey, {f});
    foundation::NotificationCenter::defaultCenter().post(name, nullptr, info.userInfo());
    p.settle();
  };
  b->participant->callState->mute = 2;
  ring(b, qmnotify::kSpeakingChangeNotification);
  EXPECT_EQ(table->rowReloadCount(), 1u);
  EXPECT_EQ(table->rowView(2)->microphoneImageView()->imageName(), "speakGif");
  p.list->setPopoverIndex(2);
  ring(b, qmnotify::kRingChangeNotification);
  EXPECT_EQ(table->rowReloadCount(), 1u);
  p.list->setPopoverIndex(-1);
  // An audio change needs its action key.
  ring(b, qmnotify::kAudioVideoChangeNotification);
  EXPECT_EQ(table->rowReloadCount(), 1u);
  {
    foundation::UserInfo info = QMFeedsUserInfo(QMFeedsUserInfo::kClientKey, {a}).userInfo();
    QMFeedsUserInfo feeds(QMFeedsUserInfo::kClientKey, {a});
    foundation::UserInfo withAction = feeds.userInfo();
    withAction.emplace("audioAction", foundation::Value::int8(1));
    foundation::NotificationCenter::defaultCenter().post(qmnotify::kAudioVideoChangeNotification,
                                                         nullptr, withAction);
    p.settle();
  }
  EXPECT_EQ(table->rowReloadCount(), 2u);
  EXPECT_EQ(table->reloadCount(), reloads);

  // In the request tab the row of the request list reloads.
  QMFeedsUserInfo info(QMFeedsUserInfo::kClientKey, {b});
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kMeetingPermissionRequest, nullptr,
                                                       info.userInfo());
  p.list->requestMemberButtonPressed();
  p.settle();
  p.list->setPopoverIndex(1);  // the online row of Ben: not the request row
  ring(b, qmnotify::kRingChangeNotification);
  EXPECT_EQ(table->rowReloadCount(), 3u);

  // Without its member: no row reloads.
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kRingChangeNotification, nullptr,
                                                       {});
  p.settle();
  EXPECT_EQ(table->rowReloadCount(), 3u);
}

// A member's mute changes its row at once, but the row's repaint waits for
// the window's next pass (the meeting video's next frame) and takes only
// the microphone: the avatar, the texts and the rest of the row set again
// repaint nothing. With no pass coming it repaints alone after
// kWindowRepaintWait.
TEST(MemberList, AMuteRepaintsOnlyTheRowsMicrophoneWithTheWindowsNextPass) {
  Pane p;
  p.meeting.self("me");
  Feed a = p.meeting.add({"u-a", "Ann"});
  Feed b = p.meeting.add({"u-b", "Ben"});
  p.settle();
  QMMemberCellView* row = p.list->onlineTableView()->rowView(2);
  ASSERT_EQ(row->client(), b);
  // Another widget of the window, outside the table, stands for the video.
  QWidget frame(p.list->view());
  frame.setGeometry(0, 0, 8, 8);
  frame.show();
  p.settle();
  struct Paints : QObject {
    int passes = 0;
    QRegion onRow;  // what the row's widgets painted, in the row's coordinates
    QMMemberCellView* row = nullptr;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::UpdateRequest) ++passes;
      auto* w = qobject_cast<QWidget*>(o);
      if (e->type() == QEvent::Paint && w && (w == row || row->isAncestorOf(w)))
        onRow += static_cast<QPaintEvent*>(e)->region().translated(w->mapTo(row, QPoint(0, 0)));
      return false;
    }
  } paints;
  paints.row = row;
  qApp->installEventFilter(&paints);
  const auto mute = [&](int64_t value) {
    paints.passes = 0;
    paints.onRow = QRegion();
    b->participant->callState->mute = value;
    // The feeds stay alive while the notice is posted: it carries them.
    QMFeedsUserInfo feeds(QMFeedsUserInfo::kClientKey, {b});
    foundation::UserInfo info = feeds.userInfo();
    info.emplace("audioAction", foundation::Value::int8(1));
    foundation::NotificationCenter::defaultCenter().post(qmnotify::kAudioVideoChangeNotification, nullptr, info);
    p.settle();
  };
  const QRect microphone = row->microphoneView()->geometry();
  mute(1);
  EXPECT_EQ(row->microphoneImageView()->imageName(), "conf_member_mic_mute");
  frame.update();
  p.settle();
  EXPECT_EQ(paints.passes, 1);
  EXPECT_FALSE(paints.onRow.isEmpty()) << "the microphone repaints in the frame's pass";
  EXPECT_TRUE(microphone.contains(paints.onRow.boundingRect()));

  mute(0);
  EXPECT_EQ(row->microphoneImageView()->imageName(), "conf_member_mic_normal");
  p.meeting.loop.advance(uikit::kWindowRepaintWait - milliseconds(1));
  EXPECT_TRUE(paints.onRow.isEmpty()) << "no frame yet: the row waits";
  p.meeting.loop.advance(milliseconds(1));
  EXPECT_EQ(paints.passes, 1) << "no frame came: it repaints alone";
  EXPECT_TRUE(microphone.contains(paints.onRow.boundingRect()));
  EXPECT_FALSE(paints.onRow.isEmpty());
  qApp->removeEventFilter(&paints);
}

// News of a member's audio alone (a mute, speaking) repaints the row's
// microphone in the look the row shows, normal or under the pointer, and
// leaves the rest of the row as it was; other news fills the row whole.
TEST(MemberList, AudioNewsRefreshesOnlyTheRowsMicrophoneInTheLookItShows) {
  Pane p;
  p.meeting.self("me");
  p.meeting.add({"u-a", "Ann"});
  Feed b = p.meeting.add({"u-b", "Ben"});
  QMConferenceStateWriter(*p.meeting.service).setIsMaster(true);
  p.settle();
  QMMemberTableView* table = p.list->onlineTableView();
  QMMemberCellView* row = table->rowView(2);
  ASSERT_EQ(row->client(), b);
  ASSERT_EQ(QMButtonImageName(row->lockButton()), "conf_member_lock");
  // Changed without news: only a whole fill shows it.
  b->isLocked = true;
  const auto news = [&](int64_t mute, const char* name) {
    b->participant->callState->mute = mute;
    if (name == nullptr) {
      qmnotify::post<qmnotify::AudioVideoChangeNotification>({b, true, false}, nullptr);
    } else {
      QMFeedsUserInfo info(QMFeedsUserInfo::kClientKey, {b});
      foundation::NotificationCenter::defaultCenter().post(name, nullptr, info.userInfo());
    }
    p.settle();
  };
  const auto tip = [&] { return row->microphoneButton()->toolTip().toStdString(); };
  const struct {
    bool hover;
    int64_t mute;
    const char* notice;  // null: the audio change
    const char* image;
    const char* tip;  // under the pointer
  } kNews[] = {
      {false, 1, nullptr, "conf_member_mic_mute", nullptr},
      {false, 2, qmnotify::kSpeakingChangeNotification, "speakGif", nullptr},
      {false, 0, nullptr, "conf_member_mic_normal", nullptr},
      {true, 1, nullptr, "conf_member_mic_mute_host", "UMMUTE_MEMBER"},
      {true, 0, nullptr, "conf_member_mic_normal_host", "MUTE_MEMBER"},
      {true, 2, qmnotify::kSpeakingChangeNotification, "speakGif", "MUTE_MEMBER"},
  };
  for (const auto& n : kNews) {
    if (n.hover) row->mouseEntered();
    const uint64_t fills = table->rowFillCount();
    news(n.mute, n.notice);
    EXPECT_EQ(table->rowView(2), row);
    EXPECT_EQ(row->microphoneImageView()->imageName(), n.image) << "mute " << n.mute << " hover " << n.hover;
    if (n.tip != nullptr) {
      EXPECT_EQ(tip(), QMParticipantsText(n.tip)) << "mute " << n.mute;
    }
    EXPECT_EQ(table->rowFillCount(), fills + 1);
    EXPECT_EQ(QMButtonImageName(row->lockButton()), "conf_member_lock") << "the rest of the row stays";
  }
  // A ring fills the row whole, in its normal look.
  news(1, qmnotify::kRingChangeNotification);
  EXPECT_EQ(QMButtonImageName(row->lockButton()), "conf_member_unlock");
  EXPECT_EQ(row->microphoneImageView()->imageName(), "conf_member_mic_mute");
}

// A row reload of a row nobody sees waits: a row scrolled away fills as it
// scrolls into sight, a hidden list's rows as the list shows, and a row
// asked for fills first; a row in sight fills at once.
TEST(MemberList, ARowOutOfSightFillsAsItComesIntoSight) {
  Pane p;
  p.meeting.self("me");
  std::vector<Feed> members;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(100 + i);
    members.push_back(p.meeting.add({"u-" + n, "Member " + n}));
  }
  p.settle();
  QMMemberTableView* table = p.list->onlineTableView();
  ASSERT_GT(table->verticalScrollBar()->maximum(), 0) << "the list must scroll";
  const auto mute = [&](const Feed& f, int64_t state) {
    f->participant->callState->mute = state;
    qmnotify::post<qmnotify::AudioVideoChangeNotification>({f, true, false}, nullptr);
    p.settle();
  };
  const int last = table->numberOfRows() - 1;
  const Feed bottom = p.list->onlineParticipants()[static_cast<size_t>(last)];
  const Feed top = p.list->onlineParticipants()[1];
  const uint64_t fills = table->rowFillCount();
  mute(top, 1);
  EXPECT_EQ(table->rowFillCount(), fills + 1) << "a row in sight";
  mute(bottom, 1);
  EXPECT_EQ(table->rowFillCount(), fills + 1) << "a row scrolled away waits";
  table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
  p.settle();
  EXPECT_EQ(table->rowFillCount(), fills + 2);
  EXPECT_EQ(table->rowView(last)->microphoneImageView()->imageName(), "conf_member_mic_mute");

  // Hidden, the list fills no row until it shows again; it takes the row's
  // reload at once, with no later turn of the main queue.
  p.list->view()->hide();
  const uint64_t reloads = table->rowReloadCount();
  bottom->participant->callState->mute = 0;
  qmnotify::post<qmnotify::AudioVideoChangeNotification>({bottom, true, false}, nullptr);
  EXPECT_EQ(table->rowReloadCount(), reloads + 1);
  p.settle();
  EXPECT_EQ(table->rowFillCount(), fills + 2);
  p.list->view()->show();
  p.settle();
  EXPECT_EQ(table->rowFillCount(), fills + 3);
  EXPECT_EQ(table->rowView(last)->microphoneImageView()->imageName(), "conf_member_mic_normal");

  // Scrolled away, a row asked for shows its member's state.
  table->verticalScrollBar()->setValue(0);
  p.settle();
  mute(bottom, 1);
  EXPECT_EQ(table->rowFillCount(), fills + 3);
  EXPECT_EQ(table->rowView(last)->microphoneImageView()->imageName(), "conf_member_mic_mute");
  EXPECT_EQ(table->rowFillCount(), fills + 4);
  EXPECT_EQ(table->rowReloadCount(), 4u);
}

// The own row shows the own microphone whatever news of the local media
// came (the bar's refreshes), another member's only on audio news.
TEST(MemberList, TheOwnRowFollowsEveryNewsOfTheLocalMedia) {
  Pane p;
  Feed self = p.meeting.self("me");
  Feed a = p.meeting.add({"u-a", "Ann"});
  p.meeting.selfAudioOn = true;
  p.settle();
  QMMemberTableView* table = p.list->onlineTableView();
  ASSERT_EQ(table->rowView(0)->client(), self);
  EXPECT_EQ(table->rowView(0)->microphoneImageView()->imageName(), "conf_member_mic_normal");
  p.meeting.selfAudioOn = false;
  a->participant->callState->mute = 1;
  for (const Feed& f : {self, a}) {
    qmnotify::post<qmnotify::AudioVideoChangeNotification>({f, false, true}, nullptr);
  }
  p.settle();
  EXPECT_EQ(table->rowView(0)->microphoneImageView()->imageName(), "conf_member_mic_mute");
  EXPECT_EQ(table->rowView(1)->microphoneImageView()->imageName(), "conf_member_mic_normal");
}

TEST(MemberList, TheRowMicrophoneFollowsItsTable) {
  using A = QMMicrophoneAction;
  const struct {
    int64_t mute;
    bool self, host, open, audio, legs, noHost;
    A action;
  } kRows[] = {
      {0, false, false, true, false, false, false, A::kNothing},
      {0, false, true, true, false, false, false, A::kMuteMember},
      {2, false, false, false, false, false, false, A::kMuteMember},
      {0, true, false, true, true, false, false, A::kMuteMember},
      {1, true, false, true, false, true, false, A::kUnmuteCellPhone},
      {1, true, false, true, true, false, false, A::kMuteSelf},
      {1, true, true, true, false, false, false, A::kUnmuteSelf},
      {1, true, false, false, false, false, false, A::kUnmuteSelf},
      {1, true, false, true, false, false, true, A::kNoHostDialog},
      {1, true, false, true, false, false, false, A::kPermissionCheck},
      {1, false, true, true, false, false, false, A::kUnmuteRequest},
      {1, false, false, false, false, false, false, A::kUnmuteRequest},
      {1, false, false, true, false, false, false, A::kNothing},
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(QMChooseMicrophoneAction({r.mute, r.self, r.host, r.open, r.audio, r.legs, r.noHost}),
              r.action)
        << "mute " << r.mute << " self " << r.self << " host " << r.host << " open " << r.open;
  }

  // Through the list: what reaches the meeting API and the dialogs.
  Pane p;
  Feed self = p.meeting.self("me");
  Feed other = p.meeting.add({"u-o", "Otto", 1, true, 1});
  p.settle();
  QMConferenceStateWriter(*p.meeting.service).setIsMaster(true);
  p.list->microButtonPressed(1);  // a host asks a muted member to unmute
  ASSERT_EQ(p.meeting.apiCalls().back(), "unmuteRequestWithAppointment");
  p.meeting.api->calls().back().success(nlohmann::json::object());
  p.settle();
  EXPECT_EQ(p.meeting.services->last("showToastDialogWithTitle").args["title"],
            QMParticipantsText("UNMUTE_REQUEST_DIALOG"));

  // Self muted, audio off, host-open, not host, a host present: the check;
  // "94001" offers to ask, which applies for "unAudioMute".
  QMConferenceStateWriter(*p.meeting.service).setIsMaster(false);
  self->participant->callState->mute = 1;
  p.meeting.service->setMasterInMeeting(true);
  p.list->microButtonPressed(0);
  ASSERT_EQ(p.meeting.apiCalls().back(), "permissionCheckWithType");
  EXPECT_EQ(p.meeting.api->calls().back().args["operationType"], "unAudioMute");
  const size_t dialogs = p.meeting.services->dialogCount();
  p.meeting.api->calls().back().failure(std::string("94002"), std::string("no"));
  p.settle();
  EXPECT_EQ(p.meeting.services->dialogCount(), dialogs);
  p.list->microButtonPressed(0);
  p.meeting.api->calls().back().failure(std::string("94001"), std::string("host here"));
  p.settle();
  ASSERT_EQ(p.meeting.services->dialogCount(), dialogs + 1);
  EXPECT_EQ(p.meeting.services->last("showToastDialogWithTitle").args["title"],
            QMParticipantsText("MSATER_IN_MEETING_TOAST_CAN_NOT_OPEN_MIC"));
  ASSERT_TRUE(p.meeting.services->pressDialogButton(dialogs, QMRecordingServices::kFirstButton));
  EXPECT_EQ(p.meeting.apiCalls().back(), "permissionApply");
  EXPECT_EQ(p.meeting.api->calls().back().args["operationType"], "unAudioMute");

  // No host present: the dialog and no request.
  p.meeting.service->setMasterInMeeting(false);
  const size_t sent = p.meeting.api->count();
  p.list->microButtonPressed(0);
  EXPECT_EQ(p.meeting.api->count(), sent);
  EXPECT_EQ(p.meeting.services->last("showToastDialogWithTitle").args["title"],
            QMParticipantsText("MSATER_NOT_IN_MEETING_TOAST_CAN_NOT_OPEN_MIC"));
  ASSERT_TRUE(p.waitForIds(4));
  EXPECT_EQ(p.delegate->ids(), std::vector<std::string>(4, "list-mute-button"));
  EXPECT_TRUE(p.delegate->allOnIoQueue());
}

TEST(MemberList, OnTheHttpApiASelfUnmuteThatNeedsTheCheckStaysOff) {
  Pane p(true);
  Feed self = p.meeting.self("me");
  self->participant->callState->mute = 1;
  self->setAudioMuted(true);
  p.meeting.service->setMasterInMeeting(true);
  p.settle();
  p.list->microButtonPressed(0);
  EXPECT_TRUE(p.meeting.apiCalls().empty());
  EXPECT_TRUE(self->audioMuted());
  EXPECT_EQ(p.meeting.services->dialogCount(), 0u);
}

TEST(MemberList, MuteAllAsksFirstAndADisabledOneOpensNoDialog) {
  Pane p;
  QMConferenceStateWriter(*p.meeting.service).setIsMaster(true);
  p.meeting.self("me");
  Feed muted = p.meeting.add({"u-m", "Mo", 1, true, 1});
  p.settle();
  EXPECT_FALSE(p.list->muteAllActionView()->isHidden());
  EXPECT_FALSE(p.list->muteAllActionView()->isActionEnabled());
  EXPECT_EQ(p.list->muteAllActionView()->imageView()->imageName(), "conf_member_mute_all_disable_normal");
  qmnotify::post<qmnotify::MuteAllByMeetingPrivilegePanel>();
  p.settle();
  EXPECT_EQ(p.meeting.services->dialogCount(), 0u);
  ASSERT_TRUE(p.waitForIds(1));
  EXPECT_EQ(p.delegate->ids().back(), "list-mute-all-button");

  Feed talker = p.meeting.add({"u-t", "Tia", 1, true, 2});
  p.settle();
  EXPECT_TRUE(p.list->muteAllActionView()->isActionEnabled());
  p.list->muteAllButtonPressed();
  ASSERT_EQ(p.meeting.services->dialogCount(), 1u);
  EXPECT_EQ(p.meeting.services->last("showToastDialogWithTitle").args["title"],
            QMParticipantsText("MUTE_ALL_TOAST_DIALOG"));
  ASSERT_TRUE(p.meeting.services->pressDialogButton(0, QMRecordingServices::kFirstButton));
  p.settle();
  // The talker is muted at the server; the muted one gets an unmute request.
  const auto names = p.meeting.apiCalls();
  EXPECT_EQ(std::count(names.begin(), names.end(), "muteMemberWithAppointment"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "unmuteRequestWithAppointment"), 1);
  EXPECT_TRUE(talker->audioMuted());
  ASSERT_TRUE(p.waitForIds(2));
}

// The bar's availability follows every change at once (the privilege
// panel's mute all reads it); its look, off screen, waits for its show.
TEST(MemberList, AHiddenListsMuteAllBarTakesItsLookAsItShows) {
  Pane p;
  QMConferenceStateWriter(*p.meeting.service).setIsMaster(true);
  p.meeting.self("me");
  Feed talker = p.meeting.add({"u-t", "Tia", 1, true, 2});
  p.settle();
  QMAllActionView* bar = p.list->muteAllActionView();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->isActionEnabled());
  EXPECT_EQ(bar->imageView()->imageName(), "conf_member_mute_all_normal");
  const auto mute = [&](int64_t state) {
    talker->participant->callState->mute = state;
    qmnotify::post<qmnotify::AudioVideoChangeNotification>({talker, true, false}, nullptr);
    p.settle();
  };

  p.list->view()->hide();
  mute(1);
  EXPECT_FALSE(bar->isActionEnabled());
  EXPECT_EQ(bar->imageView()->imageName(), "conf_member_mute_all_normal") << "drawn off screen";
  p.list->view()->show();
  p.settle();
  EXPECT_EQ(bar->imageView()->imageName(), "conf_member_mute_all_disable_normal");
  EXPECT_DOUBLE_EQ(bar->labelColor().alpha, 0.4);

  // On screen, at once.
  mute(2);
  EXPECT_TRUE(bar->isActionEnabled());
  EXPECT_EQ(bar->imageView()->imageName(), "conf_member_mute_all_normal");
  EXPECT_DOUBLE_EQ(bar->labelColor().alpha, 1.0);
}

TEST(MemberList, HangUpAsksWithTheNameCutAtEightAndSelfLeaves) {
  Pane p;
  p.meeting.self("me");
  Feed ten = p.meeting.add({"u-10", "Abcdefghij"});
  Feed eight = p.meeting.add({"u-8", "Bcdefghi"});
  p.settle();
  p.list->hangupButtonPressed(0);
  EXPECT_EQ(p.leaves, 1);
  EXPECT_EQ(p.meeting.services->dialogCount(), 0u);
  p.list->hangupButtonPressed(1);
  p.list->hangupButtonPressed(2);
  ASSERT_EQ(p.meeting.services->dialogCount(), 2u);
  const auto calls = p.meeting.services->calls();
  const std::string format = QMParticipantsText("HANGUP_MEMBER_TOAST_DIALOG");
  EXPECT_EQ(calls[0].args["title"], QMFormatWithArgument(format, "Abcdefgh..."));
  EXPECT_EQ(calls[1].args["title"], QMFormatWithArgument(format, "Bcdefghi"));
  EXPECT_EQ(calls[0].args["firstButtonText"], QMParticipantsText("HANGUP_MEMBER_TOAST_DIALOG_CONFIRM"));
  ASSERT_TRUE(p.meeting.services->pressDialogButton(0, QMRecordingServices::kFirstButton));
  EXPECT_EQ(p.meeting.apiCalls().back(), "hangUpMeetingMemberWithAppointment");
  // Confirmed after the member left: nothing is sent.
  p.meeting.service->removeClient(eight);
  const size_t sent = p.meeting.api->count();
  ASSERT_TRUE(p.meeting.services->pressDialogButton(1, QMRecordingServices::kFirstButton));
  EXPECT_EQ(p.meeting.api->count(), sent);
  ASSERT_TRUE(p.waitForIds(3));
  EXPECT_EQ(p.delegate->ids(), std::vector<std::string>(3, "list-hangup-button"));

  // A translation with other or more placeholders shows its text.
  EXPECT_EQ(QMFormatWithArgument("%@ and %@ %d %s", "Ann"), "Ann and  %d %s");
  EXPECT_EQ(QMFormatWithArgument("no name", "Ann"), "no name");
}

TEST(MemberList, OfflineCallsPauseTheirButtonAndSetTheCallStatusForFiveSeconds) {
  Pane p(true);
  p.meeting.self("me");
  Feed staff = p.meeting.add({"u-s", "Sam", 1, false});
  staff->participant->extensionPhone = std::string("8001");
  staff->participant->cellPhone = std::string("13800000000");
  Feed guest = p.meeting.add({"u-g", "Gus", 3, false});
  p.settle();
  ASSERT_EQ(p.list->offlineTableView()->numberOfRows(), 2);
  // Offline rows keep the order they were filed in.
  QMMemberCellView* guestRow = p.list->offlineTableView()->rowView(1);
  ASSERT_EQ(guestRow->client(), guest);

  // An external member without numbers: the dialog, no call.
  p.list->callButtonPressed(1);
  EXPECT_FALSE(guestRow->callExtPhoneButton()->isEnabled());
  EXPECT_EQ(p.meeting.services->last("showToastDialogWithTitle").args["title"],
            "Gus " + QMParticipantsText("EXTERNAL_NOT_CALL_TIPS"));
  EXPECT_EQ(p.list->memberCallStatusCount(), 0u);

  QMMemberCellView* staffRow = p.list->offlineTableView()->rowView(0);
  p.list->callStaffButtonPressed(0);
  EXPECT_FALSE(staffRow->callStaffExtPhoneButton()->isEnabled());
  EXPECT_EQ(p.list->lastMemberCallStatus(), 1);
  ASSERT_EQ(p.meeting.apiCalls().back(), "callMeetingMemberWithAppointment");
  EXPECT_EQ(p.meeting.api->calls().back().args["type"], "extension");
  p.meeting.loop.advance(milliseconds(4999));
  EXPECT_FALSE(staffRow->callStaffExtPhoneButton()->isEnabled());
  EXPECT_EQ(p.list->lastMemberCallStatus(), 1);
  p.meeting.loop.advance(milliseconds(1));
  EXPECT_TRUE(staffRow->callStaffExtPhoneButton()->isEnabled());
  EXPECT_TRUE(guestRow->callExtPhoneButton()->isEnabled());
  EXPECT_EQ(p.list->lastMemberCallStatus(), -1);
  EXPECT_EQ(p.list->memberCallStatusCount(), 2u);

  // Call all asks, calls every offline member and sets the status.
  p.list->callAllButtonPressed();
  ASSERT_TRUE(p.meeting.services->pressDialogButton(p.meeting.services->dialogCount() - 1,
                                                    QMRecordingServices::kFirstButton));
  EXPECT_EQ(p.list->lastMemberCallStatus(), 1);
  ASSERT_TRUE(p.waitForIds(3));
  EXPECT_EQ(p.delegate->ids(), (std::vector<std::string>{"memberlist-call-button", "memberlist-call-button",
                                                         "memberlist-call-all-button"}));
  // A row outside the offline list does nothing but tell.
  p.list->callButtonPressed(9);
  ASSERT_TRUE(p.waitForIds(4));
}

TEST(MemberList, PinPostsLockMemberAndARightClickTellsTheHost) {
  Pane p;
  p.meeting.self("me");
  Feed a = p.meeting.add({"u-a", "Ann"});
  p.settle();
  Feed posted;
  int object = 0;
  foundation::NotificationCenter::defaultCenter().addObserver(
      &object, qmnotify::kLockMember, [&](const foundation::Notification& n) {
        posted = QMFeedsUserInfo::client(n);
        a->isLocked = true;  // as the layout pins it during the post
      });
  p.list->lockButtonPressed(1);
  foundation::NotificationCenter::defaultCenter().removeObserver(&object);
  EXPECT_EQ(posted, a);
  QMMemberCellView* row = p.list->onlineTableView()->rowView(1);
  EXPECT_EQ(QMButtonImageName(row->lockButton()), "conf_member_unlock");
  EXPECT_EQ(row->lockButton()->toolTip().toStdString(), QMParticipantsText("Unlock_Member_ToolTips"));

  uikittest::rightClick(row);
  ASSERT_TRUE(nimbotest::Eventually([&] { return p.delegate->users().size() == 1; }));
  EXPECT_EQ(p.delegate->users()[0]->uuid(), std::optional<std::string>("u-a"));
}

TEST(MemberList, AHostWhoDoesNotAnswerIsNotCalled) {
  Pane p(false, false);
  p.meeting.self("me");
  p.settle();
  p.list->hangupButtonPressed(5);
  p.list->muteAllButtonPressed();
  // The I/O queue runs in order: a marker after the presses has run once
  // they would have.
  std::atomic<bool> marker{false};
  QMSDKDispatcher::asyncRunOnIoQueue([&] { marker = true; });
  ASSERT_TRUE(nimbotest::Eventually([&] { return marker.load(); }));
  EXPECT_TRUE(p.delegate->ids().empty());
}

// The more button takes a click where a person clicks it (the topmost
// widget at its centre gets it), and its popover opens at once at the size
// of the member's items, all of them inside it: the own row, another
// member's as host and as participant.
TEST(MemberList, TheMoreButtonTakesAPersonsClickAndItsPopoverShowsEveryItem) {
  Pane p;
  QMRegisterParticipantsPopovers();
  p.meeting.self("me");
  p.meeting.add({"u-m", "Mia"});
  p.settle();
  auto* controls = dynamic_cast<QMMeetingMemberControlViewController*>(
      QMPopoverViewManager::sharedInstance()->meetingMemberControlViewController());
  ASSERT_NE(controls, nullptr);
  const struct {
    const char* what;
    int row;
    bool host;
    int shownCase;
    int height;
  } kCases[] = {
      {"another member, as host", 1, true, 6, 290},
      {"the own row", 0, true, 1, 100},
      {"another member, as participant", 1, false, 7, 50},
      {"another member, as host again", 1, true, 6, 290},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    QMConferenceStateWriter(*p.meeting.service).setIsMaster(c.host);
    p.settle();
    QMMemberCellView* row = p.list->onlineTableView()->rowView(c.row);
    ASSERT_NE(row, nullptr);
    NXFancyButton* more = row->itemMoreButton();
    ASSERT_TRUE(more->isVisible());
    const QPoint centre = more->mapTo(&p.window, more->rect().center());
    QWidget* under = p.window.childAt(centre);
    EXPECT_EQ(under, more) << "the click lands on "
                           << (under ? under->metaObject()->className() : "nothing");
    ASSERT_TRUE(uikittest::clickOnScreen(more));
    uikit::Popover* popover = controls->currentPopover();
    ASSERT_TRUE(popover->isShown()) << "the more button opened nothing";
    EXPECT_EQ(p.list->popoverIndex(), c.row);
    EXPECT_EQ(controls->shownCase(), c.shownCase);
    // Its window is the items' size from the first frame, with the arrow.
    QWidget* frame = popover->frameView()->window();
    EXPECT_EQ(frame->size(), QSize(246, c.height + uikit::Popover::kArrowLength));
    const QRect inside = frame->geometry();
    for (QWidget* item : std::initializer_list<QWidget*>{
             controls->pinToBigVideoView(), controls->hangupView(), controls->transferToHostView(),
             controls->avControlView()}) {
      if (item->isHidden()) continue;
      const QRect at(item->mapToGlobal(QPoint(0, 0)), item->size());
      EXPECT_TRUE(inside.contains(at))
          << item->metaObject()->className() << " lies outside the popover";
    }
    p.settle();
    EXPECT_EQ(frame->size(), QSize(246, c.height + uikit::Popover::kArrowLength));
    if (c.shownCase == 6) {
      EXPECT_TRUE(uikittest::drewSomething(uikittest::saveScreenshot(
          frame, uikittest::screenshotName("member control popover host"))));
    }
    popover->close();
    EXPECT_EQ(p.list->popoverIndex(), -1);
  }
  // Open while the role goes: the popover takes the items' new size at its
  // button.
  QMConferenceStateWriter(*p.meeting.service).setIsMaster(true);
  p.settle();
  NXFancyButton* more = p.list->onlineTableView()->rowView(1)->itemMoreButton();
  ASSERT_TRUE(uikittest::clickOnScreen(more));
  QWidget* frame = controls->currentPopover()->frameView()->window();
  ASSERT_EQ(frame->height(), 290 + uikit::Popover::kArrowLength);
  QMConferenceStateWriter(*p.meeting.service).setIsMaster(false);
  p.settle();
  EXPECT_EQ(controls->shownCase(), 7);
  EXPECT_TRUE(controls->currentPopover()->isShown());
  EXPECT_EQ(frame->size(), QSize(246, 50 + uikit::Popover::kArrowLength));
  // Still at its button (slid along its side to stay inside the window).
  const int button = more->mapToGlobal(more->rect().center()).x();
  EXPECT_TRUE(frame->geometry().left() < button && button < frame->geometry().right())
      << frame->geometry().left() << ".." << frame->geometry().right() << " vs " << button;
  controls->currentPopover()->close();
}

}  // namespace
