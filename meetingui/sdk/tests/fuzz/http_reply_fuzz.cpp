// Finished HTTP replies through their acceptance and the meeting API's
// reading of them. The input's first line is "<status> <Content-Type>", its
// second the address the reply came from; the rest is the body.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/log.h"
#include "qmsdk/qmhttpmanager.h"
#include "qmsdk/qmsdkmeetinghttpapi.h"

namespace {

std::string_view takeLine(std::string_view& text) {
  const size_t newline = text.find('\n');
  const std::string_view line = text.substr(0, newline);
  text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
  return line;
}

void check(const QMSDKMeetingHTTPApi::ReplyOutcome& o) {
  if (o.success) {
    if (o.code || o.record) abort();
    return;
  }
  // A failure always leaves one telemetry record naming where it came from.
  if (!o.record || !o.record->params.is_object() || !o.record->params.contains("url")) abort();
  if (o.code && o.code->empty() && o.record->params.contains("errCode")) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    foundation::setLogSink([](foundation::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view first = takeLine(text);
  const std::string address(takeLine(text));
  const size_t space = first.find(' ');
  const std::string statusText(first.substr(0, space));
  char* end = nullptr;
  const long status = std::strtol(statusText.c_str(), &end, 10);
  std::optional<std::string> contentType;
  if (space != std::string_view::npos) contentType = std::string(first.substr(space + 1));

  const std::variant<nlohmann::json, QMHttpError> accepted =
      QMHttpAcceptReply(address, status, contentType, text);
  if (const QMHttpError* error = std::get_if<QMHttpError>(&accepted)) {
    if (error->code == 0) abort();
    error->description();
    return 0;
  }
  const nlohmann::json& reply = std::get<nlohmann::json>(accepted);
  if (!reply.is_object()) abort();
  check(QMSDKMeetingHTTPApi::interpretReply(address, reply));
  check(QMSDKMeetingHTTPApi::interpretUsageReply(address, reply));
  return 0;
}
