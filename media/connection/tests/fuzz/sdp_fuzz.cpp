// Session descriptions as the library or the media server might hand them
// over: the rewrites must not fail on any text, splitting and joining must
// give the text back, and each rewrite must keep what it promises to keep.
#include <glog/logging.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "rtcmedia/sdpmodify.h"

using namespace QMRTCMediaSdk;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::vector<std::string> CompleteLines(const std::string& text) {
  std::vector<std::string> lines = SplitText(text, "\r\n");
  lines.pop_back();
  return lines;
}

// Whether every line of part stands in whole, in the same order.
bool Subsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  size_t i = 0;
  for (const std::string& line : whole)
    if (i < part.size() && line == part[i]) i++;
  return i == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FLAGS_minloglevel = google::GLOG_WARNING;  // the no-Opus lines would flood
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  for (const char* delimiter : {"\r\n", " ", ":"})
    Check(JoinText(SplitText(text, delimiter), delimiter) == text);

  const OpusFmtpParams meeting = {16000, 16000, 10, false, true, true, 3, true};
  const std::string opus = RewriteOpusFmtp(text, meeting);
  if (text.find("opus/48000/2") == std::string::npos) Check(opus == text);
  // Asked for nothing, the rewrite only shortens format lines and drops NACK lines.
  Check(RewriteOpusFmtp(text, OpusFmtpParams{}).size() <= text.size());

  const std::string aafec = ReadAafec(text);
  for (char c : aafec) Check(c >= '0' && c <= '9');
  if (!aafec.empty()) Check(text.find("aafec=" + aafec) != std::string::npos);

  const std::string simulcast = AddSimulcast(text);
  Check(simulcast.empty() || simulcast.compare(simulcast.size() - 2, 2, "\r\n") == 0);
  const std::vector<std::string> in = CompleteLines(text);
  const std::vector<std::string> out = CompleteLines(simulcast);
  if (text.find("a=ssrc-group:") == std::string::npos) Check(out == in);
  Check(out.size() >= in.size() && Subsequence(in, out));
  return 0;
}
