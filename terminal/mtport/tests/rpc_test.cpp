// The allocator's XML-RPC methods through a real XML-RPC client.
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "mtlog_lines.h"
#include "mtport/mtport.h"
#include "mtport/mtportrpc.h"
#include "mtxmlrpc/mtrpcserver.h"
#include "nex/nexvos.h"
#include "nimbotest/eventually.h"
#include "port.pb.h"
#include "port_util.h"
#include "rpc_test_util.h"
#include "structcfg.pb.h"
#include "xmlrpcpp/XmlRpcClient.h"

namespace {

// The length is passed along with the pointer, so zero bytes inside the serialized message
// survive. This constructor makes a binary value, which travels as base64.
XmlRpc::XmlRpcValue Base64Of(const google::protobuf::MessageLite& m) {
  std::string bytes = m.SerializeAsString();
  return XmlRpc::XmlRpcValue(bytes.data(), static_cast<int>(bytes.size()));
}

// The type is checked before the conversion to BinaryData, so an answer of another type gives
// false here instead of failing inside the conversion.
template <typename Msg>
bool ParseBase64(const XmlRpc::XmlRpcValue& v, Msg* m) {
  if (v.getType() != XmlRpc::XmlRpcValue::TypeBase64) return false;
  const XmlRpc::XmlRpcValue::BinaryData& d = v;
  return m->ParseFromArray(d.data(), static_cast<int>(d.size()));
}

// Every port some socket of the machine holds, TCP or UDP, IPv4 or IPv6.
std::unique_ptr<TMtPortSet> MachinePorts() {
  // All four tables are read into the same set, so the result is their union; Clear makes sure
  // that it starts empty.
  std::unique_ptr<TMtPortSet> s(new TMtPortSet());
  s->Clear();
  for (const char* t : {"tcp", "tcp6", "udp", "udp6"}) MtReadPortTable(t, s.get());
  return s;
}

// Gives each test a running server on its own port and a client connected to it by number. The
// allocator's singleton lives in the same process, so tests can compare what the client was told
// with what the allocator recorded.
class PortRpc : public testing::Test {
 protected:
  void SetUp() override {
    // A base below the system's ephemeral range, apart for parallel runs.
    base_ = static_cast<u16>(20000 + (getpid() % 100) * 100);
    // A process id ending in 45 gives TCP base 24500 and UDP base 29500. The gap of 5000 keeps the
    // two searches apart.
    mtPortSetBasePort(0, base_, static_cast<u16>(base_ + 5000));
    u16 port = 0;
    ASSERT_TRUE(MtPortRpcServerStart(&port));
    port_ = port;
    client_.reset(new XmlRpc::XmlRpcClient("127.0.0.1", port_));
  }
  // The client goes first, so its connection is closed before the server stops.
  void TearDown() override {
    client_.reset();
    MtPortRpcServerStop();
  }
  // One call with one parameter (none when param is invalid).
  XmlRpc::XmlRpcValue Call(const char* method, const XmlRpc::XmlRpcValue& param) {
    XmlRpc::XmlRpcValue params;
    // Indexing turns params into an array. Without a valid param it stays invalid, and the request
    // carries no parameters.
    if (param.valid()) params[0] = param;
    XmlRpc::XmlRpcValue result;
    // execute also returns true when the server answered with a fault, hence the separate isFault
    // check. Both are non-fatal, so the caller still gets a result to examine.
    EXPECT_TRUE(client_->execute(method, params, result)) << method;
    EXPECT_FALSE(client_->isFault()) << method;
    return result;
  }
  u16 base_ = 0;
  u16 port_ = 0;
  std::unique_ptr<XmlRpc::XmlRpcClient> client_;
};

TEST_F(PortRpc, AllocFreePortGivesPairsThatNoSocketHolds) {
  for (bool tcp : {true, false}) {
    mt::TMTPortPairAllocReqInfo req;
    req.set_is_tcp_port(tcp);
    req.set_port_pair_num(4);
    req.set_describe("rpc");
    XmlRpc::XmlRpcValue result = Call("AllocFreePort", Base64Of(req));
    // A successful answer is an array of two: the code 0, then the response message as base64.
    ASSERT_EQ(result.getType(), XmlRpc::XmlRpcValue::TypeArray);
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(static_cast<int>(result[0]), 0);
    mt::TMTPortPairAllocRspInfo rsp;
    ASSERT_TRUE(ParseBase64(result[1], &rsp));
    EXPECT_TRUE(rsp.is_ok());
    ASSERT_EQ(rsp.port_pair_size(), 4);
    const auto used = MachinePorts();
    for (const auto& p : rsp.port_pair()) {
      EXPECT_EQ(p.port_two(), p.port_one() + 1);
      EXPECT_EQ(p.describe(), "rpc");
      for (u32 port : {p.port_one(), p.port_two()}) {
        EXPECT_FALSE(used->Test(static_cast<u16>(port))) << port;
        // TCP and UDP have separate port spaces, so both sockets can hold the same number at once.
        // Both must open, whichever protocol was requested.
        TestSocket t(SOCK_STREAM, "127.0.0.1", static_cast<u16>(port));
        TestSocket u(SOCK_DGRAM, "127.0.0.1", static_cast<u16>(port));
        EXPECT_TRUE(t.ok() && u.ok()) << port;
      }
      EXPECT_TRUE(CMtPortMgr::GetInstance()->IsRecordedPort(static_cast<u16>(p.port_one())));
    }
    // The response of the allocation is itself the request that frees it. The ports stay recorded
    // until this call.
    XmlRpc::XmlRpcValue freed = Call("FreeUsedPort", Base64Of(rsp));
    EXPECT_EQ(freed.getType(), XmlRpc::XmlRpcValue::TypeString);
    for (const auto& p : rsp.port_pair()) {
      EXPECT_FALSE(CMtPortMgr::GetInstance()->IsRecordedPort(static_cast<u16>(p.port_one())));
    }
  }
}

// The end port is inclusive: ten ports from 25000 would end at 25009. The port at offset 5 is
// checked in the allocator to show that the inside of the run is recorded and released too, not
// just its borders.
TEST_F(PortRpc, AllocFreePortSectionGivesAFreeEvenRun) {
  mt::TMTPortRangeAllocReqInfo req;
  req.set_is_tcp_port(false);
  req.set_port_num(10);
  req.set_is_from_even_bgning(true);
  XmlRpc::XmlRpcValue result = Call("AllocFreePortSection", Base64Of(req));
  ASSERT_EQ(result.size(), 2);
  EXPECT_EQ(static_cast<int>(result[0]), 0);
  mt::TMTPortRangeAllocRspInfo rsp;
  ASSERT_TRUE(ParseBase64(result[1], &rsp));
  EXPECT_TRUE(rsp.is_ok());
  EXPECT_EQ(rsp.end_port(), rsp.start_port() + 9);
  EXPECT_EQ(rsp.start_port() % 2, 0u);
  const auto used = MachinePorts();
  for (u32 p = rsp.start_port(); p <= rsp.end_port(); p++) {
    EXPECT_FALSE(used->Test(static_cast<u16>(p))) << p;
    TestSocket u(SOCK_DGRAM, "127.0.0.1", static_cast<u16>(p));
    EXPECT_TRUE(u.ok()) << p;
  }
  EXPECT_TRUE(CMtPortMgr::GetInstance()->IsRecordedPort(static_cast<u16>(rsp.start_port() + 5)));
  Call("FreeUsedPortSection", Base64Of(rsp));
  EXPECT_FALSE(CMtPortMgr::GetInstance()->IsRecordedPort(static_cast<u16>(rsp.start_port() + 5)));
}

// Covers counts beyond the limits, bytes that do not parse, an oversized message, wrong value
// types and a missing parameter. All of them must be answered normally, with a code and no fault,
// because Call expects no fault.
TEST_F(PortRpc, BadRequestsAreRefusedWithCodeOne) {
  mt::TMTPortPairAllocReqInfo tooMany;
  tooMany.set_port_pair_num(51);
  mt::TMTPortRangeAllocReqInfo tooLong;
  tooLong.set_port_num(100);
  // Each 0xFF byte announces that another byte follows, so the first number of the message never
  // ends and parsing fails.
  char garbage[] = "\xFF\xFF\xFF\xFF";
  // In contrast to the four bytes above, this is well-formed wire data, a field and its value
  // 20000 times over; its length is what stands out.
  std::string big(40000, '\x08');
  const std::vector<std::pair<const char*, XmlRpc::XmlRpcValue>> calls = {
      {"AllocFreePort", Base64Of(tooMany)},
      {"AllocFreePortSection", Base64Of(tooLong)},
      {"AllocFreePort", XmlRpc::XmlRpcValue(garbage, 4)},
      {"AllocFreePort", XmlRpc::XmlRpcValue(big.data(), static_cast<int>(big.size()))},
      {"AllocFreePort", XmlRpc::XmlRpcValue(42)},
      {"AllocFreePortSection", XmlRpc::XmlRpcValue("text")},
      {"AllocFreePort", XmlRpc::XmlRpcValue()},  // no parameter: an empty request
  };
  for (const auto& c : calls) {
    XmlRpc::XmlRpcValue result = Call(c.first, c.second);
    ASSERT_EQ(result.getType(), XmlRpc::XmlRpcValue::TypeArray) << c.first;
    // A refusal holds the code alone. Callers must not read element 1 before they have checked
    // element 0.
    ASSERT_EQ(result.size(), 1) << c.first;
    EXPECT_EQ(static_cast<int>(result[0]), 1) << c.first;
  }
  // The free methods take bad input without harm.
  EXPECT_EQ(Call("FreeUsedPort", XmlRpc::XmlRpcValue(garbage, 4)).getType(), XmlRpc::XmlRpcValue::TypeString);
  EXPECT_EQ(Call("FreeUsedPortSection", XmlRpc::XmlRpcValue(7)).getType(), XmlRpc::XmlRpcValue::TypeString);
}

TEST_F(PortRpc, RequestsOutsideTheLimitsGetDefinedAnswersAndTheServerGoesOn) {
  mtlogtest::LogLines log;
  mt::TMTPortPairAllocReqInfo req;
  req.set_port_pair_num(1);
  const std::string reqXml =
      "<param>" + Base64Of(req).toXml() + "</param>";
  // One valid request, sent again after each bad one to show that the server still works.
  const std::string alloc = rpctest::CallXml("AllocFreePort", reqXml);
  // Grows by whole parameters until it passes the limit, so the XML stays well formed and size is
  // the reason for the refusal.
  std::string fat;
  while (fat.size() <= MTRPC_BODY_MAX) fat += reqXml;
  const struct {
    const char* what;
    std::string request;
    std::string answer;  // the start of the answer, or a part of it
  } rows[] = {
      {"nested multicall", rpctest::Post(rpctest::NestedMulticall(0)), "unknown method"},
      {"3000 arrays", rpctest::Post(rpctest::CallXml("AllocFreePort", rpctest::NestedParam(3000, 'a', false))),
       "nested too deeply"},
      {"3000 arrays and structs", rpctest::Post(rpctest::CallXml("AllocFreePort", rpctest::NestedParam(3000, 'm', false))),
       "nested too deeply"},
      {"body over 64 KiB", rpctest::Post(rpctest::CallXml("AllocFreePort", fat)), "HTTP/1.1 413 "},
      {"origin", rpctest::Post(alloc, "Origin: http://page.example\r\n"), "HTTP/1.1 403 "},
      {"referer", rpctest::Post(alloc, "Referer: http://page.example/\r\n"), "HTTP/1.1 403 "},
      {"foreign host", rpctest::PostNoHost(alloc, "Host: rebind.example:8000\r\n"), "HTTP/1.1 403 "},
      {"not xml", rpctest::Post("\xff\xfe<"), "<fault>"},
  };
  for (const auto& r : rows) {
    const std::string got = rpctest::Exchange(port_, r.request);
    // An expected status line must open the reply, while other texts may stand anywhere in it,
    // since they come inside an XML-RPC body.
    if (r.answer.rfind("HTTP/", 0) == 0) {
      EXPECT_EQ(got.rfind(r.answer, 0), 0u) << r.what << ": " << got.substr(0, 200);
    } else {
      EXPECT_NE(got.find(r.answer), std::string::npos) << r.what << ": " << got.substr(0, 300);
    }
    // Still serving, with the allocator's answers.
    const std::string ok = rpctest::Exchange(port_, rpctest::Post(alloc));
    ASSERT_NE(ok.find("<base64>"), std::string::npos) << "after " << r.what << ": " << ok.substr(0, 300);
  }
  EXPECT_TRUE(log.Has("[RpcServer]method system.multicall is not served"));

  // 100 idle connections beyond the cap are closed at once; the held ones
  // leave room again when they go.
  std::vector<int> held;
  // Fills the server up to its connection cap.
  for (u32 i = 0; i < MTRPC_CONNS_DEFAULT; i++) held.push_back(nimbotest::TcpConnect(port_));
  // A connect can succeed before the server has counted the connection. Waiting until one extra
  // connection gets closed makes sure that the cap is reached before the loop below relies on it.
  ASSERT_TRUE(nimbotest::Eventually([&] {
    const int fd = nimbotest::TcpConnect(port_);
    const bool closed = fd >= 0 && rpctest::ClosedWithin(fd, 200);
    if (fd >= 0) close(fd);
    return closed;
  }));
  for (int i = 0; i < 100; i++) {
    const int fd = nimbotest::TcpConnect(port_);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(rpctest::ClosedWithin(fd, 2000)) << i;
    close(fd);
  }
  for (int fd : held) close(fd);
  // The server notices the closed connections with some delay, so the request is repeated until
  // one is served.
  EXPECT_TRUE(nimbotest::Eventually(
      [&] { return rpctest::Exchange(port_, rpctest::Post(alloc), 500).find("<base64>") != std::string::npos; }));

  // A peer of another user is refused.
  static const u32 kOther = static_cast<u32>(geteuid()) + 1;
  NexSockPeerUidLookupSet([](int, u32* uid) -> BOOL32 {
    *uid = kOther;
    return TRUE;
  });
  // The refusal comes without any HTTP reply: the exchange yields no bytes.
  EXPECT_EQ(rpctest::Exchange(port_, rpctest::Post(alloc)), "");
  // The lookup is shared by the whole process, so it must be cleared before other tests connect.
  NexSockPeerUidLookupSet(nullptr);
  EXPECT_TRUE(log.Has("[RpcServer]connection of another user (uid " + std::to_string(kOther) + ") refused"));
}

TEST_F(PortRpc, AlsoServesTheSwitchMethods) {
  XmlRpc::XmlRpcValue params;
  for (int i = 0; i < 6; i++) params[i] = i;
  XmlRpc::XmlRpcValue result;
  ASSERT_TRUE(client_->execute("AddSwitch", params, result));
  EXPECT_FALSE(client_->isFault());
  EXPECT_EQ(static_cast<int>(result), 1);
  // execute still returns true for the text parameter, as a fault is an answer too; isFault tells
  // the two cases apart.
  params[2] = "text";
  ASSERT_TRUE(client_->execute("AddSwitch", params, result));
  EXPECT_TRUE(client_->isFault());
}

// Addresses of this machine other than loopback, as text.
std::vector<std::string> OtherAddresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  // On failure the list is empty, which the caller treats like a machine with loopback alone and
  // skips the rest.
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    // getifaddrs lists interfaces without an address as well, with a null ifa_addr.
    if (a->ifa_addr == nullptr || (a->ifa_flags & IFF_LOOPBACK)) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (a->ifa_addr->sa_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof(text));
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      auto* a6 = reinterpret_cast<sockaddr_in6*>(a->ifa_addr);
      // A link-local address needs its interface to be reachable, which the plain text does not
      // carry.
      if (IN6_IS_ADDR_LINKLOCAL(&a6->sin6_addr)) continue;
      inet_ntop(AF_INET6, &a6->sin6_addr, text, sizeof(text));
    } else {
      continue;
    }
    out.push_back(text);
  }
  freeifaddrs(list);
  return out;
}

