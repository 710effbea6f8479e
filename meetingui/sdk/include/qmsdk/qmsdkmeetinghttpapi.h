// The meeting-control interface over the meeting API service's signed HTTPS
// form POSTs (internal users). The projector-usage report is a signed GET to
// the IT-monitoring service instead.
//
// A request is built on the caller's thread: the operation's parameters,
// the business copy, the authentication entries (authContent, authSign,
// ...), the final parameters (the three-parameter form for paths holding
// "addMember"), the address (base address + path) and the eight signing
// headers (HMAC-SHA256 over method, timestamp, nonce, path and the sorted
// parameters). Replies are read on the main queue: the network-available
// flag turns true, then `success` (or an exempt address) gives the success
// callback `content`, else `data`, else nothing; a rejection gives the
// failure callback the code and message (errorCode/errorMsg, else the first
// errorList entry) and a telemetry record ("apiWarning" for the listed codes
// of callMeetingMember, else "apiError"). A transport failure (see
// QMHttpManager, 30 s each) is logged and recorded; the failure callback
// gets its code and the empty text, and "NetWorkUnAvaliable" is posted too
// while the network is flagged unavailable.
//
// Operations without an HTTP form send nothing and call nothing, with one
// log line.
//
// Thread safety: any thread; callbacks on the main queue.
#ifndef QMSDK_QMSDKMEETINGHTTPAPI_H
#define QMSDK_QMSDKMEETINGHTTPAPI_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "qmsdk/qmhttpmanager.h"
#include "qmsdk/qmsdkmeetingapicontext.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"

// How an operation goes out over HTTP.
enum class QMSDKHttpForm {
  kPost,         // a signed form POST to the row's path
  kUsageReport,  // the signed GET to the IT-monitoring service
  kNoRequest,    // parameters prepared, nothing sent
  kNotOffered,
};

struct QMSDKHttpOperationRow {
  QMSDKMeetingApiOperation operation;
  QMSDKHttpForm form;
  const char* path;  // for kPost and kUsageReport
};

// One row per operation, in the interface's order (qmsdk/qmsdkmeetingapi.def).
const QMSDKHttpOperationRow* QMSDKHttpOperationRows(size_t* count);
const QMSDKHttpOperationRow& QMSDKHttpOperationRowOf(QMSDKMeetingApiOperation operation);

class QMSDKMeetingHTTPApi : public QMSDKMeetingApiProtocol {
 public:
  // The standard values and telemetry; starts following reachability.
  QMSDKMeetingHTTPApi();
  QMSDKMeetingHTTPApi(QMSDKMeetingApiValues values, QMSDKMonitorSink monitor);
  ~QMSDKMeetingHTTPApi() override;

  bool isNetWorkAvailable() override;
  void setConferenceChannel(std::shared_ptr<QMConferenceSignalChannel> channel) override;

#define QM_MEETING_API_OPERATION(id, method, name, httpForm, httpPath, wssType, parameters) \
  void method parameters override;
#include "qmsdk/qmsdkmeetingapi.def"
#undef QM_MEETING_API_OPERATION

  // --- The request frame's steps, for the tests and the fuzz target. ---

  // A request as it goes out.
  struct Request {
    std::string address;
    nlohmann::json parameters;  // the final parameters
    QMHttpManager::Headers headers;
  };
  // Steps 2 to 6 for path and the operation's parameters, at the wall time
  // of the platform's clock.
  Request prepareRequest(const std::string& path, const nlohmann::json& params) const;

  // "k=v&..." in key order without regard to case (letters as lower case,
  // ties by byte order), nothing escaped.
  static std::string formatParameters(const nlohmann::json& parameters);
  // The time in milliseconds and four random digits: 17 characters today.
  static std::string nonce();
  // "yyyy-MM-dd'T'HH:mm:ss.SSSZZZZZ" in the local zone, Western digits.
  static std::string timestampText(int64_t wallMs);
  // Base64 of the HMAC-SHA256 of the text under the key.
  static std::string signature(const std::string& stringToSign, const std::string& key);
  // {"timeStamp":"<seconds>","appVer":"<version>"} as written by hand.
  static std::string authContent(int64_t seconds, const std::string& version);
  // "v<version> (<build>)".
  static std::string versionText(const std::string& version);

  // A telemetry record that a reply calls for.
  struct MonitorRecord {
    int64_t level = 0;
    int64_t group = 0;
    nlohmann::json params;
  };
  // What a reply means (step 9 without the flag), for the address it came
  // from; the usage report takes its rules with usageReport (no exempt
  // addresses, no warnings, the record's url given).
  struct ReplyOutcome {
    bool success = false;
    std::optional<nlohmann::json> data;  // for success
    std::optional<std::string> code;     // for failure
    std::optional<std::string> message;
    std::optional<MonitorRecord> record;
  };
  static ReplyOutcome interpretReply(const std::string& address, const nlohmann::json& reply);
  static ReplyOutcome interpretUsageReply(const std::string& recordUrl,
                                          const nlohmann::json& reply);

  // The usage report's query at wall time nowMs: the pairs in their order,
  // values escaped, "&_sign=" and the digest of the query and salt last.
  std::string usageQuery(QMStringRef type, QMStringRef projectId, QMStringRef meetingId,
                         QMStringRef status, int64_t nowMs) const;

  struct State;

 private:
  void post(QMSDKMeetingApiOperation operation, const nlohmann::json& params,
            QMSDKApiSuccessBlock successBlock, QMSDKApiFailureBlock failBlock);
  void notOffered(QMSDKMeetingApiOperation operation) const;
  void commit(int64_t level, int64_t group, const nlohmann::json& params) const;
  std::string workId() const;

  std::shared_ptr<State> state_;
  std::shared_ptr<QMHttpManager> manager_;
};

#endif  // QMSDK_QMSDKMEETINGHTTPAPI_H
