// The call side's media-switch and port server and its in-process client.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mtlog_lines.h"
#include "mtport/mtport.h"
#include "mtport/mtportrpc.h"
#include "mtport/mtrpcclient.h"
#include "mtport/mtswitchrpc.h"
#include "mtxmlrpc/mtrpcserver.h"
#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "nimbotest/loopback.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "xmlrpcpp/XmlRpcClient.h"
#include "xmlrpcpp/XmlRpcException.h"
#include "xmlrpcpp/XmlRpcUtil.h"

namespace {

using nimbotest::Eventually;
using nimbotest::TestSocket;
using XmlRpc::XmlRpcValue;

// A method and the number of integers it takes. An address counts as two, ip and port, so
// AddSwitch with two addresses and two further numbers takes 6.
struct TSwitchRow {
  const char* name;
  int params;
};
// These rows drive the introspection and parameter tests and also decide which methods
// RecordingServer registers, so a new switch method needs a row here.
const TSwitchRow kSwitchMethods[] = {
    {"AddSwitch", 6},         {"RemoveSwitch", 2},
    {"AddSrcSwitch", 8},      {"RemoveSrcSwitch", 6},
    {"AddDump", 3},           {"RemoveDump", 2},
    {"AddMany2OneSwitch", 6}, {"RemoveMany2OneSwitch", 4},
    {"SpecifyFwdSrc", 4},
};
const char* const kPortMethods[] = {"AllocFreePortSection", "FreeUsedPortSection", "AllocFreePort",
                                    "FreeUsedPort"};

// The allocator's bases below the system's ephemeral range, apart for
// parallel runs.
u16 TestBase() { return static_cast<u16>(20000 + (getpid() % 100) * 100); }

// Stands in for the product's configuration reader. is_used false ends up as fixed mode in the
// allocator, and the return of 0 reports success.
int ReadTestCfg(mt::TMTPortCfg* ptCfg) {
  ptCfg->set_is_used(false);
  ptCfg->set_tcp_base_port(TestBase());
  ptCfg->set_udp_base_port(TestBase() + 5000u);
  return 0;
}

// Ignores its argument, so the ports tried are first, first + 7, first + 14 and so on, and the
// tests can work out where the server lands.
u32 StepOfSeven(u32) { return 7; }

// The ip is stored as given, with no byte order conversion, so a test can expect the same 32 bits
// on the wire.
mt::TNetAddr Addr(u32 ip, u32 port) {
  mt::TNetAddr a;
  a.set_ip(ip);
  a.set_port(port);
  return a;
}

// A first port whose steps of seven are all free now (n of them held
// open by the caller afterwards); 0 when none was found.
u16 FreeRun(int n) {
  for (int attempt = 0; attempt < 20; attempt++) {
    const u16 first = nimbotest::FreePort(SOCK_STREAM);
    // Keeps the highest step from passing 65535. For n = 10 the first port may be at most 65458.
    if (first == 0 || first > 65535 - 7 * (n + 1)) continue;
    bool all = true;
    // Probes n + 1 ports: n for the caller to occupy and one more for the server to land on. Each
    // probe socket closes at once, so the ports are free at this moment but not reserved.
    for (int i = 0; i <= n && all; i++)
      all = TestSocket(SOCK_STREAM, "127.0.0.1", first + 7 * i, true).ok();
    if (all) return first;
  }
  return 0;
}

bool Listening(u16 port) {
  // A completed connect proves that something listens; the connection itself is of no use and is
  // closed again.
  const int fd = nimbotest::TcpConnect(port);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

// Threads of this process named "RpcServerTask".
int ServerTasks() {
  int n = 0;
  DIR* d = opendir("/proc/self/task");
  // -1 matches neither of the counts that callers expect, so an unreadable directory cannot pass
  // for no tasks.
  if (d == nullptr) return -1;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    FILE* f = fopen(("/proc/self/task/" + std::string(e->d_name) + "/comm").c_str(), "r");
    // A thread may end between the directory read and this open; it is then simply not counted.
    if (f == nullptr) continue;
    char comm[32] = {};
    // The kernel ends the name with a newline, which is part of the comparison. It keeps at most
    // 15 characters of a thread name, and these 13 fit.
    if (fgets(comm, sizeof(comm), f) != nullptr && std::string(comm) == "RpcServerTask\n") n++;
    fclose(f);
  }
  closedir(d);
  return n;
}

// Prepares the process-wide settings that InitRpcServer reads: the configuration reader, the port
// step and the first port. They have to be in place before a test starts the server, which is why
// starting is left to the test or to Start.
class SwitchRpc : public testing::Test {
 protected:
  void SetUp() override {
    InitRpcServerSetPortCfgReader(&ReadTestCfg);
    MtRpcServerSetPortStep(&StepOfSeven);
    first_ = FreeRun(0);
    ASSERT_NE(first_, 0);
    MtRpcServerSetFirstPort(first_);
  }
  void TearDown() override {
    // The server is stopped while the reader and the step are still installed, and they are
    // removed afterwards.
    QuitRpcServer();
    MtRpcServerSetPortStep(nullptr);
    InitRpcServerSetPortCfgReader(nullptr);
  }
  // Starts the server and points the client at it.
  void Start() {
    // InitRpcServer reports the bound port, and both clients need it, so it comes first. On
    // failure this assertion leaves Start alone; the calling test runs on.
    ASSERT_TRUE(InitRpcServer(&port_));
    InitRpcClient(port_);
    // The RPC_ functions reduce an answer to a code. This second client shows its type and whether
    // it was a fault.
    raw_.reset(new XmlRpc::XmlRpcClient("127.0.0.1", port_));
  }
  // A raw call; false when it did not get an answer.
  bool Raw(const char* method, const XmlRpcValue& params, XmlRpcValue* result) {
    return raw_->execute(method, params, *result);
  }
  mtlogtest::LogLines log_;
  u16 first_ = 0;
  u16 port_ = 0;
  std::unique_ptr<XmlRpc::XmlRpcClient> raw_;
};

TEST_F(SwitchRpc, BindsPort8000WhenItIsFree) {
  if (!TestSocket(SOCK_STREAM, "127.0.0.1", MTRPC_SERVER_FIRST_PORT, true).ok()) {
    GTEST_SKIP() << "port 8000 is taken on this machine";
  }
  // Overrides the free port that SetUp chose. times in the log line counts the failed attempts, so
  // a first success shows 0.
  MtRpcServerSetFirstPort(MTRPC_SERVER_FIRST_PORT);
  u16 port = 0;
  ASSERT_TRUE(InitRpcServer(&port));
  EXPECT_EQ(port, MTRPC_SERVER_FIRST_PORT);
  EXPECT_TRUE(log_.Has("[RpcServerTask] port =8000, times=0"));
}

// With one port taken the server lands on first + 7 after one failure; with nine taken the tenth
// and last attempt succeeds at first + 63. With ten taken it gives up and reports first + 70,
// which it never tried.
TEST_F(SwitchRpc, StepsPastTakenPortsAndFailsAfterTenAttempts) {
  const struct {
    int taken;
    BOOL32 result;
    int times;
    bool listening;
  } rows[] = {
      {0, TRUE, 0, true},
      {1, TRUE, 1, true},
      {9, TRUE, 9, true},
      {10, FALSE, 10, false},
  };
  for (const auto& r : rows) {
    const u16 first = FreeRun(r.taken);
    ASSERT_NE(first, 0) << r.taken;
    std::vector<std::unique_ptr<TestSocket>> held;
    for (int i = 0; i < r.taken; i++) {
      // The held sockets close at the end of each round, so a row does not occupy ports for the
      // next one.
      held.emplace_back(
          new TestSocket(SOCK_STREAM, "127.0.0.1", static_cast<u16>(first + 7 * i), true));
      ASSERT_TRUE(held.back()->ok());
    }
    MtRpcServerSetFirstPort(first);
    u16 port = 0;
    EXPECT_EQ(InitRpcServer(&port), r.result) << r.taken;
    // The port after the last failed attempt is the one reported.
    EXPECT_EQ(port, first + 7 * r.times) << r.taken;
    EXPECT_TRUE(log_.Has("[RpcServerTask] port =" + std::to_string(port) +
                         ", times=" + std::to_string(r.times)))
        << log_.Text();
    EXPECT_EQ(Listening(port), r.listening) << r.taken;
    // A second start while running gives the same answer.
    u16 again = 0;
    // This holds for the failed start as well: its result and port are kept until QuitRpcServer,
    // which is why each row ends with that call.
    EXPECT_EQ(InitRpcServer(&again), r.result);
    EXPECT_EQ(again, port);
    QuitRpcServer();
  }
  EXPECT_TRUE(log_.Has("[InitRpcServer]no port bound after 10 attempts"));
}

TEST_F(SwitchRpc, StartFailsWithoutThePortConfigurationAndStartsLater) {
  InitRpcServerSetPortCfgReader(nullptr);
  u16 port = 0;
  // Without a reader the start fails before any port is bound, so nothing may listen on first_
  // afterwards.
  EXPECT_FALSE(InitRpcServer(&port));
  EXPECT_TRUE(log_.Has("[InitRpcServer]InitPort failed\n"));
  EXPECT_FALSE(Listening(first_));
  QuitRpcServer();  // nothing to stop

  InitRpcServerSetPortCfgReader(&ReadTestCfg);
  // The failed start must not block a later one: once a reader is set, the same call succeeds on
  // the same first port.
  ASSERT_TRUE(InitRpcServer(&port));
  EXPECT_EQ(port, first_);
  // The configuration reached the allocator.
  EXPECT_EQ(CMtPortMgr::GetInstance()->GetTcpBasePort(), TestBase());
  EXPECT_EQ(CMtPortMgr::GetInstance()->GetUdpBasePort(), TestBase() + 5000);
  EXPECT_FALSE(CMtPortMgr::GetInstance()->IsRandomMode());
}

TEST_F(SwitchRpc, RestartAndQuitWaitForTheTask) {
  u16 port = 0;
  EXPECT_FALSE(RestartRpcServer(&port));  // not started
  for (int round = 0; round < 5; round++) {
    ASSERT_TRUE(InitRpcServer(&port)) << round;
    EXPECT_EQ(port, first_);
    u16 again = 0;
    ASSERT_TRUE(RestartRpcServer(&again)) << round;
    // Getting the same port again shows that the old socket was closed before the new bind;
    // otherwise the server would have stepped on by seven.
    EXPECT_EQ(again, port);
    // Two tasks here would mean that the restart did not wait for the old one to end.
    EXPECT_EQ(ServerTasks(), 1) << round;
    // The in-process client is pointed at the server anew each round, and a real call proves that
    // the restarted task serves.
    InitRpcClient(port);
    EXPECT_EQ(RPC_FreeUsedPort(mt::TMTPortPairAllocRspInfo()), MTRPC_OK) << round;
    QuitRpcServer();
    // The task has ended and the socket is closed. A joined thread can stay
    // listed under /proc a moment after the join returned.
    EXPECT_FALSE(Listening(port)) << round;
    EXPECT_TRUE(nimbotest::Eventually([] { return ServerTasks() == 0; }, 20000)) << round;
  }
}

TEST_F(SwitchRpc, IntrospectionListsTheThirteenMethodsWithTheirHelp) {
  Start();
  XmlRpcValue names;
  ASSERT_TRUE(Raw("system.listMethods", XmlRpcValue(), &names));
  std::vector<std::string> listed;
  for (int i = 0; i < names.size(); i++) listed.push_back(names[i]);
  std::vector<std::pair<std::string, std::string>> want;
  // Switch methods give their own name as help text, while the port methods give an empty one.
  for (const auto& m : kSwitchMethods) want.push_back({m.name, m.name});
  for (const char* m : kPortMethods) want.push_back({m, ""});
  ASSERT_EQ(want.size(), 13u);
  // Looks for each wanted name in the list and not the other way round, since the server may list
  // more, such as the system methods.
  for (const auto& w : want) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), w.first), listed.end()) << w.first;
    XmlRpcValue params;
    params[0] = w.first;
    XmlRpcValue help;
    ASSERT_TRUE(Raw("system.methodHelp", params, &help)) << w.first;
    EXPECT_EQ(static_cast<std::string>(help), w.second) << w.first;
  }
}

