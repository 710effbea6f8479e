// Shared helpers of the node tests: a platform fixture, a recording app, the
// independent wire client (node/node_wire_client.h) and waiting helpers.
#ifndef NEX_TESTS_NODE_NODE_TEST_UTIL_H
#define NEX_TESTS_NODE_NODE_TEST_UTIL_H

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nex/nex.h"
#include "nexpost/nexpostint.h"
#include "nimbotest/eventually.h"
#include "nimbotest/loopback.h"
#include "nimbotest/recorder.h"
#include "node/node_listen.h"
#include "node/node_wire_client.h"

namespace nodetest {

// The disconnect counters are written by the post daemon under the pool lock.
inline u32 DiscReasonCount(int reason) {
  CNodePool& pool = NexNodePool();
  std::lock_guard<std::mutex> guard(pool.m_lock);
  return pool.m_awDiscReason[reason];
}

constexpr u16 kRecApp = 200;
constexpr u32 kRecIid = MAKEIID(kRecApp, 1);
constexpr u16 kEvData = 4000;      // recorded only
constexpr u16 kEvEchoBack = 4001;  // recorded, then posted back with kEvEchoReply
constexpr u16 kEvEchoReply = 4002;
constexpr u16 kEvDoSend = 4003;     // the instance sends its content synchronously to the sender
constexpr u16 kEvSendResult = 4004; // result of kEvDoSend: rc byte, then the reply
constexpr u16 kEvSyncTarget = 4005; // the event of that synchronous send

using nimbotest::Eventually;

// ---- Recording app -------------------------------------------------------------

struct Rec {
  u16 type = 0;
  u16 event = 0;
  u32 srcid = 0;
  u32 dstid = 0;
  u32 node = 0;  // srcnode of a message, the node of a raw frame
  u16 ins = 0;
  Bytes content;
  Bytes alias;
};

using Recorder = nimbotest::Recorder<Rec>;

inline Recorder& Recs() {
  static Recorder* r = new Recorder;
  return *r;
}

class CRecIns : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override {
    Rec r;
    r.type = msg->type;
    r.event = msg->event;
    r.srcid = msg->srcid;
    r.dstid = msg->dstid;
    r.node = msg->srcnode;
    r.ins = GetInsId();
    if (msg->content && msg->length) r.content.assign(msg->content, msg->content + msg->length);
    if (msg->dstalias && msg->dstaliaslen)
      r.alias.assign(msg->dstalias, msg->dstalias + msg->dstaliaslen);
    if (msg->type == NEX_MSGTYPE_SYNC || msg->type == NEX_MSGTYPE_GSYNC) {
      if (msg->length) SetSyncAck(msg->content, msg->length);
    } else if (msg->event == kEvEchoBack) {
      post(msg->srcid, kEvEchoReply, msg->content, msg->length, msg->srcnode);
    } else if (msg->event == kEvDoSend) {
      u8 reply[64] = {};
      u16 len = 0;
      // A safety bound only: the answer comes at once unless the machine is busy.
      u32 rc = send(msg->srcid, kEvSyncTarget, msg->content, msg->length, msg->srcnode, reply,
                    sizeof(reply), &len, 30000);
      Bytes out;
      out.push_back(static_cast<u8>(rc));
      out.insert(out.end(), reply, reply + len);
      post(msg->srcid, kEvSendResult, out.data(), static_cast<u16>(out.size()), msg->srcnode);
    }
    Recs().Add(std::move(r));
  }
};

typedef zTemplate<CRecIns, 4, CAppNoData, 8> CRecApp;

inline CRecApp& RecApp() {
  static CRecApp* app = new CRecApp;
  return *app;
}

inline void RawCb(void*, u32 node, const u8* content, u32 length) {
  Rec r;
  r.type = NEX_MSGTYPE_RAW;
  r.node = node;
  if (content && length) r.content.assign(content, content + length);
  Recs().Add(std::move(r));
}

// ---- Log capture ------------------------------------------------------------------

struct LogCapture {
  nimbotest::Recorder<std::string> lines;
  static void Hook(const char* line, void* ctx) { static_cast<LogCapture*>(ctx)->lines.Add(line); }
  LogCapture() { NexNodeLogHookSet(&Hook, this); }
  ~LogCapture() { NexNodeLogHookSet(nullptr, nullptr); }
  bool Has(const std::string& part) { return lines.CountIf(nimbotest::Contains(part)) != 0; }
  bool WaitFor(const std::string& part, int timeoutMs = 5000) {
    return lines.WaitMatch(nimbotest::Contains(part), nullptr, timeoutMs);
  }
  std::string All() {
    std::string s;
    for (auto& l : lines.Snapshot()) s += l;
    return s;
  }

};

// ---- Platform fixture ---------------------------------------------------------------

class NodePlatformTest : public ::testing::Test {
 protected:
  static constexpr u32 kMaxNodes = 8;

  void SetUp() override {
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    p.dwMaxNodes = kMaxNodes;
    ASSERT_TRUE(NexInitEx(&p));
    Recs().Clear();
    ASSERT_EQ(0u, RecApp().CreateApp("NodeRec", kRecApp, 100, 256, 0));
    RecApp().SetRawCallback(&RawCb, nullptr);
  }
  void TearDown() override {
    NexSockPeerUidLookupSet(nullptr);
    NexQuit();
  }
};

}  // namespace nodetest

#endif  // NEX_TESTS_NODE_NODE_TEST_UTIL_H
