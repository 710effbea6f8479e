#include "cloudsim/meeting_directory.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "cloudsim/forms.h"
#include "member_events.h"

namespace cloudsim {

namespace {

using DirJson = nlohmann::json;

std::string DirLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool DirMatches(const DirectoryEntry& e, const std::string& keyword) {
  if (keyword.empty()) return false;
  const std::string k = DirLower(keyword);
  for (const std::string* field : {&e.name, &e.pinyin, &e.id, &e.email, &e.cell_phone,
                                   &e.extension_phone})
    if (!field->empty() && DirLower(*field).find(k) != std::string::npos) return true;
  return false;
}

DirJson DirRecord(const DirectoryEntry& e) {
  DirJson r = {{"memberType", e.member_type}, {"displayName", e.name}};
  if (!e.pinyin.empty()) r["displayNamePinYin"] = e.pinyin;
  if (e.member_type == 1) {
    r["empId"] = e.id;
    r["deptNameSplit"] = e.dept;
    if (!e.dept_en.empty()) r["deptNameEnSplit"] = e.dept_en;
  } else if (e.member_type == 2) {
    r["roomId"] = e.id;
    r["empId"] = e.id;  // rooms are known to the meeting by it
    r["city"] = e.city;
    r["bu"] = e.bu;
  }
  if (!e.email.empty()) r["email"] = e.email;
  if (!e.cell_phone.empty()) r["cellPhone"] = e.cell_phone;
  if (!e.extension_phone.empty()) r["extensionPhone"] = e.extension_phone;
  return r;
}

// A 36 x 36 24-bit BMP in one colour from the id.
std::string DirBmp(const std::string& id) {
  const int w = 36, h = 36;
  unsigned hash = 2166136261u;
  for (unsigned char c : id) hash = (hash ^ c) * 16777619u;
  const unsigned char blue = hash & 0xFF, green = (hash >> 8) & 0xFF, red = (hash >> 16) & 0xFF;
  const int row = w * 3;  // 108, a multiple of 4
  const uint32_t size = 54 + row * h;
  std::string b(size, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  b[26] = 1;
  b[28] = 24;
  put32(34, row * h);
  for (int i = 0; i < w * h; ++i) {
    b[54 + i * 3] = static_cast<char>(blue);
    b[55 + i * 3] = static_cast<char>(green);
    b[56 + i * 3] = static_cast<char>(red);
  }
  return b;
}

std::vector<std::string> DirSplit(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string part;
  for (char c : text) {
    if (c == sep) {
      if (!part.empty()) out.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) out.push_back(part);
  return out;
}

}  // namespace

MeetingDirectoryData MeetingDirectoryData::Demo() {
  MeetingDirectoryData d;
  auto staff = [](std::string id, std::string name, std::string pinyin, std::string dept,
                  std::string ext) {
    DirectoryEntry e;
    e.member_type = 1;
    e.id = std::move(id);
    e.name = std::move(name);
    e.pinyin = std::move(pinyin);
    e.dept = std::move(dept);
    e.extension_phone = std::move(ext);
    return e;
  };
  auto room = [](std::string id, std::string name, std::string city, std::string bu,
                 bool answers) {
    DirectoryEntry e;
    e.member_type = 2;
    e.id = std::move(id);
    e.name = std::move(name);
    e.city = std::move(city);
    e.bu = std::move(bu);
    e.extension_phone = "7" + e.id;
    e.answers = answers;
    return e;
  };
  auto contact = [](std::string name, std::string email, std::string cell) {
    DirectoryEntry e;
    e.member_type = 3;
    e.name = std::move(name);
    e.email = std::move(email);
    e.cell_phone = std::move(cell);
    return e;
  };
  d.entries = {
      staff("10001", "Alice Wang", "Alice Wang", "Platform-Client", "80001"),
      staff("10002", "Alibek Chen", "Alibek Chen", "Platform-Server", "80002"),
      staff("10003", "王小明", "Wang Xiaoming", "产品中心-设计部", "80003"),
      room("3001", "Ali Room 3F", "Shanghai", "B3", false),
      room("3002", "Alpine Room", "Shanghai", "B5", true),
      room("3101", "Harbour Room", "Shenzhen", "T1", true),
      room("3102", "River Room", "Shenzhen", "T2", true),
      contact("Alison Partner", "", "13900000001"),
      contact("Bob Outside", "bob@partner.example", ""),
  };
  d.recent = {"10001", "3101"};
  d.dial_in = {
      {"China", "中国大陆", "400-000-0000"},
      {"Hong Kong", "中国香港", "+852-0000-0000"},
      {"United States", "美国", "+1-000-000-0000"},
  };
  return d;
}

struct MeetingDirectory::Impl {
  mutable std::mutex mu;
  MeetingDirectoryData data;
  std::map<std::string, std::string> room_status;
  std::map<std::string, std::string> call_codes;
  MeetingSignallingServer* signalling = nullptr;
  std::vector<RecordedRequest> photos;

  const DirectoryEntry* Find(int type, const std::string& id) const {
    for (const DirectoryEntry& e : data.entries)
      if (e.member_type == type && e.id == id) return &e;
    return nullptr;
  }
  std::optional<MeetingApiReply> Answer(const MeetingApiCall& call);
  Response Photo(const RecordedRequest& request);
};

MeetingDirectory::MeetingDirectory(MeetingDirectoryData data) : impl_(std::make_shared<Impl>()) {
  impl_->data = std::move(data);
  for (const DirectoryEntry& e : impl_->data.entries)
    if (e.member_type == 2 && !e.answers) impl_->room_status[e.id] = "inothermeeting";
}

MeetingDirectory::~MeetingDirectory() = default;

std::string MeetingDirectory::MemberUuid(const DirectoryEntry& entry) {
  return (entry.member_type == 2 ? "room-" : entry.member_type == 1 ? "staff-" : "contact-") +
         (entry.id.empty() ? entry.email + entry.cell_phone : entry.id);
}

std::string MeetingDirectory::RecordJson(const DirectoryEntry& entry, bool in_meeting, int online,
                                         int ringing) {
  DirJson r = DirRecord(entry);
  if (in_meeting) {
    r["memberUUID"] = MemberUuid(entry);
    r["callState"] = {{"online", online}, {"ringing", ringing}};
  }
  return r.dump();
}

std::string MeetingDirectory::OfflineRoomsJson() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  DirJson list = DirJson::array();
  for (const char* id : {"3101", "3102"})
    if (const DirectoryEntry* e = impl_->Find(2, id)) list.push_back(DirJson::parse(RecordJson(*e, true)));
  return list.dump();
}

std::optional<DirectoryEntry> MeetingDirectory::Find(int member_type, const std::string& id) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  const DirectoryEntry* e = impl_->Find(member_type, id);
  if (!e) return std::nullopt;
  return *e;
}

void MeetingDirectory::SetRoomStatus(const std::string& room_id, const std::string& status) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->room_status[room_id] = status;
}

