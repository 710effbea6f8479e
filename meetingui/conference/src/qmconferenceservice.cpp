#include "qmconference/qmconferenceservice.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "foundation/notification.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmrtc/qmlogging.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingapicontext.h"
#include "qmsdk/qmsdkmeetinghttpapi.h"
#include "qmsdk/qmsdkmeetingwssapi.h"
#include "qmsdk/userpersistentdata.h"

namespace {

constexpr const char* kServiceLog = "QMConferenceService";

// Until the window layer connects its managers: every ask is dropped with a
// line, so a missing window never hides what the engine wanted to show.
class QuietServices : public QMConferenceServices {
 public:
  void showToastDialogWithTitle(const std::string& title, const std::optional<std::string>&,
                                const std::optional<std::string>&,
                                const std::optional<uikit::Color>&,
                                const std::optional<std::string>&,
                                const std::optional<uikit::Color>&,
                                const std::optional<uikit::Color>&,
                                const std::optional<uikit::Color>&, bool, Block, Block,
                                Block) override {
    drop("dialog", title);
  }
  void showPermanentMessageWithType(int64_t type) override {
    drop("permanent message", std::to_string(type));
  }
  void closePermanentMessageWithType(int64_t type) override {
    drop("closing permanent message", std::to_string(type));
  }
  void generateScreenShareMessage(const Feed&) override { drop("toast", "share"); }
  void generateStopShareMessage(const Feed&) override { drop("toast", "stop share"); }
  void generateSpeakerMuteMessage(const Feed&) override { drop("toast", "speaker mute"); }
  void generateSpeakerUnMuteMessage(const Feed&) override { drop("toast", "speaker unmute"); }
  void generateEscMessage(const Feed&) override { drop("toast", "esc"); }
  void generateMeetingMasterChange(const Feed&) override { drop("toast", "host change"); }
  void generateMemberOnlineMessage(const Feed&) override { drop("toast", "online"); }
  void generateMemberOfflineMessage(const Feed&) override { drop("toast", "offline"); }
  void generateAudioMuteMessage(const Feed&) override { drop("toast", "muted"); }
  void generateAudioUnMuteMessage(const Feed&) override { drop("toast", "unmuted"); }
  void generateMeetingCellPhoneOnlineMessage(const Feed&) override {
    drop("toast", "cell phone on");
  }
  void generateMeetingCellPhoneOfflineMessage(const Feed&) override {
    drop("toast", "cell phone off");
  }
  void generateCustomMessage(const std::string& text) override { drop("toast", text); }
  void checkWeakTipsForPublisher(const Feed&, const Feed&) override { drop("weak tip", ""); }
  void showEnterNameDialogWithCompletionHandler(Block) override { drop("enter-name window", ""); }
  void showShareNotifyWindowWithDisplayName(const std::string& name) override {
    drop("share notice", name);
  }
  void closeShareNotifyWindow() override { drop("closing share notice", ""); }
  void showScreenRecordingDialog() override { drop("screen-recording window", ""); }
  void pushInteractionMessage(const QMInteractionMessage& m) override {
    drop("interaction", m.type);
  }
  void pushSubTitle(const nlohmann::json&) override { drop("subtitle", ""); }
  void showCallRoomDialogWithConferenceManager(
      const std::weak_ptr<QMConferenceManagerProtocol>&) override {
    drop("call-room window", "");
  }

 private:
  static void drop(const char* what, const std::string& detail) {
    QMLogWarn(kServiceLog, "no window for the %s %s", what, detail.c_str());
  }
};

std::shared_ptr<QMConferenceServices> quietServices() {
  static const auto quiet = std::make_shared<QuietServices>();
  return quiet;
}

// The host's projector answer as the status record: its screen codes come
// as a JSON array text.
nlohmann::json projectorStatusInfo(const qmnotify::ProjectorStatusPayload& p) {
  nlohmann::json info = nlohmann::json::object();
  if (p.isProjectorWorking) info["isProjectorWorking"] = *p.isProjectorWorking;
  if (p.screenCodeList) {
    info["screenCodeList"] = nlohmann::json::parse(*p.screenCodeList, nullptr, false);
  }
  return info;
}

// NIMBO_CONTENT_HOST ("https://host:port") stands in for the content host:
// `make run` points it at cloudsim's page host.
std::string serviceDefaultPage(const char* path) {
  const char* host = getenv("NIMBO_CONTENT_HOST");
  if (host != nullptr && strncmp(host, "https://", 8) == 0) return std::string(host) + path;
  return std::string(QMConferenceService::kDefaultContentHost) + path;
}

}  // namespace

