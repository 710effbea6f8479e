// The join road: from joinMeeting through the client configuration, the ICE
// servers, the TURN probe and the meeting information to the media
// connection, its enter time-out and the publisher's audio watchdog; the
// capture permissions on Linux; and refresh, which runs the road again.
//
// Every reply and callback hops to the main queue before it touches state
// (performOnMain / onMainSuccess), so the road's fields have one owner.
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "qmconference/qmconferenceitemmodel.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmdevicemanager.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmrtc/qmrtccommonwebrtcmsgmanager.h"
#include "qmrtc/qmrtcmediadevicemanager.h"
#include "qmrtc/qmrtcmedialocalturndetect.h"
#include "qmrtc/qmrtcmediasettingstore.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmconferencesignalchannel.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmrandom.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetinghttpapi.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/userpersistentdata.h"

// qmscreenrecordingportal.cpp
bool QMScreenCastPortalAllowsMonitors();

// The rows below are no members; the service lets them write its state.
struct QMClientConfigRules {
  static void offerBackgroundBlur(QMConferenceService& s, bool offered) {
    s.setIsShowBackgroundBlur(offered);
  }
};

namespace {

using nlohmann::json;

constexpr const char* kJoinLog = "QMConferenceService";
// The meeting signalling channel of a meeting domain.
std::string channelAddress(const std::string& domain) {
  // Scheme and path are added here, so the domain must come bare, without a scheme or a trailing
  // slash.
  return "wss://" + domain + "/qencloudmeeting/websocket/channelwithauth";
}
constexpr double kHeartBeat = 30.0;
// The number of entries iceDetection() keeps from each of its two lists.
constexpr size_t kDetectionKept = 3;
// memberUUid() drops one entry when the list is longer than this and then appends one: 51 entries
// become 50 and then 51 again, so the list it writes stays at 51.
constexpr size_t kStoredMeetingsBeforeDrop = 50;
// Both limits count consecutive samples from the publish observer, not seconds.
constexpr int kSilentLevelSamples = 20;
constexpr int kUnchangedPacketSamples = 10;
// The failure code of a meeting information the road cannot enter with.
constexpr const char* kUnusableInfoCode = "SERVER_UNAVLIABLE";

std::string text(const std::string& key) { return QMBundleText(key); }

// Numbers pass too, so a switch sent as 0 or 1 is accepted. Rows use this test to leave a setting
// alone when its key is missing or holds text.
bool isBool(const json& v) { return v.is_boolean() || v.is_number(); }
// Text is false here, even "true" or "1"; so is null, which means a missing key reads as switched
// off.
bool asBool(const json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  return false;
}
int asInt(const json& v) {
  if (!v.is_number()) return 0;
  const double d = v.get<double>();
  // Converting a double outside int is undefined, so such values become 0. The negated form also
  // catches NaN, for which both comparisons fail. Example: 3.9 gives 3, and 3000000000 gives 0.
  if (!(d > -2147483648.0 && d < 2147483648.0)) return 0;
  return static_cast<int>(d);
}
// The value at key of a dictionary; null for anything else.
const json& member(const json& dict, const char* key) {
  static const json kNull;
  if (!dict.is_object()) return kNull;
  auto it = dict.find(key);
  return it == dict.end() ? kNull : *it;
}
// Null becomes the text "(null)", so callers for whom absence matters, such as the empId in
// meetingInfoArrived(), test is_null() first. A number 42 becomes "42".
std::string textOf(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
  if (v.is_null()) return "(null)";
  return v.dump();
}
// Unlike textOf(), this does not convert: a number yields the fallback.
std::string stringOr(const json& v, const std::string& fallback = "") {
  return v.is_string() ? v.get<std::string>() : fallback;
}
bool nonZero(const json& v) { return v.is_number() && v.get<double>() != 0; }

enum class Scope { kAll, kInternalOnly };

// The client configuration's keys, in the order they are read.
struct ClientConfigRow {
  const char* key;
  Scope scope;
  // Gets the whole reply besides its own value, for rows that read a companion key such as
  // screenShareBottomKbps. value is null when the reply lacks the key.
  void (*apply)(QMConferenceService& s, const json& reply, const json& value);
};

qmrtc::QMRTCMediaSettingStore& store() { return qmrtc::QMRTCMediaSettingStore::sharedInstance(); }

// applyClientConfig() runs the rows from top to bottom, and also for keys the reply lacks. Two
// rows write values to the store that earlier rows have set on the service, so their position
// matters: beautifierNotSupported stores howlingSuppression, and macMicVolume stores the three
// howling counts. A new row must cope with a null value.
const ClientConfigRow kClientConfigRows[] = {
    {"showRate", Scope::kInternalOnly,
     [](QMConferenceService& s, const json&, const json& v) { s.setIsShowRate(asBool(v)); }},
    {"rateUrl", Scope::kInternalOnly,
     [](QMConferenceService& s, const json&, const json& v) {
       if (v.is_string()) s.setMeetingRateUrl(v.get<std::string>());
     }},
    {"summaryRtShowUrl", Scope::kInternalOnly,
     [](QMConferenceService& s, const json&, const json& v) {
       if (v.is_string()) s.setMeetingSummaryRtShowUrl(v.get<std::string>());
     }},
    {"meetingChatUrl", Scope::kAll,
     [](QMConferenceService& s, const json&, const json& v) {
       if (v.is_string()) s.setMeetingWebChatUrl(v.get<std::string>());
     }},
    {"macUseH264HwDecoder", Scope::kAll,
     [](QMConferenceService& s, const json&, const json& v) {
       // The service and the store change together or not at all.
       if (!isBool(v)) return;
       s.setMacUseH264HwDecoder(asBool(v));
       store().setDefaultsForVideoMacUseH264HwDecoder(s.macUseH264HwDecoder());
     }},
    {"howlingSuppression", Scope::kAll,
     [](QMConferenceService& s, const json&, const json& v) {
       if (isBool(v)) s.setHowlingSuppression(asBool(v));
     }},
    {"beautifierNotSupported", Scope::kAll,
     [](QMConferenceService& s, const json&, const json& v) {
       // A missing key clears the list, which checkBeautyIsAvailable() then treats as no list at
       // all.
       s.setBeautifierNotSupportedString(v.is_string() ? std::optional<std::string>(v)
                                                       : std::nullopt);
       // Runs whatever the type of v, with the value the howlingSuppression row has just set or
       // left.
       store().setDefaultsForHowlingSuppression(s.howlingSuppression());
     }},
    {"enableScreenShareBwe", Scope::kAll,
     [](QMConferenceService&, const json& reply, const json& v) {
       // Can switch the feature on but not off: a false or missing value leaves the store as it
       // was. The bottom rate is written only together with the switch.
       if (!asBool(v)) return;
       store().setDefaultsForScreenShareBwe(true);
       const json& kbps = member(reply, "screenShareBottomKbps");
       if (!kbps.is_null()) store().setDefaultsForScreenShareBottomKbps(asInt(kbps));
     }},
    {"audioAec3", Scope::kAll,
     [](QMConferenceService&, const json&, const json& v) {
       if (isBool(v)) store().setDefaultsForAudioAec3(asBool(v));
     }},
    {"enableWebrtcLgxLog", Scope::kAll,
     [](QMConferenceService&, const json& reply, const json& v) {
       if (!asBool(v)) return;
       // A missing or non-numeric webrtcLgxLogMaxBytes arrives here as 0.
       qmrtc::QMRTCCommonWebRtcMsgManager::sharedInstance().startRTCLogWithMaxBytes(
           asInt(member(reply, "webrtcLgxLogMaxBytes")));
     }},
    {"audioOpusPacketLostSwitch", Scope::kAll,
     [](QMConferenceService&, const json& reply, const json& v) {
       const json& up = member(reply, "opusPacketLostUp");
       // Needs both the switch and a numeric opusPacketLostUp; with either missing nothing is
       // stored.
       if (asBool(v) && up.is_number()) store().setDefaultsForOpusPacketLostUp(up.get<double>());
     }},
    {"backgroundBlurSupported", Scope::kAll,
     [](QMConferenceService& s, const json&, const json& v) {
       QMClientConfigRules::offerBackgroundBlur(s, asBool(v));
       // What is stored is the offer combined with this computer's support flag, read after the
       // offer was applied in the line above.
       store().setDefaultsForLoadingBackgroundBlur(s.audioVideo().isShowBackgroundBlur &&
                                                   s.audioVideo().isSupportBackgroundBlur);
     }},
    {"ajbMaxPackets", Scope::kAll,
     [](QMConferenceService&, const json&, const json& v) {
       if (!v.is_null()) store().setDefaultsForNetEqMaxPackets(asInt(v));
     }},
    {"autoSwitchBlueToothDeviceForMac", Scope::kAll,
     [](QMConferenceService& s, const json&, const json& v) {
       if (isBool(v)) s.setAutoSwitchBlueToothDeviceForMac(asBool(v));
     }},
    {"enableCloseVideo", Scope::kAll,
     [](QMConferenceService&, const json&, const json& v) {
       if (isBool(v)) store().setDefaultsForEnableCloseVideo(asBool(v));
     }},
    {"howlingDetectionCount", Scope::kAll,
     [](QMConferenceService& s, const json&, const json& v) {
       if (v.is_number()) s.setHowingDetectionCount(asInt(v));
     }},
    {"howlingMsgCount", Scope::kAll,
     [](QMConferenceService& s, const json&, const json& v) {
       if (v.is_number()) s.setHowingMsgCount(asInt(v));
     }},
    {"howlingSuppressionCount", Scope::kAll,
     [](QMConferenceService& s, const json&, const json& v) {
       if (v.is_number()) s.setHowingSuppressionCount(asInt(v));
     }},
    {"macMicVolume", Scope::kAll,
     [](QMConferenceService& s, const json&, const json& v) {
       if (v.is_number()) s.setMacMicVolume(asInt(v));
       // Outside the number test, so the store gets the current values even when the reply has no
       // macMicVolume. The count rows above must have run by then.
       store().setDefaultsForHowingDetectionCount(s.howingDetectionCount());
       store().setDefaultsForHowingMsgCount(s.howingMsgCount());
       store().setDefaultsForHowingSuppressionCount(s.howingSuppressionCount());
       store().setDefaultsForMacMicVolume(s.macMicVolume());
     }},
};

struct FailureRow {
  const char* code;
  const char* key;
};
// Several codes share one text key. A code that is not listed, or no code at all, ends at
// kOtherFailureKey.
const FailureRow kMeetingInfoFailures[] = {
    {"11002", "ERROR_MEETING_NOT_FOUND"}, {"91214", "ERROR_MEETING_NOT_FOUND"},
    {"10000", "ERROR_MEETING_ENDED"},     {"11001", "ERROR_MEETING_PARAM_INVALID"},
    {"11003", "ERROR_MEETING_RTC_TOKEN"}, {"-1001", "NO_NETWEAK_TIPS"},
    {"-1009", "NO_NETWEAK_TIPS"},
};
constexpr const char* kOtherFailureKey = "SERVER_UNAVLIABLE";

// The same two codes lead to NO_NETWEAK_TIPS in kMeetingInfoFailures; keep the two places in step.
bool networkDownCode(const std::optional<std::string>& code) {
  return code && (*code == "-1001" || *code == "-1009");
}

std::mutex gProbeMu;
// The probe is a function-local static, so it exists on first use whatever the order of static
// initialisation. Callers must hold gProbeMu.
std::function<bool()>& screenProbe() {
  static std::function<bool()> probe;
  return probe;
}

bool defaultScreenRecording() {
  // X11 lets any client read the screen; Wayland asks the portal.
  const char* session = std::getenv("XDG_SESSION_TYPE");
  // Either sign is enough for Wayland. An empty WAYLAND_DISPLAY counts as not set.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool isWayland =
      (session && std::string(session) == "wayland") || (wayland && *wayland);
  // The short-circuit keeps the portal from being asked in an X11 session.
  return !isWayland || QMScreenCastPortalAllowsMonitors();
}

}  // namespace

