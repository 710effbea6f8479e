// The meeting-control interface: what the conference service and the
// meeting views do to a running meeting. Two implementations:
// QMSDKMeetingHTTPApi (signed HTTPS requests, for internal users) and
// QMSDKMeetingWSSApi (requests on the meeting's signal channel, for the
// others). Each offers a subset; an operation an implementation has no form
// of sends nothing and calls neither callback (one log line says so).
//
// Every operation but isNetWorkAvailable and setConferenceChannel takes a
// success callback (one JSON value: the reply's data, which may be missing)
// and a failure callback (error code text, message text; either may be
// missing), always last. Either callback may be empty, and is then skipped.
// Each runs at most once per call. Arguments that may be missing are
// optionals or null pointers; texts are QMStringRef (read during the call
// only). Parameters are built on the caller's thread; the HTTP form calls
// back on the main queue, the websocket form on the channel's delivery
// queue.
//
// Thread safety: operations may be called from any thread.
#ifndef QMSDK_QMSDKMEETINGAPIPROTOCOL_H
#define QMSDK_QMSDKMEETINGAPIPROTOCOL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "qmsdk/qmparticipant.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmstringref.h"

class QMConferenceSignalChannel;

using QMSDKApiSuccessBlock = std::function<void(const std::optional<nlohmann::json>& data)>;
using QMSDKApiFailureBlock = std::function<void(const std::optional<std::string>& code,
                                                const std::optional<std::string>& message)>;

// The operations that take callbacks, in the interface's order: one row
// each in qmsdk/qmsdkmeetingapi.def.
enum class QMSDKMeetingApiOperation {
#define QM_MEETING_API_OPERATION(id, method, name, httpForm, httpPath, wssType, parameters) id,
#include "qmsdk/qmsdkmeetingapi.def"
#undef QM_MEETING_API_OPERATION
};

// 48 with callbacks; with isNetWorkAvailable and setConferenceChannel the
// interface has 50.
constexpr size_t kQMSDKMeetingApiOperationCount = 0
#define QM_MEETING_API_OPERATION(id, method, name, httpForm, httpPath, wssType, parameters) +1
#include "qmsdk/qmsdkmeetingapi.def"
#undef QM_MEETING_API_OPERATION
    ;

// The operation's full name, as log lines give it
// ("muteMemberWithAppointment:status:successBlock:failureBlock:").
const char* QMSDKMeetingApiOperationName(QMSDKMeetingApiOperation operation);

class QMSDKMeetingApiProtocol {
 public:
  virtual ~QMSDKMeetingApiProtocol() = default;

  // The network-available flag.
  virtual bool isNetWorkAvailable() = 0;
  // The meeting's signal channel, for the implementation that sends on it.
  virtual void setConferenceChannel(std::shared_ptr<QMConferenceSignalChannel> channel) = 0;

  // The operations: virtual void method(parameters) = 0, one per row.
#define QM_MEETING_API_OPERATION(id, method, name, httpForm, httpPath, wssType, parameters) \
  virtual void method parameters = 0;
#include "qmsdk/qmsdkmeetingapi.def"
#undef QM_MEETING_API_OPERATION
};

#endif  // QMSDK_QMSDKMEETINGAPIPROTOCOL_H
