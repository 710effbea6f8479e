// The console's byte layer: telnet commands, then the line editor.
#include <cstring>

#include "nexlog/nextelnet_internal.h"

namespace {

constexpr u8 kIac = 255;
constexpr u32 kSubMax = 100;

TNexTelnetStep Step(EmNexTelnetAct emAct, const char* pchBadNeg = nullptr) {
  return TNexTelnetStep{emAct, 0, pchBadNeg};
}

TNexTelnetStep EditorByte(TNexTelnetInput* in, u8 b) {
  switch (b) {
    case 8:
      if (in->dwCursor == 0) return Step(emNexActNone);
      in->dwCursor--;
      in->achLine[in->dwCursor] = '\0';
      return Step(emNexActErase);
    case 0:  // the NUL after a carriage return of telnet clients
    case 10:
    case 27:
    case 28:
    case 29:
    case 30:
      return Step(emNexActNone);
    case 13: {
      TNexTelnetStep s = Step(emNexActLine);
      s.dwLineLen = in->dwCursor;
      return s;
    }
    case 18:
      return Step(emNexActScreenOn);
    case 19:
      return Step(emNexActScreenOff);
    default:
      break;
  }
  if (in->dwCursor >= NEX_TELNET_LINE_MAX) {
    TNexTelnetStep s = Step(emNexActFull);
    s.dwLineLen = NEX_TELNET_LINE_MAX;
    return s;
  }
  in->achLine[in->dwCursor++] = static_cast<char>(b);
  return Step(emNexActEcho);
}

}  // namespace

void NexTelnetInputReset(TNexTelnetInput* ptIn) { memset(ptIn, 0, sizeof(*ptIn)); }

void NexTelnetInputClearLine(TNexTelnetInput* ptIn) {
  memset(ptIn->achLine, 0, sizeof(ptIn->achLine));
  ptIn->dwCursor = 0;
}

TNexTelnetStep NexTelnetInputByte(TNexTelnetInput* ptIn, u8 byByte) {
  TNexTelnetInput* in = ptIn;
  const u8 b = byByte;
  if (!in->bCmdExpected && b == kIac) {
    in->bCmdExpected = true;
    return Step(emNexActNone);
  }
  if (in->bCmdExpected) {
    in->bCmdExpected = false;
    const char* bad = nullptr;
    if (b >= 251 && b <= 254) {
      if (in->byNegState != 0) bad = " illegal negotiation.";
      in->byNegState = 1;
    } else if (b == 250) {
      if (in->byNegState != 0) bad = " illegal sub negotiation.";
      in->byNegState = 2;
      in->dwSubCount = 0;
    } else if (b == 240) {
      if (in->byNegState != 2) bad = " illegal sub end.";
      in->byNegState = 0;
    } else if (b >= 241 && b <= 249 && in->byNegState == 0) {
      // NOP, break, interrupt and the like: nothing to do.
    } else {
      bad = "illegal command.";
      in->byNegState = 0;
    }
    return Step(emNexActNone, bad);
  }
  if (in->byNegState == 2) {
    if (++in->dwSubCount >= kSubMax) in->byNegState = 0;
    return Step(emNexActNone);
  }
  if (in->byNegState == 1) {
    in->byNegState = 0;
    return Step(emNexActNone);
  }
  return EditorByte(in, b);
}
