#include "cloudsim/conference_store.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "cloudsim/forms.h"

namespace cloudsim {

namespace {

using nlohmann::json;

const char kPersonal[] = "/api/v1/mc/personal_templates";
const char kPublic[] = "/api/v1/mc/public_templates";
const char kCreateConfs[] = "/api/v1/mc/confs";
const char kRunningConfs[] = "/api/v1/vc/confs";

Response JsonReply(const json& body) { return Response::Json(200, body.dump()); }
Response Unknown(const std::string& what) {
  return JsonReply({{"success", false}, {"error_code", ConferenceStore::kUnknownId}, {"description", what}});
}

std::string XmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}
void XmlField(std::string& out, const char* name, const std::string& value) {
  out += std::string("<") + name + ">" + XmlEscape(value) + "</" + name + ">";
}
std::string AddressXml(const SharedEntry& e) {
  std::string out = "<address>";
  XmlField(out, "stid", e.stid);
  XmlField(out, "jid", e.jid);
  XmlField(out, "account", e.account);
  XmlField(out, "name", e.name);
  XmlField(out, "email", e.email);
  XmlField(out, "e164", e.e164);
  XmlField(out, "mobile", e.mobile);
  return out + "</address>";
}
Response Xml(const std::string& body) { return Response::Text(200, body, "application/xml"); }

// A one-pixel grey PNG: every demo user's portrait.
std::string DemoPortrait() {
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x7E, 0x9B,
      0x55, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x68, 0x00, 0x00, 0x00,
      0x82, 0x00, 0x81, 0x77, 0xCD, 0x72, 0xB6, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE,
      0x42, 0x60, 0x82};
  return std::string(reinterpret_cast<const char*>(kPng), sizeof kPng);
}

// The "params" object of a form, or an empty one when it is not JSON.
json ParamsOf(const Params& p) {
  const std::optional<std::string> text = FindParam(p, "params");
  if (!text) return json::object();
  json j = json::parse(*text, nullptr, false);
  return j.is_object() ? j : json::object();
}
size_t Number(const Params& p, const char* name) {
  const std::optional<std::string> v = FindParam(p, name);
  if (!v || v->empty() || v->size() > 9 || !std::all_of(v->begin(), v->end(), ::isdigit)) return 0;
  return static_cast<size_t>(std::stoul(*v));
}
// Splits what follows `prefix` at '/'; nothing when the path is not under it.
std::optional<std::vector<std::string>> Below(const std::string& path, const std::string& prefix) {
  if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  std::string rest = path.substr(prefix.size());
  if (!rest.empty() && rest[0] != '/') return std::nullopt;
  std::vector<std::string> parts;
  size_t i = rest.empty() ? std::string::npos : 1;
  while (i != std::string::npos && i <= rest.size()) {
    const size_t j = rest.find('/', i);
    parts.push_back(rest.substr(i, j == std::string::npos ? std::string::npos : j - i));
    i = j == std::string::npos ? std::string::npos : j + 1;
  }
  return parts;
}
template <class T, class F>
json Page(const std::vector<T>& all, const Params& p, F toJson) {
  const size_t start = std::min(Number(p, "start"), all.size());
  size_t count = Number(p, "count");
  if (count == 0 || count > all.size() - start) count = all.size() - start;
  json arr = json::array();
  for (size_t i = start; i < start + count; ++i) arr.push_back(toJson(all[i]));
  return arr;
}

}  // namespace

struct DomainDirectory {
  std::vector<DomainDepartment> departments;
  std::vector<DomainUser> users;
};

struct ConferenceStore::Impl {
  mutable std::mutex mu;
  std::vector<StoredTemplate> templates;
  std::vector<InstantConf> confs;
  std::vector<UserDomain> domains;
  std::vector<SharedEntry> shared;
  std::map<std::string, DomainDirectory> directories;
  std::map<std::string, std::string> portraits;
  int64_t department_version = 1;
  std::string shared_version = "1";
  unsigned next_template = 1;
  unsigned next_conf = 1;
  unsigned next_recorder = 1;

