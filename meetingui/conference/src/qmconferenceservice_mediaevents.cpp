// The media connection's events, the streams' ready reports and the
// framework's common messages, on the main queue once they have hopped.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "foundation/value.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmdevicemanager.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmrtc/qmrtcmediaconnection.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmdeviceinfoutils.h"
#include "qmsdk/qmhash.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmstringutils.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/userpersistentdata.h"

namespace {

constexpr const char* kMediaEventLog = "QMConferenceService";

using Info = qmrtc::QMRTCMediaEventInfo;
using Kind = QMConferenceService::MediaEventInfo;

void commitMediaRecord(int64_t level, int64_t group, const nlohmann::json& record) {
  QMLGXLogger::sharedInstance().commitMonitorLevel(level, group, record);
}

// The entries of info (an object) added to record.
void addMediaEntries(nlohmann::json& record, const nlohmann::json& info) {
  // Anything but an object adds nothing, so a null status leaves the record as it was. A key the
  // record already has is overwritten by info's value.
  if (!info.is_object()) return;
  for (auto it = info.begin(); it != info.end(); ++it) record[it.key()] = it.value();
}

// Reads a flag that may come as a boolean, a number or a string; an absent key or another type
// counts as false. Strings must match exactly: "1" and "yes" are true, "TRUE" and "2" are false,
// while the number 2 is true.
bool mediaBool(const nlohmann::json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) return false;
  const nlohmann::json& v = object[key];
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) {
    const std::string& t = v.get_ref<const std::string&>();
    return t == "true" || t == "YES" || t == "yes" || t == "1";
  }
  return false;
}

// An integer is turned into text, so an id sent as the number 42 can still be compared with one
// held as "42". Fractions, booleans, nulls and absent keys give the empty string.
std::string mediaText(const nlohmann::json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) return std::string();
  const nlohmann::json& v = object[key];
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  return std::string();
}

std::optional<int64_t> mediaInteger(const nlohmann::json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) return std::nullopt;
  const nlohmann::json& v = object[key];
  if (v.is_number_integer()) return v.get<int64_t>();
  // A fraction is cut toward zero: 2.9 is read as 2.
  if (v.is_number()) return static_cast<int64_t>(v.get<double>());
  if (v.is_string()) {
    char* end = nullptr;
    const std::string& t = v.get_ref<const std::string&>();
    const long long n = std::strtoll(t.c_str(), &end, 10);
    // The string must be a number to its very end. "3" gives 3; "3a" leaves end on the a, and ""
    // leaves it at the start, so both fall through to nullopt.
    if (end != t.c_str() && *end == '\0') return n;
  }
  return std::nullopt;
}

// The device's entries of the "deviceSelected" record.
void addSelectedDevice(nlohmann::json& record, const char* prefix, const qmrtc::QMRTCMediaDevice& device) {
  const std::string p(prefix);
  // The prefix keeps several devices apart in one flat record: "mic" gives micId, micName and
  // micTransportType next to the camera's and the speaker's entries.
  record[p + "Id"] = device.deviceId;
  record[p + "Name"] = device.deviceName;
  record[p + "TransportType"] = device.transportType;
}

}  // namespace

