// The small tile on the offscreen kit with feeds of a conference service and
// camera streams of the fake media library: binding by uuid, the plates,
// the name, the video rules, the microphone state and hover images, the
// calling state, the click and the microphone press (its decision table and
// its effects through the recording meeting API and services), and the
// host's two actions on the I/O queue.
#include "qmwindow/qmmeetingsmallview.h"

#include <gtest/gtest.h>

#include <QImage>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/notification.h"
#include "hostdoubles.h"
#include "qmconference/qmdevicemanager.h"
#include "qmconference/qmfeedsuserinfo.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmparticipants/qmcallingimageview.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmviews/qminteraction.h"
#include "qmviews/qmviewtexts.h"
#include "uikit/window.h"
#include "windowtest/media_fixture.h"

namespace {

using uikit::Rect;
using windowtest::Feed;

using windowtest::designFrame;

// Records the button presses and the thread they came on.
class ButtonHost : public windowtest::RequiredOnlyHost {
 public:
  // Just this one event is claimed; asking about another selector gets false, so the class needs
  // no handler beyond the one below.
  bool respondsToSelector(QMUISDKMeetingEventSelector selector) const override {
    return selector == QMUISDKMeetingEventSelector::kOnInMeetingButtonClicked;
  }
  void onInMeetingButtonClicked(const std::string& actionId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ids_.push_back(actionId);
    // The flag is sticky: one press delivered on the main thread keeps it true, so a later press
    // from another thread cannot hide it.
    onMain_ = onMain_ || std::this_thread::get_id() == main_;
    changed_.notify_all();
  }
  // Counts presses since the host was made, not since the call, so waitFor(2) returns at once when
  // two are already in. It blocks the caller without running its loop, which works because the
  // presses arrive on another thread. After 20 seconds without enough presses it returns false.
  bool waitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return ids_.size() >= n; });
  }
  // Returns a copy taken under the lock, so a test can walk the list while another press is being
  // recorded.
  std::vector<std::string> ids() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ids_;
  }
  bool anyOnMain() {
    std::lock_guard<std::mutex> lock(mutex_);
    return onMain_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> ids_;
  bool onMain_ = false;
  // Taken when the host is constructed, so the host must be made on the thread the tests treat as
  // main. The fixture makes it as a member, on the thread that builds the fixture.
  std::thread::id main_ = std::this_thread::get_id();
};

// Each test gets one tile in one shown window, with a recording host as its delegate. Tests change
// the feed objects directly and then tell the tile through a call or a posted notification.
class SmallView : public windowtest::MediaFixture {
 protected:
  SmallView() {
    // The computer's microphone: the own one is there to switch.
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioInput, {{"mic-1", "Mic"}});
    // The device manager is a shared instance that outlives the fixture, so it is refreshed after
    // the engine's list changes, both here and when the destructor empties the list again.
    QMDeviceManager::sharedInstance().updateAllDeviceName();
    window.setContentSize(uikit::Size{200, 130});
    tile->setGeometry(0, 0, 160, 120);
    // The tile is given the same service that post() uses as the sender of its notifications.
    tile->setConferenceManager(service_);
    tile->setDelegate(host);
    // A tile starts hidden, so it has to be unhidden before the window is shown. Running the loop
    // until idle then gets the first layout and paint done before the test body starts.
    tile->setHidden(false);
    window.makeKeyAndOrderFront();
    loop_.runUntilIdle();
  }
  ~SmallView() override {
    QMSDKDispatcher::syncRunOnMainQueueWithoutDeadlocking([] {});
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioInput, {});
    QMDeviceManager::sharedInstance().updateAllDeviceName();
  }

  // Does what an owner does when it puts a member into the tile: feed first, then name, then the
  // overlay state. It posts nothing, so a test that wants the plates or the video updated calls
  // changeVideoAndImage or posts a change afterwards.
  void bind(const Feed& f) {
    tile->setClient(f);
    tile->setName(f->display());
    tile->changeBackView();
  }
  // The feed travels as a one-element list under the client key, with the service as sender; the
  // tile has to find its own feed in that list. The post is made on the calling thread, which lets
  // a test post from a thread of its own.
  void post(const char* name, const Feed& f) {
    QMFeedsUserInfo info(QMFeedsUserInfo::kClientKey, {f});
    foundation::NotificationCenter::defaultCenter().post(name, service_.get(), info.userInfo());
  }
  // The count runs over the whole test. An unchanged value after another press therefore proves
  // that the press showed no dialog.
  size_t dialogs() { return services_->count("showToastDialogWithTitle"); }
  // The local user with a camera, the microphone closed and muted, as the
  // service's publisher.
  Feed mutedSelf() {
    // Two separate states are closed here: the feed's own audio and the mute value in the
    // participant's call state. The press on the own microphone is tested from this starting
    // point.
    Feed self = member("S", "Me");
    self->isPublisher = true;
    self->setMediaStream(camera());
    self->setAudioMuted(true);
    self->participant->callState->mute = 1;
    service_->setPublisher(self);
    return self;
  }

  std::shared_ptr<ButtonHost> host = std::make_shared<ButtonHost>();
  uikit::Window window;
  // Declared after the window because its initializer takes the window's address; swapping the two
  // would pass on a window not yet constructed.
  QMMeetingSmallView* tile = new QMMeetingSmallView(&window);
};