  std::vector<StoredTemplate> Of(bool is_public) const {
    std::vector<StoredTemplate> out;
    for (const StoredTemplate& t : templates)
      if (t.is_public == is_public) out.push_back(t);
    return out;
  }
  StoredTemplate* Find(bool is_public, const std::string& id) {
    for (StoredTemplate& t : templates)
      if (t.is_public == is_public && t.id == id) return &t;
    return nullptr;
  }
  InstantConf* Conf(const std::string& e164) {
    for (InstantConf& c : confs)
      if (c.e164 == e164) return &c;
    return nullptr;
  }
  std::string Add(StoredTemplate t) {
    if (t.id.empty()) t.id = (t.is_public ? "pub-" : "per-") + std::to_string(next_template++);
    StoredTemplate* old = Find(t.is_public, t.id);
    if (old != nullptr)
      *old = t;
    else
      templates.push_back(t);
    return t.id;
  }
  static json TemplateJson(const StoredTemplate& t) {
    json j = json::parse(t.json, nullptr, false);
    if (!j.is_object()) j = json::object();
    j["template_id"] = t.id;
    if (!t.name.empty()) j["name"] = t.name;
    return j;
  }
  static json RecorderJson(const StoredRecorder& r) {
    return {{"rec_id", r.id}, {"video_name", r.video_name}, {"state", r.state}, {"recorder_mode", r.mode}};
  }
  static json ConfJson(const InstantConf& c) {
    json j = json::parse(c.json, nullptr, false);
    if (!j.is_object()) j = json::object();
    j.erase("password");  // the running list never gives it back
    j["conf_id"] = c.e164;
    j["name"] = c.name;
    return j;
  }

  std::optional<Response> Templates(const RecordedRequest& r, bool is_public, const std::vector<std::string>& rest) {
    const Params p = RequestParams(r);
    const std::string method = FindParam(p, "_method").value_or(r.method);
    if (rest.empty()) {
      if (r.method == "GET") {
        const std::vector<StoredTemplate> all = Of(is_public);
        return JsonReply({{"success", true},
                          {"total", all.size()},
                          {is_public ? "public_templates" : "personal_templates", Page(all, p, TemplateJson)}});
      }
      StoredTemplate t;
      t.is_public = is_public;
      const json params = ParamsOf(p);
      t.json = params.dump();
      t.name = params.value("name", "");
      return JsonReply({{"success", true}, {"template_id", Add(t)}});
    }
    if (rest.size() != 1) return std::nullopt;
    StoredTemplate* t = Find(is_public, rest[0]);
    if (t == nullptr) return Unknown("no template");
    if (r.method == "GET") {
      json j = TemplateJson(*t);
      j["success"] = true;
      return JsonReply(j);
    }
    const std::string id = t->id;
    if (method == "DELETE") {
      templates.erase(std::remove_if(templates.begin(), templates.end(),
                                     [&](const StoredTemplate& x) { return x.is_public == is_public && x.id == id; }),
                      templates.end());
      return JsonReply({{"success", true}});
    }
    const json params = ParamsOf(p);
    t->json = params.dump();
    t->name = params.value("name", t->name);
    return JsonReply({{"success", true}, {"template_id", id}});
  }

  std::optional<Response> Create(const RecordedRequest& r, const std::vector<std::string>& rest) {
    const Params p = RequestParams(r);
    if (rest.empty() && r.method == "POST") {
      InstantConf c;
      const json params = ParamsOf(p);
      c.json = params.dump();
      c.name = params.value("name", "");
      char achNumber[16];
      std::snprintf(achNumber, sizeof achNumber, "0512%04u", next_conf++);
      c.e164 = achNumber;
      confs.push_back(c);
      return JsonReply({{"success", true}, {"result_data", {{"e164", c.e164}}}});
    }
    if (rest.size() != 1) return std::nullopt;
    if (Conf(rest[0]) == nullptr) return Unknown("no conference");
    if (FindParam(p, "_method").value_or("") == "DELETE") {
      const std::string id = rest[0];
      confs.erase(std::remove_if(confs.begin(), confs.end(), [&](const InstantConf& c) { return c.e164 == id; }),
                  confs.end());
    }
    return JsonReply({{"success", true}});
  }

