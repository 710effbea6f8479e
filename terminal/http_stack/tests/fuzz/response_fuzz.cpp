// HTTP replies as a server sends them: status line, headers, counted, chunked or
// close-delimited bodies, gzip or deflate. The first byte chooses how the rest
// is split into reads, since the parser must give the same result for any split.
#include <cstdint>
#include <string>

#include "http_stack/httpstack.h"

using namespace lohttp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t step = 1 + data[0] % 64;  // bytes per read
  const char* text = reinterpret_cast<const char*>(data + 1);
  const size_t len = size - 1;
  CHttpResponse r;
  r.m_tLimits.maxBodyBytes = 1 << 20;  // keeps each run small
  r.m_tLimits.maxDecodedBytes = 1 << 22;
  ByteBuffer raw;
  size_t off = 0;
  while (off < len && r.GetProgressState() != PROGRESS_OK) {
    const size_t n = len - off < step ? len - off : step;
    size_t inRead = 0;
    while (inRead < n && r.GetProgressState() != PROGRESS_OK) {
      uint64_t used = 0;
      if (!ParseReceived(nullptr, text + off + inRead, n - inRead, &r, &used, &raw) || used == 0)
        return 0;
      inRead += used;
    }
    off += inRead;
  }
  if (r.GetProgressState() == PROGRESS_OK || r.GetProgressState() == PROGRESS_BODY) {
    r.Decode();
    std::string location;
    r.HasLocation(&location);
    r.ServerWillClose();
  }
  return 0;
}
