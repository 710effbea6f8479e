/*
 * Builds and lays out the control bar of a meeting: a centred strip of button-and-label slots,
 * links and small buttons towards the right edge, and a line along the top. The constructor
 * creates the controls first, then titles and colours them from the member-pointer tables. From
 * then on positions come from updateButtonFrame, which runs on resize and on paint and reads the
 * meeting config, the language and the caption button's visibility. Microphone and camera state
 * goes from setConferenceManager into showLocalMedia. A repeating timer animates the caption
 * button, and lifetime_ is tied to the callbacks that run later.
 */
#include "qmwindow/qmmeetinghudview.h"

#include <QPushButton>
#include <QResizeEvent>
#include <cmath>

#include "../views/qmwindowviews_internal.h"
#include "foundation/notification.h"
#include "foundation/queue.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"

namespace {

constexpr const char* kHudModule = "QMMeetingHUDView";
constexpr const char* kHudFont = "PingFangSC-Regular";
constexpr int kHudBackWidth = 64;
// Distance from one slot's left edge to the next, so 64-wide slots stand 8 apart.
constexpr int kHudBackStep = 72;

QFont hudLabelFont() { return QMFontUtils::fontWithName(kHudFont, 12); }

// One row of the first texts: the control, its key, its colour and alpha.
struct HudTextRow {
  // A pointer to member, so the table can be constant and is resolved against a view only in
  // textLabelInit, once buildStrip has filled the member.
  NXFancyButton* QMMeetingHUDView::*control;
  const char* key;
  const char* colour;
  bool label;  // a label (no hand cursor) rather than a link
};
// The alpha is not in the rows: textLabelInit gives each of them 0.6. The microphone and camera
// titles are only a starting point, since showLocalMedia rewrites them.
const HudTextRow kHudTextRows[] = {
    {&QMMeetingHUDView::muteButtonLabel, "Microphone_Tips", "#FFFFFF", true},
    {&QMMeetingHUDView::closeVideoButtonLabel, "Camera_Tips", "#FFFFFF", true},
    {&QMMeetingHUDView::exitMeetingButtonLabel, "LeaveRoom_Tips", "#FFFFFF", true},
    {&QMMeetingHUDView::deskShareButtonLabel, "Share_Tips", "#FFFFFF", true},
    {&QMMeetingHUDView::speakerButtonLabel, "Speaker_Tips", "#FFFFFF", true},
    {&QMMeetingHUDView::interactionButtonLabel, "HUBVIEW_EMOJI_TIPS", "#FFFFFF", true},
    {&QMMeetingHUDView::meetingControlLabel, "HUBVIEW_MEETING_CONTROL_TIPS", "#FFFFFF", true},
    {&QMMeetingHUDView::settingButtonLabel, "Setting_Tooltip", "#FFFFFF", true},
    {&QMMeetingHUDView::chatButtonLabel, "HUBVIEW_CHAT_TIPS", "#FFFFFF", true},
    {&QMMeetingHUDView::phoneEnterTipsButton, "PHONE_ENTER_TIPS", "#1F3858", false},
    {&QMMeetingHUDView::meetingInfoButton, "MEETING_INFO_TIPS", "#FFFFFF", false},
};

struct HudImageRow {
  NXFancyButton* QMMeetingHUDView::*button;
  const char* image;
};
// Starting pictures, set by backColorInit. The two settings buttons, the caption button and the
// more button get theirs in buildStrip instead.
const HudImageRow kHudImageRows[] = {
    {&QMMeetingHUDView::muteButton, "conf_tool_audio_normal"},
    {&QMMeetingHUDView::muteLocalVideoButton, "conf_tool_camera_normal"},
    {&QMMeetingHUDView::exitMeetingButton, "conf_tool_hangup_normal"},
    {&QMMeetingHUDView::deskShareButton, "conf_tool_desktopshare_normal"},
    {&QMMeetingHUDView::speakerButton, "conf_tool_speaker_normal"},
    {&QMMeetingHUDView::interactionButton, "conf_tool_emojiIcon"},
    {&QMMeetingHUDView::chatButton, "conf_tool_chatIcon"},
    {&QMMeetingHUDView::meetingControlButton, "conf_tool_meeting_manager"},
};

// The right-hand links of an internal user, by caption visibility and
// language: meetingInfoButton's and phoneEnterTipsButton's frames as
// offsets from the right edge.
struct HudLinkRow {
  bool captionShown;
  bool english;
  int infoRight, infoWidth;
  int phoneRight;
};
// The four rows cover each pairing of the two flags once. Showing captions shifts both links 48
// further left (198 to 246, 304 to 352) to leave room for the caption button. In each row the
// 80-wide phone link ends 26 before the info link starts: 304 - 80 - 198 = 26.
const HudLinkRow kHudLinkRows[] = {
    {false, true, 198, 76, 304},
    {false, false, 174, 52, 280},
    {true, true, 246, 76, 352},
    {true, false, 222, 52, 328},
};

}  // namespace