  std::optional<Response> Running(const RecordedRequest& r, const std::vector<std::string>& rest) {
    const Params p = RequestParams(r);
    if (rest.empty()) {
      if (r.method != "GET") return std::nullopt;
      return JsonReply({{"success", true}, {"total", confs.size()}, {"confs", Page(confs, p, ConfJson)}});
    }
    InstantConf* c = Conf(rest[0]);
    if (c == nullptr) return Unknown("no conference");
    if (rest.size() == 1) {
      json j = ConfJson(*c);
      j["success"] = true;
      return JsonReply(j);
    }
    if (rest[1] != "recorders") return std::nullopt;
    if (rest.size() == 2) {
      if (r.method == "GET") {
        json arr = json::array();
        for (const StoredRecorder& rec : c->recorders) arr.push_back(RecorderJson(rec));
        return JsonReply({{"success", true}, {"total", arr.size()}, {"recorders", arr}});
      }
      StoredRecorder rec;
      rec.id = "rec-" + std::to_string(next_recorder++);
      const json params = ParamsOf(p);
      rec.video_name = params.value("video_name", "");
      rec.mode = params.value("recorder_mode", 0);
      c->recorders.push_back(rec);
      return JsonReply({{"success", true}, {"rec_id", rec.id}});
    }
    auto it = std::find_if(c->recorders.begin(), c->recorders.end(),
                           [&](const StoredRecorder& x) { return x.id == rest[2]; });
    if (it == c->recorders.end()) return Unknown("no recorder");
    if (rest.size() == 4 && rest[3] == "state") {
      const json params = ParamsOf(p);
      if (params.contains("value") && params["value"].is_number_integer()) it->state = params["value"].get<int>();
      return JsonReply({{"success", true}});
    }
    if (rest.size() != 3) return std::nullopt;
    if (r.method == "GET") {
      json j = RecorderJson(*it);
      j["success"] = true;
      return JsonReply(j);
    }
    if (FindParam(p, "_method").value_or("") == "DELETE") c->recorders.erase(it);
    return JsonReply({{"success", true}});
  }

