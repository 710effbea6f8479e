/*
 * Shows one member large, as video or as a picture, with name, meeting time, network state,
 * toasts, and the lock and layout switches on top. Visibility changes and notifications lead to
 * updateLayout, which gathers the current state, has QMBigViewLayout compute the frames and places
 * the children. Buttons only call handlers or post notifications; the layout switch changes its
 * look when the matching mode notification comes back. Pointer moves and key presses restart an
 * idle countdown that ends in the same handler as the pointer leaving. Work that may run late
 * holds the view through a QPointer.
 */
#include "qmwindow/qmmeetingbigview.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "nex/nexclock.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmsdk/qmavatorimageutils.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"
#include "qmwindowviews_internal.h"
#include "uikit/key_monitor.h"

using qmwindow::hex;

namespace {

const char* kBlueBackground = "#9FCAFA";

// The button is its own context object, so the connection ends with it. Callers create it after
// the label and image of the same box: Qt stacks later children on top, which lets the button take
// the presses over them.
NXFancyButton* transparentButton(QWidget* parent, std::function<void()> action) {
  auto* button = new NXFancyButton(parent);
  button->setFlat(true);
  QObject::connect(button, &QPushButton::clicked, button, std::move(action));
  return button;
}

uikit::ImageView* imageView(QWidget* parent, const char* name) {
  auto* view = new uikit::ImageView(parent);
  view->setImage(QMWindowImage(name));
  return view;
}

}  // namespace

QMMeetingBigView::QMMeetingBigView(QWidget* parent, QMInteractionManager* interactions)
    : QMMeetingView(parent, true),
      interactions_(interactions ? interactions : QMInteractionManager::sharedInstance()) {
  setIsBigView(true);
  setAttribute(Qt::WA_MouseTracking);
  if (trackingArea() != nullptr) trackingArea()->setMovedHandler([this](uikit::Point) { viewHandle(); });
  // The children must exist before observe and the key monitor, whose handlers use them.
  setupView();
  observe();
  QPointer<QMMeetingBigView> weak(this);
  keyMonitor_ = std::make_unique<uikit::KeyDownMonitor>([weak](const QKeyEvent&) {
    if (weak) weak->viewHandle();
    return true;
  });
}

QMMeetingBigView::~QMMeetingBigView() {
  // Observers go first, then the monitor and the timers, so that no callback is started for a view
  // that is being taken down.
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  keyMonitor_.reset();
  meetingTimer_.reset();
  idleTimer_.reset();
}

void QMMeetingBigView::observe() {
  qmnotify::observe<qmnotify::ViewDidEnterScreenMode>(this, [this] {
    // The flag is flipped, not set, so it is right only if the notification comes once for
    // entering and once for leaving full screen.
    isFullScreenMode_ = !isFullScreenMode_;
    updateLayout();
  });
  qmnotify::observe<qmnotify::HubAndRightViewsShow>(this, [this] {
    isShowHubView_ = true;
    updateLayout();
  });
  qmnotify::observe<qmnotify::HubAndRightViewsHidden>(this, [this] {
    isShowHubView_ = false;
    updateLayout();
  });
  // From any thread: the switch waits for the main queue, and for the view.
  const QMLifetimeHandle life = lifetime_;
  QPointer<QMMeetingBigView> weak(this);
  qmnotify::observe<qmnotify::LiveLayoutPiPMode>(this, [life, weak] {
    QMQueueOnMain(life, [weak] {
      if (weak) weak->PipMode();
    });
  });
  qmnotify::observe<qmnotify::LiveLayoutCellMode>(this, [life, weak] {
    QMQueueOnMain(life, [weak] {
      if (weak) weak->CellMode();
    });
  });
  // The own name marks the own microphone, which a device alone may change.
  qmnotify::observe<qmnotify::QMLocalMediaChange>(
      this, [life, weak](const qmnotify::LocalMediaPayload&, const void* from) {
        // The sender is only compared by address, never dereferenced, so it does not matter
        // whether it still exists when the block runs. Setting the name again is what adds or
        // removes the muted mark.
        QMOnMain(life, [weak, from] {
          if (!weak || weak->client_ == nullptr || !weak->client_->isPublisher) return;
          const auto manager = weak->client_->conferenceManager.lock();
          const QMConferenceManagerProtocol* own = manager.get();
          if (own == from) weak->setName(weak->client_->display());
        });
      });
}

