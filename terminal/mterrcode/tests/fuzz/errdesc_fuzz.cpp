// Error-description files: the input is the file; a load is followed by lookups
// of the codes the file itself names and a few fixed ones, with large and small
// buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mterrcode/mterrcode.h"

namespace {

const std::string& FilePath() {
  static const std::string path = [] {
    const char* dir = getenv("TMPDIR");
    std::string p = std::string(dir != nullptr && *dir ? dir : "/tmp") + "/errdesc_fuzz.XXXXXX";
    int fd = mkstemp(&p[0]);
    if (fd >= 0) close(fd);
    return p;
  }();
  return path;
}

struct RemoveAtExit {
  ~RemoveAtExit() { unlink(FilePath().c_str()); }
} g_remove;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen(FilePath().c_str(), "wb");
  if (f == nullptr) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  CErrCodeXmlHandler h;
  if (h.LoadFile(FilePath().c_str()) != 0) return 0;
  u32 codes[] = {10900010u, MtMakeErrCode(1, 9, 12, 0), MtMakeErrCode(99, 99, 9999, 4), 0u, 0u};
  if (size >= 4) codes[3] = static_cast<u32>(data[0]) << 24 | data[1] << 16 | data[2] << 8 | data[3];
  if (size >= 8) codes[4] = MtMakeErrCode(data[4], data[5], static_cast<u16>(data[6] * 10), data[7] % 5);
  for (u32 code : codes) {
    for (u16 cap : {static_cast<u16>(1), static_cast<u16>(5), static_cast<u16>(4096)}) {
      char buf[4096];
      u16 n = cap;
      h.GetErrDesc(code, buf, &n);
    }
  }
  return 0;
}
