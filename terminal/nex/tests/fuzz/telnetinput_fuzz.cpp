// The console's line input: received bytes through the telnet layer and the
// line editor, every finished line through the command-line parser and the
// binding of typed arguments, as the daemon hands them on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "nexlog/nextelnet_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TNexCmdLine* line = new TNexCmdLine;
  TNexTelnetInput in;
  NexTelnetInputReset(&in);
  for (size_t i = 0; i < size; i++) {
    const TNexTelnetStep step = NexTelnetInputByte(&in, data[i]);
    if (in.dwCursor > NEX_TELNET_LINE_MAX) abort();
    if (step.emAct != emNexActLine && step.emAct != emNexActFull) continue;
    if (step.dwLineLen > NEX_TELNET_LINE_MAX) abort();
    if (NexCmdLineParse(in.achLine, step.dwLineLen, line) == emNexParseOk) {
      if (line->pchName == nullptr || line->dwArgNum > NEX_CMD_ARG_MAX) abort();
      // Texts handed to a command lie inside the line record, terminated.
      const char* store = line->achStore;
      const char* end = store + sizeof(line->achStore);
      for (u32 a = 0; a < line->dwArgNum; a++) {
        const char* t = line->atArg[a].pchText;
        if (t == nullptr) continue;
        if (t < store || t >= end || memchr(t, '\0', static_cast<size_t>(end - t)) == nullptr) abort();
      }
      uintptr_t values[NEX_CMD_ARG_MAX];
      u32 bad = 0;
      for (const char* types : {static_cast<const char*>(nullptr), "s", "nsn", "ssssssssss"}) {
        if (!NexCmdArgsBind(*line, types, values, &bad) && (bad == 0 || bad > NEX_CMD_ARG_MAX)) abort();
      }
    }
    NexTelnetInputClearLine(&in);
  }
  return 0;
}