TEST_F(SwitchRpc, SwitchMethodsAnswerOneAndRefuseParametersOfOtherTypes) {
  Start();
  const struct {
    const char* what;
    // Builds the parameters one at a time, so that a row can spoil the last one whatever the
    // length of the method.
    std::function<XmlRpcValue(int i, int n)> value;  // parameter i of n
    int count;                                       // -1: the method's own count
    bool fault;
  } rows[] = {
      {"integers", [](int i, int) { return XmlRpcValue(i * 1000 - 1); }, -1, false},
      {"none", [](int, int) { return XmlRpcValue(); }, 0, false},
      {"too few", [](int, int) { return XmlRpcValue(5); }, 1, false},
      {"more than taken", [](int i, int) { return i < 8 ? XmlRpcValue(5) : XmlRpcValue("extra"); },
       12, false},
      {"a text last", [](int i, int n) { return i == n - 1 ? XmlRpcValue("x") : XmlRpcValue(1); },
       -1, true},
      {"a text first", [](int i, int) { return i == 0 ? XmlRpcValue("8000") : XmlRpcValue(1); }, -1,
       true},
      {"a double", [](int, int) { return XmlRpcValue(1.5); }, -1, true},
      {"a boolean", [](int, int) { return XmlRpcValue(true); }, -1, true},
      {"an array",
       [](int i, int) {
         XmlRpcValue v;
         v[0] = i;
         return v;
       },
       -1, true},
  };
  for (const auto& m : kSwitchMethods) {
    for (const auto& r : rows) {
      // AddSwitch with count -1 gets 6 parameters, AddDump 3. A fixed count ignores the method, as
      // in the row that sends 12 where AddSrcSwitch, the longest, takes 8; the texts start at
      // index 8, beyond what any method reads.
      const int n = r.count < 0 ? m.params : r.count;
      XmlRpcValue params;
      // Makes an empty array, so that the row without parameters still sends a list.
      params.setSize(0);
      for (int i = 0; i < n; i++) params[i] = r.value(i, n);
      XmlRpcValue result;
      // A fault is also an answer, so Raw must succeed in every row; isFault then tells refusal
      // from acceptance. Missing parameters are accepted, wrong types are not.
      ASSERT_TRUE(Raw(m.name, params, &result)) << m.name << " " << r.what;
      EXPECT_EQ(raw_->isFault(), r.fault) << m.name << " " << r.what;
      if (!r.fault) {
        ASSERT_EQ(result.getType(), XmlRpcValue::TypeInt) << m.name << " " << r.what;
        EXPECT_EQ(static_cast<int>(result), 1) << m.name << " " << r.what;
      }
    }
  }
  // From the row with a text last: index 5 is the sixth parameter of AddSwitch. The other line
  // comes from a bad first parameter.
  EXPECT_TRUE(log_.Has("[AddSwitch]parameter 5 is not an integer"));
  EXPECT_TRUE(log_.Has("[SpecifyFwdSrc]parameter 0 is not an integer"));
  // Still serving.
  EXPECT_EQ(RPC_AddDump(Addr(1, 2), 3), MTRPC_FAILED);
}

