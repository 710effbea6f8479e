// The three meeting points of the conference engine:
// - QMConferenceManagerProtocol: what the views, the feeds and the device
//   manager read and call on the service (QMConferenceService implements it);
// - QMConferenceManagerDataSource: the layout, which the service drives
//   (held weakly);
// - QMSDKMeetingEventDelegate: the meeting window controller, to which the
//   service reports (held strongly).
//
// Thread safety: the service's state belongs to the main queue. Its getters
// and setters are for the main thread; everything that arrives elsewhere
// (media, signalling, meeting API replies) hops there first. The data
// source and the delegate are called on the main thread.
#ifndef QMCONFERENCE_QMCONFERENCEMANAGERPROTOCOL_H
#define QMCONFERENCE_QMCONFERENCEMANAGERPROTOCOL_H

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "qmconference/qmconferencestate.h"
#include "qmrtc/qmrtcmediadevicemanager.h"

class QMFeedClient;
struct QMParticipant;
struct QMConferenceItemModel;
struct QMSDKMeetingPrivilege;
class QMSDKMeetingUser;
class QMSDKMeetingApiProtocol;
class QMSDKMeetingConfigInternal;
class QMConferenceServices;
namespace qmrtc {
class QMRTCMediaConnection;
class QMRTCMediaVideoRenderView;
}  // namespace qmrtc

// The meeting window controller's side. All optional; the service calls
// them without asking.
class QMSDKMeetingEventDelegate {
 public:
  virtual ~QMSDKMeetingEventDelegate() = default;
  virtual void onMeetingStatusChange(int64_t /*status*/) {}
  virtual void onMeetingJoined() {}
  // Internal error and finish codes; the controller maps them to the host's.
  virtual void onError(int64_t /*code*/, const std::optional<std::string>& /*reason*/) {}
  virtual void onMeetingFinish(int64_t /*code*/, const std::optional<std::string>& /*reason*/) {}
  virtual void onMeetingUserStatusChange(const std::shared_ptr<QMSDKMeetingUser>& /*user*/,
                                         int64_t /*event*/) {}
};

// The layout view controller's side.
class QMConferenceManagerDataSource {
 public:
  using Feed = std::shared_ptr<QMFeedClient>;
  using RenderView = std::shared_ptr<qmrtc::QMRTCMediaVideoRenderView>;

  virtual ~QMConferenceManagerDataSource() = default;
  virtual void enterRoomSuccess() = 0;
  virtual void refreshRoom() = 0;
  virtual void leaveRoomWithReason(int64_t reason) = 0;
  virtual void clientRendererViewOnMainScreen(const Feed& feed) = 0;
  virtual void clientRendererViewOnSmallScreen() = 0;
  virtual void updateRendererViewContent(const Feed& feed) = 0;
  // By member uuid; null when the layout shows no view for it.
  virtual RenderView rendererViewForClient(const std::string& uuid) = 0;
  virtual RenderView previewRendererViewForClient(const std::string& uuid) = 0;
  virtual void clientLeave(const Feed& feed) = 0;
};

// The views' side of the service. Texts that may be missing are optional;
// feeds and models are shared, null when there is none.
class QMConferenceManagerProtocol {
 public:
  using Feed = std::shared_ptr<QMFeedClient>;
  using Device = qmrtc::QMRTCMediaDevice;

  virtual ~QMConferenceManagerProtocol() = default;

  // Ends the meeting's service: torn down in a fixed order, every timer
  // stopped, later calls dropped. Twice is harmless. Main thread.
  virtual void leave() = 0;

  // The join road (main queue): joinMeeting starts a cloud meeting's; join
  // is the projection window's entry (the HTTP meeting API unless one was
  // given, then the same road).
  virtual void joinMeeting() = 0;
  virtual void join() = 0;

  // Who the service reports to and what it works with.
  virtual std::shared_ptr<QMSDKMeetingEventDelegate> delegate() const = 0;
  virtual void setDelegate(std::shared_ptr<QMSDKMeetingEventDelegate> delegate) = 0;
  virtual std::shared_ptr<QMSDKMeetingConfigInternal> meetingConfig() const = 0;
  virtual void setMeetingConfig(std::shared_ptr<QMSDKMeetingConfigInternal> config) = 0;
  virtual std::shared_ptr<QMSDKMeetingApiProtocol> meetingApi() const = 0;
  virtual void setMeetingApi(std::shared_ptr<QMSDKMeetingApiProtocol> api) = 0;
  // Null once the layout is gone.
  virtual std::shared_ptr<QMConferenceManagerDataSource> dataSource() const = 0;
  virtual void setDataSource(std::weak_ptr<QMConferenceManagerDataSource> dataSource) = 0;
  // Toasts, dialogs and windows; never null.
  virtual QMConferenceServices& services() const = 0;

