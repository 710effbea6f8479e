/*
 * Draws one member's tile and carries out a press on its microphone. Feed notifications are
 * filtered by uuid, so a tile reacts to its own member only; changImageAndViewInternal then
 * chooses between video and picture, and changeBackView refreshes microphone, tooltip and calling
 * marks. A press on the tile asks the manager to display that member; a press on the microphone
 * collects facts, looks them up in an ordered table and runs the action found. Widgets are changed
 * on the main thread, and the delegate is called on the IO queue.
 */
#include "qmwindow/qmmeetingsmallview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmconferenceservices.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmparticipants/qmcallingimageview.h"
#include "qmparticipants/qmmemberroles.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmsdk/qmavatorimageutils.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qminteraction.h"
#include "qmviews/qmviewtexts.h"
#include "qmwindow/qmuisdkhostevents.h"
#include "qmwindow/qmvideolayout.h"
#include "qmwindowviews_internal.h"

using qmwindow::hex;

namespace {

constexpr const char* kTag = "QMMeetingSmallView";

// A one-line label that draws a soft dark edge under its letters itself. A
// graphics effect would do the same, but each of its draws renders the
// label through QWidget::render, which walks every widget of the window
// (each member row too) on every video frame of the tile.
class EdgedLabel : public uikit::Label {
 public:
  using uikit::Label::Label;

 protected:
  void paintEvent(QPaintEvent* event) override {
    const QRect area = contentsRect();
    const QString full = text();
    // Elided by hand to the label's inner width, so the edge does not run on beyond the space the
    // letters have.
    const QString shown = fontMetrics().horizontalAdvance(full) > area.width()
                              ? fontMetrics().elidedText(full, Qt::ElideRight, area.width())
                              : full;
    QPainter painter(this);
    painter.setFont(font());
    const int flags = static_cast<int>(alignment() | Qt::TextSingleLine);
    // Below the letters and spread a pixel to each side, fading outwards.
    struct Edge {
      int dx, dy, alpha;
    };
    // Offsets in pixels with the opacity of black: strongest straight below at 110, 60 at the
    // lower corners and two below, 30 at the sides.
    constexpr Edge kEdges[] = {{0, 1, 110}, {-1, 1, 60}, {1, 1, 60}, {0, 2, 60}, {-1, 0, 30}, {1, 0, 30}};
    for (const Edge& e : kEdges) {
      painter.setPen(QColor(0, 0, 0, e.alpha));
      painter.drawText(area.translated(e.dx, e.dy), flags, shown);
    }
    // Qt allows one active painter per widget, so this one has to end before the base class paints
    // the letters over the edge.
    painter.end();
    uikit::Label::paintEvent(event);
  }
};

using I = QMIf;

// kAny accepts both values; otherwise the fact has to equal the wish. kNo with a false fact
// matches, because both sides of the comparison are false.
bool matches(QMIf want, bool fact) {
  return want == QMIf::kAny || (want == QMIf::kYes) == fact;
}

// The pointer leads into the feed's participant, so it is valid only while that feed keeps its
// call state. Null stands for no feed, no participant or no state.
const QMCallState* callStateOf(const QMFeedClient* feed) {
  if (feed == nullptr || feed->participant == nullptr || !feed->participant->callState) {
    return nullptr;
  }
  return &*feed->participant->callState;
}

// The mute value held in the call state, with 0 when there is none. The tile's look uses
// shownMuteOf instead; this one serves the decision in muteButtonPressed whether the server is
// told.
int64_t muteOf(const QMFeedClient* feed) {
  const QMCallState* call = callStateOf(feed);
  return call ? call->mute : 0;
}

// What the tile shows and its press acts on (the local user's own
// microphone, not the server's echo of it).
int64_t shownMuteOf(const QMFeedClient* feed) { return feed ? feed->shownMute() : 0; }

bool isRoom(const QMFeedClient* feed) {
  // An absent member type compares unequal to 2, so it does not count as a room.
  return feed && feed->participant && feed->participant->memberType == 2;
}

}  // namespace