void QMMeetingBigView::setupView() {
  const uikit::Color white = hex("#FFFFFF");
  topBlackView = new QMView(this);
  topBlackView->setBackgroundColor(uikit::Color::black());
  bottomBlackView = new QMView(this);
  bottomBlackView->setBackgroundColor(uikit::Color::black());
  createRendererView();
  rendererView()->setLayoutPolicy(qmrtc::kQMRTCVideoLayoutAspectFit);
  // Runs when the video size changes. The overlays depend on the area the video covers, so the
  // whole view is laid out again, unlike in the small tile.
  rendererView()->setLayoutPolicy([this](uikit::Size size, int) {
    place(rendererView().get(), layoutVideoRenderView(size));
    updateLayout();
  });
  avatarImageView = new NXRoundImageView(this);
  avatarImageView->showBorderWithWidth(1.0);
  // A member without a photo of its own shows the tiles' default picture.
  avatarImageView->setImage(QMWindowImage("conf_default_avatar"));
  avatarNameView = new QMRoomBackView(this);
  avatarNameView->setBackgroundColor(hex("#4598EA"), 90);
  avatarNameView->setHidden(true);
  unusualImageView = imageView(this, "conf_no_receive_video_big");
  unusualImageView->setHidden(true);
  unusualLabel = plainLabel(this, "PingFangSC-Regular", 16, white, QMViewsText("UNUSABLE_VIDEO_TIPS"));
  unusualLabel->setHidden(true);
  roomLabel = plainLabel(avatarNameView, "PingFangSC-Regular", 30, white,
                         QMViewsText("ROOM_COUNT_TIPS"));
  bottemView = new uikit::View(this);
  fullScreenButton = new NXFancyButton(bottemView);
  fullScreenButton->setFlat(true);
  fullScreenButton->setImage(QMWindowImage("conf_big_view_full_screen_normal"));
  interactionView = new QMInteractionView(this);
  interactionView->setupView(interactions_);
  interactions_->setInteractionView(interactionView);
  rightView = new QMView(this);
  rightView->setHidden(true);
  hubView = new QMView(this);
  hubView->setHidden(true);
  nameLabel = plainLabel(this, "PingFangSC-Regular", 14, white);
  timerLabel = plainLabel(this, "PingFangSC-Medium", 14, white, "00:00:00");
  networkStatusImageView = imageView(this, "conf_network_signal_good");
  beautyStatusImageView = imageView(this, "conf_tool_beauty_log");
  beautyStatusImageView->setToolTip(QString::fromStdString(QMViewsText("BEAUTY_OPEN_TOOLTIP")));
  beautyStatusImageView->setHidden(true);

  lockAndUnlockInBigView = new QMRoundView(this);
  lockAndUnlockInBigView->setBackgroundColor(hex("#000000", 0.6), hex("#000000", 0.6), 14);
  lockAndUnlockLabel = plainLabel(lockAndUnlockInBigView, "PingFangSC-Regular", 12, white,
                                  QMViewsText("Lock_To_Big_View"));
  lockAndUnlockLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  lockAndUnlockImageView = imageView(lockAndUnlockInBigView, "conf_member_lock");
  lockAndUnlockInBigButton = transparentButton(lockAndUnlockInBigView, [this] { lockAndUnLock(); });

  // The three toast strips start hidden; the toast manager receives them in handToastManager.
  auto strip = [this] {
    auto* s = new QMToastView(this);
    s->setupView();
    s->setHidden(true);
    return s;
  };
  toastPermanentView = strip();
  onePersonToastView = new QMOnePersonToastView(this);
  onePersonToastView->setupView();
  onePersonToastView->setHidden(true);
  netToastView = strip();
  toastView = strip();

  masterNotInMeetingLabel = plainLabel(this, "PingFangSC-Regular", 28, white,
                                       QMViewsText("MASTER_NOT_IN_MEETING"));
  masterNotInMeetingLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  masterNotInMeetingLabel->setHidden(true);
  masterNameLabel = plainLabel(this, "PingFangSC-Medium", 20, white,
                               QMViewsText("MASTER_NAME_LABEL"));
  masterNameLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  masterNameLabel->setHidden(true);

  // Only the container gets a frame from updateLayout. The two segments inside it are placed by
  // CellMode and PipMode.
  switchCellAndPipBigView = new QMRoundView(this);
  switchCellAndPipBigView->setBackgroundColor(hex("#FFFFFF", 0), hex("#FFFFFF", 0), 12);
  switchPipInBigView = new QMRoundView(switchCellAndPipBigView);
  switchPipInBigView->setBackgroundColor(hex("#000000"), hex("#000000"), 16);
  switchPipLabel = plainLabel(switchPipInBigView, "PingFangSC-Regular", 12, white,
                              QMViewsText("MEETING_LAYOUT_P_IN_P"));
  switchPipImageView = imageView(switchPipInBigView, "big_view_pip_100");
  switchPipInBigButton = transparentButton(switchPipInBigView, [this] { switchDisplayMode(); });
  switchCellInBigView = new QMRoundView(switchCellAndPipBigView);
  switchCellInBigView->setBackgroundColor(hex("#177EE6"), hex("#177EE6"), 16);
  switchCellLabel = plainLabel(switchCellInBigView, "PingFangSC-Regular", 12, white,
                               QMViewsText("MEETING_LAYOUT_CELL"));
  switchCellImageView = imageView(switchCellInBigView, "big_view_cell_100");
  switchCellInBigButton = transparentButton(switchCellInBigView, [this] { switchDisplayMode(); });

  setBackgroundColor(hex(kBlueBackground));
}

