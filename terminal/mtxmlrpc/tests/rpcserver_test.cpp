// The bounded server on loopback, driven by raw HTTP and by the library's
// own client, its task a thread of the test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "mtlog_lines.h"
#include "mtxmlrpc/mtrpcserver.h"
#include "nex/nexclock.h"
#include "nex/nexvos.h"
#include "nimbotest/eventually.h"
#include "rpc_test_util.h"
#include "xmlrpcpp/XmlRpcClient.h"
#include "xmlrpcpp/XmlRpcServerMethod.h"

namespace {

using rpctest::CallXml;
using rpctest::ClosedWithin;
using rpctest::Exchange;
using rpctest::Post;
using rpctest::ReadAnswer;
using rpctest::SendAll;
using rpctest::TcpConnect;
using XmlRpc::XmlRpcValue;

// The library's base class registers the method with the server on construction and removes it on
// destruction, so the object must be destroyed before its server.
class EchoMethod : public XmlRpc::XmlRpcServerMethod {
 public:
  explicit EchoMethod(XmlRpc::XmlRpcServer* s) : XmlRpcServerMethod("Echo", s) {}
  void execute(XmlRpcValue& params, XmlRpcValue& result) override {
    // A call without parameters gets "none", so the empty list is not indexed.
    result = params.size() > 0 ? params[0] : XmlRpcValue(std::string("none"));
  }
  std::string help() override { return "Echo"; }
};

// Throws a standard exception instead of the library's own XmlRpcException, so the server has to
// catch more than the library's type. The client is expected to read "the method failed", and the
// log to carry the exception's text.
class ThrowMethod : public XmlRpc::XmlRpcServerMethod {
 public:
  explicit ThrowMethod(XmlRpc::XmlRpcServer* s) : XmlRpcServerMethod("Throw", s) {}
  void execute(XmlRpcValue&, XmlRpcValue&) override { throw std::runtime_error("out of cheese"); }
};

const std::string kEcho = CallXml("Echo", "<param><value><string>ping</string></value></param>");

// The status line is not enough, because an XML-RPC fault also travels under 200 OK. The answer
// must hold the echoed word and no fault element.
bool Answered(const std::string& got) {
  return got.rfind("HTTP/1.1 200 OK", 0) == 0 && got.find("ping") != std::string::npos &&
         got.find("<fault>") == std::string::npos;
}

class RpcServer : public testing::Test {
 protected:
  // The manual clock goes in before the server is built, so the server cannot take a time from the
  // real clock first. Port 0 lets the kernel pick a free port, which is read back for the clients,
  // and the thread starts last, when methods and port are ready.
  void SetUp() override {
    if (manual_) scoped_ = std::make_unique<nex::ScopedClock>(&clock_);
    server_ = std::make_unique<CMtRpcServer>("TestRpc");
    echo_ = std::make_unique<EchoMethod>(server_.get());
    throw_ = std::make_unique<ThrowMethod>(server_.get());
    server_->EnableIntrospection();
    ASSERT_TRUE(server_->BindLoopback(0));
    port_ = static_cast<u16>(server_->get_port());
    // As the program serves: each pass waits for an event, a connection's
    // time or the wake.
    task_ = std::thread([this] {
      while (!stop_.load()) server_->Serve(-1);
    });
  }
  void TearDown() override {
    // The flag must be set before the wake. In the other order the task could use up the wake,
    // still read false and sleep again in Serve(-1), and the join would hang.
    stop_ = true;
    server_->Wake();
    // The thread was not started if binding failed in SetUp, hence the check. It must have ended
    // before the methods and the server it uses are destroyed.
    if (task_.joinable()) task_.join();
    echo_.reset();
    throw_.reset();
    server_.reset();
    // Restores the normal lookup even when a test stopped at a failed assertion with its own still
    // set.
    NexSockPeerUidLookupSet(nullptr);
    scoped_.reset();
  }
  // Lets the server task run n more passes, so that it saw the clock move;
  // each look wakes it, as it sleeps while nothing happens.
  bool Passes(u64 n) {
    // Callers ask for two passes after moving the clock: the pass under way may have read the old
    // time, but the one after it starts with the new.
    const u64 base = server_->Passes();
    return nimbotest::Eventually([&] {
      if (server_->Passes() >= base + n) return true;
      server_->Wake();
      return false;
    });
  }
  bool EchoWorks() { return Answered(Exchange(port_, Post(kEcho))); }