// One row per event number; the failure rows call the failure handlers.
const QMConferenceService::MediaEventRow
    QMConferenceService::kMediaEventRows[QMConferenceService::kMediaEventRowCount] = {
        {0, Kind::kNone,
         [](QMConferenceService& s, const Info&) {
           // The order matters to the host: handleConnected has already begun the local stream or
           // the share when the delegate hears that the meeting was joined.
           s.handleConnected();
           if (auto d = s.delegate()) d->onMeetingJoined();
         }},
        {1, Kind::kNone, nullptr},
        {2, Kind::kNone, [](QMConferenceService& s, const Info&) { s.handleWebrtcUp(); }},
        {3, Kind::kDictionary,
         [](QMConferenceService& s, const Info& i) { s.handleIceFailedWithInfo(i.dictionary); }},
        {4, Kind::kDictionary,
         [](QMConferenceService& s, const Info& i) { s.handleMediaSignalErrorWithInfo(i.dictionary); }},
        {5, Kind::kStream, [](QMConferenceService& s, const Info& i) { s.handleAdd(i.stream); }},
        {6, Kind::kStream, [](QMConferenceService& s, const Info& i) { s.handleRemove(i.stream); }},
        {7, Kind::kStream,
         [](QMConferenceService& s, const Info& i) { s.handleSubscribe(i.stream); }},
        {8, Kind::kNone, nullptr},
        {9, Kind::kStream,
         [](QMConferenceService& s, const Info& i) { s.handleUnSubscribe(i.stream); }},
        {10, Kind::kNone, nullptr},
        {11, Kind::kText,
         [](QMConferenceService& s, const Info& i) { s.handleReceiveMemberStream(i.text, true); }},
        {12, Kind::kText,
         [](QMConferenceService& s, const Info& i) { s.handleReceiveMemberStream(i.text, false); }},
        {13, Kind::kDictionary,
         [](QMConferenceService& s, const Info& i) { s.handleNetGrade(i.dictionary); }},
        {14, Kind::kDictionary,
         [](QMConferenceService& s, const Info& i) { s.handleNetWeak(i.dictionary); }},
        {15, Kind::kDictionary,
         [](QMConferenceService& s, const Info& i) { s.handleDataChannelMessage(i.dictionary); }},
        {16, Kind::kNone, nullptr},
        {17, Kind::kNone, nullptr},
        {18, Kind::kDictionary,
         [](QMConferenceService& s, const Info& i) { s.handleHangupEventWithInfo(i.dictionary); }},
        {19, Kind::kNone,
         [](QMConferenceService& s, const Info&) { s.setMediaConnection(nullptr); }},
        {20, Kind::kDictionary,
         [](QMConferenceService& s, const Info& i) { s.handleSignalError(i.dictionary); }},
        {21, Kind::kDictionary,
         [](QMConferenceService& s, const Info& i) { s.handleSignalingChannelState(i.dictionary); }},
        {22, Kind::kAny,
         [](QMConferenceService&, const Info& i) {
           // This row is marked kAny, so nothing about info has been checked and the stage is
           // picked here: the text first, then the dictionary's "stage" entry, then the whole
           // dictionary unless it is null. With none of them the record goes out without a stage.
           nlohmann::json record = {{"value", "iceGatheringStage"}};
           if (i.hasText) {
             record["stage"] = i.text;
           } else if (i.dictionary.is_object() && i.dictionary.contains("stage")) {
             record["stage"] = i.dictionary["stage"];
           } else if (!i.dictionary.is_null()) {
             record["stage"] = i.dictionary;
           }
           commitMediaRecord(3, 2, record);
         }},
        {23, Kind::kDictionary,
         [](QMConferenceService&, const Info& i) {
           const std::string sid = mediaText(i.dictionary, "mediaSessionId");
           // Returning here keeps the logger's present session id; an empty one would otherwise
           // replace it.
           if (sid.empty()) {
             QMLogWarn(kMediaEventLog, "media session without an id");
             return;
           }
           QMLGXLogger::sharedInstance().setSessionId(sid);
         }},
};

// A close is dropped only when both connections are known and differ. With no connection in use,
// or none passed in, it goes on to the table like other events.
void QMConferenceService::mediaEventOnMain(std::shared_ptr<qmrtc::QMRTCMediaConnection> connection,
                                           int event, const qmrtc::QMRTCMediaEventInfo& info) {
  // Only the connection in use lets itself go; a replaced one's end is old news.
  if (event == qmrtc::kQMRTCEventClosed && connection && mediaConnection_ &&
      connection != mediaConnection_) {
    QMLogInfo(kMediaEventLog, "an earlier media connection closed");
    return;
  }
  handleMediaEvent(event, info);
}

// The event number is used directly as the index into kMediaEventRows, so the rows must stay in
// number order without gaps; a new event needs its row at the matching place and the row count
// raised. Numbers outside the table and rows with a null action end here without a warning.
void QMConferenceService::handleMediaEvent(int event, const qmrtc::QMRTCMediaEventInfo& info) {
  QMLogDebug(kMediaEventLog, "media event %d", event);
  if (event < 0 || static_cast<size_t>(event) >= kMediaEventRowCount) return;
  const MediaEventRow& row = kMediaEventRows[event];
  if (row.action == nullptr) return;
  bool fits = true;
  // Each row names the part of info that its action reads, and the test here lets the actions use
  // that part directly. Event 5 with a null stream, event 13 without an object and event 11
  // without text are all logged and dropped.
  switch (row.info) {
    case MediaEventInfo::kNone:
    case MediaEventInfo::kAny:
      break;
    case MediaEventInfo::kDictionary:
      fits = info.dictionary.is_object();
      break;
    case MediaEventInfo::kStream:
      fits = info.stream != nullptr;
      break;
    case MediaEventInfo::kText:
      fits = info.hasText;
      break;
  }
  if (!fits) {
    QMLogWarn(kMediaEventLog, "media event %d with info of the wrong kind, dropped", event);
    return;
  }
  row.action(*this, info);
}

