#include "qmsdk/qmsdkmeetingapiprotocol.h"

#include "meetingapi/qmsdkmeetingapifields.h"
#include "qmsdk/qmsdklogging.h"

namespace {

constexpr const char* kNames[] = {
#define QM_MEETING_API_OPERATION(id, method, name, httpForm, httpPath, wssType, parameters) name,
#include "qmsdk/qmsdkmeetingapi.def"
#undef QM_MEETING_API_OPERATION
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kQMSDKMeetingApiOperationCount,
              "one name per operation");
static_assert(kQMSDKMeetingApiOperationCount == 48, "the interface's 48 operations with callbacks");

}  // namespace

const char* QMSDKMeetingApiOperationName(QMSDKMeetingApiOperation operation) {
  const auto i = static_cast<size_t>(operation);
  return i < kQMSDKMeetingApiOperationCount ? kNames[i] : "(unknown operation)";
}

void qmsdkmeetingapi::logNotOffered(const char* module, const char* form,
                                    QMSDKMeetingApiOperation operation) {
  QMLogInfo(module, "%s has no %s form: nothing sent", QMSDKMeetingApiOperationName(operation),
            form);
}
