// The local screen share and the service's media controls.
#include <utility>

#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmdevicemanager.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmrtc/qmrtcmediaconnection.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"

namespace {

constexpr const char* kShareLog = "QMConferenceService";

}  // namespace

// Only starts the capture. The stream is held in startingShare_ while it gets ready, and what
// becomes of it is reported through the media stream delegate. Mode 0 then records the start of
// the share, while the other modes report a share status to the meeting API.
void QMConferenceService::desktopShare() {
  // One capture at a time: the running or starting share stays.
  if (startingShare_ || registry_->shareScreenLocalClient()) {
    QMLogInfo(kShareLog, "a share runs already");
    return;
  }
  nlohmann::json media = {{"screen", true}};
  // Only the modes other than 0 ask for a frame rate: with multiScreenFps_ at 15 the media is
  // {"screen": true, "screenFps": 15}, in mode 0 just {"screen": true}.
  if (conferenceMode_ != 0) media["screenFps"] = multiScreenFps_;
  std::shared_ptr<qmrtc::QMRTCMediaStream> stream =
      qmrtc::QMRTCMediaStream::initWithMediaDictionary(media, mediaStreamDelegate());
  // Held before initStream() runs, so that a second desktopShare() made in the meantime already
  // meets the guard at the top.
  startingShare_ = stream;
  stream->initStream();
  if (conferenceMode_ == 0) {
    QMLGXLogger::sharedInstance().commitMonitorLevel(3, 1, {{"value", "share"}});
    return;
  }
  // The capture has been started by now, so without the API only the status report is left out.
  if (!meetingApi_) return;
  // Both callbacks only log and capture nothing, so they may run after the service is gone, and a
  // failed report does not stop the share.
  meetingApi_->notifyMultiScreenWithAppointmentId(
      appointmentId_, publisher_ ? publisher_->uuid : std::string(), int64_t{5},
      [](const std::optional<nlohmann::json>&) {
        QMLogInfo(kShareLog, "multi-screen share status sent");
      },
      [](const std::optional<std::string>& code, const std::optional<std::string>&) {
        QMLogInfo(kShareLog, "multi-screen share status failed: %s", code.value_or("").c_str());
      });
}

// Ends the share that the registry holds and does nothing when there is none. The stream is
// unpublished first, then the feed leaves the registry and the publisher's link to it is dropped.
void QMConferenceService::stopShare() {
  Feed share = registry_->shareScreenLocalClient();
  if (!share) return;
  if (mediaConnection_) mediaConnection_->unPublishStream(share->mediaStream());
  registry_->removeClient(share);
  if (publisher_) publisher_->associcateShareFeed.reset();
  if (conferenceMode_ == 1) {
    // In mode 1 a refresh takes the share down without telling listeners that it stopped. Mode 0
    // posts in every case, and a mode such as 2 posts nothing.
    if (!isRefreshStage_) qmnotify::post<qmnotify::StopShareAlready>(this);
  } else if (conferenceMode_ == 0) {
    qmnotify::post<qmnotify::StopShareAlready>(this);
    QMLGXLogger::sharedInstance().commitMonitorLevel(3, 1, {{"value", "endShare"}});
  }
  // Comes after the removal, so that the choice of what to display no longer finds the ended share
  // in the registry.
  displayClientAutomatically();
}

// Asks for a stream by the fakeStream option alone, naming no microphone, camera or screen. It
// reports to the same delegate as the share's stream.
void QMConferenceService::noAudioVideoStream() {
  std::shared_ptr<qmrtc::QMRTCMediaStream> stream = qmrtc::QMRTCMediaStream::initWithMediaDictionary(
      {{"fakeStream", true}}, mediaStreamDelegate());
  stream->initStream();
}