// Null selects the shared manager. The one-person toast is also given the manager itself, so the
// link runs both ways there.
void QMMeetingBigView::handToastManager(QMToastManager* manager) {
  QMToastManager* toasts = manager ? manager : QMToastManager::sharedInstance();
  toasts->initToastView(toastView);
  toasts->initNetToastView(netToastView);
  toasts->initPermanentToastView(toastPermanentView);
  toasts->initOnPersonToastView(onePersonToastView);
  onePersonToastView->setToastManager(toasts);
}

// Besides returning the frame it stores whether the video counts as 16 by 9, which updateLayout
// and checkNetStatus read afterwards.
uikit::Rect QMMeetingBigView::layoutVideoRenderView(uikit::Size videoSize) {
  const QMRenderFrame f =
      QMLayoutVideoRenderView(videoSize.width, videoSize.height, width(), height());
  isVideo16With9_ = f.isVideo16With9;
  return f.frame;
}

void QMMeetingBigView::updateLayout() {
  // Moving the children repaints this view, whose paint lays out again.
  if (laying_) return;
  laying_ = true;
  ++layouts_;
  const uikit::Size video = rendererView()->videoSize();
  // Has to come before QMVideoAreaFor, which takes the isVideo16With9_ flag that this call
  // refreshes.
  place(rendererView().get(), layoutVideoRenderView(video));
  const QMVideoArea area = QMVideoAreaFor(video.width, video.height, width(), height(),
                                          !rendererView()->isHidden(), isVideo16With9_);
  // Visibility is read from the widgets themselves, so code that shows or hides the network icon,
  // the switch or the toast has to lay out afterwards for the neighbours to move.
  QMBigViewState s;
  s.W = width();
  s.H = height();
  s.english = QMViewsIsEnglish();
  s.fullScreen = isFullScreenMode_;
  s.hubShown = isShowHubView_;
  s.networkShown = !networkStatusImageView->isHidden();
  s.switchShown = !switchCellAndPipBigView->isHidden();
  s.toastShown = !toastView->isHidden();
  const QMBigViewFrames f = QMBigViewLayout(area, s);
  place(avatarImageView, f.avatarImage);
  place(avatarNameView, f.avatarName);
  place(unusualLabel, f.unusualLabel);
  // Shares the avatar's frame: the two pictures take the same place.
  place(unusualImageView, f.avatarImage);
  place(roomLabel, f.roomLabel);
  place(nameLabel, f.name);
  place(timerLabel, f.timer);
  place(networkStatusImageView, f.network);
  place(beautyStatusImageView, f.beauty);
  place(switchCellAndPipBigView, f.layoutSwitch);
  place(lockAndUnlockInBigView, f.lock);
  place(lockAndUnlockImageView, f.lockImage);
  place(lockAndUnlockLabel, f.lockLabel);
  place(lockAndUnlockInBigButton, f.lockButton);
  place(masterNotInMeetingLabel, f.masterNotInMeeting);
  place(masterNameLabel, f.masterName);
  place(onePersonToastView, f.onePersonToast);
  place(toastView, f.toast);
  place(toastPermanentView, f.permanentToast);
  place(netToastView, f.netToast);
  place(bottomBlackView, f.bottomBlack);
  place(topBlackView, f.topBlack);
  place(bottemView, f.bottomBar);
  place(interactionView, f.interaction);
  place(fullScreenButton, f.fullScreenButton);
  place(hubView, f.hub);
  place(rightView, f.right);
  laying_ = false;
}

