// The platform fake's conference management and department directory: a
// small store of personal and public templates (by id), instant conferences
// with their recorders, and the directory's user domains and shared
// directory. PlatformFake (platform.h) answers these paths from it after its
// scripts and once the account token checked out:
//
//   /api/v1/mc/personal_templates, /api/v1/mc/public_templates
//     GET: {"success":true,"total":<all>,"<list name>":[...]} from "start"
//       for "count" (all when 0); POST: a new template from the JSON of
//       "params", answered {"success":true,"template_id":<id>}.
//   .../<id>: GET the template (404-like error 20404 when unknown); POST
//     with "_method" DELETE removes it, otherwise "params" replaces it.
//   /api/v1/mc/confs POST: a new instant conference from "params",
//     {"success":true,"result_data":{"e164":<number>}}; /api/v1/mc/confs/<e164>
//     POST with "_method" DELETE ends it.
//   /api/v1/vc/confs GET: the running conferences ("confs"); .../<e164> one.
//   /api/v1/vc/confs/<e164>/recorders POST: a recorder ("rec_id"), GET the
//     list ("recorders"); .../<rec_id> GET its state, POST with DELETE stops
//     it; .../<rec_id>/state POST with PUT takes "params"'s "value" as state.
//   /api5/department/getUserDomain: <userDomains> with every domain.
//   /api5/ams/getUserDomainAddressBook: <addressBook> with every entry;
//   /api5/ams/getUserDomainAddressBookForPage: "startRow" and "pageSize"
//     (20 when 0): <result> with "totalCount" and that page's entries.
//   /api5/department/getUserDomainDepartments, .../getAllUserDomainUser:
//     the departments (<departments>) or users (<users>) of the domain
//     "user_domain_stid" names, none for an unknown one.
//   /api5/department/getDepartmentVersion, /api5/ams/getAddressBookVersion:
//     <version> of the department tree and of the shared directory.
// Portraits (Portrait) are files of the platform at the paths the users'
// portrait fields give: the terminal fetches the platform's address + "/" +
// the field with GET and no token, so they answer without the token check.
// Unknown ids get {"success":false,"error_code":20404,...}. Every text in
// the replies is escaped for its format.
//
// Thread safety: every public member may be called from any thread.
#ifndef CLOUDSIM_CONFERENCE_STORE_H
#define CLOUDSIM_CONFERENCE_STORE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloudsim/http_server.h"

namespace cloudsim {

struct StoredTemplate {
  std::string id;
  bool is_public = false;
  std::string name;
  std::string json;  // the object as the terminal posted it ("params")
};

struct StoredRecorder {
  std::string id;
  std::string video_name;
  int state = 1;  // recording
  int mode = 0;
};

struct InstantConf {
  std::string e164;
  std::string name;
  std::string json;  // the creation's "params"
  std::vector<StoredRecorder> recorders;
};

struct UserDomain {
  std::string stid;
  std::string name;
  std::string group_name;
  std::string parent_id;
  int64_t version = 1;
};

struct SharedEntry {
  std::string stid;
  std::string jid;
  std::string account;
  std::string name;
  std::string email;
  std::string e164;
  std::string mobile;
};

struct DomainDepartment {
  std::string stid;
  std::string name;
  int64_t id = 0;
  int64_t parent_id = 0;
  bool leaf = true;
};

struct DomainUser {
  std::string jid;
  std::string account;
  std::string name;
  std::string email;
  std::string e164;
  std::string mobile;
  std::string device_type;
  std::string ext_num;
  std::string seat;
  std::string brief;
  int64_t department_id = 0;
  // Relative paths below the platform (see Portrait), "" for none.
  std::string portrait40;
  std::string portrait64;
  std::string portrait128;
};

class ConferenceStore {
 public:
  static constexpr int kUnknownId = 20404;

  ConferenceStore();
  ~ConferenceStore();
  ConferenceStore(const ConferenceStore&) = delete;
  ConferenceStore& operator=(const ConferenceStore&) = delete;

  // Two personal and one public template, three user domains with their
  // departments, users and portraits, and 45 shared-directory entries: the
  // demo platform of `make run`.
  void FillDemo();

  // Adds or replaces by id ("" makes a new id).
  std::string AddTemplate(StoredTemplate t);
  std::vector<StoredTemplate> Templates(bool is_public) const;
  std::optional<StoredTemplate> FindTemplate(bool is_public, const std::string& id) const;
  std::vector<InstantConf> Conferences() const;
  void SetUserDomains(std::vector<UserDomain> domains);
  void SetSharedDirectory(std::vector<SharedEntry> entries);
  std::vector<SharedEntry> SharedDirectory() const;
  // Replaces the departments and users of one user domain.
  void SetDomainDirectory(const std::string& domain_stid, std::vector<DomainDepartment> departments,
                          std::vector<DomainUser> users);
  void SetDirectoryVersions(int64_t department_version, std::string shared_version);
  // The image served at `path` (as "portrait/alice_40.png", no leading
  // slash, as a user's portrait field holds it); empty bytes remove it.
  void SetPortrait(const std::string& path, std::string bytes);
  // A GET of a stored portrait; nothing for any other request.
  std::optional<Response> Portrait(const RecordedRequest& request) const;

  // The reply for a path the store serves (the request already passed the
  // token check); nothing for another path.
  std::optional<Response> Answer(const RecordedRequest& request);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_CONFERENCE_STORE_H