size_t QMConferenceService::clientConfigKeyCount() {
  return sizeof(kClientConfigRows) / sizeof(kClientConfigRows[0]);
}

// --- Permissions ---------------------------------------------------------

QMConferenceService::CapturePermission QMConferenceService::DefaultCapturePermission() {
  CapturePermission p;
  // 3 is what checkCapturePermission() takes as granted and 0 is what makes it ask, so with these
  // defaults the ask function below is not reached.
  p.status = [](int32_t) { return 3; };
  p.ask = [](int32_t, std::function<void(bool)> answer) { answer(true); };
  return p;
}

void QMConferenceService::setCapturePermission(CapturePermission permission) {
  capturePermission_ = std::move(permission);
}

void QMConferenceService::setScreenRecordingProbe(std::function<bool()> probe) {
  std::lock_guard<std::mutex> lock(gProbeMu);
  screenProbe() = std::move(probe);
}

bool QMConferenceService::isValidToVisitScreenRecording() {
  // The probe is copied under the lock and called after its release, so a slow probe blocks nobody
  // and one that sets a new probe does not deadlock. An empty probe falls back to the session
  // check.
  std::function<bool()> probe;
  {
    std::lock_guard<std::mutex> lock(gProbeMu);
    probe = screenProbe();
  }
  return probe ? probe() : defaultScreenRecording();
}

// Start of the permission chain: microphone, then the camera for a video meeting, then
// startConnection(). A refusal on the way hangs up instead.
void QMConferenceService::isValidToVisitMicroPhone() {
  checkCapturePermission(qmrtc::kQMRTCMediaDeviceAudioInput, "audio", "audio");
}

void QMConferenceService::isValidToVisitCamera() {
  const int32_t type = qmrtc::kQMRTCMediaDeviceCamera;
  // In an audio meeting, or on a computer without a camera, there is nothing to ask for, so the
  // chain goes straight to the connection.
  if (!isVideoMeeting_ ||
      qmrtc::QMRTCMediaDeviceManager::sharedInstance().getDeviceByType(type).empty()) {
    startConnection();
    return;
  }
  checkCapturePermission(type, "Video", "video");
}

// Reads the status and acts on it at once, unless it is 0: then the person is asked and the road
// waits for the answer. lineName goes to the log and device to the monitor record.
void QMConferenceService::checkCapturePermission(int32_t type, const char* lineName,
                                                 const char* device) {
  if (!capturePermission_.status) capturePermission_ = DefaultCapturePermission();
  const int status = capturePermission_.status(type);
  QMLogInfo(kJoinLog, "%s status : %d", lineName, status);
  QMLGXLogger::sharedInstance().commitMonitorLevel(
      3, 2, {{"value", "mediaAuthorization"}, {"device", device}, {"status", status}});
  // With status 0 and no ask function set, the code falls through and counts as not granted.
  if (status == 0 && capturePermission_.ask) {
    std::weak_ptr<QMConferenceService> weak = weak_from_this();
    // The answer can come much later and from another thread, so the service is held weakly and
    // the rest runs on the main queue.
    capturePermission_.ask(type, [weak, type](bool granted) {
      // The answer may come after the service left: it is dropped then.
      if (auto self = weak.lock()) {
        self->performOnMain([self, granted, type] { self->afterPermission(granted, type); });
      } else {
        QMLogInfo(kJoinLog, "permission answer after the service left");
      }
    });
    return;
  }
  // 3 is the one status that passes; 1, 2 or an unknown number lead to the hang-up.
  afterPermission(status == 3, type);
}

void QMConferenceService::afterPermission(bool granted, int32_t type) {
  const bool audio = type == qmrtc::kQMRTCMediaDeviceAudioInput;
  // The person may have left while the question was open; going on would build a connection for a
  // meeting already given up.
  if (stage_.isLeavingRoomBySelf) {
    QMLogInfo(kJoinLog, "permission answer while leaving");
    return;
  }
  if (!granted) {
    // Restricted, denied, refused, and any status we do not know.
    QMLogInfo(kJoinLog, "-- not granted");
    hangupWithReason(audio ? kLeaveReasonMicrophoneDenied : kLeaveReasonCameraDenied);
    return;
  }
  QMLogInfo(kJoinLog, "-- Authorized");
  // A granted microphone in a video meeting is half the way: the camera is checked next, and its
  // answer comes back here with audio false.
  if (audio && isVideoMeeting_) {
    isValidToVisitCamera();
  } else {
    startConnection();
  }
}