// Keeps the name beside the picture as a dynamic property, which is where imageNameOf reads it
// back. A picture set directly with setImage leaves that property as it was.
void QMSetButtonImage(QMTitledButton* button, const std::string& name) {
  if (button == nullptr) return;
  button->setImage(QMWindowImage(name));
  button->setProperty("qmImageName", QString::fromStdString(name));
}

// Empty both for a null button and for one that never went through QMSetButtonImage, because an
// unset property converts to an empty string.
std::string imageNameOf(const QWidget* button) {
  return button == nullptr ? std::string()
                           : button->property("qmImageName").toString().toStdString();
}

void QMHubBackViewLook(QMRoundView* view) {
  if (view == nullptr) return;
  view->setBackgroundColor(qmwindow::hex("#151616", 1.0), qmwindow::hex("#FFFFFF", 0.05),
                           qmwindow::hex("#FFFFFF", 0.05), 0);
}

// Text, colour and font go in together, so a caller that only wants to dim a label must pass its
// text again.
void QMHubLabelLook(NXFancyButton* label, const std::string& text, double alpha) {
  if (label == nullptr) return;
  label->setFancyTitleWithText(text, qmwindow::hex("#FFFFFF", alpha), hudLabelFont());
}

uikit::Color QMMeetingHUDView::horLineColor() { return qmwindow::hex("#BBC3CC", 1.0); }

QMMeetingHUDView::QMMeetingHUDView(QWidget* parent) : QMView(parent) {
  // Resizing a widget that is not yet shown puts off its resize event, so updateButtonFrame does
  // not run here before buildStrip has created the controls it uses.
  resize(kStripWidth, kBarHeight);
  // Must come before the next two calls, which use the controls without null checks.
  buildStrip();
  textLabelInit();
  backColorInit();
  const QMLifetimeHandle life = lifetime_;
  // The work is queued, so the view may be gone by the time it runs; the handle to lifetime_,
  // which the destructor ends, goes along with it.
  qmnotify::observe<qmnotify::WindowDidChangeScreen>(
      this, [this, life] { QMQueueOnMain(life, [this] { changeScreenAction(); }); });
}

QMMeetingHUDView::~QMMeetingHUDView() {
  // Hidden while every part is whole: hiding sends the pointer's leave to
  // the children's tracking areas.
  hide();
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  lifetime_.end();
  repeatingTimer_.reset();
}