void MeetingDirectory::SetCallCode(const std::string& number, const std::string& code) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->call_codes[number] = code;
}

std::string MeetingDirectory::PhotoBytes(const std::string& emp_id) { return DirBmp(emp_id); }

std::vector<RecordedRequest> MeetingDirectory::PhotoRequests() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->photos;
}

std::optional<MeetingApiReply> MeetingDirectory::Answer(const MeetingApiCall& call) {
  return impl_->Answer(call);
}

std::optional<MeetingApiReply> MeetingDirectory::Impl::Answer(const MeetingApiCall& call) {
  const std::string& path = call.request.path;
  std::unique_lock<std::mutex> lock(mu);
  const MeetingDirectoryData& d = data;
  if (path == "/conference/api/findMember") {
    const std::string keyword = FindParam(call.params, "keyword").value_or("");
    DirJson list = DirJson::array();
    for (const DirectoryEntry& e : d.entries)
      if (DirMatches(e, keyword)) list.push_back(DirRecord(e));
    return MeetingApiReply::Content(list.dump());
  }
  if (path == "/conference/api/v2/meetingContact") {
    DirJson list = DirJson::array();
    for (const std::string& id : d.recent)
      for (const DirectoryEntry& e : d.entries)
        if (e.id == id || (!e.email.empty() && e.email == id)) list.push_back(DirRecord(e));
    return MeetingApiReply::Content(list.dump());
  }
  if (path == "/conference/api/v2/getCallInNumberByLetter") {
    DirJson list = DirJson::array();
    for (const DialInNumber& n : d.dial_in)
      list.push_back({{"countryEn", n.country_en}, {"countryZh", n.country_zh}, {"number", n.number}});
    return MeetingApiReply::Data(list.dump());
  }
  if (path == "/conference/api/getRoomsStatus") {
    DirJson list = DirJson::array();
    for (const std::string& id : DirSplit(FindParam(call.params, "roomIds").value_or(""), ',')) {
      auto it = room_status.find(id);
      list.push_back({{"roomId", id}, {"status", it == room_status.end() ? "idle" : it->second}});
    }
    return MeetingApiReply::Content(list.dump());
  }
  if (path == "/conference/api/callMeetingMember") {
    const std::string number = FindParam(call.params, "callnumber").value_or("");
    auto it = call_codes.find(number);
    if (it != call_codes.end()) return MeetingApiReply::ErrorCode(it->second, "call refused");
    return MeetingApiReply::Content("{}");
  }
  if (path == "/conference/api/robRoom") return MeetingApiReply::Content("{}");
  if (path == "/conference/api/muteMeetingMember" ||
      path == "/conference/api/hangUpMeetingMember") {
    const std::string uuid = FindParam(call.params, "member_uuid").value_or("");
    if (uuid.empty()) return MeetingApiReply::ErrorCode("400", "no member_uuid");
    const bool mute = path == "/conference/api/muteMeetingMember";
    const std::string status = FindParam(call.params, "status").value_or("");
    if (mute && status != "true" && status != "false")
      return MeetingApiReply::ErrorCode("400", "no status");
    MeetingSignallingServer* to = signalling;
    lock.unlock();
    if (to) {
      if (mute)
        detail::PushMuteState(*to, uuid, status == "true");
      else
        detail::PushOffline(*to, uuid);
    }
    return MeetingApiReply::Content("{}");
  }
  if (path == "/conference/api/addMember") {
    DirJson added = DirJson::parse(FindParam(call.params, "data").value_or("{}"), nullptr, false);
    if (!added.is_object()) added = DirJson::object();
    DirJson rooms = DirJson::array(), people = DirJson::array();
    std::vector<std::pair<std::string, int>> events;  // uuid, event id
    const DirJson ids = added.value("roomIds", DirJson(""));
    for (const std::string& id : DirSplit(ids.is_string() ? ids.get<std::string>() : "", ',')) {
      const DirectoryEntry* e = Find(2, id);
      if (!e) continue;
      // A room busy elsewhere joins the list but does not ring.
      rooms.push_back(
          DirJson::parse(MeetingDirectory::RecordJson(*e, true, 0, e->answers ? 1 : 0)));
      if (e->answers) events.emplace_back(MeetingDirectory::MemberUuid(*e), 0);
    }
    const DirJson members = added.value("memberList", DirJson::array());
    if (members.is_array()) {
      for (const DirJson& m : members) {
        if (!m.is_object()) continue;
        const DirJson emp = m.value("empId", DirJson(""));
        const DirectoryEntry* e = emp.is_string() ? Find(1, emp.get<std::string>()) : nullptr;
        if (!e) continue;
        people.push_back(DirJson::parse(MeetingDirectory::RecordJson(*e, true, 1, 0)));
        events.emplace_back(MeetingDirectory::MemberUuid(*e), 1);
      }
    }
    MeetingSignallingServer* to = signalling;
    lock.unlock();
    if (to && (!rooms.empty() || !people.empty())) {
      to->PushEvent(20, "", DirJson{{"memberList", people}, {"roomList", rooms}}.dump());
      for (const auto& [uuid, event] : events) to->PushEvent(event, uuid);
    }
    return MeetingApiReply::Content("{}");
  }
  return std::nullopt;
}