// In order; the first match decides. staff, internal, publisher, muted,
// bothPhones, selfAudioOn, mayOpen, hostAbsent.
const QMMutePressRow kQMMutePressRows[kQMMutePressRowCount] = {
    // Another member's microphone is not a guest's to touch in an internal meeting.
    {I::kNo, I::kYes, I::kNo, I::kAny, I::kAny, I::kAny, I::kAny, I::kAny, QMMutePress::kNothing},
    {I::kAny, I::kAny, I::kYes, I::kYes, I::kYes, I::kAny, I::kAny, I::kAny,
     QMMutePress::kUnmuteCellPhone},
    {I::kAny, I::kAny, I::kYes, I::kYes, I::kAny, I::kYes, I::kAny, I::kAny,
     QMMutePress::kMuteSelf},
    {I::kAny, I::kAny, I::kYes, I::kYes, I::kAny, I::kAny, I::kYes, I::kAny,
     QMMutePress::kOpenSelf},
    {I::kAny, I::kAny, I::kYes, I::kYes, I::kAny, I::kAny, I::kAny, I::kYes,
     QMMutePress::kHostAbsentDialog},
    {I::kAny, I::kAny, I::kYes, I::kYes, I::kAny, I::kAny, I::kAny, I::kAny,
     QMMutePress::kPermissionCheck},
    {I::kAny, I::kAny, I::kNo, I::kYes, I::kAny, I::kAny, I::kYes, I::kAny,
     QMMutePress::kAskUnmute},
    {I::kAny, I::kAny, I::kNo, I::kYes, I::kAny, I::kAny, I::kAny, I::kAny, QMMutePress::kNone},
    {I::kAny, I::kAny, I::kYes, I::kNo, I::kAny, I::kAny, I::kAny, I::kAny, QMMutePress::kMute},
    {I::kAny, I::kAny, I::kNo, I::kNo, I::kAny, I::kAny, I::kYes, I::kAny, QMMutePress::kMute},
    {I::kAny, I::kAny, I::kAny, I::kAny, I::kAny, I::kAny, I::kAny, I::kAny, QMMutePress::kNone},
};

// Walks the table from the top and takes the first row whose eight conditions all hold, so special
// cases must stand above general ones. Example: one's own muted microphone, one phone leg at most,
// audio off, not allowed to open, host absent. The rows for both phones, for audio on and for
// mayOpen fail in turn, and the host-absent row gives kHostAbsentDialog. With the host present the
// next row gives kPermissionCheck.
QMMutePress QMMutePressFor(const QMMuteFacts& f) {
  for (const QMMutePressRow& r : kQMMutePressRows) {
    if (matches(r.staff, f.staff) && matches(r.internal, f.internal) &&
        matches(r.publisher, f.publisher) && matches(r.muted, f.muted) &&
        matches(r.bothPhones, f.bothPhones) && matches(r.selfAudioOn, f.selfAudioOn) &&
        matches(r.mayOpen, f.mayOpen) && matches(r.hostAbsent, f.hostAbsent)) {
      return r.press;
    }
  }
  // The table's last row accepts everything, so the loop returns before this; it keeps a result
  // defined should that row ever go.
  return QMMutePress::kNone;
}

QMMeetingSmallView::QMMeetingSmallView(QWidget* parent) : QMMeetingView(parent) {
  // The children come first because the observers' steps use them. The tile stays hidden until its
  // owner shows it.
  setupView();
  observe();
  setHidden(true);
}

