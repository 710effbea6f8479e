// A service library for the loading tests: its start and end functions
// append a line to the file named by MTSYSCTRL_TESTLIB_LOG, so the test
// sees the calls after the library has been closed again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Note(const char* what, const void* param) {
  const char* path = getenv("MTSYSCTRL_TESTLIB_LOG");
  if (path == nullptr) return;
  unsigned char zero[8] = {};
  const bool allZero = param != nullptr && memcmp(param, zero, sizeof(zero)) == 0;
  if (FILE* f = fopen(path, "a")) {
    fprintf(f, "%s %s\n", what, allZero ? "zero" : "other");
    fclose(f);
  }
}

}  // namespace

extern "C" int32_t TestSrvStart(void* param) {
  Note("start", param);
  return 1;
}

extern "C" int32_t TestSrvEnd(void* param) {
  Note("end", param);
  return 1;
}
