// What the tool hub's files share.
#ifndef QMWINDOW_SRC_HUB_QMHUB_INTERNAL_H
#define QMWINDOW_SRC_HUB_QMHUB_INTERNAL_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/notification.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmsdkmeetinghttpapi.h"
#include "qmviews/qmviewtexts.h"

namespace qmhub {

constexpr const char* kHubModule = "QMHubViewController";

inline std::string text(const char* key) { return QMViewsText(key); }

// Whether the API in use has a form of the operation: the HTTP one (an
// internal user's) has no permission check, apply or reaction message, and
// would call neither handler.
inline bool offers(const std::shared_ptr<QMSDKMeetingApiProtocol>& api, bool internal,
                   QMSDKMeetingApiOperation op) {
  if (api == nullptr || internal) return false;
  if (dynamic_cast<QMSDKMeetingHTTPApi*>(api.get()) == nullptr) return true;
  const QMSDKHttpForm form = QMSDKHttpOperationRowOf(op).form;
  return form != QMSDKHttpForm::kNotOffered && form != QMSDKHttpForm::kNoRequest;
}

}  // namespace qmhub

#endif  // QMWINDOW_SRC_HUB_QMHUB_INTERNAL_H
