// The platform fake's templates, instant conferences and directory, over
// HTTP as the terminal's REST service asks for them.
#include "cloudsim/conference_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cloudsim/platform.h"
#include "test_util.h"

namespace {

using namespace cloudsim;
using namespace cloudsim_test;
using nlohmann::json;

std::string Escape(const std::string& s) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (isalnum(c) || c == '-' || c == '_' || c == '.') {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

class ConferenceStoreTest : public ::testing::Test {
 protected:
  ConferenceStoreTest() : platform_(nullptr, Options()) {}
  static PlatformOptions Options() {
    PlatformOptions po;
    po.conferences = std::make_shared<ConferenceStore>();
    return po;
  }
  std::string Body(const std::string& response) {
    const size_t at = response.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : response.substr(at + 4);
  }
  json GetJson(const std::string& path, const std::string& query = "") {
    return json::parse(Body(Send("GET", path, query, "")), nullptr, false);
  }
  std::string GetText(const std::string& path, const std::string& query = "") {
    return Body(Send("GET", path, query, ""));
  }
  json PostJson(const std::string& path, const std::string& form) {
    return json::parse(Body(Send("POST", path, "", form)), nullptr, false);
  }
  std::string Send(const std::string& method, const std::string& path, const std::string& query,
                   const std::string& form) {
    const std::string tok = "account_token=" + platform_.Token();
    RawClient c(platform_.port());
    const std::string target = path + "?" + (method == "GET" ? tok + (query.empty() ? "" : "&" + query) : "");
    const std::string body = method == "GET" ? "" : tok + (form.empty() ? "" : "&" + form);
    c.Send(method + " " + target + " HTTP/1.1\r\nHost: " + platform_.Host() +
           "\r\nConnection: close\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body);
    return c.ReadResponse();
  }
  PlatformFake platform_;
};

TEST_F(ConferenceStoreTest, PersonalTemplatesAreCreatedListedReadReplacedAndDeleted) {
  const json created = PostJson("/api/v1/mc/personal_templates",
                                "params=" + Escape(R"({"name":"Board <1>","duration":60,"password":"pw"})"));
  ASSERT_TRUE(created.value("success", false));
  const std::string id = created.value("template_id", "");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(platform_.conferences()->FindTemplate(false, id));
  EXPECT_FALSE(platform_.conferences()->FindTemplate(true, id));

  const json list = GetJson("/api/v1/mc/personal_templates", "start=0&count=10&order=0");
  EXPECT_EQ(1, list.value("total", 0));
  ASSERT_EQ(1u, list["personal_templates"].size());
  EXPECT_EQ(id, list["personal_templates"][0].value("template_id", ""));
  EXPECT_EQ("Board <1>", list["personal_templates"][0].value("name", ""));
  EXPECT_TRUE(GetJson("/api/v1/mc/public_templates")["public_templates"].empty());

  EXPECT_EQ(60, GetJson("/api/v1/mc/personal_templates/" + id).value("duration", 0));
  EXPECT_TRUE(PostJson("/api/v1/mc/personal_templates/" + id, "params=" + Escape(R"({"name":"Renamed"})"))
                  .value("success", false));
  EXPECT_EQ("Renamed", platform_.conferences()->FindTemplate(false, id)->name);
  EXPECT_TRUE(PostJson("/api/v1/mc/personal_templates/" + id, "_method=DELETE").value("success", false));
  EXPECT_FALSE(platform_.conferences()->FindTemplate(false, id));
  const json gone = GetJson("/api/v1/mc/personal_templates/" + id);
  EXPECT_FALSE(gone.value("success", true));
  EXPECT_EQ(ConferenceStore::kUnknownId, gone.value("error_code", 0));
}

TEST_F(ConferenceStoreTest, TemplateListsArePagedByStartAndCount) {
  for (int i = 0; i < 5; ++i) platform_.conferences()->AddTemplate({"", true, "T" + std::to_string(i), "{}"});
  const json page = GetJson("/api/v1/mc/public_templates", "start=3&count=10");
  EXPECT_EQ(5, page.value("total", 0));
  ASSERT_EQ(2u, page["public_templates"].size());
  EXPECT_EQ("T3", page["public_templates"][0].value("name", ""));
  // A start past the end gives an empty page, not an error.
  EXPECT_TRUE(GetJson("/api/v1/mc/public_templates", "start=99")["public_templates"].empty());
}

TEST_F(ConferenceStoreTest, InstantConferencesCarryTheirRecordersAndNeverListThePassword) {
  const json created = PostJson(
      "/api/v1/mc/confs", "params=" + Escape(R"({"name":"Quick","password":"Pw-1","vconfcreatetype":0})"));
  ASSERT_TRUE(created.value("success", false));
  const std::string e164 = created["result_data"].value("e164", "");
  ASSERT_EQ(8u, e164.size());
  ASSERT_EQ(1u, platform_.conferences()->Conferences().size());

  const json running = GetJson("/api/v1/vc/confs");
  ASSERT_EQ(1u, running["confs"].size());
  EXPECT_EQ(e164, running["confs"][0].value("conf_id", ""));
  EXPECT_FALSE(running["confs"][0].contains("password"));

  const std::string recorders = "/api/v1/vc/confs/" + e164 + "/recorders";
  const std::string rec = PostJson(recorders, "params=" + Escape(R"({"video_name":"v"})")).value("rec_id", "");
  ASSERT_FALSE(rec.empty());
  EXPECT_EQ(1, GetJson(recorders + "/" + rec).value("state", 0));
  EXPECT_TRUE(PostJson(recorders + "/" + rec + "/state", "_method=PUT&params=" + Escape(R"({"value":2})"))
                  .value("success", false));
  EXPECT_EQ(2, GetJson(recorders + "/" + rec).value("state", 0));
  EXPECT_EQ(1u, GetJson(recorders)["recorders"].size());
  EXPECT_TRUE(PostJson(recorders + "/" + rec, "_method=DELETE").value("success", false));
  EXPECT_TRUE(GetJson(recorders)["recorders"].empty());
  EXPECT_EQ(ConferenceStore::kUnknownId, GetJson(recorders + "/" + rec).value("error_code", 0));

  EXPECT_TRUE(PostJson("/api/v1/mc/confs/" + e164, "_method=DELETE").value("success", false));
  EXPECT_TRUE(platform_.conferences()->Conferences().empty());
  EXPECT_EQ(ConferenceStore::kUnknownId, GetJson("/api/v1/vc/confs/" + e164).value("error_code", 0));
}

TEST_F(ConferenceStoreTest, UserDomainsAndSharedDirectoryPagesInXml) {
  std::vector<UserDomain> domains;
  for (int i = 0; i < 20; ++i) domains.push_back({"ud" + std::to_string(i), "D&" + std::to_string(i), "g", "", i});
  platform_.conferences()->SetUserDomains(domains);
  const std::string xml = GetText("/api5/department/getUserDomain");
  EXPECT_EQ(0u, xml.find("<userDomains><userDomain><stid>ud0</stid><name>D&amp;0</name>"));
  size_t n = 0;
  for (size_t at = xml.find("<userDomain>"); at != std::string::npos; at = xml.find("<userDomain>", at + 1)) ++n;
  EXPECT_EQ(20u, n);

  platform_.conferences()->FillDemo();
  const std::string page = GetText("/api5/ams/getUserDomainAddressBookForPage", "startRow=40&pageSize=20");
  EXPECT_NE(std::string::npos, page.find("<totalCount>45</totalCount>"));
  EXPECT_NE(std::string::npos, page.find("<stid>sd-41</stid>"));
  EXPECT_NE(std::string::npos, page.find("<stid>sd-45</stid>"));
  EXPECT_EQ(std::string::npos, page.find("<stid>sd-40</stid>"));
  const std::string all = GetText("/api5/ams/getUserDomainAddressBook");
  EXPECT_NE(std::string::npos, all.find("<stid>sd-1</stid>"));
  EXPECT_NE(std::string::npos, all.find("<stid>sd-45</stid>"));
}

TEST_F(ConferenceStoreTest, DepartmentsAndUsersByUserDomainVersionsAndPortraits) {
  DomainUser bob;
  bob.account = "bob";
  bob.name = "Bob <R&D>";
  bob.department_id = 7;
  bob.portrait40 = "portrait/bob_40.png";
  platform_.conferences()->SetDomainDirectory("ud-a", {{"ud-a", "R&D", 7, 0, false}, {"ud-a", "Desk", 8, 7, true}},
                                               {bob});
  platform_.conferences()->SetDomainDirectory("ud-b", {{"ud-b", "Sales", 9, 0, true}}, {});
  platform_.conferences()->SetDirectoryVersions(42, "v<7>");
  platform_.conferences()->SetPortrait("portrait/bob_40.png", std::string("\x89PNG\0tail", 9));

  const std::string depts = GetText("/api5/department/getUserDomainDepartments", "user_domain_stid=ud-a");
  EXPECT_EQ(0u, depts.find("<result><departments><department><stid>ud-a</stid><departmentName>R&amp;D</departmentName>"
                           "<departmentId>7</departmentId><parentId>0</parentId><leaf>0</leaf></department>"))
      << depts;
  EXPECT_NE(std::string::npos, depts.find("<departmentId>8</departmentId><parentId>7</parentId><leaf>1</leaf>"));
  EXPECT_EQ(std::string::npos, depts.find("Sales"));
  EXPECT_EQ("<result><departments></departments></result>",
            GetText("/api5/department/getUserDomainDepartments", "user_domain_stid=ud-x"));

  const std::string users = GetText("/api5/department/getAllUserDomainUser", "user_domain_stid=ud-a");
  EXPECT_NE(std::string::npos, users.find("<user><stid>ud-a</stid>")) << users;
  EXPECT_NE(std::string::npos, users.find("<name>Bob &lt;R&amp;D&gt;</name>"));
  EXPECT_NE(std::string::npos, users.find("<portrait40>portrait/bob_40.png</portrait40>"));
  EXPECT_NE(std::string::npos, users.find("<departmentId>7</departmentId>"));
  EXPECT_EQ("<result><users></users></result>", GetText("/api5/department/getAllUserDomainUser", "user_domain_stid=ud-b"));

  EXPECT_EQ("<result><version>42</version></result>", GetText("/api5/department/getDepartmentVersion"));
  EXPECT_EQ("<result><version>v&lt;7&gt;</version></result>", GetText("/api5/ams/getAddressBookVersion"));

  // The picture at the path the user's field gives, without a token.
  RawClient c(platform_.port());
  c.Send("GET /portrait/bob_40.png HTTP/1.1\r\nHost: " + platform_.Host() + "\r\nConnection: close\r\n\r\n");
  const std::string picture = c.ReadResponse();
  EXPECT_EQ(0u, picture.find("HTTP/1.1 200"));
  EXPECT_EQ(std::string("\x89PNG\0tail", 9), Body(picture));
  RawClient missing(platform_.port());
  missing.Send("GET /portrait/eve_40.png HTTP/1.1\r\nHost: " + platform_.Host() + "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(0u, missing.ReadResponse().find("HTTP/1.1 404"));
}

TEST_F(ConferenceStoreTest, TheDemoDirectoryHasDepartmentsUsersAndTheirPortraits) {
  platform_.conferences()->FillDemo();
  const std::string users = GetText("/api5/department/getAllUserDomainUser", "user_domain_stid=ud-2");
  EXPECT_NE(std::string::npos, users.find("<portrait64>portrait/ud-2-1_64.png</portrait64>")) << users;
  EXPECT_NE(std::string::npos,
            GetText("/api5/department/getUserDomainDepartments", "user_domain_stid=ud-3").find("<leaf>1</leaf>"));
  RawClient c(platform_.port());
  c.Send("GET /portrait/ud-2-1_64.png HTTP/1.1\r\nHost: " + platform_.Host() + "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(0u, Body(c.ReadResponse()).find("\x89PNG"));
}

TEST_F(ConferenceStoreTest, ScriptsComeFirstAndTheTokenIsChecked) {
  platform_.Script("GET", "/api/v1/mc/personal_templates",
                   Response::Json(200, R"({"success":false,"error_code":20001})"));
  EXPECT_EQ(20001, GetJson("/api/v1/mc/personal_templates").value("error_code", 0));
  platform_.ClearScripts();
  RawClient c(platform_.port());
  c.Send("GET /api/v1/mc/personal_templates HTTP/1.1\r\nHost: " + platform_.Host() + "\r\nConnection: close\r\n\r\n");
  EXPECT_NE(std::string::npos, c.ReadResponse().find("\"error_code\":10002"));
}

}  // namespace