// --- The road ------------------------------------------------------------

void QMConferenceService::join() {
  // The projection's entry: the HTTP API offers its requests.
  if (!meetingApi_) meetingApi_ = std::make_shared<QMSDKMeetingHTTPApi>();
  joinMeeting();
}

// An internal meeting goes on to getConfig() at once and gets its channel later, in
// handleEnterMeeting(). An external one opens the signalling channel first, and the road continues
// when the channel has registered. refresh() comes through here too, without arming the time-out.
void QMConferenceService::joinMeeting() {
  // Armed here too, so a request that never returns still ends the join.
  if (!isRefreshStage_) startEnterTimeoutCheck();
  if (!meetingApi_) {
    QMLogError(kJoinLog, "a join without meeting API");
    return;
  }
  if (meetingConfig_->isQenInternal()) {
    getConfig();
    return;
  }
  signalingChannel_ = std::make_shared<QMConferenceSignalChannel>(
      channelAddress(meetingConfig_->meetingDomain().value_or("")), meetingConfig_, kHeartBeat,
      std::weak_ptr<QMConferenceSignalChannelDelegate>(weak_from_this()));
  meetingApi_->setConferenceChannel(signalingChannel_);
  std::weak_ptr<QMConferenceService> weak = weak_from_this();
  // Set before startSignaling(), so a quick registration finds it in place. The service owns the
  // channel, and the channel holds this block; a strong pointer in it would be an ownership cycle.
  signalingChannel_->setRegisterBlock([weak] {
    if (auto self = weak.lock()) self->performOnMain([self] { self->getConfig(); });
  });
  signalingChannel_->startSignaling();
}

// Sends the client configuration request and, for a meeting, the switch configuration and the
// dial-in list. The configuration reply carries the road on; the other two just set state, so
// their failure does not stop the join.
void QMConferenceService::getConfig() {
  if (joinHeldAt("getConfig")) return;
  startEnterTimer_ = datetime::now();
  if (conferenceMode_ == 0) {
    QMLGXLogger::sharedInstance().setLogModule("conference");
    QMMessageMode::sharedInstance().setLogModuleFlag(true);
  } else {
    QMLGXLogger::sharedInstance().setLogModule("projector");
    QMMessageMode::sharedInstance().setLogModuleFlag(false);
    // Only a sending projection tags its records with the project id; a receiving one does not.
    if (!multiProjectorReceive_)
      QMLGXLogger::sharedInstance().setProjectId(multiProjector_.projectId.value_or(""));
  }
  QMLogInfo(kJoinLog, "enter conference:%s", conferenceId_.value_or("").c_str());

  std::weak_ptr<QMConferenceService> weak = weak_from_this();
  auto api = meetingApi_;
  auto config = meetingConfig_;
  const bool meeting = conferenceMode_ == 0;
  auto onSwitch = onMainSuccess([weak](const std::optional<json>& data) {
    auto self = weak.lock();
    if (!self || !data) return;
    const json& v = member(*data, "meeting_transcription");
    // A reply without the key leaves the summary setting as it was, while a failed request
    // switches it off.
    if (!v.is_null()) self->setIsShowMeetingSummaryModule(asBool(v));
  });
  auto onSwitchFail = onMainFailure([weak](const std::optional<std::string>&,
                                           const std::optional<std::string>& message) {
    QMLogWarn(kJoinLog, "getSwitchConfig error %s", message.value_or("").c_str());
    if (auto self = weak.lock()) self->setIsShowMeetingSummaryModule(false);
  });
  auto onConfig = onMainSuccess([weak](const std::optional<json>& data) {
    if (auto self = weak.lock()) {
      self->applyClientConfig(data.value_or(json::object()));
      self->enterIceStage();
    }
  });
  auto onConfigFail = onMainFailure(
      [weak](const std::optional<std::string>& code, const std::optional<std::string>& message) {
        if (auto self = weak.lock()) self->clientConfigFailed(code, message);
      });
  auto onDialIn = onMainSuccess([weak](const std::optional<json>& data) {
    if (auto self = weak.lock()) self->phoneDialInList_ = data;
  });
  auto onDialInFail = onMainFailure([](const std::optional<std::string>&,
                                       const std::optional<std::string>&) {
    QMLogWarn(kJoinLog, "getCallInNumberByLetter error");
  });
  // The block copies the shared pointers api and config, which keeps the raw config.get() pointers
  // valid while it runs, even if the service goes away meanwhile.
  QMPerformBlockOnConcurrentQueue([=] {
    if (meeting) api->getClientSwitchConfigWithConfig(config.get(), onSwitch, onSwitchFail);
    api->getClientConfigWithConfig(config.get(), onConfig, onConfigFail);
    if (meeting) api->getCallInNumberByLetterWithSuccessBlock(onDialIn, onDialInFail);
  });
}

// A projection reads four keys of its own and returns, so the table below belongs to meetings. A
// missing projection key keeps the current value.
void QMConferenceService::applyClientConfig(const json& reply) {
  if (conferenceMode_ != 0) {
    const json& pace = member(reply, "kMultiScreenPaceMultiplier");
    if (!pace.is_null()) kMultiScreenPaceMultiplier_ = asInt(pace);
    const json& sync = member(reply, "disableAvSync");
    if (!sync.is_null()) disableAvSyncForMultiProjector_ = asBool(sync);
    const json& fps = member(reply, "multiScreenFps");
    if (!fps.is_null()) multiScreenFps_ = asInt(fps);
    const json& late = member(reply, "prefersLateDecoding");
    if (!late.is_null()) prefersLateDecodingForMultiProjector_ = asBool(late);
    return;
  }
  if (!reply.is_object()) QMLogWarn(kJoinLog, "client configuration of the wrong kind");
  QMLogInfo(kJoinLog, "clientConfig: %s", reply.dump().c_str());
  const bool internal = meetingConfig_->isQenInternal();
  // A reply that is no object still runs the rows, with null for each value, because member()
  // returns null for it.
  for (const ClientConfigRow& row : kClientConfigRows) {
    if (row.scope == Scope::kInternalOnly && !internal) continue;
    row.apply(*this, reply, member(reply, row.key));
  }
}

// A failed configuration is not fatal as a rule: the join goes on with the values it has. The
// exception is code "91212" for an external user, which shows the server's message and ends with
// error 2 once the dialog is answered.
void QMConferenceService::clientConfigFailed(const std::optional<std::string>& code,
                                             const std::optional<std::string>& message) {
  QMLogWarn(kJoinLog, "getClientConfig error");
  dropDefaultContentPages();
  if (!meetingConfig_->isQenInternal() && code && *code == "91212") {
    std::weak_ptr<QMConferenceService> weak = weak_from_this();
    const std::optional<std::string> reason = message;
    services().showToastDialogWithTitle(
        message.value_or(""), std::nullopt, text("LEAVE_ROOM_BY_KICK_TOAST_KNOW"), std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
        [weak, reason] {
          if (auto self = weak.lock()) {
            if (auto d = self->delegate_) d->onError(2, reason);
          }
        },
        {}, {});
    return;
  }
  enterIceStage();
}

// In an internal meeting somebody who is not staff and has no stored name must enter one first.
// The road stands still until the dialog completes and then goes on as for the others.
void QMConferenceService::enterIceStage() {
  const std::optional<std::string> names = UserPersistentData::sharedInstance().readQenNames();
  if (meetingConfig_->isQenInternal() && !QMClientConfigManager::sharedInstance().isStaff() &&
      (!names || names->empty())) {
    std::weak_ptr<QMConferenceService> weak = weak_from_this();
    services().showEnterNameDialogWithCompletionHandler([weak] {
      if (auto self = weak.lock()) self->performOnMain([self] { self->getIceServerList(); });
    });
    return;
  }
  getIceServerList();
}

