// Inside the webrtcbin backend: GStreamer start-up, the elements the backend
// needs, the device monitor, and the peer connection's constructor.
#ifndef RTCGST_SRC_GST_MEDIA_H
#define RTCGST_SRC_GST_MEDIA_H

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtc/peer_connection.h"

// The backend's own names stay inside the library.
#pragma GCC visibility push(hidden)
namespace corvid {
namespace gst {

// gst_init once per process.
void EnsureGstInit();

// The elements Create needs; the names of those the registry lacks.
extern const char* const kRequiredElements[5];
std::vector<std::string> MissingElements();

// A setting read each time: the environment variable's text, empty when unset.
std::string Setting(const char* name);
// The backend's configuration variable (SetConfigIntVar); 0 when unset.
int ConfigIntVar(int variable);

// Whether the test speaker stands for the speakers (kTestDevicesSetting
// "1"): remote audio then plays into nothing unless a device is chosen.
bool TestSpeakerInUse();

// Devices from GstDeviceMonitor, started on a thread of the backend's own
// (never a caller's: its providers connect to their servers) once a factory
// is made or devices are first needed. A listing waits for that start, on
// the process's main thread only a few seconds by the platform's clock
// (then it lists none of the monitor's, and the start's end is told as a
// change). Each change runs onChange (on a thread of the backend's; it must
// only post). A sink's monitor is
// listed among the microphones after every real one, marked monitor, and
// is never the default microphone.
void ListDevices(DeviceLists* out);
void WatchDevices(std::function<void()> onChange);
// A source element (floating) for a camera id or the default microphone;
// null when the device is unknown or does not open.
GstElement* MakeCameraSource(const std::string& cameraId);
// The microphone of that id (empty: the default, never a monitor; null
// when only monitors are there).
GstElement* MakeMicrophoneSource(const std::string& microphoneId = std::string());
// A microphone that hears nothing (floating): what a track records once no
// microphone is left, so the far side keeps its stream.
GstElement* MakeSilentMicrophone();
// The device a sound device's source from MakeMicrophoneSource was opened
// for; empty for a test source or a silent one.
std::string MicrophoneDevice(GstElement* source);
// Whether the sound server moved the source's stream onto a speaker's
// monitor it was not opened for (as it does when its device goes).
bool RecordsAnotherMonitor(GstElement* source);
// A device source that failed while starting or running (the sound server
// no longer has its device, whatever the monitor still lists): marked by
// the bus's error, and looked at as gone from then on.
void MarkMicrophoneFailed(GstElement* source);
bool MicrophoneFailed(GstElement* source);
// The element of the monitor's device of that class and id (floating),
// null when none has it.
GstElement* MakeDeviceElement(const char* klass, const std::string& id);

std::unique_ptr<PeerConnectionInterface> CreateGstPeerConnection(
    const std::vector<IceServer>& servers, RTCMediaCallback* callback);
// Every live peer connection hears of device changes.
void NotifyDeviceChange();

}  // namespace gst
}  // namespace corvid
#pragma GCC visibility pop

#endif  // RTCGST_SRC_GST_MEDIA_H