void QMMeetingBigView::setClient(Feed client) {
  // A different member, or none, gets the default picture at once, so the previous member's photo
  // is not shown under the new name. Clearing the key makes the next loadAvatarOf fetch again. An
  // update with the same uuid keeps the picture.
  if (!client_ || !client || client->uuid != client_->uuid) {
    avatarImageView->setImage(QMWindowImage("conf_default_avatar"));
    avatarOf_.clear();
  }
  client_ = std::move(client);
}

void QMMeetingBigView::loadAvatarOf(const QMFeedClient& client) {
  const QMAvatorMember member{client.empId(),
                              client.participant ? client.participant->memberType.value_or(0) : 0};
  // The key joins uuid, employee id and member type, for example "u1/e7/0"; a missing type counts
  // as 0. It is stored before the load starts, so further calls for the same member do not start a
  // second one.
  const std::string avatar = client.uuid + "/" + member.empId + "/" + std::to_string(member.memberType);
  if (avatarOf_ == avatar) return;
  avatarOf_ = avatar;
  QMAvatorImageUtils::loadAvatorImage(*avatarImageView, member);
}

void QMMeetingBigView::changeVideoAndImage(bool showVideo) {
  if (showVideo) {
    avatarImageView->setHidden(true);
    avatarNameView->setHidden(true);
    setBackgroundColor(uikit::Color::black());
    rendererView()->setHidden(false);
    unusualLabel->setHidden(true);
    beautyStatusImageView->setHidden(!beautyShownFor(client_.get()));
  } else {
    setBackgroundColor(hex(kBlueBackground));
    // Member type 2 is a room: it gets the round plate with a text in place of a photo. With no
    // client or no participant the photo view is used.
    const bool room = client_ && client_->participant && client_->participant->memberType == 2;
    avatarImageView->setHidden(room);
    avatarNameView->setHidden(!room);
    if (room) roomLabel->setStringValue(QMViewsText("IN_MEETING_TIPS"));
    rendererView()->setHidden(true);
    beautyStatusImageView->setHidden(true);
    unusualImageView->setHidden(true);
    unusualLabel->setHidden(true);
  }
  // Comes last because the layout depends on whether the render view is hidden.
  updateLayout();
}

// A null or empty name hides the label. For a muted client the text comes from the client's
// display name and not from the argument: "Ann" gives a white "Ann " followed by the mute text in
// orange.
void QMMeetingBigView::setName(const std::optional<std::string>& name) {
  if (!name || name->empty()) {
    nameLabel->setHidden(true);
    return;
  }
  nameLabel->setHidden(false);
  const bool muted = client_ && client_->shownMute() == 1;
  if (muted) {
    nameRuns_ = {{client_->display() + " ", hex("#FFFFFF")},
                 {QMViewsText("Mute_In_Big_View"), hex("#FF6F00")}};
  } else {
    nameRuns_ = {{*name, hex("#FFFFFF")}};
  }
  showNameRuns();
}