// The server list here serves the TURN probe, which is optional: on failure the road skips it and
// asks for the meeting information without a detection.
void QMConferenceService::getIceServerList() {
  std::weak_ptr<QMConferenceService> weak = weak_from_this();
  meetingApi_->getIceServerListWithConfig(
      meetingConfig_.get(), onMainSuccess([weak](const std::optional<json>& data) {
        if (auto self = weak.lock()) self->localTurnServerDetect(data.value_or(json()));
      }),
      onMainFailure([weak](const std::optional<std::string>&, const std::optional<std::string>&) {
        if (auto self = weak.lock()) self->getMeetingInfo(std::nullopt);
      }));
}

// Trims both lists to kDetectionKept and leaves out a key whose list is empty or no array.
// Example: five addresses and no round-trip times give an object with publicIp of three entries
// and no iceRtt.
json QMConferenceService::iceDetection(const json& publicIps, const json& rtts) {
  json out = json::object();
  auto firstThree = [](const json& list) {
    json kept = json::array();
    if (!list.is_array()) return kept;
    for (size_t i = 0; i < list.size() && i < kDetectionKept; ++i) kept.push_back(list[i]);
    return kept;
  };
  const json ips = firstThree(publicIps);
  const json times = firstThree(rtts);
  if (!ips.empty()) out["publicIp"] = ips;
  if (!times.empty()) out["iceRtt"] = times;
  return out;
}

// Runs the probe and passes its result to getMeetingInfo(). If the probe cannot start, the road
// goes on directly without a detection, so the join does not depend on it.
void QMConferenceService::localTurnServerDetect(const json& iceReply) {
  if (iceReply.is_null()) QMLogWarn(kJoinLog, "an empty ICE server list");
  mediaServerLocalDetect_ = std::make_shared<qmrtc::QMRTCMediaLocalTurnDetect>();
  std::weak_ptr<QMConferenceService> weak = weak_from_this();
  const bool started = mediaServerLocalDetect_->detectLocalTurnServerWithIceServices(
      iceReply, [weak](const json& publicIps, const json& rtts, const std::string& localIp) {
        auto self = weak.lock();
        if (!self) return;
        // The check comes before publicIps[0]: a probe may end without a public address, and the
        // logger then keeps the one it had.
        if (publicIps.is_array() && !publicIps.empty()) {
          QMLGXLogger::sharedInstance().setSrflxIp(stringOr(member(publicIps[0], "ip")));
        }
        QMLGXLogger::sharedInstance().setLocalIp(localIp);
        json detection = {{"iceDetection", iceDetection(publicIps, rtts)}};
        // The hop also keeps the probe from being destroyed inside its own callback, since the
        // reset below releases the service's reference to it.
        self->performOnMain([self, detection] {
          // Done: its thread ends with it.
          self->mediaServerLocalDetect_.reset();
          self->getMeetingInfo(detection);
        });
      });
  if (!started) getMeetingInfo(std::nullopt);
}

// Gives a guest the same member id on every return to a meeting. A stored entry for this
// conferenceId_ wins over the current uuid_; without one an existing uuid_ is kept, and only an
// empty one leads to a new id that is stored.
void QMConferenceService::memberUUid() {
  auto& data = UserPersistentData::sharedInstance();
  const std::optional<json> stored = data.readClientMeetingInfo();
  const std::string conference = conferenceId_.value_or("");
  if (stored && stored->is_array()) {
    for (const json& entry : *stored) {
      // The fallback "\x01" stands for an entry without a meetingUUID. With "" instead, such an
      // entry would match a join whose conferenceId_ is missing and lend it a foreign member id.
      if (stringOr(member(entry, "meetingUUID"), "\x01") == conference) {
        const json& m = member(entry, "memberUUID");
        if (m.is_string()) uuid_ = m.get<std::string>();
        break;
      }
    }
  }
  if (!uuid_ || uuid_->empty()) {
    uuid_ = createUUID();
    json list = stored && stored->is_array() ? *stored : json::array();
    // New entries go to the end, so the first one is the oldest.
    if (list.size() > kStoredMeetingsBeforeDrop) list.erase(list.begin());
    list.push_back({{"meetingUUID", conference}, {"memberUUID", *uuid_}});
    data.writeClientMeetingInfo(list);
  }
  meetingConfig_->setMemberUUID(uuid_);
}

// Asks for the meeting information, with the probe's result when there is one. Only a guest of an
// internal meeting chooses a member id beforehand; in every case meetingInfoArrived() then takes
// over the id in the reply.
void QMConferenceService::getMeetingInfo(const std::optional<json>& detection) {
  if (joinHeldAt("getMeetingInfo")) return;
  QMLogInfo(kJoinLog, "iceServerForDetect:%s", detection ? detection->dump().c_str() : "(null)");
  if (!QMClientConfigManager::sharedInstance().isStaff() && meetingConfig_->isQenInternal()) {
    memberUUid();
  }
  std::weak_ptr<QMConferenceService> weak = weak_from_this();
  meetingApi_->getMeetingInfoWithConfig(
      meetingConfig_.get(), detection, std::nullopt,
      onMainSuccess([weak](const std::optional<json>& data) {
        if (auto self = weak.lock()) self->meetingInfoArrived(data.value_or(json()));
      }),
      onMainFailure(
          [weak](const std::optional<std::string>& code, const std::optional<std::string>& msg) {
            if (auto self = weak.lock()) self->meetingInfoFailed(code, msg);
          }));
}

// Checks what initRtcWsRegInfo(), buildConnectionParam() and the lookup of the publisher rely on:
// an array of servers, which may be empty, a room id as text or number, a zone, and a non-empty
// member id. Returns nullopt when the road can go on.
std::optional<std::string> QMConferenceService::meetingInfoProblem(const json& info) {
  const json& ice = member(info, "iceServers");
  const json& room = member(info, "roomid");
  const json& zone = member(info, "rtcZone");
  const json& memberUuid = member(member(info, "memberInfo"), "memberUUID");
  if (!ice.is_array() || !(room.is_string() || room.is_number()) || zone.is_null() ||
      !memberUuid.is_string() || memberUuid.get<std::string>().empty()) {
    return std::string(kUnusableInfoCode);
  }
  return std::nullopt;
}

// Example: "11002" gives ERROR_MEETING_NOT_FOUND. The code from meetingInfoProblem() has no row
// and so gets the general key, like an unknown or missing code.
const char* QMConferenceService::meetingInfoFailureKey(const std::optional<std::string>& code) {
  if (code) {
    for (const FailureRow& row : kMeetingInfoFailures) {
      if (*code == row.code) return row.key;
    }
  }
  return kOtherFailureKey;
}