// The interface file's part: the strip's back views with their buttons and
// labels, the right-hand controls and the line along the top.
void QMMeetingHUDView::buildStrip() {
  toolBarView = new uikit::View(this);
  toolBarView->resize(kStripWidth, kBarHeight);
  struct Slot {
    QMRoundView* QMMeetingHUDView::*back;
    NXFancyButton* QMMeetingHUDView::*button;
    NXFancyButton* QMMeetingHUDView::*label;
  };
  // The order here is the order on screen from left to right, since stripSlots_ is filled from it
  // and placeStripSlots walks that list.
  const Slot strip[] = {
      {&QMMeetingHUDView::muteBackView, &QMMeetingHUDView::muteButton,
       &QMMeetingHUDView::muteButtonLabel},
      {&QMMeetingHUDView::muteVideoBackView, &QMMeetingHUDView::muteLocalVideoButton,
       &QMMeetingHUDView::closeVideoButtonLabel},
      {&QMMeetingHUDView::sperakerBackView, &QMMeetingHUDView::speakerButton,
       &QMMeetingHUDView::speakerButtonLabel},
      {&QMMeetingHUDView::desktopShareBackView, &QMMeetingHUDView::deskShareButton,
       &QMMeetingHUDView::deskShareButtonLabel},
      {&QMMeetingHUDView::interactionBackView, &QMMeetingHUDView::interactionButton,
       &QMMeetingHUDView::interactionButtonLabel},
      {&QMMeetingHUDView::chatBackView, &QMMeetingHUDView::chatButton,
       &QMMeetingHUDView::chatButtonLabel},
      {&QMMeetingHUDView::meetingControlView, &QMMeetingHUDView::meetingControlButton,
       &QMMeetingHUDView::meetingControlLabel},
      {&QMMeetingHUDView::settingView, &QMMeetingHUDView::meetingSettingButton,
       &QMMeetingHUDView::settingButtonLabel},
      {&QMMeetingHUDView::exitBackView, &QMMeetingHUDView::exitMeetingButton,
       &QMMeetingHUDView::exitMeetingButtonLabel},
  };
  for (const Slot& slot : strip) {
    auto* back = new QMRoundView(toolBarView);
    back->resize(kHudBackWidth, 70);
    stripSlots_.push_back(back);
    auto* button = new NXFancyButton(back);
    button->resize(28, 28);
    // Centred across the slot: 18 + 28 + 18 = 64.
    qmwindow::place(button, {18, 32, 28, 28});
    auto* label = new NXFancyButton(back);
    label->resize(kHudBackWidth, 17);
    qmwindow::place(label, {0, 10, kHudBackWidth, 17});
    this->*slot.back = back;
    this->*slot.button = button;
    this->*slot.label = label;
  }
  placeStripSlots();
  // Named, so a host's test drive can leave through it.
  exitMeetingButton->setObjectName("exitMeetingButton");
  // Fills the whole slot, so a press beside the small button still lands on a button. It is
  // lowered beneath the small button and the label, which would otherwise be covered.
  meetingControlBigButton = new NXFancyButton(meetingControlView);
  meetingControlBigButton->setGeometry(0, 0, kHudBackWidth, 70);
  meetingControlBigButton->lower();
  // The settings press of an internal user is the strip's own button.
  settingButton = new NXFancyButton(this);
  captionViewButton = new NXFancyButton(this);
  moreButton = new NXFancyButton(this);
  meetingInfoButton = new NXFancyButton(this);
  phoneEnterTipsButton = new NXFancyButton(this);
  for (QWidget* w : {static_cast<QWidget*>(settingButton), static_cast<QWidget*>(captionViewButton),
                     static_cast<QWidget*>(moreButton)}) {
    w->resize(20, 20);
  }
  messageRedDot = new uikit::ImageView(this);
  messageRedDot->setImage(QMWindowImage("conf_message_red_dot"));
  horLine = new QMView(this);
  meetingDetailButton = new QPushButton(this);
  meetingDetailButton->hide();
  stopButton = new QPushButton(this);
  stopButton->hide();
  statusLabel = new uikit::Label(std::string(), this);
  statusLabel->hide();
  QMSetButtonImage(captionViewButton, "conf_caption_not_open");
  QMSetButtonImage(settingButton, "conf_tool_setting");
  QMSetButtonImage(meetingSettingButton, "conf_tool_setting");
  QMSetButtonImage(moreButton, "conf_tool_more");
}

// Centres the slots that are not hidden and closes the gaps left by the others. Nine slots take
// 648 and eight take 576, so hiding one moves the first slot 36 to the right. It has to run again
// whenever a slot is hidden or shown.
void QMMeetingHUDView::placeStripSlots() {
  int count = 0;
  // isHidden tells whether the slot itself was hidden, not whether it is on screen, so the count
  // also holds before the window is shown.
  for (QMRoundView* back : stripSlots_) count += back->isHidden() ? 0 : 1;
  // The last term, 4, is half the gap between slots; it splits the spare 8 evenly between the two
  // ends of the row.
  int x = (kStripWidth - count * kHudBackStep) / 2 + (kHudBackStep - kHudBackWidth) / 2;
  for (QMRoundView* back : stripSlots_) {
    if (back->isHidden()) continue;
    qmwindow::place(back, {x, 6, kHudBackWidth, 70});
    x += kHudBackStep;
  }
}

void QMMeetingHUDView::textLabelInit() {
  for (const HudTextRow& row : kHudTextRows) {
    NXFancyButton* control = this->*row.control;
    control->setFancyTitleWithText(QMViewsText(row.key), qmwindow::hex(row.colour, 0.6),
                                   hudLabelFont());
    if (row.label) control->setDisableShowCurorWhenHover(true);
  }
  settingButton->setToolTip(QString::fromStdString(QMViewsText("Setting_Tooltip")));
  moreButton->setToolTip(QString::fromStdString(QMViewsText("More_ToolTip")));
  // A custom box 0.6 high: drawn as a filled strip of the border colour.
  horLine->setBackgroundColor(horLineColor());
  // Widget geometry holds whole numbers, so the thinner height travels as a property while
  // updateButtonFrame gives the line a height of 1.
  horLine->setProperty("qmBoxHeight", 0.6);
}