void QMMeetingBigView::showNameRuns() {
  if (nameRuns_.size() == 1) {
    nameLabel->setStringValue(nameRuns_.front().text);
    return;
  }
  // Rich text only to colour the runs; every run is escaped, so a name
  // never reads as markup.
  QString html;
  // Escaping comes before the spaces are replaced; the other way round the ampersand of each
  // &nbsp; would itself be escaped and show as text. The hard spaces keep the gap between name and
  // mark, and several spaces in a name, from collapsing.
  for (const TextRun& run : nameRuns_) {
    html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                .arg(CGColor(run.color).name(QColor::HexRgb),
                     QString::fromStdString(run.text).toHtmlEscaped().replace(' ', "&nbsp;"));
  }
  nameLabel->setTextFormat(Qt::RichText);
  nameLabel->setText(html);
}

void QMMeetingBigView::checkNetStatus() {
  // The icon is touched only in this kind of meeting. One's own feed has none; for another member
  // it is shown, but the score is redrawn only while that member is online, so the last picture
  // stays otherwise.
  if (isVorlenMeeting_) {
    if (client_ && client_->isPublisher) {
      networkStatusImageView->setHidden(true);
    } else {
      networkStatusImageView->setHidden(false);
      if (client_ && client_->isOnline()) showNetScore(client_->netScore);
    }
  }
  const uikit::Rect render = uikit::rectFromBottomLeft(uikit::frameOf(rendererView().get()), height());
  int t = render.height;
  // Adds half of the height that a 16 by 9 picture leaves free. At 1600 by 1000 the picture is 900
  // high, so 50 is added; with a render view 900 high t is 950 and both controls are placed at
  // 910.
  if (isVideo16With9_) t += QMTruncate((height() - QMTruncate(width() * 9 * 0.0625)) * 0.5);
  const bool net = !networkStatusImageView->isHidden();
  // The horizontal positions depend on whether the network icon is shown, which may just have
  // changed above, so the two controls are placed again without a full layout.
  place(switchCellAndPipBigView, {QMLayoutSwitchX(width(), net), t - 40, 160, 28});
  place(lockAndUnlockInBigView,
        {QMLockButtonX(width(), net, !switchCellAndPipBigView->isHidden()), t - 40, 80, 28});
}

void QMMeetingBigView::startTimer() {
  // The first start is kept: stopTimer does not clear it, so after a restart the time still counts
  // from the beginning, the pause included.
  if (!start_) start_ = nex::CurrentClock().MonotonicNs();
  QPointer<QMMeetingBigView> weak(this);
  meetingTimer_ = std::make_unique<QMTimer>(kMeetingTimerSeconds, true, [weak] {
    if (weak) weak->showIncrTimerLabel();
  });
  meetingTimer_->startTimer();
}

void QMMeetingBigView::stopTimer() {
  if (meetingTimer_) meetingTimer_->stopTimer();
  meetingTimer_.reset();
}

void QMMeetingBigView::showIncrTimerLabel() {
  end_ = nex::CurrentClock().MonotonicNs();
  // Elapsed time comes from the monotonic clock and not from counting ticks, so late ticks add no
  // error and a change of the system time has no effect. A difference of 3,725,000,000,000 ns
  // gives 3725 seconds; with no start it is 0.
  const double seconds = start_ ? static_cast<double>(*end_ - *start_) / 1e9 : 0;
  QPointer<QMMeetingBigView> weak(this);
  QMPerformBlockOnMainThread([weak, seconds] {
    if (weak) weak->timerLabel->setStringValue(stringWithTimeinterval(seconds));
  });
}

void QMMeetingBigView::segment(QMRoundView* view, uikit::ImageView* image, uikit::Label* label,
                               const uikit::Rect& frame, const uikit::Color& back,
                               const uikit::Rect& imageFrame, const char* imageName,
                               const uikit::Rect& labelFrame, const uikit::Color& text) {
  place(view, frame);
  view->setBackgroundColor(back, back, 14);
  place(image, imageFrame);
  image->setImage(QMWindowImage(imageName));
  place(label, labelFrame);
  label->setTextColor(text);
  // The button is chosen by comparing the view, so any view other than the picture-in-picture
  // segment gets the cell button. It covers the whole segment.
  QWidget* button = view == switchPipInBigView ? static_cast<QWidget*>(switchPipInBigButton)
                                               : static_cast<QWidget*>(switchCellInBigButton);
  place(button, {0, 0, frame.width, frame.height});
}

