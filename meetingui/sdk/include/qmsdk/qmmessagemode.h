// The meeting library's outlet for messages to a native host process: the
// projection work status, errors, telemetry records, user actions, the
// rating page and re-entry requests. Each message is an indented JSON object
// {"path": the host operation, "track": the user's tracking value ("" when
// none is stored), "withResponse": false, ["isMulti": true,] ["body": ...]}.
//
// No host channel is attached in this program: the two work-status messages
// are written to the platform's log after "projector send notifyWorkStatus: "
// and every message is then handed to the message sink, which drops it
// unless one is set (a host channel, or a test).
//
// The tracking value and the host's pipe name come from the user settings
// through the readers setSettings installs; without them none is stored.
//
// Thread safety: any thread. actionLog and the start-up work run on the
// serial queue "com.qenmeeting.messagemode.serial"; the other operations
// compose on their caller's thread. The sink runs on the composing thread.
#ifndef QMSDK_QMMESSAGEMODE_H
#define QMSDK_QMMESSAGEMODE_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "qmsdk/qmexport.h"
#include "QenMeetingUISDK/QMSDKFunctions.h"
#include "qmsdk/qmstringref.h"

namespace foundation {
class Queue;
}

class QMMessageMode {
 public:
  static constexpr const char* kQueueLabel = "com.qenmeeting.messagemode.serial";

  using SettingReader = std::function<std::optional<std::string>()>;
  struct Settings {
    SettingReader readVornikTrack;
    SettingReader readPipeName;
  };
  using MessageSink = std::function<void(const std::string& text)>;

  // Made on first use; it then reads the pipe name on its queue and sends
  // the start message.
  static QMMessageMode& sharedInstance();
  // Replace the readers and the sink (empty ones remove them).
  static void setSettings(Settings settings);
  static void setMessageSink(MessageSink sink);

  void notifyNativeStart();
  void notifyWorkStatus(int64_t status);
  // error as indented JSON text under "param", "" when it cannot be written.
  void notifyErrorStatus(int64_t status, const nlohmann::json& error);
  // The record as indented JSON text under "log"; the path by the module
  // flag.
  void commitLgx(const nlohmann::json& record);
  void enterMeetingRatePage();
  // On the queue: {"btn": the name ("" for none), "ts": now in seconds}.
  void actionLog(QMStringRef name);
  void reEnterMeeting(const std::string& uuid);
  // true: a conference, whose records take the meeting path; false: a
  // projection.
  void setLogModuleFlag(bool isMeetingModule);
  bool isMeetingModule() const { return isMeetingModule_.load(std::memory_order_acquire); }
  void getProjectorStatus() {}

  foundation::Queue& workQueue() const { return *workQueue_; }

  QMMessageMode(const QMMessageMode&) = delete;
  QMMessageMode& operator=(const QMMessageMode&) = delete;

 private:
  QMMessageMode();
  void messageModeInit();

  std::shared_ptr<foundation::Queue> workQueue_;
  std::atomic<bool> isMeetingModule_{false};
};

#endif  // QMSDK_QMMESSAGEMODE_H