TEST_F(SmallView, StartsHiddenWithItsFramesInTheTilesCoordinates) {
  QMMeetingSmallView fresh;
  EXPECT_TRUE(fresh.isHidden());
  EXPECT_TRUE(fresh.isVideo16With9());
  tile->layoutContent();
  // On a 160 by 120 tile the avatar is centred across: (160 - 54) / 2 = 53. The microphone keeps 4
  // from the right edge: 160 - 28 - 4 = 128. The ring is centred both ways: (160 - 80) / 2 = 40
  // and (120 - 80) / 2 = 20.
  EXPECT_EQ(designFrame(tile->avatarImageView), (Rect{53, 31, 54, 54}));
  EXPECT_EQ(designFrame(tile->nameLabel), (Rect{4, 98, 160, 19}));
  EXPECT_EQ(designFrame(tile->microphoneView), (Rect{128, 4, 28, 28}));
  EXPECT_EQ(designFrame(tile->networkStatusImageView), (Rect{140, 95, 12, 12}));
  EXPECT_EQ(designFrame(tile->callingImageView), (Rect{40, 20, 80, 80}));
  EXPECT_EQ(designFrame(tile->roomLabel), (Rect{7, 21, 50, 17}));
  // With no video size known yet the tile still reserves a 16:9 area: 160 wide gives 90 high, and
  // (120 - 90) / 2 = 15 centres it.
  EXPECT_EQ(tile->layoutVideoRenderView({0, 0}), (Rect{0, 15, 160, 90}));
}

TEST_F(SmallView, BindingAnotherFeedDetachesTheOldOnesVideo) {
  Feed a = member("A", "Ann");
  a->setMediaStream(camera());
  bind(a);
  tile->changImageAndViewInternal(a);
  EXPECT_TRUE(tile->isVideoRenderer());
  EXPECT_FALSE(tile->rendererView()->isHidden());
  ASSERT_TRUE(deliver(*tile->rendererView(), 640, 360));
  EXPECT_EQ(peer()->SinkCount(cameraTrack()), 1u);
  // The same uuid again keeps the video.
  Feed again = member("A", "Ann");
  // A different object with no media stream of its own, so the video can only survive if the tile
  // compares uuids and not pointers.
  tile->setClient(again);
  EXPECT_TRUE(tile->isVideoRenderer());
  // The feed that holds the stream is put back first, so the next binding has a real video to
  // detach.
  tile->setClient(a);
  Feed b = member("B", "Bo");
  // The detaching happens inside setClient: the sink is gone without a notification, a refresh or
  // a turn of the loop.
  tile->setClient(b);
  EXPECT_FALSE(tile->isVideoRenderer());
  EXPECT_EQ(peer()->SinkCount(cameraTrack()), 0u);
}

