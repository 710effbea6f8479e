// The store's server through real XML-RPC clients and raw HTTP requests.
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <string>
#include <vector>

#include "dss_test_util.h"
#include "nex/nexclock.h"
#include "structbase.pb.h"
#include "xmlrpcpp/XmlRpcClient.h"
#include "xmlrpcpp/XmlRpcValue.h"

namespace {

using dsstest::CallXml;
using dsstest::Post;
using XmlRpc::XmlRpcValue;

// The pointer and length form makes a base64 value, where a std::string would make a text one. The
// explicit length keeps zero bytes inside the value.
XmlRpcValue Bytes(const std::string& s) { return XmlRpcValue(const_cast<char*>(s.data()), static_cast<int>(s.size())); }

// A value of another type gives a marker text, so a wrong reply shows up as a failed comparison
// and not as an exception from the conversion.
std::string AsText(const XmlRpcValue& v) {
  if (v.getType() != XmlRpcValue::TypeBase64) return "<not base64>";
  const XmlRpcValue::BinaryData& d = v;
  return std::string(d.begin(), d.end());
}

// One parameter for a hand-written request body; toXml supplies the value element around the
// base64 text.
std::string Base64Param(const std::string& raw) {
  XmlRpcValue v = Bytes(raw);
  return "<param>" + v.toXml() + "</param>";
}

// Pairs the running store with one XML-RPC client per test. Set and Get build the parameter
// arrays, Call sends them and Status reads the first element of the reply, while Raw goes around
// the client for requests it would not send itself.
class DssRpc : public dsstest::DssFixture {
 protected:
  // The base must run first: it starts the store and fills in port_, which the client needs.
  void SetUp() override {
    DssFixture::SetUp();
    client_.reset(new XmlRpc::XmlRpcClient("127.0.0.1", port_));
  }
  // The reverse order of SetUp: the client drops its connection before the store and the platform
  // stop.
  void TearDown() override {
    client_.reset();
    DssFixture::TearDown();
  }
  // The reply of a call; fault replies are returned with fault_ set.
  XmlRpcValue Call(const char* method, const XmlRpcValue& params) {
    XmlRpcValue result;
    // execute also returns true for a fault reply, so only isFault tells the two apart. Each call
    // overwrites fault_, so it speaks for the latest one alone.
    EXPECT_TRUE(client_->execute(method, params, result)) << method;
    fault_ = client_->isFault();
    return result;
  }
  XmlRpcValue Set(const std::string& key, const std::string& value) {
    XmlRpcValue p;
    p[0] = key;
    p[1] = Bytes(value);
    return Call("SetData", p);
  }
  XmlRpcValue Get(const std::string& key, int capacity) {
    XmlRpcValue p;
    p[0] = key;
    p[1] = capacity;
    return Call("GetData", p);
  }
  static int Status(const XmlRpcValue& r) {
    // A fault reply is a struct, not an array, and so gives -1, which no expected status equals.
    // The type and size are checked before r[0] is touched.
    if (r.getType() != XmlRpcValue::TypeArray || r.size() < 1 || r[0].getType() != XmlRpcValue::TypeInt) return -1;
    return static_cast<const int&>(r[0]);
  }
  // A raw exchange on a new connection.
  std::string Raw(const std::string& request) {
    const int fd = dsstest::TcpConnect(port_);
    if (fd < 0) return "<refused>";
    dsstest::SendAll(fd, request);
    const std::string got = dsstest::ReadAnswer(fd);
    close(fd);
    return got;
  }
  std::unique_ptr<XmlRpc::XmlRpcClient> client_;
  bool fault_ = false;
};

// The statuses seen here are 0 for done, 1 for an absent key, 2 for a capacity that is too small
// and 4 for a value that is too long.
TEST_F(DssRpc, MethodsAnswerWithStatusArrays) {
  // One byte above the longest accepted value; big.substr(1) below is exactly 16384 bytes and is
  // stored.
  const std::string big(16385, 'b');
  XmlRpcValue r = Set("emMt_Cfg_A", "hello");
  EXPECT_EQ(Status(r), 0);
  EXPECT_EQ(r.size(), 1);

  r = Get("emMt_Cfg_A", 5);  // capacity exactly the length
  ASSERT_EQ(Status(r), 0);
  EXPECT_EQ(AsText(r[1]), "hello");
  r = Get("emMt_Cfg_A", 4);
  ASSERT_EQ(Status(r), 2);
  // With status 2 the second element is the length needed, here 5 for "hello" against a capacity
  // of 4, so a caller can ask again with enough room.
  EXPECT_EQ(static_cast<int>(r[1]), 5);
  EXPECT_EQ(Status(Get("emMt_Cfg_none", 100)), 1);
  EXPECT_EQ(Status(Get("emmt_cfg_a", 100)), 1);  // keys differ by case

  EXPECT_EQ(Status(Set("emMt_Cfg_new", "")), 0);  // a new key takes an empty value
  r = Get("emMt_Cfg_new", 0);
  ASSERT_EQ(Status(r), 0);
  EXPECT_EQ(AsText(r[1]), "");
  EXPECT_EQ(Status(Set("emMt_Cfg_A", "")), 0);    // an existing one takes it
  r = Get("emMt_Cfg_A", 0);
  ASSERT_EQ(Status(r), 0);
  EXPECT_EQ(AsText(r[1]), "");

  // One limit for sets and gets; a refused set keeps the old value.
  EXPECT_EQ(Status(Set("emMt_Cfg_B", "old")), 0);
  EXPECT_EQ(Status(Set("emMt_Cfg_B", big)), 4);
  // 21385 bytes become about 28.5 KB of base64, still under the server's 64 KiB bound for a body,
  // so it is the method that answers, with status 4, and not the HTTP layer.
  EXPECT_EQ(Status(Set("emMt_Cfg_B", big + std::string(5000, 'c'))), 4);
  r = Get("emMt_Cfg_B", 100);
  EXPECT_EQ(AsText(r[1]), "old");
  EXPECT_EQ(Status(Set("emMt_Cfg_C", big.substr(1))), 0);
  r = Get("emMt_Cfg_C", 16384);
  ASSERT_EQ(Status(r), 0);
  EXPECT_EQ(AsText(r[1]), big.substr(1));

  XmlRpcValue p;
  p[0] = std::string("emMt_Cfg_none");
  // Deleting an absent key also succeeds, so a delete can be repeated.
  EXPECT_EQ(Status(Call("DelData", p)), 0);
  p[0] = std::string("emMt_Cfg_B");
  EXPECT_EQ(Status(Call("DelData", p)), 0);
  EXPECT_EQ(Status(Get("emMt_Cfg_B", 100)), 1);
  EXPECT_FALSE(fault_);
}

// "SetDataBatch": one status per pair, under its bound of entries; a list
// above it stores nothing.
TEST_F(DssRpc, BatchSetsPairsWithinItsBound) {
  // Builds n pairs with the keys emMt_Cfg_Batch0 up to n - 1. Later lists reuse the same keys, so
  // a list that was stored shows by overwriting the earlier value.
  auto Pairs = [](int n, const std::string& value) {
    XmlRpcValue list;
    list.setSize(n);
    for (int i = 0; i < n; i++) {
      XmlRpcValue pair;
      pair[0] = "emMt_Cfg_Batch" + std::to_string(i);
      pair[1] = Bytes(value);
      list[i] = pair;
    }
    return list;
  };
  XmlRpcValue list = Pairs(3, "v");
  list[1][1] = Bytes(std::string(16385, 'b'));  // too long: refused alone
  XmlRpcValue p;
  p[0] = list;
  XmlRpcValue r = Call("SetDataBatch", p);
  // The outer status covers the list as a whole and stays 0 although one pair is refused; the
  // inner array gives 0, 4, 0 in the order of the pairs.
  ASSERT_EQ(Status(r), 0);
  ASSERT_EQ(r[1].getType(), XmlRpcValue::TypeArray);
  ASSERT_EQ(r[1].size(), 3);
  EXPECT_EQ(static_cast<int>(r[1][0]), 0);
  EXPECT_EQ(static_cast<int>(r[1][1]), 4);
  EXPECT_EQ(static_cast<int>(r[1][2]), 0);
  EXPECT_EQ(AsText(Get("emMt_Cfg_Batch2", 10)[1]), "v");
  EXPECT_EQ(Status(Get("emMt_Cfg_Batch1", 10)), 1);

  p[0] = Pairs(static_cast<int>(MTDSS_BATCH_MAX) + 1, "w");
  r = Call("SetDataBatch", p);
  EXPECT_EQ(Status(r), 1);
  // A list over the bound has no inner array, so r[1] may be read only after the outer status is
  // 0.
  EXPECT_EQ(r.size(), 1);
  EXPECT_EQ(AsText(Get("emMt_Cfg_Batch0", 10)[1]), "v");  // nothing of it stored
  p[0] = Pairs(static_cast<int>(MTDSS_BATCH_MAX), "w");
  EXPECT_EQ(Status(Call("SetDataBatch", p)), 0);
  EXPECT_EQ(AsText(Get("emMt_Cfg_Batch0", 10)[1]), "w");
  EXPECT_FALSE(fault_);
  // An entry that is no pair of a text and bytes is a fault, and nothing is stored.
  XmlRpcValue bad = Pairs(2, "x");
  // The first pair stays valid and would set Batch0 to "x". Reading "w" afterwards shows that the
  // whole list is checked before anything is stored.
  bad[1] = XmlRpcValue(7);
  p[0] = bad;
  Call("SetDataBatch", p);
  EXPECT_TRUE(fault_);
  EXPECT_EQ(AsText(Get("emMt_Cfg_Batch0", 10)[1]), "w");
}

TEST_F(DssRpc, MissingParametersAreEmptyAndWrongTypesFault) {
  ASSERT_EQ(Status(Set("emMt_Rt_K", "12345")), 0);
  XmlRpcValue none;
  EXPECT_EQ(Status(Call("SetData", none)), 0);  // empty key, empty value: a value like any other
  EXPECT_FALSE(fault_);
  XmlRpcValue keyOnly;
  keyOnly[0] = std::string("emMt_Rt_K");
  // The missing capacity counts as 0, which is less than the 5 bytes stored, so the reply is
  // status 2 with the length 5.
  XmlRpcValue r = Call("GetData", keyOnly);  // capacity 0
  EXPECT_EQ(Status(r), 2);
  EXPECT_EQ(static_cast<int>(r[1]), 5);

  struct Row {
    const char* method;
    XmlRpcValue p0, p1;
  };
  std::vector<Row> rows;
  rows.push_back({"SetData", XmlRpcValue(5), Bytes("x")});
  rows.push_back({"SetData", XmlRpcValue(std::string("emMt_Rt_K")), XmlRpcValue(std::string("not base64"))});
  rows.push_back({"GetData", XmlRpcValue(std::string("emMt_Rt_K")), XmlRpcValue(std::string("100"))});
  rows.push_back({"DelData", XmlRpcValue(true), XmlRpcValue()});
  for (const Row& row : rows) {
    XmlRpcValue p;
    p[0] = row.p0;
    // A default-made XmlRpcValue is not valid, which marks a row with a single parameter; the
    // DelData row sends only its key.
    if (row.p1.valid()) p[1] = row.p1;
    Call(row.method, p);
    EXPECT_TRUE(fault_) << row.method;
  }
  // The faulting SetData and DelData calls must leave the value from the start of the test
  // untouched.
  r = Get("emMt_Rt_K", 100);
  EXPECT_EQ(AsText(r[1]), "12345");

  XmlRpcValue methods = Call("system.listMethods", XmlRpcValue());
  ASSERT_EQ(methods.getType(), XmlRpcValue::TypeArray);
  std::string all;
  for (int i = 0; i < methods.size(); i++) all += static_cast<std::string&>(methods[i]) + ",";
  // The comma added after each name ends the match, so "SetData," cannot be satisfied by
  // "SetDataBatch,".
  for (const char* m : {"SetData,", "GetData,", "DelData,", "SetDataBatch,"})
    EXPECT_NE(all.find(m), std::string::npos) << all;
  EXPECT_EQ(all.find("system.multicall"), std::string::npos) << all;
  XmlRpcValue name;
  name[0] = std::string("GetData");
  EXPECT_EQ(static_cast<std::string&>(Call("system.methodHelp", name)), "GetData");
}

TEST_F(DssRpc, BadRequestsGetDefinedAnswersAndNothingIsStored) {
  ASSERT_EQ(Status(Set("emMt_Cfg_Keep", "kept")), 0);
  // A well-formed set of a key used nowhere else. If a refused request were carried out all the
  // same, the key would be found after the loop.
  const std::string setPage =
      CallXml("SetData", "<param><value><string>emMt_Cfg_Page</string></value></param>" + Base64Param("page"));
  std::string nested;
  // Each level is 20 characters, so 3000 levels make 60000 bytes. That stays under the body bound
  // of 65536, and the request reaches the check on depth instead of being refused for its size.
  for (int i = 0; i < 3000; i++) nested += "<value><array><data>";
  struct Row {
    const char* what;
    std::string request;
    std::string answer;  // the start of the answer, or a part of it
  };
  // An answer starting with "HTTP/" must open the reply; other answers may stand anywhere in it.
  // In the row over 64 KiB, 50000 raw bytes turn into 66668 base64 characters, which exceeds 65536
  // before the XML around them is counted.
  const Row rows[] = {
      {"page origin", Post(setPage, "Origin: http://evil.example\r\n"), "HTTP/1.1 403 "},
      {"page referer", Post(setPage, "Referer: http://evil.example/x\r\n"), "HTTP/1.1 403 "},
      {"origin any case", Post(setPage, "oRiGiN: null\r\n"), "HTTP/1.1 403 "},
      {"not xml", Post("hello, this is not XML"), "<fault>"},
      {"unknown method", Post(CallXml("NoSuch", "")), "<fault>"},
      {"nested", Post(CallXml("SetData", "<param>" + nested + "</param>")), "nested too deeply"},
      {"nested arrays and structs", Post(CallXml("SetData", rpctest::NestedParam(3000, 'm', false))), "nested too deeply"},
      {"nested multicall", Post(rpctest::NestedMulticall(0)), "unknown method"},
      {"foreign host", rpctest::PostNoHost(setPage, "Host: rebind.example:12581\r\n"), "HTTP/1.1 403 "},
      {"body over 64 KiB", Post(CallXml("SetData", Base64Param(std::string(50000, 'v')))), "HTTP/1.1 413 "},
      {"huge length", "POST /RPC2 HTTP/1.1\r\nContent-Length: 1000000\r\n\r\n<x>", "HTTP/1.1 413 "},
      {"no length", "POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 411 "},
      {"bad length", "POST /RPC2 HTTP/1.1\r\nContent-Length: 12a\r\n\r\n", "HTTP/1.1 400 "},
      {"negative length", "POST /RPC2 HTTP/1.1\r\nContent-Length: -5\r\n\r\n", "HTTP/1.1 400 "},
      {"zero length", "POST /RPC2 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 400 "},
      {"chunked", "POST /RPC2 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 400 "},
      {"long header", "POST /RPC2 HTTP/1.1\r\nX-Pad: " + std::string(9000, 'p') + "\r\n\r\n", "HTTP/1.1 431 "},
      {"bare newlines", "POST /RPC2 HTTP/1.1\nContent-Length: 2\n\nab", "<fault>"},
  };
  // Must exist before the requests are sent, since it collects log lines only while it lives.
  dsstest::LogLines log;
  for (const Row& r : rows) {
    const std::string got = Raw(r.request);
    if (r.answer.rfind("HTTP/", 0) == 0) {
      EXPECT_EQ(got.rfind(r.answer, 0), 0u) << r.what << ": " << got.substr(0, 200);
    } else {
      EXPECT_NE(got.find(r.answer), std::string::npos) << r.what << ": " << got.substr(0, 300);
    }
  }
  EXPECT_TRUE(log.Has("request refused: 403 Forbidden"));
  EXPECT_EQ(Status(Get("emMt_Cfg_Page", 100)), 1);
  XmlRpcValue r = Get("emMt_Cfg_Keep", 100);
  EXPECT_EQ(AsText(r[1]), "kept");

  // Without the browser's headers the same request is served.
  const std::string ok = Raw(Post(setPage));
  EXPECT_EQ(ok.rfind("HTTP/1.1 200 OK", 0), 0u) << ok;
  EXPECT_EQ(AsText(Get("emMt_Cfg_Page", 100)[1]), "page");
}

TEST_F(DssRpc, PipelinedAndHttp10Requests) {
  // The key has no type element, which XML-RPC reads as a string.
  const std::string get = CallXml("GetData", "<param><value>emMt_Rt_P</value></param><param><value><i4>10</i4></value></param>");
  ASSERT_EQ(Status(Set("emMt_Rt_P", "pp")), 0);
  // Two requests in one write: two answers, in order.
  int fd = dsstest::TcpConnect(port_);
  ASSERT_GE(fd, 0);
  // The second request fails on purpose: its fault differs from the base64 answer of the first, so
  // the order of the two can be checked.
  dsstest::SendAll(fd, Post(get) + Post(CallXml("NoSuch", "")));
  std::string both;
  ASSERT_TRUE(dsstest::Eventually([&] {
    // One read may bring part of an answer, one answer or both, so the pieces are added up until
    // two closing tags have arrived.
    both += dsstest::ReadAnswer(fd, 50);
    const size_t first = both.find("</methodResponse>");
    return first != std::string::npos && both.find("</methodResponse>", first + 1) != std::string::npos;
  }));
  EXPECT_EQ(both.rfind("HTTP/1.1 200 OK", 0), 0u);
  ASSERT_NE(both.find("<base64>"), std::string::npos) << both;
  EXPECT_LT(both.find("<base64>"), both.find("<fault>")) << both;
  close(fd);

  // HTTP/1.0 without keep-alive: one answer, then the server closes.
  fd = dsstest::TcpConnect(port_);
  ASSERT_GE(fd, 0);
  std::string req = Post(get);
  // find stops at the first match, in the request line, and both version texts are 8 characters
  // long.
  req.replace(req.find("HTTP/1.1"), 8, "HTTP/1.0");
  dsstest::SendAll(fd, req);
  EXPECT_NE(dsstest::ReadAnswer(fd).find("<base64>"), std::string::npos);
  EXPECT_TRUE(dsstest::ClosedWithin(fd, 2000));
  close(fd);
}

class DssRpcTimed : public DssRpc {
 protected:
  // Set in the constructor because SetUp reads it, before the platform starts, to decide which
  // clock to install.
  DssRpcTimed() { manual_clock_ = true; }
};

// The clock moves only when the test advances it. The two unfinished requests reach the time-out
// together, while the idle connection, answered halfway, still has half of its time left.
TEST_F(DssRpcTimed, UnfinishedRequestsAreDroppedAfterTheTimeOut) {
  dsstest::LogLines log;
  const std::string get = Post(CallXml("GetData", "<param><value>emMt_Rt_T</value></param><param><value><i4>10</i4></value></param>"));
  ASSERT_EQ(Status(Set("emMt_Rt_T", "tt")), 0);

  // The fixture's client already holds a connection, so the wait below looks for three more than
  // this count and not for a fixed number.
  const u32 before = DssRpcConnectionCount();
  const int inHeader = dsstest::TcpConnect(port_);
  const int inBody = dsstest::TcpConnect(port_);
  const int idle = dsstest::TcpConnect(port_);
  ASSERT_GE(inHeader, 0);
  ASSERT_GE(inBody, 0);
  ASSERT_GE(idle, 0);
  // Their time starts when the server accepts them.
  ASSERT_TRUE(dsstest::Eventually([&] { return DssRpcConnectionCount() >= before + 3; }));
  dsstest::SendAll(inHeader, "POST /RPC2 HTTP/1.1\r\nHost: 127.");
  // The header is complete but only a few of the 500 promised bytes follow, so this connection
  // waits for its body while the other waits for its header.
  dsstest::SendAll(inBody, "POST /RPC2 HTTP/1.1\r\nContent-Length: 500\r\n\r\n<?xml version=");
  // A connection with a finished request has its time from the answer on.
  clock_.AdvanceMs(MTDSS_RPC_REQUEST_TIMEOUT_MS / 2);
  dsstest::SendAll(idle, get);
  EXPECT_NE(dsstest::ReadAnswer(idle).find("<base64>"), std::string::npos);

  // Meanwhile every other client is served.
  for (int i = 0; i < 3; i++) EXPECT_EQ(AsText(Get("emMt_Rt_T", 10)[1]), "tt");

  // For an even time-out the two advances add up to 1 ms less than the whole, so both must still
  // be open; the next 1 ms closes them.
  clock_.AdvanceMs(MTDSS_RPC_REQUEST_TIMEOUT_MS / 2 - 1);
  EXPECT_FALSE(dsstest::ClosedWithin(inHeader, 200));
  clock_.AdvanceMs(1);
  EXPECT_TRUE(dsstest::ClosedWithin(inHeader, 3000));
  EXPECT_TRUE(dsstest::ClosedWithin(inBody, 3000));
  EXPECT_TRUE(log.Has("request not complete after"));
  EXPECT_FALSE(dsstest::ClosedWithin(idle, 200));
  // This answer starts the idle connection's time again, which is why a full time-out has to pass
  // before it is closed below.
  dsstest::SendAll(idle, get);
  EXPECT_NE(dsstest::ReadAnswer(idle).find("<base64>"), std::string::npos);
  // The one server task answers this only after it finished the answer above.
  EXPECT_EQ(AsText(Get("emMt_Rt_T", 10)[1]), "tt");
  // Idle past the time-out, it is closed too; the store's own clients,
  // whose connections were closed the same way, connect again.
  clock_.AdvanceMs(MTDSS_RPC_REQUEST_TIMEOUT_MS);
  EXPECT_TRUE(dsstest::ClosedWithin(idle, 3000));
  u8 buf[16];
  // len goes in as the room in buf and comes back as the length of the value, 2 here.
  u32 len = sizeof(buf);
  ASSERT_EQ(GetData("emMt_Rt_T", buf, &len), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), len), "tt");
  EXPECT_EQ(SetData("emMt_Rt_T", "uu", 2), 0);
  close(inHeader);
  close(inBody);
  close(idle);
}

