// One tile of the strip of small videos: a feed's video, or its avatar, room
// plate or share plate; the name (the own tile shows the "SELF_TIPS" text);
// the microphone control, which shows the member's state (the own tile the
// own microphone, not the server's echo of it), changes under the pointer
// and mutes, opens or asks to open when pressed (the own one the computer
// lacks only says so); the network and
// beauty icons; and while the member is being called, the calling label and
// the ringing animation.
//
// The member side panel gives the tile the conference service and the host
// delegate, binds feeds and decides the first video or avatar. The tile then
// follows, for its own feed only, "RingChangeNotification",
// "SpeakingChangeNotification", "AudioVideoChangeNotification" and
// "ReceiveVideoChangeNotification" (feed under "client"; any thread: the
// work hops to the main thread). A click and a microphone press reach the
// host as "smallview-click-button" / "smallview-mute-button" on the
// library's I/O queue. Dialogs go through the conference service's
// services (the toast manager in the program).
//
// REQUIRES: the main thread, but for the notifications.
#ifndef QMWINDOW_QMMEETINGSMALLVIEW_H
#define QMWINDOW_QMMEETINGSMALLVIEW_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmwindow/qmmeetingview.h"

class QMCallingImageView;
class QMConferenceManagerProtocol;
class QMInteractionManager;

// What a microphone press does, chosen from the table below.
enum class QMMutePress {
  kNothing,           // not even the state refresh
  kNone,              // nothing sent; the state is refreshed
  kUnmuteCellPhone,   // the own phone legs are both online
  kMuteSelf,          // muteAudio(true, s) of the publisher
  kOpenSelf,          // muteAudio(false, s) of the publisher
  kHostAbsentDialog,  // the host is not in the meeting
  kPermissionCheck,   // ask the meeting API for "unAudioMute"
  kAskUnmute,         // ask the member to open
  kMute,              // muteAudio(true, true) of the feed
};

// The facts a press is decided on.
struct QMMuteFacts {
  bool staff = false;
  bool internal = false;       // the configuration's isQenInternal
  bool publisher = false;      // the tile's feed is the local user
  bool muted = false;          // the feed's mute is 1
  bool bothPhones = false;     // the feed's desk and cell phone legs are online
  bool selfAudioOn = false;    // the service's publisher's audio is enabled
  bool mayOpen = false;        // host control is off, or the user is host
  bool hostAbsent = false;     // the service's isMasterNotInMeeting
};

// One row: each condition is required (kYes / kNo) or not looked at.
enum class QMIf : uint8_t { kAny, kYes, kNo };
struct QMMutePressRow {
  QMIf staff, internal, publisher, muted, bothPhones, selfAudioOn, mayOpen, hostAbsent;
  QMMutePress press;
};
inline constexpr size_t kQMMutePressRowCount = 11;
extern const QMMutePressRow kQMMutePressRows[kQMMutePressRowCount];
// The first row that matches.
QMMutePress QMMutePressFor(const QMMuteFacts& facts);

class QMMeetingSmallView : public QMMeetingView {
 public:
  using Delegate = std::shared_ptr<QMUISDKMeetingEventDelegate>;

  // Builds the subviews and registers the four observers; hidden at first.
  explicit QMMeetingSmallView(QWidget* parent = nullptr);
  ~QMMeetingSmallView() override;

  void setConferenceManager(std::weak_ptr<QMConferenceManagerProtocol> manager) {
    conferenceManager_ = std::move(manager);
  }
  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager() const {
    return conferenceManager_.lock();
  }
  void setDelegate(Delegate delegate) { delegate_ = std::move(delegate); }
  // The overlay a click hides (null: the shared manager). Not owned.
  void setInteractionManager(QMInteractionManager* manager) { interactions_ = manager; }
  const Delegate& delegate() const { return delegate_; }

  // A feed of another uuid detaches the render view from the old one and
  // resets the avatar.
  void setClient(Feed client) override;
  void setName(const std::optional<std::string>& name) override;
  void changeVideoAndImage(bool showVideo) override;
  void checkNetStatus() override;
  uikit::Rect layoutVideoRenderView(uikit::Size videoSize) override;
  bool isVideo16With9() const { return isVideo16With9_; }

  // The microphone and call state of the feed.
  void changeBackView();
  // The common step of the video notifications, for feed f.
  void changImageAndViewInternal(const Feed& f);
  void muteButtonPressed();
  // A click on the tile.
  void clicked();
  // Places every subview (origin at the bottom left).
  void layoutContent();

  // The pointer over the microphone control.
  void microphoneEntered();
  void microphoneExited();

  // What the tile shows, for tests: the microphone image's name.
  const std::string& microphoneImageName() const { return micImage_; }
  bool microphoneAnimates() const { return micAnimates_; }
  // The render view plays the feed.
  bool isVideoRenderer() const { return videoRenderer_; }

  QMRoundView* microphoneView = nullptr;
  uikit::ImageView* microphoneImageView = nullptr;
  NXFancyButton* microphoneButton = nullptr;
  NXFancyButton* shareButton = nullptr;
  uikit::Label* shareLabel = nullptr;
  uikit::Label* callingLabel = nullptr;
  QMCallingImageView* callingImageView = nullptr;

 protected:
  void layoutSubviews() override { layoutContent(); }
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void setupView();
  void observe();
  void tellHost(const char* actionId);
  void setMicrophoneImage(const char* name, bool animated);
  void showCalling(bool calling);
  void openSelf(const Feed& publisher, bool toServer);

  std::weak_ptr<QMConferenceManagerProtocol> conferenceManager_;
  Delegate delegate_;
  QMInteractionManager* interactions_ = nullptr;
  bool isVideo16With9_ = true;
  bool videoRenderer_ = false;
  std::string micImage_;
  bool micAnimates_ = false;
  // The member whose picture the avatar shows ("<empId>/<memberType>"),
  // empty for the default one.
  std::string avatarOf_;
  bool laying_ = false;
  uikit::TrackingArea* micTracking_ = nullptr;
  QMLifetime lifetime_;
};

#endif  // QMWINDOW_QMMEETINGSMALLVIEW_H
