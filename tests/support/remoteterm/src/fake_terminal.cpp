// The remote terminal's process and the test's handle on it.
#include "remoteterm/fake_terminal.h"

#include <arpa/inet.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mttext.h"
#include "nex/nex.h"
#include "nex/nexnode.h"
#include "nimbotest/eventually.h"
#include "nimbotest/loopback.h"
#include "nimbotest/peer_process.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace remoteterm {
namespace {

// ---- The terminal's process ----------------------------------------------------------------

struct TState {
  // Filled before the node starts and only read after that, so the dispatch reads it without
  // taking cMu.
  TTerminalCfg tCfg;
  std::string strMode;
  int nFd = -1;
  // Guards vecSessions and also the writes to nFd, so that report lines from different threads do
  // not mix.
  std::mutex cMu;
  // The logged-in sessions: instance and node.
  std::vector<std::pair<u32, u32>> vecSessions;
};

// The object is never deleted, so it stays valid for threads still running while the process
// exits.
TState& State() {
  static TState* s_p = new TState;
  return *s_p;
}

// Takes cMu, which is not recursive: a caller that holds the lock must release it first, as the
// login and Broadcast do.
void Report(const std::string& strLine) {
  const std::string l = strLine + "\n";
  std::lock_guard<std::mutex> g(State().cMu);
  if (write(State().nFd, l.data(), l.size()) < 0) _exit(3);
}

std::string Md5Hex(const std::string& s) {
  // An MD5 is 32 hex digits; the 33rd char is the closing zero.
  char ach[33] = {};
  MtMd5String(s.data(), static_cast<u32>(s.size()), ach);
  return ach;
}

// Finds only types whose generated code is linked into this program and gives null for others. The
// caller owns the new message.
std::unique_ptr<google::protobuf::Message> NewBody(const std::string& strType) {
  const google::protobuf::Descriptor* d =
      google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(strType);
  if (d == nullptr) return nullptr;
  return std::unique_ptr<google::protobuf::Message>(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
}

// The length is passed as a u16, so an encoded message must fit in 65535 bytes. The sender is
// given as instance 1 of application 106, the number RunTerminal creates the dispatch under.
void PostTo(u32 dwIid, u32 dwNode, const CMtMsg& cMsg) {
  std::string strBuf;
  cMsg.EncodeToString(strBuf);
  NexPost(dwIid, EV_MT_MSG, strBuf.data(), static_cast<u16>(strBuf.size()), dwNode, MAKEIID(106, 1), 0);
}

void Answer(const TAnswer& tAns, CMtMsg* pcReq, u32 dwIid, u32 dwNode) {
  const TTerminalCfg& tCfg = State().tCfg;
  std::unique_ptr<google::protobuf::Message> pcBody = NewBody(tAns.strBody);
  if (pcBody == nullptr) {
    Report("unknown body " + tAns.strBody);
    return;
  }
  // Looking up the answer's name first lets two answers that share a body type, say mt.TU32, carry
  // different values.
  auto it = tCfg.mapValues.find(tAns.strRsp);
  if (it == tCfg.mapValues.end()) it = tCfg.mapValues.find(tAns.strBody);
  if (it != tCfg.mapValues.end()) pcBody->ParseFromString(it->second);
  CMtMsg cRsp;
  cRsp.SetMsgId(tAns.strRsp);
  cRsp.SetSessionId(pcReq->GetSessionId());
  for (int i = 0; i < tAns.nBodies; i++) cRsp.AddBody(pcBody.get());
  PostTo(dwIid, dwNode, cRsp);
}

class CDispatchIns : public CAbstractIns {
 public:
  // The report goes out before any handling, so the test reads "got" ahead of "login good" and
  // also learns of requests that get no answer.
  BOOL32 MessageProc(CMtMsg* m, u32 dwSrcIid, u32 dwSrcNode) override {
    std::string strTypes, strValues;
    for (u32 i = 0; i < m->GetBodyNum(); i++) {
      google::protobuf::Message* pcBody = m->GetBody(i);
      strTypes += std::string(i ? "," : "") + pcBody->GetDescriptor()->full_name();
      // Only mt.TS32 bodies add a value, so the comma depends on strValues and not on i: bodies
      // TU32, TS32 5 and TS32 7 give the values "5,7".
      if (auto* ptS32 = dynamic_cast<mt::TS32*>(pcBody))
        strValues += std::string(strValues.empty() ? "" : ",") + std::to_string(ptS32->value());
    }
    Report("got " + m->GetMsgId() + "|" + std::to_string(GETINS(dwSrcIid)) + "|" + strTypes + "|" + strValues);
    const TTerminalCfg& tCfg = State().tCfg;
    if (m->GetMsgId() == "Ev_MT_BLL_MTCLogin_Req") {
      auto* ptUser = dynamic_cast<mt::TUserFullInfo*>(m->GetBody(0));
      // A first body of another type makes the cast null, which counts as a bad login.
      const bool bGood = ptUser != nullptr && ptUser->user_name() == tCfg.strUser &&
                         ptUser->password() == Md5Hex(tCfg.strPassword) && ptUser->mtc_type() == mt::emMtcT;
      Report(std::string("login ") + (bGood ? "good" : "bad"));
      const std::string& strMode = State().strMode;
      if (strMode == "drop") {
        NexDisconnectTcpNode(dwSrcNode);
        return TRUE;
      }
      if (strMode == "garbage") {
        // sizeof counts the closing zero too, so 19 bytes are sent.
        const char achJunk[] = "\xff\xfe not an envelope";
        NexPost(dwSrcIid, EV_MT_MSG, achJunk, sizeof(achJunk), dwSrcNode, MAKEIID(106, 1), 0);
      }
      // Recorded before the answer is posted, so a push requested once the client has its answer
      // includes this session.
      if (bGood) {
        std::lock_guard<std::mutex> g(State().cMu);
        State().vecSessions.emplace_back(dwSrcIid, dwSrcNode);
      }
      CMtMsg cRsp;
      cRsp.SetMsgId("Ev_MT_BLL_MTCLogin_Rsp");
      mt::TU32 tResult;
      tResult.set_value(bGood ? 0 : 1);
      cRsp.AddBody(&tResult);
      PostTo(dwSrcIid, dwSrcNode, cRsp);
      if (strMode == "twice") PostTo(dwSrcIid, dwSrcNode, cRsp);
      return TRUE;
    }
    // The loop does not stop at a match: entries with the same strReq each send their answer, in
    // table order.
    for (const TAnswer& t : tCfg.vecAnswers)
      if (t.strReq == m->GetMsgId()) Answer(t, m, dwSrcIid, dwSrcNode);
    return TRUE;
  }
};
typedef zTemplate<CDispatchIns, 1, CAppNoData> CDispatchApp;

int OnAccept(u32 dwNode, u16*, u32, u16) {
  Report("node " + std::to_string(dwNode));
  return 1;
}

// Two digits make one byte, "0a1f" giving 10 and 31. A lone last character is ignored, which turns
// Push's "-" into an empty body.
std::string Unhex(const std::string& s) {
  std::string out;
  for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16)));
  return out;
}

