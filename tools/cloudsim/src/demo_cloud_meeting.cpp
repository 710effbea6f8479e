#include "cloudsim/demo_cloud_meeting.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <Poco/JSON/Object.h>

#include "member_events.h"

namespace cloudsim {

const DemoCloudMeetingRow kDemoCloudMeetings[] = {
    {"05129000001", "Demo meeting"},
};
const size_t kDemoCloudMeetingCount = sizeof(kDemoCloudMeetings) / sizeof(kDemoCloudMeetings[0]);

namespace {

// The demo meeting's credentials, when it runs.
void UseDemoCredentials(const MeetingDemo* demo, CloudMeeting& m) {
  if (demo == nullptr) return;
  m.domain = demo->domain();
  m.token = demo->token();
  m.meeting_uuid = demo->meetingUuid();
  m.member_uuid = demo->memberUuid();
  m.user_id = demo->memberUuid();
}

}  // namespace

std::vector<CloudMeeting> DemoCloudMeetings(const MeetingDemo* demo) {
  std::vector<CloudMeeting> out;
  for (const DemoCloudMeetingRow& row : kDemoCloudMeetings) {
    CloudMeeting m = MakeCloudMeeting(row.number, row.name);
    UseDemoCredentials(demo, m);
    out.push_back(m);
  }
  return out;
}

CloudMeeting DemoPersonalRoom(const MeetingDemo* demo, const std::string& number, const std::string& owner) {
  CloudMeeting m = MakeCloudMeeting(number, owner + "的会议室");
  m.password.clear();
  UseDemoCredentials(demo, m);
  return m;
}

namespace {

// The value of key in a query "a=1&b=2"; "" when absent.
std::string QueryValue(const std::string& query, const std::string& key) {
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t end = query.find('&', pos);
    if (end == std::string::npos) end = query.size();
    const std::string part = query.substr(pos, end - pos);
    if (part.compare(0, key.size() + 1, key + "=") == 0) return part.substr(key.size() + 1);
    pos = end + 1;
  }
  return std::string();
}

}  // namespace

void AddDemoCloudMeetingRoutes(HttpServer& server, CloudMeetings& store, SignallingServer& signalling,
                               const CloudMeeting& meeting) {
  const std::string number = meeting.number;
  const std::string name = meeting.name;
  CloudMeetings* s = &store;
  SignallingServer* sig = &signalling;
  server.Route("POST", "/control/cloud-meeting/invite", [s, number, name](const RecordedRequest&) {
    s->PushInvitation(number, name);
    return Response::Text(200, "invited\n");
  });
  server.Route("POST", "/control/cloud-meeting/will-end", [s, number](const RecordedRequest& r) {
    int seconds = kDemoWillEndSeconds;
    const std::string given = QueryValue(r.query, "seconds");
    if (!given.empty()) {
      char* end = nullptr;
      const long v = std::strtol(given.c_str(), &end, 10);
      if (end == nullptr || *end != '\0' || v < 0 || v > 86400) return Response::Text(400, "bad seconds\n");
      seconds = static_cast<int>(v);
    }
    s->PushWillEnd(number, seconds, false);
    return Response::Text(200, "will end\n");
  });
  server.Route("GET", "/control/cloud-meeting/notices", [sig](const RecordedRequest&) {
    const size_t join = sig->Requests("MT_CVS_CONF_JOIN_NTF").size();
    const size_t quit = sig->Requests("MT_CVS_CONF_QUIT_NTF").size();
    return Response::Text(200, "join=" + std::to_string(join) + "\nquit=" + std::to_string(quit) + "\n");
  });
}

void AddDemoMeetingStormRoute(HttpServer& server, MeetingSignallingServer& signalling) {
  MeetingSignallingServer* sig = &signalling;
  server.Route("POST", "/control/cloud-meeting/storm", [sig](const RecordedRequest& r) {
    long seconds = kDemoStormSeconds;
    const std::string given = QueryValue(r.query, "seconds");
    if (!given.empty()) {
      char* end = nullptr;
      seconds = std::strtol(given.c_str(), &end, 10);
      if (end == nullptr || *end != '\0' || seconds < 0 || seconds > 600) return Response::Text(400, "bad seconds\n");
    }
    sig->StormFor(std::chrono::seconds(seconds));
    return Response::Text(200, "storm for " + std::to_string(seconds) + " s\n");
  });
}