QMMeetingSmallView::~QMMeetingSmallView() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void QMMeetingSmallView::setupView() {
  const uikit::Color white = hex("#FFFFFF");
  // A member's video, the photo, the room plate and the share plate take turns in one tile. The
  // photo is the starting face; the others are hidden until changeVideoAndImage chooses one.
  createRendererView();
  rendererView()->setLayoutPolicy(qmrtc::kQMRTCVideoLayoutAspectFit);
  // Only the render view follows a new size; the overlays stay.
  rendererView()->setLayoutPolicy(
      [this](uikit::Size size, int) { place(rendererView().get(), layoutVideoRenderView(size)); });
  avatarImageView = new NXRoundImageView(this);
  avatarImageView->showBorderWithWidth(1.0);
  avatarImageView->setImage(QMWindowImage("conf_default_avatar"));
  avatarNameView = new QMRoomBackView(this);
  avatarNameView->setBackgroundColor(hex("#4598EA"), 90);
  avatarNameView->setHidden(true);
  unusualImageView = new uikit::ImageView(this);
  unusualImageView->setImage(QMWindowImage("conf_no_receive_video_small"));
  unusualImageView->setHidden(true);
  shareBackView = new QMRoomBackView(this);
  shareBackView->setBackgroundColor(hex("#4598EA"), 90);
  shareBackView->setHidden(true);
  shareImageView = new uikit::ImageView(shareBackView);
  shareImageView->setImage(QMWindowImage("conf_share_small_view"));
  // A child of the tile and not of shareBackView, so it does not disappear with the plate and has
  // to be hidden separately.
  shareLabel = plainLabel(this, "PingFangSC-Regular", 12, hex("#1793E6"), QMViewsText("SHARE_ING"));
  shareLabel->setTextAlignment(uikit::TextAlignment::kRight);
  shareLabel->setHidden(true);
  roomLabel = plainLabel(avatarNameView, "PingFangSC-Regular", 12, white,
                         QMViewsText("IN_MEETING_TIPS"));
  // White on the light-blue face: a soft dark edge keeps the name readable.
  nameLabel = new EdgedLabel(std::string(), this);
  nameLabel->setFont(QMFontUtils::fontWithName("PingFangSC-Medium", 12));
  nameLabel->setTextColor(white);
  nameLabel->setTextInteractionFlags(Qt::NoTextInteraction);
  nameLabel->setAutoFillBackground(false);
  networkStatusImageView = new uikit::ImageView(this);
  networkStatusImageView->setImage(QMWindowImage("conf_network_signal_good"));
  beautyStatusImageView = new uikit::ImageView(this);
  beautyStatusImageView->setImage(QMWindowImage("conf_tool_beauty_log"));
  beautyStatusImageView->setToolTip(QString::fromStdString(QMViewsText("BEAUTY_OPEN_TOOLTIP")));
  beautyStatusImageView->setHidden(true);
  microphoneView = new QMRoundView(this);
  microphoneView->setBackgroundColor(uikit::Color::clear(), uikit::Color::clear(), 90);
  microphoneImageView = new uikit::ImageView(microphoneView);
  // Created after the picture and therefore stacked above it, so the button gets the press.
  microphoneButton = new NXFancyButton(microphoneView);
  microphoneButton->setFlat(true);
  QObject::connect(microphoneButton, &QPushButton::clicked, this, [this] { muteButtonPressed(); });
  // The control's own area, owned by the tile: its look follows the pointer.
  micTracking_ = new uikit::TrackingArea(microphoneView, false);
  micTracking_->setEnteredHandler([this] { microphoneEntered(); });
  micTracking_->setExitedHandler([this] { microphoneExited(); });
  shareButton = new NXFancyButton(this);
  shareButton->setFlat(true);
  shareButton->setImage(QMWindowImage("conf_small_view_share"));
  shareButton->setToolTip(QString::fromStdString(QMViewsText("SHARE_TOOLTIP")));
  shareButton->setHidden(true);
  callingLabel = plainLabel(this, "PingFangSC-Regular", 12, hex("#1793E6"),
                            QMViewsText("CALLING_TIPS"));
  callingLabel->setHidden(true);
  callingImageView = new QMCallingImageView(this);
  callingImageView->setHidden(true);
  setBackgroundColor(hex("#9FCAFA"));
}

void QMMeetingSmallView::observe() {
  const QMLifetimeHandle life = lifetime_;
  QPointer<QMMeetingSmallView> weak(this);
  // The poster's thread: the feed is read there, the work waits for the
  // main thread and for the tile. Every member's change comes to every tile,
  // most on the main thread: there another member's ends at the check, with
  // no hop made for it.
  auto forOwnFeed = [life, weak](std::function<void(QMMeetingSmallView*, const Feed&)> step) {
    // Compares uuids and not pointers, so another feed object for the same member is accepted too.
    auto owns = [](const QMMeetingSmallView* v, const Feed& feed) {
      const Feed& own = v->client();
      return own != nullptr && own->uuid == feed->uuid;
    };
    // Generic, because the notifications carry different payload types; each needs only a client
    // member. A payload without a feed is ignored.
    return [life, weak, step, owns](const auto& payload) {
      const Feed& feed = payload.client;
      if (feed == nullptr) return;
      if (foundation::isMainThread()) {
        // On the main thread the step runs at once, inside the post, so the tile is already up to
        // date when the poster continues.
        if (life.alive() && weak && owns(weak.data(), feed)) step(weak.data(), feed);
        return;
      }
      // From another thread ownership is tested only after the hop, as the tile may show a
      // different member by then. The captured feed keeps the object alive until that time.
      QMOnMain(life, [weak, step, owns, feed] {
        if (weak && owns(weak.data(), feed)) step(weak.data(), feed);
      });
    };
  };
  qmnotify::observe<qmnotify::RingChangeNotification>(
      this, forOwnFeed([](QMMeetingSmallView* v, const Feed& f) {
        // Ringing replaces the microphone and network marks. The microphone comes back through
        // changeBackView once the member is online, the network icon through checkNetStatus.
        v->microphoneView->setHidden(true);
        v->networkStatusImageView->setHidden(true);
        v->showCalling(f->isCalling() && !f->isPublisher);
      }));
  qmnotify::observe<qmnotify::SpeakingChangeNotification>(
      this, forOwnFeed([](QMMeetingSmallView* v, const Feed&) { v->changeBackView(); }));
  auto video = forOwnFeed([](QMMeetingSmallView* v, const Feed& f) {
    v->changImageAndViewInternal(f);
  });
  // Sending and receiving video lead to the same choice between video and picture, so both
  // notifications share one step.
  qmnotify::observe<qmnotify::AudioVideoChangeNotification>(this, video);
  qmnotify::observe<qmnotify::ReceiveVideoChangeNotification>(this, video);
  // The own tile's microphone follows the own media, which a device alone
  // may change.
  qmnotify::observe<qmnotify::QMLocalMediaChange>(
      this, [life, weak](const qmnotify::LocalMediaPayload&, const void* from) {
        QMOnMain(life, [weak, from] {
          if (!weak || weak->client() == nullptr || !weak->client()->isPublisher) return;
          const auto manager = weak->conferenceManager();
          const QMConferenceManagerProtocol* own = manager.get();
          // Several managers may post this notification; only the tile's own one counts.
          if (own != from) return;
          weak->changeBackView();
        });
      });
}