// Takes over the reply in an order that later steps need: ids into the configuration, then
// privileges and the masters, then the mixing flag and the summary, and last handleEnterMeeting(),
// which reads all of these. An unusable reply is handled as a failed request.
void QMConferenceService::meetingInfoArrived(const json& info) {
  if (std::optional<std::string> problem = meetingInfoProblem(info)) {
    QMLogWarn(kJoinLog, "meeting information without what the media connection needs");
    meetingInfoFailed(problem, std::nullopt);
    return;
  }
  appointmentId_ = textOf(member(info, "roomid"));
  iceServers_ = member(info, "iceServers");
  QMLogInfo(kJoinLog, "iceServerForServer:%s", iceServers_->dump().c_str());
  const json& ws = member(info, "rtcserverWsUrl");
  rtcServerWsUrl_ = ws.is_string() ? std::optional<std::string>(ws) : std::nullopt;

  const json& memberInfo = member(info, "memberInfo");
  const json& emp = member(memberInfo, "empId");
  // textOf() would turn a missing empId into the text "(null)", which could then be compared and
  // sent as an id.
  empId_ = emp.is_null() ? std::nullopt : std::optional<std::string>(textOf(emp));
  uuid_ = stringOr(member(memberInfo, "memberUUID"));
  meetingConfig_->setAppointmentId(appointmentId_);
  meetingConfig_->setMemberUUID(uuid_);
  meetingConfig_->setUserId(empId_);

  const json& hostOpen = member(info, "masterEnableFlag");
  // A missing flag keeps the value the configuration already has; the check of isMeetingHostOpen()
  // below depends on this line having run.
  if (!hostOpen.is_null()) meetingConfig_->setIsMeetingHostOpen(asBool(hostOpen));
  const json& privilege = member(info, "appointmentPrivilege");
  if (privilege.is_object()) {
    meetingPrivilege_ = std::make_shared<QMSDKMeetingPrivilege>(privilege);
    const json& lock = member(info, "appointmentLockFlag");
    if (!lock.is_null()) meetingPrivilege_->isLocked = asBool(lock);
  }
  const json& online = member(info, "masterOnlineFlag");
  if (!online.is_null()) masterInMeeting_ = asBool(online);
  const json& masters = member(info, "masterMemberInfoList");
  if (masters.is_array()) {
    for (const json& m : masters) masterMemberList_.push_back(m);
  }
  // With the host function open, the master list decides and so has to be filled first. Otherwise
  // the two employee ids are compared, both as text, so the number 77 and the text "77" match.
  if (meetingConfig_->isMeetingHostOpen()) {
    setIsMaster(memberIsMaster(uuid_.value_or("")));
    const json& creator = member(info, "masterMemberUUID");
    meetingCreatorUuid_ = creator.is_string() ? std::optional<std::string>(creator) : std::nullopt;
  } else {
    const json& masterEmp = member(info, "masterEmpId");
    setIsMaster(!masterEmp.is_null() && empId_ && textOf(masterEmp) == *empId_);
  }
  // Through the setters: the views follow these values by their notices.
  setVideoMixingFlag(asBool(member(info, "videoMixingFlag")));

  if (conferenceMode_ == 0) {
    // The switch configuration gives the starting value. An MCU meeting turns it off; otherwise
    // showSummaryModule decides, or the stored employee type when that key is missing. An external
    // meeting ends with false in the end.
    bool offered = summary_.isShowMeetingSummaryModule;
    std::optional<std::string> language;
    if (nonZero(member(info, "mcuAppointmentId"))) {
      offered = false;
    } else if (offered) {
      const json& show = member(info, "showSummaryModule");
      offered = !show.is_null()
                    ? asBool(show)
                    : UserPersistentData::sharedInstance().readUserEmpType().value_or("") ==
                          "正式";
      if (offered) language = stringOr(member(info, "summaryLanguage"));
    }
    if (!meetingConfig_->isQenInternal()) offered = false;
    setIsShowMeetingSummaryModule(offered);
    // language stays unset when the summary was not offered, and the language settings are then
    // left alone. An empty language closes the summary; a non-empty one is taken over and opens
    // it.
    if (language) {
      if (!language->empty()) setSummaryLanguage(*language);
      setIsOpenSummary(!language->empty());
    }
  }
  qmnotify::post<qmnotify::GetAppointmentRateUrl>();
  handleEnterMeeting(info);
}

// Meetings and receiving projections show a dialog whose button ends the join. A sending
// projection has no dialog: it reports the failed start and then closes the application or, when
// external, tells the delegate.
void QMConferenceService::meetingInfoFailed(const std::optional<std::string>& code,
                                            const std::optional<std::string>& message) {
  QMLogWarn(kJoinLog, "getMeetingInfo失败: errorCode:%s, errorMsg:%s", code.value_or("").c_str(),
            message.value_or("").c_str());
  std::weak_ptr<QMConferenceService> weak = weak_from_this();
  if (conferenceMode_ == 0 || multiProjectorReceive_) {
    const std::string title = text(meetingInfoFailureKey(code));
    const bool internal = meetingConfig_->isQenInternal();
    services().showToastDialogWithTitle(
        title, std::nullopt, text("LEAVE_ROOM_BY_KICK_TOAST_KNOW"), std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, false,
        [weak, internal, title] {
          // Closing the application needs no service, so it works even when the service is gone by
          // the time the button is pressed; the delegate path does need it.
          if (internal) {
            QMHostUtils::closeApp();
          } else if (auto self = weak.lock()) {
            if (auto d = self->delegate_) d->onError(5, title);
          }
        },
        {}, {});
    return;
  }
  projectionStartFailed(networkDownCode(code));
  if (meetingConfig_->isQenInternal()) {
    QMHostUtils::closeApp();
  } else if (delegate_) {
    delegate_->onError(5, std::string("获取服务器信息失败、请重新投屏"));
  }
}

// Reports the failed start to the monitor and, for an internal projection, hands the text in both
// languages on with code -41. It does not close the application; the callers do that afterwards.
void QMConferenceService::projectionStartFailed(bool networkDown) {
  const json error =
      networkDown
          ? json{{"errorMsgEn", "The network maybe disconnect, please check the local network "
                                "settings."},
                 {"errorMsgZh", "网络可能断开了，请检查本地网络设置。"}}
          : json{{"errorMsgEn", "Failed to connect to the server, please try it again."},
                 {"errorMsgZh", "获取服务器信息失败、请重新投屏。"}};
  if (meetingApi_) {
    meetingApi_->notifyItMonitorForMultiProjectorWithType(
        "1", multiProjector_.projectId, appointmentId_, "0",
        [](const std::optional<json>&) {
          QMLogInfo(kJoinLog, "notify itmonitor projector start failed success");
        },
        [](const std::optional<std::string>&, const std::optional<std::string>&) {
          QMLogInfo(kJoinLog, "notify itmonitor projector start failed failed");
        });
  }
  if (meetingConfig_->isQenInternal()) QMMessageMode::sharedInstance().notifyErrorStatus(-41, error);
}

// --- Entering ------------------------------------------------------------

void QMConferenceService::initBizInfo(const json& info) {
  // nonZero() accepts numbers alone, so a missing or zero mcuAppointmentId leaves the meeting type
  // as it is. The type has to be known before the block below chooses its keys.
  if (nonZero(member(info, "mcuAppointmentId"))) {
    isVorlenMeeting_ = false;
    // The setting store has no bandwidth-estimate switch to set here.
    QMLogInfo(kJoinLog, "an MCU meeting");
  }
  // Created anew on each pass, so a join after refresh() has its own id. Media, trace and logger
  // share this one value.
  vorlenSid_ = createUUID();
  const json& memberInfo = member(info, "memberInfo");
  json biz = json::object();
  biz["bizType"] = isVorlenMeeting_ ? "conference" : "mcu";
  if (!member(info, "roomid").is_null()) biz["room"] = member(info, "roomid");
  if (isVorlenMeeting_) {
    biz["ptype"] = "mux-pubsub";
    biz["mtype"] = "main";
    biz["joinReason"] = "normalPublisherStreamJoin";
    biz["recvVideoDefault"] = conferenceMode_ == 1;
  } else {
    const json& phone = member(memberInfo, "extensionPhone");
    // Example: an extensionPhone of 8001 dials as "8001", while 0 or a missing one falls back to
    // the member id.
    biz["number"] = asInt(phone) != 0 ? json(textOf(phone)) : member(memberInfo, "memberUUID");
    biz["destinationNumber"] = std::to_string(QM_longLongValue(member(info, "mcuAppointmentId")));
    biz["password"] = stringOr(member(info, "passWord"));
  }
  biz["mediaSid"] = vorlenSid_.value_or("");
  // The media framework traces the join by this id.
  biz["traceId"] = vorlenSid_.value_or("");
  biz["display"] = stringOr(member(memberInfo, "displayName"));
  biz["empId"] = member(memberInfo, "empId").is_null() ? "" : textOf(member(memberInfo, "empId"));
  biz["participant"] = uuid_.value_or("");
  bizInfo_ = std::move(biz);
  // Reads from bizInfo_ because biz has just been moved away. The conversions to std::string would
  // throw on other types; empId and display were stored as text above.
  QMLGXLogger::sharedInstance().initWithConferenceId(
      conferenceId_, member(info, "roomid"), stringOr(member(memberInfo, "memberUUID")),
      std::string(bizInfo_["empId"]), std::string(bizInfo_["display"]),
      isVorlenMeeting_ ? "vorlenmeeting" : "mcumeeting", vorlenSid_);
}

// Builds the registration for the media server. The address is left out when the reply gave none.
// The token comes from the reply for an internal meeting and from the configuration for an
// external one.
void QMConferenceService::initRtcWsRegInfo(const json& info) {
  json ws = json::object();
  if (rtcServerWsUrl_ && !rtcServerWsUrl_->empty()) ws["signalingServer"] = *rtcServerWsUrl_;
  ws["shouldRegisterBack"] = true;
  const std::string token = meetingConfig_->isQenInternal()
                                ? stringOr(member(info, "token"))
                                : meetingConfig_->meetingToken().value_or("");
  // Room and zone are passed on with the JSON type the server used, so a numeric roomid stays a
  // number here, while appointmentId_ holds it as text.
  ws["regInfo"] = {{"appointmentId", member(info, "roomid")},
                   {"zone", member(info, "rtcZone")},
                   {"memberUuid", member(member(info, "memberInfo"), "memberUUID")},
                   {"token", token}};
  rtcWsInfo_ = std::move(ws);
}

