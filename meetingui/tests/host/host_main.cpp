// A host program as an application is one: the public header, the .so and
// nothing else of the library. It subclasses the delegate, opens an entry,
// is refused for a missing meeting id, reads the version values and hears a
// notification it observes until it stops observing; the exit status says
// whether all of that held.
#include <QenMeetingUISDK/QenMeetingUISDK.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

class Host final : public QMUISDKMeetingEventDelegate {
 public:
  void onMeetingJoined() override { other++; }
  void onMeetingFinish(int64_t, const std::optional<std::string>&) override { other++; }
  void onError(int64_t code, const std::optional<std::string>& reason) override {
    errors++;
    lastCode = code;
    lastReason = reason;
  }
  int errors = 0;
  int other = 0;
  int64_t lastCode = -1;
  std::optional<std::string> lastReason;
};

int failed(const char* what) {
  std::fprintf(stderr, "host: %s\n", what);
  return 1;
}

}  // namespace

int main() {
  auto host = std::make_shared<Host>();
  {
    QMUISDKMeetingMainWindow entry(
        nlohmann::json{{QMUISDKGuiConfigMeetingCode, "123"}},
        nlohmann::json{{QMUISDKMeetingConfigUserId, "e-1"}, {QMSDKMeetingConfigMeetingToken, "t"}},
        host);
    if (entry.getMeetingMainWindow() != nullptr) return failed("a window before the join");
    if (entry.delegate() != host) return failed("the delegate is not kept");
    entry.joinMeeting();
  }
  if (host->errors != 1 || host->other != 0) return failed("not exactly one error");
  if (host->lastCode != 0 || host->lastReason != std::string("非法参数: 会议ID为空"))
    return failed("the wrong error");
  if (host->respondsToSelector(QMUISDKMeetingEventSelector::kOnChatButtonClicked))
    return failed("answers an optional method it does not implement");
  if (std::strcmp(QMSDKVersion, "1.1.0") != 0) return failed("QMSDKVersion");
  if (QenMeetingUISDKVersionNumber != 1.0) return failed("QenMeetingUISDKVersionNumber");
  const char* version = reinterpret_cast<const char*>(QenMeetingUISDKVersionString);
  if (std::strstr(version, "PROJECT:QenMeetingUISDK-1") == nullptr)
    return failed("QenMeetingUISDKVersionString");
  int heard = 0;
  const int owner = 0;
  if (QMUISDKNotificationCenter::addObserver(nullptr, "QMHostUtilsCloseAppNotify", [&heard] { ++heard; }))
    return failed("an observer without owner");
  if (!QMUISDKNotificationCenter::addObserver(&owner, "QMHostUtilsCloseAppNotify", [&heard] { ++heard; }))
    return failed("the observer is refused");
  if (QMUISDKNotificationCenter::post("QMHostUtilsCloseAppNotify") != 1 || heard != 1)
    return failed("the notification is not heard");
  if (QMUISDKNotificationCenter::post("StopShareFromJS") != 0 || heard != 1)
    return failed("another notification is heard");
  QMUISDKNotificationCenter::removeObserver(&owner);
  if (QMUISDKNotificationCenter::post("QMHostUtilsCloseAppNotify") != 0 || heard != 1)
    return failed("heard after the observer went");
  return 0;
}
