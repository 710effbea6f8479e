// The fake backend as tests see it: its options, the record of every call
// made into the library, the peer connections and captures it made, and the
// scripts of the desktop capture. Only tests include this header (the test
// kit rtc_testsupport carries it); code above the surface never does.
//
// The fake is deterministic: SSRCs, ids, ICE credentials and the SDP texts
// follow from the order of calls since the last Reset, and every callback of
// one peer connection comes from that connection's own thread in the order it
// was produced.
//
// Two modes, taken by each peer connection when it is created:
// - kAutomatic: the fake answers as the library would. CreateOffer and
//   CreateAnswer deliver a description; SetLocalDescription moves the
//   signalling state, completes, and gathers candidates (gathering 1, two
//   OnIceCandidate, gathering 2) for a new ICE generation; once both sides'
//   descriptions are set and the state is stable, ICE goes checking,
//   connected, completed, and the data channel is created and opens; an ICE
//   restart offer runs ICE again. Adding or removing sent media asks for a
//   renegotiation when the state is (or next becomes) stable. A remote
//   description's video senders become remote tracks (OnAddRemoteVideoTrack,
//   OnRemoveRemoteVideoTrack). GetStats delivers a report of the sent and
//   received tracks: a sent track counts packets while it is published and
//   not muted (a muted track sends nothing, as the real backend's does), a
//   sent microphone reports its level (iLevel), and received audio the
//   level its speaker plays (audioOutputLevel: 0 while the speaker is
//   muted). Devices chosen (SetRecordingDevice, SetPlayoutDevice,
//   StartPlayout) must be among those GetDevices lists, and a sound file
//   must read as a WAV file, as with the real backend. A change of the
//   options' devices (SetOptions) is a device plugged in or taken out: a
//   chosen device no longer listed gives way to the default, in both modes,
//   and every live connection is told OnDeviceChange; the devices in use
//   stay as they are otherwise (the real backend switches to no device that
//   comes).
// - kScripted: the fake calls nothing by itself; results of calls come from
//   the options, and the test fires callbacks through a Peer (on the peer
//   connection's thread with Post, or on any thread through callback()).
//
// Thread safety: every function may be called from any thread.
#ifndef RTCFAKE_FAKE_RTC_H
#define RTCFAKE_FAKE_RTC_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtc/desktop_capture.h"
#include "rtc/peer_connection.h"