void QMMeetingHUDView::backColorInit() {
  for (QMRoundView* back :
       {muteBackView, muteVideoBackView, sperakerBackView, desktopShareBackView,
        interactionBackView, chatBackView, meetingControlView, settingView, exitBackView}) {
    QMHubBackViewLook(back);
  }
  for (const HudImageRow& row : kHudImageRows) QMSetButtonImage(this->*row.button, row.image);
  // Moved from the bar into the chat slot, so its position is relative to that slot and it follows
  // when placeStripSlots moves it. Raised so that the chat button does not cover it, and hidden
  // until something shows it.
  messageRedDot->setParent(chatBackView);
  messageRedDot->setGeometry(44, 8, 8, 8);
  messageRedDot->raise();
  messageRedDot->hide();
}

void QMMeetingHUDView::setConferenceManager(
    const std::shared_ptr<QMConferenceManagerProtocol>& manager) {
  conferenceManager_ = manager;
  // With no manager there is no media state to show, so the microphone and camera buttons keep
  // their last look.
  if (manager == nullptr) return;
  showLocalMedia(manager->localMedia(), manager->isVideoMeeting());
}

// Sets picture, label and tooltip together for each device. A missing microphone and a muted one
// share a picture; the label tells them apart, at alpha 0.2 for missing and 0.6 for muted. Labels
// name the action a press would take, so a camera that is on reads Close_Camera_Tips.
void QMMeetingHUDView::showLocalMedia(const QMLocalMedia& media, bool videoMeeting) {
  // A missing device's button says so where the pointer rests on it.
  auto tip = [](QWidget* w, const char* key) {
    // A null key clears the tooltip, so the notice about a missing device goes away once the
    // device is present.
    w->setToolTip(key != nullptr ? QString::fromStdString(QMViewsText(key)) : QString());
  };
  const char* noMicrophone = media.microphonePresent ? nullptr : "NO_MICROPHONE_TIPS";
  if (!media.microphonePresent) {
    QMSetButtonImage(muteButton, "conf_tool_audio_mute");
    QMHubLabelLook(muteButtonLabel, QMViewsText("Microphone_Tips"), 0.2);
  } else if (media.microphoneOn) {
    QMSetButtonImage(muteButton, "conf_tool_audio_normal");
    QMHubLabelLook(muteButtonLabel, QMViewsText("Microphone_Tips"), 0.6);
  } else {
    QMSetButtonImage(muteButton, "conf_tool_audio_mute");
    QMHubLabelLook(muteButtonLabel, QMViewsText("UMMUTE_MEMBER"), 0.6);
  }
  tip(muteButton, noMicrophone);
  tip(muteButtonLabel, noMicrophone);
  // In a meeting without video the camera is dimmed like a missing one but gets no tooltip, even
  // when there is no camera.
  const char* noCamera = videoMeeting && !media.cameraPresent ? "NO_CAMERA_TIPS" : nullptr;
  if (!videoMeeting || !media.cameraPresent) {
    QMSetButtonImage(muteLocalVideoButton, "conf_video_disabled");
    QMHubLabelLook(closeVideoButtonLabel, QMViewsText("Open_Camera_Tips"), 0.2);
  } else if (media.cameraOn) {
    QMSetButtonImage(muteLocalVideoButton, "conf_tool_camera_normal");
    QMHubLabelLook(closeVideoButtonLabel, QMViewsText("Close_Camera_Tips"), 0.6);
  } else {
    QMSetButtonImage(muteLocalVideoButton, "conf_tool_camera_mute");
    QMHubLabelLook(closeVideoButtonLabel, QMViewsText("Open_Camera_Tips"), 0.6);
  }
  tip(muteLocalVideoButton, noCamera);
  tip(closeVideoButtonLabel, noCamera);
  QMHubBackViewLook(muteBackView);
  QMHubBackViewLook(muteVideoBackView);
}

