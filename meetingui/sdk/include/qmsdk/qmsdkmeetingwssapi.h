// The meeting-control interface over the meeting's signal channel (users
// who are not internal): each operation with a websocket form is one
// request envelope under the topic "meeting_control", sent through the
// channel that setConferenceChannel stored (a later call replaces it). Before
// that, or without a channel, nothing is sent and no callback ever runs.
//
// The body is built and the envelope handed to the channel on the caller's
// thread. The reply (the envelope the channel matches to the request, on
// its delivery queue) turns the network-available flag true; response true
// with code 200 gives the success callback the reply's data (for
// getIceServerListWithConfig, its "iceServerList" member); anything else
// commits a telemetry record (level 5, group 3: "url" the message type,
// "errCode" the code as a number, "errMsg" when non-empty, "value"
// "apiError") and gives the failure callback the code in decimal and the
// message. There is no time-out of this layer's own: a reply that never
// comes calls nothing (the channel's own request time-out answers as a
// failure).
//
// Operations without a websocket form send nothing and call nothing, with
// one log line; the chat operations and finishAppointmentWithConfig with an
// empty appointment id send nothing and call nothing.
//
// Reachability as the HTTP form (QMSDKFollowReachability); this form never
// posts "NetWorkUnAvaliable".
//
// Thread safety: any thread.
#ifndef QMSDK_QMSDKMEETINGWSSAPI_H
#define QMSDK_QMSDKMEETINGWSSAPI_H

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "qmsdk/qmsdkmeetingapicontext.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"

struct QMSDKWssOperationRow {
  QMSDKMeetingApiOperation operation;
  const char* messageType;  // nullptr: no websocket form
};

// One row per operation, in the interface's order (qmsdk/qmsdkmeetingapi.def).
const QMSDKWssOperationRow* QMSDKWssOperationRows(size_t* count);
const QMSDKWssOperationRow& QMSDKWssOperationRowOf(QMSDKMeetingApiOperation operation);

class QMSDKMeetingWSSApi : public QMSDKMeetingApiProtocol {
 public:
  // The standard values and telemetry; starts following reachability.
  QMSDKMeetingWSSApi();
  QMSDKMeetingWSSApi(QMSDKMeetingApiValues values, QMSDKMonitorSink monitor);
  ~QMSDKMeetingWSSApi() override;

  bool isNetWorkAvailable() override;
  void setConferenceChannel(std::shared_ptr<QMConferenceSignalChannel> channel) override;

#define QM_MEETING_API_OPERATION(id, method, name, httpForm, httpPath, wssType, parameters) \
  void method parameters override;
#include "qmsdk/qmsdkmeetingapi.def"
#undef QM_MEETING_API_OPERATION

  // The machine field of the system's uname ("x86_64").
  static std::string deviceModel();
  // "mac/apple/<deviceModel>" in lower case.
  static std::string modelInfo();

 private:
  void request(QMSDKMeetingApiOperation operation, nlohmann::json body,
               QMSDKApiSuccessBlock successBlock, QMSDKApiFailureBlock failBlock);

  struct State;
  std::shared_ptr<State> state_;
};

#endif  // QMSDK_QMSDKMEETINGWSSAPI_H
