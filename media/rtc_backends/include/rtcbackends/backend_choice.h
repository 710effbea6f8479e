// The backend a process's media runs on, chosen by name, and the end of its
// media.
//
// The media surface (rtc/peer_connection.h) runs on the backend its setting
// kBackendSetting names. This library holds the tree's backends (the
// surface's own fake, and the webrtcbin backend for real media) and adds
// them to the surface's table, so a program or host that chooses through it
// can run on any of them by name and never names a backend's own types.
//
// Thread safety: every function may be called from any thread.
#ifndef RTCBACKENDS_BACKEND_CHOICE_H
#define RTCBACKENDS_BACKEND_CHOICE_H

namespace corvid {

// The deterministic fake: every test's backend, and the surface's choice
// while the setting is unset or empty.
constexpr const char kFakeBackendName[] = "fake";
// Real media (GStreamer's webrtcbin): the program's and a host's backend
// unless the process chose another.
constexpr const char kRealMediaBackendName[] = "gst";

// Adds the tree's backends to the surface's table (once), then chooses the
// process's backend: the one the setting names, else the one this process
// chose first, else `fallback`, which is then kept as the process's choice
// (in the process: the environment is left as it is, for the host's threads
// may read it meanwhile). Returns the name chosen; it stays valid until the
// setting changes.
// REQUIRES: fallback is not null.
// A name no backend has is still chosen: the surface then creates nothing
// and logs that once (see PeerConnectionFactoryInterface::Create).
const char* ChooseBackend(const char* fallback);

// For a process about to end: every backend in the surface's table releases
// the connections it still holds (their owners' later calls do nothing) and
// waits up to ms for them to be down. False when some still run. The exit
// handlers (OpenSSL's among them) must not run under a backend's threads.
bool EndConnectionsForExit(int ms);

}  // namespace corvid

#endif  // RTCBACKENDS_BACKEND_CHOICE_H