void QMMeetingHUDView::updateButtonFrame() {
  const int w = width();
  // The strip's left edge lies 479 left of the middle: a width of 1200 gives 121, and 1201 gives
  // 121.5, rounded to 122. Below 958 it turns negative and the strip starts outside the bar.
  qmwindow::place(toolBarView,
                  {static_cast<int>(std::lround(w * 0.5 - 479)), 0, kStripWidth, kBarHeight});
  const bool english = QMViewsIsEnglish();
  const auto manager = conferenceManager();
  const auto config = manager ? manager->meetingConfig() : nullptr;
  // Without a manager or a config the user counts as not internal.
  const bool internal = config != nullptr && config->isQenInternal();
  const bool captionShown = !captionViewButton->isHidden();
  // One settings button on the bar: an internal user's is the strip's,
  // any other user's the one beside the links.
  if (settingView->isHidden() == internal) {
    settingView->setHidden(!internal);
    placeStripSlots();
  }
  if (internal) {
    for (const HudLinkRow& row : kHudLinkRows) {
      if (row.captionShown != captionShown || row.english != english) continue;
      qmwindow::place(meetingInfoButton, {w - row.infoRight, 31, row.infoWidth, 21});
      qmwindow::place(phoneEnterTipsButton, {w - row.phoneRight, 31, 80, 21});
    }
    // The strip's settings back view holds the press.
    // The strip's settings back view holds the press; its own button shows
    // the picture, so the press area draws none.
    if (settingButton->parentWidget() != settingView) {
      settingButton->setParent(settingView);
      settingButton->setGeometry(0, 0, kHudBackWidth, 70);
      settingButton->setImage(QImage());
      settingButton->lower();
      settingButton->show();
    }
  } else {
    // Entered only when coming back from the internal arrangement, which cleared the picture; a
    // new view already has the button on the bar.
    if (settingButton->parentWidget() != this) {
      settingButton->setParent(this);
      QMSetButtonImage(settingButton, "conf_tool_setting");
      settingButton->show();
    }
    qmwindow::place(settingButton, {w - 176, 31, 20, 20});
    if (english) {
      qmwindow::place(meetingInfoButton, {w - 158, 31, 76, 21});
    } else {
      qmwindow::place(meetingInfoButton, {w - 134, 31, 52, 21});
    }
  }
  // Right of the settings button where that one shows.
  qmwindow::place(captionViewButton, {internal ? w - 160 : w - 146, 31, 20, 20});
  qmwindow::place(moreButton, {w - 110, 31, 20, 20});
  horLine->setGeometry(0, 0, w, 1);
}

// Laying out on paint as well picks up a change of language, config or caption visibility that
// comes without a resize.
void QMMeetingHUDView::paintEvent(QPaintEvent* event) {
  QMView::paintEvent(event);
  updateButtonFrame();
}

void QMMeetingHUDView::resizeEvent(QResizeEvent* event) {
  QMView::resizeEvent(event);
  updateButtonFrame();
}

// Starting again while running drops the old timer first, so two never advance the frames
// together, and the cycle begins again at frame 1.
void QMMeetingHUDView::startMeetingNoteProgress() {
  repeatingTimer_.reset();
  repeatingTimer_ = std::make_unique<QMTimer>(
      kNoteFrameSeconds, true, lifetime_.guard([this] { animateMeetingNoteImage(); }));
  repeatingTimer_->startTimer();
  noteTimersStarted_++;
  meetingNoteProgressValue_ = 1;
}

void QMMeetingHUDView::animateMeetingNoteImage() {
  QMSetButtonImage(captionViewButton,
                   "conf_meeting_note_active_" + std::to_string(meetingNoteProgressValue_));
  // Cycles 1, 2, 3, 1: values up to 2 step on and 3 goes back to 1.
  meetingNoteProgressValue_ = meetingNoteProgressValue_ <= 2 ? meetingNoteProgressValue_ + 1 : 1;
}

// Only stops the timer; the caption button keeps the last frame until another picture is set.
void QMMeetingHUDView::endMeetingNoteProgress() { repeatingTimer_.reset(); }

// Moves nothing: it logs the top line's frame, converted using the bar's height to count from the
// bottom left.
void QMMeetingHUDView::changeScreenAction() {
  QMSDKLogging(kQMSDKLogLevelInfo, kHudModule, "changeScreenAction");
  const uikit::Rect frame = uikit::rectFromBottomLeft(uikit::frameOf(horLine), height());
  QMSDKLogf(kQMSDKLogLevelInfo, kHudModule, "horLine.frame:%d,%d,%d,%d", frame.x, frame.y,
            frame.width, frame.height);
}
