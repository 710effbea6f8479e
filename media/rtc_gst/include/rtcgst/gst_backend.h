// The webrtcbin backend of the RTC library surface (rtc/peer_connection.h):
// peer connections on GStreamer's webrtcbin with ICE (libnice), DTLS, SRTP
// and an SCTP data channel; the screen from ximagesrc, cameras, microphones
// and speakers as GStreamer's device monitor lists them (the defaults
// v4l2src, pulsesrc and autoaudiosink), VP8 and Opus, echo cancellation and
// noise suppression by webrtcdsp, and WAV files played through wavparse.
//
// It joins the surface as the backend named kGstBackendName once
// InstallGstBackend has run: the backend chooser (rtcbackends/) installs it,
// and programs and hosts choose it by that name. Nothing above the surface
// includes GStreamer: this target is the only one that links it, and code
// above names only the settings below.
//
// Thread safety: every function may be called from any thread.
#ifndef RTCGST_GST_BACKEND_H
#define RTCGST_GST_BACKEND_H

#include <cstdint>

namespace corvid {
namespace gst {

constexpr const char kGstBackendName[] = "gst";

// The local addresses ICE may gather on, separated by ',' or blanks (an
// environment variable). Unset or empty: every interface but loopback, as
// libnice does by default; tests and `make run` set 127.0.0.1.
constexpr const char kLocalAddressesSetting[] = "NIMBO_RTC_LOCAL_ADDRESSES";

// When set non-empty, ICE also gathers TCP candidates, each a listener on a
// local address (an environment variable). Unset or empty: UDP only.
constexpr const char kIceTcpSetting[] = "NIMBO_RTC_ICE_TCP";

// When set non-empty, GetDevices lists the test devices below beside the real
// ones, an audio track uses the test tone in place of the default microphone
// and remote audio plays into the test speaker. Set to "camera": the test
// camera only, and no microphone at all (a computer without one); set to
// "microphone": the test tone only, and no camera at all (a computer
// without one). With these two the speakers are the computer's own (its
// sound server's), as there.
constexpr const char kTestDevicesSetting[] = "NIMBO_RTC_TEST_DEVICES";
// With the test tone: the whole seconds after which it delivers nothing more
// (a microphone that hangs: the stream stays open); unset, it never stops.
constexpr const char kTestMicrophoneStopsSetting[] = "NIMBO_RTC_TEST_MICROPHONE_STOPS";
// How many such test tones have stopped delivering in this process so far,
// for tests that wait for the source itself rather than for a time.
uint64_t TestMicrophonesStopped();

// A JPEG file the test camera plays as a still picture, live, in place of
// its moving pattern (an environment variable, read when a camera opens).
constexpr const char kTestCameraPictureSetting[] = "NIMBO_RTC_TEST_CAMERA_PICTURE";

// The test camera's pattern by videotestsrc's name for it ("snow": a picture
// no encoder can shrink, so what it sends is what its rate allows).
constexpr const char kTestCameraPatternSetting[] = "NIMBO_RTC_TEST_CAMERA_PATTERN";

// Device ids that always open: a moving test pattern, a test tone and a
// speaker that plays into nothing.
constexpr const char kTestCameraId[] = "videotestsrc";
constexpr const char kTestMicrophoneId[] = "audiotestsrc";
constexpr const char kTestSpeakerId[] = "fakesink";

// Adds the backend to the surface's table; later calls do nothing. For the
// chooser and this backend's own tests.
void InstallGstBackend();

// A released peer connection's pipeline comes down on a thread of its own,
// after the release returned. Waits up to ms for every one to be down (with
// its threads); false when some still run. For a process about to end.
bool WaitForReleasedConnections(int ms);

// Releases every connection still open (its owner's later calls do
// nothing) and waits up to ms for all to be down, as WaitForReleasedConnections.
// For a process about to end: its exit handlers (OpenSSL's among them) must
// not run under webrtcbin's threads. The chooser's EndConnectionsForExit
// comes here.
bool EndConnectionsForExit(int ms);

}  // namespace gst
}  // namespace corvid

#endif  // RTCGST_GST_BACKEND_H