// Decides what this side publishes after joining. A projection starts its share or the empty
// stream and returns; a normal meeting gathers its devices into a media dictionary and starts a
// stream from it. Nothing is published yet: that happens in handleStreamState once the stream
// reports state 0.
void QMConferenceService::handleConnected() {
  muteSpeaker(false);
  if (conferenceMode_ != 0) {
    // A projection publishes its screen or nothing, never the camera.
    const bool share = isRefreshStage_ ? isSelfShareForMultiProjector_ : !multiProjectorReceive_;
    // On a refresh isSelfShareForMultiProjector_ decides, so the projection comes back the way it
    // was marked; on a first entry it shares unless multiProjectorReceive_ is set.
    if (share) {
      desktopShare();
    } else {
      noAudioVideoStream();
    }
    return;
  }

  QMDeviceManager& devices = QMDeviceManager::sharedInstance();
  nlohmann::json media = {{"audio", true}};
  nlohmann::json record = {{"value", "deviceSelected"}};
  // Audio is always asked for, but video needs both a video meeting and a video device. Without a
  // device the member enters with audio alone, and none of the video keys below are set.
  const bool video = isVideoMeeting_ && !devices.videoDevice().empty();
  if (video) {
    media["video"] = true;
    const QMDeviceManager::Device& camera = devices.currntVideoInput();
    // A camera without an id is left out of both the dictionary and the record; the size and
    // effect keys are still set.
    if (camera && !camera->deviceId.empty()) {
      media["cameraId"] = camera->deviceId;
      addSelectedDevice(record, "camera", *camera);
    }
    media["vWidth"] = kCameraWidth;
    media["vHeight"] = kCameraHeight;
    bool beauty = false;
    if (audioVideo_.isShowBeauty && meetingConfig_->beautyEnabled()) {
      // Beauty needs the user's view and the configuration to allow it, and in a meeting where
      // isQenInternal() holds it also needs a staff user. In every other case the key is sent as
      // false, and the "open" record is written only when it is true.
      beauty = QMClientConfigManager::sharedInstance().isStaff() || !meetingConfig_->isQenInternal();
      if (beauty) commitMediaRecord(3, 1, {{"value", "beautyAction"}, {"status", "open"},
                                      {"stage", "entermeeting"}});
    }
    media["QMRTCMedia-Video-Beauty"] = beauty;
    media["QMRTCMedia-Video-BackgroundBlur"] = meetingConfig_->backgroundBlurEnabled() &&
                                               audioVideo_.isShowBackgroundBlur &&
                                               audioVideo_.isSupportBackgroundBlur;
  }
  const QMDeviceManager::Device& mic = devices.currentAudioInput();
  if (mic) {
    media["micId"] = mic->deviceId;
    addSelectedDevice(record, "mic", *mic);
  }
  const QMDeviceManager::Device& speaker = devices.currentAudioOutput();
  if (speaker) {
    media["speakerId"] = speaker->deviceId;
    addSelectedDevice(record, "speaker", *speaker);
  }

  // Taken on by its ready report; the service keeps no reference.
  std::shared_ptr<qmrtc::QMRTCMediaStream> stream =
      qmrtc::QMRTCMediaStream::initWithMediaDictionary(media, mediaStreamDelegate());
  stream->initStream();

  // The background can be set only once the stream exists, so the three conditions used for the
  // dictionary are tested again here. When one fails, the stored type goes to -1, the value
  // handleEffectsRefused writes too when effects cannot be used.
  if (meetingConfig_->backgroundBlurEnabled() && audioVideo_.isShowBackgroundBlur &&
      audioVideo_.isSupportBackgroundBlur) {
    const int64_t type = meetingConfig_->backgroundBlurType();
    // Type 0 blurs and needs no picture. Another type names a picture in the bundle: type 3 looks
    // for background_3.jpg. If it is not found, a warning is logged and picture mode is still set,
    // with an empty path.
    if (type == 0) {
      stream->setBackgroundBlur(true, qmrtc::kRTCVideoBlurModeBlur, std::nullopt);
    } else {
      std::optional<std::string> path;
      if (auto bundle = QMBundleBridge::getQMBundleWithIdentifier(
              QMBundleBridge::kLibraryBundleIdentifier)) {
        path = bundle->pathForResource("background_" + std::to_string(type), "jpg");
      }
      if (!path) QMLogWarn(kMediaEventLog, "no background picture %lld", static_cast<long long>(type));
      stream->setBackgroundBlur(true, qmrtc::kRTCVideoBlurModePicture, path);
    }
  } else {
    meetingConfig_->setBackgroundBlurType(-1);
  }
  // Committed last, so that the record holds whichever of the camera, microphone and speaker were
  // found above.
  commitMediaRecord(3, 2, record);
}

