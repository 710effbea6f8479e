// A remote terminal in a second process: this test program started again
// with one disabled test (NIMBO_FAKE_TERMINAL_TEST) that runs the terminal.
// It listens on 127.0.0.1 only, on a platform node of its own, where a
// stand-in "dispatch" (application 106) checks the login (user name and the
// password's MD5), answers each request of its table with the table's answer
// (body 0 of the answer's type from the value store, the type's defaults
// when the store has none; the session string kept) and reports what it
// receives. On command it pushes a broadcast to the logged-in sessions, with
// a body of the right type or of a wrong one.
//
// One socket pair joins the two processes: the terminal writes report lines
// ("port N", "node N", "login good", "got <name>|<session>|<types>|<TS32
// values>"), the test writes command lines.
#ifndef REMOTETERM_FAKE_TERMINAL_H
#define REMOTETERM_FAKE_TERMINAL_H

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "nimbotest/text_client.h"

namespace remoteterm {

struct TAnswer {
  std::string strReq;   // "Ev_MT_BLL_GetMTUCfg_Req"
  std::string strRsp;   // "Ev_MT_BLL_GetMTUCfg_Rsp"
  std::string strBody;  // full type name of body 0, "mt.TU32"
  int nBodies = 1;      // copies of body 0 the answer carries
};

struct TTerminalCfg {
  std::string strUser;
  std::string strPassword;
  std::vector<TAnswer> vecAnswers;
  // Full type name (or answer name, which wins) to the serialised body.
  std::map<std::string, std::string> mapValues;
  // The platform's node table (0: its default).
  unsigned dwMaxNodes = 0;
};

// Fills the configuration in the terminal's process (called once there).
typedef std::function<void(TTerminalCfg*)> TCfgFunc;

// Runs the terminal in this process until the test end of the socket pair
// closes or a minute has passed; for NIMBO_FAKE_TERMINAL_TEST.
void RunTerminal(const TCfgFunc& fnCfg, int nFd);

#define REMOTETERM_ENV "NIMBO_FAKE_REMOTE_TERMINAL"
#define REMOTETERM_FD 3

// Defines the disabled test that the terminal's process runs.
#define NIMBO_FAKE_TERMINAL_TEST(cfgfn)                      \
  TEST(FakeRemoteTerminal, DISABLED_Run) {                   \
    if (getenv(REMOTETERM_ENV) == nullptr) GTEST_SKIP();     \
    ::remoteterm::RunTerminal(cfgfn, REMOTETERM_FD);         \
  }

// The test's side: starts the terminal and talks to it.
class CTerminal {
 public:
  CTerminal() = default;
  ~CTerminal() { Stop(); }
  CTerminal(const CTerminal&) = delete;
  CTerminal& operator=(const CTerminal&) = delete;

  // Starts the process and waits for its port; false when it did not come.
  // The mode: "ok"; "drop" closes the node on a login; "garbage" sends bytes
  // that are no message before the login's answer; "twice" answers a login
  // twice.
  bool Start(const std::string& strMode = "ok");
  void Stop();
  u_int16_t Port() const { return wPort_; }

  // Waits for a report of this name for this session: "types|values".
  std::string Got(const std::string& strName, unsigned dwSession, int nMs = 10000);
  bool WaitFor(const std::string& strText, int nMs = 10000) { return cReader_.WaitFor(strText, nMs); }

  // Pushes a broadcast to every logged-in session: the name and one body of
  // this type, parsed from these bytes. The terminal reports "pushed <name>".
  void Push(const std::string& strName, const std::string& strBody, const std::string& strBytes);
  // The same name with a body of another type (a mt.TString).
  void PushWrongType(const std::string& strName);

 private:
  void Send(const std::string& strLine);

  pid_t nPid_ = -1;
  int nFd_ = -1;
  u_int16_t wPort_ = 0;
  nimbotest::TextReader cReader_;
};

}  // namespace remoteterm

#endif  // REMOTETERM_FAKE_TERMINAL_H