  // The meeting.
  virtual std::optional<std::string> conferenceId() const = 0;
  virtual void setConferenceId(std::optional<std::string> conferenceId) = 0;
  virtual std::optional<std::string> appointmentId() const = 0;
  virtual void setAppointmentId(std::optional<std::string> appointmentId) = 0;
  virtual std::optional<std::string> uuid() const = 0;
  virtual void setUuid(std::optional<std::string> uuid) = 0;
  // 0 a meeting, 1 a multi-room projection.
  virtual int64_t conferenceMode() const = 0;
  virtual std::optional<std::string> meetingCreatorUuid() const = 0;
  virtual void setMeetingCreatorUuid(std::optional<std::string> uuid) = 0;
  // An array of dictionaries, each with a "memberUUID".
  virtual nlohmann::json masterMemberList() const = 0;
  virtual void setMasterMemberList(nlohmann::json list) = 0;
  virtual std::shared_ptr<QMSDKMeetingPrivilege> meetingPrivilege() const = 0;
  virtual void setMeetingPrivilege(std::shared_ptr<QMSDKMeetingPrivilege> privilege) = 0;
  virtual std::shared_ptr<QMConferenceItemModel> detailAppointment() const = 0;
  virtual std::optional<nlohmann::json> phoneDailInList() const = 0;
  virtual std::optional<nlohmann::json> iceServers() const = 0;
  virtual std::shared_ptr<qmrtc::QMRTCMediaConnection> mediaConnection() const = 0;

  // The state values, each with its change notification (see
  // qmconferencestate.h). Views read them here and follow the
  // notifications; they change them only through the commands below, which
  // say what the person did: the service changes its state (and the
  // media's) and posts the change. The role is the service's own (the
  // meeting information and the server's word set it).
  virtual const QMConferenceRole& role() const = 0;
  // The role's one field, as most views ask it.
  bool isMaster() const { return role().isMaster; }
  virtual const QMConferenceStage& stage() const = 0;
  virtual const QMConferenceAudioVideo& audioVideo() const = 0;
  virtual const QMConferenceLayoutFlags& layoutFlags() const = 0;
  virtual const QMConferenceSummaryState& summary() const = 0;
  virtual const QMMultiProjectorState& multiProjector() const = 0;

  // The person touched microphone or speaker: the entry's mute stage ends.
  virtual void endMuteInitStage() = 0;
  // The person opened or closed the speaker: the switch and the media.
  virtual void switchSpeaker(bool open) = 0;
  // The person leaves by own action (finishing the meeting for all).
  virtual void startLeavingBySelf() = 0;
  // An ending of the multi-room projection has started.
  virtual void beginMultiScreenEnding() = 0;
  // The projection's audio meeting opened at the person's request (posts
  // "OpenAudioMeetingForMultiProjector").
  virtual void multiProjectorAudioMeetingOpened() = 0;
  // The host asked, when it opened the projection window, for the audio
  // meeting (or not).
  virtual void hostAsksAudioMeetingForMultiProjector(bool asks) = 0;
  // The meeting API accepted the host's change of a meeting-wide right or
  // of the lock: the record (made when there is none) takes the value.
  virtual void changeMeetingPrivilege(bool QMSDKMeetingPrivilege::*flag, bool value) = 0;
  // A tile shows the feed: its video is asked for once (nothing more
  // without a media connection).
  virtual void receiveVideoOf(const Feed& feed) = 0;
  // The person chose the tiles (true) or picture-in-picture of a
  // video-mixing meeting.
  virtual void showCellsInVideoMixingMeeting(bool cells) = 0;
  // The notes started (true) or stopped, as the notes pane or the server's
  // word tells.
  virtual void switchSummary(bool open) = 0;
  // The notes' language the person chose; none when it is cleared.
  virtual void chooseSummaryLanguage(std::optional<std::string> language) = 0;
  // The projection window started sharing under projectId (monitor records
  // carry it).
  virtual void projectionStarted(std::optional<std::string> projectId) = 0;
  // The media connection's member call status (1 while calling, -1 after).
  virtual void setMemberCallStatus(int32_t status) = 0;

  // The own microphone and camera (main queue), a state value: its change
  // posts QMLocalMediaChange, also for a device plugged in or removed.
  virtual const QMLocalMedia& localMedia() const = 0;
  // The local feed reports that its own microphone or camera went on or
  // off, whoever switched it (a press, a grant that came later, the
  // server's word, the stream's arrival): the service tells the views,
  // which show it without waiting for the server to echo it.
  virtual void publisherMediaChanged(const QMFeedClient& feed, bool audio, bool video) = 0;
  // The person switched the own microphone (the local feed's muteAudio
  // done) before the local stream is ready: the stream takes the choice on
  // when it comes, and the views hear of it now. Nothing once the stream is
  // made or without a local feed.
  virtual void ownMicrophoneChosen(bool muted) = 0;

  // The meeting's kind and the rating page's offer.
  virtual bool isVorlenMeeting() const = 0;
  virtual bool isVideoMeeting() const = 0;
  virtual bool isShowRate() const = 0;

