// STAND-IN until the host message outlet lands: only what the telemetry
// hands over. Replaced by the outlet's own header on merge.
#ifndef QMSDK_QMMESSAGEMODE_H
#define QMSDK_QMMESSAGEMODE_H

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

class QMMessageMode {
 public:
  static QMMessageMode& sharedInstance();
  void setLogModuleFlag(bool isMeetingModule);
  // {"path": "/qenmeeting/UploadLogToLGX" or "/projector/UploadLogToLGX",
  //  "track", "withResponse": false, "body": {"log": the record indented}}.
  void commitLgx(const nlohmann::json& record);
  // Where composed messages go (tests); none by default.
  static void setMessageSink(std::function<void(const std::string& message)> sink);
};

#endif  // QMSDK_QMMESSAGEMODE_H