TEST_F(SmallView, NamesAndTheOwnTile) {
  Feed a = member("A", "Conference Room A");
  bind(a);
  // The name has 17 characters; the first 12, "Conference R", are kept and three dots are added.
  // The next name has exactly 12 and stays whole, which fixes the limit on both sides.
  EXPECT_EQ(tile->nameLabel->stringValue(), "Conference R...");
  tile->setName(std::string("Exactly12chr"));
  EXPECT_EQ(tile->nameLabel->stringValue(), "Exactly12chr");
  // At 11 characters this is below the limit, so nothing is cut. The plain text format makes the
  // label show the tags as typed instead of turning the name bold.
  tile->setName(std::string("<b>bold</b>"));
  EXPECT_EQ(tile->nameLabel->textFormat(), Qt::PlainText);
  tile->setName(std::nullopt);
  EXPECT_EQ(tile->nameLabel->stringValue(), "");
  Feed self = member("S", "Someone");
  self->isPublisher = true;
  bind(self);
  // For the publisher's feed the given name is ignored in favour of the fixed text for oneself.
  EXPECT_EQ(tile->nameLabel->stringValue(), QMViewsText("SELF_TIPS"));
  loop_.runUntilIdle();
  EXPECT_TRUE(tile->networkStatusImageView->isHidden());
}

// The tile's white name stands out from its light-blue face: a dark edge
// follows the letters, darker than the face itself.
TEST_F(SmallView, TheWhiteNameReadsOnTheLightTile) {
  Feed a = member("A", "Hugo");
  bind(a);
  tile->changeVideoAndImage(false);
  loop_.runUntilIdle();
  const QImage drawn = tile->grab().toImage();
  // Where the letters are, with room for what sets them off.
  const QRect label = tile->nameLabel->geometry();
  const int advance = tile->nameLabel->fontMetrics().horizontalAdvance(tile->nameLabel->text());
  // The label starts at 4 and is 160 wide, so it runs past the right edge of the tile. Cutting the
  // area to the tile keeps the pixel reads below inside the image.
  const QRect name = QRect(label.left(), label.top(), advance + 4, label.height()).intersected(tile->rect());
  ASSERT_FALSE(name.isEmpty());
  // The face is sampled at x 158, y 2, a spot clear of the microphone (x 128 to 156, from y 4) and
  // of the name near the bottom, so the value is the bare background.
  const int face = qGray(drawn.pixel(tile->width() - 2, 2));
  int white = 0;
  int darker = 0;
  for (int y = name.top(); y <= name.bottom(); ++y)
    for (int x = name.left(); x <= name.right(); ++x) {
      const int g = qGray(drawn.pixel(x, y));
      // Grey values run from 0 to 255. Above 245 counts as a letter; the edge must be more than 40
      // below the face, so with a face of 200 a pixel counts from 159 down. Wanting more than 10
      // of both keeps a few stray pixels from passing.
      if (g > 245) ++white;
      if (g < face - 40) ++darker;
    }
  EXPECT_GT(white, 10) << "no white letters";
  EXPECT_GT(darker, 10) << "nothing sets the white letters off the light face";
}

TEST_F(SmallView, NoVideoPlatesForSharesRoomsAndPeople) {
  Feed room = member("R", "Room", 2, false);
  bind(room);
  tile->changeVideoAndImage(false);
  EXPECT_FALSE(tile->avatarNameView->isHidden());
  EXPECT_EQ(tile->roomLabel->stringValue(), QMViewsText("ROOM_COUNT_TIPS"));
  // The bound feed is changed in place. Calling changeVideoAndImage again, without a new binding,
  // is enough for the label to follow the online value.
  room->participant->callState->online = 1;
  tile->changeVideoAndImage(false);
  EXPECT_EQ(tile->roomLabel->stringValue(), QMViewsText("IN_MEETING_TIPS"));

  Feed share = member("screen-A", "Ann");
  share->mtype = std::string("screen");
  bind(share);
  tile->changeVideoAndImage(false);
  EXPECT_FALSE(tile->shareBackView->isHidden());
  EXPECT_FALSE(tile->shareLabel->isHidden());
  EXPECT_TRUE(tile->avatarImageView->isHidden());

  // The same tile is reused after the share, so this also checks that the share plates are taken
  // away when a person follows.
  Feed person = member("P", "Pat");
  bind(person);
  tile->changeVideoAndImage(false);
  EXPECT_TRUE(tile->shareBackView->isHidden());
  EXPECT_FALSE(tile->avatarImageView->isHidden());
  EXPECT_TRUE(tile->rendererView()->isHidden());
}