uikit::Rect QMMeetingSmallView::layoutVideoRenderView(uikit::Size videoSize) {
  const QMRenderFrame f =
      QMLayoutVideoRenderView(videoSize.width, videoSize.height, width(), height());
  isVideo16With9_ = f.isVideo16With9;
  return f.frame;
}

void QMMeetingSmallView::layoutContent() {
  // Placing children can lead back into this method; the flag ends such a nested call.
  if (laying_) return;
  laying_ = true;
  const double W = width();
  const double H = height();
  place(rendererView().get(), layoutVideoRenderView(rendererView()->videoSize()));
  // One square of 54 serves the photo, the room plate, the share plate and the no-video picture. A
  // tile 175 wide gives (175 - 54) * 0.5 = 60.5, cut to x = 60.
  const uikit::Rect plate{QMTruncate((W - 54) * 0.5), 31, 54, 54};
  place(avatarImageView, plate);
  place(avatarNameView, plate);
  place(shareBackView, plate);
  // Relative to avatarNameView, its parent, as the share picture below is to shareBackView; the
  // other frames are relative to the tile.
  place(roomLabel, {7, 21, 50, 17});
  place(shareImageView, {0, 0, 54, 54});
  place(unusualImageView, plate);
  place(shareLabel, {QMTruncate(W - 70), 9, 70, 19});
  place(nameLabel, {4, QMTruncate(H - 22), QMTruncate(W), 19});
  // Written again with each layout, so one's own tile reads as oneself even if setName has not
  // been called since the client was set.
  if (client_ && client_->isPublisher) nameLabel->setStringValue(QMViewsText("SELF_TIPS"));
  place(networkStatusImageView, {QMTruncate(W - 20), 95, 12, 12});
  place(beautyStatusImageView, {QMTruncate(W - 27), 91, 21, 20});
  place(microphoneView, {QMTruncate(W - 32), 4, 28, 28});
  place(microphoneButton, {0, 0, 28, 28});
  place(microphoneImageView, {0, 0, 28, 28});
  place(callingLabel, {QMTruncate(W - 54), 9, 52, 19});
  place(callingImageView, {QMTruncate((W - 80) * 0.5), QMTruncate((H - 80) * 0.5), 80, 80});
  place(shareButton, {QMTruncate(W - 55), 81, 40, 40});
  changeBackView();
  laying_ = false;
}

void QMMeetingSmallView::setClient(Feed client) {
  // A change of member, or to or from none, resets what belongs to the old one.
  if (client_ == nullptr || client == nullptr || client->uuid != client_->uuid) {
    if (videoRenderer_) {
      // Has to happen while client_ is still the old feed; after the move below there would be
      // nothing left to take the renderer from. With videoRenderer_ cleared, the next video change
      // can attach the renderer to the new feed.
      if (client_) client_->removeRenderer(rendererView());
      videoRenderer_ = false;
      rendererView()->isVideoRenderer = false;
    }
    avatarImageView->setImage(QMWindowImage("conf_default_avatar"));
    // An empty key makes the next change without video fetch a picture, even if the employee id is
    // the same.
    avatarOf_.clear();
  }
  client_ = std::move(client);
}

