// The conference engine: one per meeting window. It keeps the meeting's
// state, meets the views through QMConferenceManagerProtocol, the layout
// through its data source and the window controller through its delegate,
// and receives the signalling channel's and the media framework's calls.
//
// Construction: make it with std::make_shared (the feeds and the hops keep
// it weakly). The cloud meeting's constructor takes the meeting
// configuration and picks the meeting API: HTTP for an internal user,
// websocket otherwise. The projection's constructor makes an internal
// configuration of its own and no meeting API.
//
// Threads: the state belongs to the main queue. Every accessor is for the
// main thread (the registry's lookups and queries excepted: see
// qmconferenceregistry.h). Calls that arrive elsewhere (signalling, media, meeting API
// replies) go through performOnMain, which queues them on the main queue
// in the order they arrived, from every thread alike (also from the main
// thread: a call never overtakes one queued before it). A queued call that
// runs after the service has gone does nothing. Construct and destroy the
// service on the main thread.
#ifndef QMCONFERENCE_QMCONFERENCESERVICE_H
#define QMCONFERENCE_QMCONFERENCESERVICE_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "datetime/datetime.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmconferenceregistry.h"
#include "qmconference/qmconferenceservices.h"
#include "qmrtc/qmrtccommonwebrtcmsgmanager.h"
#include "qmrtc/qmrtcmediaconnection.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmsdk/qmconferencesignalchannel.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"

class QMTimer;
class QMConferenceSignalChannel;
class QMMediaStatusService;
class QMHardwareStatusService;
namespace qmrtc {
class QMRTCMediaLocalTurnDetect;
}