  Response UserDomains() const {
    std::string out = "<userDomains>";
    for (const UserDomain& d : domains) {
      out += "<userDomain>";
      XmlField(out, "stid", d.stid);
      XmlField(out, "name", d.name);
      XmlField(out, "groupName", d.group_name);
      XmlField(out, "parentId", d.parent_id);
      XmlField(out, "version", std::to_string(d.version));
      out += "</userDomain>";
    }
    return Xml(out + "</userDomains>");
  }
  const DomainDirectory* DirectoryOf(const RecordedRequest& r) const {
    const auto it = directories.find(FindParam(RequestParams(r), "user_domain_stid").value_or(""));
    return it == directories.end() ? nullptr : &it->second;
  }
  Response Departments(const RecordedRequest& r) const {
    std::string out = "<result><departments>";
    if (const DomainDirectory* d = DirectoryOf(r)) {
      for (const DomainDepartment& e : d->departments) {
        out += "<department>";
        XmlField(out, "stid", e.stid);
        XmlField(out, "departmentName", e.name);
        XmlField(out, "departmentId", std::to_string(e.id));
        XmlField(out, "parentId", std::to_string(e.parent_id));
        XmlField(out, "leaf", e.leaf ? "1" : "0");
        out += "</department>";
      }
    }
    return Xml(out + "</departments></result>");
  }
  Response Users(const RecordedRequest& r) const {
    const std::string domain = FindParam(RequestParams(r), "user_domain_stid").value_or("");
    std::string out = "<result><users>";
    if (const DomainDirectory* d = DirectoryOf(r)) {
      for (const DomainUser& u : d->users) {
        out += "<user>";
        XmlField(out, "stid", domain);
        XmlField(out, "jid", u.jid);
        XmlField(out, "account", u.account);
        XmlField(out, "email", u.email);
        XmlField(out, "e164", u.e164);
        XmlField(out, "mobile", u.mobile);
        XmlField(out, "deviceType", u.device_type);
        XmlField(out, "name", u.name);
        XmlField(out, "extNum", u.ext_num);
        XmlField(out, "seat", u.seat);
        XmlField(out, "brief", u.brief);
        XmlField(out, "portrait40", u.portrait40);
        XmlField(out, "portrait64", u.portrait64);
        XmlField(out, "portrait128", u.portrait128);
        XmlField(out, "departmentId", std::to_string(u.department_id));
        out += "</user>";
      }
    }
    return Xml(out + "</users></result>");
  }
  Response SharedAll() const {
    std::string out = "<addressBook>";
    for (const SharedEntry& e : shared) out += AddressXml(e);
    return Xml(out + "</addressBook>");
  }
  Response SharedPage(const RecordedRequest& r) const {
    const Params p = RequestParams(r);
    const size_t start = std::min(Number(p, "startRow"), shared.size());
    size_t size = Number(p, "pageSize");
    if (size == 0) size = 20;
    size = std::min(size, shared.size() - start);
    std::string out = "<result><totalCount>" + std::to_string(shared.size()) + "</totalCount><addressBook>";
    for (size_t i = start; i < start + size; ++i) out += AddressXml(shared[i]);
    return Xml(out + "</addressBook></result>");
  }
};

ConferenceStore::ConferenceStore() : impl_(new Impl) {}
ConferenceStore::~ConferenceStore() = default;

void ConferenceStore::FillDemo() {
  AddTemplate({"", false, "Weekly board", R"({"name":"Weekly board","duration":60,"bitrate":2048})"});
  AddTemplate({"", false, "Design review", R"({"name":"Design review","duration":90,"bitrate":4096})"});
  AddTemplate({"", true, "All hands", R"({"name":"All hands","duration":120,"bitrate":2048})"});
  SetUserDomains({{"ud-1", "Headquarters", "Demo group", "", 3},
                  {"ud-2", "Research", "Demo group", "ud-1", 2},
                  {"ud-3", "Sales", "Demo group", "ud-1", 1}});
  std::vector<SharedEntry> entries;
  for (int i = 1; i <= 45; ++i) {
    const std::string n = std::to_string(i);
    entries.push_back({"sd-" + n, "user" + n + "@demo", "user" + n, "Demo user " + n, "user" + n + "@example.com",
                       "05120" + std::string(n.size() < 2 ? "0" : "") + n, ""});
  }
  SetSharedDirectory(entries);
  const char* const kDomains[] = {"ud-1", "ud-2", "ud-3"};
  const char* const kTeams[] = {"Board", "Engineering", "Field"};
  int64_t next_id = 100;
  for (int d = 0; d < 3; ++d) {
    const std::string domain = kDomains[d];
    const int64_t root = next_id++;
    std::vector<DomainDepartment> departments = {{domain, kTeams[d], root, 0, false},
                                                 {domain, std::string(kTeams[d]) + " desk", next_id++, root, true}};
    std::vector<DomainUser> users;
    for (int i = 1; i <= 4; ++i) {
      const std::string n = domain + "-" + std::to_string(i);
      DomainUser u;
      u.jid = n + "@demo";
      u.account = n;
      u.name = "Member " + n;
      u.email = n + "@example.com";
      u.e164 = "0513" + std::to_string(d) + "0" + std::to_string(i);
      u.device_type = "Nimbo";
      u.department_id = i <= 2 ? root : root + 1;
      u.portrait40 = "portrait/" + n + "_40.png";
      u.portrait64 = "portrait/" + n + "_64.png";
      u.portrait128 = "portrait/" + n + "_128.png";
      for (const std::string* path : {&u.portrait40, &u.portrait64, &u.portrait128}) SetPortrait(*path, DemoPortrait());
      users.push_back(u);
    }
    SetDomainDirectory(domain, departments, users);
  }
  SetDirectoryVersions(3, "demo-3");
}