namespace corvid {
namespace fake {

enum class Mode { kScripted, kAutomatic };

// The size of the frames of a remote track's test pattern, unless the
// options say another.
constexpr int kTestPatternWidth = 640;
constexpr int kTestPatternHeight = 360;

// The level a microphone reports in the statistics (iLevel, 0 to 32767)
// while it delivers sound.
constexpr int kMicrophoneLevel = 6000;

struct Options {
  Mode mode = Mode::kAutomatic;
  // State of Create's result; kFactoryCreateFailed gives no factory.
  int createState = 0;
  // CreatePeerConnection returns null.
  bool peerConnectionFails = false;
  bool audioTrackFails = false;
  bool screenTrackFails = false;
  // Camera ids that do not open; "*" stands for every camera.
  std::vector<std::string> failingCameras;
  // What GetDevices reports.
  DeviceLists devices;
  // What AddVideoSink returns (both modes).
  int addSinkResult = 0;
  // Each sink attached to a remote track gets one frame of TestPattern for
  // that track (automatic mode), as a far camera would send; also on when
  // the setting kTestPatternSetting is "1".
  bool remoteTestPattern = false;
  // The size of those frames (a far screen's picture, say 1280 x 1024).
  int remotePatternWidth = kTestPatternWidth;
  int remotePatternHeight = kTestPatternHeight;
  // The microphones' sources deliver nothing (a device that stopped): sent
  // audio stops counting packets and its level is 0.
  bool microphoneStopped = false;
  // Microphones (by id) that hear only silence: a track recording from one
  // sends, and its level is 0.
  std::vector<std::string> silentMicrophones;
  // Results of the scripted mode.
  int setRemoteResult = 1;
  bool addIceCandidateResult = true;
  int sendDataResult = 0;
};

// One call into the library. object: "statics", "factory<n>", "pc<n>" or
// "capture<n>". Handles appear as their labels, "null" for none and
// "foreign" for one of another backend or peer connection. ICE servers
// appear by url only.
struct Call {
  uint64_t seq = 0;
  std::string object;
  std::string name;
  std::vector<std::string> args;
};

// A step of a desktop-capture script: after delayMs of the platform clock
// (counted from the previous step, the first from startDesktopCapture) the
// capture reports OnP2pMessage(0, code, "nil", text, "nil").
struct P2pStep {
  int64_t delayMs = 0;
  int code = 0;
  std::string text;
};

// The setting that names a script file: one step a line, "<delay ms> <code>
// [text]"; blank lines and lines beginning with '#' are skipped. Read at
// each start when no script was given in code.
constexpr const char kP2pScriptSetting[] = "NIMBO_RTC_P2P_SCRIPT";

// The setting that turns remoteTestPattern on for every peer connection
// made (a program under test has no code to set the options).
constexpr const char kTestPatternSetting[] = "NIMBO_RTC_TEST_PATTERN";
// The setting that gives a program under test a camera, a microphone and a
// speaker ("Test camera" "cam-1", "Test microphone" "mic-1", "Test speaker"
// "spk-1") when "1" and the options list no device at all.
constexpr const char kTestDevicesSetting[] = "NIMBO_RTC_TEST_DEVICES";

// Four vertical colour bars (I420) over a dark band at the bottom; the bars'
// order turns with seed, so two remote tracks look apart.
VideoFrame TestPattern(int width, int height, uint32_t seed);

// Parses a script text; a bad line is skipped and described in *errors.
std::vector<P2pStep> ParseP2pScript(const std::string& text, std::vector<std::string>* errors);

// The twelve arguments of startDesktopCapture as they came.
struct P2pStartArgs {
  int linkNum = 0;
  std::string boxAddress;
  std::string screenCode;
  bool ciscoRoom = false;
  std::string boxAddressAgain;
  bool sameBoxAddressObject = false;  // arguments 2 and 5 were one string
  std::string spareText;
  bool spareFlag = false;
  int64_t startMs = 0;
  std::string projectId;
  const void* spare = nullptr;
  bool audioEnabled = false;
  bool forceMode = false;
};

// A peer connection the fake made; valid also after the connection itself
// was destroyed (Released() then holds and nothing is fired any more).
class Peer {
 public:
  virtual ~Peer() = default;
  virtual std::string Name() const = 0;
  virtual Mode GetMode() const = 0;
  // The callback given at creation, for firing on any thread; null when none
  // was given. Valid while the caller keeps it alive.
  virtual RTCMediaCallback* callback() const = 0;
  // Runs fire(callback) on the connection's thread after what is queued
  // there; dropped once released or without a callback.
  virtual void Post(std::function<void(RTCMediaCallback&)> fire) = 0;
  // Waits until the connection's thread has nothing to do.
  virtual bool WaitIdle(int realMs = 5000) = 0;
  virtual bool Released() const = 0;
  virtual std::vector<IceServer> IceServers() const = 0;

  // Sets the signalling state without any callback.
  virtual void SetSignalingState(int state) = 0;
  // Completes the oldest pending SetLocalDescription (scripted mode) on the
  // connection's thread; false when none is pending.
  virtual bool FinishLocalDescription(bool ok) = 0;
  // Hands a copy of the frame to every sink of the track, on the
  // connection's thread.
  virtual void DeliverFrame(const VideoTrackHandle& track, const VideoFrame& frame) = 0;