void AddDemoMemberEventRoutes(HttpServer& server, MeetingSignallingServer& signalling) {
  MeetingSignallingServer* sig = &signalling;
  auto added = std::make_shared<std::atomic<long>>(0);
  server.Route("POST", "/control/cloud-meeting/members", [sig, added](const RecordedRequest& r) {
    char* end = nullptr;
    const std::string given = QueryValue(r.query, "count");
    const long count = std::strtol(given.c_str(), &end, 10);
    if (given.empty() || end == nullptr || *end != '\0' || count < 0 || count > 1000)
      return Response::Text(400, "bad count\n");
    std::string list;
    const long first = added->fetch_add(count) + 1;
    for (long i = first; i < first + count; ++i) {
      const std::string n = std::to_string(i);
      list += (list.empty() ? "" : ",") + std::string(R"({"memberUUID":"demo-extra-)") + n +
              R"(","memberType":1,"displayName":"Member )" + n + R"(","callState":{"online":1}})";
    }
    sig->AddMembers("[" + list + "]");
    return Response::Text(200, "members " + std::to_string(first + count - 1) + "\n");
  });
  server.Route("POST", "/control/cloud-meeting/mute", [sig](const RecordedRequest& r) {
    const std::string member = QueryValue(r.query, "member");
    const std::string muted = QueryValue(r.query, "muted");
    if (member.empty() || member.size() > 128 || (muted != "0" && muted != "1"))
      return Response::Text(400, "bad member or muted\n");
    for (char c : member)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
        return Response::Text(400, "bad member\n");
    detail::PushMuteState(*sig, member, muted == "1");
    return Response::Text(200, "pushed\n");
  });
}

namespace {

// A count of the query between 1 and limit; 0 when absent or out of range.
size_t QueryCount(const std::string& query, const std::string& key, size_t limit) {
  const std::string given = QueryValue(query, key);
  char* end = nullptr;
  const unsigned long v = std::strtoul(given.c_str(), &end, 10);
  if (given.empty() || end == nullptr || *end != '\0' || v > limit) return 0;
  return v;
}

}  // namespace

void AddDemoMeetingMediaRoutes(HttpServer& server, MediaProtocol& protocol) {
  MediaProtocol* p = &protocol;
  server.Route("POST", "/control/cloud-meeting/media/repeat", [p](const RecordedRequest& r) {
    const size_t times = QueryCount(r.query, "times", 1000);
    if (times == 0) return Response::Text(400, "bad times\n");
    std::string kinds;
    for (const std::string& kind : p->RepeatLastResponses(times)) kinds += (kinds.empty() ? "" : ",") + kind;
    return Response::Text(200, "repeated=" + kinds + "\n");
  });
  server.Route("POST", "/control/cloud-meeting/media/offers", [p](const RecordedRequest& r) {
    const std::string dir = QueryValue(r.query, "dir");
    const size_t count = QueryCount(r.query, "count", 1000);
    const std::string from_text = QueryValue(r.query, "from");
    const size_t from = from_text.empty() ? 0 : std::strtoul(from_text.c_str(), nullptr, 10);
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name).rfind("refused_", 0) == 0) names.push_back(e->d_name);
      closedir(d);
    }
    if (names.empty() || count == 0) return Response::Text(400, "no offers or no count\n");
    std::sort(names.begin(), names.end());
    std::vector<std::string> bodies;
    for (size_t i = 0; i < count; ++i) {
      std::ifstream in(dir + "/" + names[(from + i) % names.size()], std::ios::binary);
      std::string sdp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // A JSON text carries no bytes that are no UTF-8: those become '?'.
      for (char& c : sdp)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
      Poco::JSON::Object jsep;
      jsep.set("type", "offer");
      jsep.set("sdp", sdp);
      Poco::JSON::Object body;
      body.set("jsep", jsep);
      std::ostringstream text;
      body.stringify(text);
      bodies.push_back(text.str());
    }
    // Read first, so the requests go back to back.
    for (const std::string& body : bodies) p->SendRequest("invite", body);
    return Response::Text(200, "pushed=" + std::to_string(bodies.size()) + "\n");
  });
}

}  // namespace cloudsim