  // Read once, in SetUp, so a derived fixture has to set it in its constructor, which the test
  // framework runs earlier.
  bool manual_ = false;
  nex::ManualClock clock_;
  std::unique_ptr<nex::ScopedClock> scoped_;
  std::unique_ptr<CMtRpcServer> server_;
  std::unique_ptr<EchoMethod> echo_;
  std::unique_ptr<ThrowMethod> throw_;
  std::thread task_;
  // Atomic because the test thread writes it while the server thread reads it.
  std::atomic<bool> stop_{false};
  u16 port_ = 0;
};

class RpcServerTimed : public RpcServer {
 protected:
  RpcServerTimed() { manual_ = true; }
};

// A serving loop sleeps until something happens: its stop is told by the
// wake, which ends the pass under way or, given before, the next one.
TEST(RpcServerWake, APassEndsOnTheWakeAlsoOneGivenBeforeIt) {
  CMtRpcServer server("WakeRpc");
  ASSERT_TRUE(server.BindLoopback(0));
  // This wake comes before any pass and must be kept for the next one. If it were lost, the
  // Serve(-1) below would block for good.
  server.Wake();
  server.Serve(-1);
  EXPECT_EQ(server.Passes(), 1u);
  std::atomic<bool> stop{false};
  std::thread task([&] {
    // The body runs before the flag is tested, so one pass happens even if the flag is set before
    // the thread starts. With the pass above, that makes the two counted at the end.
    do {
      server.Serve(-1);
    } while (!stop.load());
  });
  stop = true;
  server.Wake();
  task.join();
  EXPECT_GE(server.Passes(), 2u);
}

// Answers that begin with "HTTP/" must open the response; the others may stand anywhere in it. The
// deep bodies are left unclosed to fit under 65536 bytes: 3000 arrays at 20 bytes are 60000, and
// the mixed form is 64500. Both must be reported as too deep rather than malformed, so depth has
// to be noticed as the tags open.
TEST_F(RpcServer, RequestsThatWouldCrashOrReachTooFarGetDefinedAnswers) {
  mtlogtest::LogLines log;
  // The text alone is as long as the whole body may be, so the tags around it push the request
  // over the limit.
  std::string fat = "<param><value><string>" + std::string(MTRPC_BODY_MAX, 'x') + "</string></value></param>";
  const struct {
    const char* what;
    std::string request;
    std::string answer;  // the start of the answer, or a part of it
  } rows[] = {
      {"nested multicall", Post(rpctest::NestedMulticall(0)), "unknown method"},
      {"deep multicall", Post(rpctest::NestedMulticall(40)), "<fault>"},
      {"flat multicall",
       Post(CallXml("system.multicall",
                    "<param><value><array><data><value><struct><member><name>methodName</name><value>Echo</value>"
                    "</member><member><name>params</name><value><array><data/></array></value></member></struct>"
                    "</value></data></array></value></param>")),
       "unknown method"},
      {"3000 arrays", Post(CallXml("Echo", rpctest::NestedParam(3000, 'a', false))), "nested too deeply"},
      {"3000 arrays and structs", Post(CallXml("Echo", rpctest::NestedParam(3000, 'm', false))), "nested too deeply"},
      {"body over the limit", Post(CallXml("Echo", fat)), "HTTP/1.1 413 "},
      {"origin", Post(kEcho, "Origin: http://page.example\r\n"), "HTTP/1.1 403 "},
      {"foreign host", rpctest::PostNoHost(kEcho, "Host: rebind.example:8000\r\n"), "HTTP/1.1 403 "},
      {"non-utf-8 method", Post(CallXml("Ec\xff\xfeho", "")), "<fault>"},
      {"unknown method", Post(CallXml("NoSuch", "")), "unknown method"},
      {"method that throws", Post(CallXml("Throw", "")), "the method failed"},
      {"wrong value type", Post(CallXml("Echo", "<param><value><i4>x</i4></value></param>")), "HTTP/1.1 200 OK"},
      {"not xml", Post("<<<>>>"), "not well-formed"},
      {"header lines without CR", "POST /RPC2 HTTP/1.1\nContent-Length: " + std::to_string(kEcho.size()) + "\n\n" + kEcho,
       "ping"},
  };
  for (const auto& r : rows) {
    const std::string got = Exchange(port_, r.request);
    if (r.answer.rfind("HTTP/", 0) == 0) {
      EXPECT_EQ(got.rfind(r.answer, 0), 0u) << r.what << ": " << got.substr(0, 200);
    } else {
      EXPECT_NE(got.find(r.answer), std::string::npos) << r.what << ": " << got.substr(0, 300);
    }
    // A new connection after each row shows that the server survived it. The assertion ends the
    // test, so the row named in the message is the one that did the damage.
    ASSERT_TRUE(EchoWorks()) << "after " << r.what;
  }
  EXPECT_TRUE(log.Has("[TestRpc]method system.multicall is not served"));
  EXPECT_TRUE(log.Has("[TestRpc]request refused: 403 Forbidden"));
  EXPECT_TRUE(log.Has("[TestRpc]Throw failed: out of cheese"));

  // The library's own client gets the same.
  XmlRpc::XmlRpcClient client("127.0.0.1", port_);
  // A value left unset makes the client send a call without parameters.
  XmlRpcValue none, names, result;
  ASSERT_TRUE(client.execute("system.listMethods", none, names));
  ASSERT_EQ(names.getType(), XmlRpcValue::TypeArray);
  std::string all;
  for (int i = 0; i < names.size(); i++) all += static_cast<std::string&>(names[i]) + ",";
  EXPECT_NE(all.find("Echo,"), std::string::npos) << all;
  EXPECT_EQ(all.find("system.multicall"), std::string::npos) << all;
  XmlRpcValue one;
  // The outer array is the parameter list, so this is one string parameter. The multicall below
  // needs one more level for that reason: its single parameter is itself an array of calls.
  one[0] = std::string("ping");
  ASSERT_TRUE(client.execute("Echo", one, result));
  EXPECT_EQ(static_cast<std::string&>(result), "ping");
  XmlRpcValue calls;
  calls[0]["methodName"] = std::string("Echo");
  calls[0]["params"][0] = std::string("x");
  XmlRpcValue batch;
  batch[0] = calls;
  // The library's execute returns true for a fault as well, since an answer did arrive. Only
  // isFault tells the refusal from a result.
  ASSERT_TRUE(client.execute("system.multicall", batch, result));
  EXPECT_TRUE(client.isFault());
}

TEST_F(RpcServer, RequestsCutAtEveryByteLeaveTheServerServing) {
  const std::string full = Post(kEcho);
  // Runs from a connection that sends nothing up to a request lacking its last byte; the complete
  // request is left out.
  for (size_t cut = 0; cut < full.size(); cut++) {
    const int fd = TcpConnect(port_);
    ASSERT_GE(fd, 0);
    SendAll(fd, full.substr(0, cut));
    close(fd);
    // An answer now and then keeps the listen queue short (a full one drops
    // connection attempts for a second).
    if (cut % 32 == 31) {
      ASSERT_TRUE(EchoWorks()) << cut;
    }
  }
  EXPECT_TRUE(EchoWorks());
  // Two requests in one write: two answers, in order; a short Content-Length
  // cuts the body, and its rest is no request at all.
  const int fd = TcpConnect(port_);
  ASSERT_GE(fd, 0);
  std::string lying = Post(kEcho);
  // The 16 skips "Content-Length: " to reach the number. With 30 declared, the body ends at
  // "<methodCa", which is not well-formed, and the remaining bytes must not be taken for another
  // request.
  lying.replace(lying.find("Content-Length: ") + 16, std::to_string(kEcho.size()).size(), "30");
  SendAll(fd, Post(kEcho) + Post(CallXml("NoSuch", "")) + lying);
  std::string got;
  // One read may return a single answer, several or part of one, so the text is gathered until
  // three closing tags are in it.
  ASSERT_TRUE(nimbotest::Eventually([&] {
    got += ReadAnswer(fd, 50);
    size_t n = 0;
    for (size_t at = got.find("</methodResponse>"); at != std::string::npos; at = got.find("</methodResponse>", at + 1))
      n++;
    return n == 3;
  })) << got;
  EXPECT_LT(got.find("ping"), got.find("unknown method"));
  EXPECT_LT(got.find("unknown method"), got.find("not well-formed"));
  close(fd);
  EXPECT_TRUE(EchoWorks());
}

TEST_F(RpcServer, PeersOfAnotherUserAreRefused) {
  mtlogtest::LogLines log;
  // Static, so the lambda can use it without a capture; one with a capture would not convert to
  // the function pointer the lookup takes.
  static const u32 kOther = static_cast<u32>(geteuid()) + 1;
  NexSockPeerUidLookupSet([](int, u32* uid) -> BOOL32 {
    *uid = kOther;
    return TRUE;
  });
  const int fd = TcpConnect(port_);
  ASSERT_GE(fd, 0);
  SendAll(fd, Post(kEcho));
  EXPECT_TRUE(ClosedWithin(fd, 3000));
  close(fd);
  EXPECT_EQ(server_->RefusedPeers(), 1u);
  EXPECT_TRUE(log.Has("[TestRpc]connection of another user (uid " + std::to_string(kOther) + ") refused"));
  // A peer whose owner cannot be found is refused as well.
  NexSockPeerUidLookupSet([](int, u32*) -> BOOL32 { return FALSE; });
  // An empty string means the connection was made and then closed without a byte. A failed connect
  // would give "<refused>".
  EXPECT_EQ(Exchange(port_, Post(kEcho)), "");
  EXPECT_EQ(server_->RefusedPeers(), 2u);
  NexSockPeerUidLookupSet(nullptr);
  EXPECT_TRUE(EchoWorks());
}

// A child process of another user sends a request: only syscalls after the
// fork. Its exit code: 0 answered, 1 closed without an answer, 2 no setup.
int RequestAsUser(uid_t uid, u16 port, const std::string& request) {
  // The server thread is running at the fork and may hold a lock, such as the allocator's, that
  // stays locked in the child. The request is therefore built by the caller, and the child leaves
  // through _exit without running the parent's cleanup.
  const pid_t pid = fork();
  if (pid == 0) {
    // The group goes first: once the user id is given up, the process may no longer change its
    // group.
    if (setgid(uid) != 0 || setuid(uid) != 0) _exit(2);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) _exit(2);
    (void)send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[64];
    const ssize_t n = recv(fd, buf, sizeof(buf), 0);
    _exit(n > 0 ? 0 : 1);
  }
  int status = 0;
  // A failed fork or wait, or a child killed by a signal, gives -1, apart from the child's own
  // codes 0 to 2.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(RpcServer, AProcessOfAnotherUserIsRefusedByTheKernelsAnswer) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to run as root to start a process of another user";
  const std::string request = Post(kEcho);
  EXPECT_EQ(RequestAsUser(65534, port_, request), 1);
  EXPECT_EQ(server_->RefusedPeers(), 1u);
  // The same child process under the test's own user is answered, so the refusal above depended on
  // the user and not on the separate process.
  EXPECT_EQ(RequestAsUser(0, port_, request), 0);
}