void QMConferenceService::streamStateOnMain(std::shared_ptr<qmrtc::QMRTCMediaStream> stream,
                                            int state, const nlohmann::json& info) {
  QMLogDebug(kMediaEventLog, "stream state %d", state);
  // Refused effects say nothing about the stream's readiness, so they become settings and a
  // message here. Passed on to handleStreamState, they would also let go of startingShare_ when
  // the stream is the share being started.
  if (state == qmrtc::kQMRTCStreamEffectsRefused) {
    handleEffectsRefused(mediaText(info, "message"));
    return;
  }
  handleStreamState(stream, state);
}

void QMConferenceService::handleEffectsRefused(const std::string& reason) {
  QMLogWarn(kMediaEventLog, "camera effects refused: %s", reason.c_str());
  // The reason text selects one of two outcomes: kQMRTCEffectsBadPicture changes no setting and
  // only shows its message, while another reason switches both background and beauty off before
  // the message.
  const bool picture = reason == qmrtc::kQMRTCEffectsBadPicture;
  // Without the effects' library nothing of them applies; a refused picture
  // leaves the background before, which its window keeps.
  if (!picture) {
    meetingConfig_->setBackgroundBlurEnabled(false);
    meetingConfig_->setBackgroundBlurType(-1);
    meetingConfig_->setBeautyEnabled(false);
  }
  services().generateCustomMessage(
      QMBundleText(picture ? "BACKGROUND_PICTURE_REFUSED" : "BACKGROUND_EFFECTS_UNAVAILABLE"));
}

// Takes on a local stream that has become ready and publishes it. A screen stream gets a feed of
// its own beside the publisher's, a camera stream becomes the publisher's media, and a fake stream
// touches no feed.
void QMConferenceService::handleStreamState(const std::shared_ptr<qmrtc::QMRTCMediaStream>& stream,
                                            int state) {
  if (!stream) return;
  // This comes before the state is tested, so a share that failed to start is let go as well;
  // otherwise it would still look as if it were starting.
  if (stream == startingShare_) startingShare_.reset();
  if (state != 0) return;
  if (!stream->isFakeStream()) {
    if (stream->hasScreen()) {
      if (!publisher_) {
        QMLogWarn(kMediaEventLog, "a share ready without a publisher");
      } else {
        // The share's feed is keyed by the prefix plus the publisher's uuid. With a share of this
        // user already registered, a further ready report finds that feed and adds no second one.
        const std::string uuid = std::string(QMFeedClient::kShareIdPrefix) + publisher_->uuid;
        if (!registry_->clientWithUUID(uuid)) {
          auto feed = std::make_shared<QMFeedClient>();
          feed->appointmentId = appointmentId_;
          feed->uuid = uuid;
          feed->participant = publisher_->participant;
          feed->setMediaStream(stream);
          feed->mtype = std::string("screen");
          feed->isPublisher = true;
          feed->conferenceManager = conferenceManager();
          publisher_->associcateShareFeed = feed;
          registry_->addClient(feed);
        }
      }
    } else if (publisher_) {
      // The views hear of the stream once, with the entry's choices taken
      // on: nothing they draw shows the microphone or camera on before.
      holdingPublisherMedia_ = true;
      publisher_->setMediaStream(stream);
      publisher_->mtype = std::string("main");
      // The entry's mutes go on after setMediaStream, when the feed already holds the stream they
      // are meant for. In the mute stage the speaker is set as well: it ends up muted unless
      // isSpeakerOpen is set.
      if (stage_.isMuteInitStage) {
        publisher_->muteAudio(true, false);
        muteSpeaker(!audioVideo_.isSpeakerOpen);
      }
      if (audioVideo_.isEnterRoomAudioShouldMute) publisher_->muteAudio(true, false);
      if (audioVideo_.isEnterRoomVideoShouldMute) publisher_->muteVideo(true, false);
      // The hold covers just the new stream and its mutes. It ends before the one refresh and the
      // one notification, which reports audio and video together.
      holdingPublisherMedia_ = false;
      refreshLocalMedia();
      qmnotify::post<qmnotify::AudioVideoChangeNotification>({publisher_, true, true}, this);
    } else {
      QMLogWarn(kMediaEventLog, "a camera stream ready without a publisher");
    }
  }
  // Each ready stream reaches this line, including a fake one and one that found no publisher
  // above. It stands last so that the stream goes out with its mutes already set.
  if (mediaConnection_) mediaConnection_->publishStream(stream);
}