TEST_F(SwitchRpc, ClientAllocatesAndFreesPortsThroughTheServer) {
  Start();
  mt::TMTPortPairAllocReqInfo req;
  req.set_is_tcp_port(true);
  req.set_port_pair_num(1);
  req.set_describe("dual");
  mt::TMTPortPairAllocRspInfo rsp;
  ASSERT_EQ(RPC_AllocFreePortPair(req, &rsp), MTRPC_OK);
  EXPECT_TRUE(rsp.is_ok());
  ASSERT_EQ(rsp.port_pair_size(), 1);
  EXPECT_EQ(rsp.port_pair(0).port_two(), rsp.port_pair(0).port_one() + 1);
  EXPECT_EQ(rsp.port_pair(0).describe(), "dual");
  // Server and test share one process, so the allocator's own record can be asked whether the call
  // really reached it.
  EXPECT_TRUE(
      CMtPortMgr::GetInstance()->IsRecordedPort(static_cast<u16>(rsp.port_pair(0).port_one())));
  EXPECT_EQ(RPC_FreeUsedPort(rsp), MTRPC_OK);
  EXPECT_FALSE(
      CMtPortMgr::GetInstance()->IsRecordedPort(static_cast<u16>(rsp.port_pair(0).port_one())));

  mt::TMTPortRangeAllocReqInfo rangeReq;
  rangeReq.set_port_num(4);
  rangeReq.set_is_from_even_bgning(true);
  mt::TMTPortRangeAllocRspInfo range;
  ASSERT_EQ(RPC_AllocFreePortSection(rangeReq, &range), MTRPC_OK);
  // Both ends belong to the range: four ports from 25000 would end at 25003.
  EXPECT_EQ(range.end_port(), range.start_port() + 3);
  EXPECT_TRUE(CMtPortMgr::GetInstance()->IsRecordedPort(static_cast<u16>(range.start_port() + 2)));
  EXPECT_EQ(RPC_FreeUsedPortSection(range), MTRPC_OK);
  EXPECT_FALSE(CMtPortMgr::GetInstance()->IsRecordedPort(static_cast<u16>(range.start_port() + 2)));

  // The allocator refuses: code 1, the answer untouched.
  req.set_port_pair_num(51);
  // Set by hand as a marker: if the refused call wrote into the response, this true would not be
  // sure to survive.
  rsp.set_is_ok(true);
  EXPECT_EQ(RPC_AllocFreePortPair(req, &rsp), MTRPC_FAILED);
  EXPECT_TRUE(rsp.is_ok());
  EXPECT_TRUE(log_.Has("[RPC_AllocFreePortPair]MT_FAILED == int(cRetCode)"));
  rangeReq.set_port_num(100);
  EXPECT_EQ(RPC_AllocFreePortSection(rangeReq, &range), MTRPC_FAILED);
  EXPECT_TRUE(log_.Has("[RPC_AllocFreePortSection]MT_FAILED == int(cRetCode)"));
}