// Connects to addr:port (IPv4 or IPv6) with a short time-out.
bool Reaches(const sockaddr* addr, socklen_t len) {
  // Non-blocking, so that an address which drops packets costs at most the 2 second poll and not
  // the system's much longer connect time-out.
  const int fd = socket(addr->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool reached = false;
  if (connect(fd, addr, len) == 0) {
    reached = true;
  } else if (errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 2000) == 1) {
      int err = 0;
      socklen_t el = sizeof(err);
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &el);
      // A socket becomes writable when the connect fails as well, so only SO_ERROR of 0 means
      // connected. A poll that times out leaves reached false.
      reached = err == 0;
    }
  }
  close(fd);
  return reached;
}

TEST_F(DssRpc, ListensOnLoopbackOnly) {
  sockaddr_in lo{};
  lo.sin_family = AF_INET;
  lo.sin_port = htons(port_);
  lo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Shows first that the port does accept connections; without this, the refusals below would
  // prove nothing.
  ASSERT_TRUE(Reaches(reinterpret_cast<sockaddr*>(&lo), sizeof(lo)));

  ifaddrs* list = nullptr;
  ASSERT_EQ(getifaddrs(&list), 0);
  int tried = 0;
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // Entries without an address, interfaces that are down and the loopback interface are passed
    // over.
    if (i->ifa_addr == nullptr || (i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) continue;
    char text[INET6_ADDRSTRLEN] = {0};
    if (i->ifa_addr->sa_family == AF_INET) {
      // A copy, so that setting the port does not alter the list from getifaddrs.
      sockaddr_in a = *reinterpret_cast<sockaddr_in*>(i->ifa_addr);
      if ((ntohl(a.sin_addr.s_addr) >> 24) == 127) continue;
      a.sin_port = htons(port_);
      inet_ntop(AF_INET, &a.sin_addr, text, sizeof(text));
      EXPECT_FALSE(Reaches(reinterpret_cast<sockaddr*>(&a), sizeof(a))) << text;
      tried++;
    } else if (i->ifa_addr->sa_family == AF_INET6) {
      sockaddr_in6 a = *reinterpret_cast<sockaddr_in6*>(i->ifa_addr);
      if (IN6_IS_ADDR_LOOPBACK(&a.sin6_addr)) continue;
      a.sin6_port = htons(port_);
      // A link-local address is only usable with its interface's index. Without it connect would
      // fail for that reason, and the check would pass whatever the server listens on.
      if (IN6_IS_ADDR_LINKLOCAL(&a.sin6_addr)) a.sin6_scope_id = if_nametoindex(i->ifa_name);
      inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof(text));
      EXPECT_FALSE(Reaches(reinterpret_cast<sockaddr*>(&a), sizeof(a))) << text;
      tried++;
    }
  }
  freeifaddrs(list);
  // With no address tried, nothing was checked beyond loopback itself, so the test reports a skip
  // and not a pass.
  if (tried == 0) GTEST_SKIP() << "the machine has no address other than loopback";
}

}  // namespace