std::string ConferenceStore::AddTemplate(StoredTemplate t) {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->Add(std::move(t));
}
std::vector<StoredTemplate> ConferenceStore::Templates(bool is_public) const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->Of(is_public);
}
std::optional<StoredTemplate> ConferenceStore::FindTemplate(bool is_public, const std::string& id) const {
  std::lock_guard<std::mutex> g(impl_->mu);
  const StoredTemplate* t = impl_->Find(is_public, id);
  if (t == nullptr) return std::nullopt;
  return *t;
}
std::vector<InstantConf> ConferenceStore::Conferences() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->confs;
}
void ConferenceStore::SetUserDomains(std::vector<UserDomain> domains) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->domains = std::move(domains);
}
void ConferenceStore::SetSharedDirectory(std::vector<SharedEntry> entries) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->shared = std::move(entries);
}
std::vector<SharedEntry> ConferenceStore::SharedDirectory() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->shared;
}

void ConferenceStore::SetDomainDirectory(const std::string& domain_stid, std::vector<DomainDepartment> departments,
                                         std::vector<DomainUser> users) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->directories[domain_stid] = DomainDirectory{std::move(departments), std::move(users)};
}
void ConferenceStore::SetDirectoryVersions(int64_t department_version, std::string shared_version) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->department_version = department_version;
  impl_->shared_version = std::move(shared_version);
}
void ConferenceStore::SetPortrait(const std::string& path, std::string bytes) {
  std::lock_guard<std::mutex> g(impl_->mu);
  if (bytes.empty()) {
    impl_->portraits.erase(path);
  } else {
    impl_->portraits[path] = std::move(bytes);
  }
}
std::optional<Response> ConferenceStore::Portrait(const RecordedRequest& r) const {
  if (r.method != "GET" || r.path.size() < 2 || r.path[0] != '/') return std::nullopt;
  std::lock_guard<std::mutex> g(impl_->mu);
  const auto it = impl_->portraits.find(r.path.substr(1));
  if (it == impl_->portraits.end()) return std::nullopt;
  return Response::Text(200, it->second, "image/png");
}

std::optional<Response> ConferenceStore::Answer(const RecordedRequest& r) {
  std::lock_guard<std::mutex> g(impl_->mu);
  if (auto rest = Below(r.path, kPersonal)) return impl_->Templates(r, false, *rest);
  if (auto rest = Below(r.path, kPublic)) return impl_->Templates(r, true, *rest);
  if (auto rest = Below(r.path, kCreateConfs)) return impl_->Create(r, *rest);
  if (auto rest = Below(r.path, kRunningConfs)) return impl_->Running(r, *rest);
  if (r.path == "/api5/department/getUserDomain") return impl_->UserDomains();
  if (r.path == "/api5/ams/getUserDomainAddressBook") return impl_->SharedAll();
  if (r.path == "/api5/ams/getUserDomainAddressBookForPage") return impl_->SharedPage(r);
  if (r.path == "/api5/department/getUserDomainDepartments") return impl_->Departments(r);
  if (r.path == "/api5/department/getAllUserDomainUser") return impl_->Users(r);
  if (r.path == "/api5/department/getDepartmentVersion")
    return Xml("<result><version>" + std::to_string(impl_->department_version) + "</version></result>");
  if (r.path == "/api5/ams/getAddressBookVersion")
    return Xml("<result><version>" + XmlEscape(impl_->shared_version) + "</version></result>");
  return std::nullopt;
}

}  // namespace cloudsim
