// The telnet debug console: the task "NexTeleDaemon" listens on loopback
// (127.0.0.1 and ::1; an explicit interface address set with
// NexTelSvrSetAddr is used as given), serves one client at a time, asks for
// a user name and a password and runs registered commands.
//
// Login is refused while the user name or the password is empty (there is no
// built-in default). Only connections from processes of the user running the
// program are served (peers on other addresses, for an explicit interface
// address, are not checked). A connection that has not logged in within
// NEX_TELNET_LOGIN_TIMEOUT_MS is closed. A new connection replaces one that
// has not logged in; while a client is logged in, a new connection logs in
// beside it and takes the console over once its login succeeds (the old
// client is told and closed). After "bye" the console is free at once.
//
// All functions may be called from any task. The setters return 0 accepted,
// 1 refused. The console's output (echo, prompt, command output) travels
// through the log task, so CNexLog::LogInit must run first.
#ifndef NEX_NEXTELNET_H
#define NEX_NEXTELNET_H

#include <cstdint>
#include <type_traits>

#include "nex/nextypes.h"
#include "nex/nexvos.h"

#define NEX_CMD_NAME_MAX 31
#define NEX_CMD_USAGE_MAX 199
#define NEX_CMD_TABLE_SIZE 1024
#define NEX_CMD_ARG_MAX 10
#define NEX_TELNET_CRED_MAX 19
#define NEX_TELNET_PROMPT_MAX 21
#define NEX_TELNET_PORT_FIRST 2500
#define NEX_TELNET_PORT_LAST 7999
#define NEX_TELNET_NO_PORT 0xFFFFFFFFu
// On the replaceable clock, from the accept.
#define NEX_TELNET_LOGIN_TIMEOUT_MS 60000u

// A command function takes up to ten machine words and returns a 32-bit
// value (see NexRegCommand below for the typed form).
typedef s32 (*TNexCmdFunc)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                           uintptr_t, uintptr_t, uintptr_t, uintptr_t);

// Argument types: one character per argument, 'n' a number (also a character
// in single quotes), 's' a text (the address of a zero-terminated text, valid
// during the call). Arguments beyond the description are numbers; a null
// description means numbers only. A line whose argument does not match its
// type is refused and calls nothing. An absent argument is 0 (null for text).
#define NEX_ARG_NUM 'n'
#define NEX_ARG_TEXT 's'

// Adds a command to the user table (under its lock); nothing when 1024 exist.
// Names are cut to 31 characters, usage texts to 199.
void NexRegCommand(const char* szName, void* pfFunc, const char* szUsage,
                   const char* szArgTypes = nullptr);
// The same for the inner table; a name already there is not added again.
void NexRegInnerCommand(const char* szName, void* pfFunc, const char* szUsage,
                        const char* szArgTypes = nullptr);

// A command is called with its arguments as machine words: a function of
// up to ten integer, enum or pointer parameters, returning nothing or an
// integer, can be registered as it is. Other shapes do not compile.
template <class T>
constexpr bool kNexCmdWord =
    (std::is_integral<T>::value || std::is_enum<T>::value || std::is_pointer<T>::value) &&
    sizeof(std::conditional_t<std::is_void<T>::value, char, T>) <= sizeof(uintptr_t);
template <class R, class... A>
constexpr bool kNexCmdShape = sizeof...(A) <= NEX_CMD_ARG_MAX &&
                              (std::is_void<R>::value || kNexCmdWord<R>) && (kNexCmdWord<A> && ...);

// The address a command table keeps, for a function of a command's shape.
template <class R, class... A>
void* NexCmdAddr(R (*pfFunc)(A...)) {
  static_assert(kNexCmdShape<R, A...>, "a console command takes and returns machine words");
  return reinterpret_cast<void*>(pfFunc);
}
template <class R, class... A>
void NexRegCommand(const char* szName, R (*pfFunc)(A...), const char* szUsage,
                   const char* szArgTypes = nullptr) {
  NexRegCommand(szName, NexCmdAddr(pfFunc), szUsage, szArgTypes);
}
template <class R, class... A>
void NexRegInnerCommand(const char* szName, R (*pfFunc)(A...), const char* szUsage,
                        const char* szArgTypes = nullptr) {
  NexRegInnerCommand(szName, NexCmdAddr(pfFunc), szUsage, szArgTypes);
}