// Works out the state from the device lists, the publisher's stream and the entry flags, and
// changes nothing itself. Before a local stream is made the entry flags decide what is on;
// afterwards the publisher does. In a video meeting with a camera plugged in but a stream made
// without a video track, cameraPresent is false and so cameraOn is false too.
QMLocalMedia QMConferenceService::currentLocalMedia() const {
  QMDeviceManager& devices = QMDeviceManager::sharedInstance();
  const std::shared_ptr<qmrtc::QMRTCMediaStream> stream =
      publisher_ ? publisher_->mediaStream() : nullptr;
  // A publisher without a stream, or with one that is not local, counts as not made. When made is
  // true publisher_ is set, which is why it is used below without another test.
  const bool made = stream != nullptr && stream->isLocal();
  QMLocalMedia media;
  // The media library makes no track of a device that is not there: once
  // the stream is made, its tracks say what can send.
  media.microphonePresent =
      isMicrophoneAvailable_ && devices.hasMicrophone() && (!made || publisher_->hasAudioMedia());
  // An audio meeting's stream has no camera track whatever the computer has.
  media.cameraPresent =
      !devices.videoDevice().empty() && (!made || !isVideoMeeting_ || publisher_->hasVideoMedia());
  if (made) {
    // A device is on only if it is also present, so an enabled flag cannot show a missing
    // microphone as on.
    media.microphoneOn = media.microphonePresent && publisher_->audioEnabled();
    media.cameraOn = media.cameraPresent && isVideoMeeting_ && publisher_->videoEnabled();
    return media;
  }
  // What the ready stream will take on (handleStreamState); a rejoin keeps
  // the person's choices rather than the join's options.
  const bool configured = !isRefreshStage_ && meetingConfig_ != nullptr;
  // Any one of the three mutes. During a refresh configured is false, so a configuration with
  // muteAudio() true does not mute by itself; only the two flags count then.
  const bool audioMuted = audioVideo_.isEnterRoomAudioShouldMute || stage_.isMuteInitStage ||
                          (configured && meetingConfig_->muteAudio());
  const bool videoMuted =
      audioVideo_.isEnterRoomVideoShouldMute || (configured && meetingConfig_->muteVideo());
  media.microphoneOn = media.microphonePresent && !audioMuted;
  media.cameraOn = media.cameraPresent && isVideoMeeting_ && !videoMuted;
  return media;
}

// The whole value is worked out afresh, so callers need not say what changed. While
// holdingPublisherMedia_ is set, localMedia_ keeps its last value.
void QMConferenceService::refreshLocalMedia() {
  if (holdingPublisherMedia_) return;
  changeState<qmnotify::QMLocalMediaChange>(localMedia_,
                                            [this](QMLocalMedia& m) { m = currentLocalMedia(); });
}

void QMConferenceService::devicesChanged() {
  QMDeviceManager& devices = QMDeviceManager::sharedInstance();
  // The device manager is shared by the whole process, so a change is taken only by the conference
  // it currently serves, and only in mode 0.
  if (hasLeft_ || conferenceMode_ != 0 || devices.conferenceManager().get() != this) return;
  const bool microphone = devices.hasMicrophone();
  const bool camera = !devices.videoDevice().empty();
  // A device came if there was none at the last look and there is one now. A second microphone
  // beside the first does not count; unplugging the last one clears the flag, so the next to
  // arrive counts again.
  const bool microphoneCame = microphone && !hadMicrophone_;
  const bool cameraCame = camera && !hadCamera_;
  hadMicrophone_ = microphone;
  hadCamera_ = camera;
  // Must be set before refreshLocalMedia(), because currentLocalMedia() reads it.
  isMicrophoneAvailable_ = microphone;
  refreshLocalMedia();
  // A stream keeps the tracks it was made with: a microphone or camera the
  // meeting lacked comes in with a new one, the meeting's media made again.
  const std::shared_ptr<qmrtc::QMRTCMediaStream> stream =
      publisher_ ? publisher_->mediaStream() : nullptr;
  if (stream == nullptr || !stream->isLocal() || !mediaConnection_ || isRefreshStage_) return;
  // A microphone that returns to a stream with an audio track needs no new media, and a camera
  // matters only in a video meeting.
  const bool lacksMicrophone = microphoneCame && !publisher_->hasAudioMedia();
  const bool lacksCamera = cameraCame && isVideoMeeting_ && !publisher_->hasVideoMedia();
  if (!lacksMicrophone && !lacksCamera) return;
  QMLogInfo(kShareLog, "a %s came: the media is made again to take it",
            lacksMicrophone ? "microphone" : "camera");
  // After the device manager's post, not inside it. The rejoin keeps what
  // the person switched; the device that came starts as the entry said.
  performOnMain([this, lacksMicrophone, lacksCamera, entry = audioVideo_] {
    // Asked again because a refresh may have begun between queueing this task and running it.
    if (isRefreshStage_) return;
    refresh();
    // entry was copied before refresh() ran, so it holds the flags as they were then. If only a
    // camera came and the entry had video muted, the video flag is set to muted again and the
    // audio flag stays as the refresh left it.
    changeAudioVideo([&](QMConferenceAudioVideo& st) {
      if (lacksMicrophone) st.isEnterRoomAudioShouldMute = entry.isEnterRoomAudioShouldMute;
      if (lacksCamera) st.isEnterRoomVideoShouldMute = entry.isEnterRoomVideoShouldMute;
    });
  });
}

