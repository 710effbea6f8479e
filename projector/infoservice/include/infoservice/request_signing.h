// The two proofs a projection-service request carries: auth parameters in
// the form body (an MD5 over a time text salted with the client secret) and
// HMAC-SHA256 request headers over the method, a timestamp, a nonce, the path
// and the body; plus the credentials they use.
//
// Calling order for one signed POST: fill params -> AddAuthSignParams ->
// read the wall clock -> AddHmacAuthHeaders("POST", path, body) -> send the
// same body. Times come from the platform clock (nex::CurrentClock()).
//
// Thread safety: pure computations over their inputs, the credentials and the
// clock; any thread. The credentials are read under a lock each time.
#ifndef INFOSERVICE_REQUEST_SIGNING_H
#define INFOSERVICE_REQUEST_SIGNING_H

#include <Poco/Net/NameValueCollection.h>

#include <cstdint>
#include <map>
#include <string>

namespace qmp {

// Credentials of the projection service client. Never logged.
struct ProjectionClientSettings {
  // Scheme and host of the service API, no trailing slash.
  std::string serviceBaseUrl = "https://projector.nimbo.invalid";
  std::string appcode = "5e09d3a7c41f8b2e6a90d7c35b1e48f2";
  std::string clientid = "lpg_ycgesqfkvp_xhqfdmxp";
  std::string apiKey = "mvcfqgafwu-yssertyjbh-Kp4Wq9Rt";
  std::string hmacSecret = "Rq3TzH8mPw2Lc6YbN0sVx4KdG7jFa9QeU5nC1hBo";
  std::string authAppSecret = "c3b71e54-9f02-4d8a-b6e1-72a9f04c5d38";
};

ProjectionClientSettings GetProjectionClientSettings();
void SetProjectionClientSettings(const ProjectionClientSettings& settings);

// Fixed values of the auth parameters.
extern const char kAuthAppCode[];    // "vornik_win"
extern const char kAuthAppVersion[]; // "1.0.0.1"
extern const char kClientVersion[];  // "4.3.3.0"

// Form parameters: case-insensitive names; setting a present name replaces
// its value in place, keeping its letter case.
using RequestParams = Poco::Net::NameValueCollection;
// Header names in byte order; adding a present name keeps the present value.
using HeaderSet = std::map<std::string, std::string>;

// Sets "appcode" and "clientid", then "authAppCode", "authContent"
// ("{timeStamp:<ms>,appVer:1.0.0.1}"), "authSign" (MD5 of the content
// followed by authAppSecret, lower-case hex), "clientVersion" and
// "__appcode"; *body = BuildParamString of the whole collection.
void AddAuthSignParams(RequestParams& params, std::string* body);

// name=value pairs ordered by case-insensitive name (a later equal name wins
// the value), joined by "&", not percent-encoded; then every space, every
// line feed and every "%0A" removed, in that order.
void BuildParamString(const RequestParams& params, std::string* text);

// Adds "X-Hmac-Auth-MAC" "no-mac", "X-Hmac-Auth-Timestamp" (local time
// YYYY-MM-DDTHH:MM:SS.mmm, read now), "X-Hmac-Auth-Version" "1.0",
// "X-Hmac-Auth-Nonce" (nowUs/1000 in decimal followed by its value mod 10000),
// "apiKey", and "X-Hmac-Auth-Signature": Base64 of HMAC-SHA256 under
// hmacSecret over method, timestamp, nonce, path and body joined by "\n".
void AddHmacAuthHeaders(HeaderSet& headers, int64_t nowUs, const std::string& method,
                        const std::string& path, const std::string& body);

// Local time of the platform clock by a strftime format (at most 23
// characters of output; a longer one gives no date part), followed by the
// milliseconds as three digits.
std::string FormatLocalTime(const char* format);

// Every occurrence of from replaced by to, left to right, resuming after the
// inserted text; an empty from changes nothing.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);

// The platform clock's wall time in microseconds since 1970.
int64_t WallClockUs();

}  // namespace qmp

#endif  // INFOSERVICE_REQUEST_SIGNING_H
