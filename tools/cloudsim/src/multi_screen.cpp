#include "cloudsim/multi_screen.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "cloudsim/forms.h"

namespace cloudsim {

namespace {

using MsJson = nlohmann::json;

constexpr const char* kAddMember = "/conference/api/v2/addMemberMultiScreen";
constexpr const char* kFind = "/conference/api/v2/findUserAndRoom";
constexpr const char* kRob = "/conference/api/v2/multiScreenRobRoom";
constexpr const char* kShare = "/conference/api/v2/shareMultiScreenMember";
constexpr const char* kNotify = "/conference/api/v2/notifyMultiScreen";
constexpr const char* kOpenAudio = "/conference/api/v2/openAudioForMultiScreen";
constexpr const char* kRoomStatus = "/conference/api/v2/getStartMultiScreenRoomStatus";
constexpr const char* kMute = "/conference/api/muteMeetingMember";

constexpr int kMuted = 3;
constexpr int kUnmuted = 4;
constexpr int kJoined = 20;
constexpr int kReceiveStart = 30;
constexpr int kReceiveStop = 31;
constexpr int kAudioOpened = 35;

std::vector<std::string> MsSplit(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find(',', start);
    const std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!item.empty()) out.push_back(item);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

std::string MsText(const MsJson& object, const char* key) {
  if (!object.is_object()) return "";
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

struct MultiScreenFake::Impl {
  explicit Impl(MeetingDirectory& d) : directory(d) {}
  std::mutex mu;
  MeetingDirectory& directory;
  MeetingSignallingServer* signalling = nullptr;
  std::map<std::string, std::string> busy;  // room id -> code
  // Members called into the audio: uuid -> their leg ("extension" of a
  // room, "cellphone" of a person).
  std::map<std::string, std::string> legs;
  bool hold = false;
  bool hold_status = false;
  std::condition_variable released;

  // Waits (at most 30 s of real time) while the flag is set.
  void WaitWhile(std::unique_lock<std::mutex>& lock, const bool& flag) {
    released.wait_for(lock, std::chrono::seconds(30), [&flag] { return !flag; });
  }

  // Outside the lock: the push may block on the link.
  void Push(int event, const std::string& uuid, const std::string& body = "{}") {
    MeetingSignallingServer* to = nullptr;
    {
      std::lock_guard<std::mutex> lock(mu);
      to = signalling;
    }
    if (to) to->PushEvent(event, uuid, body);
  }
};

MultiScreenFake::MultiScreenFake(MeetingDirectory& directory) : impl_(new Impl(directory)) {}

MultiScreenFake::~MultiScreenFake() {
  HoldInviteReplies(false);
  HoldRoomStatusReplies(false);
}

void MultiScreenFake::Attach(MeetingApiFake& api, MeetingSignallingServer* signalling) {
  impl_->directory.Attach(api, signalling);
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->signalling = signalling;
  }
  api.SetAnswerer([this](const MeetingApiCall& call) -> std::optional<MeetingApiReply> {
    if (auto reply = Answer(call)) return reply;
    return impl_->directory.Answer(call);
  });
}

void MultiScreenFake::HoldInviteReplies(bool hold) {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->hold = hold;
  }
  impl_->released.notify_all();
}

void MultiScreenFake::HoldRoomStatusReplies(bool hold) {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->hold_status = hold;
  }
  impl_->released.notify_all();
}

void MultiScreenFake::SetBusy(const std::string& room_id, const std::string& code) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  if (code.empty()) {
    impl_->busy.erase(room_id);
  } else {
    impl_->busy[room_id] = code;
  }
}