TEST_F(PortRpc, ListensOnLoopbackOnly) {
  EXPECT_TRUE(ConnectTcp("127.0.0.1", port_));
  // The listening entry of the system table carries 127.0.0.1.
  FILE* f = fopen("/proc/net/tcp", "r");
  ASSERT_NE(f, nullptr);
  char line[512];
  char want[64];
  snprintf(want, sizeof(want), ": 0100007F:%04X 00000000:0000 0A", port_);
  bool seen = false;
  while (fgets(line, sizeof(line), f) != nullptr) seen = seen || strstr(line, want) != nullptr;
  fclose(f);
  EXPECT_TRUE(seen) << want;

  const auto others = OtherAddresses();
  if (others.empty()) GTEST_SKIP() << "the machine has no address besides loopback";
  for (const auto& ip : others) EXPECT_FALSE(ConnectTcp(ip.c_str(), port_)) << ip;
  EXPECT_FALSE(ConnectTcp("::1", port_));
}

TEST_F(PortRpc, IntrospectionRestartAndStop) {
  XmlRpc::XmlRpcValue none;
  XmlRpc::XmlRpcValue names;
  ASSERT_TRUE(client_->execute("system.listMethods", none, names));
  std::string all;
  // The blank after each name matters in the search below: without it, FreeUsedPort would also be
  // found inside FreeUsedPortSection.
  for (int i = 0; i < names.size(); i++) all += std::string(names[i]) + " ";
  for (const char* m : {"AllocFreePort", "FreeUsedPort", "AllocFreePortSection", "FreeUsedPortSection"}) {
    EXPECT_NE(all.find(std::string(m) + " "), std::string::npos) << all;
  }
  u16 again = 0;
  // Starting a running server changes nothing and reports the port in use.
  ASSERT_TRUE(MtPortRpcServerStart(&again));
  EXPECT_EQ(again, port_);  // already running

  MtPortRpcServerStop();
  EXPECT_FALSE(ConnectTcp("127.0.0.1", port_));
  // A busy first port: the next attempts step up from it.
  TestSocket busy(SOCK_STREAM, "127.0.0.1", 0, true);
  ASSERT_TRUE(busy.ok());
  // The port argument works both ways: it goes in as the first port to try and comes back as the
  // one that was bound.
  u16 port = busy.port();
  ASSERT_TRUE(MtPortRpcServerStart(&port));
  EXPECT_GT(port, busy.port());
  EXPECT_LT(port, busy.port() + 1000);
  EXPECT_TRUE(ConnectTcp("127.0.0.1", port));
}

}  // namespace