// Runs when the media path comes up, on a first entry and again after a refresh; isRefreshStage_
// tells the two apart further down. The enter timeout is stopped here, since entry has now
// succeeded.
void QMConferenceService::handleWebrtcUp() {
  enterRoomSuccess_ = true;
  // The flag is lowered before the check, so that checkForNetworkStatus already finds the media
  // path back.
  if (mediaPathLost_) {
    mediaPathLost_ = false;
    checkForNetworkStatus();
  }
  stopEnterTimeoutCheck();
  displayClientAutomatically();
  if (auto source = dataSource()) source->enterRoomSuccess();
  writeEnterRoomRecord();

  // After a refresh only the reconnect is recorded, so the master's arrival is not announced a
  // second time. On a first entry it is announced for a master in a normal meeting with the host
  // feature open, and not where isQenInternal() holds.
  if (isRefreshStage_) {
    setIsRefreshStage(false);
    commitMediaRecord(3, 2, {{"value", "mediaReconnectSuccess"}});
  } else if (!meetingConfig_->isQenInternal() && meetingConfig_->isMeetingHostOpen() &&
             role_.isMaster && conferenceMode_ == 0) {
    if (meetingApi_) {
      meetingApi_->notifyMasterOnlineWithMember(
          publisher_ ? publisher_->participant.get() : nullptr,
          [](const std::optional<nlohmann::json>&) {
            QMLogInfo(kMediaEventLog, "notify master online success");
          },
          [](const std::optional<std::string>&, const std::optional<std::string>&) {
            QMLogWarn(kMediaEventLog, "notify master online failed");
          });
    }
  }

  startStatusUploaders();

  if (conferenceMode_ == 1) {
    if (mediaConnection_) mediaConnection_->muteSpeaker(true);
    // The server is told 3 by a receiving projection and 5 by a sending one. The speaker is muted
    // in both cases.
    const int64_t status = multiProjectorReceive_ ? 3 : 5;
    if (isEnterMultiProjectorFromSender()) QMMessageMode::sharedInstance().notifyWorkStatus(0);
    if (meetingApi_) {
      const std::string text = std::to_string(status);
      // The reply blocks hold a copy of the text, as they may run after this method has returned
      // and its locals are gone.
      meetingApi_->notifyMultiScreenWithAppointmentId(
          appointmentId_, publisher_ ? publisher_->uuid : std::string(), status,
          [text](const std::optional<nlohmann::json>&) {
            QMLogInfo(kMediaEventLog, "notifyMultiScreen for %s", text.c_str());
          },
          [text](const std::optional<std::string>&, const std::optional<std::string>&) {
            QMLogWarn(kMediaEventLog, "notifyMultiScreen for %s failed", text.c_str());
          });
    }
  }
}

void QMConferenceService::writeEnterRoomRecord() {
  // Seconds since entering began, or 0.0 when no start time was kept.
  const double since = startEnterTimer_ ? datetime::now() - *startEnterTimer_ : 0.0;
  const char* value = "enterRoom";
  if (conferenceMode_ != 0) {
    value = multiProjectorReceive_ ? "projectWatchSuccess" : "projectSuccess";
    // Only a sending projection tells the monitor. The replies are just logged, so the record
    // below does not wait for them or depend on them.
    if (!multiProjectorReceive_ && meetingApi_) {
      meetingApi_->notifyItMonitorForMultiProjectorWithType(
          "1", multiProjector_.projectId, appointmentId_, "1",
          [](const std::optional<nlohmann::json>&) {
            QMLogInfo(kMediaEventLog, "projection monitor told");
          },
          [](const std::optional<std::string>&, const std::optional<std::string>&) {
            QMLogWarn(kMediaEventLog, "projection monitor not told");
          });
    }
  }
  nlohmann::json record = {{"value", value},
                           {"useTimer", since},
                           {"empType", UserPersistentData::sharedInstance().readUserEmpType()
                                           .value_or(std::string())}};
  // Merged last, so a speaker entry whose key equals one set above takes its place.
  if (mediaConnection_) addMediaEntries(record, mediaConnection_->getSpeakerDeviceStatus());
  commitMediaRecord(3, 1, record);
}