// Must run after initBizInfo(), which replaces bizInfo_ as a whole, and after isVideoMeeting_ has
// its final value. A projection comes first, so its type does not depend on audio or video.
void QMConferenceService::setSubBizType() {
  if (conferenceMode_ == 1) {
    bizInfo_["subBizType"] = "mprojector";
  } else if (isVideoMeeting_ && layout_.videoMixingFlag) {
    bizInfo_["subBizType"] = "videoinlive";
  } else {
    bizInfo_["subBizType"] = isVideoMeeting_ ? "video" : "audio";
  }
}

// With a list, the beauty function is shown unless this computer's model is in it. Without a list
// it is shown to external users, and an internal meeting keeps the value it has.
void QMConferenceService::checkBeautyIsAvailable() {
  const std::string model = store().getComputerModel();
  QMLGXLogger::sharedInstance().setComputerModel(model);
  std::vector<std::string> parts;
  if (beautifierNotSupportedString_) {
    const std::string& list = *beautifierNotSupportedString_;
    size_t start = 0;
    while (true) {
      const size_t comma = list.find(',', start);
      // At the last entry comma is npos, and npos - start is still far larger than the rest of the
      // text; substr cuts it at the end. "A,B" thus gives "A" and "B", and an empty list gives one
      // empty entry.
      parts.push_back(list.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  if (!parts.empty()) {
    // An empty entry ("" or "A,,B") names no model, not the one a computer
    // without a readable model reports as "".
    const bool listed = std::any_of(parts.begin(), parts.end(), [&](const std::string& part) {
      return !part.empty() && part == model;
    });
    changeAudioVideo([&](auto& st) { st.isShowBeauty = !listed; });
  } else if (!meetingConfig_->isQenInternal()) {
    changeAudioVideo([&](auto& st) { st.isShowBeauty = true; });
  }
}

// Turns the meeting information into the connection's parameters, a signalling channel with its
// room id, the mute choices and the local publisher. An internal meeting then waits for its
// appointment detail, while an external one goes straight to the permissions.
void QMConferenceService::handleEnterMeeting(const json& info) {
  initBizInfo(info);
  initRtcWsRegInfo(info);
  if (meetingConfig_->isQenInternal()) {
    // Its address is the external users' one when the configuration names
    // a domain; the channel stays idle on an empty one.
    std::string server;
    if (meetingConfig_->meetingDomain() && !meetingConfig_->meetingDomain()->empty()) {
      server = channelAddress(*meetingConfig_->meetingDomain());
    }
    // A channel left from an earlier pass is stopped before its pointer is replaced. The new one
    // is not started here: startConnection() does that.
    if (signalingChannel_) signalingChannel_->stopSignaling();
    signalingChannel_ = std::make_shared<QMConferenceSignalChannel>(
        server, meetingConfig_, kHeartBeat,
        std::weak_ptr<QMConferenceSignalChannelDelegate>(weak_from_this()));
    signalingChannel_->setRoomId(appointmentId_);
  } else if (signalingChannel_) {
    // The channel has been registered since joinMeeting(); the room id is set before the join
    // request goes out.
    signalingChannel_->setRoomId(appointmentId_);
    signalingChannel_->sendJoinRequest();
  }
  if (conferenceMode_ == 0) {
    checkBeautyIsAvailable();
    // Skipped on a refresh, where refresh() has already saved how the person's microphone and
    // camera stood. These rules would mute somebody who was allowed to speak before. They raise
    // the flags and do not clear them.
    if (!isRefreshStage_) {
      changeAudioVideo([&](QMConferenceAudioVideo& st) {
        if (meetingConfig_->muteAudio()) st.isEnterRoomAudioShouldMute = true;
        if (meetingConfig_->muteVideo()) st.isEnterRoomVideoShouldMute = true;
        // Without the master in the meeting both devices start muted, whatever the privileges say;
        // the privileges count otherwise, and only with the host function open.
        if (isMasterNotInMeeting()) {
          st.isEnterRoomAudioShouldMute = true;
          st.isEnterRoomVideoShouldMute = true;
        } else if (meetingConfig_->isMeetingHostOpen() && meetingPrivilege_) {
          if (!meetingPrivilege_->unAudioMute) st.isEnterRoomAudioShouldMute = true;
          if (!meetingPrivilege_->unVideoMute) st.isEnterRoomVideoShouldMute = true;
        }
      });
    }
  }
  // The local feed must be registered before the lookup, which finds it by the uuid_ taken from
  // the same reply. It can still be null, hence the test below.
  addParticipant(member(info, "memberInfo"));
  publisher_ = clientWithUUID(uuid_);
  refreshLocalMedia();
  if (publisher_) {
    publisher_->isPublisher = true;
    publisher_->setEmpId(empId_);
  } else {
    QMLogWarn(kJoinLog, "no local feed for the member information");
  }
  if (conferenceMode_ == 0) notifactionPublish();
  if (meetingConfig_->isQenInternal()) {
    getDetailAppointment();
    return;
  }
  qmnotify::post<qmnotify::GetAppointmentDetail>(this);
  // Comes before setSubBizType() and the permission chain because both read isVideoMeeting_: an
  // audio-only join must neither announce video nor ask for the camera.
  if (meetingConfig_->audioOnly()) setIsVideoMeeting(false);
  setSubBizType();
  isValidToVisitMicroPhone();
}

// Runs on the internal road alone. The detail settles whether the meeting has video, and only then
// does the join go on: a projection directly to the connection, a meeting through the permissions.
void QMConferenceService::getDetailAppointment() {
  std::weak_ptr<QMConferenceService> weak = weak_from_this();
  meetingApi_->getAppointmentDetailById(
      appointmentId_, onMainSuccess([weak](const std::optional<json>& data) {
        auto self = weak.lock();
        if (!self) return;
        const json reply = data.value_or(json::object());
        if (reply.is_object()) {
          self->detailAppointment_ = std::make_shared<QMConferenceItemModel>(reply);
        } else {
          QMLogError(kJoinLog, "QMConferenceItemModel parse error");
        }
        auto detail = self->detailAppointment_;
        // isScreen 1 turns the projection's audio meeting off and 2 turns it on; another value
        // changes nothing.
        if (self->conferenceMode_ == 1 && detail && detail->isScreen) {
          if (*detail->isScreen == 1)
            self->changeMultiProjector(
                [&](auto& st) { st.isOpenAudioMeetingForMultiProjector = false; });
          if (*detail->isScreen == 2)
            self->changeMultiProjector(
                [&](auto& st) { st.isOpenAudioMeetingForMultiProjector = true; });
        }
        if (QM_integerForKey(reply.is_object() ? reply : json::object(), "meetingType") ==
            QMConferenceItemModel::kAudioMeetingType) {
          self->setIsVideoMeeting(false);
        }
        if (self->conferenceMode_ == 1) {
          self->setSubBizType();
          self->startConnection();
        } else {
          self->bizInfo_["subBizType"] = self->isVideoMeeting_ ? "video" : "audio";
          // Once per service, so a refresh does not silence the speaker again. It applies when
          // rooms are booked and this person is the master: the speaker starts off and permanent
          // message 1 is shown.
          if (self->isFirstEnterStage_) {
            self->isFirstEnterStage_ = false;
            if (detail && detail->roomList && !detail->roomList->empty() && detail->masterEmpId &&
                self->empId_ && *detail->masterEmpId == *self->empId_) {
              self->setIsSpeakerOpen(false);
              self->changeStage([&](auto& st) { st.isMuteInitStage = true; });
              self->services().showPermanentMessageWithType(1);
            }
          }
          // Set after the initial change above, it lets setIsMuteInitStage() close message 1 when
          // that stage ends.
          self->muteInitStageObserved_ = true;
          self->isValidToVisitMicroPhone();
        }
        qmnotify::post<qmnotify::GetAppointmentDetail>(self.get());
      }),
      onMainFailure([weak](const std::optional<std::string>& code,
                           const std::optional<std::string>& message) {
        auto self = weak.lock();
        if (!self) return;
        // The same split as in meetingInfoFailed(), but without an external path, as
        // handleEnterMeeting() sends only internal meetings here: both branches end by closing the
        // application.
        if (self->conferenceMode_ == 0 || self->multiProjectorReceive_) {
          self->services().showToastDialogWithTitle(
              text(networkDownCode(code) ? "NO_NETWEAK_TIPS" : "SERVER_UNAVLIABLE"), std::nullopt,
              text("LEAVE_ROOM_BY_KICK_TOAST_KNOW"), std::nullopt, std::nullopt, std::nullopt,
              std::nullopt, std::nullopt, false, [] { QMHostUtils::closeApp(); }, {}, {});
        } else {
          self->projectionStartFailed(networkDownCode(code));
          QMHostUtils::closeApp();
        }
        QMLogWarn(kJoinLog, "detailAppointment失败: errorCode:%s, errorMsg:%s",
                  code.value_or("").c_str(), message.value_or("").c_str());
      }));
}

// The last step of the road. The parameters are collected on the main queue, the connection is
// built on the serial queue, and the finished object is handed back to the main queue, which alone
// stores and starts it.
void QMConferenceService::startConnection() {
  if (joinHeldAt("startConnection")) return;
  if (conferenceMode_ == 0) checkDeviceManager();
  // An external channel has been running since joinMeeting(). An internal one was just created by
  // handleEnterMeeting() and is started in the block below.
  auto channel = meetingConfig_->isQenInternal() ? signalingChannel_ : nullptr;
  const json param = buildConnectionParam();
  connectionParam_ = param;
  const bool dataChannel = conferenceMode_ == 0;
  const bool simulcast = isVorlenMeeting_;
  auto relay = mediaEventDelegate();
  std::weak_ptr<QMConferenceService> weak = weak_from_this();
  // The block gets copies, param among them, so it reads no field of the service from the other
  // queue.
  QMPerformBlockOnSerialQueue([weak, channel, param, dataChannel, simulcast, relay] {
    if (channel) channel->startSignaling();
    auto connection = qmrtc::QMRTCMediaConnection::initWithConnectionParam(
        param, 1, 0, dataChannel, simulcast, relay);
    auto self = weak.lock();
    // With the service gone, the new connection is released here without having been connected.
    if (!self) return;
    self->performOnMain([self, connection] {
      if (!connection) {
        QMLogError(kJoinLog, "the media connection could not be made");
        return;
      }
      // The fatal dialog may have come up while the connection was being built.
      // holdJoinBehindFatalDialog() could not close it then, because mediaConnection_ was not set
      // yet.
      if (self->joinHeldAt("createMediaConnection")) {
        connection->disconnect();
        return;
      }
      self->mediaConnection_ = connection;
      self->createMediaConnection();
    });
  });
}

// Depends on meetingInfoArrived(), initBizInfo(), initRtcWsRegInfo() and the choice of subBizType
// having run. The additional keys for a projection come from applyClientConfig() or keep their
// earlier values.
json QMConferenceService::buildConnectionParam() const {
  json param = {{"iceServices", iceServers_.value_or(json::array())},
                {"rtcWsRegInfo", rtcWsInfo_},
                {"bizInfo", bizInfo_}};
  if (conferenceMode_ != 0) {
    param["isMultiScreen"] = conferenceMode_ == 1;
    param["kMultiScreenPaceMultiplier"] = kMultiScreenPaceMultiplier_;
    param["disableAvSync"] = disableAvSyncForMultiProjector_;
    param["prefersLateDecoding"] = prefersLateDecodingForMultiProjector_;
  }
  return param;
}

void QMConferenceService::createMediaConnection() {
  // The connection itself was made on the serial queue by startConnection.
  if (!mediaConnection_) return;
  // The device manager chose the microphone and the speaker before the
  // connection existed; the media starts on them.
  auto& devices = QMDeviceManager::sharedInstance();
  if (const auto& mic = devices.currentAudioInput()) changeAudioInputDevice(*mic);
  if (const auto& speaker = devices.currentAudioOutput()) changeAudioOutputDevice(*speaker);
  if (UserPersistentData::sharedInstance().readEnableAecDumpFlag()) {
    mediaConnection_->setAecDumpFlagForTest(true);
  }
  mediaConnection_->connect();
  // Replaces the timer from joinMeeting(), so connecting gets the full kEnterTimeout again,
  // however long the requests before it took.
  if (!enterRoomSuccess_ && !isRefreshStage_) startEnterTimeoutCheck();
}

// Looks for a speaker, a microphone and a camera and reports what is missing to the monitor, the
// delegate or a dialog. None of the three stops this method, so startConnection() goes on; what
// the microphone dialog does follows when it is answered.
void QMConferenceService::checkDeviceManager() {
  auto& devices = QMDeviceManager::sharedInstance();
  // shared_from_this() requires that the service is owned by a shared_ptr. The Bluetooth switch
  // has been read by now, as the client configuration is applied earlier on the road.
  devices.initWithConferenceManager(shared_from_this(), autoSwitchBlueToothDeviceForMac_);
  // A sink's monitor alone is no microphone.
  const bool inputs = devices.hasMicrophone();
  const bool outputs = !devices.audioOutputDevice().empty();
  hadMicrophone_ = inputs;
  hadCamera_ = !devices.videoDevice().empty();
  auto& lgx = QMLGXLogger::sharedInstance();
  // Without a speaker (no sound server at all included) nothing of the
  // meeting can be heard.
  if (!outputs) {
    lgx.commitMonitorLevel(5, 3,
                           {{"value", "mediaError"}, {"errCode", "606"}, {"errMsg", "No Speaker"}});
    if (delegate_) delegate_->onError(9, std::string("No Speaker Device"));
    services().showToastDialogWithTitle(text("NO_SPEAKER_TIPS"), std::nullopt, text("CONFIRM"),
                                        std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt, false, [] {}, {}, {});
  }
  if (!inputs) {
    setIsMicrophoneAvailable(false);
    lgx.commitMonitorLevel(
        5, 3, {{"value", "mediaError"}, {"errCode", "606"}, {"errMsg", "No Microphone"}});
    std::weak_ptr<QMConferenceService> weak = weak_from_this();
    // Taken now, so the handler can close the application even when the service no longer exists.
    const bool internal = meetingConfig_->isQenInternal();
    services().showToastDialogWithTitle(
        text("NO_MICROPHONE_TIPS"), std::nullopt,
        text(meetingConfig_->allowNoMic() ? "CONFIRM_OK" : "LEAVE_ROOM_BY_KICK_TOAST_KNOW"),
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
        [weak, internal] {
          if (internal) {
            QMHostUtils::closeApp();
          } else if (auto self = weak.lock()) {
            if (auto d = self->delegate_) d->onError(9, std::string("No Microphone Device"));
          }
        },
        {}, {});
  }
  if (devices.videoDevice().empty()) {
    if (delegate_) delegate_->onError(9, std::string("No Camera Device"));
    lgx.commitMonitorLevel(5, 3,
                           {{"value", "mediaError"}, {"errCode", "606"}, {"errMsg", "No Camera"}});
    // The person learns it as of the other devices; an audio meeting sends
    // no camera anyway.
    if (isVideoMeeting_) {
      services().showToastDialogWithTitle(text("NO_CAMERA_TIPS"), std::nullopt, text("CONFIRM"),
                                          std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                          std::nullopt, false, [] {}, {}, {});
    }
  }
  devices.uploadAllDeviceToLgx();
}

// --- The enter time-out --------------------------------------------------

void QMConferenceService::startEnterTimeoutCheck() {
  // The old timer is stopped first, so one time-out at most is running however often this is
  // called.
  stopEnterTimeoutCheck();
  std::weak_ptr<QMConferenceService> weak = weak_from_this();
  enterMeetingTimeoutTimer_ = std::make_shared<QMTimer>(kEnterTimeout, false, [weak] {
    if (auto self = weak.lock()) self->checkEnterRoomStatus();
  });
  enterMeetingTimeoutTimer_->startTimer();
}

void QMConferenceService::stopEnterTimeoutCheck() {
  if (enterMeetingTimeoutTimer_) enterMeetingTimeoutTimer_->stopTimer();
  enterMeetingTimeoutTimer_.reset();
}

// Does nothing once the room is entered. Otherwise the mode decides: a meeting hangs up with the
// time-out reason, a receiving projection closes the application, and a sending one reports its
// failed start before it closes.
void QMConferenceService::checkEnterRoomStatus() {
  if (enterRoomSuccess_) return;
  auto& lgx = QMLGXLogger::sharedInstance();
  if (conferenceMode_ == 0) {
    lgx.commitMonitorLevel(5, 3, {{"errCode", "1112"}, {"value", "enterRoomFailed"}});
    hangupWithReason(kLeaveReasonEnterTimeout);
  } else if (multiProjectorReceive_) {
    lgx.commitMonitorLevel(5, 3, {{"errCode", "2001"}, {"value", "projectWatchFailed"}});
    QMHostUtils::closeApp();
  } else {
    lgx.commitMonitorLevel(5, 3, {{"errCode", "2000"}, {"value", "projectFailed"}});
    projectionStartFailed(false);
    QMHostUtils::closeApp();
  }
}

// --- ICE restart and the audio watchdog ---------------------------------

void QMConferenceService::iceConnectionRestart() {
  // A restart needs both channels and a media connection. If one is missing, the wish is kept in
  // shouldIceRestart_ instead of being lost; a restart that does go out clears it.
  if (meetingChannelConnected_ && mediaChannelConnected_ && mediaConnection_) {
    shouldIceRestart_ = false;
    QMLGXLogger::sharedInstance().commitMonitorLevel(3, 1, {{"value", "iceRestart"}});
    mediaConnection_->connectIceRestart();
  } else {
    shouldIceRestart_ = true;
  }
}

// Feeds both watchdogs from one notice of the publisher: the microphone level and the count of
// packets sent, old and new. The publisher is a member of the service, so the observer holds the
// service weakly to avoid a cycle.
void QMConferenceService::notifactionPublish() {
  if (!publisher_) return;
  std::weak_ptr<QMConferenceService> weak = weak_from_this();
  publisher_->setPublishObserver([weak](int32_t level, int64_t oldSent, int64_t newSent) {
    auto self = weak.lock();
    if (!self) return;
    self->publisherLevelChanged(level);
    self->publisherPacketsChanged(oldSent, newSent);
  });
}

void QMConferenceService::publisherLevelChanged(int32_t level) {
  if (!publisher_) return;
  QMFeedClient& p = *publisher_;
  // Without a microphone there is no level to watch.
  if (!p.hasAudioMedia()) {
    p.noILevelCount = 0;
    return;
  }
  // Levels 0 and 1 count as silence. The flag keeps one silent stretch to one report: the
  // twentieth silent sample writes errCode 609, the following ones write nothing, and the first
  // louder one resets the count and writes audioStreamRefreshLevel.
  if (level > 1) {
    p.noILevelCount = 0;
    if (p.noILevelFlag) {
      p.noILevelFlag = false;
      QMLGXLogger::sharedInstance().commitMonitorLevel(3, 1, {{"value", "audioStreamRefreshLevel"}});
    }
    return;
  }
  p.noILevelCount++;
  if (p.noILevelCount >= kSilentLevelSamples && !p.noILevelFlag) {
    p.noILevelFlag = true;
    QMLGXLogger::sharedInstance().commitMonitorLevel(
        5, 3, {{"value", "mediaError"}, {"errCode", "609"}});
  }
}

// Watches whether the sent counter moves. With the microphone on, ten notices in a row of 500 and
// 500 write errCode 604 and show the dialog; a later 500 to 520 resets the count and records the
// recovery, after which a new stall can be reported.
void QMConferenceService::publisherPacketsChanged(int64_t oldValue, int64_t newValue) {
  if (!publisher_) return;
  QMFeedClient& p = *publisher_;
  // A muted or missing microphone sends nothing on purpose: only one that
  // is on and still sends nothing is a fault.
  if (!p.audioEnabled()) {
    // Unmuting therefore starts from zero, and notices received while muted do not count toward
    // the limit.
    p.noAudioCount = 0;
    return;
  }
  if (oldValue != newValue) {
    p.noAudioCount = 0;
    if (p.noAudioFlag) {
      p.noAudioFlag = false;
      QMLGXLogger::sharedInstance().commitMonitorLevel(3, 1, {{"value", "audioStreamRefresh"}});
    }
    return;
  }
  p.noAudioCount++;
  if (p.noAudioCount < kUnchangedPacketSamples || p.noAudioFlag) return;
  p.noAudioFlag = true;
  QMLGXLogger::sharedInstance().commitMonitorLevel(
      5, 3, {{"value", "mediaError"}, {"errCode", "604"}});
  std::weak_ptr<QMConferenceService> weak = weak_from_this();
  const bool internal = meetingConfig_->isQenInternal();
  const std::string conference = conferenceId_.value_or("");
  services().showToastDialogWithTitle(
      text("ERROR_NOAUDIO_MSG"), std::nullopt, text("CONFIRM"), std::nullopt, text("CANCEL"),
      std::nullopt, std::nullopt, std::nullopt, false,
      [internal, conference] {
        QMLogInfo(kJoinLog, "Confirm");
        // For an external user the button just closes the dialog. An internal meeting asks to be
        // entered again and then closes this instance, in that order, on the serial queue.
        if (!internal) return;
        QMPerformBlockOnSerialQueue([conference] {
          QMMessageMode::sharedInstance().reEnterMeeting(conference);
          QMHostUtils::closeApp();
        });
      },
      {}, {});
}

void QMConferenceService::setIsMuteInitStage(bool v) {
  // Compared before the change, because the old value is gone afterwards. Only the step from true
  // to false closes the message that getDetailAppointment() has shown.
  const bool ended = stage_.isMuteInitStage && !v;
  changeStage([&](auto& st) { st.isMuteInitStage = v; });
  if (ended && muteInitStageObserved_) services().closePermanentMessageWithType(1);
}

// --- Refresh -------------------------------------------------------------

void QMConferenceService::refresh() {
  // Done first, since the publisher is released further down. The next join starts with the
  // microphone and camera as the person had them, and handleEnterMeeting() leaves these flags
  // alone during a refresh.
  if (publisher_) {
    changeAudioVideo([&](QMConferenceAudioVideo& st) {
      st.isEnterRoomAudioShouldMute = !publisher_->audioEnabled();
      st.isEnterRoomVideoShouldMute = !publisher_->videoEnabled();
    });
  }
  QMLogInfo(kJoinLog, "refresh meeting");
  enterRoomSuccess_ = false;
  // Set before joinMeeting(), which then arms no enter time-out. It also makes a second ICE
  // failure before entry final instead of starting one more refresh.
  isRefreshStage_ = true;
  // These pointers refer to feeds of the old room; they are dropped before the registry is emptied
  // so that none of them outlives it.
  displayingClient_.reset();
  lockedFeed_.reset();
  clickedFeed_.reset();
  remoteShareScreenFeed_.reset();
  floorChangeFeed_.reset();
  // Has to be read while the registry still holds the local share; after removeAllClient() the
  // answer would be lost.
  if (conferenceMode_ == 1) isSelfShareForMultiProjector_ = registry_->shareScreenLocalClient() != nullptr;
  if (auto ds = dataSource()) ds->refreshRoom();
  stopStatusUploaders();
  if (mediaConnection_) {
    mediaConnection_->disconnect();
    mediaConnection_.reset();
  }
  registry_->removeAllClient();
  publisher_.reset();
  refreshLocalMedia();
  QMLogInfo(kJoinLog, "close conference ws");
  if (signalingChannel_) {
    // The old channel is stopped before the road creates a new one, so two channels are not left
    // running for the same member.
    signalingChannel_->stopSignaling();
    signalingChannel_.reset();
  }
  // Runs the whole road again, from the channel and the configuration to a new media connection,
  // with the meeting API and configuration objects kept.
  joinMeeting();
}
