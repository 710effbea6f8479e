// The demo cloud meeting: the meeting store of the signalling fake holds one
// row, and with the meeting fakes running its credentials are theirs (their
// domain, token, meeting and member identities), so a terminal that joins it
// enters the demo meeting. It always asks for its random password.
//
// Control routes on cloudsim's HTTPS fake, for a person at `make run` and
// for the tests:
//   POST /control/cloud-meeting/invite    pushes an invitation to the demo
//                                         meeting to every signalling link
//   POST /control/cloud-meeting/will-end  pushes "CVS_MT_CONF_READYTOEND_NTF"
//                                         with time limit 300 (or ?seconds=N)
//   GET  /control/cloud-meeting/notices   "join=<n>\nquit=<n>\n": how many
//                                         "MT_CVS_CONF_JOIN_NTF" and
//                                         "MT_CVS_CONF_QUIT_NTF" arrived
//   POST /control/cloud-meeting/storm     with the demo meeting's fakes: its
//                                         signalling closes its links, and
//                                         every new one at once, for 25 s
//                                         (or ?seconds=N, up to 600), then
//                                         serves again
//   POST /control/cloud-meeting/members?count=N  with the demo meeting's
//                                         fakes: N more members (N <= 1000,
//                                         "demo-extra-<i>", "Member <i>") in
//                                         the list a join reads
//   POST /control/cloud-meeting/mute?member=<uuid>&muted=0|1  pushes the
//                                         member's microphone state, as a
//                                         host's mute does, to every link
//
// Thread safety: as the fakes'; the objects passed must outlive the routes.
#ifndef CLOUDSIM_DEMO_CLOUD_MEETING_H
#define CLOUDSIM_DEMO_CLOUD_MEETING_H

#include <string>
#include <vector>

#include "cloudsim/cloud_meetings.h"
#include "cloudsim/http_server.h"
#include "cloudsim/media_protocol.h"
#include "cloudsim/meeting_demo.h"
#include "cloudsim/meeting_signalling.h"
#include "cloudsim/signalling.h"

namespace cloudsim {

struct DemoCloudMeetingRow {
  const char* number;
  const char* name;
};
// The store's table.
extern const DemoCloudMeetingRow kDemoCloudMeetings[];
extern const size_t kDemoCloudMeetingCount;

constexpr int kDemoWillEndSeconds = 300;
constexpr int kDemoStormSeconds = 25;

// The store's meetings; with demo, their credentials are the demo meeting's.
std::vector<CloudMeeting> DemoCloudMeetings(const MeetingDemo* demo);

// An account's own meeting room, the number its sign-in gives as its
// virtual room: its holder starts it without a password. With demo, its
// credentials are the demo meeting's.
CloudMeeting DemoPersonalRoom(const MeetingDemo* demo, const std::string& number, const std::string& owner);

// The control routes above, for `meeting` of `store`.
void AddDemoCloudMeetingRoutes(HttpServer& server, CloudMeetings& store, SignallingServer& signalling,
                               const CloudMeeting& meeting);
// The storm route above, on the demo meeting's signalling.
void AddDemoMeetingStormRoute(HttpServer& server, MeetingSignallingServer& signalling);
// The members and mute routes above, on the demo meeting's signalling.
void AddDemoMemberEventRoutes(HttpServer& server, MeetingSignallingServer& signalling);

// The meeting's media server misbehaving on request:
//   POST /control/cloud-meeting/media/repeat?times=<n> pushes its last
//     response of each kind again n times (1 to 1000); answers
//     "repeated=<kinds, comma-separated>".
//   POST /control/cloud-meeting/media/offers?dir=<folder>&from=<i>&count=<n>
//     pushes n "invite" requests back to back, their offers the folder's
//     files whose names begin "refused_" in name order, from the i-th on,
//     round and round; answers "pushed=<n>".
void AddDemoMeetingMediaRoutes(HttpServer& server, MediaProtocol& protocol);

}  // namespace cloudsim

#endif  // CLOUDSIM_DEMO_CLOUD_MEETING_H
