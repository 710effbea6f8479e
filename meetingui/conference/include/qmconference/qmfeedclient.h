// One media feed of the meeting as the conference service sees it: a
// remote member, the local user (the publisher), a screen share, the
// server's mixed-video feed or the phone bridge. It ties a member record to
// a media stream, derives the display and media state the views and the
// ordering rules read, plays the stream into render views and carries the
// per-member actions sent through the meeting API of its conference manager.
//
// Thread safety: none of its own. The service and the views use feeds on
// the main queue; the completion handlers of the call actions run on the
// meeting API's reporting queue and only log, record, forward or raise a
// dialog. Feeds are made with std::make_shared: the handlers hold them weakly.
#ifndef QMCONFERENCE_QMFEEDCLIENT_H
#define QMCONFERENCE_QMFEEDCLIENT_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qmsdk/qmparticipant.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"

namespace qmrtc {
class QMRTCMediaStream;
class QMRTCMediaVideoRenderView;
}  // namespace qmrtc
class QMConferenceManagerProtocol;

class QMFeedClient : public std::enable_shared_from_this<QMFeedClient> {
 public:
  // Feed ids with a meaning of their own.
  static constexpr const char* kFreeSwitchId = "freeswitch";
  static constexpr const char* kShareIdPrefix = "screen-";
  static constexpr const char* kContentId = "content";
  // The mixed-video feed's id contains one of the two spellings the media
  // servers use.
  static constexpr const char* kClientMixingId = "participant_for_client_mixing";
  static constexpr const char* kClientMixingIdDashed = "participant-for-client-mixing";
  // YES when the id is the mixed-video feed's, in either spelling.
  static bool isClientMixingId(const std::string& uuid);

  QMFeedClient();
  // Stops all rendering first.
  ~QMFeedClient();
  QMFeedClient(const QMFeedClient&) = delete;
  QMFeedClient& operator=(const QMFeedClient&) = delete;

  // Local media control: nothing goes to the server. The local user's feed
  // tells its conference manager when its own microphone or camera goes on
  // or off by this or by a new stream (publisherMediaChanged).
  void setAudioMuted(bool muted);
  void setVideoMuted(bool muted);
  bool audioMuted() const { return audioMuted_; }
  bool videoMuted() const { return videoMuted_; }
  // A local stream given to the local user resets both mutes: it sends.
  void setMediaStream(std::shared_ptr<qmrtc::QMRTCMediaStream> stream);
  const std::shared_ptr<qmrtc::QMRTCMediaStream>& mediaStream() const { return mediaStream_; }
  using RenderView = std::shared_ptr<qmrtc::QMRTCMediaVideoRenderView>;
  // A null view does nothing.
  void addRenderer(const RenderView& view);
  void addPreview(const RenderView& view);
  void removeRenderer(const RenderView& view);
  void stopAllRender();
  // Closes and drops the stream and resets the media state; the member
  // identity stays.
  void close();

  // Per-member actions through the meeting API.
  void muteAudio(bool muted, bool toServer);
  void muteVideo(bool muted, bool toServer);
  void unmuteCellPhoneWhenExtensionCellphoneBothOnline();
  void ummuteRequestWithSuccessBlock(QMSDKApiSuccessBlock successBlock,
                                     QMSDKApiFailureBlock failureBlock);
  void hangupConferenceCall();
  void hangupConferenceCellCall();
  void hangupMcuConferenceCall();
  // Nothing happens, and neither handler runs, unless both number and type
  // are non-empty.
  void callMemberInternalWithNumber(const std::string& number, const std::string& type,
                                    QMSDKApiSuccessBlock successBlock,
                                    QMSDKApiFailureBlock failBlock);
  // Without a cell phone the failure handler runs at once with two "".
  void makeCellPhoneCallWithSuccessBlock(QMSDKApiSuccessBlock successBlock,
                                         QMSDKApiFailureBlock failureBlock);
  void makeConferenceCellCall();
  void makeConferenceCall();
  void robRoom();
  // The dialog of a member call's failure code; other codes show nothing.
  void meetingRoomCallError(const std::string& code);

  // The failure codes of a member call that raise a dialog, and its texts
  // (keys of the library's texts; a title with its member is "<display>
  // <text>").
  struct CallErrorDialog {
    const char* code;
    const char* titleKey;
    bool titleNamesMember;
    const char* firstButtonKey;
    const char* secondButtonKey;  // null: no second button
    bool firstButtonRobsRoom;
  };
  static const CallErrorDialog kCallErrorDialogs[6];