BOOL32 NexUserCmdLockCreate();

// Creates the daemon task once; TRUE when it exists afterwards.
BOOL32 NexTelnetInit();
// Refused while the server is on or before NexTelnetInit. A wildcard address
// (0.0.0.0 or ::) means loopback; port 0 means the first free port of
// 2500..7999, as does a configured port that is busy.
u32 NexTelSvrSetAddr(const TNexNetAddr* ptAddr);
// Idle time-out in seconds (0 = none): the server switches itself off after
// that long without traffic and calls the callback with event type 1.
u32 NexTelSvrSetTimeout(u32 dwSeconds);

#define NEX_TELSVR_EVENT_IDLE 1u
struct TNexTelSvrCbType {
  u32 dwEventMask;  // bit 0: idle time-out
  u32 adwReserved[3];
};
struct TNexTelSvrEvent {
  u32 dwType;
  u32 adwReserved[3];
};
// Runs on the daemon task; must not call the setters.
typedef void (*TNexTelSvrCallback)(uintptr_t owner, const TNexTelSvrEvent* ptEvent);
u32 NexTelSvrSetCallback(uintptr_t owner, const TNexTelSvrCbType* ptType,
                         TNexTelSvrCallback pfCallback);
// On: the listener is created on the daemon's next pass. Off: the client and
// the listener are closed before the call returns.
u32 NexTelSvrStart();
u32 NexTelSvrStop();
void NexTelSvrShowState();
// Sends a text to the connected client, every "\n" as "\r\n". TRUE when all
// of it went out; FALSE when the server is off or no client has logged in
// (before its login a client gets the console's own output alone).
BOOL32 NexTelnetPrint(const char* pchText);
// The listening port, or NEX_TELNET_NO_PORT.
u32 NexTelnetPortGet();
// Descriptors for the node listing (-1 when none).
int NexTelnetListenSockGet();
int NexTelnetClientSockGet();
// Shutdown step: stops and joins the daemon (it closes the client and the
// listener) and prints the quit line. NexTelnetInit may create it again.
void NexTelnetShutdown();
void NexTelnetStartHook();  // nothing on this platform
void NexTelnetStopHook();
// Each at most 19 characters (a longer one changes nothing: FALSE); null
// empties that credential. Neither is ever printed. The console skips the
// characters before the first letter or digit of every typed line, so a
// credential should begin with a letter or digit. A failed login makes the
// console read no login input (from any connection) for a pause of 1 s; a
// logged-in client goes on meanwhile.
BOOL32 NexTelnetSetUser(const char* szUser, const char* szPassword);
// Prompt text after login (at most 21 characters, shown followed by "->").
BOOL32 NexConsoleSetPrompt(const char* szPrompt);

// Counters of bad input and refusals, for the state listing and tests.
struct TNexTelnetStats {
  u32 dwBadNegotiation;  // telnet commands out of sequence
  u32 dwLongLines;       // lines cut at 512 characters
  u32 dwLongEntries;     // login entries of 20 characters or more
  u32 dwUnknownCmds;
  u32 dwInputErrors;  // bad quotes
  u32 dwBadArgs;      // arguments of the wrong type
  u32 dwLoginFailed;
  u32 dwRefusedConns;   // connections refused: a peer of another user, or of none found
  u32 dwConns;          // connections accepted
  u32 dwTakeovers;      // logged-in sessions replaced by a new login
  u32 dwLoginTimeouts;  // connections closed without a login in time
};
void NexTelnetStatsGet(TNexTelnetStats* ptStats);

#endif  // NEX_NEXTELNET_H