TEST_F(SmallView, AnAvatarTileIsDrawnOnceHoweverOftenItsFeedChanges) {
  Feed person = member("P", "Pat", 3);
  bind(person);
  // This first change loads the picture. The loop is then drained so that no pending paint is
  // counted after the baseline is read.
  post(qmnotify::kAudioVideoChangeNotification, person);
  loop_.runUntilIdle();
  ASSERT_FALSE(tile->avatarImageView->isHidden());
  ASSERT_FALSE(tile->avatarImageView->image().isNull());
  // Qt gives newly loaded image data another cache key, so an equal key later means the picture
  // was not loaded again, even if a reload would look the same.
  const qint64 picture = tile->avatarImageView->image().cacheKey();
  const int paints = tile->paintCount();
  for (int i = 0; i < 3; i++) {
    post(qmnotify::kAudioVideoChangeNotification, person);
    post(qmnotify::kReceiveVideoChangeNotification, person);
    post(qmnotify::kSpeakingChangeNotification, person);
  }
  // Nine notifications, three kinds in three rounds, are handled here, and together they must not
  // cause one paint.
  loop_.runUntilIdle();
  EXPECT_EQ(tile->paintCount(), paints);
  EXPECT_EQ(tile->avatarImageView->image().cacheKey(), picture);
  // Another member in the tile gets its own picture: it is loaded again.
  Feed other = member("Q", "Quin", 3);
  bind(other);
  loop_.runUntilIdle();
  // Read after the binding has settled, so the additional paint comes from the change posted next
  // and not from the binding itself.
  const int rebound = tile->paintCount();
  post(qmnotify::kAudioVideoChangeNotification, other);
  loop_.runUntilIdle();
  EXPECT_GT(tile->paintCount(), rebound);
}

TEST_F(SmallView, VideoRulesOfTheOwnFeedsChanges) {
  service_->setIsVorlenMeeting(true);
  Feed share = member("screen-A", "Ann");
  share->mtype = std::string("screen");
  share->setMediaStream(camera());
  bind(share);
  post(qmnotify::kAudioVideoChangeNotification, share);
  loop_.runUntilIdle();
  EXPECT_TRUE(tile->rendererView()->isHidden());
  EXPECT_FALSE(tile->isVideoRenderer());

  Feed a = member("A", "Ann");
  a->setMediaStream(camera());
  // The feed has a camera stream, but this flag alone keeps its video off the tile.
  a->isReceiveVideoByServer = false;
  bind(a);
  post(qmnotify::kReceiveVideoChangeNotification, a);
  loop_.runUntilIdle();
  EXPECT_TRUE(tile->rendererView()->isHidden());
  // Another feed's change does nothing here; a notification without a feed
  // neither.
  a->isReceiveVideoByServer = true;
  Feed other = member("B", "Bo");
  post(qmnotify::kReceiveVideoChangeNotification, other);
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kReceiveVideoChangeNotification,
                                                       nullptr);
  loop_.runUntilIdle();
  EXPECT_TRUE(tile->rendererView()->isHidden());
  // From another thread: the change waits for the main thread.
  std::thread poster([&] { post(qmnotify::kReceiveVideoChangeNotification, a); });
  poster.join();
  ASSERT_TRUE(loop_.runUntil([&] { return tile->isVideoRenderer(); }));
  EXPECT_FALSE(tile->rendererView()->isHidden());
}