// The selected cell segment covers 0 to 80 and the other 60 to 160, so they overlap by 20. Raising
// the selected one keeps its rounded end in front; the other's symbol starts at 60 + 28 = 88,
// clear of the overlap.
void QMMeetingBigView::CellMode() {
  segment(switchPipInBigView, switchPipImageView, switchPipLabel, {60, 0, 100, 28},
          hex("#000000", 0.6), {28, 8, 16, 12}, "big_view_pip_normal", {48, 4, 56, 22},
          hex("#FFFFFF", 0.6));
  segment(switchCellInBigView, switchCellImageView, switchCellLabel, {0, 0, 80, 28},
          hex("#FFFFFF", 1.0), {18, 8, 16, 12}, "big_view_cell_select", {38, 4, 44, 22},
          hex("#000000", 0.8));
  switchCellInBigView->raise();
  cellMode_ = true;
}

// The mirror image of CellMode: the selected segment covers 80 to 160 and the cell segment 0 to
// 100, within the same total width of 160.
void QMMeetingBigView::PipMode() {
  segment(switchPipInBigView, switchPipImageView, switchPipLabel, {80, 0, 80, 28},
          hex("#FFFFFF", 1.0), {14, 8, 16, 12}, "big_view_pip_select", {34, 4, 56, 22},
          hex("#000000", 0.8));
  segment(switchCellInBigView, switchCellImageView, switchCellLabel, {0, 0, 100, 28},
          hex("#000000", 0.6), {18, 8, 16, 12}, "big_view_cell_nromal", {38, 4, 44, 22},
          hex("#FFFFFF", 0.6));
  switchPipInBigView->raise();
  cellMode_ = false;
}

// Asks for the mode that is not shown now and leaves cellMode_ alone; CellMode or PipMode sets it
// when the notification for the new layout arrives. Without a cell handler neither handler is
// called.
void QMMeetingBigView::switchDisplayMode() {
  if (mouseSetLayoutCellHandler) {
    const auto& other = cellMode_ ? mouseSetLayoutPipHandler : mouseSetLayoutCellHandler;
    if (other) other();
  }
  updateLayout();
}

void QMMeetingBigView::setLockStatus() { qmnotify::post<qmnotify::LockClickMember>(this); }

void QMMeetingBigView::unlockButtonPressed() { qmnotify::post<qmnotify::UnlockMember>(this); }

void QMMeetingBigView::lockAndUnLock() {
  // The label's text is the state here: anything that changes the label has to use this same view
  // text, or the press would post the wrong notification.
  if (lockAndUnlockLabel->stringValue() == QMViewsText("Lock_To_Big_View")) {
    setLockStatus();
  } else {
    unlockButtonPressed();
  }
}

void QMMeetingBigView::mouseEntered() {
  if (mouseEnterHandler) mouseEnterHandler();
}

void QMMeetingBigView::mouseExited() {
  if (mouseExitHandler) mouseExitHandler();
}

// Every pointer move and key press ends here: the controls' enter handler runs and the idle
// countdown starts from zero.
void QMMeetingBigView::viewHandle() {
  if (!isBigView()) return;
  if (mouseEnterHandler) mouseEnterHandler();
  startRightHiddenTimer();
}

// The old timer is dropped first, so at most one countdown runs. When it fires, the owner gets the
// same call as when the pointer leaves the view.
void QMMeetingBigView::startRightHiddenTimer() {
  stopRightHiddenTimer();
  QPointer<QMMeetingBigView> weak(this);
  idleTimer_ = std::make_unique<QMTimer>(kIdleSeconds, false, [weak] {
    if (weak && weak->mouseExitHandler) weak->mouseExitHandler();
  });
  idleTimer_->startTimer();
}

void QMMeetingBigView::stopRightHiddenTimer() {
  if (idleTimer_) idleTimer_->stopTimer();
  idleTimer_.reset();
}

void QMMeetingBigView::mousePressEvent(QMouseEvent* event) {
  // A press on the picture closes the interaction panel. Accepting the event keeps Qt from passing
  // it on to the parent widget.
  interactions_->setInteractionViewHidden(true);
  event->accept();
}
