// Helpers of the dispatch tests: service applications built on the instance
// base that record what reaches them, posting through the bus, log capture
// and a platform fixture with dispatch running. Offered to the tests of the
// libraries above through the target mtdispatch_testsupport.
#ifndef MTDISPATCH_TESTS_DISPATCH_TEST_UTIL_H
#define MTDISPATCH_TESTS_DISPATCH_TEST_UTIL_H

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdispatch/mtmsgbus.h"
#include "mtlog/mtlog.h"
#include "mtlog_lines.h"
#include "mtmsg/mtroutestr.h"
#include "nex/nex.h"
#include "nex/nextesting.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "node/node_listen.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace disptest {

using nimbotest::Eventually;
// Listen nodes on loopback and the nodes in use.
using nodetest::ListenLoopback;
using nodetest::NodesInUse;
using nodetest::WaitNewNode;

// A terminal message as a service saw it.
struct Got {
  std::string name;
  std::string session;
  std::vector<std::string> path;
  std::string text;  // value of a TString payload in body 0, if any
  u32 bodies = 0;
  u32 srcIid = 0;
  u32 srcNode = 0;
  u16 ins = 0;
};

class CSrvIns;
typedef std::function<void(CSrvIns* ins, CMtMsg* msg)> TOnMsg;

// One test service: what it got and what it does with a message.
struct Srv : nimbotest::NamedRecorder<Got> {
  nimbotest::Recorder<u16> events;  // platform events other than terminal messages
  TOnMsg onMsg;
};

inline Srv*& SrvSlot(u16 app) {
  static Srv* slots[NEX_MAX_APP + 1] = {};
  return slots[app];
}

class CSrvIns : public CAbstractIns {
 public:
  using CAbstractIns::MessageProc;
  BOOL32 MessageProc(CMtMsg* m, u32 src, u32 node) override {
    Srv* s = SrvSlot(GetAppID());
    if (s == nullptr) return TRUE;
    Got g;
    g.name = m->GetMsgId();
    g.session = m->GetSessionId();
    g.path = m->GetReqPath();
    g.bodies = m->GetBodyNum();
    if (auto* t = dynamic_cast<mt::TString*>(m->GetBody(0))) g.text = t->value();
    g.srcIid = src;
    g.srcNode = node;
    g.ins = GetInsId();
    // Recorded after the reaction, so a test that saw it sees what it did.
    if (s->onMsg) s->onMsg(this, m);
    s->Add(g);
    return TRUE;
  }
  BOOL32 MessageProc(CMessage* m) override {
    if (Srv* s = SrvSlot(GetAppID())) s->events.Add(m->event);
    return TRUE;
  }
  u32 Iid() const { return MAKEIID(GetAppID(), GetInsId()); }
};

typedef zTemplate<CSrvIns, 2, CAppNoData, 0> CSrvApp;

// A service application, created on construction; its instances run.
struct Service {
  u16 id;
  Srv srv;
  std::unique_ptr<CSrvApp> app{new CSrvApp};
  explicit Service(u16 appId) : id(appId) {
    SrvSlot(appId) = &srv;
    EXPECT_TRUE(CreateApp(app.get(), "testsrv", appId, 100, 1024, 0, 0));
    EXPECT_TRUE(Eventually([&] {
      return static_cast<CSrvIns*>(app->GetInstance(1))->m_emInsState.load() == MT_INS_STATE_RUNNING;
    }));
  }
  ~Service() {
    Stop();
    SrvSlot(id) = nullptr;
  }
  void Stop() {
    if (NexAppExists(id)) NexPost(MAKEIID(id, NEX_INS_DAEMON), NEX_QUIT);
    Eventually([&] { return !NexAppExists(id) && !app->m_bTaskRunning; });
  }
  u32 Iid(u16 ins = 1) const { return MAKEIID(id, ins); }
  std::string Session(u16 ins = 1, u32 node = 0) const {
    std::string s;
    MtMakeSessionStr(node, Iid(ins), s);
    return s;
  }
};

inline std::vector<u8> EncodeMsg(const CMtMsg& msg) {
  std::vector<u8> buf(MT_MSG_MAX_LEN);
  u16 len = MT_MSG_MAX_LEN;
  EXPECT_TRUE(msg.Encode(buf.data(), len));
  buf.resize(len);
  return buf;
}

