// Fake of the log service that the meeting library's telemetry writes to:
// HTTPS (test CA) on 127.0.0.1, for the host names the options give (a
// client reaches "<project>.<endpoint>" through its resolve list).
//
//   POST /logstores/<logstore>/shards/lb   a signed, compressed log group.
//       Checked as the service would: "x-log-apiversion" 0.6.0,
//       "x-log-signaturemethod" hmac-sha1, "x-log-compresstype" deflate,
//       "Content-Type" application/json, a "Date" in the HTTP form (GMT),
//       "Content-Length" the body's size, "Content-MD5" the body's MD5 as
//       32 upper-case hex digits, a "Host" the fake serves, the body a zlib
//       stream that inflates to "x-log-bodyrawsize" bytes of a JSON object
//       with a "__logs__" array, and "Authorization" "LOG <id>:<signature>"
//       with the options' key id and the Base64 HMAC-SHA1, under the key
//       secret, of: "POST", Content-MD5, Content-Type and Date, one line
//       each; the "x-vtr-security-token" line when that header came; every
//       "x-log-" header as "name:value" in name order, one line each; the
//       resource path. Good: 200, empty body. Bad: 400 (401 for the key or
//       signature) with {"errorCode", "errorMessage"}.
//   GET /logstores/<logstore>/track?APIVersion=0.6.0&...   a record as a
//       query; 200, empty body. Without the APIVersion first: 400.
// Scripted replies (PushReply) answer the next requests instead, after
// recording them. Anything else: 404. Everything is kept (Posts, Tracks)
// and the raw requests too (http().Requests()).
//
// Thread safety: every public member may be called from any thread.
// Construction throws std::runtime_error when it cannot bind or set up TLS.
#ifndef CLOUDSIM_LOG_SERVICE_H
#define CLOUDSIM_LOG_SERVICE_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/forms.h"
#include "cloudsim/http_server.h"
#include "cloudsim/test_ca.h"

namespace cloudsim {

struct LogServiceOptions {
  std::string access_key_id;
  std::string access_key_secret;
  // The certificate's names and the Host values accepted, e.g.
  // "<project>.<endpoint host>".
  std::vector<std::string> host_names = {"localhost"};
  ServerOptions server;  // tls is forced on, with a certificate for host_names
};

// One post as received and checked.
struct LogServicePost {
  RecordedRequest request;
  std::string logstore;
  bool accepted = false;
  std::string why;           // the first check that failed; "" when accepted
  std::string package;       // the inflated body ("" when it did not inflate)
  std::string topic;         // "__topic__" of the package, "" when absent
  std::string source;        // "__source__"
  std::vector<Params> logs;  // each "__logs__" entry's pairs, values as text
};

// One track request.
struct LogServiceTrack {
  RecordedRequest request;
  std::string logstore;
  Params query;  // decoded, in order, APIVersion included
};

class LogServiceFake {
 public:
  LogServiceFake(TestCa& ca, LogServiceOptions options);
  ~LogServiceFake();
  LogServiceFake(const LogServiceFake&) = delete;
  LogServiceFake& operator=(const LogServiceFake&) = delete;

  uint16_t port() const;
  HttpServer& http();
  void Stop();

  // The next requests (post or track, in arrival order) get these replies,
  // one each, after being recorded and checked.
  void PushReply(Response response);

  std::vector<LogServicePost> Posts() const;
  std::vector<LogServiceTrack> Tracks() const;
  // Real-time waits; true once that many were received.
  bool WaitForPosts(size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForTracks(size_t count, std::chrono::milliseconds timeout) const;
  void ClearRecords();

  // The check of a post (for tests of the fake itself).
  LogServicePost Check(const RecordedRequest& request) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_LOG_SERVICE_H
