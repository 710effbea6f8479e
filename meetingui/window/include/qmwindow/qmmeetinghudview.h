// The meeting window's tool bar: a dark bar with a centred strip of tool
// buttons (each in a round back view with its label under it) and, at its
// right end, the meeting-information, dial-in, caption, more and settings
// controls, which it places itself on every layout.
//
// Made by the tool hub (QMHubViewController), which wires the buttons to
// its handlers and changes their look afterwards. The display only sets the
// first look: the texts and images when it is made, the microphone and
// camera look when it is given the conference service, and the note button's
// animation while notes are taken.
//
// Every button keeps the name of the picture it shows as its "qmImageName"
// property (imageNameOf), so the look can be read back without comparing
// pixels.
//
// REQUIRES: the main thread.
#ifndef QMWINDOW_QMMEETINGHUDVIEW_H
#define QMWINDOW_QMMEETINGHUDVIEW_H

#include <memory>
#include <string>
#include <vector>

#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"

class QMConferenceManagerProtocol;
struct QMLocalMedia;
class QMTimer;
class QPushButton;

// Sets a button's picture by name and remembers the name.
void QMSetButtonImage(QMTitledButton* button, const std::string& name);
// The picture name a button was last given ("" when none).
std::string imageNameOf(const QWidget* button);
// The tool bar's standard look: back views "#151616", hover and pressed
// "#FFFFFF" at 0.05, radius 0; labels "#FFFFFF" at alpha in
// "PingFangSC-Regular" 12.
void QMHubBackViewLook(QMRoundView* view);
void QMHubLabelLook(NXFancyButton* label, const std::string& text, double alpha);

class QMMeetingHUDView : public QMView {
 public:
  static constexpr int kStripWidth = 958;
  static constexpr int kBarHeight = 82;
  static constexpr double kNoteFrameSeconds = 0.5;

  explicit QMMeetingHUDView(QWidget* parent = nullptr);
  ~QMMeetingHUDView() override;

  // Kept weakly. Not null: applies the first microphone and camera look.
  void setConferenceManager(const std::shared_ptr<QMConferenceManagerProtocol>& manager);
  // The microphone and camera buttons with their labels and back views as
  // the own media is (a missing device dimmed, its tool tip saying so); the
  // camera is disabled outside a video meeting.
  void showLocalMedia(const QMLocalMedia& media, bool videoMeeting);
  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager() const {
    return conferenceManager_.lock();
  }

  // Places the strip and the right-hand controls for the current width.
  void updateButtonFrame();

  // The note button's animation: frames 1, 2, 3, 1, ... every half second;
  // starting again replaces the running timer; ending keeps the image.
  void startMeetingNoteProgress();
  void animateMeetingNoteImage();
  void endMeetingNoteProgress();
  bool isMeetingNoteProgressRunning() const { return repeatingTimer_ != nullptr; }
  int meetingNoteProgressValue() const { return meetingNoteProgressValue_; }
  int noteTimersStarted() const { return noteTimersStarted_; }

  // Strip.
  uikit::View* toolBarView = nullptr;
  // Tool buttons.
  NXFancyButton* muteButton = nullptr;
  NXFancyButton* muteLocalVideoButton = nullptr;
  NXFancyButton* speakerButton = nullptr;
  NXFancyButton* deskShareButton = nullptr;
  NXFancyButton* interactionButton = nullptr;
  NXFancyButton* chatButton = nullptr;
  NXFancyButton* captionViewButton = nullptr;
  NXFancyButton* meetingControlButton = nullptr;
  NXFancyButton* meetingControlBigButton = nullptr;
  NXFancyButton* meetingSettingButton = nullptr;
  NXFancyButton* exitMeetingButton = nullptr;
  NXFancyButton* settingButton = nullptr;
  NXFancyButton* moreButton = nullptr;
  NXFancyButton* meetingInfoButton = nullptr;
  NXFancyButton* phoneEnterTipsButton = nullptr;
  // Labels under the buttons.
  NXFancyButton* muteButtonLabel = nullptr;
  NXFancyButton* closeVideoButtonLabel = nullptr;
  NXFancyButton* speakerButtonLabel = nullptr;
  NXFancyButton* deskShareButtonLabel = nullptr;
  NXFancyButton* interactionButtonLabel = nullptr;
  NXFancyButton* chatButtonLabel = nullptr;
  NXFancyButton* meetingControlLabel = nullptr;
  NXFancyButton* settingButtonLabel = nullptr;
  NXFancyButton* exitMeetingButtonLabel = nullptr;
  // Round back views.
  QMRoundView* muteBackView = nullptr;
  QMRoundView* muteVideoBackView = nullptr;
  QMRoundView* sperakerBackView = nullptr;
  QMRoundView* desktopShareBackView = nullptr;
  QMRoundView* interactionBackView = nullptr;
  QMRoundView* chatBackView = nullptr;
  QMRoundView* meetingControlView = nullptr;
  QMRoundView* settingView = nullptr;
  QMRoundView* exitBackView = nullptr;
  // Others: the unread-chat dot (inside chatBackView), the line along the
  // bar's top, and controls without behaviour.
  uikit::ImageView* messageRedDot = nullptr;
  QMView* horLine = nullptr;
  QPushButton* meetingDetailButton = nullptr;
  QPushButton* stopButton = nullptr;
  uikit::Label* statusLabel = nullptr;

  // The line's border colour (it is drawn as a filled box 0.6 high).
  static uikit::Color horLineColor();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildStrip();
  // Places the strip's shown slots side by side, centred.
  void placeStripSlots();
  void textLabelInit();
  void backColorInit();
  void changeScreenAction();

  std::weak_ptr<QMConferenceManagerProtocol> conferenceManager_;
  std::vector<QMRoundView*> stripSlots_;  // the strip's back views, in order
  std::unique_ptr<QMTimer> repeatingTimer_;
  int meetingNoteProgressValue_ = 1;
  int noteTimersStarted_ = 0;
  // Guards the timer's block after the display is gone.
  QMLifetime lifetime_;
};

#endif  // QMWINDOW_QMMEETINGHUDVIEW_H
