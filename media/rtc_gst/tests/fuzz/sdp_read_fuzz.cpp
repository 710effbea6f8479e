// Descriptions and candidate lines as the far side may send them: reading
// stays within its bounds, and what it gives back is consistent.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gst_sdp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace g = corvid::gst;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto sections = g::ReadSections(text);
  if (sections.size() > g::kMaxSections) abort();
  const auto stopped = g::StoppedSending(sections, g::ReadSections(text.substr(0, size / 2)));
  for (size_t i : stopped) {
    if (i >= sections.size() || !g::SectionSends(sections[i])) abort();
  }
  // Each line read as a candidate: one that is taken has no line break.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string c = g::CandidateText(text.substr(start, end - start));
    if (c.find_first_of("\r\n") != std::string::npos) abort();
    if (!c.empty() && c.compare(0, 10, "candidate:") != 0) abort();
    const int mline = g::CandidateMLine(sections, c, static_cast<int>(start % 7));
    if (mline >= static_cast<int>(sections.size())) abort();
    start = end + 1;
  }
  if (g::LooksLikeSdp(text) && size + 64 < g::kMaxSdpBytes &&
      g::ReadSections(g::AddMsidSemantic(text, "s")).size() != sections.size())
    abort();
  g::MaskedSdp(text);
  return 0;
}