  // Pages.
  virtual std::optional<std::string> meetingRateUrl() const = 0;
  virtual std::optional<std::string> meetingSummaryRtShowUrl() const = 0;
  virtual void setMeetingSummaryRtShowUrl(std::optional<std::string> url) = 0;
  virtual std::optional<std::string> meetingWebChatUrl() const = 0;
  virtual void setMeetingWebChatUrl(std::optional<std::string> url) = 0;

  // Feeds of the main view.
  virtual Feed publisher() const = 0;
  virtual Feed displayingClient() const = 0;
  virtual Feed floorChangeFeed() const = 0;
  virtual void setFloorChangeFeed(Feed feed) = 0;

  // The feed registry: lookups and queries on any thread, changes on the
  // main queue (see qmconferenceregistry.h).
  using Feeds = std::vector<Feed>;
  virtual Feeds participants() const = 0;
  virtual Feeds participantsWithOnline(bool online) const = 0;
  virtual Feeds offlineRooms() const = 0;
  virtual Feeds memberList() const = 0;
  virtual Feed clientWithUUID(const std::optional<std::string>& uuid) const = 0;
  virtual Feed clientWithStreamId(const std::string& streamId) const = 0;
  virtual Feed clientWithRoomId(const std::string& roomId) const = 0;
  virtual bool isClientExists(const std::optional<std::string>& uuid) const = 0;
  virtual Feed isParticipantExists(const QMParticipant& member) const = 0;
  virtual void addParticipants(const nlohmann::json& members) = 0;
  virtual void addParticipant(const nlohmann::json& member) = 0;
  virtual void addClient(const Feed& feed) = 0;
  virtual void removeClient(const Feed& feed) = 0;
  virtual void closeClient(const Feed& feed) = 0;
  virtual void closeClientWithUUID(const std::optional<std::string>& uuid) = 0;
  virtual bool isMasterNotInMeeting() const = 0;
  virtual bool isSelfInMeeting() const = 0;
  virtual void updateMeetingMemberPrivilege() = 0;

  // The main view and the tiles (main queue).
  virtual Feeds smallClients() = 0;
  virtual void clickedClientFeed(const Feed& feed) = 0;
  virtual void lockClientFeed(const Feed& feed) = 0;
  virtual void resetFloorChangeToDefault() = 0;
  virtual void displayClientAutomatically() = 0;
  virtual Feed lockedClient() const = 0;
  virtual Feed clickedClient() const = 0;

  // The multi-room projection's member queries.
  virtual Feeds participantsWithMultiProjectorViewerList() const = 0;
  virtual Feeds noRecvShareMemberForMultiProjector() const = 0;
  virtual Feeds noRecvShareMemberOfRoomForMultiProjector() const = 0;
  virtual Feeds audioOnlineMembersForMultiProjectorWithSelf(bool withSelf) const = 0;
  virtual Feeds participantsWithMultiProjector() const = 0;
  virtual Feeds screenReceiveOtheMembersForMultiProjector() const = 0;
  virtual std::string audioOfflineUuidsForMultiProjectorWithSelf(bool withSelf) const = 0;
  virtual bool isEnterMultiProjectorFromSender() const = 0;
  virtual bool isOnlyPersonCallNotOnlineForMultiProjector() const = 0;

  // Media controls; nothing without a media connection.
  virtual void sendChatMessage(const std::string& text) = 0;
  // The screen share: whether the desktop lets the program capture the
  // screen; the local share's start (nothing while one runs or is
  // starting) and stop; the feed shared now, local or remote (null when
  // none).
  virtual bool isValidToVisitScreenRecording() = 0;
  virtual void desktopShare() = 0;
  virtual void stopShare() = 0;
  virtual Feed sharedFeed() const = 0;

  // The feed's high-definition video, when there is a connection.
  virtual void enableHDVideo(const Feed& feed) = 0;
  // Device switches of the media connection; nothing without one.
  virtual void changeAudioInputDevice(const Device& device) = 0;
  virtual void changeAudioOutputDevice(const Device& device) = 0;
  virtual void changeVideoInputDevice(const Device& device) = 0;
};

// The conference service behind its protocol, for the windows that own one
// (qmconferenceservice.h says what each kind does). services: the views'
// and the windows' services, null for the quiet one. Main thread.
std::shared_ptr<QMConferenceManagerProtocol> QMMakeConferenceService(
    std::shared_ptr<QMSDKMeetingConfigInternal> config,
    std::shared_ptr<QMSDKMeetingEventDelegate> delegate,
    std::shared_ptr<QMConferenceServices> services);
// A multi-room projection window's service (mode 1).
std::shared_ptr<QMConferenceManagerProtocol> QMMakeProjectionService(
    std::optional<std::string> conferenceId, int64_t mode, bool isReceive,
    std::optional<std::string> projectId);

#endif  // QMCONFERENCE_QMCONFERENCEMANAGERPROTOCOL_H
