// The console's session state machine: greeting, login, line editing and
// commands of one connection. Runs on the daemon task only.
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "nex/nexclock.h"
#include "nex/nexlog.h"
#include "nex/nexvos.h"
#include "nexlog/nexlog_internal.h"
#include "nexlog/nextelnet_server.h"

namespace nextel {

namespace {

bool IsAlnum(u8 c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Compares an entry with a stored credential without an early exit.
bool SecretEqual(const char* entry, u32 len, const char (&secret)[NEX_TELNET_CRED_MAX + 1]) {
  u32 diff = 0;
  u32 secretLen = 0;
  for (u32 i = 0; i <= NEX_TELNET_CRED_MAX; i++) {
    u8 a = i < len ? static_cast<u8>(entry[i]) : 0;
    u8 b = static_cast<u8>(secret[i]);
    diff |= static_cast<u32>(a ^ b);
    secretLen += (b != 0) ? 1u : 0u;
  }
  diff |= len ^ secretLen;
  return diff == 0;
}

// Queues console output as an always-shown screen record, so that it reaches
// the client in order with the log lines.
// Pasted input produces a record per byte; the daemon waits a little for the
// queue instead of letting the echo be dropped.
void Out(const char* text, u32 len) {
  if (NexLogWaiting() > NEX_LOG_QUEUE_LEN * 3 / 4) NexLogWaitBelow(NEX_LOG_QUEUE_LEN / 2, 200);
  CNexLog::LogQueWrite(NEX_LOG_TYPE_ALWAYS, 1, 0, text, len);
}

}  // namespace

bool TelnetServerUtil::InputAllowed(const TTelnetSession& s) const {
  if (s.nFd < 0 || s.bGreeting) return false;
  // A candidate that logged in waits for the takeover at the next pass:
  // its commands must not run while another session gets the output.
  if (&s == &m_tCand && s.dwLogin == emLoginDone) return false;
  return !(s.bFailPause && nex::MonotonicMs() < s.qwFailDue);
}

void TelnetServerUtil::SendDirect(TTelnetSession& s, const char* text) {
  if (&s == &m_tMain) {
    std::lock_guard<std::mutex> g(m_clientMu);
    const int fd = m_nClient.load();
    if (fd >= 0) SendText(fd, text);
    return;
  }
  if (s.nFd >= 0) SendText(s.nFd, text);
}

void TelnetServerUtil::Emit(TTelnetSession& s, const char* text, u32 len) {
  if (ViaLog(s)) {
    Out(text, len);
    return;
  }
  const std::string piece(text, len);
  SendDirect(s, piece.c_str());
}

void TelnetServerUtil::Emit(TTelnetSession& s, const char* text) {
  Emit(s, text, static_cast<u32>(strlen(text)));
}

void TelnetServerUtil::Say(TTelnetSession& s, const char* format, ...) {
  char text[256];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof(text), format, ap);
  va_end(ap);
  if (ViaLog(s)) {
    NexPrintf(1, 0, "%s", text);
  } else {
    SendDirect(s, text);
  }
}

void TelnetServerUtil::Greet(TTelnetSession& s) {
  // The deadlines first and then the count, before any byte goes out: a
  // client that saw the greeting, and a reader of the count, find the
  // session's login deadline already set from the clock.
  const u64 now = nex::MonotonicMs();
  s.dwLogin = emLoginUser;
  s.bGreeting = true;
  s.qwGreetDue = now + g_dwGreetMs.load();
  // A pause after a failed login holds a new connection as well.
  if (m_qwLoginNotBefore > s.qwGreetDue) s.qwGreetDue = m_qwLoginNotBefore;
  s.qwLoginDue = now + NEX_TELNET_LOGIN_TIMEOUT_MS;
  m_adwStats[emStatConns]++;
  // The greeting is sent directly, the negotiation too: through the log
  // queue it could arrive after the first banner line.
  char negotiation[sizeof(kNegotiation) + 1];
  memcpy(negotiation, kNegotiation, sizeof(kNegotiation));
  negotiation[sizeof(kNegotiation)] = '\0';
  SendDirect(s, negotiation);
  char line[80];
  line[0] = '*';
  memset(line + 1, '=', 63);
  line[64] = '\n';
  line[65] = '\0';
  SendDirect(s, line);
  char banner[96];
  snprintf(banner, sizeof(banner), "%s\n", kBannerGbk);
  SendDirect(s, banner);
  SendDirect(s, line);
  HandleDue(s);
}

void TelnetServerUtil::HandleDue(TTelnetSession& s) {
  if (s.nFd < 0) return;
  const u64 now = nex::MonotonicMs();
  if (s.dwLogin != emLoginDone && now >= s.qwLoginDue) {
    m_adwStats[emStatLoginTimeouts]++;
    SendDirect(s, "\nNex: no login in time, connection closed\n");
    NexStdoutPrintf("NexTeleDaemon: no login within %u s, connection closed\n", NEX_TELNET_LOGIN_TIMEOUT_MS / 1000);
    CloseSession(s);
    return;
  }
  if (s.bGreeting && now >= s.qwGreetDue) {
    s.bGreeting = false;
    SendPrompt(s);
  }
  if (s.bFailPause && now >= s.qwFailDue) {
    s.bFailPause = false;
    SendPrompt(s);
  }
}

void TelnetServerUtil::SendPrompt(TTelnetSession& s) {
  char prompt[PATH_MAX + 8];
  switch (s.dwLogin) {
    case emLoginUser:
      Emit(s, "Username:");
      return;
    case emLoginPassword:
      Emit(s, "Password:");
      return;
    case emLoginDone: {
      {
        std::lock_guard<std::mutex> g(m_credMu);
        if (m_achPrompt[0] != '\0') {
          snprintf(prompt, sizeof(prompt), "%s->", m_achPrompt);
          Emit(s, prompt);
          return;
        }
      }
      char cwd[PATH_MAX];
      if (getcwd(cwd, sizeof(cwd)) == nullptr) {
        Emit(s, "\n");
        return;
      }
      const char* last = strrchr(cwd, '/');
      const char* comp = (last != nullptr && last[1] != '\0') ? last + 1 : "/";
      snprintf(prompt, sizeof(prompt), "%s->", comp);
      Emit(s, prompt);
      return;
    }
    default:
      NexLevelPrintf(1, "Nex Telnet Prompt State error!\n");
      return;
  }
}

void TelnetServerUtil::LoginEntry(TTelnetSession& s, const char* text, u32 len) {
  if (len >= NEX_TELNET_CRED_MAX + 1) {
    Say(s, "Nex:CMD NAME is too long! dwCmdlen=%d\n", static_cast<int>(len));
    m_adwStats[emStatLongEntries]++;
    return;
  }
  bool set = false;
  bool pwdOk = false;
  {
    std::lock_guard<std::mutex> g(m_credMu);
    if (s.dwLogin == emLoginUser) {
      s.bUserOk = SecretEqual(text, len, m_achUser);
      s.dwLogin = emLoginPassword;
      return;
    }
    set = m_achUser[0] != '\0' && m_achPassword[0] != '\0';
    pwdOk = SecretEqual(text, len, m_achPassword);
  }
  if (set && pwdOk && s.bUserOk) {
    s.dwLogin = emLoginDone;
    // A candidate gets the log when it takes the console over.
    if (&s == &m_tMain) OpenMainLog();
    return;
  }
  s.bUserOk = false;
  s.dwLogin = emLoginUser;
  m_adwStats[emStatLoginFailed]++;
  // Input waits for the pause; the prompt comes when it is over.
  s.bFailPause = true;
  s.qwFailDue = nex::MonotonicMs() + g_dwLoginFailMs.load();
  m_qwLoginNotBefore = s.qwFailDue;
  s.bSuppressPrompt = true;
}

void TelnetServerUtil::ProcessLine(TTelnetSession& s, u32 len) {
  const char* line = s.tIn.achLine;
  u32 i = 0;
  while (i < len && !IsAlnum(static_cast<u8>(line[i]))) i++;
  u32 tlen = len - i;
  if (tlen > NEX_TELNET_LINE_MAX - 1) tlen = NEX_TELNET_LINE_MAX - 1;
  char text[NEX_TELNET_LINE_MAX];
  memcpy(text, line + i, tlen);
  text[tlen] = '\0';
  if (s.dwLogin == emLoginUser || s.dwLogin == emLoginPassword) {
    LoginEntry(s, text, tlen);
    explicit_bzero(text, sizeof(text));
    return;
  }
  // Commands run only for the main session, whose output the log carries.
  if (s.dwLogin != emLoginDone || tlen == 0 || &s != &m_tMain) return;
  switch (NexCmdRun(text, tlen)) {
    case emNexRunBye:
      NexPrintf(1, 0, "\n  bye......\n");
      // The slot is free as soon as the session's output has left.
      NexLogDrain(g_dwByeMs.load());
      CloseSession(s);
      break;
    case emNexRunUnknown:
      m_adwStats[emStatUnknown]++;
      break;
    case emNexRunInputError:
      m_adwStats[emStatInputErr]++;
      break;
    case emNexRunBadArgs:
      m_adwStats[emStatBadArgs]++;
      break;
    case emNexRunDone:
      break;
  }
}

void TelnetServerUtil::LineDone(TTelnetSession& s, u32 len) {
  s.bSuppressPrompt = false;
  ProcessLine(s, len);
  // Closed by "bye" or by a command that switched the console off.
  if (s.nFd < 0) return;
  NexTelnetInputClearLine(&s.tIn);
  if (!s.bSuppressPrompt) SendPrompt(s);
  s.bSuppressPrompt = false;
}

void TelnetServerUtil::InputByte(TTelnetSession& s, u8 b) {
  const bool password = s.dwLogin == emLoginPassword;
  const bool main = ViaLog(s);
  const TNexTelnetStep step = NexTelnetInputByte(&s.tIn, b);
  if (step.pchBadNeg != nullptr) {
    NexStdoutPrintf("%s\n", step.pchBadNeg);
    m_adwStats[emStatBadNeg]++;
  }
  const char c = static_cast<char>(b);
  switch (step.emAct) {
    case emNexActNone:
      return;
    case emNexActEcho:
      if (!password) Emit(s, &c, 1);
      return;
    case emNexActErase:
      if (!password) Emit(s, "\b \b");
      return;
    case emNexActLine:
      Emit(s, "\r\n");
      LineDone(s, step.dwLineLen);
      return;
    case emNexActFull:
      if (!password) Emit(s, &c, 1);
      Say(s, "\n");
      m_adwStats[emStatLongLines]++;
      LineDone(s, step.dwLineLen);
      return;
    case emNexActScreenOn:
      // The log's screen output belongs to the logged-in main session.
      if (main) {
        NexScrnLogOn();
        NexPrintf(1, 0, "\nScreen log resumed again.\n");
      }
      SendPrompt(s);
      return;
    case emNexActScreenOff:
      if (main) {
        NexScrnLogOff();
        NexPrintf(1, 0, "\nScreen log disabled temporarily. Use ^R to resume it if necessary.\n\n");
      }
      SendPrompt(s);
      return;
  }
}

void TelnetServerUtil::ProcessPending(TTelnetSession& s) {
  while (s.nFd >= 0 && s.dwPendingPos < s.dwPendingLen && InputAllowed(s)) {
    InputByte(s, s.abyPending[s.dwPendingPos++]);
  }
  if (s.dwPendingPos >= s.dwPendingLen) s.dwPendingPos = s.dwPendingLen = 0;
}

}  // namespace nextel