// A server that records the calls of the client and answers as told.
class RecordingServer {
 public:
  // One received request. Addresses are flattened into their ip and port integers, in the order of
  // arrival.
  struct Call {
    std::string method;
    std::vector<int> ints;
  };
  // The methods are registered and the port is bound before the thread starts, so that no request
  // can meet a half-built server.
  RecordingServer() {
    for (const auto& m : kSwitchMethods) methods_.emplace_back(new Method(m.name, this));
    for (const char* m : kPortMethods) methods_.emplace_back(new Method(m, this));
    EXPECT_TRUE(server_.BindLoopback(0));
    port_ = static_cast<u16>(server_.get_port());
    // Serves in slices of 10 ms, so that stop_ is noticed soon after the destructor sets it.
    thread_ = std::thread([this] {
      while (!stop_) server_.Serve(0.01);
    });
  }
  // The thread is joined first, because it uses server_ until then. The methods are taken out of
  // the server before they are destroyed, so it keeps no pointer to a dead one.
  ~RecordingServer() {
    stop_ = true;
    thread_.join();
    server_.shutdown();
    for (auto& m : methods_) server_.removeMethod(m.get());
  }
  u16 port() const { return port_; }
  // The answer of every method from now on; an invalid value: a fault.
  void Answer(const XmlRpcValue& v) {
    // mu_ guards answer_ and calls_, which the test's thread and the serving thread both use.
    std::lock_guard<std::mutex> g(mu_);
    answer_ = v;
  }
  // Hands over the calls and leaves the list empty, so that each check sees just the calls made
  // since the last one.
  std::vector<Call> Take() {
    std::lock_guard<std::mutex> g(mu_);
    std::vector<Call> out;
    out.swap(calls_);
    return out;
  }