TEST_F(SmallView, MicrophoneStateAndHoverImages) {
  struct Row {
    bool publisher;
    bool audioMuted;
    int64_t mute;
    const char* image;
    const char* hover;  // the user may act: not host-controlled
    const char* tip;
  };
  // For another member the server's mute value picks the image: 0 open, 1 closed, 2 speaking. For
  // the own tile a closed own microphone wins: with mute at 2 it still shows the closed image, and
  // the animation appears once audioMuted is false. The speaking image is the same on hover.
  const Row rows[] = {
      {false, false, 0, "conf_member_mic_normal", "conf_member_mic_normal_host", "MUTE_MEMBER"},
      {false, false, 1, "conf_member_mic_mute", "conf_member_mic_mute_host", "UMMUTE_MEMBER"},
      {false, false, 2, "speakGif", "speakGif", "MUTE_MEMBER"},
      // The own microphone closed while the server still holds it open:
      // the hover and the tip are the own microphone's, what a press does.
      {true, true, 0, "conf_member_mic_mute", "conf_member_mic_mute_host", "UMMUTE_MEMBER"},
      {true, true, 2, "conf_member_mic_mute", "conf_member_mic_mute_host", "UMMUTE_MEMBER"},
      {true, false, 2, "speakGif", "speakGif", "MUTA_MEMBER_SELF"},
      {true, false, 0, "conf_member_mic_normal", "conf_member_mic_normal_host", "MUTA_MEMBER_SELF"},
  };
  for (const Row& r : rows) {
    // Consecutive rows often reuse a uuid with a new feed object, so the tile must read the state
    // of the object just bound although the uuid has not changed.
    Feed f = member(r.publisher ? "S" : "A", "F");
    f->isPublisher = r.publisher;
    f->setMediaStream(camera());
    f->setAudioMuted(r.audioMuted);
    f->participant->callState->mute = r.mute;
    bind(f);
    EXPECT_EQ(tile->microphoneImageName(), r.image) << r.publisher << r.mute;
    EXPECT_EQ(tile->microphoneAnimates(), std::string(r.image) == "speakGif");
    EXPECT_EQ(tile->microphoneButton->toolTip().toStdString(), QMViewsText(r.tip));
    tile->microphoneEntered();
    EXPECT_EQ(tile->microphoneImageName(), r.hover) << r.publisher << r.mute;
    // Ends the hover so that the next row's plain image is not checked in the hovered state.
    tile->microphoneExited();
  }
  // An unknown mute value leaves another member's image as it was.
  Feed odd = member("A", "F");
  // The last row of the table left the open microphone image in the tile, and that is the image
  // expected to remain for the value 7.
  odd->participant->callState->mute = 7;
  bind(odd);
  EXPECT_EQ(tile->microphoneImageName(), "conf_member_mic_normal");
  // Host control on and not host: the hover offers nothing.
  config_->setIsMeetingHostOpen(true);
  odd->participant->callState->mute = 1;
  // The mute value was changed without a notification; entering reads it afresh, so the closed
  // image appears, but in its plain form and not the one ending in "_host".
  tile->microphoneEntered();
  EXPECT_EQ(tile->microphoneImageName(), "conf_member_mic_mute");
  // A guest in an internal meeting gets no tool tip on another's microphone.
  config_->setIsQenInternal(true);
  tile->changeBackView();
  EXPECT_TRUE(tile->microphoneButton->toolTip().isEmpty());
}

TEST_F(SmallView, CallingShowsTheRingButNeverOnTheOwnTile) {
  Feed a = member("A", "Ann", 1, false);
  a->participant->callState->ringing = 1;
  bind(a);
  post(qmnotify::kRingChangeNotification, a);
  loop_.runUntilIdle();
  EXPECT_TRUE(tile->microphoneView->isHidden());
  EXPECT_TRUE(tile->networkStatusImageView->isHidden());
  EXPECT_FALSE(tile->callingLabel->isHidden());
  EXPECT_FALSE(tile->callingImageView->isHidden());
  EXPECT_TRUE(tile->callingImageView->isAnimating());
  // The ring is still running for the previous member, so binding the own feed must hide it and
  // also stop its animation.
  Feed self = member("S", "Me", 1, false);
  self->isPublisher = true;
  self->participant->callState->ringing = 1;
  bind(self);
  post(qmnotify::kRingChangeNotification, self);
  loop_.runUntilIdle();
  EXPECT_TRUE(tile->callingLabel->isHidden());
  EXPECT_TRUE(tile->callingImageView->isHidden());
  EXPECT_FALSE(tile->callingImageView->isAnimating());
}