// What the media framework holds (weakly) in the service's place: the
// service cannot hand out a reference to itself while it is constructed, and
// a call that meets the service's end finds no one instead of half of it.
class QMConferenceService::MediaRelay : public qmrtc::QMRTCMediaConnectionEventDelegate,
                                        public qmrtc::QMRTCMediaStreamDelegate,
                                        public qmrtc::QMRTCCommonWebRtcMsgDelegate {
 public:
  explicit MediaRelay(QMConferenceService* service) : service_(service) {}

  // REQUIRES: the service's destructor; calls under way end first.
  void detach() {
    std::lock_guard<std::mutex> lock(mu_);
    service_ = nullptr;
  }

  void rtcConnection(qmrtc::QMRTCMediaConnection& connection, int event,
                     const qmrtc::QMRTCMediaEventInfo& info) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (service_) service_->rtcConnection(connection, event, info);
  }
  void rtcStream(qmrtc::QMRTCMediaStream& stream, int state, const nlohmann::json& info) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (service_) service_->rtcStream(stream, state, info);
  }
  void IncomingCommonWebRtcMsg(int32_t type) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (service_) service_->IncomingCommonWebRtcMsg(type);
  }
  void didGetRTCLog(const std::string& log) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (service_) service_->didGetRTCLog(log);
  }
  void didGetMediaError(int32_t error, int32_t reason) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (service_) service_->didGetMediaError(error, reason);
  }

 private:
  std::mutex mu_;
  QMConferenceService* service_;
};

QMConferenceService::QMConferenceService(std::shared_ptr<QMSDKMeetingConfigInternal> config,
                                         std::shared_ptr<QMSDKMeetingEventDelegate> delegate)
    : meetingConfig_(std::move(config)), delegate_(std::move(delegate)) {
  if (!meetingConfig_) {
    // A caller's fault; the projection's own configuration stands in.
    QMLogError(kServiceLog, "a meeting without configuration");
  } else {
    meetingConfig_->setSdkVersion(std::string(kSdkVersion));
    QMLGXLogger::sharedInstance().setMeetingConfig(meetingConfig_);
    const bool internal = meetingConfig_->isQenInternal();
    QMClientConfigManager::sharedInstance().setIsStaff(internal);
    if (internal) {
      meetingApi_ = std::make_shared<QMSDKMeetingHTTPApi>();
    } else {
      meetingApi_ = std::make_shared<QMSDKMeetingWSSApi>();
    }
    conferenceId_ = meetingConfig_->meetingUUID();
  }
  initState();
}

QMConferenceService::QMConferenceService(std::optional<std::string> conferenceId, int64_t mode,
                                         bool isReceive, std::optional<std::string> projectId)
    : multiProjectorReceive_(isReceive),
      conferenceMode_(mode),
      conferenceId_(std::move(conferenceId)) {
  multiProjector_.projectId = std::move(projectId);
  initState();
}

void QMConferenceService::initState() {
  services_ = quietServices();
  registry_ = std::make_unique<QMConferenceRegistry>(*this);
  empId_ = UserPersistentData::sharedInstance().readNormalizeWorkId();
  meetingSummaryRtShowUrl_ = serviceDefaultPage(kSummaryRtShowPath);
  meetingWebChatUrl_ = serviceDefaultPage(kWebChatPath);
  qmrtc::QMLoggingSetLoggingHandler(&QMConferenceService::LoggingHandler);
  relay_ = std::make_shared<MediaRelay>(this);
  qmrtc::QMRTCCommonWebRtcMsgManager::sharedInstance().initWithDelegate(
      std::weak_ptr<qmrtc::QMRTCCommonWebRtcMsgDelegate>(relay_));

  if (!meetingConfig_) {
    meetingConfig_ = std::make_shared<QMSDKMeetingConfigInternal>();
    meetingConfig_->setMeetingUUID(conferenceId_);
    meetingConfig_->setIsQenInternal(true);
    meetingConfig_->setSdkVersion(std::string(kSdkVersion));
    // A projection's host passes no credentials: its room channel is on the
    // deployment's meeting domain (a staff channel registers without a
    // token), and its records go out as a meeting's do.
    const std::string domain = QMSDKMeetingApiSettings::current().meetingDomain;
    if (!domain.empty()) meetingConfig_->setMeetingDomain(domain);
    QMLGXLogger::sharedInstance().setMeetingConfig(meetingConfig_);
  }

  // The device manager posts on the main queue, after it chose.
  qmnotify::observe<qmnotify::DeviceChange>(this, [this] { devicesChanged(); });
  // Posts may come from any thread; the state changes on the main queue.
  qmnotify::observe<qmnotify::SystemWillSleep>(
      this, [this] { performOnMain([this] { systemWillSleep(); }); });
  if (meetingConfig_->isQenInternal()) {
    qmnotify::observe<qmnotify::QueryProjectorStatus>(
        this, [this](const qmnotify::ProjectorStatusPayload& p) {
          nlohmann::json info = projectorStatusInfo(p);
          performOnMain([this, info] { queryProjectorStatus(info); });
        });
    qmnotify::observe<qmnotify::StartMeetingNoteBySelf>(
        this, [this] { performOnMain([this] { startMeetingNoteBySelf_ = true; }); });
    qmnotify::observe<qmnotify::StopMeetingNoteAtion>(
        this, [this] { performOnMain([this] { stopMeetingNoteBySelf_ = true; }); });
  }
}