 private:
  class Method : public XmlRpc::XmlRpcServerMethod {
   public:
    // The base class registers the method with the server it is given, so creating the object is
    // enough to have it served.
    Method(const char* name, RecordingServer* owner)
        : XmlRpcServerMethod(name, &owner->server_), owner_(owner) {}
    // Records the call before it decides on the answer, so calls that end in a fault are recorded
    // too. The exception is what the library turns into that fault.
    void execute(XmlRpcValue& params, XmlRpcValue& result) override {
      Call c{name(), {}};
      for (int i = 0; params.getType() == XmlRpcValue::TypeArray && i < params.size(); i++) {
        // A parameter of another type becomes -12345, a value that no expected list contains, so
        // it shows up as a mismatch.
        c.ints.push_back(params[i].getType() == XmlRpcValue::TypeInt ? static_cast<int>(params[i])
                                                                     : -12345);
      }
      std::lock_guard<std::mutex> g(owner_->mu_);
      owner_->calls_.push_back(c);
      if (!owner_->answer_.valid()) throw XmlRpc::XmlRpcException("told to fail");
      result = owner_->answer_;
    }

   private:
    RecordingServer* owner_;
  };
  // Declared before methods_ and therefore destroyed after it, so the server outlives the methods
  // registered with it.
  CMtRpcServer server_{"Recording"};
  std::vector<std::unique_ptr<Method>> methods_;
  std::mutex mu_;
  std::vector<Call> calls_;
  XmlRpcValue answer_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
  u16 port_ = 0;
};