TEST_F(SmallView, AClickShowsTheFeedUnlessRingingOrShownAndAlwaysTellsTheHost) {
  Feed a = member("A", "Ann");
  service_->addClient(a);
  bind(a);
  QMInteractionManager interactions;
  QWidget overlay;
  interactions.setInteractionView(&overlay);
  tile->setInteractionManager(&interactions);
  uikittest::click(tile);
  EXPECT_EQ(service_->clickedClient(), a);
  ASSERT_TRUE(host->waitFor(1));
  EXPECT_EQ(host->ids().back(), "smallview-click-button");
  // The host's call leaves the main thread, so a host must not touch widgets directly from this
  // callback.
  EXPECT_FALSE(host->anyOnMain());
  Feed b = member("B", "Bo");
  b->participant->callState->ringing = 1;
  service_->addClient(b);
  bind(b);
  tile->clicked();
  // A ringing member has nothing to show yet: the feed clicked before stays selected, while the
  // host still hears of the second click.
  EXPECT_EQ(service_->clickedClient(), a);
  ASSERT_TRUE(host->waitFor(2));
  EXPECT_TRUE(overlay.isHidden());
  overlay.setHidden(false);
  // The overlay is hidden even though this tile is ringing, so that part of the click does not
  // depend on the feed being shown.
  tile->clicked();
  EXPECT_TRUE(overlay.isHidden());
}

TEST_F(SmallView, TheMicrophonePressTable) {
  // Ties the test to the size of the table: a row added there fails here until the count is
  // updated, a reminder to list the new case below.
  EXPECT_EQ(kQMMutePressRowCount, 11u);
  struct Row {
    QMMuteFacts facts;
    QMMutePress press;
  };
  // The eight values are bools matched by position, so exchanging two of them would compile and
  // quietly test another case.
  auto facts = [](bool staff, bool internal, bool publisher, bool muted, bool both, bool selfOn,
                  bool may, bool absent) {
    return QMMuteFacts{staff, internal, publisher, muted, both, selfOn, may, absent};
  };
  // For the own muted microphone the order of the questions shows. With selfOn set the press
  // mutes, although may is false and the host is absent. Without it, may opens the microphone even
  // with an absent host; if may is false too, absence gives the dialog and presence gives the
  // permission check. For another muted member, may alone separates asking from kNone.
  const Row rows[] = {
      {facts(false, true, false, true, false, false, true, false), QMMutePress::kNothing},
      {facts(false, true, true, true, true, false, true, false), QMMutePress::kUnmuteCellPhone},
      {facts(true, false, true, true, false, true, false, true), QMMutePress::kMuteSelf},
      {facts(true, false, true, true, false, false, true, true), QMMutePress::kOpenSelf},
      {facts(true, false, true, true, false, false, false, true), QMMutePress::kHostAbsentDialog},
      {facts(true, false, true, true, false, false, false, false), QMMutePress::kPermissionCheck},
      {facts(true, false, false, true, false, false, true, false), QMMutePress::kAskUnmute},
      {facts(true, false, false, true, false, false, false, false), QMMutePress::kNone},
      {facts(false, false, true, false, false, true, false, false), QMMutePress::kMute},
      {facts(true, true, false, false, false, false, true, false), QMMutePress::kMute},
      {facts(true, true, false, false, false, false, false, false), QMMutePress::kNone},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(QMMutePressFor(r.facts), r.press) << static_cast<int>(r.press);
  }
}