Response MeetingDirectory::Impl::Photo(const RecordedRequest& request) {
  std::lock_guard<std::mutex> lock(mu);
  photos.push_back(request);
  const std::string name = request.path.substr(std::string(kPhotoPrefix).size());
  const std::string suffix = ".360x360.jpg";
  if (name.size() <= suffix.size() ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return Response::Text(404, "no such photo");
  const std::string emp_id = name.substr(0, name.size() - suffix.size());
  const Params query = ParseForm(request.query);
  if (FindParam(query, "accessToken").value_or("") != data.photo_token)
    return Response::Text(401, "bad token");
  if (!Find(1, emp_id)) return Response::Text(404, "no such photo");
  return Response::Text(200, DirBmp(emp_id), "image/bmp");
}

void MeetingDirectory::Attach(MeetingApiFake& api, MeetingSignallingServer* signalling) {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->signalling = signalling;
  }
  // The server's threads may still answer once this object is gone: they
  // reach the directory only while a request holds it.
  std::weak_ptr<Impl> weak = impl_;
  api.SetAnswerer([weak](const MeetingApiCall& call) -> std::optional<MeetingApiReply> {
    if (std::shared_ptr<Impl> impl = weak.lock()) return impl->Answer(call);
    return std::nullopt;
  });
  api.server().Route("GET", std::string(kPhotoPrefix) + "*",
                     [weak](const RecordedRequest& request) {
                       if (std::shared_ptr<Impl> impl = weak.lock()) return impl->Photo(request);
                       return Response::Text(404, "no such photo");
                     });
}

}  // namespace cloudsim