// With T as the time limit, all five connections are accepted at 0. The silent, dripping and lying
// ones must close at T. The other two are answered at T/4, begin a new request at T, before their
// limit of 5T/4, and must close at 2T. Each limit is probed one millisecond before and exactly on
// it.
TEST_F(RpcServerTimed, TheTimeStartsAtTheAcceptAndCoversTheWholeRequest) {
  mtlogtest::LogLines log;
  const int silent = TcpConnect(port_);
  const int dripping = TcpConnect(port_);
  const int lying = TcpConnect(port_);
  const int kept = TcpConnect(port_);
  const int follower = TcpConnect(port_);
  for (int fd : {silent, dripping, lying, kept, follower}) ASSERT_GE(fd, 0);
  // A connect succeeds before the server accepts, so the clock must not move until all five are
  // counted. One accepted later would get a later limit.
  ASSERT_TRUE(nimbotest::Eventually([&] { return server_->Connections() == 5; }));
  std::string longer = Post(kEcho);
  // The body has 143 bytes but 900 are declared, so the server keeps waiting for 757 that are not
  // sent.
  longer.replace(longer.find("Content-Length: ") + 16, std::to_string(kEcho.size()).size(), "900");
  SendAll(lying, longer);
  // Bytes keep coming, a quarter of the time apart: the time is not renewed.
  const std::string head = "POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  // The pieces cover 30 of the head's 38 bytes, so the header stays incomplete. Three quarters
  // here and one below add up to the full time only if MTRPC_TIMEOUT_MS is divisible by four.
  for (int i = 0; i < 3; i++) {
    clock_.AdvanceMs(MTRPC_TIMEOUT_MS / 4);
    SendAll(dripping, head.substr(i * 10, 10));
    ASSERT_TRUE(Passes(2));
    if (i == 0) {
      for (int fd : {kept, follower}) {
        SendAll(fd, Post(kEcho));
        EXPECT_TRUE(Answered(ReadAnswer(fd)));
      }
      ASSERT_TRUE(Passes(2));  // the answers are complete on the server's side too
    }
  }
  clock_.AdvanceMs(MTRPC_TIMEOUT_MS / 4 - 1);
  ASSERT_TRUE(Passes(2));
  // ClosedWithin measures real time, so these 50 ms do not move the server's manual clock.
  for (int fd : {silent, dripping, lying}) EXPECT_FALSE(ClosedWithin(fd, 50));
  clock_.AdvanceMs(1);
  ASSERT_TRUE(Passes(2));
  for (int fd : {silent, dripping, lying}) EXPECT_TRUE(ClosedWithin(fd, 2000));
  EXPECT_TRUE(log.Has("[TestRpc]request not complete after"));
  // Answered connections: the next request must begin within the time of
  // the answer, and then has the whole time from its first byte.
  for (int fd : {kept, follower}) EXPECT_FALSE(ClosedWithin(fd, 50));
  SendAll(kept, Post(kEcho));
  EXPECT_TRUE(Answered(ReadAnswer(kept)));
  SendAll(follower, head.substr(0, 12));
  ASSERT_TRUE(Passes(2));
  // This reaches 1.5T, past the 5T/4 that followed the first answer, so the follower is open only
  // because its first byte started a new period. The rest of the head, sent next, must not start
  // another.
  clock_.AdvanceMs(MTRPC_TIMEOUT_MS / 2);
  SendAll(follower, head.substr(12));
  ASSERT_TRUE(Passes(2));
  clock_.AdvanceMs(MTRPC_TIMEOUT_MS / 2 - 1);
  ASSERT_TRUE(Passes(2));
  for (int fd : {kept, follower}) EXPECT_FALSE(ClosedWithin(fd, 50));
  clock_.AdvanceMs(1);
  ASSERT_TRUE(Passes(2));
  for (int fd : {kept, follower}) EXPECT_TRUE(ClosedWithin(fd, 2000));
  for (int fd : {silent, dripping, lying, kept, follower}) close(fd);
  EXPECT_TRUE(nimbotest::Eventually([&] { return server_->Connections() == 0; }));
  EXPECT_EQ(server_->TimedOut(), 5u);
}