void QMMeetingSmallView::setName(const std::optional<std::string>& name) {
  // One's own tile ignores the name given. For others a missing name is treated as an empty one.
  if (client_ && client_->isPublisher) {
    nameLabel->setStringValue(QMViewsText("SELF_TIPS"));
    return;
  }
  nameLabel->setStringValue(QMTileName(name.value_or(std::string())));
}

void QMMeetingSmallView::changeVideoAndImage(bool showVideo) {
  if (showVideo) {
    avatarImageView->setHidden(true);
    avatarNameView->setHidden(true);
    shareBackView->setHidden(true);
    shareLabel->setHidden(true);
    rendererView()->setHidden(false);
    setBackgroundColor(uikit::Color::black());
    // The beauty mark belongs to the video and is hidden with it in the other branch.
    beautyStatusImageView->setHidden(!beautyShownFor(client_.get()));
  } else {
    setBackgroundColor(hex("#9FCAFA"));
    const bool share = client_ && client_->isShareScreen();
    shareBackView->setHidden(!share);
    shareLabel->setHidden(!share);
    // Sharing wins over the room plate, and the room plate over the photo, so exactly one of the
    // three is visible without video.
    if (share) {
      avatarImageView->setHidden(true);
      avatarNameView->setHidden(true);
    } else if (isRoom(client_.get())) {
      avatarImageView->setHidden(true);
      avatarNameView->setHidden(false);
      // isRoom has already ruled out a null client, so client_ can be used here.
      roomLabel->setStringValue(
          QMViewsText(client_->isOnline() ? "IN_MEETING_TIPS" : "ROOM_COUNT_TIPS"));
    } else {
      avatarImageView->setHidden(false);
      avatarNameView->setHidden(true);
    }
    beautyStatusImageView->setHidden(true);
    unusualImageView->setHidden(true);
    rendererView()->setHidden(true);
  }
  changeBackView();
}

void QMMeetingSmallView::changImageAndViewInternal(const Feed& f) {
  if (f == nullptr) return;
  QPointer<QMMeetingSmallView> weak(this);
  // The block holds the feed itself but the tile only weakly: the feed stays valid until the block
  // runs, while a tile deleted in the meantime is skipped.
  QMPerformBlockOnMainThread([weak, f] {
    if (!weak) return;
    QMMeetingSmallView* v = weak.data();
    if (f->mediaStream() != nullptr && f->videoEnabled()) {
      auto manager = v->conferenceManager();
      // In this kind of meeting a shared screen or such a room keeps the picture in its tile even
      // though it has a running video stream.
      if ((f->isShareScreen() || f->isCisioRoom()) && manager && manager->isVorlenMeeting()) {
        v->changeVideoAndImage(false);
        return;
      }
      // The stream is enabled, but the server does not deliver it, so the tile shows the picture
      // and not an empty render view.
      if (!f->isReceiveVideoByServer) {
        v->changeVideoAndImage(false);
        return;
      }
      v->changeVideoAndImage(true);
      // Attached once per member: the flag stops later changes from adding the renderer again, and
      // setClient clears it. Without RTC media it stays unset, so the next change tries again.
      if (!v->videoRenderer_ && f->hasRTCMedia()) {
        f->addRenderer(v->rendererView());
        v->videoRenderer_ = true;
        v->rendererView()->isVideoRenderer = true;
      }
      return;
    }
    v->changeVideoAndImage(false);
    QMAvatorMember member{f->empId(),
                          f->participant ? f->participant->memberType.value_or(0) : 0};
    // Every change of the feed comes here: the member's picture is fetched
    // and drawn once, not again for each.
    const std::string avatar = member.empId + "/" + std::to_string(member.memberType);
    if (v->avatarOf_ == avatar) return;
    v->avatarOf_ = avatar;
    QMAvatorImageUtils::loadAvatorImage(*v->avatarImageView, member);
  });
}

void QMMeetingSmallView::setMicrophoneImage(const char* name, bool animated) {
  // The state is set again on every change of the feed: the same picture
  // is neither read nor drawn again.
  if (micImage_ == name && micAnimates_ == animated && !microphoneImageView->image().isNull()) return;
  micImage_ = name;
  micAnimates_ = animated;
  microphoneImageView->setImage(QMWindowImage(name));
}

void QMMeetingSmallView::showCalling(bool calling) {
  callingLabel->setHidden(!calling);
  callingImageView->setHidden(!calling);
}

