// The tips notification as the conference service posts it: "message" holds
// the meeting server's tips dictionary as JSON text. The reader gives a
// level and texts or nothing, never a crash; the first byte chooses a
// notification without user information or with "message" of another kind.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/log.h"
#include "foundation/notification.h"
#include "qmsdk/qmnotifications.h"
#include "qmviews/qmtoastmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    foundation::setLogSink([](foundation::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  foundation::Notification note;
  note.name = qmnotify::ToastMessageIncoming::name;
  switch (data[0] % 4) {
    case 0:
      if (QMReadTipsMessage(std::nullopt)) std::abort();
      return 0;
    case 1: {
      note.userInfo = std::make_shared<const foundation::UserInfo>(foundation::UserInfo{
          {"message", foundation::Value::int64(static_cast<int64_t>(size))}});
      if (QMReadTipsMessage(qmnotify::payloadOf<qmnotify::ToastPayload>(note))) std::abort();
      return 0;
    }
    default: {
      foundation::UserInfo info;
      if (std::optional<foundation::Value> value = foundation::Value::text(text))
        info.emplace("message", *value);
      const bool empty = info.empty();
      note.userInfo = std::make_shared<const foundation::UserInfo>(std::move(info));
      const std::optional<QMTipsMessage> tips = QMReadTipsMessage(qmnotify::payloadOf<qmnotify::ToastPayload>(note));
      if (tips && empty) std::abort();
      return 0;
    }
  }
}