  // The descriptions as set (empty before).
  virtual std::string LocalDescription() const = 0;
  virtual std::string RemoteDescription() const = 0;
  // Labels of the streams added and not removed, in the order added.
  virtual std::vector<std::string> PublishedStreams() const = 0;
  virtual bool DataChannelOpen() const = 0;
  // Sinks attached to the track now.
  virtual size_t SinkCount(const VideoTrackHandle& track) const = 0;
  // Mute state of a track the connection made.
  virtual bool Muted(const AudioTrackHandle& track) const = 0;
  virtual bool Muted(const VideoTrackHandle& track) const = 0;
  // The camera's capture is paused (PauseVideoCapture).
  virtual bool CapturePaused(const VideoTrackHandle& track) const = 0;
  // Whether the library released the handle.
  virtual bool IsReleased(const MediaStreamHandle& stream) const = 0;
  virtual bool IsReleased(const AudioTrackHandle& track) const = 0;
  virtual bool IsReleased(const VideoTrackHandle& track) const = 0;
  // The track's label; empty for a handle the connection did not make.
  virtual std::string Label(const AudioTrackHandle& track) const = 0;
  virtual std::string Label(const VideoTrackHandle& track) const = 0;
  // The labels of the stream's tracks, audio first.
  virtual std::vector<std::string> TrackLabels(const MediaStreamHandle& stream) const = 0;
  // The sound devices in use (empty: the default), the speaker's mute and
  // the audio processing switched on for the tracks made next.
  virtual std::string RecordingDevice() const = 0;
  virtual std::string PlayoutDevice() const = 0;
  virtual bool PlayoutMuted() const = 0;
  virtual bool EchoCancellation() const = 0;
  virtual bool NoiseSuppression() const = 0;
};

// The sound file StartPlayout plays: the last one accepted, its speaker,
// and whether it still plays (until StopPlayout or the next start).
struct Playout {
  std::string path;
  std::string speakerId;
  bool playing = false;
  int started = 0;
};
Playout CurrentPlayout();

// A desktop capture the fake made.
class Capture {
 public:
  virtual ~Capture() = default;
  virtual std::string Name() const = 0;
  // Arguments of every start, in order.
  virtual std::vector<P2pStartArgs> Starts() const = 0;
  virtual int Stops() const = 0;
  // Messages reported so far.
  virtual uint64_t Reported() const = 0;
  // Passes of its thread over the steps; after a ManualClock moved, two more
  // mean that the thread has seen the new time and played what became due.
  virtual uint64_t Passes() const = 0;
  virtual bool Destroyed() const = 0;
};

// Back to a fresh fake with these options: the call record, the counters,
// the field trials, the configuration variables and the script are cleared.
// Peer connections and captures still alive keep working and keep their mode.
void Reset(const Options& options = Options());
Options GetOptions();
void SetOptions(const Options& options);

std::vector<Call> Calls();
std::vector<Call> Calls(const std::string& name);
size_t CallCount(const std::string& name);
// Waits until count calls of that name have been made.
bool WaitForCalls(const std::string& name, size_t count, int realMs = 5000);

// The last text given to SetFieldTrails; the configuration variables.
std::string FieldTrials();

// The peer connections made since the last Reset, oldest first, and the last.
std::vector<std::shared_ptr<Peer>> Peers();
std::shared_ptr<Peer> LastPeer();
std::vector<std::shared_ptr<Capture>> Captures();
std::shared_ptr<Capture> LastCapture();

// The script the next starts play; an empty vector is a script of no steps.
void SetP2pScript(std::vector<P2pStep> steps);
void ClearP2pScript();

// A video stream the far side sends in a description made below.
struct RemoteSender {
  std::string streamId;
  std::string trackId;
  uint32_t ssrc = 0;
  // A microphone: it goes into an audio section in place of a video one.
  bool audio = false;
};
// The far side's answer to an offer of the fake: one section per offered
// one, in order, with the same mids; audio senders go into the audio
// sections, one each; the others into the video sections, one each, in
// order, and those left over all into the last video section that got one
// (as SSRC lines: several streams in one section).
std::string RemoteAnswerFor(const std::string& offer, const std::vector<RemoteSender>& senders = {});
// An offer of the far side: audio, video and data, with the senders in the
// video section.
std::string RemoteOffer(const std::vector<RemoteSender>& senders = {});

}  // namespace fake
}  // namespace corvid

#endif  // RTCFAKE_FAKE_RTC_H