TEST(SwitchRpcClient, SendsTheAddressesInTheOrderOfEachMethod) {
  RecordingServer server;
  InitRpcClient(server.port());
  // The values test the limits of the conversion: an XML-RPC integer is signed with 32 bits, so ip
  // 0xFFFFFFFF arrives as -1, while port 65535 stays positive.
  const mt::TNetAddr a = Addr(0x0100007F, 5000), b = Addr(0xFFFFFFFF, 5001),
                     c = Addr(0x0A000001, 65535);
  mt::TRpNetAddr list;
  *list.add_net_addr() = b;
  *list.add_net_addr() = c;
  const int kA[] = {0x0100007F, 5000}, kB[] = {-1, 5001}, kC[] = {0x0A000001, 65535};
  auto join = [](std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const std::vector<int> A(kA, kA + 2), B(kB, kB + 2), C(kC, kC + 2);
  // what labels the row, call makes the client call, and calls lists the requests it must cause,
  // in order. A list of two addresses becomes two AddSwitch requests. The last address of
  // AddMany2OneSwitch is sent just when the flag is TRUE, as a separate SpecifyFwdSrc.
  const struct {
    const char* what;
    std::function<u32()> call;
    std::vector<RecordingServer::Call> calls;
  } rows[] = {
      {"AddSwitch",
       [&] { return RPC_AddSwitch(a, 11, b, 22); },
       {{"AddSwitch", join({A, {11}, B, {22}})}}},
      {"RemoveSwitch", [&] { return RPC_RemoveSwitch(c); }, {{"RemoveSwitch", C}}},
      {"AddSrcSwitch",
       [&] { return RPC_AddSrcSwitch(a, 11, b, c, 33); },
       {{"AddSrcSwitch", join({A, {11}, B, C, {33}})}}},
      {"RemoveSrcSwitch",
       [&] { return RPC_RemoveSrcSwitch(a, b, c); },
       {{"RemoveSrcSwitch", join({A, B, C})}}},
      {"AddDump", [&] { return RPC_AddDump(b, 44); }, {{"AddDump", join({B, {44}})}}},
      {"RemoveDump", [&] { return RPC_RemoveDump(b); }, {{"RemoveDump", B}}},
      {"AddMultiSwitch",
       [&] { return RPC_AddMultiSwitch(a, 11, list, 22); },
       {{"AddSwitch", join({A, {11}, B, {22}})}, {"AddSwitch", join({A, {11}, C, {22}})}}},
      {"RemoveMultiSwitch",
       [&] { return RPC_RemoveMultiSwitch(list); },
       {{"RemoveSwitch", B}, {"RemoveSwitch", C}}},
      {"AddMany2OneSwitch",
       [&] { return RPC_AddMany2OneSwitch(a, 11, b, 22, FALSE, c); },
       {{"AddMany2OneSwitch", join({A, {11}, B, {22}})}}},
      {"AddMany2OneSwitch specified",
       [&] { return RPC_AddMany2OneSwitch(a, 11, b, 22, TRUE, c); },
       {{"AddMany2OneSwitch", join({A, {11}, B, {22}})}, {"SpecifyFwdSrc", join({A, C})}}},
      {"RemoveMany2OneSwitch",
       [&] { return RPC_RemoveMany2OneSwitch(a, c); },
       {{"RemoveMany2OneSwitch", join({A, C})}}},
  };
  for (int answer : {0, 1}) {
    server.Answer(XmlRpcValue(answer));
    for (const auto& r : rows) {
      // The client passes the server's integer through as its own result, for success and failure
      // alike.
      EXPECT_EQ(r.call(), static_cast<u32>(answer)) << r.what;
      // With answer 1 the calls over a list still go on to the second address; a failure does not
      // stop them.
      const auto got = server.Take();
      // A failed first call of a many-to-one switch is not followed up.
      const size_t want =
          answer == 1 && std::string(r.what) == "AddMany2OneSwitch specified" ? 1 : r.calls.size();
      ASSERT_EQ(got.size(), want) << r.what << " answer " << answer;
      for (size_t i = 0; i < want; i++) {
        EXPECT_EQ(got[i].method, r.calls[i].method) << r.what;
        EXPECT_EQ(got[i].ints, r.calls[i].ints) << r.what << " call " << i;
      }
    }
  }
  mt::TRpNetAddr none;
  // An empty list counts as success and sends nothing.
  EXPECT_EQ(RPC_AddMultiSwitch(a, 1, none, 2), MTRPC_OK);
  EXPECT_TRUE(server.Take().empty());
}

TEST(SwitchRpcClient, BadAnswersFailWithTheirLogLines) {
  RecordingServer server;
  InitRpcClient(server.port());
  mtlogtest::LogLines log;
  // This answer and the next two carry the success code 0, so the failure must come from the
  // payload: a text in place of binary data, no payload at all, and bytes that are not a message.
  XmlRpcValue textAt1;
  textAt1[0] = 0;
  textAt1[1] = "not base64";
  XmlRpcValue codeOnly;
  codeOnly[0] = 0;
  char garbage[] = "\xff\xff\xff";
  XmlRpcValue junk;
  junk[0] = 0;
  junk[1] = XmlRpcValue(garbage, 3);
  // Both allocation calls run against each answer and must fail, each with its own log line. The
  // last row is a bare integer where an array is expected.
  const struct {
    const char* what;
    XmlRpcValue answer;  // invalid: a fault
    const char* pair;    // RPC_AllocFreePortPair's line
    const char* range;   // RPC_AllocFreePortSection's line
  } rows[] = {
      {"fault", XmlRpcValue(), "[RPC_AllocFreePortPair]cClient.isFault()",
       "[RPC_AllocFreePortSection]cClient.isFault"},
      {"text", textAt1, "[RPC_AllocFreePortPair]FALSE == GetPbDataFromXmlRpcParam!",
       "[RPC_AllocFreePortSection]FALSE == GetPbDataFromXmlRpcParam"},
      {"code only", codeOnly, "[RPC_AllocFreePortPair]FALSE == GetPbDataFromXmlRpcParam!",
       "[RPC_AllocFreePortSection]FALSE == GetPbDataFromXmlRpcParam"},
      {"no message", junk, "[RPC_AllocFreePortPair]FALSE == GetPbDataFromXmlRpcParam!",
       "[RPC_AllocFreePortSection]FALSE == GetPbDataFromXmlRpcParam"},
      {"an integer", XmlRpcValue(0), "[RPC_AllocFreePortPair]FALSE == GetPbDataFromXmlRpcParam!",
       "[RPC_AllocFreePortSection]FALSE == GetPbDataFromXmlRpcParam"},
  };
  for (const auto& r : rows) {
    server.Answer(r.answer);
    mt::TMTPortPairAllocReqInfo req;
    req.set_port_pair_num(1);
    mt::TMTPortPairAllocRspInfo rsp;
    EXPECT_EQ(RPC_AllocFreePortPair(req, &rsp), MTRPC_FAILED) << r.what;
    EXPECT_TRUE(log.Has(r.pair)) << r.what << "\n" << log.Text();
    mt::TMTPortRangeAllocRspInfo range;
    // An empty request will do, since RecordingServer answers without looking into it.
    EXPECT_EQ(RPC_AllocFreePortSection(mt::TMTPortRangeAllocReqInfo(), &range), MTRPC_FAILED)
        << r.what;
    EXPECT_TRUE(log.Has(r.range)) << r.what;
  }
  // A fault fails the free calls; a switch answer that is no integer fails.
  server.Answer(XmlRpcValue());
  EXPECT_EQ(RPC_FreeUsedPort(mt::TMTPortPairAllocRspInfo()), MTRPC_FAILED);
  EXPECT_TRUE(log.Has("[RPC_FreeUsedPort]cClient.isFault!"));
  EXPECT_EQ(RPC_FreeUsedPortSection(mt::TMTPortRangeAllocRspInfo()), MTRPC_FAILED);
  EXPECT_TRUE(log.Has("[RPC_FreeUsedPortSection]cClient.isFault"));
  EXPECT_EQ(RPC_AddSwitch(Addr(1, 2), 3, Addr(4, 5), 6), MTRPC_FAILED);
  // A text that looks like a number is not converted: "0" must not pass as success.
  server.Answer(XmlRpcValue("0"));
  EXPECT_EQ(RPC_RemoveSwitch(Addr(1, 2)), MTRPC_FAILED);
  EXPECT_TRUE(log.Has("[RPC_RemoveSwitch]the answer of RemoveSwitch is not an integer"));
  // The free calls do not look at the answer.
  server.Answer(XmlRpcValue("anything"));
  EXPECT_EQ(RPC_FreeUsedPort(mt::TMTPortPairAllocRspInfo()), MTRPC_OK);
}

TEST(SwitchRpcClient, NoServerFailsWithTheExecuteLines) {
  mtlogtest::LogLines log;
  // The port was free a moment ago and nobody listens on it, so the connection is refused and
  // execute fails.
  const u16 closed = nimbotest::FreePort(SOCK_STREAM);
  InitRpcClient(closed);
  const mt::TNetAddr a = Addr(1, 2);
  // line is compared literally, tag included: the calls for source switches log under
  // [RPC_AddSwitch]. A null line means that just the result is checked.
  const struct {
    const char* what;
    std::function<u32()> call;
    const char* line;
  } rows[] = {
      {"AddSwitch", [&] { return RPC_AddSwitch(a, 1, a, 2); }, "[RPC_AddSwitch]rpc call failed\n"},
      {"AddSrcSwitch", [&] { return RPC_AddSrcSwitch(a, 1, a, a, 2); },
       "[RPC_AddSwitch]RPC_AddSrcSwitch call failed\n"},
      {"RemoveSrcSwitch", [&] { return RPC_RemoveSrcSwitch(a, a, a); },
       "[RPC_AddSwitch]RPC_RemoveSrcSwitch call failed\n"},
      {"AllocFreePortPair",
       [&] {
         mt::TMTPortPairAllocRspInfo rsp;
         return RPC_AllocFreePortPair(mt::TMTPortPairAllocReqInfo(), &rsp);
       },
       "[RPC_AllocFreePortPair]execute failed!"},
      {"FreeUsedPort", [&] { return RPC_FreeUsedPort(mt::TMTPortPairAllocRspInfo()); },
       "[RPC_FreeUsedPort]execute failed!"},
      {"AllocFreePortSection",
       [&] {
         mt::TMTPortRangeAllocRspInfo rsp;
         return RPC_AllocFreePortSection(mt::TMTPortRangeAllocReqInfo(), &rsp);
       },
       "[RPC_AllocFreePortSection]execute failed!"},
      {"FreeUsedPortSection",
       [&] { return RPC_FreeUsedPortSection(mt::TMTPortRangeAllocRspInfo()); },
       "[RPC_FreeUsedPortSection]execute failed!"},
      {"RemoveDump", [&] { return RPC_RemoveDump(a); }, nullptr},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.call(), MTRPC_FAILED) << r.what;
    if (r.line != nullptr) {
      EXPECT_TRUE(log.Has(r.line)) << r.what << "\n" << log.Text();
    }
  }
}