QMConferenceService::~QMConferenceService() {
  stopServiceTimers();
  relay_->detach();
  // The registry reads its host to the end.
  registry_.reset();
  // Waits for deliveries under way, so no handler sees a half-gone service.
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void QMConferenceService::performOnMain(std::function<void()> block) {
  if (!block) return;
  // Always queued, also on the main thread: a call never overtakes one
  // handed over before it.
  QMQueueOnMain(weak_from_this(), [this, block = std::move(block)] {
    if (hasLeft_) {
      QMLogInfo(kServiceLog, "a call after leave is dropped");
      return;
    }
    block();
  });
}

QMSDKApiSuccessBlock QMConferenceService::onMainSuccess(QMSDKApiSuccessBlock handler) {
  if (!handler) return {};
  std::weak_ptr<QMConferenceService> weak = weak_from_this();
  return [weak, handler = std::move(handler)](const std::optional<nlohmann::json>& data) {
    auto self = weak.lock();
    if (!self) return;
    // The hop holds the service while the block runs.
    QMConferenceService* service = self.get();
    self->performOnMain([service, handler, data] {
      if (!service->joinHeldAt("a reply")) handler(data);
    });
  };
}

QMSDKApiFailureBlock QMConferenceService::onMainFailure(QMSDKApiFailureBlock handler) {
  if (!handler) return {};
  std::weak_ptr<QMConferenceService> weak = weak_from_this();
  return [weak, handler = std::move(handler)](const std::optional<std::string>& code,
                                              const std::optional<std::string>& message) {
    auto self = weak.lock();
    if (!self) return;
    QMConferenceService* service = self.get();
    self->performOnMain([service, handler, code, message] {
      if (!service->joinHeldAt("a failure")) handler(code, message);
    });
  };
}

void QMConferenceService::LoggingHandler(int level, const std::string& message) {
  unsigned int to = 0;
  switch (level) {
    case qmrtc::kQMLoggingLevelVerbose:
    case qmrtc::kQMLoggingLevelInfo:
    case qmrtc::kQMLoggingLevelWarning:
      to = kQMSDKLogLevelInfo;
      break;
    case qmrtc::kQMLoggingLevelError:
      to = kQMSDKLogLevelError;
      break;
    case qmrtc::kQMLoggingLevelDebug:
      to = kQMSDKLogLevelDebug;
      break;
    default:
      return;
  }
  QMLog(to, kMediaLogTag, "%s", message.c_str());
}

QMConferenceServices& QMConferenceService::services() const { return *services_; }

void QMConferenceService::setServices(std::shared_ptr<QMConferenceServices> services) {
  services_ = services ? std::move(services) : quietServices();
}

void QMConferenceService::dropDefaultContentPages() {
  // Without a client configuration nothing says the built-in host serves
  // this deployment; a page of NIMBO_CONTENT_HOST stays.
  const std::string builtIn = std::string(kDefaultContentHost) + "/";
  for (std::optional<std::string>* page : {&meetingWebChatUrl_, &meetingSummaryRtShowUrl_}) {
    if (*page && (*page)->rfind(builtIn, 0) == 0) {
      QMLogInfo(kServiceLog, "no client configuration: %s not loaded", (*page)->c_str());
      page->reset();
    }
  }
}

void QMConferenceService::didGetConferenceSignalChannelOpenState(bool open) {
  performOnMain([this, open] { signalChannelOpenStateOnMain(open); });
}

void QMConferenceService::didGetError(int64_t code) {
  performOnMain([this, code] { signalErrorOnMain(code); });
}

void QMConferenceService::handleQenmeetingSignalingMessage(const QMSignalingMessage& message) {
  performOnMain([this, message] { signalingMessageOnMain(message); });
}

void QMConferenceService::handleQenmeetingRequestMessage(const QMSDKApiChannelResponse& request) {
  performOnMain([this, request] { requestMessageOnMain(request); });
}

void QMConferenceService::signalingMessageOnMain(const QMSignalingMessage& message) {
  dispatchSignalingMessage(message);
}

void QMConferenceService::requestMessageOnMain(const QMSDKApiChannelResponse& request) {
  dispatchRequestMessage(request);
}

std::weak_ptr<QMConferenceManagerProtocol> QMConferenceService::conferenceManager() const {
  // Empty while the service is being made (feeds come later).
  return const_cast<QMConferenceService*>(this)->weak_from_this();
}

void QMConferenceService::enableHDVideo(const Feed& feed) {
  if (!feed || !mediaConnection_) return;
  feed->isReceiveVideoByClient = true;
  mediaConnection_->enableHDVideo(feed->uuid);
}

std::weak_ptr<qmrtc::QMRTCMediaConnectionEventDelegate> QMConferenceService::mediaEventDelegate()
    const {
  return relay_;
}

std::weak_ptr<qmrtc::QMRTCMediaStreamDelegate> QMConferenceService::mediaStreamDelegate() const {
  return relay_;
}

void QMConferenceService::rtcConnection(qmrtc::QMRTCMediaConnection& connection, int event,
                                        const qmrtc::QMRTCMediaEventInfo& info) {
  // Held by the hop: the connection may be let go meanwhile on the main queue.
  std::shared_ptr<qmrtc::QMRTCMediaConnection> held = connection.weak_from_this().lock();
  performOnMain([this, held, event, info] { mediaEventOnMain(held, event, info); });
}

void QMConferenceService::rtcStream(qmrtc::QMRTCMediaStream& stream, int state,
                                    const nlohmann::json& info) {
  std::shared_ptr<qmrtc::QMRTCMediaStream> held = stream.weak_from_this().lock();
  performOnMain([this, held, state, info] { streamStateOnMain(held, state, info); });
}

void QMConferenceService::IncomingCommonWebRtcMsg(int32_t type) {
  performOnMain([this, type] { commonMessageOnMain(type); });
}

void QMConferenceService::didGetMediaError(int32_t error, int32_t reason) {
  performOnMain([this, error, reason] { mediaErrorOnMain(error, reason); });
}

void QMConferenceService::changeAudioInputDevice(const Device& device) {
  if (mediaConnection_) mediaConnection_->changeAudioInputDevice(device.deviceId);
}

void QMConferenceService::changeAudioOutputDevice(const Device& device) {
  if (mediaConnection_) mediaConnection_->changeAudioOutputDevice(device.deviceId);
}

void QMConferenceService::changeVideoInputDevice(const Device& device) {
  if (!mediaConnection_) return;
  mediaConnection_->changeVideoInputDevice(device.deviceId, kSwitchedCameraWidth,
                                           kSwitchedCameraHeight);
  qmnotify::post<qmnotify::ChangeVideoDevice>(this);
}

void QMConferenceService::switchSpeaker(bool open) {
  setIsSpeakerOpen(open);
  muteSpeaker(!open);
}

void QMConferenceService::multiProjectorAudioMeetingOpened() {
  setIsOpenAudioMeetingForMultiProjector(true);
  qmnotify::post<qmnotify::OpenAudioMeetingForMultiProjector>();
}

void QMConferenceService::changeMeetingPrivilege(bool QMSDKMeetingPrivilege::*flag, bool value) {
  if (flag == nullptr) return;
  if (!meetingPrivilege_) meetingPrivilege_ = std::make_shared<QMSDKMeetingPrivilege>();
  (*meetingPrivilege_).*flag = value;
}

std::shared_ptr<QMConferenceManagerProtocol> QMMakeConferenceService(
    std::shared_ptr<QMSDKMeetingConfigInternal> config,
    std::shared_ptr<QMSDKMeetingEventDelegate> delegate,
    std::shared_ptr<QMConferenceServices> services) {
  auto service = std::make_shared<QMConferenceService>(std::move(config), std::move(delegate));
  service->setServices(std::move(services));
  return service;
}

std::shared_ptr<QMConferenceManagerProtocol> QMMakeProjectionService(
    std::optional<std::string> conferenceId, int64_t mode, bool isReceive,
    std::optional<std::string> projectId) {
  return std::make_shared<QMConferenceService>(std::move(conferenceId), mode, isReceive,
                                               std::move(projectId));
}