// Adding a stream only asks for it; its feed is made in handleSubscribe, when event 7 reports the
// subscription.
void QMConferenceService::handleAdd(const std::shared_ptr<qmrtc::QMRTCMediaStream>& stream) {
  if (!stream) return;
  const std::string id = stream->getID();
  QMLogInfo(kMediaEventLog, "a stream AAA added with:%s", id.c_str());
  if (!mediaConnection_) return;
  // A projection takes only shares and the content stream. rfind with position 0 tests just the
  // start of the id, so a prefix further inside does not count. Other streams are left without a
  // subscription.
  if (conferenceMode_ != 0 && id.rfind(QMFeedClient::kShareIdPrefix, 0) != 0 &&
      id != QMFeedClient::kContentId) {
    return;
  }
  mediaConnection_->subscribe(stream);
}

void QMConferenceService::handleSubscribe(const std::shared_ptr<qmrtc::QMRTCMediaStream>& stream) {
  if (!stream) return;
  const std::string id = stream->getID();
  // A member already registered keeps its feed and just gets the new stream below; only an unknown
  // id makes a new feed, so one uuid does not end up with two.
  Feed feed = registry_->clientWithUUID(id);
  if (!feed) {
    feed = std::make_shared<QMFeedClient>();
    feed->appointmentId = appointmentId_;
    feed->uuid = id;
    feed->conferenceManager = conferenceManager();
    if (feed->isShareScreen()) {
      std::string display = stream->display();
      if (!display.empty()) {
        // The name may come in Base64. It is replaced only if it looks like Base64 and decodes;
        // otherwise the text is used as it came.
        if (StringUtils::isBase64Data(display)) {
          if (auto decoded = ql_stringByBase64Decoding(display)) display = *decoded;
        }
        feed->setDisplay(display);
      }
      // The share gets its own participant object, copied from the owner found by
      // participantUUID(). The owner's link back to the share must be cleared when the share goes,
      // which handleRemove and handleUnSubscribe do.
      if (Feed owner = registry_->clientWithUUID(feed->participantUUID())) {
        if (owner->participant) {
          feed->participant = std::make_shared<QMParticipant>(*owner->participant);
        }
        owner->associcateShareFeed = feed;
      }
      registry_->lockClientFeed(feed);
      remoteShareScreenFeed_ = feed;
    }
    registry_->addClient(feed);
  }
  feed->setMediaStream(stream);
  if (feed->uuid.find(QMFeedClient::kClientMixingIdDashed) != std::string::npos) qenmcuFeed_ = feed;

  if (feed->isShareScreen()) {
    // An incoming share wins over the local one: the local share is stopped first, and then
    // observers are told that it was taken over.
    if (registry_->shareScreenLocalClient()) {
      stopShare();
      qmnotify::post<qmnotify::StopShareRobAlready>(this);
    }
    if (meetingConfig_->isQenInternal()) {
      const std::string display = feed->display();
      std::optional<std::string> name, pinyin;
      if (publisher_ && publisher_->participant) {
        name = publisher_->participant->displayName();
        pinyin = publisher_->participant->displayNamePinYin;
      }
      // The share counts as this user's own if its display equals the publisher's name or its
      // pinyin. Both stay unset without a publisher, so an empty display cannot match a name that
      // is not there.
      if ((name && display == *name) || (pinyin && display == *pinyin)) {
        feed->projectorBySelf = true;
        // Takes back the lock that a new share was given above, but only while this feed is still
        // the locked one, so a lock on someone else stays.
        if (QMConferenceRegistry::sameFeed(lockedFeed_, feed)) registry_->lockClientFeed(nullptr);
      } else {
        shareScreenCacheId_ = feed->uuid;
        if (conferenceMode_ == 0) {
          QMPerformBlockOnSerialQueue([] { QMMessageMode::sharedInstance().getProjectorStatus(); });
        }
        displayClientAutomatically();
        return;
      }
    }
  }
  displayClientAutomatically();
}