TEST_F(SmallView, PressesSendWhatTheTableChose) {
  QMClientConfigManager::sharedInstance().setIsStaff(true);
  Feed self = member("S", "Me");
  self->isPublisher = true;
  self->setMediaStream(camera());
  service_->setPublisher(self);
  Feed a = member("A", "Ann");
  a->participant->callState->mute = 1;

  // Another muted member, host control off: asked to open, the dialog says so.
  bind(a);
  tile->muteButtonPressed();
  ASSERT_EQ(api_->count(), 1u);
  EXPECT_EQ(api_->call(0).name, "unmuteRequestWithAppointment");
  // The recording API keeps the callbacks and answers nothing by itself; the test plays the server
  // by calling success or failure on the recorded call.
  api_->call(0).success(std::nullopt);
  ASSERT_EQ(dialogs(), 1u);
  EXPECT_EQ(services_->last("showToastDialogWithTitle").args["title"],
            QMViewsText("UNMUTE_REQUEST_DIALOG"));
  // Its failure is only logged.
  tile->muteButtonPressed();
  api_->call(1).failure(std::string("500"), std::nullopt);
  EXPECT_EQ(dialogs(), 1u);

  // Host control on, not host: nothing sent for a muted or an open member.
  config_->setIsMeetingHostOpen(true);
  // This press and the one after it cover both directions. The API count stays at the 2 calls made
  // before host control was turned on.
  tile->muteButtonPressed();
  a->participant->callState->mute = 0;
  tile->muteButtonPressed();
  EXPECT_EQ(api_->count(), 2u);
  // As host, the open member is muted on the server.
  QMConferenceStateWriter(*service_).setIsMaster(true);
  tile->muteButtonPressed();
  ASSERT_EQ(api_->count(), 3u);
  EXPECT_EQ(api_->call(2).name, "muteMemberWithAppointment");
  EXPECT_EQ(api_->call(2).args["status"], true);
  // Five presses were made: two requests to unmute, two that sent nothing and one mute. The host
  // is told of all five, whatever was sent to the server.
  ASSERT_TRUE(host->waitFor(5));
  for (const std::string& id : host->ids()) EXPECT_EQ(id, "smallview-mute-button");
}

TEST_F(SmallView, OwnMicrophoneWithHostControlAsksThePermissionAndItsDialogApplies) {
  QMClientConfigManager::sharedInstance().setIsStaff(true);
  config_->setIsMeetingHostOpen(true);
  Feed self = mutedSelf();
  // With the host present the press leads to the permission check; with the host absent it would
  // end in a dialog without asking the server.
  service_->setMasterInMeeting(true);
  bind(self);
  tile->muteButtonPressed();
  ASSERT_EQ(api_->count(), 1u);
  EXPECT_EQ(api_->call(0).name, "permissionCheckWithType");
  EXPECT_EQ(api_->call(0).args["operationType"], "unAudioMute");
  // Refused with 94001: the dialog whose first button applies.
  std::thread reply([&] { api_->call(0).failure(std::string("94001"), std::nullopt); });
  reply.join();
  ASSERT_EQ(dialogs(), 1u);
  EXPECT_EQ(services_->last("showToastDialogWithTitle").args["title"],
            QMViewsText("MSATER_IN_MEETING_TOAST_CAN_NOT_OPEN_MIC"));
  ASSERT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kFirstButton));
  loop_.runUntilIdle();
  ASSERT_EQ(api_->count(), 2u);
  EXPECT_EQ(api_->call(1).name, "permissionApply");
  // Another code shows nothing; a grant opens the microphone.
  tile->muteButtonPressed();
  // Calls are indexed in order: 0 was the first check, 1 the application, 2 this second check and
  // 3 the one granted below.
  api_->call(2).failure(std::string("1"), std::nullopt);
  EXPECT_EQ(dialogs(), 1u);
  tile->muteButtonPressed();
  std::thread grant([&] { api_->call(3).success(std::nullopt); });
  grant.join();
  // The grant also comes from another thread, so the microphone opens in a later turn of the main
  // loop and the test has to wait for it.
  ASSERT_TRUE(loop_.runUntil([&] { return !self->audioMuted(); }));
}