std::optional<MeetingApiReply> MultiScreenFake::Answer(const MeetingApiCall& call) {
  const std::string& path = call.request.path;
  if (path == kAddMember) {
    MsJson data = MsJson::parse(FindParam(call.params, "data").value_or("{}"), nullptr, false);
    const MsJson members = data.is_object() ? data.value("members", MsJson::array()) : MsJson::array();
    MsJson rooms = MsJson::array(), people = MsJson::array(), refused = MsJson::array();
    std::vector<std::string> receiving;
    {
      std::lock_guard<std::mutex> lock(impl_->mu);
      if (members.is_array()) {
        for (const MsJson& m : members) {
          if (!m.is_object() || !m.contains("memberType") || !m["memberType"].is_number_integer()) continue;
          const int type = m["memberType"].get<int>();
          const std::string id = MsText(m, type == 2 ? "roomId" : "empId");
          const std::optional<DirectoryEntry> e = impl_->directory.Find(type, id);
          if (!e || (type != 1 && type != 2)) continue;
          const std::string uuid = MeetingDirectory::MemberUuid(*e);
          auto busy = type == 2 ? impl_->busy.find(id) : impl_->busy.end();
          (type == 2 ? rooms : people).push_back(MsJson::parse(MeetingDirectory::RecordJson(*e, true, 1, 0)));
          if (busy != impl_->busy.end()) {
            refused.push_back({{"memberUUID", uuid}, {"errorCode", busy->second}});
          } else {
            receiving.push_back(uuid);
          }
        }
      }
    }
    if (!rooms.empty() || !people.empty())
      impl_->Push(kJoined, "", MsJson{{"memberList", people}, {"roomList", rooms}}.dump());
    for (const std::string& uuid : receiving) impl_->Push(kReceiveStart, uuid);
    std::unique_lock<std::mutex> lock(impl_->mu);
    impl_->WaitWhile(lock, impl_->hold);
    return MeetingApiReply::Content(refused.dump());
  }
  if (path == kRoomStatus) {
    std::unique_lock<std::mutex> lock(impl_->mu);
    impl_->WaitWhile(lock, impl_->hold_status);
    MsJson entries = MsJson::array();
    for (const auto& [room, code] : impl_->busy) {
      const std::optional<DirectoryEntry> e = impl_->directory.Find(2, room);
      if (e) entries.push_back({{"memberUUID", MeetingDirectory::MemberUuid(*e)}, {"status", code}});
    }
    return MeetingApiReply::Content(entries.dump());
  }
  if (path == kFind) {
    MeetingApiCall find = call;
    find.request.path = "/conference/api/findMember";
    find.params = {{"keyword", FindParam(call.params, "key").value_or("")}};
    if (auto reply = impl_->directory.Answer(find)) return reply;
    return MeetingApiReply::Content("[]");
  }
  if (path == kRob) {
    for (const std::string& uuid : MsSplit(FindParam(call.params, "targetMemberUUID").value_or("")))
      impl_->Push(kReceiveStart, uuid);
    return MeetingApiReply::Content("{}");
  }
  if (path == kShare) {
    const std::string type = FindParam(call.params, "type").value_or("");
    const bool share = FindParam(call.params, "enableShare").value_or("") == "true";
    const bool phone = FindParam(call.params, "enableCall").value_or("") == "true";
    for (const std::string& uuid : MsSplit(FindParam(call.params, "targetMemberUUID").value_or(""))) {
      if (type == "2") {
        impl_->Push(kReceiveStop, uuid);
        continue;
      }
      if (type != "1") continue;
      if (share) impl_->Push(kReceiveStart, uuid);
      if (phone) {
        // The member again, with its phone leg connected.
        const bool room = uuid.rfind("room-", 0) == 0;
        {
          std::lock_guard<std::mutex> lock(impl_->mu);
          impl_->legs[uuid] = room ? "extension" : "cellphone";
        }
        MsJson record = {{"memberUUID", uuid},
                         {"memberType", room ? 2 : 1},
                         {"callState", {{"online", 1}, {room ? "extension" : "cellphone", 1}}}};
        impl_->Push(kJoined, "",
                    MsJson{{"memberList", room ? MsJson::array() : MsJson::array({record})},
                           {"roomList", room ? MsJson::array({record}) : MsJson::array()}}
                        .dump());
      }
    }
    return MeetingApiReply::Content("{}");
  }
  if (path == kMute) {
    // A member on its phone leg: the mute comes back with the leg, as the
    // member's whole call state; anybody else is the directory's.
    const std::string uuid = FindParam(call.params, "member_uuid").value_or("");
    const std::string status = FindParam(call.params, "status").value_or("");
    std::string leg;
    {
      std::lock_guard<std::mutex> lock(impl_->mu);
      auto it = impl_->legs.find(uuid);
      if (it != impl_->legs.end()) leg = it->second;
    }
    if (leg.empty() || (status != "true" && status != "false")) return std::nullopt;
    const bool muted = status == "true";
    impl_->Push(muted ? kMuted : kUnmuted, uuid,
                MsJson{{"callState", {{"online", 1}, {leg, 1}, {"mute", muted ? 1 : 0}}}}.dump());
    return MeetingApiReply::Content("{}");
  }
  if (path == kNotify) return MeetingApiReply::Content("{}");
  if (path == kOpenAudio) {
    impl_->Push(kAudioOpened, "");
    return MeetingApiReply::Content("{}");
  }
  return std::nullopt;
}

}  // namespace cloudsim
