// The test tool's side of the agent exchange: builds the parameter contents
// byte by byte (its own encoder, big-endian fields) and talks to the agents
// over a node with synchronous sends.
#ifndef NEX_TESTS_AGENT_AGENT_TOOL_H
#define NEX_TESTS_AGENT_AGENT_TOOL_H

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "nex/nex.h"
#include "nex/nexagent.h"
#include "nimbotest/eventually.h"
#include "node/node_listen.h"

namespace agenttest {

using Bytes = std::vector<u8>;

constexpr u16 kSvr = NEX_AGENT_SERVER_APPID;
constexpr u16 kClt = NEX_AGENT_CLIENT_APPID;

inline void Put8(Bytes& b, u8 v) { b.push_back(v); }
inline void Put16(Bytes& b, u16 v) {
  b.push_back(static_cast<u8>(v >> 8));
  b.push_back(static_cast<u8>(v));
}
inline void Put32(Bytes& b, u32 v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<u8>(v >> s));
}
inline u32 Get32(const Bytes& b, size_t off) {
  if (b.size() < off + 4) return 0xDEADBEEF;
  return u32(b[off]) << 24 | u32(b[off + 1]) << 16 | u32(b[off + 2]) << 8 | b[off + 3];
}
inline std::vector<u32> Words(const Bytes& b) {
  std::vector<u32> w;
  for (size_t off = 0; off + 4 <= b.size(); off += 4) w.push_back(Get32(b, off));
  return w;
}
inline Bytes Kind(u32 kind) {
  Bytes b;
  Put32(b, kind);
  return b;
}
// An alias as the agents store it: the text and its terminating zero.
inline std::string Alias(const char* text) { return std::string(text, strlen(text) + 1); }

struct CommPlan {
  u32 dstIid = 0;
  std::string alias;
  u32 role = 0;
  u32 svrIp = 0;  // host order here, written big-endian
  u16 svrPort = 0;
  u8 mode = 4;
  u32 batches = 1;
  u16 intervalMs = 0;
  u16 perBatch = 1;
  u16 minLen = 0;
  u16 maxLen = 0;
  u32 checkLen = 1;
  u32 checkContent = 1;
  u16 dataLen = 0;
};

inline Bytes CommParam(const CommPlan& s) {
  Bytes b;
  Put32(b, NEX_AGENT_TEST_COMM);
  Put32(b, s.dstIid);
  Put8(b, static_cast<u8>(s.alias.size()));
  for (size_t i = 0; i < 23; i++) Put8(b, i < s.alias.size() ? static_cast<u8>(s.alias[i]) : 0);
  Put32(b, s.role);     // 32
  Put32(b, s.svrIp);    // 36
  Put16(b, s.svrPort);  // 40
  Put8(b, s.mode);      // 42
  Put8(b, 0);
  Put32(b, s.batches);       // 44
  Put16(b, s.intervalMs);    // 48
  Put16(b, s.perBatch);      // 50
  Put16(b, s.minLen);        // 52
  Put16(b, s.maxLen);        // 54
  Put32(b, s.checkLen);      // 56
  Put32(b, s.checkContent);  // 60
  Put16(b, s.dataLen);       // 64
  Put16(b, 0);
  return b;
}

// The mode is written in this host's own order, as the agents read it.
inline Bytes TimerParam(u32 number, u32 mode, u32 intervalMs, const u16 date[6] = nullptr) {
  Bytes b;
  Put32(b, NEX_AGENT_TEST_TIMER);
  Put32(b, number);
  u8 m[4];
  memcpy(m, &mode, 4);
  b.insert(b.end(), m, m + 4);
  Put32(b, intervalMs);
  for (int i = 0; i < 6; i++) Put16(b, date != nullptr ? date[i] : 0);
  return b;
}

inline Bytes LogParam(u8 target, u8 scope, u32 lines, u8 setLevel, u8 lineLevel, u8 maxSize = 4,
                      u32 maxFiles = 2) {
  Bytes b;
  Put32(b, NEX_AGENT_TEST_LOG);
  Put8(b, target);   // 4
  Put8(b, maxSize);  // 5
  Put16(b, 0);
  Put32(b, maxFiles);  // 8
  Put8(b, scope);      // 12
  Put8(b, 0);
  Put16(b, 0);
  Put32(b, lines);     // 16
  Put8(b, setLevel);   // 20
  Put8(b, lineLevel);  // 21
  Put16(b, 0);
  return b;
}

using nimbotest::Eventually;

inline u32 NodesInUse() { return static_cast<u32>(nodetest::NodesInUse().size()); }

inline u32 LoopbackConnect(u16 port) {
  return NexConnectTcpNode(htonl(INADDR_LOOPBACK), port, 0, 3, 2000, nullptr, 0);
}

// The tool on one node.
struct Tool {
  u32 node = 0;

  // A synchronous send; rc as NexSend gives it. Without a reply buffer an
  // empty reply is success (0) and any other is 4; with one, an empty reply is 9.
  u32 Send(u32 iid, u16 event, const Bytes& content, Bytes* reply = nullptr) const {
    u8 buf[512] = {};
    u16 len = 0;
    u32 rc =
        NexSend(iid, event, content.empty() ? nullptr : content.data(),
                static_cast<u16>(content.size()), node, MAKEIID(0, NEX_INS_ALIAS), 0,
                reply != nullptr ? buf : nullptr, reply != nullptr ? sizeof(buf) : 0, &len, 10000);
    if (reply != nullptr) reply->assign(buf, buf + len);
    return rc;
  }
  u32 Post(u32 iid, u16 event, const Bytes& content) const {
    return NexPost(iid, event, content.empty() ? nullptr : content.data(),
                   static_cast<u16>(content.size()), node, MAKEIID(0, NEX_INS_ALIAS), 0);
  }
  Bytes Prepare(u32 iid, u32 kind) const {
    Bytes reply;
    EXPECT_EQ(0u, Send(iid, NEX_AGENT_EV_PREPARE, Kind(kind), &reply));
    return reply;
  }
  std::vector<u32> Results(u32 iid, u32 kind) const {
    Bytes reply;
    EXPECT_EQ(0u, Send(iid, NEX_AGENT_EV_RESULT, Kind(kind), &reply));
    return Words(reply);
  }
};

// Indexes of the communication results.
enum CommResult {
  kBatches = 0,
  kTried,
  kAccepted,
  kTimeouts,
  kBytesAccepted,
  kSendMs,
  kRecv,
  kBytesRecv,
  kLenErr,
  kContentErr,
  kRecvMs,
};

}  // namespace agenttest

#endif  // NEX_TESTS_AGENT_AGENT_TOOL_H