TEST_F(SmallView, TheHttpMeetingApiHasNoPermissionCheckSoThePressIsRefused) {
  QMClientConfigManager::sharedInstance().setIsStaff(true);
  // This flag is the one difference from the setup of the previous test, where the same press did
  // send a permission check.
  config_->setIsQenInternal(true);
  config_->setIsMeetingHostOpen(true);
  Feed self = mutedSelf();
  service_->setMasterInMeeting(true);
  bind(self);
  tile->muteButtonPressed();
  EXPECT_EQ(api_->count(), 0u);
  EXPECT_EQ(dialogs(), 0u);
  // The refusal is silent: no call, no dialog, and the microphone stays closed rather than opening
  // without permission.
  EXPECT_TRUE(self->audioMuted());
}

TEST_F(SmallView, TheHostAbsentDialogAndAGuestsPressOnAnotherMember) {
  QMClientConfigManager::sharedInstance().setIsStaff(true);
  config_->setIsMeetingHostOpen(true);
  Feed self = mutedSelf();
  service_->setMasterInMeeting(false);
  bind(self);
  // Checks the precondition first, so a failure below points to the press and not to the service's
  // state.
  ASSERT_TRUE(service_->isMasterNotInMeeting());
  tile->muteButtonPressed();
  ASSERT_EQ(dialogs(), 1u);
  EXPECT_EQ(services_->last("showToastDialogWithTitle").args["title"],
            QMViewsText("MSATER_NOT_IN_MEETING_TOAST_CAN_NOT_OPEN_MIC"));
  EXPECT_EQ(api_->count(), 0u);
  // A guest in an internal meeting only tells the host.
  QMClientConfigManager::sharedInstance().setIsStaff(false);
  config_->setIsQenInternal(true);
  // With host control off, it cannot be what stops the press; being a guest in an internal meeting
  // is the remaining reason.
  config_->setIsMeetingHostOpen(false);
  Feed a = member("A", "Ann");
  bind(a);
  const size_t calls = api_->count();
  tile->muteButtonPressed();
  EXPECT_EQ(api_->count(), calls);
}

TEST_F(SmallView, FiveKindsOfTileSideBySide) {
  uikit::Window strip;
  strip.setContentSize(uikit::Size{5 * 170, 130});
  const char* kinds[] = {"video", "avatar", "room", "share", "calling"};
  std::vector<QMMeetingSmallView*> tiles;
  for (int i = 0; i < 5; ++i) {
    auto* t = new QMMeetingSmallView(&strip);
    // Tiles of 160 stand 170 apart, leaving gaps of 10. The last begins at 5 + 4 * 170 = 685 and
    // ends at 845, inside the strip's 850.
    t->setGeometry(5 + i * 170, 5, 160, 120);
    t->setConferenceManager(service_);
    t->setHidden(false);
    tiles.push_back(t);
  }
  Feed video = member("V", "Video member");
  video->setMediaStream(camera());
  Feed avatar = member("A", "Avatar member with a long name");
  Feed room = member("R", "Room 7", 2);
  Feed share = member("screen-V", "Video member");
  share->mtype = std::string("screen");
  Feed calling = member("C", "Being called", 1, false);
  calling->participant->callState->ringing = 1;
  const Feed feeds[] = {video, avatar, room, share, calling};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(kinds[i]);
    tiles[i]->setClient(feeds[i]);
    tiles[i]->setName(feeds[i]->display());
    // The refresh is called directly, so the five tiles take their final look without a
    // notification.
    tiles[i]->changImageAndViewInternal(feeds[i]);
  }
  strip.makeKeyAndOrderFront();
  ASSERT_TRUE(deliver(*tiles[0]->rendererView(), 640, 360));
  EXPECT_FALSE(tiles[0]->rendererView()->isHidden());
  EXPECT_FALSE(tiles[1]->avatarImageView->isHidden());
  EXPECT_FALSE(tiles[2]->avatarNameView->isHidden());
  EXPECT_FALSE(tiles[3]->shareBackView->isHidden());
  EXPECT_FALSE(tiles[4]->callingLabel->isHidden());
  EXPECT_TRUE(tiles[4]->callingImageView->isAnimating());
  // Moves the loop's time on while the ring is animating, before the picture is taken.
  loop_.advance(std::chrono::milliseconds(100));
  shoot(&strip, "small tiles");
}

}  // namespace