  // Derived state, computed on every read.
  bool isFreeSwitchFeed() const;
  bool isClientMixingFeed() const;
  std::string participantUUID() const;
  bool isShareScreen() const;
  std::string display() const;
  std::string empId() const;
  std::string qenName() const;
  bool isOnline() const;
  bool isCalling() const;
  bool isSpeaking() const;
  bool isExtensionAndCellPhoneOnline() const;
  bool isMeetingRoom() const;
  bool isCisioRoom() const;
  bool isMultiProjectorAudioOpen() const;
  bool isMultiProjectorSender() const;
  bool isMultiProjectorReceive() const;
  bool isMultiProjectorAccept() const;
  bool audioEnabled() const;
  bool videoEnabled() const;
  bool hasRTCMedia() const;
  bool hasVideoMedia() const;
  bool hasAudioMedia() const;
  // The microphone as the views show it and their presses act on it: 1
  // closed, 2 speaking, 0 open. A member's is the server's call state; the
  // local user's own is its own microphone (the conference manager's
  // localMedia when this is its publisher), which the server's echo only
  // follows or never brings, speaking as the server hears it.
  int64_t shownMute() const;

  void setDisplay(std::optional<std::string> value) { display_ = std::move(value); }
  void setEmpId(std::optional<std::string> value) { empId_ = std::move(value); }
  // Stored only; isFreeSwitchFeed() reads the id.
  void setIsFreeSwitchFeed(bool value) { freeSwitchFlag_ = value; }

  bool isMultiScreenSender = false;
  bool isMultiScreenReceive = false;
  bool isMultiScreenAccept = false;
  // Pending permission requests to the host, comma-joined.
  std::optional<std::string> operationType;
  int64_t applyTime = 0;
  std::weak_ptr<QMConferenceManagerProtocol> conferenceManager;
  bool isPublisher = false;
  std::optional<std::string> appointmentId;
  std::string uuid;
  bool isFakeFeed = false;
  bool isMcuFeed = false;
  bool floorChange = false;
  bool isShowInTheBottem = false;
  std::optional<std::string> mtype;  // "screen" or "content" marks a share
  std::shared_ptr<QMParticipant> participant;
  std::shared_ptr<QMFeedClient> associcateShareFeed;
  bool isLocked = false;
  bool isReceiveVideoByServer = true;
  bool isReceiveVideoByClient = false;
  int64_t isWeakNet = 1;  // 1 normal, 2 weak, 3 disconnected
  int64_t netScore = 4;   // 1 to 4
  bool projectorBySelf = false;
  bool isExtensionEnter = false;
  bool isCellPhoneEnter = false;
  int32_t iLevel = 0;
  int64_t packetsSent = 0;
  // The status sampler sets both through updatePublishStatus; the publish
  // watchdog hears every set (old and new packet counts), changed or not.
  using PublishObserver =
      std::function<void(int32_t level, int64_t oldPacketsSent, int64_t newPacketsSent)>;
  void setPublishObserver(PublishObserver observer) { publishObserver_ = std::move(observer); }
  void updatePublishStatus(int32_t level, int64_t sent) {
    const int64_t old = packetsSent;
    iLevel = level;
    packetsSent = sent;
    if (publishObserver_) publishObserver_(level, old, sent);
    publishStatusUpdates_++;
  }
  // Sets made so far (the watchdog heard each one before it counts).
  uint64_t publishStatusUpdates() const { return publishStatusUpdates_; }
  int32_t noAudioCount = 0;
  bool noAudioFlag = false;
  int32_t noILevelCount = 0;
  bool noILevelFlag = false;
  std::optional<int64_t> speakingDate;  // wall-clock ns; stored only
  int32_t multiProjectRejectCode = 0;
  std::optional<std::string> roomBusyStatusForMultiProjector;

 private:
  QMSDKMeetingApiProtocol* api(std::shared_ptr<QMSDKMeetingApiProtocol>& keep) const;
  const QMCallState* callState() const;
  // The dialog, from what a reply thread may hold: the manager and the feed
  // as they were when the call was made.
  static void showCallError(const std::weak_ptr<QMConferenceManagerProtocol>& manager,
                            const std::weak_ptr<QMFeedClient>& feed, const std::string& code,
                            const std::string& display);
  // The stream's part of close and of the enabled states.
  void closeStream();
  // The local user's audioEnabled and videoEnabled were these before a
  // change: the manager hears which of them moved.
  void ownMediaMoved(bool audioBefore, bool videoBefore);
  bool streamEnables(const char* kind) const;

  bool audioMuted_ = false;
  bool videoMuted_ = false;
  bool freeSwitchFlag_ = false;
  std::optional<std::string> display_;
  std::optional<std::string> empId_;
  PublishObserver publishObserver_;
  uint64_t publishStatusUpdates_ = 0;
  std::shared_ptr<qmrtc::QMRTCMediaStream> mediaStream_;
};

#endif  // QMCONFERENCE_QMFEEDCLIENT_H
