// Inside the webrtcbin backend: sound devices, the speaker's mix of the
// remote audio, swapping a device's element while media flows, audio
// processing and the playing of sound files.
#ifndef RTCGST_SRC_GST_AUDIO_H
#define RTCGST_SRC_GST_AUDIO_H

#include <gst/gst.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

// The backend's own names stay inside the library.
#pragma GCC visibility push(hidden)
namespace corvid {
namespace gst {

// Whether GetDevices lists a microphone or speaker of that id; the empty id
// (the default) always is.
bool MicrophoneListed(const std::string& id);
bool SpeakerListed(const std::string& id);

// The speaker of that id (empty: the default; without a sound device a sink
// that drops what it gets), floating; null when the id names no device.
GstElement* MakeSpeakerSink(const std::string& id);

// The names the speaker's and the microphone's elements have in their bins.
constexpr const char kSpeakerName[] = "speaker";
constexpr const char kMicrophoneName[] = "microphone";
// A speaker device's own element behind its queue, by its name in what it
// logs.
constexpr const char kSpeakerDeviceName[] = "speakerdevice";
// The speaker bin's mixer, and the level meter of its mix.
constexpr const char kSpeakerMixerName[] = "speakermix";
constexpr const char kSpeakerMeterName[] = "speakerlevel";

// GStreamer's echo canceller and noise suppressor (webrtcdsp, with
// webrtcechoprobe in the speaker bin) is installed.
bool HaveAudioProcessing();

// The microphone's processing before its encoder (floating): webrtcdsp
// with echo cancellation against the probe of that name and noise
// suppression as asked, or an element that passes the sound on when
// neither is; null when webrtcdsp is missing.
GstElement* MakeAudioProcessing(bool echoCancellation, bool noiseSuppression,
                                const std::string& probeName);
// The speaker of a pipeline, floating: a bin that mixes every remote audio
// (AddSpeakerInput) and plays the mix on the speaker of that id (or the
// default when it does not open), with the echo probe when given (floating
// or unparented; the bin takes it) hearing that mix in a branch of its own.
// A level element (kSpeakerMeterName; its meter set by the caller) measures
// the mix as the speaker plays it.
// The probe is handed the mix only while echoWanted (read on the mix's
// streaming thread) holds, or always when it is null: with no canceller
// listening the copy is work for nothing.
// Its speaker element (kSpeakerName) has one upstream pad, for SwapSpeaker.
// Null when an element is missing or they do not link; the probe is then,
// or when its branch cannot be made, left unparented.
GstElement* MakeSpeakerBin(GstElement* echoProbe, const std::string& speakerId,
                           std::shared_ptr<const std::atomic<bool>> echoWanted = nullptr);
// A new input of the speaker bin's mixer: a pad of the bin (the bin's), or
// null when the mixer gives none.
GstPad* AddSpeakerInput(GstElement* speakerBin);
// One remote audio's way to the speaker, added to bin after from: volume
// (returned; the bin's), ending in the bin's pad "src" for an input of the
// speaker bin. Null when an element is missing.
GstElement* AddSpeakerPath(GstElement* bin, GstElement* from);

// The microphone's way to its encoder, added to bin after from (its
// converter) and linked to to: a meter of what it hears (*heard), the valve
// that mutes it (returned; the bin's), a resampler, processing (taken) and
// a meter of what it sends (*sent), the meters set by the caller. A muted
// microphone's sound stops at the valve, before the processing, which only
// shapes what is sent: the canceller's filter waits unchanged for the
// unmute, and its probe, which it reads by time, goes on hearing the
// speaker. Null when an element is missing or they do not link (processing
// is then the bin's or dropped).
GstElement* AddMicrophonePath(GstElement* bin, GstElement* from, GstElement* processing,
                              GstElement* to, GstElement** heard, GstElement** sent);
// Muted or not: the valve of AddMicrophonePath, and which meter posts the
// level (what it hears while muted, what it sends otherwise; the same but
// for the processing). Callable from any thread.
void MuteMicrophonePath(GstElement* valve, GstElement* heard, GstElement* sent, bool muted);

// Runs a task on the connection's media thread after what is queued there
// (or drops it once the connection is gone). Callable from any thread.
using MediaPost = std::function<void(std::function<void()>)>;

// On the media thread: the bin's microphone (or speaker) is replaced by next
// (floating, taken), linked where the old one was. The call returns at once;
// the swap ends in a task through onMedia once the old element's pad is
// idle (at once when nothing flows, else after the push under way), and
// the old element is stopped before it leaves the bin: no element is let
// go of while it runs, and no streaming thread waits on the swap. A second
// swap before the first ended replaces the element waiting to go in; a new
// speaker starts with the latency the old one was given. False (next
// dropped) when the bin has no such element.
bool SwapMicrophone(GstElement* bin, GstElement* next, const MediaPost& onMedia);
// On the media thread, for a bin in no pipeline (nothing streams in it): its
// microphone replaced by next (floating, taken) at once. False (next
// dropped) when the bin has no microphone or next does not link.
bool ReplaceStoppedMicrophone(GstElement* bin, GstElement* next);
bool SwapSpeaker(GstElement* bin, GstElement* next, const MediaPost& onMedia);

// A sound file played once on a speaker, in place of one that plays; -1
// (logged) for a file that does not read as a WAV file or a speaker not
// listed. The pipeline runs and comes down on a thread of its own; the
// calls return at once.
int StartFilePlayout(const std::string& path, const std::string& speakerId);
void StopFilePlayout();

}  // namespace gst
}  // namespace corvid
#pragma GCC visibility pop

#endif  // RTCGST_SRC_GST_AUDIO_H