void QMConferenceService::publisherMediaChanged(const QMFeedClient& feed, bool audio, bool video) {
  // Feeds are compared by address, so changes on other members' feeds are ignored here.
  if (publisher_ == nullptr || &feed != publisher_.get()) return;
  if (holdingPublisherMedia_) return;
  // Done before the post, so that listeners who read the local media find the new values.
  refreshLocalMedia();
  qmnotify::post<qmnotify::AudioVideoChangeNotification>({publisher_, audio, video}, this);
}

// Covers the time before the local stream exists, when the choice can only be kept in the entry
// flags. With muted true, currentLocalMedia() then gives microphoneOn as false.
void QMConferenceService::ownMicrophoneChosen(bool muted) {
  if (publisher_ == nullptr) return;
  const std::shared_ptr<qmrtc::QMRTCMediaStream> stream = publisher_->mediaStream();
  if (stream != nullptr && stream->isLocal()) return;
  // The feed's flag goes when the stream comes; the entry's choice stays.
  changeAudioVideo([muted](QMConferenceAudioVideo& s) { s.isEnterRoomAudioShouldMute = muted; });
  publisherMediaChanged(*publisher_, true, false);
}

void QMConferenceService::muteSpeaker(bool muted) {
  if (mediaConnection_) mediaConnection_->muteSpeaker(muted);
}

void QMConferenceService::streamVideo(const Feed& feed, bool enabled) {
  if (!feed || !mediaConnection_) return;
  mediaConnection_->streamVideo(feed->mediaStream(), enabled);
}

// The flag keeps this to one request for each feed: while it stands, further calls return at once.
void QMConferenceService::receiveVideoOf(const Feed& feed) {
  if (!feed || feed->isReceiveVideoByClient) return;
  feed->isReceiveVideoByClient = true;
  streamVideo(feed, true);
}

// The text "hi" from publisher "u1" goes out as {"type": "chatMsg", "content": {"source": "u1",
// "text": "hi"}}. Without a publisher the source is an empty text.
void QMConferenceService::sendChatMessage(const std::string& text) {
  if (!mediaConnection_) return;
  mediaConnection_->sendData(
      {{"type", "chatMsg"},
       {"content", {{"source", publisher_ ? publisher_->uuid : std::string()}, {"text", text}}}});
}

void QMConferenceService::checkForMeetingStatus() {
  if (shouldIceRestart_) iceConnectionRestart();
}

QMConferenceManagerDataSource::RenderView QMConferenceService::rendererViewForClient(
    const Feed& feed) {
  // Taken once into a local, so that the test and the call below use the same source. Callers must
  // expect null when there is no source or no feed.
  auto source = dataSource();
  if (!source || !feed) return nullptr;
  return source->rendererViewForClient(feed->uuid);
}

QMConferenceManagerDataSource::RenderView QMConferenceService::previewRendererViewForClient(
    const Feed& feed) {
  auto source = dataSource();
  if (!source || !feed) return nullptr;
  return source->previewRendererViewForClient(feed->uuid);
}

void QMConferenceService::updateRendererViewContent(const Feed& feed) {
  if (auto source = dataSource()) source->updateRendererViewContent(feed);
}

void QMConferenceService::hangupWithReason(int64_t reason) {
  // The person is already leaving, so a hangup that arrives meanwhile must not start a second
  // leave with another reason.
  if (stage_.isLeavingRoomBySelf) {
    QMLogInfo(kShareLog, "自己挂断的行为");
    return;
  }
  // The leave itself is left to the data source; without one only a warning is logged.
  if (auto source = dataSource()) {
    source->leaveRoomWithReason(reason);
  } else {
    QMLogWarn(kShareLog, "no layout to leave with reason %lld", static_cast<long long>(reason));
  }
}