void QMMeetingSmallView::changeBackView() {
  QPointer<QMMeetingSmallView> weak(this);
  QMPerformBlockOnMainThread([weak] {
    // The client is read when the block runs and not when it was asked for, so a late block draws
    // the member the tile shows by then.
    if (!weak || weak->client_ == nullptr) return;
    QMMeetingSmallView* v = weak.data();
    const QMFeedClient& f = *v->client_;
    const int64_t mute = shownMuteOf(&f);
    if (f.isOnline()) {
      // Shown first and hidden again below for a shared screen, so the order of the two matters.
      v->microphoneView->setHidden(false);
      // Any other value leaves a member's picture as it was.
      if (mute == 0) v->setMicrophoneImage("conf_member_mic_normal", false);
      if (mute == 1) v->setMicrophoneImage("conf_member_mic_mute", false);
      if (mute == 2) v->setMicrophoneImage("speakGif", true);
      // The tooltip names what a press would do: unmute at mute 1, otherwise mute, with a wording
      // of its own for oneself.
      std::string tip = mute == 1      ? QMViewsText("UMMUTE_MEMBER")
                        : f.isPublisher ? QMViewsText("MUTA_MEMBER_SELF")
                                        : QMViewsText("MUTE_MEMBER");
      auto manager = v->conferenceManager();
      auto config = manager ? manager->meetingConfig() : nullptr;
      // The same case as the first row of the press table, where a press does nothing: a guest
      // over another member in an internal meeting gets no tooltip.
      if (!f.isPublisher && !QMClientConfigManager::sharedInstance().isStaff() && config &&
          config->isQenInternal()) {
        tip.clear();
      }
      v->microphoneButton->setToolTip(QString::fromStdString(tip));
      if (f.isPublisher) v->networkStatusImageView->setHidden(true);
      if (f.isShareScreen()) v->microphoneView->setHidden(true);
    } else {
      v->microphoneView->setHidden(true);
      v->networkStatusImageView->setHidden(true);
    }
    // One's own feed never shows the calling marks, even while it is ringing.
    v->showCalling(f.isCalling() && !f.isPublisher);
  });
}

void QMMeetingSmallView::microphoneEntered() {
  if (client_ == nullptr) return;
  auto manager = conferenceManager();
  auto config = manager ? manager->meetingConfig() : nullptr;
  // Chooses the highlighted picture for someone who may act: the host, the member on the own tile,
  // or everyone while isMeetingHostOpen is false or there is no configuration. It affects the look
  // only; the press is decided by the table.
  const bool may = (manager && manager->isMaster()) || client_->isPublisher ||
                   !(config && config->isMeetingHostOpen());
  const int64_t mute = shownMuteOf(client_.get());
  if (mute == 1) {
    setMicrophoneImage(may ? "conf_member_mic_mute_host" : "conf_member_mic_mute", false);
  } else if (mute == 2) {
    setMicrophoneImage("speakGif", true);
  } else {
    setMicrophoneImage(may ? "conf_member_mic_normal_host" : "conf_member_mic_normal", false);
  }
}

// Puts back the plain picture for the present mute state, which may have changed while the pointer
// was over the control.
void QMMeetingSmallView::microphoneExited() {
  if (client_ == nullptr) return;
  const int64_t mute = shownMuteOf(client_.get());
  if (mute == 1) {
    setMicrophoneImage("conf_member_mic_mute", false);
  } else if (mute == 2) {
    setMicrophoneImage("speakGif", true);
  } else {
    setMicrophoneImage("conf_member_mic_normal", false);
  }
}

void QMMeetingSmallView::checkNetStatus() {
  auto manager = conferenceManager();
  // Outside such a meeting the icon is left as it is, neither shown nor hidden.
  if (!manager || !manager->isVorlenMeeting() || client_ == nullptr) return;
  // Quality is shown only for other members who are online.
  if (client_->isPublisher || !client_->isOnline()) {
    networkStatusImageView->setHidden(true);
    return;
  }
  networkStatusImageView->setHidden(false);
  showNetScore(client_->netScore);
}

void QMMeetingSmallView::tellHost(const char* actionId) {
  // A delegate that does not take this event costs nothing: no block is queued for it.
  if (!QMUISDKRespondsTo(delegate_, QMUISDKMeetingEventSelector::kOnInMeetingButtonClicked)) {
    return;
  }
  // The block works on its own copies of the delegate and the id, so it does not touch the tile,
  // which may be gone when the IO queue gets to it.
  Delegate delegate = delegate_;
  std::string id = actionId;
  QMSDKDispatcher::asyncRunOnIoQueue([delegate, id] { delegate->onInMeetingButtonClicked(id); });
}

