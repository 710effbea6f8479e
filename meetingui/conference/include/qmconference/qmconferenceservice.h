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
  std::optional<std::string> projectId() const override { return projectId_; }
  void setProjectId(std::optional<std::string> v) override { projectId_ = std::move(v); }
  int64_t conferenceMode() const override { return conferenceMode_; }
  bool isMaster() const override { return isMaster_; }
  void setIsMaster(bool v) override { isMaster_ = v; }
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

  bool isSpeakerOpen() const override { return isSpeakerOpen_; }
  void setIsSpeakerOpen(bool v) override { isSpeakerOpen_ = v; }
  bool isLeavingRoomBySelf() const override { return isLeavingRoomBySelf_; }
  void setIsLeavingRoomBySelf(bool v) override { isLeavingRoomBySelf_ = v; }
  bool isMuteInitStage() const override { return isMuteInitStage_; }
  void setIsMuteInitStage(bool v) override { isMuteInitStage_ = v; }
  bool isVorlenMeeting() const override { return isVorlenMeeting_; }
  bool isVideoMeeting() const override { return isVideoMeeting_; }
  bool videoMixingFlag() const override { return videoMixingFlag_; }
  void setVideoMixingFlag(bool v) override { videoMixingFlag_ = v; }
  bool isShowCellInVideoMixingMeeting() const override { return isShowCellInVideoMixingMeeting_; }
  void setIsShowCellInVideoMixingMeeting(bool v) override { isShowCellInVideoMixingMeeting_ = v; }
  bool isShowRate() const override { return isShowRate_; }
  bool isShowBeauty() const override { return isShowBeauty_; }
  void setIsShowBeauty(bool v) override { isShowBeauty_ = v; }
  bool isShowBackgroundBlur() const override { return isShowBackgroundBlur_; }
  void setIsShowBackgroundBlur(bool v) override { isShowBackgroundBlur_ = v; }
  bool isSupportBackgroundBlur() const override { return isSupportBackgroundBlur_; }
  void setIsSupportBackgroundBlur(bool v) override { isSupportBackgroundBlur_ = v; }
  bool isEnterRoomAudioShouldMute() const override { return isEnterRoomAudioShouldMute_; }
  void setIsEnterRoomAudioShouldMute(bool v) override { isEnterRoomAudioShouldMute_ = v; }
  bool isEnterRoomVideoShouldMute() const override { return isEnterRoomVideoShouldMute_; }
  void setIsEnterRoomVideoShouldMute(bool v) override { isEnterRoomVideoShouldMute_ = v; }
  bool isOnlyPersonEnterRoom() const override { return isOnlyPersonEnterRoom_; }
  void setIsOnlyPersonEnterRoom(bool v) override { isOnlyPersonEnterRoom_ = v; }
  bool isShowMeetingSummaryModule() const override { return isShowMeetingSummaryModule_; }
  void setIsShowMeetingSummaryModule(bool v) override { isShowMeetingSummaryModule_ = v; }
  bool isOpenSummary() const override { return isOpenSummary_; }
  void setIsOpenSummary(bool v) override { isOpenSummary_ = v; }
  bool isOpenAudioMeetingForMultiProjector() const override {
    return isOpenAudioMeetingForMultiProjector_;
  }
  void setIsOpenAudioMeetingForMultiProjector(bool v) override {
    isOpenAudioMeetingForMultiProjector_ = v;
  }
  bool openAudioFromJSForMultiProjector() const override {
    return openAudioFromJSForMultiProjector_;
  }
  void setOpenAudioFromJSForMultiProjector(bool v) override {
    openAudioFromJSForMultiProjector_ = v;
  }
  bool isStopMultiScreenStage() const override { return isStopMultiScreenStage_; }
  void setIsStopMultiScreenStage(bool v) override { isStopMultiScreenStage_ = v; }
  bool isOnlyPersonFromEnterForMultiProjector() const override {
    return isOnlyPersonFromEnterForMultiProjector_;
  }
  void setIsOnlyPersonFromEnterForMultiProjector(bool v) override {
    isOnlyPersonFromEnterForMultiProjector_ = v;
  }

  std::optional<std::string> summaryLanguage() const override { return summaryLanguage_; }
  void setSummaryLanguage(std::optional<std::string> v) override {
    summaryLanguage_ = std::move(v);
  }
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

  // The engine's own state: the Parts of the service read and write these
  // (the views only read those the protocol offers). Main thread only.
  bool multiProjectorReceive() const override { return multiProjectorReceive_; }
  void setMultiProjectorReceive(bool v) { multiProjectorReceive_ = v; }
  std::optional<std::string> empId() const { return empId_; }
  void setEmpId(std::optional<std::string> v) { empId_ = std::move(v); }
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
  void setIsVideoMeeting(bool v) { isVideoMeeting_ = v; }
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
  void setIsRefreshStage(bool v) { isRefreshStage_ = v; }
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
  void setIsMicrophoneAvailable(bool v) { isMicrophoneAvailable_ = v; }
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
  void setPublisher(Feed v) override { publisher_ = std::move(v); }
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
  // Where the dispatch hangs up and asks whether a uuid is a host's.
  void signallingHangup(int64_t reason);
  bool signallingMemberIsMaster(const std::string& uuid) const;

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
  bool isSpeakerOpen_ = true;
  bool isLeavingRoomBySelf_ = false;
  bool isMuteInitStage_ = false;
  bool isOnlyPersonEnterRoom_ = true;
  bool isShowBeauty_ = false;
  bool isEnterRoomAudioShouldMute_ = false;
  bool isEnterRoomVideoShouldMute_ = false;
  bool isShowMeetingSummaryModule_ = false;
  bool isOpenSummary_ = false;
  bool isOpenAudioMeetingForMultiProjector_ = false;
  bool openAudioFromJSForMultiProjector_ = false;
  bool isStopMultiScreenStage_ = false;
  bool isOnlyPersonFromEnterForMultiProjector_ = false;
  bool isMaster_ = false;
  bool isShowCellInVideoMixingMeeting_ = false;
  bool videoMixingFlag_ = false;
  bool isShowBackgroundBlur_ = false;
  bool isSupportBackgroundBlur_ = true;
  std::optional<std::string> appointmentId_;
  std::optional<nlohmann::json> iceServers_;
  Feed publisher_;
  Feed displayingClient_;
  std::optional<std::string> uuid_;
  std::weak_ptr<QMConferenceManagerDataSource> dataSource_;
  std::optional<std::string> summaryLanguage_;
  std::optional<std::string> meetingSummaryRtShowUrl_;
  std::optional<std::string> meetingWebChatUrl_;
  int64_t conferenceMode_ = 0;
  std::optional<std::string> projectId_;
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
};

#endif  // QMCONFERENCE_QMCONFERENCESERVICE_H