class QMConferenceService : public QMConferenceManagerProtocol,
                            public QMConferenceSignalChannelDelegate,
                            public qmrtc::QMRTCMediaConnectionEventDelegate,
                            public qmrtc::QMRTCMediaStreamDelegate,
                            public qmrtc::QMRTCCommonWebRtcMsgDelegate,
                            public QMConferenceRegistryHost,
                            public std::enable_shared_from_this<QMConferenceService> {
 public:
  using Date = datetime::Date;
  using Feed = QMConferenceManagerProtocol::Feed;
  using Feeds = QMConferenceManagerProtocol::Feeds;

  static constexpr const char* kSdkVersion = "1.1.0";
  // The media framework's log lines go to the library's log under this tag.
  static constexpr const char* kMediaLogTag = "QMRTCMediaSDK";
  static constexpr const char* kDefaultContentHost = "https://static.qenmeeting.example";
  static constexpr const char* kSummaryRtShowPath =
      "/it-service/qenmeeting-subtitle/0.0.5/index.html";
  static constexpr const char* kWebChatPath = "/it-service/kestrel-chatroom/0.0.1/index.html";
  // A switched camera opens at this size.
  static constexpr int kSwitchedCameraWidth = 1280;
  static constexpr int kSwitchedCameraHeight = 720;

  // A cloud meeting. A null config is logged and stands in for the
  // projection's own (no meeting API).
  QMConferenceService(std::shared_ptr<QMSDKMeetingConfigInternal> config,
                      std::shared_ptr<QMSDKMeetingEventDelegate> delegate);
  // A multi-room projection window (mode 1), or the second step of the
  // cloud meeting's constructor.
  QMConferenceService(std::optional<std::string> conferenceId, int64_t mode, bool isReceive,
                      std::optional<std::string> projectId);
  ~QMConferenceService() override;
  QMConferenceService(const QMConferenceService&) = delete;
  QMConferenceService& operator=(const QMConferenceService&) = delete;

  // Queues block on the main queue behind every call handed over before it;
  // it runs only while the service lives. Any thread.
  void performOnMain(std::function<void()> block);
  // A meeting API handler that hops: the reply reaches handler on the main
  // queue, in arrival order. An empty handler gives an empty one.
  QMSDKApiSuccessBlock onMainSuccess(QMSDKApiSuccessBlock handler);
  QMSDKApiFailureBlock onMainFailure(QMSDKApiFailureBlock handler);

  // The media framework's log lines, as installed by the constructor.
  // Framework levels 1, 2 and 4 become information, 8 error, 16 debug; any
  // other level is dropped.
  static void LoggingHandler(int level, const std::string& message);

  // The views' and the windows' services; a quiet one that only logs until
  // the window layer sets its own. Null restores the quiet one.
  QMConferenceServices& services() const override;
  void setServices(std::shared_ptr<QMConferenceServices> services);

  // QMConferenceManagerProtocol.
  std::shared_ptr<QMSDKMeetingEventDelegate> delegate() const override { return delegate_; }
  void setDelegate(std::shared_ptr<QMSDKMeetingEventDelegate> d) override {
    delegate_ = std::move(d);
  }
  std::shared_ptr<QMSDKMeetingConfigInternal> meetingConfig() const override {
    return meetingConfig_;
  }
  void setMeetingConfig(std::shared_ptr<QMSDKMeetingConfigInternal> c) override {
    meetingConfig_ = std::move(c);
  }
  std::shared_ptr<QMSDKMeetingApiProtocol> meetingApi() const override { return meetingApi_; }
  void setMeetingApi(std::shared_ptr<QMSDKMeetingApiProtocol> a) override {
    meetingApi_ = std::move(a);
  }
  std::shared_ptr<QMConferenceManagerDataSource> dataSource() const override {
    return dataSource_.lock();
  }
  void setDataSource(std::weak_ptr<QMConferenceManagerDataSource> d) override {
    dataSource_ = std::move(d);
  }

  std::optional<std::string> conferenceId() const override { return conferenceId_; }
  void setConferenceId(std::optional<std::string> v) override { conferenceId_ = std::move(v); }
  std::optional<std::string> appointmentId() const override { return appointmentId_; }
  void setAppointmentId(std::optional<std::string> v) override { appointmentId_ = std::move(v); }
  std::optional<std::string> uuid() const override { return uuid_; }
  void setUuid(std::optional<std::string> v) override { uuid_ = std::move(v); }
  int64_t conferenceMode() const override { return conferenceMode_; }
  std::optional<std::string> meetingCreatorUuid() const override { return meetingCreatorUuid_; }
  void setMeetingCreatorUuid(std::optional<std::string> v) override {
    meetingCreatorUuid_ = std::move(v);
  }
  nlohmann::json masterMemberList() const override { return masterMemberList_; }
  void setMasterMemberList(nlohmann::json v) override { masterMemberList_ = std::move(v); }
  std::shared_ptr<QMSDKMeetingPrivilege> meetingPrivilege() const override {
    return meetingPrivilege_;
  }
  void setMeetingPrivilege(std::shared_ptr<QMSDKMeetingPrivilege> v) override {
    meetingPrivilege_ = std::move(v);
  }
  std::shared_ptr<QMConferenceItemModel> detailAppointment() const override {
    return detailAppointment_;
  }
  std::optional<nlohmann::json> phoneDailInList() const override { return phoneDialInList_; }
  std::optional<nlohmann::json> iceServers() const override { return iceServers_; }
  std::shared_ptr<qmrtc::QMRTCMediaConnection> mediaConnection() const override {
    return mediaConnection_;
  }

  // The state values (qmconference/qmconferencestate.h). Only the service
  // writes them: its rules through the private setters below, the views
  // through the commands.
  const QMConferenceRole& role() const override { return role_; }
  const QMConferenceStage& stage() const override { return stage_; }
  const QMConferenceAudioVideo& audioVideo() const override { return audioVideo_; }
  const QMConferenceLayoutFlags& layoutFlags() const override { return layout_; }
  const QMConferenceSummaryState& summary() const override { return summary_; }
  const QMMultiProjectorState& multiProjector() const override { return multiProjector_; }

  // The views' commands.
  void endMuteInitStage() override { setIsMuteInitStage(false); }
  void switchSpeaker(bool open) override;
  void startLeavingBySelf() override { setIsLeavingRoomBySelf(true); }
  void beginMultiScreenEnding() override { setIsStopMultiScreenStage(true); }
  // Also posts "OpenAudioMeetingForMultiProjector", as the server's word
  // that the audio meeting opened does.
  void multiProjectorAudioMeetingOpened() override;
  void hostAsksAudioMeetingForMultiProjector(bool asks) override {
    setOpenAudioFromJSForMultiProjector(asks);
  }
  void changeMeetingPrivilege(bool QMSDKMeetingPrivilege::*flag, bool value) override;
  void showCellsInVideoMixingMeeting(bool cells) override {
    setIsShowCellInVideoMixingMeeting(cells);
  }
  void switchSummary(bool open) override { setIsOpenSummary(open); }
  void chooseSummaryLanguage(std::optional<std::string> language) override {
    setSummaryLanguage(std::move(language));
  }
  void projectionStarted(std::optional<std::string> projectId) override {
    setProjectId(std::move(projectId));
  }
  void setMemberCallStatus(int32_t status) override { registry_->setMemberCallStatus(status); }
  void receiveVideoOf(const Feed& feed) override;
  const QMLocalMedia& localMedia() const override { return localMedia_; }
  // Posts "AudioVideoChangeNotification" for the publisher with the flags
  // of what moved; the stream's ready report posts once for all it applied.
  void publisherMediaChanged(const QMFeedClient& feed, bool audio, bool video) override;
  void ownMicrophoneChosen(bool muted) override;

  bool isVorlenMeeting() const override { return isVorlenMeeting_; }
  bool isVideoMeeting() const override { return isVideoMeeting_; }
  bool isShowRate() const override { return isShowRate_; }

  std::optional<std::string> meetingRateUrl() const override { return meetingRateUrl_; }
  std::optional<std::string> meetingSummaryRtShowUrl() const override {
    return meetingSummaryRtShowUrl_;
  }
  void setMeetingSummaryRtShowUrl(std::optional<std::string> v) override {
    meetingSummaryRtShowUrl_ = std::move(v);
  }
  std::optional<std::string> meetingWebChatUrl() const override { return meetingWebChatUrl_; }
  void setMeetingWebChatUrl(std::optional<std::string> v) override {
    meetingWebChatUrl_ = std::move(v);
  }

  Feed publisher() const override { return publisher_; }
  Feed displayingClient() const override { return displayingClient_; }
  Feed floorChangeFeed() const override { return floorChangeFeed_; }
  void setFloorChangeFeed(Feed v) override { floorChangeFeed_ = std::move(v); }

  // The feed registry, which the service owns and answers as its host.
  QMConferenceRegistry& registry() const { return *registry_; }
  Feeds participants() const override { return registry_->participants(); }
  Feeds participantsWithOnline(bool online) const override {
    return registry_->participantsWithOnline(online);
  }
  Feeds offlineRooms() const override { return registry_->offlineRooms(); }
  Feeds memberList() const override { return registry_->memberList(); }
  Feed clientWithUUID(const std::optional<std::string>& uuid) const override {
    return registry_->clientWithUUID(uuid);
  }
  Feed clientWithStreamId(const std::string& id) const override {
    return registry_->clientWithStreamId(id);
  }
  Feed clientWithRoomId(const std::string& id) const override {
    return registry_->clientWithRoomId(id);
  }
  bool isClientExists(const std::optional<std::string>& uuid) const override {
    return registry_->isClientExists(uuid);
  }
  Feed isParticipantExists(const QMParticipant& member) const override {
    return registry_->isParticipantExists(member);
  }
  void addParticipants(const nlohmann::json& members) override {
    registry_->addParticipants(members);
  }
  void addParticipant(const nlohmann::json& member) override { registry_->addParticipant(member); }
  void addClient(const Feed& feed) override { registry_->addClient(feed); }
  void removeClient(const Feed& feed) override { registry_->removeClient(feed); }
  void closeClient(const Feed& feed) override { registry_->closeClient(feed); }
  void closeClientWithUUID(const std::optional<std::string>& uuid) override {
    registry_->closeClientWithUUID(uuid);
  }
  bool isMasterNotInMeeting() const override { return registry_->isMasterNotInMeeting(); }
  bool isSelfInMeeting() const override { return registry_->isSelfInMeeting(); }
  void updateMeetingMemberPrivilege() override { registry_->updateMeetingMemberPrivilege(); }
  Feeds smallClients() override { return registry_->smallClients(); }
  void clickedClientFeed(const Feed& feed) override { registry_->clickedClientFeed(feed); }
  void lockClientFeed(const Feed& feed) override { registry_->lockClientFeed(feed); }
  void resetFloorChangeToDefault() override { registry_->resetFloorChangeToDefault(); }
  void displayClientAutomatically() override { registry_->displayClientAutomatically(); }
  Feed lockedClient() const override { return lockedFeed_; }
  Feed clickedClient() const override { return clickedFeed_; }
  Feeds participantsWithMultiProjectorViewerList() const override {
    return registry_->participantsWithMultiProjectorViewerList();
  }
  Feeds noRecvShareMemberForMultiProjector() const override {
    return registry_->noRecvShareMemberForMultiProjector();
  }
  Feeds noRecvShareMemberOfRoomForMultiProjector() const override {
    return registry_->noRecvShareMemberOfRoomForMultiProjector();
  }
  Feeds audioOnlineMembersForMultiProjectorWithSelf(bool withSelf) const override {
    return registry_->audioOnlineMembersForMultiProjectorWithSelf(withSelf);
  }
  Feeds participantsWithMultiProjector() const override {
    return registry_->participantsWithMultiProjector();
  }
  Feeds screenReceiveOtheMembersForMultiProjector() const override {
    return registry_->screenReceiveOtheMembersForMultiProjector();
  }
  std::string audioOfflineUuidsForMultiProjectorWithSelf(bool withSelf) const override {
    return registry_->audioOfflineUuidsForMultiProjectorWithSelf(withSelf);
  }
  bool isEnterMultiProjectorFromSender() const override {
    return registry_->isEnterMultiProjectorFromSender();
  }
  bool isOnlyPersonCallNotOnlineForMultiProjector() const override {
    return registry_->isOnlyPersonCallNotOnlineForMultiProjector();
  }

  // QMConferenceRegistryHost beyond the protocol.
  std::weak_ptr<QMConferenceManagerProtocol> conferenceManager() const override;
  const void* notificationObject() const override { return this; }
  void stopShare() override;
  void enableHDVideo(const Feed& feed) override;

  void changeAudioInputDevice(const Device& device) override;
  void changeAudioOutputDevice(const Device& device) override;
  void changeVideoInputDevice(const Device& device) override;

  // QMConferenceSignalChannelDelegate: each hops to the main queue.
  void didGetConferenceSignalChannelOpenState(bool open) override;
  void didGetError(int64_t code) override;
  void handleQenmeetingSignalingMessage(const QMSignalingMessage& message) override;
  void handleQenmeetingRequestMessage(const QMSDKApiChannelResponse& request) override;

  // The media framework's delegates, each hopping to the main queue. The
  // framework holds its delegates weakly: register mediaEventDelegate() and
  // mediaStreamDelegate(), which pass the calls here while the service lives
  // (the common message manager gets its own at construction).
  void rtcConnection(qmrtc::QMRTCMediaConnection& connection, int event,
                     const qmrtc::QMRTCMediaEventInfo& info) override;
  void rtcStream(qmrtc::QMRTCMediaStream& stream, int state, const nlohmann::json& info) override;
  void IncomingCommonWebRtcMsg(int32_t type) override;
  void didGetRTCLog(const std::string& log) override;
  void didGetMediaError(int32_t error, int32_t reason) override;
  std::weak_ptr<qmrtc::QMRTCMediaConnectionEventDelegate> mediaEventDelegate() const;
  std::weak_ptr<qmrtc::QMRTCMediaStreamDelegate> mediaStreamDelegate() const;

  // The engine's own state: the service's source files read and write these
  // (the views only read those the protocol offers). Main thread only.
  bool multiProjectorReceive() const override { return multiProjectorReceive_; }
  std::optional<std::string> empId() const { return empId_; }
  void setMediaConnection(std::shared_ptr<qmrtc::QMRTCMediaConnection> v) {
    mediaConnection_ = std::move(v);
  }
  std::shared_ptr<qmrtc::QMRTCMediaLocalTurnDetect> mediaServerLocalDetect() const {
    return mediaServerLocalDetect_;
  }
  void setMediaServerLocalDetect(std::shared_ptr<qmrtc::QMRTCMediaLocalTurnDetect> v) {
    mediaServerLocalDetect_ = std::move(v);
  }
  std::shared_ptr<QMConferenceSignalChannel> signalingChannel() const { return signalingChannel_; }
  void setSignalingChannel(std::shared_ptr<QMConferenceSignalChannel> v) {
    signalingChannel_ = std::move(v);
  }
  nlohmann::json& bizInfo() { return bizInfo_; }
  nlohmann::json& rtcWsInfo() { return rtcWsInfo_; }
  std::optional<std::string> rtcServerWsUrl() const { return rtcServerWsUrl_; }
  void setRtcServerWsUrl(std::optional<std::string> v) { rtcServerWsUrl_ = std::move(v); }
  std::optional<nlohmann::json> connectionParam() const { return connectionParam_; }
  void setConnectionParam(std::optional<nlohmann::json> v) { connectionParam_ = std::move(v); }
  void setIsVorlenMeeting(bool v) { isVorlenMeeting_ = v; }
  void setIsVideoMeeting(bool v) {
    isVideoMeeting_ = v;
    refreshLocalMedia();
  }
  void setIsShowRate(bool v) { isShowRate_ = v; }
  bool enterRoomSuccess() const override { return enterRoomSuccess_; }
  void setEnterRoomSuccess(bool v) { enterRoomSuccess_ = v; }
  bool isFirstEnterStage() const { return isFirstEnterStage_; }
  void setIsFirstEnterStage(bool v) { isFirstEnterStage_ = v; }
  bool macUseH264HwDecoder() const { return macUseH264HwDecoder_; }
  void setMacUseH264HwDecoder(bool v) { macUseH264HwDecoder_ = v; }
  bool howlingSuppression() const { return howlingSuppression_; }
  void setHowlingSuppression(bool v) { howlingSuppression_ = v; }
  void setMeetingRateUrl(std::optional<std::string> v) { meetingRateUrl_ = std::move(v); }
  std::optional<std::string> vorlenSid() const { return vorlenSid_; }
  void setVorlenSid(std::optional<std::string> v) { vorlenSid_ = std::move(v); }
  Feed clickedFeed() const override { return clickedFeed_; }
  void setClickedFeed(Feed v) override { clickedFeed_ = std::move(v); }
  Feed lockedFeed() const override { return lockedFeed_; }
  void setLockedFeed(Feed v) override { lockedFeed_ = std::move(v); }
  Feed remoteShareScreenFeed() const override { return remoteShareScreenFeed_; }
  void setRemoteShareScreenFeed(Feed v) { remoteShareScreenFeed_ = std::move(v); }
  std::shared_ptr<QMTimer> clickedFeedTimer() const override { return clickedFeedTimer_; }
  void setClickedFeedTimer(std::shared_ptr<QMTimer> v) override {
    clickedFeedTimer_ = std::move(v);
  }
  void setDetailAppointment(std::shared_ptr<QMConferenceItemModel> v) {
    detailAppointment_ = std::move(v);
  }
  void setPhoneDailInList(std::optional<nlohmann::json> v) { phoneDialInList_ = std::move(v); }
  std::optional<std::string> shareScreenCacheId() const { return shareScreenCacheId_; }
  void setShareScreenCacheId(std::optional<std::string> v) { shareScreenCacheId_ = std::move(v); }
  std::optional<std::string> beautifierNotSupportedString() const {
    return beautifierNotSupportedString_;
  }
  void setBeautifierNotSupportedString(std::optional<std::string> v) {
    beautifierNotSupportedString_ = std::move(v);
  }
  bool isRefreshStage() const { return isRefreshStage_; }
  void setIsRefreshStage(bool v) {
    isRefreshStage_ = v;
    refreshLocalMedia();
  }
  bool shouldIceRestart() const { return shouldIceRestart_; }
  void setShouldIceRestart(bool v) { shouldIceRestart_ = v; }
  bool mediaChannelConnected() const { return mediaChannelConnected_; }
  void setMediaChannelConnected(bool v) { mediaChannelConnected_ = v; }
  bool meetingChannelConnected() const { return meetingChannelConnected_; }
  void setMeetingChannelConnected(bool v) { meetingChannelConnected_ = v; }
  bool isSelfShareForMultiProjector() const { return isSelfShareForMultiProjector_; }
  void setIsSelfShareForMultiProjector(bool v) { isSelfShareForMultiProjector_ = v; }
  std::shared_ptr<QMTimer> enterMeetingTimeoutTimer() const { return enterMeetingTimeoutTimer_; }
  void setEnterMeetingTimeoutTimer(std::shared_ptr<QMTimer> v) {
    enterMeetingTimeoutTimer_ = std::move(v);
  }
  std::optional<Date> showHowlingTime() const { return showHowlingTime_; }
  void setShowHowlingTime(std::optional<Date> v) { showHowlingTime_ = v; }
  std::optional<Date> startEnterTimer() const { return startEnterTimer_; }
  void setStartEnterTimer(std::optional<Date> v) { startEnterTimer_ = v; }
  bool autoSwitchBlueToothDeviceForMac() const { return autoSwitchBlueToothDeviceForMac_; }
  void setAutoSwitchBlueToothDeviceForMac(bool v) { autoSwitchBlueToothDeviceForMac_ = v; }
  int32_t kMultiScreenPaceMultiplier() const { return kMultiScreenPaceMultiplier_; }
  void setKMultiScreenPaceMultiplier(int32_t v) { kMultiScreenPaceMultiplier_ = v; }
  bool disableAvSyncForMultiProjector() const { return disableAvSyncForMultiProjector_; }
  void setDisableAvSyncForMultiProjector(bool v) { disableAvSyncForMultiProjector_ = v; }
  bool prefersLateDecodingForMultiProjector() const {
    return prefersLateDecodingForMultiProjector_;
  }
  void setPrefersLateDecodingForMultiProjector(bool v) {
    prefersLateDecodingForMultiProjector_ = v;
  }
  int32_t multiScreenFps() const { return multiScreenFps_; }
  void setMultiScreenFps(int32_t v) { multiScreenFps_ = v; }
  bool startMeetingNoteBySelf() const { return startMeetingNoteBySelf_; }
  void setStartMeetingNoteBySelf(bool v) { startMeetingNoteBySelf_ = v; }
  bool stopMeetingNoteBySelf() const { return stopMeetingNoteBySelf_; }
  void setStopMeetingNoteBySelf(bool v) { stopMeetingNoteBySelf_ = v; }
  int32_t howingDetectionCount() const { return howingDetectionCount_; }
  void setHowingDetectionCount(int32_t v) { howingDetectionCount_ = v; }
  int32_t howingMsgCount() const { return howingMsgCount_; }
  void setHowingMsgCount(int32_t v) { howingMsgCount_ = v; }
  int32_t howingSuppressionCount() const { return howingSuppressionCount_; }
  void setHowingSuppressionCount(int32_t v) { howingSuppressionCount_ = v; }
  int32_t macMicVolume() const { return macMicVolume_; }
  void setMacMicVolume(int32_t v) { macMicVolume_ = v; }
  bool isFirstWssConnect() const { return isFirstWssConnect_; }
  void setIsFirstWssConnect(bool v) { isFirstWssConnect_ = v; }
  bool isMicrophoneAvailable() const { return isMicrophoneAvailable_; }
  void setIsMicrophoneAvailable(bool v) {
    isMicrophoneAvailable_ = v;
    refreshLocalMedia();
  }
  std::optional<Date> talkingMessageNotificationTime() const {
    return talkingMessageNotificationTime_;
  }
  void setTalkingMessageNotificationTime(std::optional<Date> v) {
    talkingMessageNotificationTime_ = v;
  }
  Feeds& talkingMessageCacheArray() { return talkingMessageCacheArray_; }
  std::map<std::string, Feed>& talkingMessageCacheDic() { return talkingMessageCacheDic_; }
  std::shared_ptr<QMTimer> talkingMessageCheckTimer() const { return talkingMessageCheckTimer_; }
  void setTalkingMessageCheckTimer(std::shared_ptr<QMTimer> v) {
    talkingMessageCheckTimer_ = std::move(v);
  }
  std::optional<Date> offlineMessageNotificationTime() const {
    return offlineMessageNotificationTime_;
  }
  void setOfflineMessageNotificationTime(std::optional<Date> v) {
    offlineMessageNotificationTime_ = v;
  }
  Feeds& offlineMessageCacheArray() { return offlineMessageCacheArray_; }
  std::shared_ptr<QMTimer> offlineMessageCheckTimer() const { return offlineMessageCheckTimer_; }
  void setOfflineMessageCheckTimer(std::shared_ptr<QMTimer> v) {
    offlineMessageCheckTimer_ = std::move(v);
  }
  bool masterInMeeting() const override { return masterInMeeting_; }
  void setMasterInMeeting(bool v) { masterInMeeting_ = v; }
  Feed qenmcuFeed() const override { return qenmcuFeed_; }
  void setQenmcuFeed(Feed v) override { qenmcuFeed_ = std::move(v); }
  void setIceServers(std::optional<nlohmann::json> v) { iceServers_ = std::move(v); }
  void setPublisher(Feed v) override {
    publisher_ = std::move(v);
    refreshLocalMedia();
  }
  void setDisplayingClient(Feed v) override { displayingClient_ = std::move(v); }

  // Signalling dispatch and member status. Main queue only: the channel's
  // deliveries reach them through the delegate's hop, the balance timers
  // fire there, so the waiting lists and their times have one owner.
  // Handlers taking a member do nothing without one (the subtitle logs).
  void handleWssConnectMessage(const QMSignalingMessage& message);
  void handleRingMessage(const nlohmann::json& body, const Feed& member);
  void handleOnlineMessage(const nlohmann::json& body, const Feed& member);
  void handleOfflineMessage(const nlohmann::json& body, const Feed& member);
  void handleAudioMuteMessage(const nlohmann::json& body, const Feed& member);
  void handleAudioUnMuteMessage(const nlohmann::json& body, const Feed& member);
  void handleSpeakingMessage(const nlohmann::json& body, const Feed& member);
  void handleStopTalkingMessage(const nlohmann::json& body, const Feed& member);
  void handleFloorChangeMessage(const nlohmann::json& body, const Feed& member);
  void handleVideoMuteMessage(const nlohmann::json& body, const Feed& member);
  void handleVideoUnMuteMessage(const nlohmann::json& body, const Feed& member);
  void handleKickMemberMessage(const nlohmann::json& body, const Feed& member);
  void handleMeetingSummaryMessage(const nlohmann::json& body, const Feed& member);
  void handleAddMemberMessage(const nlohmann::json& body);
  void handleDelMemberMessage(const nlohmann::json& body);
  void handleDelConferenceMessage();
  // Posts "ToastMessageIncoming" unless "errorCode" is 5003.
  void handleTipsMessage(const nlohmann::json& tips);
  // At most one "OnlineOfflineChangeNotification" / "SpeakingChangeNotification"
  // every 2.0 s: the first at once, the rest one a tick, oldest first.
  void offlineMessageBalance(const Feed& feed);
  void startOfflineMessageCheckTimer();
  void stopOfflineMessageCheckTimer();
  void checkOfflineState();
  void talkingMessageBalance(const Feed& feed, bool isTalking);
  void startTalkingMessageCheckTimer();
  void stopTalkingMessageCheckTimer();
  void checkTalkingState();
  void checkExtensionAndCellPhoneOnlineStatus();
  // How often each balance timer has ticked (tests wait on these).
  uint64_t offlineChecksRun() const { return offlineChecksRun_; }
  uint64_t talkingChecksRun() const { return talkingChecksRun_; }
  // The server request types and status event ids the dispatch knows.
  static size_t signallingRequestTypeCount();
  static size_t signallingStatusEventCount();
  // The join road: configuration, ICE servers, meeting information, entering,
  // the media connection, its time-out and watchdog, permissions, refresh.
  // Main queue unless said otherwise.
  static constexpr double kEnterTimeout = 90.0;
  static constexpr int64_t kLeaveReasonMicrophoneDenied = 8;
  static constexpr int64_t kLeaveReasonCameraDenied = 9;
  static constexpr int64_t kLeaveReasonEnterTimeout = 10;
  // The capture permission of a device type (qmrtc's kQMRTCMediaDevice*):
  // 0 not determined, 1 restricted, 2 denied, 3 authorised; anything else
  // counts as denied. ask answers a "not determined" one, on any thread.
  struct CapturePermission {
    std::function<int(int32_t type)> status;
    std::function<void(int32_t type, std::function<void(bool granted)> answer)> ask;
  };
  // Linux's own: authorised. The desktop asks nothing before a program opens
  // a camera or a microphone; a computer without one is not a refusal, and
  // the device check reports the missing device while the join goes on.
  static CapturePermission DefaultCapturePermission();
  void setCapturePermission(CapturePermission permission);
  // YES on X11; on Wayland the desktop portal's ScreenCast answer.
  static void setScreenRecordingProbe(std::function<bool()> probe);

  void joinMeeting() override;
  void join() override;
  void refresh();
  void iceConnectionRestart();
  bool isValidToVisitScreenRecording() override;
  void getConfig();
  void enterIceStage();
  void getIceServerList();
  void localTurnServerDetect(const nlohmann::json& iceReply);
  void memberUUid();
  void getMeetingInfo(const std::optional<nlohmann::json>& detection);
  void handleEnterMeeting(const nlohmann::json& info);
  void initBizInfo(const nlohmann::json& info);
  void initRtcWsRegInfo(const nlohmann::json& info);
  void checkBeautyIsAvailable();
  void getDetailAppointment();
  void isValidToVisitMicroPhone();
  void isValidToVisitCamera();
  void startConnection();
  void checkDeviceManager();
  void createMediaConnection();
  void startEnterTimeoutCheck();
  void stopEnterTimeoutCheck();
  void checkEnterRoomStatus();
  // Watches the publisher's "iLevel" and "packetsSent" (meeting mode).
  void notifactionPublish();
  // The publisher's audio watchdog, fed each new "iLevel" / "packetsSent".
  void publisherLevelChanged(int32_t level);
  void publisherPacketsChanged(int64_t oldValue, int64_t newValue);
  // The readers of the road's replies: a defined value for any JSON.
  // Fields of the client configuration the service keeps; the setting store
  // and the log get the rest.
  void applyClientConfig(const nlohmann::json& reply);
  // The keys of the client configuration it reads.
  static size_t clientConfigKeyCount();
  // The meeting information's failure code for a reply the road cannot
  // enter with, or nothing when it can.
  static std::optional<std::string> meetingInfoProblem(const nlohmann::json& info);
  // The localized key of a meeting-information failure code.
  static const char* meetingInfoFailureKey(const std::optional<std::string>& code);
  // {"publicIp", "iceRtt"} of a detection, at most three of each.
  static nlohmann::json iceDetection(const nlohmann::json& publicIps, const nlohmann::json& rtts);
  std::shared_ptr<qmrtc::QMRTCMediaLocalTurnDetect> iceDetector() const {
    return mediaServerLocalDetect_;
  }

  // Media events, the screen share and the media controls.
  // What an event's info must hold for its action to run; another kind is
  // logged and dropped.
  enum class MediaEventInfo { kNone, kAny, kDictionary, kStream, kText };
  struct MediaEventRow {
    int event;
    MediaEventInfo info;
    // Null: the event does nothing.
    void (*action)(QMConferenceService& service, const qmrtc::QMRTCMediaEventInfo& info);
  };
  // Events 0 to 23, one row each, in order; later numbers do nothing.
  static constexpr size_t kMediaEventRowCount = 24;
  static const MediaEventRow kMediaEventRows[kMediaEventRowCount];
  // The local camera stream's size.
  static constexpr int kCameraWidth = 1280;
  static constexpr int kCameraHeight = 720;
  // A second howling notice waits this long after the last message.
  static constexpr double kHowlingQuietSeconds = 20.0;
  // Main queue, as every media call once it has hopped.
  void handleMediaEvent(int event, const qmrtc::QMRTCMediaEventInfo& info);
  void handleConnected();
  void handleWebrtcUp();
  void handleAdd(const std::shared_ptr<qmrtc::QMRTCMediaStream>& stream);
  void handleSubscribe(const std::shared_ptr<qmrtc::QMRTCMediaStream>& stream);
  void handleRemove(const std::shared_ptr<qmrtc::QMRTCMediaStream>& stream);
  void handleUnSubscribe(const std::shared_ptr<qmrtc::QMRTCMediaStream>& stream);
  void handleReceiveMemberStream(const std::string& memberUuid, bool isReceive);
  void handleNetGrade(const nlohmann::json& info);
  void handleNetWeak(const nlohmann::json& info);
  void handleDataChannelMessage(const nlohmann::json& message);
  // The stream's ready report: the share feed or the publisher's stream,
  // then publishing. Other states only end a share that was starting.
  void handleStreamState(const std::shared_ptr<qmrtc::QMRTCMediaStream>& stream, int state);
  // The camera's effects were refused (reason: the stream's message): a
  // notice to the person, and without the effects' library the choice off.
  void handleEffectsRefused(const std::string& reason);
  void handleCommonWebRtcMsg(int32_t type);
  // Processors enough for the blur, from the system's figures.
  static bool checkBackGroundBlurSupport();
  static bool backGroundBlurSupported(unsigned int processors, int64_t maxHertz);
  void systemWillSleep();

  // The shares (see the registry) and the local share's start and stop. A
  // share asked for while one runs or is starting does nothing.
  Feed shareScreenLocalClient() const { return registry_->shareScreenLocalClient(); }
  Feed shareScreenRemoteClient() const { return registry_->shareScreenRemoteClient(); }
  Feed sharedFeed() const override { return registry_->sharedFeed(); }
  void desktopShare() override;
  // A stream without media, published once ready (a receiving room).
  void noAudioVideoStream();

  // Media controls: nothing without a media connection.
  void muteSpeaker(bool muted);
  void streamVideo(const Feed& feed, bool enabled);
  void sendChatMessage(const std::string& text) override;
  bool checkMicphoneAvailable() const { return isMicrophoneAvailable_; }
  void checkForMeetingStatus();
  // Handed to the data source; null views without one.
  QMConferenceManagerDataSource::RenderView rendererViewForClient(const Feed& feed);
  QMConferenceManagerDataSource::RenderView previewRendererViewForClient(const Feed& feed);
  void updateRendererViewContent(const Feed& feed);
  // The layout leaves with reason, unless the user already leaves.
  void hangupWithReason(int64_t reason);

 private:
  void writeEnterRoomRecord();
  // The one place each state value changes: edit works on a copy, and a
  // copy that differs replaces the value and posts N with it (object: this
  // service as its QMConferenceManagerProtocol).
  template <class N, class S, class Edit>
  void changeState(S& state, Edit&& edit) {
    S next = state;
    edit(next);
    if (next == state) return;
    state = std::move(next);
    typename N::Payload payload;
    payload.value = state;
    const QMConferenceManagerProtocol* sender = this;
    qmnotify::post<N>(payload, sender);
  }
  template <class Edit>
  void changeRole(Edit&& edit) {
    changeState<qmnotify::QMConferenceRoleChange>(role_, edit);
  }
  // The own media follows the stage's and the switches' entry choices.
  template <class Edit>
  void changeStage(Edit&& edit) {
    changeState<qmnotify::QMConferenceStageChange>(stage_, edit);
    refreshLocalMedia();
  }
  template <class Edit>
  void changeAudioVideo(Edit&& edit) {
    changeState<qmnotify::QMConferenceAudioVideoChange>(audioVideo_, edit);
    refreshLocalMedia();
  }
  // The own microphone and camera as they are now; refreshLocalMedia
  // changes the value to it (not while the ready stream takes on the
  // entry's choices, which tells once when done).
  QMLocalMedia currentLocalMedia() const;
  void refreshLocalMedia();
  // A device was plugged in or removed (the device manager chose first):
  // the own media follows, and a microphone or camera that the local
  // stream lacks makes the meeting's media again.
  void devicesChanged();
  QMLocalMedia localMedia_;
  // The devices the meeting last knew of: a microphone or camera that came.
  bool hadMicrophone_ = false;
  bool hadCamera_ = false;
  template <class Edit>
  void changeLayout(Edit&& edit) {
    changeState<qmnotify::QMConferenceLayoutChange>(layout_, edit);
  }
  template <class Edit>
  void changeSummary(Edit&& edit) {
    changeState<qmnotify::QMConferenceSummaryChange>(summary_, edit);
  }
  template <class Edit>
  void changeMultiProjector(Edit&& edit) {
    changeState<qmnotify::QMMultiProjectorStateChange>(multiProjector_, edit);
  }
  // The service's own writes of its state values, each through the value's
  // one change; views use the commands. Tests reach them through
  // QMConferenceStateWriter (qmconferencetest/qmconferencestatewriter.h).
  friend class QMConferenceStateWriter;
  // The client configuration's table (qmconferenceservice_join.cpp) writes
  // the camera effects' offer.
  friend struct QMClientConfigRules;
  // The signalling dispatch's table writes the server's word on the role.
  friend struct QMHostRoleRules;
  // Set at construction (a multi-projector receiver's service); tests put a
  // case's role here.
  void setMultiProjectorReceive(bool v) { multiProjectorReceive_ = v; }
  void setIsMaster(bool v) {
    changeRole([v](QMConferenceRole& s) { s.isMaster = v; });
  }
  void setIsLeavingRoomBySelf(bool v) {
    changeStage([v](QMConferenceStage& s) { s.isLeavingRoomBySelf = v; });
  }
  // Leaving the mute stage closes its notice once the detail was read.
  void setIsMuteInitStage(bool v);
  void setIsOnlyPersonEnterRoom(bool v) override {
    changeStage([v](QMConferenceStage& s) { s.isOnlyPersonEnterRoom = v; });
  }
  void setIsSpeakerOpen(bool v) {
    changeAudioVideo([v](QMConferenceAudioVideo& s) { s.isSpeakerOpen = v; });
  }
  void setIsShowBeauty(bool v) {
    changeAudioVideo([v](QMConferenceAudioVideo& s) { s.isShowBeauty = v; });
  }
  void setIsShowBackgroundBlur(bool v) {
    changeAudioVideo([v](QMConferenceAudioVideo& s) { s.isShowBackgroundBlur = v; });
  }
  void setIsSupportBackgroundBlur(bool v) {
    changeAudioVideo([v](QMConferenceAudioVideo& s) { s.isSupportBackgroundBlur = v; });
  }
  void setIsEnterRoomAudioShouldMute(bool v) {
    changeAudioVideo([v](QMConferenceAudioVideo& s) { s.isEnterRoomAudioShouldMute = v; });
  }
  void setIsEnterRoomVideoShouldMute(bool v) {
    changeAudioVideo([v](QMConferenceAudioVideo& s) { s.isEnterRoomVideoShouldMute = v; });
  }
  void setVideoMixingFlag(bool v) {
    changeLayout([v](QMConferenceLayoutFlags& s) { s.videoMixingFlag = v; });
  }
  void setIsShowCellInVideoMixingMeeting(bool v) override {
    changeLayout([v](QMConferenceLayoutFlags& s) { s.isShowCellInVideoMixingMeeting = v; });
  }
  void setIsShowMeetingSummaryModule(bool v) {
    changeSummary([v](QMConferenceSummaryState& s) { s.isShowMeetingSummaryModule = v; });
  }
  void setIsOpenSummary(bool v) {
    changeSummary([v](QMConferenceSummaryState& s) { s.isOpenSummary = v; });
  }
  void setSummaryLanguage(std::optional<std::string> v) {
    changeSummary([&v](QMConferenceSummaryState& s) { s.summaryLanguage = std::move(v); });
  }
  void setProjectId(std::optional<std::string> v) {
    changeMultiProjector([&v](QMMultiProjectorState& s) { s.projectId = std::move(v); });
  }
  void setIsOpenAudioMeetingForMultiProjector(bool v) {
    changeMultiProjector(
        [v](QMMultiProjectorState& s) { s.isOpenAudioMeetingForMultiProjector = v; });
  }
  void setOpenAudioFromJSForMultiProjector(bool v) {
    changeMultiProjector([v](QMMultiProjectorState& s) { s.openAudioFromJSForMultiProjector = v; });
  }
  void setIsStopMultiScreenStage(bool v) {
    changeMultiProjector([v](QMMultiProjectorState& s) { s.isStopMultiScreenStage = v; });
  }
  void setIsOnlyPersonFromEnterForMultiProjector(bool v) {
    changeMultiProjector(
        [v](QMMultiProjectorState& s) { s.isOnlyPersonFromEnterForMultiProjector = v; });
  }
  // The share stream made and not yet ready or failed.
  std::shared_ptr<qmrtc::QMRTCMediaStream> startingShare_;
  // The publisher's changes are told once, after the ready stream took on
  // the entry's choices.
  bool holdingPublisherMedia_ = false;

 public:
  // Connection failures, hang-up causes, network status, leave and the small queries.
  // The media connection's failure events, each with the event's dictionary
  // (null when it had none): ICE failed (3), media signalling error (4),
  // hang-up cause (18, "causeCode"), signalling error response (20,
  // "responseCode"), media signalling state (21). Main queue; nothing once
  // the user leaves by own action, where the rule says so.
  void handleIceFailedWithInfo(const nlohmann::json& info);
  void handleMediaSignalErrorWithInfo(const nlohmann::json& info);
  void handleHangupEventWithInfo(const nlohmann::json& info);
  void handleSignalError(const nlohmann::json& info);
  void handleSignalingChannelState(const nlohmann::json& info);
  // Both channels' states together: the permanent no-network bar, the
  // pending ICE restart, error 11 before the room was entered. The bar also
  // shows while one channel is lost after it had been open, and while the
  // entered meeting's media path has failed until it connects again.
  void checkForNetworkStatus();
  bool mediaPathLost() const { return mediaPathLost_; }
  // Tears the meeting down in a fixed order and stops every timer of the
  // service; calls queued or arriving afterwards are dropped with a line.
  // Twice is harmless. Main thread.
  void leave() override;
  bool hasLeft() const { return hasLeft_; }
  // A projection box's report: "isProjectorWorking" (boolean) and
  // "screenCodeList" (array of strings). The "QueryProjectorStatus"
  // notification carries them as an integer and a JSON array text.
  void queryProjectorStatus(const nlohmann::json& userInfo);
  static std::string createUUID();
  // YES when an entry of masterMemberList has that "memberUUID".
  bool memberIsMaster(const std::string& memberUuid) const;
  // The multi-room projection's sender (mode 1, not receiving), whose
  // failures end through the projection failure exit.
  bool isMultiProjectorSender() const { return conferenceMode_ == 1 && !multiProjectorReceive_; }
  // Notifies the projection host of code (-41 or -42) with its texts, then
  // closes the meeting window.
  void projectionFailureExit(int64_t code);

 private:
  // The rejoin of a failure: refresh, logged.
  void rejoinAfterFailure();
  void stopServiceTimers();
  bool hasLeft_ = false;
  // A fatal dialog came up before the room was entered: the dialog says the
  // meeting cannot be reached, so the road goes no further behind it (no
  // reconnection, no media, no time-out of its own), and its button is what
  // ends the meeting.
  void holdJoinBehindFatalDialog();
  // True, with a log line naming the step, once the join is held.
  bool joinHeldAt(const char* step) const;
  bool joinHeld_ = false;
  // The client configuration failed: the pages of the library's built-in
  // content host are not used, so its name is never looked up.
  void dropDefaultContentPages();

 private:
  class MediaRelay;

  // Steps 2 to 7 of construction, shared by both constructors.
  void initState();
  // What the hopped calls do once on the main queue; the handlers of the
  // later stages hang here.
  void signalChannelOpenStateOnMain(bool open);
  void signalErrorOnMain(int64_t code);
  void signalingMessageOnMain(const QMSignalingMessage& message);
  void requestMessageOnMain(const QMSDKApiChannelResponse& request);
  void mediaEventOnMain(std::shared_ptr<qmrtc::QMRTCMediaConnection> connection, int event,
                        const qmrtc::QMRTCMediaEventInfo& info);
  void streamStateOnMain(std::shared_ptr<qmrtc::QMRTCMediaStream> stream, int state,
                         const nlohmann::json& info);
  void commonMessageOnMain(int32_t type);
  void mediaErrorOnMain(int32_t error, int32_t reason);

  std::shared_ptr<MediaRelay> relay_;
  std::unique_ptr<QMConferenceRegistry> registry_;
  std::shared_ptr<QMConferenceServices> services_;

  // In the order of the design's field table.
  std::optional<std::string> empId_;
  std::shared_ptr<qmrtc::QMRTCMediaConnection> mediaConnection_;
  std::shared_ptr<qmrtc::QMRTCMediaLocalTurnDetect> mediaServerLocalDetect_;
  std::shared_ptr<QMConferenceSignalChannel> signalingChannel_;
  nlohmann::json bizInfo_ = nlohmann::json::object();
  nlohmann::json rtcWsInfo_ = nlohmann::json::object();
  std::optional<std::string> rtcServerWsUrl_;
  std::optional<nlohmann::json> connectionParam_;
  bool isVorlenMeeting_ = true;
  bool isVideoMeeting_ = true;
  bool isShowRate_ = true;
  bool enterRoomSuccess_ = false;
  bool isFirstEnterStage_ = true;
  bool macUseH264HwDecoder_ = false;
  bool howlingSuppression_ = false;
  std::optional<std::string> meetingRateUrl_;
  std::optional<std::string> vorlenSid_;
  Feed clickedFeed_;
  Feed lockedFeed_;
  Feed remoteShareScreenFeed_;
  std::shared_ptr<QMTimer> clickedFeedTimer_;
  std::shared_ptr<QMConferenceItemModel> detailAppointment_;
  std::optional<nlohmann::json> phoneDialInList_;
  std::optional<std::string> shareScreenCacheId_;
  std::optional<std::string> beautifierNotSupportedString_;
  bool isRefreshStage_ = false;
  bool shouldIceRestart_ = false;
  bool mediaChannelConnected_ = false;
  bool meetingChannelConnected_ = false;
  // A channel that was open once and is not now is lost (one not yet open
  // is still coming up).
  bool mediaChannelWasOpen_ = false;
  bool meetingChannelWasOpen_ = false;
  // ICE failed after the room was entered, until the media side is up again.
  bool mediaPathLost_ = false;
  bool isSelfShareForMultiProjector_ = false;
  std::shared_ptr<QMTimer> enterMeetingTimeoutTimer_;
  std::optional<Date> showHowlingTime_;
  std::optional<Date> startEnterTimer_;
  bool autoSwitchBlueToothDeviceForMac_ = true;
  bool multiProjectorReceive_ = false;
  int32_t kMultiScreenPaceMultiplier_ = 0;
  bool disableAvSyncForMultiProjector_ = false;
  bool prefersLateDecodingForMultiProjector_ = false;
  int32_t multiScreenFps_ = 0;
  bool startMeetingNoteBySelf_ = false;
  bool stopMeetingNoteBySelf_ = false;
  int32_t howingDetectionCount_ = 24000;
  int32_t howingMsgCount_ = 10;
  int32_t howingSuppressionCount_ = 1500;
  int32_t macMicVolume_ = 153;
  bool isFirstWssConnect_ = false;
  bool isMicrophoneAvailable_ = true;
  std::optional<Date> talkingMessageNotificationTime_;
  Feeds talkingMessageCacheArray_;
  std::map<std::string, Feed> talkingMessageCacheDic_;
  std::shared_ptr<QMTimer> talkingMessageCheckTimer_;
  std::optional<Date> offlineMessageNotificationTime_;
  Feeds offlineMessageCacheArray_;
  std::shared_ptr<QMTimer> offlineMessageCheckTimer_;
  bool masterInMeeting_ = false;
  Feed qenmcuFeed_;
  QMConferenceRole role_;
  QMConferenceStage stage_;
  QMConferenceAudioVideo audioVideo_;
  QMConferenceLayoutFlags layout_;
  QMConferenceSummaryState summary_;
  QMMultiProjectorState multiProjector_;
  std::optional<std::string> appointmentId_;
  std::optional<nlohmann::json> iceServers_;
  Feed publisher_;
  Feed displayingClient_;
  std::optional<std::string> uuid_;
  std::weak_ptr<QMConferenceManagerDataSource> dataSource_;
  std::optional<std::string> meetingSummaryRtShowUrl_;
  std::optional<std::string> meetingWebChatUrl_;
  int64_t conferenceMode_ = 0;
  std::shared_ptr<QMSDKMeetingConfigInternal> meetingConfig_;
  std::shared_ptr<QMSDKMeetingApiProtocol> meetingApi_;
  std::shared_ptr<QMSDKMeetingEventDelegate> delegate_;
  Feed floorChangeFeed_;
  std::shared_ptr<QMSDKMeetingPrivilege> meetingPrivilege_;
  std::optional<std::string> meetingCreatorUuid_;
  nlohmann::json masterMemberList_ = nlohmann::json::array();
  std::optional<std::string> conferenceId_;

  // Signalling dispatch and member status.
  void dispatchRequestMessage(const QMSDKApiChannelResponse& request);
  void dispatchSignalingMessage(const QMSignalingMessage& message);
  uint64_t offlineChecksRun_ = 0;
  uint64_t talkingChecksRun_ = 0;
  // The join road.
  void clientConfigFailed(const std::optional<std::string>& code,
                          const std::optional<std::string>& message);
  void meetingInfoFailed(const std::optional<std::string>& code,
                         const std::optional<std::string>& message);
  void meetingInfoArrived(const nlohmann::json& info);
  void projectionStartFailed(bool networkDown);
  // Asks the capture permission of a device type, logging and recording the
  // status; its answer goes on in afterPermission.
  void checkCapturePermission(int32_t type, const char* lineName, const char* device);
  void afterPermission(bool granted, int32_t type);
  void setSubBizType();
  nlohmann::json buildConnectionParam() const;
  CapturePermission capturePermission_;
  bool muteInitStageObserved_ = false;

  // The media and hardware status uploaders.
 public:
  // Started once the media is up, stopped by leave, refresh and
  // destruction. Main thread; starting again restarts both. Both are made
  // at the first start (null before).
  void startStatusUploaders();
  void stopStatusUploaders();
  std::shared_ptr<QMMediaStatusService> mediaStatus() const { return mediaStatus_; }
  std::shared_ptr<QMHardwareStatusService> hardWareStatus() const { return hardWareStatus_; }

 private:
  std::shared_ptr<QMMediaStatusService> mediaStatus_;
  std::shared_ptr<QMHardwareStatusService> hardWareStatus_;
};

#endif  // QMCONFERENCE_QMCONFERENCESERVICE_H