// Accepts connections and reads requests, never answers.
class SilentServer {
 public:
  SilentServer() {
    // Started in the constructor body, when the members that Run uses are ready, including the
    // listening socket.
    thread_ = std::thread([this] { Run(); });
  }
  ~SilentServer() {
    // Run looks at stop_ at the latest after its poll of 20 ms, so the join is short.
    stop_ = true;
    thread_.join();
  }
  u16 port() const { return sock_.port(); }
  int requests() const { return requests_.load(); }

 private:
  void Run() {
    std::vector<int> conns;
    std::string got;
    while (!stop_) {
      // Rebuilt on each pass: entry 0 is the listening socket, the rest are the open connections.
      // One accepted in this pass is not in p yet and is first read in the next.
      std::vector<pollfd> p{{sock_.fd(), POLLIN, 0}};
      for (int c : conns) p.push_back({c, POLLIN, 0});
      if (poll(p.data(), p.size(), 20) <= 0) continue;
      if (p[0].revents & POLLIN) conns.push_back(accept(sock_.fd(), nullptr, nullptr));
      for (size_t i = 1; i < p.size(); i++) {
        if ((p[i].revents & POLLIN) == 0) continue;
        char buf[4096];
        const ssize_t n = recv(p[i].fd, buf, sizeof(buf), 0);
        if (n <= 0) continue;
        got.append(buf, static_cast<size_t>(n));
        // A request can arrive in several pieces, so it is counted when its closing tag has come
        // in. A single buffer is enough because the test makes one call at a time.
        if (got.find("</methodCall>") != std::string::npos) {
          requests_++;
          got.clear();
        }
      }
    }
    // Connections stay open until here, so the client meets silence and not a closed connection.
    for (int c : conns) close(c);
  }
  TestSocket sock_{SOCK_STREAM, "127.0.0.1", 0, true, 4};
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

TEST(SwitchRpcClient, CallsWithoutAnswerTimeOutOnThePlatformClock) {
  // This clock moves just when the test advances it, so the timeout is checked to the millisecond
  // without waiting for it.
  nex::ManualClock clock;
  nex::ScopedClock scoped(&clock);
  mtlogtest::LogLines log;
  RecordingServer answering;
  SilentServer silent;
  const struct {
    const char* what;
    std::function<u32()> call;
    const char* line;
  } rows[] = {
      {"AddSwitch", [] { return RPC_AddSwitch(Addr(1, 2), 3, Addr(4, 5), 6); },
       "[RPC_AddSwitch]rpc call failed\n"},
      {"AllocFreePortPair",
       [] {
         mt::TMTPortPairAllocRspInfo rsp;
         return RPC_AllocFreePortPair(mt::TMTPortPairAllocReqInfo(), &rsp);
       },
       "[RPC_AllocFreePortPair]execute failed!"},
  };
  int requests = 0;
  for (const auto& r : rows) {
    InitRpcClient(silent.port());
    // -1 means that the call has not returned; its real results are 0 and 1.
    std::atomic<int> result{-1};
    std::thread caller([&] { result = static_cast<int>(r.call()); });
    // Once the whole request has arrived, the client has nothing left to do but wait for the
    // answer. The counter runs on over the rows, hence requests + 1.
    ASSERT_TRUE(Eventually([&] { return silent.requests() == requests + 1; })) << r.what;
    requests++;
    u64 passes = MtRpcClientWaitPasses();
    // A pass already under way may have begun before the count was read. After two more, at least
    // one has started and ended since.
    ASSERT_TRUE(Eventually([&] { return MtRpcClientWaitPasses() >= passes + 2; }));
    // One millisecond short of the limit the call must still wait. The two further passes give the
    // client the chance to see the new time and give up too early.
    clock.AdvanceMs(MTRPC_CLIENT_TIMEOUT_MS - 1);
    passes = MtRpcClientWaitPasses();
    ASSERT_TRUE(Eventually([&] { return MtRpcClientWaitPasses() >= passes + 2; }));
    EXPECT_EQ(result.load(), -1) << r.what << ": still waiting";
    clock.AdvanceMs(1);
    ASSERT_TRUE(Eventually([&] { return result.load() != -1; })) << r.what;
    caller.join();
    EXPECT_EQ(result.load(), static_cast<int>(MTRPC_FAILED)) << r.what;
    // The row's name is built into the expected tag, so what must match the name of the RPC_
    // function.
    EXPECT_TRUE(log.Has(std::string("[RPC_") + r.what + "]no answer to")) << log.Text();
    EXPECT_TRUE(log.Has(r.line)) << r.what;

    // The lock was released and the half-done exchange dropped.
    InitRpcClient(answering.port());
    answering.Answer(XmlRpcValue(0));
    EXPECT_EQ(RPC_RemoveSwitch(Addr(1, 2)), MTRPC_OK) << r.what;
    // Drops the recorded request, so nothing piles up from row to row.
    answering.Take();
  }
}

TEST(SwitchRpcErrorHandler, LogsTheLibrarysErrorsWhileInstalled) {
  mtlogtest::LogLines log;
  MtLogRegModule(MTRPC_XMLRPC_LOG_TAG, "xmlrpc", 0);
  XmlRpc::XmlRpcErrorHandler* const before = XmlRpc::XmlRpcErrorHandler::getErrorHandler();
  {
    // FALSE creates the handler without installing it, so the library keeps the one it had.
    CMTXmlRpcErrorHandler idle(FALSE);
    EXPECT_EQ(XmlRpc::XmlRpcErrorHandler::getErrorHandler(), before);
    CMTXmlRpcErrorHandler h;
    EXPECT_EQ(XmlRpc::XmlRpcErrorHandler::getErrorHandler(), &h);
    // The argument contains a percent sign: the finished text must be logged as it is and not be
    // taken as a format again.
    XmlRpc::XmlRpcUtil::error("socket %d: %s", 7, "100% gone");
    // Puts back the handler that was there before, so the next error no longer reaches the log.
    h.Uninstall();
    EXPECT_EQ(XmlRpc::XmlRpcErrorHandler::getErrorHandler(), before);
    XmlRpc::XmlRpcUtil::error("not logged");
    // Installed by hand this time. Leaving the block without Uninstall shows that the destructor
    // restores the earlier handler as well.
    idle.Install();
    EXPECT_EQ(XmlRpc::XmlRpcErrorHandler::getErrorHandler(), &idle);
  }
  EXPECT_EQ(XmlRpc::XmlRpcErrorHandler::getErrorHandler(), before);
  const auto lines = log.All();
  // Exactly one line proves both sides: the error was logged while h was installed, and the one
  // after Uninstall was not.
  ASSERT_EQ(lines.size(), 1u) << log.Text();
  EXPECT_EQ(lines[0].tag, MTRPC_XMLRPC_LOG_TAG);
  EXPECT_EQ(lines[0].level, MT_LOG_LEVEL_ERROR);
  EXPECT_EQ(lines[0].text, "socket 7: 100% gone");
}

}  // namespace