// Posts a record to dispatch as if sent by srcIid (through node dstNode).
inline u32 PostToDispatch(const CMtMsg& msg, u32 srcIid, u32 dstNode = 0) {
  std::vector<u8> b = EncodeMsg(msg);
  return NexPost(MT_DISPATCH_IID, EV_MT_MSG, b.data(), static_cast<u16>(b.size()), dstNode, srcIid, 0);
}

inline u32 PostText(const std::string& name, const std::string& text, u32 srcIid,
                    const std::string& session = "", u32 dstNode = 0) {
  mt::TString t;
  t.set_value(text);
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.SetSessionId(session);
  msg.AddBody(&t);
  return PostToDispatch(msg, srcIid, dstNode);
}

inline u32 Subscribe(const std::vector<std::string>& names, u32 srcIid, u32 dstNode = 0,
                     const char* cmd = EV_MT_SUBSCRIBE_CMD) {
  mt::TSubsMsgID list;
  for (const std::string& n : names) list.add_msgid(n);
  CMtMsg msg;
  msg.SetMsgId(cmd);
  msg.AddBody(&list);
  return PostToDispatch(msg, srcIid, dstNode);
}

inline std::vector<TAppInsNode> Subscribers(const std::string& name) {
  std::vector<TAppInsNode> v;
  CMsgBus* bus = CMsgBus::GetInstance();
  if (bus != nullptr) bus->GetSubsUnit()->GetSubsList(name, v);
  return v;
}

inline bool WaitSubscribers(const std::string& name, size_t n) {
  return Eventually([&] { return Subscribers(name).size() == n; });
}

inline TMtDispatchStats Stats() {
  TMtDispatchStats s{};
  MtDispatchStatsGet(&s);
  return s;
}

// The dispatch task writes a record after its post, so a receiver can see a
// message before its record exists: with `want`, waits until that many are
// there (or the wait ends) and hands back what is there then.
inline std::vector<CMsgDispatchRecord::TItem> Records(u32 set, const std::string& name, size_t want = 0) {
  std::vector<CMsgDispatchRecord::TItem> out;
  auto read = [&] {
    out.clear();
    CMsgBus* bus = CMsgBus::GetInstance();
    if (bus == nullptr) return false;
    for (const auto& r : bus->GetDispRecord(set)->Snapshot())
      if (r.strName == name) out.push_back(r);
    return out.size() >= want;
  };
  if (!read() && want > 0) nimbotest::Eventually(read);
  return out;
}

// Returns once dispatch has handled everything posted to it before: a name
// nobody subscribed to goes through its queue behind them. True at once when
// dispatch does not run.
inline bool FlushDispatch(int ms = 5000) {
  if (!NexAppExists(MT_DISPATCH_APPID)) return true;
  const u32 before = Stats().dwNoSubscriber;
  if (PostText("Ev_MT_DispTestFlush_Ntf", "", MAKEIID(0, NEX_INS_ALIAS)) != 0) return false;
  return Eventually([&] { return Stats().dwNoSubscriber != before; }, ms);
}

// Starts dispatch on the running platform and waits until its instance
// runs; the layer every bus fixture above stands on. False when it did not.
inline bool StartDispatch() {
  if (!MtDispatchStart(nullptr)) return false;
  return Eventually([] {
    auto* ins = static_cast<CMtDispatchIns*>(MtDispatchApp().GetInstance(1));
    return ins->m_emInsState.load() == MT_INS_STATE_RUNNING;
  });
}

// Lines of the module loggers.
using mtlogtest::LogLines;

// The platform with dispatch running; records emptied, remote subscribers off.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMtMsgLib();
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    p.dwMaxNodes = 16;
    ASSERT_TRUE(NexInitEx(&p));
    ASSERT_TRUE(StartDispatch());
    mtsetdisprcount(0);
    MtDispatchSetRemoteSubsAllowed(FALSE);
  }
  void TearDown() override {
    EXPECT_TRUE(MtDispatchStop());
    NexQuit();
    MtDispatchSetRemoteSubsAllowed(FALSE);
    lcprintfoff();
  }
};

}  // namespace disptest

#endif  // MTDISPATCH_TESTS_DISPATCH_TEST_UTIL_H