void Broadcast(const std::string& strName, const google::protobuf::Message& cBody) {
  CMtMsg cMsg;
  cMsg.SetMsgId(strName);
  cMsg.AddBody(const_cast<google::protobuf::Message*>(&cBody));
  std::vector<std::pair<u32, u32>> vec;
  {
    // The list is copied so that posting runs without the lock, and Report below can take it.
    std::lock_guard<std::mutex> g(State().cMu);
    vec = State().vecSessions;
  }
  for (const auto& t : vec) PostTo(t.first, t.second, cMsg);
  Report("pushed " + strName);
}

// "push <name> <type> <hex>" or "wrong <name>", one a line.
void RunCommand(const std::string& strLine) {
  // Words are split at white space, so names and types must contain none; missing words stay
  // empty.
  std::istringstream ss(strLine);
  std::string strCmd, strName, strType, strHex;
  ss >> strCmd >> strName >> strType >> strHex;
  if (strCmd == "push") {
    std::unique_ptr<google::protobuf::Message> pcBody = NewBody(strType);
    if (pcBody == nullptr || !pcBody->ParseFromString(Unhex(strHex))) {
      Report("bad push " + strName);
      return;
    }
    Broadcast(strName, *pcBody);
  } else if (strCmd == "wrong") {
    mt::TString tText;
    tText.set_value("not the value you expect");
    Broadcast(strName, tText);
  }
}

}  // namespace