// A member outlives its stream: the feed stays registered and only loses its media. A share is
// nothing without its stream, so its feed is removed and its owner's link cleared.
void QMConferenceService::handleRemove(const std::shared_ptr<qmrtc::QMRTCMediaStream>& stream) {
  if (!stream) return;
  const std::string id = stream->getID();
  QMLogInfo(kMediaEventLog, "a stream AAA remove with:%s", id.c_str());
  Feed feed = registry_->clientWithUUID(id);
  const bool own = feed && feed->isPublisher;
  // An id without a feed is not the user's own, so it is unsubscribed too. The publisher's stream
  // is local and is left alone.
  if (!own && mediaConnection_) mediaConnection_->unsubscribe(stream);
  if (feed) {
    // The clicked and locked choices are dropped before displayClientAutomatically runs, so
    // neither can hold the view on a feed whose stream has gone.
    if (QMConferenceRegistry::sameFeed(clickedFeed_, feed)) clickedFeed_.reset();
    if (QMConferenceRegistry::sameFeed(lockedFeed_, feed)) lockedFeed_.reset();
    if (!own) {
      feed->setMediaStream(nullptr);
      if (feed->isShareScreen()) {
        if (Feed owner = registry_->clientWithUUID(feed->participantUUID())) {
          owner->associcateShareFeed.reset();
        }
        registry_->removeClient(feed);
      }
    }
  }
  displayClientAutomatically();
}

void QMConferenceService::handleUnSubscribe(
    const std::shared_ptr<qmrtc::QMRTCMediaStream>& stream) {
  if (!stream) return;
  Feed feed = registry_->clientWithUUID(stream->getID());
  if (feed) {
    const bool own = feed->isPublisher;
    // Closed while the feed still has its stream, which is taken from it further down. The
    // publisher's feed is not closed, but unlike in handleRemove it does lose its stream here.
    if (!own) feed->close();
    if (QMConferenceRegistry::sameFeed(clickedFeed_, feed)) clickedFeed_.reset();
    if (QMConferenceRegistry::sameFeed(lockedFeed_, feed)) lockedFeed_.reset();
    feed->setMediaStream(nullptr);
    if (!own && feed->isShareScreen()) {
      if (Feed owner = registry_->clientWithUUID(feed->participantUUID())) {
        owner->associcateShareFeed.reset();
      }
      registry_->removeClient(feed);
      remoteShareScreenFeed_.reset();
    }
  }
  displayClientAutomatically();
}

void QMConferenceService::handleReceiveMemberStream(const std::string& memberUuid,
                                                    bool isReceive) {
  Feed feed = registry_->clientWithUUID(memberUuid);
  if (!feed) return;
  if (feed->isPublisher) {
    // For the user's own feed only the server ceasing to take the video matters, and only while
    // the camera is on; the feed's receive flag is not touched.
    if (!isReceive && feed->videoEnabled()) {
      qmnotify::post<qmnotify::SelfWeakCloseVideo>(this);
    }
    return;
  }
  feed->isReceiveVideoByServer = isReceive;
  qmnotify::post<qmnotify::ReceiveVideoChangeNotification>({feed}, this);
}

void QMConferenceService::handleNetGrade(const nlohmann::json& info) {
  Feed feed = registry_->clientWithUUID(mediaText(info, "stream"));
  if (!feed) return;
  const int64_t grade = mediaInteger(info, "grade").value_or(0);
  // Brings the grade into 1 to 4: 5 gives 4, 3 stays 3, and 0 or a negative grade gives 1. A grade
  // that cannot be read counts as 0 and so gives 1 too.
  feed->netScore = grade > 3 ? 4 : (grade < 2 ? 1 : grade);
  qmnotify::post<qmnotify::MeetingMemberNetStatusUpdate>({feed}, this);
}

void QMConferenceService::handleNetWeak(const nlohmann::json& info) {
  Feed feed = registry_->clientWithUUID(mediaText(info, "stream"));
  if (!feed) return;
  const std::string status = mediaText(info, "status");
  const bool weak = mediaBool(info, "weak");
  // 1 is a good network, 2 a weak one and 3 a lost connection. "DISCONNECTED" wins over the weak
  // flag, so it gives 3 even when weak is false.
  feed->isWeakNet = status == "DISCONNECTED" ? 3 : (weak ? 2 : 1);
  const std::string display = feed->display();
  const char* state = feed->isWeakNet == 1 ? "弱网恢复" : "弱网";
  QMLogInfo(kMediaEventLog, "%s %s", display.c_str(), state);
  nlohmann::json record = {{"value", "weakNet"}, {"networkStatus", display + " " + state}};
  if (!status.empty()) record["status"] = status;
  commitMediaRecord(3, 2, record);
  // The tips concern just the user and the member on display; a weak network of anyone else is
  // only recorded.
  if (QMConferenceRegistry::sameFeed(feed, publisher_) ||
      QMConferenceRegistry::sameFeed(feed, displayingClient_)) {
    services().checkWeakTipsForPublisher(publisher_, displayingClient_);
  }
}

