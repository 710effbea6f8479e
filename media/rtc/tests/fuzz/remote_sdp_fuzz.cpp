// Remote descriptions as the far side may send them: reading stays within its
// bounds, and an answer written for any text reads back with as many
// sections as were offered.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fake/fake_sdp.h"
#include "rtcfake/fake_rtc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace sdp = corvid::fake::sdp;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto sections = sdp::Parse(text);
  if (sections.size() > sdp::kMaxSections) abort();
  for (const auto& s : sections) {
    if (s.senders.size() > sdp::kMaxSenders) abort();
  }
  const auto answer = sdp::Parse(corvid::fake::RemoteAnswerFor(text));
  if (answer.size() != sections.size()) abort();
  return 0;
}
