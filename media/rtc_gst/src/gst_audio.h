// Inside the webrtcbin backend: sound devices, the speaker's path of the
// remote audio, swapping a device's element while media flows, audio
// processing and the playing of sound files.
#ifndef RTCGST_SRC_GST_AUDIO_H
#define RTCGST_SRC_GST_AUDIO_H

#include <gst/gst.h>

#include <string>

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

// GStreamer's echo canceller and noise suppressor (webrtcdsp, with
// webrtcechoprobe on the speaker's path) is installed.
bool HaveAudioProcessing();

// The microphone's processing before its encoder (floating): webrtcdsp
// with echo cancellation against the probe of that name and noise
// suppression as asked, or an element that passes the sound on when
// neither is; null when webrtcdsp is missing.
GstElement* MakeAudioProcessing(bool echoCancellation, bool noiseSuppression,
                                const std::string& probeName);
// The speaker's end of the remote audio, added to bin after from: volume
// (returned; the bin's), level (*level; its meter set by the caller),
// the echo probe when given (floating or unparented; the bin takes it)
// and the speaker of that id (or the default when it does not open).
// Null when an element is missing.
GstElement* AddSpeakerPath(GstElement* bin, GstElement* from, GstElement* echoProbe,
                           const std::string& speakerId, GstElement** level);

// On the media thread: the bin's element named name is replaced by next
// (floating, taken), linked where the old one was. A speaker is swapped
// while its pad is idle, from inside a blocking probe; a microphone's
// buffers are dropped quietly while it goes. False (next dropped) when the
// bin has no such element.
bool SwapMicrophone(GstElement* bin, GstElement* next);
bool SwapSpeaker(GstElement* bin, GstElement* next);

// A sound file played once on a speaker, in place of one that plays; -1
// (logged) for a file that does not read as a WAV file or a speaker not
// listed. The pipeline runs and comes down on a thread of its own; the
// calls return at once.
int StartFilePlayout(const std::string& path, const std::string& speakerId);
void StopFilePlayout();

}  // namespace gst
}  // namespace corvid

#endif  // RTCGST_SRC_GST_AUDIO_H