// The manual clock keeps the held connections from timing out, however long the hundred refusals
// take in real time.
TEST_F(RpcServerTimed, ConnectionsBeyondTheCapAreClosedAtOnce) {
  mtlogtest::LogLines log;
  std::vector<int> held;
  for (u32 i = 0; i < MTRPC_CONNS_DEFAULT; i++) {
    held.push_back(TcpConnect(port_));
    ASSERT_GE(held.back(), 0);
  }
  ASSERT_TRUE(nimbotest::Eventually([&] { return server_->Connections() == MTRPC_CONNS_DEFAULT; }));
  for (int i = 0; i < 100; i++) {
    // The connect itself still succeeds, as the kernel completes it from the listen queue. The
    // refusal shows as a close right after.
    const int fd = TcpConnect(port_);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(ClosedWithin(fd, 2000)) << i;
    close(fd);
  }
  EXPECT_EQ(server_->RefusedOverCap(), 100u);
  EXPECT_EQ(server_->Connections(), MTRPC_CONNS_DEFAULT);
  // The text contains the number 64, so it has to follow any change of MTRPC_CONNS_DEFAULT.
  EXPECT_TRUE(log.Has("[TestRpc]64 connections open, a new one is closed"));
  // Silent connections run out of time and make room again.
  clock_.AdvanceMs(MTRPC_TIMEOUT_MS);
  ASSERT_TRUE(Passes(2));
  ASSERT_TRUE(nimbotest::Eventually([&] { return server_->Connections() == 0; }));
  for (int fd : held) {
    EXPECT_TRUE(ClosedWithin(fd, 1000));
    close(fd);
  }
  EXPECT_TRUE(EchoWorks());
  // A lower cap applies to the next accept.
  ASSERT_TRUE(nimbotest::Eventually([&] { return server_->Connections() == 0; }));
  // The wait before this lets the echo's connection go. Still counted, it would fill the cap of
  // one and the next connection would be refused instead of held.
  server_->SetMaxConnections(1);
  const int one = TcpConnect(port_);
  ASSERT_TRUE(nimbotest::Eventually([&] { return server_->Connections() == 1; }));
  EXPECT_EQ(Exchange(port_, Post(kEcho)), "");
  close(one);
}

}  // namespace
