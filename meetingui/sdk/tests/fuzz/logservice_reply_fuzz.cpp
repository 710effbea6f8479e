// The log service's replies through the diagnostic reading every telemetry
// exchange ends with: any status and body gives its lines and no crash, a
// line never longer than the shown bound and its cut mark. The input's first
// line is the status (digits), the rest the body.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "datetime/datetime.h"
#include "foundation/log.h"
#include "qmsdk/qmlogclient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    foundation::setLogSink([](foundation::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string head = input.substr(0, newline);
  QMURLResponse response;
  response.statusCode = static_cast<long>(datetime::leadingInteger(head) % 1000);
  response.body = newline == std::string::npos ? std::string() : input.substr(newline + 1);
  for (const char* prefix : {"", "Error: "}) {
    for (const std::string& line :
         QMLogServiceReplyLines("https://p.logs.test/logstores/s/track?APIVersion=0.6.0&token=x",
                                response, std::nullopt, prefix)) {
      if (line.size() > 4096 + 64) abort();
    }
  }
  const QMURLError error{QMURLErrorCode::kOther, response.body.substr(0, 200)};
  const auto lines =
      QMLogServiceReplyLines("https://p.logs.test/x?secret=1", std::nullopt, error, "");
  if (lines.empty() || lines[0].find('?') != std::string::npos) abort();
  return 0;
}
