// The console's command tables and line parser, and its pauses; shared by the
// telnet daemon, the inner command list and the tests.
#ifndef NEX_NEXTELNET_INTERNAL_H
#define NEX_NEXTELNET_INTERNAL_H

#include <cstdint>

#include "nex/nextelnet.h"
#include "nex/nextesting.h"

// The platform's own: none of it is exported.
#pragma GCC visibility push(hidden)

#define NEX_TELNET_LINE_MAX 512

// One parsed argument of a command line.
enum EmNexCmdArgKind : u8 {
  emNexArgAbsent = 0,
  emNexArgNumber = 1,  // leading decimal digits (with sign), value in nValue
  emNexArgChar = 2,    // a character in single quotes, its code in nValue
  emNexArgQuoted = 3,  // a text in double quotes
  emNexArgWord = 4,    // an unquoted word that is not a number
};

struct TNexCmdArg {
  EmNexCmdArgKind emKind;
  intptr_t nValue;
  const char* pchText;  // for quoted texts and words: inside TNexCmdLine
};

struct TNexCmdLine {
  const char* pchName;
  u32 dwArgNum;
  TNexCmdArg atArg[NEX_CMD_ARG_MAX];
  char achStore[2 * NEX_TELNET_LINE_MAX];  // name and argument texts, each terminated
};

enum EmNexCmdParse { emNexParseOk = 0, emNexParseInputError = 1 };

// Splits a command line: the name runs from the first character to the first
// separator (tab, line feed, space, "(", ")", ",") or quote; at most ten
// arguments follow, further text is ignored. Quotes that are not closed, and
// single quotes around anything but one character, are input errors.
EmNexCmdParse NexCmdLineParse(const char* pchLine, u32 dwLen, TNexCmdLine* ptOut);

// Turns the parsed arguments into machine words by the types ('n', 's'; see
// nextelnet.h). FALSE with *pdwBad (1-based) when an argument has the wrong type.
BOOL32 NexCmdArgsBind(const TNexCmdLine& tLine, const char* pchTypes,
                      uintptr_t auValues[NEX_CMD_ARG_MAX], u32* pdwBad);

void NexInnerHelp();
void NexWholeHelp();

// The byte layer of one console session: telnet commands and negotiations
// are consumed, every other byte goes to the line editor. Pure (no output,
// no locks); the daemon turns the actions into echo, prompts and commands.
enum EmNexTelnetAct : u8 {
  emNexActNone = 0,   // consumed, nothing to show
  emNexActEcho = 1,   // a character was stored: echo it (not while a password is typed)
  emNexActErase = 2,  // a character was erased: "\b \b" (not while a password is typed)
  emNexActLine = 3,   // carriage return: the line is achLine[0 .. dwLineLen)
  emNexActFull = 4,   // the byte met a full buffer: echo it, then the 512 characters
                      // are a line (the byte itself is dropped)
  emNexActScreenOn = 5,   // control-R
  emNexActScreenOff = 6,  // control-S
};

struct TNexTelnetInput {
  bool bCmdExpected;
  u8 byNegState;  // 0 none, 1 option byte expected, 2 inside a sub-negotiation
  u32 dwSubCount;
  char achLine[NEX_TELNET_LINE_MAX];
  u32 dwCursor;
};

struct TNexTelnetStep {
  EmNexTelnetAct emAct;
  u32 dwLineLen;           // emNexActLine, emNexActFull
  const char* pchBadNeg;   // the complaint about a telnet command out of order, or null
};

void NexTelnetInputReset(TNexTelnetInput* ptIn);
// Feeds one received byte. After emNexActLine and emNexActFull the caller
// handles the line and then calls NexTelnetInputClearLine.
TNexTelnetStep NexTelnetInputByte(TNexTelnetInput* ptIn, u8 byByte);
void NexTelnetInputClearLine(TNexTelnetInput* ptIn);

// Whether the given address makes the console listen on loopback.
BOOL32 NexTelnetAddrIsWildcard(const TNexNetAddr& tAddr);

#pragma GCC visibility pop

#endif  // NEX_NEXTELNET_INTERNAL_H
