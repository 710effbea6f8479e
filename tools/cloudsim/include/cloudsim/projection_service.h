// Fake of the projection service API: HTTPS (test CA) on 127.0.0.1.
//
//   POST <register path>, /conference/gbc/getIceServerList,
//   /conference/api/meetingInfo, /conference/api/v2/detailAppointment
//       A signed form POST, checked as the service would: Content-Type
//       application/x-www-form-urlencoded; "apiKey" the options' key;
//       "X-Hmac-Auth-MAC" "no-mac", "X-Hmac-Auth-Version" "1.0", a
//       "X-Hmac-Auth-Timestamp" and "X-Hmac-Auth-Nonce", and
//       "X-Hmac-Auth-Signature" the Base64 HMAC-SHA256, under the options'
//       secret, of "POST", the timestamp, the nonce, the path and the body,
//       joined by line feeds; in the body "appcode", "__appcode" and
//       "clientid" the options' values, "authAppCode" "vornik_win", and
//       "authSign" the lower-case hex MD5 of "authContent" followed by the
//       options' app secret. Good: 200 {"code":0,"data":{...}}. Bad: 401
//       {"code":401,"message":<the first check that failed>}.
//   GET <inner register path>?sessionId=..&screenCode=..&clientversion=..
//       200 {"code":0}.
//   GET <track path>?...   200, empty body.
// Scripted replies (PushReply) answer the next requests instead, after
// recording them. Anything else: 404.
//
// Thread safety: every public member may be called from any thread.
// Construction throws std::runtime_error when it cannot bind or set up TLS.
#ifndef CLOUDSIM_PROJECTION_SERVICE_H
#define CLOUDSIM_PROJECTION_SERVICE_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cloudsim/forms.h"
#include "cloudsim/http_server.h"
#include "cloudsim/test_ca.h"

namespace cloudsim {

struct ProjectionServiceOptions {
  std::string api_key;
  std::string hmac_secret;
  std::string auth_app_secret;
  std::string appcode;
  std::string clientid;
  std::string register_path = "/qenmeetingcm/api/zorp/ZorpGwShare/senderRegisterV2.json";
  std::string inner_register_path = "/qenmeetingcm/api/droom/signallingApi/senderRegisterEx.json";
  std::string track_path = "/logstores/projector/track";
};

// One request as received and checked.
struct ProjectionServiceRequest {
  RecordedRequest request;
  bool signed_post = false;  // a POST to a signed path
  bool accepted = false;
  std::string why;           // the first failed check; "" when accepted
  // The body's pairs as sent (split at "&" and the first "="; not decoded),
  // for a POST; the decoded query for a GET.
  Params params;
};

class ProjectionServiceFake {
 public:
  ProjectionServiceFake(TestCa& ca, ProjectionServiceOptions options);
  ~ProjectionServiceFake();
  ProjectionServiceFake(const ProjectionServiceFake&) = delete;
  ProjectionServiceFake& operator=(const ProjectionServiceFake&) = delete;

  // "https://127.0.0.1:<port>", no trailing slash.
  std::string BaseUrl() const;
  std::string Url(const std::string& path) const;
  HttpServer& http();

  // The next requests get these replies, in order, after being recorded.
  void PushReply(Response response);
  std::vector<ProjectionServiceRequest> Requests() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The pairs of a form body as sent: split at "&", then at the first "=",
// nothing decoded; empty items skipped.
Params SplitRawForm(const std::string& body);

}  // namespace cloudsim

#endif  // CLOUDSIM_PROJECTION_SERVICE_H