void QMMeetingSmallView::mousePressEvent(QMouseEvent* event) {
  clicked();
  event->accept();
}

void QMMeetingSmallView::clicked() {
  auto manager = conferenceManager();
  // A member still being called cannot be brought to the big view.
  if (manager && client_ && !client_->isCalling()) {
    Feed shown = manager->displayingClient();
    // Asked for only if another member is displayed now, so pressing the displayed tile again does
    // not repeat the switch. The interaction panel closes and the host is told in either case.
    if (shown == nullptr || shown->uuid != client_->uuid) manager->clickedClientFeed(client_);
  }
  (interactions_ ? interactions_ : QMInteractionManager::sharedInstance())
      ->setInteractionViewHidden(true);
  tellHost(QMUISDKActionId(QMUISDKAction::kSmallViewClick));
}

void QMMeetingSmallView::muteButtonPressed() {
  // Stands before all checks, so the delegate hears of presses that change nothing as well.
  tellHost(QMUISDKActionId(QMUISDKAction::kSmallViewMute));
  if (client_ == nullptr) return;
  auto manager = conferenceManager();
  auto config = manager ? manager->meetingConfig() : nullptr;
  Feed self = manager ? manager->publisher() : nullptr;
  // A shared screen of one's own is no microphone tile, so the test for a missing device does not
  // apply to it.
  const bool own = client_->isPublisher && !client_->isShareScreen();
  // With no microphone device there is nothing to switch: the user gets a message, and no action
  // is looked up.
  if (own && manager && !manager->localMedia().microphonePresent) {
    manager->services().generateCustomMessage(QMViewsText("NO_MICROPHONE_TIPS"));
    changeBackView();
    return;
  }
  QMMuteFacts facts;
  facts.staff = QMClientConfigManager::sharedInstance().isStaff();
  facts.internal = config && config->isQenInternal();
  facts.publisher = client_->isPublisher;
  // Only mute 1 counts as muted. A speaking member has mute 2 and is handled by the rows for an
  // open microphone, so a press mutes.
  facts.muted = shownMuteOf(client_.get()) == 1;
  facts.bothPhones = client_->isExtensionAndCellPhoneOnline();
  // The own microphone as the bar and the tile show it.
  facts.selfAudioOn = self && manager->localMedia().microphoneOn;
  // Without a configuration, or with isMeetingHostOpen false, everybody may open; otherwise only
  // the host may. Example: flag on and not the host gives false, so another member's microphone
  // ends in kNone, whether it is muted or not.
  facts.mayOpen = !(config && config->isMeetingHostOpen()) || (manager && manager->isMaster());
  facts.hostAbsent = manager && manager->isMasterNotInMeeting();
  const QMMutePress press = QMMutePressFor(facts);
  // Unlike kNone, which passes through the switch to the redraw at the end, kNothing leaves the
  // tile untouched.
  if (press == QMMutePress::kNothing) return;
  // The server follows unless both phone legs are on, or the own microphone
  // is closed and muted.
  const bool toServer =
      self && (!self->isExtensionAndCellPhoneOnline() || (!self->audioEnabled() && muteOf(self.get()) == 1));
  // These three act on the publisher's feed, or need it once the reply arrives. The test here is
  // what lets the cases below dereference manager and self.
  const bool needsSelf = press == QMMutePress::kMuteSelf || press == QMMutePress::kOpenSelf ||
                         press == QMMutePress::kPermissionCheck;
  if (needsSelf && self == nullptr) {
    QMLogWarn(kTag, "no publisher to change the microphone of");
    changeBackView();
    return;
  }
  switch (press) {
    case QMMutePress::kUnmuteCellPhone:
      client_->unmuteCellPhoneWhenExtensionCellphoneBothOnline();
      break;
    case QMMutePress::kMuteSelf:
      // toServer is true unless both phone legs are online; with both online it is still true if
      // the own audio is off and the call state's mute is 1.
      QMSwitchOwnMicrophone(*manager, *self, true, toServer);
      break;
    case QMMutePress::kOpenSelf:
      QMSwitchOwnMicrophone(*manager, *self, false, toServer);
      break;
    case QMMutePress::kHostAbsentDialog:
      // The manager exists here: hostAbsent can be true only with one, and the row for this action
      // demands it.
      manager->services().showToastDialogWithTitle(
          QMViewsText("MSATER_NOT_IN_MEETING_TOAST_CAN_NOT_OPEN_MIC"), std::nullopt,
          QMViewsText("BETTER_PERFORMANCE_GOT_IT"), std::nullopt, std::nullopt, std::nullopt,
          std::nullopt, std::nullopt, false, nullptr, nullptr, nullptr);
      break;
    case QMMutePress::kPermissionCheck: {
      auto api = manager ? manager->meetingApi() : nullptr;
      // An internal meeting, or one without an API object, cannot ask for permission, so the
      // microphone stays closed and only a log line is written.
      if (api == nullptr || facts.internal) {
        // The HTTP meeting API has no permission check: refused, no code.
        QMLogInfo(kTag, "microphone stays closed: this meeting's API cannot grant \"unAudioMute\"");
        break;
      }
      // The reply may come long after the press, even after the meeting has ended. Weak pointers
      // keep a waiting request from holding feed, API and manager alive.
      std::weak_ptr<QMFeedClient> weakSelf = self;
      std::weak_ptr<QMSDKMeetingApiProtocol> weakApi = api;
      std::weak_ptr<QMConferenceManagerProtocol> weakManager = manager;
      api->permissionCheckWithType(
          "unAudioMute",
          [weakSelf, weakManager, toServer](const std::optional<nlohmann::json>&) {
            // The reply thread: the feed is the main queue's.
            QMPerformBlockOnMainThread([weakSelf, weakManager, toServer] {
              const auto p = weakSelf.lock();
              const auto m = weakManager.lock();
              // Opens the microphone only if both objects still exist. toServer is the value
              // worked out at the press, not at the reply.
              if (p && m) QMSwitchOwnMicrophone(*m, *p, false, toServer);
            });
          },
          [weakApi, weakManager](const std::optional<std::string>& code,
                                 const std::optional<std::string>&) {
            auto m = weakManager.lock();
            // Only the code 94001 leads to the dialog that offers to apply for permission. A
            // missing code or any other one ends here without a message.
            if (m == nullptr || code != std::optional<std::string>("94001")) return;
            m->services().showToastDialogWithTitle(
                QMViewsText("MSATER_IN_MEETING_TOAST_CAN_NOT_OPEN_MIC"),
                QMViewsText("MSATER_IN_MEETING_TOAST_CAN_NOT_OPEN_MIC_DESC"),
                QMViewsText("SEND_BULLET_MESSAGE"), std::nullopt, QMViewsText("UNMUTE_NOT_NOW"),
                std::nullopt, std::nullopt, std::nullopt, false,
                [weakApi] {
                  // Sent when the user accepts the dialog. No callbacks are passed, so the tile
                  // does not learn how the application went.
                  if (auto a = weakApi.lock()) a->permissionApply("unAudioMute", nullptr, nullptr);
                },
                nullptr, nullptr);
          });
      break;
    }
    case QMMutePress::kAskUnmute: {
      std::weak_ptr<QMConferenceManagerProtocol> weakManager = manager;
      // Asks the member to unmute and does not open the microphone from here. Success is confirmed
      // in a dialog; a failure is only logged.
      client_->ummuteRequestWithSuccessBlock(
          [weakManager](const std::optional<nlohmann::json>&) {
            auto m = weakManager.lock();
            if (m == nullptr) return;
            m->services().showToastDialogWithTitle(QMViewsText("UNMUTE_REQUEST_DIALOG"), std::nullopt,
                                             QMViewsText("BETTER_PERFORMANCE_GOT_IT"), std::nullopt,
                                             std::nullopt, std::nullopt, std::nullopt,
                                             std::nullopt, false, nullptr, nullptr, nullptr);
          },
          [](const std::optional<std::string>& code, const std::optional<std::string>&) {
            QMLog(kQMSDKLogLevelInfo, kTag, "请求解除静音失败, errorCode: %s",
                  code ? code->c_str() : "(null)");
          });
      break;
    }
    case QMMutePress::kMute:
      // Reached for one's own open microphone, or for another member's if mayOpen holds.
      client_->muteAudio(true, true);
      break;
    // kNothing has returned above and is listed only to make the switch complete; kNone goes on to
    // the redraw.
    case QMMutePress::kNothing:
    case QMMutePress::kNone:
      break;
  }
  // Brings the picture in line with the state right after the press. Replies to the requests above
  // arrive later and are not covered by this redraw.
  changeBackView();
}
