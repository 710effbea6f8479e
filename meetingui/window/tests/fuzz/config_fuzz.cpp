// JSON texts as the two dictionaries of the entry: both configuration
// readers, their printers and the credential checks. No crash, nothing
// thrown, the token never printed, and a second reading gives the same
// line. When the text is a dictionary with "meeting" or "gui" members,
// those are the two dictionaries; the whole value is read as both too.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "foundation/log.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"

namespace {

class CountingHost final : public QMUISDKMeetingEventDelegate {
 public:
  void onMeetingJoined() override { abort(); }
  void onMeetingFinish(int64_t, const std::optional<std::string>&) override { abort(); }
  void onError(int64_t code, const std::optional<std::string>& reason) override {
    if (code != 0 || !reason) abort();
    errors++;
  }
  int errors = 0;
};

void readBoth(const nlohmann::json& gui, const nlohmann::json& meeting) {
  QMSDKMeetingConfigInternal config(meeting);
  const QMUISDKGuiConfigInternal guiConfig(gui);
  const std::string line = config.description();
  const std::string guiLine = guiConfig.description();
  if (QMSDKMeetingConfigInternal(meeting).description() != line) abort();
  if (QMUISDKGuiConfigInternal(gui).description() != guiLine) abort();
  // The printed line does not depend on the token's value.
  if (config.meetingToken()) {
    config.setMeetingToken(std::string("another"));
    if (config.description() != line) abort();
  }
  if (config.lgxInfo() && !config.lgxInfo()->is_object()) abort();
  if (!config.isMeetingHostOpen() || config.sdkVersion() != std::string("1.0.0")) abort();

  // A configuration that passes the credential checks opens the meeting
  // window and joins: not for this reader's fuzzing. The others are refused
  // with one error and no window.
  const auto empty = [](const std::optional<std::string>& v) { return !v || v->empty(); };
  const bool joins = !empty(config.meetingUUID()) &&
                     !(empty(config.userId()) && empty(config.memberUUID())) &&
                     !empty(config.meetingToken());
  if (joins) return;
  auto host = std::make_shared<CountingHost>();
  QMUISDKMeetingMainWindow entry(gui, meeting, host);
  entry.joinMeeting();
  if (host->errors != 1 || entry.getMeetingMainWindow() != nullptr) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    foundation::setLogSink([](foundation::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<nlohmann::json> parsed = QM_JSONObject(text);
  if (!parsed) {
    readBoth(nlohmann::json(), nlohmann::json());
    return 0;
  }
  readBoth(*parsed, *parsed);
  if (parsed->is_object()) {
    const auto gui = parsed->find("gui");
    const auto meeting = parsed->find("meeting");
    readBoth(gui != parsed->end() ? *gui : nlohmann::json(),
             meeting != parsed->end() ? *meeting : nlohmann::json());
  }
  return 0;
}