// Returns only when an ASSERT fails; otherwise the process ends through _exit, here or in the
// watcher thread.
void RunTerminal(const TCfgFunc& fnCfg, int nFd) {
  State().nFd = nFd;
  const char* pchMode = getenv(REMOTETERM_ENV);
  State().strMode = pchMode != nullptr ? pchMode : "ok";
  fnCfg(&State().tCfg);
  InitMtMsgLib();
  TNexInitParam tParam;
  NexInitParamSetDefault(&tParam);
  if (State().tCfg.dwMaxNodes != 0) tParam.dwMaxNodes = State().tCfg.dwMaxNodes;
  ASSERT_TRUE(NexInitEx(&tParam));
  static CDispatchApp* s_pcApp = new CDispatchApp;
  ASSERT_TRUE(CreateApp(s_pcApp, "dispatch", 106, 80, 2048, 204800, 0));
  // Port 0 lets the system choose a free port, which BoundPort then reads back.
  const int nListen = NexCreateTcpNodeV4(htonl(INADDR_LOOPBACK), 0, TRUE, &OnAccept);
  ASSERT_GE(nListen, 0);
  // Sent only once the dispatch exists and the node listens, because Start waits for this line
  // before the test connects.
  Report("port " + std::to_string(nimbotest::BoundPort(nListen)));
  // Commands until the test's end closes; at most a minute.
  std::thread cWatch([] {
    const pid_t nParent = getppid();
    // When the test process dies this one gets a new parent, so a changed getppid ends the wait
    // early.
    nimbotest::Eventually([&] { return getppid() != nParent; }, 60000);
    _exit(0);
  });
  cWatch.detach();
  std::string strPending;
  char ach[4096];
  for (;;) {
    const ssize_t n = read(nFd, ach, sizeof(ach));
    if (n <= 0) break;
    strPending.append(ach, static_cast<size_t>(n));
    size_t nPos;
    // One read may bring several commands or part of one; an unfinished tail stays in strPending
    // until its newline arrives.
    while ((nPos = strPending.find('\n')) != std::string::npos) {
      RunCommand(strPending.substr(0, nPos));
      strPending.erase(0, nPos + 1);
    }
  }
  _exit(0);
}

// ---- The test's side -----------------------------------------------------------------------

bool CTerminal::Start(const std::string& strMode) {
  int afd[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, afd) != 0) return false;
  nPid_ = nimbotest::SpawnSelf("fake_remote_terminal", "FakeRemoteTerminal.DISABLED_Run", REMOTETERM_ENV, strMode,
                               afd[1], REMOTETERM_FD);
  // With this copy closed, the terminal holds the other end, and its exit shows as end of file on
  // nFd_.
  close(afd[1]);
  // Stored before the checks below, so Stop can still clean up after a failed start.
  nFd_ = afd[0];
  if (nPid_ <= 0) return false;
  cReader_.Reset(nFd_);
  if (!cReader_.WaitFor("port ", 15000)) return false;
  wPort_ = static_cast<u_int16_t>(std::stoi(cReader_.RestOfLine()));
  return wPort_ != 0;
}

void CTerminal::Stop() {
  // The guard matters: kill with a pid of -1 would signal every process this user may signal.
  // Resetting both fields lets the destructor run Stop again after an explicit call.
  if (nPid_ > 0) {
    kill(nPid_, SIGKILL);
    nimbotest::ReapPeer(nPid_, 5000);
    nPid_ = -1;
  }
  if (nFd_ >= 0) close(nFd_);
  nFd_ = -1;
}

std::string CTerminal::Got(const std::string& strName, unsigned dwSession, int nMs) {
  // The closing bar keeps session 1 from matching session 12. A message without bodies yields "|",
  // distinct from "<nothing>" on a timeout.
  const std::string strHead = "got " + strName + "|" + std::to_string(dwSession) + "|";
  if (!cReader_.WaitFor(strHead, nMs)) return "<nothing>";
  return cReader_.RestOfLine();
}

// Hex keeps body bytes that are newlines or spaces from breaking up the command line.
void CTerminal::Push(const std::string& strName, const std::string& strBody, const std::string& strBytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string strHex;
  for (unsigned char c : strBytes) {
    strHex.push_back(kHex[c >> 4]);
    strHex.push_back(kHex[c & 15]);
  }
  Send("push " + strName + " " + strBody + " " + (strHex.empty() ? "-" : strHex));
}

void CTerminal::PushWrongType(const std::string& strName) { Send("wrong " + strName); }

void CTerminal::Send(const std::string& strLine) {
  const std::string l = strLine + "\n";
  if (nFd_ >= 0 && write(nFd_, l.data(), l.size()) < 0) ADD_FAILURE() << "the terminal is gone";
}

}  // namespace remoteterm