void QMConferenceService::handleDataChannelMessage(const nlohmann::json& message) {
  // Chat comes by signalling; the data channel only carries the server's asks.
  if (mediaText(message, "type") != "signal") return;
  if (!message.contains("content")) return;
  // The content need not be an object: mediaText gives an empty string for any other type, so such
  // a message stops at the cmd test.
  const nlohmann::json& content = message["content"];
  if (mediaText(content, "cmd") != "sub_video") return;
  if (!mediaConnection_) return;
  // An absent flag counts as false, so {"main": true} passes true for main and false for small and
  // screen. The third argument does not come from the server: it tells whether this side is
  // sharing now.
  mediaConnection_->videoStreamAction(mediaBool(content, "main"), mediaBool(content, "small"),
                                      registry_->shareScreenLocalClient() != nullptr,
                                      mediaBool(content, "screen"));
}

void QMConferenceService::commonMessageOnMain(int32_t type) {
  QMLogDebug(kMediaEventLog, "common media message %d", static_cast<int>(type));
  handleCommonWebRtcMsg(type);
}

void QMConferenceService::handleCommonWebRtcMsg(int32_t type) {
  QMLogInfo(kMediaEventLog, "[Thread: %s] IncomingCommonWebRtcMsg: msg_type=%d", "main",
            static_cast<int>(type));
  commitMediaRecord(3, 2, {{"value", "howlingSuppression"}, {"msg_type", type}});
  const Date now = datetime::now();
  // Ring tone and howling share one quiet time, so a notice of either kind holds back both. It
  // runs from the last message that got through; those held back do not extend it, though each is
  // still recorded above.
  if (showHowlingTime_ && now - *showHowlingTime_ <= kHowlingQuietSeconds) {
    QMLogInfo(kMediaEventLog, "howling dialog is show");
    return;
  }
  showHowlingTime_ = now;
  if (type == qmrtc::kQMRTCWebRtcMsgRingTone) qmnotify::post<qmnotify::RingToneDetected>(this);
  if (type == qmrtc::kQMRTCWebRtcMsgHowling) qmnotify::post<qmnotify::WhistlingNoise>(this);
}

void QMConferenceService::didGetRTCLog(const std::string& log) {
  if (log.empty()) return;
  // The text is copied into the block, because the caller's reference need not live until the main
  // queue gets to it.
  performOnMain([log] {
    QMLogDebug(kMediaEventLog, "media log of %zu bytes", log.size());
    commitMediaRecord(3, 2, {{"value", "webrtcLog"}, {"webrtcLog", log}});
  });
}

void QMConferenceService::mediaErrorOnMain(int32_t error, int32_t reason) {
  QMLogWarn(kMediaEventLog, "media error %d reason %d", static_cast<int>(error),
            static_cast<int>(reason));
  // In a projection a media error is only logged; the monitor record is for normal meetings.
  if (conferenceMode_ != 0) return;
  commitMediaRecord(5, 3, {{"value", "mediaError"}, {"errCode", error}, {"errMsg", reason}});
}

// More processors make up for a lower clock: 4 at 200000000 pass and 4 at 150000000 do not, while
// 8 at 150000000 do. From 16 on the clock is not looked at, so they pass even when it reads 0.
bool QMConferenceService::backGroundBlurSupported(unsigned int processors, int64_t maxHertz) {
  return (processors >= 4 && maxHertz > 199999999) || (processors >= 8 && maxHertz > 119999999) ||
         processors > 15;
}

bool QMConferenceService::checkBackGroundBlurSupport() {
  return backGroundBlurSupported(QMDeviceInfoUtils::getCPUCount(),
                                 QMDeviceInfoUtils::cpuMaxFrequency());
}

// Sleep ends the meeting rather than pausing it. It takes the same hangupWithReason as a removal
// by the server, which passes 0 where this passes 4.
void QMConferenceService::systemWillSleep() {
  QMLogInfo(kMediaEventLog, "system will sleep");
  hangupWithReason(4);
}
