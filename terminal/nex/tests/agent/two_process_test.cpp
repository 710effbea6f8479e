// The agents in a process of their own, started by NexAgentStart on a
// platform that is not running yet; this process is the test tool on another
// node. The peer is this test program started again, running only the
// disabled peer test below. Fd 3 of the peer is one end of a socket pair:
// the peer writes its port line there, and the tool closes its end once it
// is done, so the peer never has to catch a node of the tool's in passing.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "agent/agent_tool.h"
#include "nimbotest/peer_process.h"
#include "nimbotest/text_client.h"

namespace agenttest {
namespace {

const char kPeerEnv[] = "NEX_AGENT_PEER";
constexpr int kPortFd = 3;

pid_t SpawnPeer(int portWriteFd) {
  return nimbotest::SpawnSelf("nex_agent_peer", "AgentPeer.DISABLED_Run", kPeerEnv, "1", portWriteFd,
                              kPortFd);
}

// The port line of the peer, 0 when none came in time.
u16 ReadPort(int fd, int timeoutMs) {
  nimbotest::TextReader reader(fd);
  const std::string text = reader.RestOfLine(timeoutMs);
  if (text.size() > 16) return 0;
  long port = strtol(text.c_str(), nullptr, 10);
  return port > 0 && port <= 0xFFFF ? static_cast<u16>(port) : 0;
}

using nimbotest::ReapPeer;

TEST(AgentTwoProcess, ToolDrivesTheAgentsOfAnotherProcess) {
  TNexInitParam p;
  NexInitParamSetDefault(&p);
  p.dwMaxNodes = 8;
  ASSERT_TRUE(NexInitEx(&p));
  int fds[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
  pid_t pid = SpawnPeer(fds[1]);
  close(fds[1]);
  // Closed on every way out, so the peer always learns the tool is done.
  std::unique_ptr<int, void (*)(int*)> done(&fds[0], [](int* fd) { close(*fd); });
  ASSERT_GT(pid, 0);
  u16 port = ReadPort(fds[0], 20000);
  Tool tool{port != 0 ? LoopbackConnect(port) : 0};
  if (tool.node == 0) {
    ReapPeer(pid, 1);
    NexQuit();
    FAIL() << "no agents to talk to (port " << port << ")";
  }

  Bytes id = tool.Prepare(MAKEIID(kClt, 4), NEX_AGENT_TEST_COMM);
  ASSERT_EQ(28u, id.size());
  EXPECT_EQ(MAKEIID(kClt, 4), Get32(id, 0));
  EXPECT_EQ(Alias("cltInst4"), std::string(id.begin() + 5, id.begin() + 5 + id[4]));

  // The sender reaches the receiver through a node of its own to the
  // agents' listener; synchronous modes, so every message is handled before
  // the parameters' answer comes back. A pair of instances per mode: the end
  // of a test travels on the sender's node and may come after our results.
  const struct {
    u8 mode;
    u16 ins;
    const char* alias;
  } rows[] = {{6, 4, "svrInst4"}, {2, 5, "svrInst5"}, {7, 6, "svrInst6"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << int(r.mode));
    const u32 rcvIid = MAKEIID(kSvr, r.ins);
    const u32 sndIid = MAKEIID(kClt, r.ins);
    CommPlan s;
    s.dstIid = rcvIid;
    s.alias = Alias(r.alias);
    s.svrIp = INADDR_LOOPBACK;
    s.svrPort = port;
    s.mode = r.mode;
    s.perBatch = 8;
    s.minLen = 200;
    s.maxLen = 203;
    s.dataLen = 203;
    tool.Prepare(rcvIid, NEX_AGENT_TEST_COMM);
    tool.Prepare(sndIid, NEX_AGENT_TEST_COMM);
    ASSERT_EQ(0u, tool.Send(rcvIid, NEX_AGENT_EV_PARAM, CommParam(s)));
    s.role = 1;
    ASSERT_EQ(0u, tool.Send(sndIid, NEX_AGENT_EV_PARAM, CommParam(s)));
    std::vector<u32> snd = tool.Results(sndIid, NEX_AGENT_TEST_COMM);
    std::vector<u32> rcv = tool.Results(rcvIid, NEX_AGENT_TEST_COMM);
    ASSERT_EQ(11u, snd.size());
    ASSERT_EQ(11u, rcv.size());
    const u32 bytes = 2 * (200 + 201 + 202 + 203);
    EXPECT_EQ(1u, snd[kBatches]);
    EXPECT_EQ(8u, snd[kTried]);
    EXPECT_EQ(8u, snd[kAccepted]);
    EXPECT_EQ(bytes, snd[kBytesAccepted]);
    EXPECT_EQ(8u, rcv[kRecv]);
    EXPECT_EQ(bytes, rcv[kBytesRecv]);
    EXPECT_EQ(0u, rcv[kLenErr]);
    EXPECT_EQ(0u, rcv[kContentErr]);
  }

  // The log task counts the lines a little later; asking again is harmless.
  tool.Prepare(MAKEIID(kSvr, 9), NEX_AGENT_TEST_LOG);
  ASSERT_EQ(0u, tool.Send(MAKEIID(kSvr, 9), NEX_AGENT_EV_PARAM, LogParam(1, 1, 2, 3, 3)));
  EXPECT_TRUE(
      Eventually([&] { return tool.Results(MAKEIID(kSvr, 9), NEX_AGENT_TEST_LOG)[0] == 1; }));

  // The peer ends once the tool is done and its last node has gone.
  EXPECT_TRUE(NexDisconnectTcpNode(tool.node));
  done.reset();
  EXPECT_EQ(0, ReapPeer(pid, 30000));
  NexQuit();
}

// The agents' side; runs only when started by the test above.
TEST(AgentPeer, DISABLED_Run) {
  if (getenv(kPeerEnv) == nullptr) GTEST_SKIP();
  ASSERT_FALSE(IsNexInitd());
  u32 port = NexAgentStart(0);
  EXPECT_TRUE(IsNexInitd());
  std::string line = std::to_string(port) + "\n";
  EXPECT_EQ(static_cast<ssize_t>(line.size()), write(kPortFd, line.data(), line.size()));
  ASSERT_NE(0u, port);
  EXPECT_TRUE(nimbotest::TextReader(kPortFd).WaitClosed(60000));
  close(kPortFd);
  EXPECT_TRUE(Eventually([] { return NodesInUse() == 0; }, 30000));
  NexQuit();
}

}  // namespace
}  // namespace agenttest
