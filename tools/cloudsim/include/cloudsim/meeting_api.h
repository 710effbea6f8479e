// Fakes of the meeting API service and of the IT-monitoring service, both
// HTTPS on 127.0.0.1.
//
// MeetingApiFake serves every path of the meeting API by POST: all under
// "/conference/" and "/webvc/".
// A request is accepted when its signature checks out with the fake's keys:
//   - the headers X-Hmac-Auth-Timestamp (yyyy-MM-dd'T'HH:mm:ss.SSS and a
//     zone), X-Hmac-Auth-Version "1.0", X-Hmac-Auth-Nonce (17 or more
//     digits), apiKey (the key), empId, X-Hmac-Auth-MAC, X-Hmac-Auth-IP;
//   - X-Hmac-Auth-Signature = Base64(HMAC-SHA256(signing key, "POST\n" ts
//     "\n" nonce "\n" path "\n" the decoded form pairs sorted by key without
//     regard to case, "k=v" joined by "&"));
//   - a path holding "addMember": exactly "data" (a pretty-printed JSON
//     object), "__appcode" and, optionally, "__accesstoken"; any other path:
//     authAppCode "vornik_mac", authContent exactly
//     {"timeStamp":"<digits>","appVer":"<text>"} and authSign = lower-case
//     hex MD5(authContent + application secret).
// A refused request gets {"success":false,"errorCode":"-401","errorMsg":
// <the first failed check>}. An accepted one gets the next scripted reply
// for its path, else {"success":true,"content":{"path":<path>}}.
//
// ItMonitorFake serves GET "/openapi/ProjectorUsedApi.json" and accepts a
// query whose last pair "_sign" is the lower-case hex MD5 of the query
// before "&_sign=" and the salt; replies as above ({"success":true} by
// default).
//
// Both keep every request with what they found in it.
//
// Thread safety: every public member may be called from any thread.
// Construction throws std::runtime_error when a server cannot start.
#ifndef CLOUDSIM_MEETING_API_H
#define CLOUDSIM_MEETING_API_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloudsim/forms.h"
#include "cloudsim/http_server.h"
#include "cloudsim/test_ca.h"

namespace cloudsim {

struct MeetingApiKeys {
  std::string signing_key = "demo-signing-key";
  std::string api_key = "demo-api-key";
  std::string app_secret = "00000000-0000-4000-8000-000000000000";
  std::string usage_salt = "demosalt";

  // Fresh random keys: a 32-character signing key and API key, a UUID
  // secret and an 8-character salt.
  static MeetingApiKeys Random();
};

// A scripted answer.
struct MeetingApiReply {
  enum class Kind { kSuccess, kErrorCode, kErrorList, kRaw };
  Kind kind = Kind::kSuccess;
  std::string member = "content";  // kSuccess: "content" or "data"
  std::string json = "{}";         // kSuccess: that member's JSON text
  std::string code;                // kErrorCode, kErrorList
  std::string message;
  Response raw;  // kRaw: the whole HTTP answer

  static MeetingApiReply Content(std::string json);
  static MeetingApiReply Data(std::string json);
  // {"success":false,"errorCode":<code>,"errorMsg":<message>}; a code of
  // digits and an optional '-' is written as a number.
  static MeetingApiReply ErrorCode(std::string code, std::string message);
  // {"success":false,"errorList":[{"code":<code>,"message":<message>}]}.
  static MeetingApiReply ErrorList(std::string code, std::string message);
  static MeetingApiReply Raw(Response response);
};

// One request as the fake read it.
struct MeetingApiCall {
  RecordedRequest request;
  Params params;        // the form (POST) or the query (GET), decoded
  std::string problem;  // the first failed check; "" when accepted
  bool accepted() const { return problem.empty(); }
};

struct MeetingApiOptions {
  MeetingApiKeys keys;
  // Names the certificate carries besides localhost and 127.0.0.1.
  std::vector<std::string> dns_names;
  SafetyOptions safety;
};

class MeetingApiFake {
 public:
  MeetingApiFake(TestCa& ca, MeetingApiOptions options = MeetingApiOptions());
  ~MeetingApiFake();
  MeetingApiFake(const MeetingApiFake&) = delete;
  MeetingApiFake& operator=(const MeetingApiFake&) = delete;

  void Stop();
  uint16_t port() const;
  // "https://<host>:<port>"
  std::string BaseUrl(const std::string& host = "127.0.0.1") const;
  const MeetingApiKeys& keys() const;
  HttpServer& server();

  // Queues a reply for the next accepted request to path.
  void Script(const std::string& path, MeetingApiReply reply);
  std::vector<MeetingApiCall> Calls() const;
  std::vector<MeetingApiCall> CallsTo(const std::string& path) const;
  // Real-time wait until `count` requests reached the path.
  bool WaitForCalls(const std::string& path, size_t count, std::chrono::milliseconds timeout) const;
  void ClearRecords();

  // The whole check of a request as received, with its decoded form: the
  // first problem, "" when it passes.
  static std::string CheckSigned(const RecordedRequest& request, const Params& form,
                                 const MeetingApiKeys& keys);

  // Answers accepted requests that no script answers (the directory,
  // meeting_directory.h); nothing from it falls back to the default reply.
  // Called on a server thread, outside the fake's lock.
  using Answerer = std::function<std::optional<MeetingApiReply>(const MeetingApiCall& call)>;
  void SetAnswerer(Answerer answerer);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

class ItMonitorFake {
 public:
  static constexpr const char* kPath = "/openapi/ProjectorUsedApi.json";

  ItMonitorFake(TestCa& ca, MeetingApiOptions options = MeetingApiOptions());
  ~ItMonitorFake();
  ItMonitorFake(const ItMonitorFake&) = delete;
  ItMonitorFake& operator=(const ItMonitorFake&) = delete;

  void Stop();
  uint16_t port() const;
  std::string BaseUrl(const std::string& host = "127.0.0.1") const;
  HttpServer& server();

  void Script(MeetingApiReply reply);
  std::vector<MeetingApiCall> Calls() const;
  // The check of a query as received: the first problem, "" when it passes.
  static std::string CheckSigned(const std::string& query, const std::string& salt);
  bool WaitForCalls(size_t count, std::chrono::milliseconds timeout) const;
  void ClearRecords();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_MEETING_API_H
