// The client against the signalling fake (Poco's websocket server), and its
// frame reader against a raw peer that sends what no server should.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libwebsockets.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "cloudsim/signalling.h"
#include "cloudsim/test_ca.h"
#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "raw_ws_peer.h"
#include "websocket/wsswrapper.h"

namespace {

using cloudsim::SignallingServer;
using nimbotest::Eventually;
using std::chrono::milliseconds;

// What a client saw, safe to read from the test thread.
struct Seen {
  // The client's callbacks write on the worker thread while the test reads, so each accessor takes
  // this lock and returns a copy.
  std::mutex mu;
  std::vector<bool> results;
  std::vector<std::string> texts;
  int closed = 0;
  size_t Results() {
    std::lock_guard<std::mutex> g(mu);
    return results.size();
  }
  bool Result(size_t i) {
    std::lock_guard<std::mutex> g(mu);
    return results.at(i);
  }
  size_t Texts() {
    std::lock_guard<std::mutex> g(mu);
    return texts.size();
  }
  std::string Text(size_t i) {
    std::lock_guard<std::mutex> g(mu);
    return texts.at(i);
  }
  int Closed() {
    std::lock_guard<std::mutex> g(mu);
    return closed;
  }
};

// A client that writes from its pre-establish hook when told to.
class TestClient : public CWSSClient {
 public:
  // The callbacks keep the raw pointer, so the Seen object must outlive the client. The tests
  // declare it first, and it is therefore destroyed last.
  explicit TestClient(Seen* seen)
      : CWSSClient(
            [seen](const char* p, int n) {
              std::lock_guard<std::mutex> g(seen->mu);
              seen->texts.emplace_back(p, static_cast<size_t>(n));
            },
            [seen] {
              std::lock_guard<std::mutex> g(seen->mu);
              ++seen->closed;
            }) {}
  // Runs on the way to an established link, so early_ must be set before connect is called.
  void onPreEstablish() override {
    if (!early_.empty()) writeText(early_.data(), early_.size());
  }
  std::string early_;
};

// TLS is on even for tests that connect over ws, since the context serves both kinds of URL. A
// ping interval of 0 makes Start set no idle policy at all.
TWSSContextParam Param(const std::string& ca_file, int timeout_s = 5, u16 ping_s = 0) {
  TWSSContextParam p;
  std::memset(&p, 0, sizeof(p));
  p.m_nPort = 7961;
  p.m_nGid = p.m_nUid = -1;
  p.m_bTls = TRUE;
  p.m_nTimeoutSec = timeout_s;
  p.m_dwOptions = 0x20;
  std::snprintf(p.m_achCaFile, sizeof(p.m_achCaFile), "%s", ca_file.c_str());
  p.m_wPingInterval = ping_s;
  return p;
}

// Appends each outcome instead of keeping the latest, so a connect that reports twice shows up as
// a count one too high.
CWSSClient::TResultCb Record(Seen* seen) {
  return [seen](bool ok) {
    std::lock_guard<std::mutex> g(seen->mu);
    seen->results.push_back(ok);
  };
}

// Reads the names from /proc, which the kernel limits to 15 characters; "WorkerThread" fits. A
// thread that ends during the walk yields an empty name and is not counted, and -1 means the
// directory could not be opened.
int CountThreads(const std::string& name) {
  int n = 0;
  DIR* d = opendir("/proc/self/task");
  if (d == nullptr) return -1;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string comm;
    std::getline(f, comm);
    if (comm == name) ++n;
  }
  closedir(d);
  return n;
}

class WssClientTest : public ::testing::Test {
 protected:
  // Drops any sink set earlier in the process, so library lines go to stderr.
  void SetUp() override { WssRouteLibraryLog(nullptr); }
  // Connects and waits for the outcome; true when connected.
  bool Connect(CWSSClient* c, CWSSContext* ctx, const std::string& url, Seen* seen) {
    // Counting from the present size lets one Seen serve several connects in a row. False covers a
    // refused call, a time-out and a reported failure alike.
    const size_t before = seen->Results();
    if (!c->connect(ctx, url, "", Record(seen), 1)) return false;
    if (!Eventually([&] { return seen->Results() > before; }, 15000)) return false;
    return seen->Result(before);
  }
  cloudsim::TestCa ca_;
};

TEST_F(WssClientTest, ConnectsOverWsAndWssAndAddsTheMissingSlash) {
  struct Row {
    bool tls;
    std::string path;  // served path
    bool bare_url;     // URL without any path
  };
  const Row rows[] = {{false, "/cvs/websocket/", false}, {true, "/cvs/websocket/", false}, {true, "/", true}};
  for (const Row& row : rows) {
    cloudsim::SignallingOptions o;
    o.tls = row.tls;
    o.path = row.path;
    SignallingServer fake(&ca_, o);
    Seen seen;
    TestClient client(&seen);
    CWSSContext* ctx = client.createContext(Param(ca_.ca_file()), 4096, 4096);
    ASSERT_NE(nullptr, ctx);
    // The bare URL ends after the port while the fake serves "/", so this row connects only if the
    // client supplies the slash itself.
    const std::string url = row.bare_url ? "wss://127.0.0.1:" + std::to_string(fake.port()) : fake.Url();
    ASSERT_TRUE(Connect(&client, ctx, url, &seen)) << url;
    client.writeText("{\"msg_type\":\"PING_TEST\"}", 24);
    // A request that arrives shows that the link carries data, which a successful outcome alone
    // does not.
    ASSERT_TRUE(fake.WaitForRequests("PING_TEST", 1, milliseconds(5000)));
    EXPECT_EQ(row.tls, fake.tls());
    EXPECT_EQ("127.0.0.1", client.peerAddress());
    EXPECT_EQ(fake.port(), client.peerPort());
    EXPECT_EQ(1u, seen.Results());
  }
}

TEST_F(WssClientTest, RefusesServersWhoseCertificateDoesNotVerify) {
  const cloudsim::CertKind kinds[] = {cloudsim::CertKind::kWrongName, cloudsim::CertKind::kUntrusted,
                                      cloudsim::CertKind::kExpired};
  for (cloudsim::CertKind kind : kinds) {
    cloudsim::SignallingOptions o;
    o.cert = kind;
    SignallingServer fake(&ca_, o);
    Seen seen;
    TestClient client(&seen);
    CWSSContext* ctx = client.createContext(Param(ca_.ca_file()), 4096, 4096);
    ASSERT_NE(nullptr, ctx);
    EXPECT_FALSE(Connect(&client, ctx, fake.Url(), &seen)) << static_cast<int>(kind);
    // The refusal must come during the TLS handshake, before the service accepts a websocket link.
    EXPECT_EQ(0u, fake.Accepted());
    // Exactly one outcome, also after the library has torn the link down.
    const u64 passes = ctx->Passes();
    // Two more passes give the worker time to deliver a wrong second outcome. The result is
    // ignored on purpose, since the count below is the actual check.
    Eventually([&] { return ctx->Passes() >= passes + 2; }, 3000);
    EXPECT_EQ(1u, seen.Results());
  }
}

TEST_F(WssClientTest, AFailedConnectGivesExactlyOneOutcome) {
  // A port nobody listens on, a listener that never answers, an unknown
  // name and a service that never answers the upgrade.
  int quiet = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(quiet, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(quiet, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
  ASSERT_EQ(0, listen(quiet, 4));
  socklen_t len = sizeof(a);
  getsockname(quiet, reinterpret_cast<sockaddr*>(&a), &len);
  const int quiet_port = ntohs(a.sin_port);
  // Bound and closed again just to learn a port number that has no listener; connecting to it is
  // refused at once.
  int closed = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in b{};
  b.sin_family = AF_INET;
  b.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(closed, reinterpret_cast<sockaddr*>(&b), sizeof(b));
  len = sizeof(b);
  getsockname(closed, reinterpret_cast<sockaddr*>(&b), &len);
  const int closed_port = ntohs(b.sin_port);
  ::close(closed);

  // A service that takes the connection and its TLS but holds the upgrade
  // past the time-out.
  cloudsim::SignallingOptions holding;
  holding.hold_upgrades = std::make_shared<cloudsim::Gate>();
  SignallingServer held(&ca_, holding);

  const std::string urls[] = {
      "ws://127.0.0.1:" + std::to_string(closed_port) + "/cvs/websocket/",
      "wss://127.0.0.1:" + std::to_string(quiet_port) + "/cvs/websocket/",
      // A label over 63 characters: the resolver refuses it at once and
      // asks no name server.
      "ws://" + std::string(64, 'n') + ".invalid/cvs/websocket/",
      held.Url(),
  };
  Seen seen;
  TestClient client(&seen);
  // A time-out of one second keeps the two silent services from stretching the test.
  CWSSContext* ctx = client.createContext(Param(ca_.ca_file(), 1), 4096, 4096);
  ASSERT_NE(nullptr, ctx);
  size_t outcomes = 0;
  for (const std::string& url : urls) {
    const bool started = client.connect(ctx, url, "", Record(&seen), 1);
    // A connect that returns false reports nothing through the callback, so only started ones add
    // to the expected count. The wait then fails if a refused call reports an outcome after all.
    if (started) ++outcomes;
    ASSERT_TRUE(Eventually([&] { return seen.Results() == outcomes; }, 15000)) << url;
    EXPECT_FALSE(seen.Result(outcomes - 1)) << url;
    // A late second report would show up within a few passes.
    const u64 passes = ctx->Passes();
    Eventually([&] { return ctx->Passes() >= passes + 2; }, 3000);
    EXPECT_EQ(outcomes, seen.Results()) << url;
  }
  // Of the four URLs, one at most may be turned down by connect itself; the others must fail
  // through the callback.
  EXPECT_GE(outcomes, 3u);
  // One upgrade seen proves that this attempt got through TCP and TLS and failed at the stage it
  // was meant to test.
  EXPECT_EQ(1u, held.Upgrades());
  // Opened before the fake is destroyed, so that no handler is left waiting at the gate.
  holding.hold_upgrades->Open();
  ::close(quiet);
}

TEST_F(WssClientTest, AWriteBeforeEstablishedIsSentOneAfterCloseIsDiscarded) {
  SignallingServer fake(&ca_);
  Seen seen;
  TestClient client(&seen);
  client.early_ = "{\"msg_type\":\"EARLY\"}";
  CWSSContext* ctx = client.createContext(Param(ca_.ca_file()), 4096, 4096);
  ASSERT_TRUE(Connect(&client, ctx, fake.Url(), &seen));
  ASSERT_TRUE(fake.WaitForRequests("EARLY", 1, milliseconds(5000)));
  client.close();
  // The worker carries out the close later, so the test waits for the callback before it writes.
  // Otherwise the late text might still catch the open link.
  ASSERT_TRUE(Eventually([&] { return seen.Closed() == 1; }));
  client.writeText("{\"msg_type\":\"LATE\"}", 19);
  // The late text is thrown away at once, not kept for the next link.
  EXPECT_EQ(0u, client.queued());
  // The next link shows nothing of the late write.
  client.early_.clear();
  ASSERT_TRUE(Connect(&client, ctx, fake.Url(), &seen));
  client.writeText("{\"msg_type\":\"AFTER\"}", 20);
  // Messages leave in order, so once AFTER has arrived a surviving LATE would have arrived before
  // it. That makes the empty check below conclusive.
  ASSERT_TRUE(fake.WaitForRequests("AFTER", 1, milliseconds(5000)));
  EXPECT_TRUE(fake.Requests("LATE").empty());
  EXPECT_EQ(1u, fake.Requests("EARLY").size());
}

TEST_F(WssClientTest, TheQueueHoldsAtMost4096AndSendsThemInOrder) {
  SignallingServer fake(&ca_);
  Seen seen;
  TestClient client(&seen);
  CWSSContext* ctx = client.createContext(Param(ca_.ca_file()), 4096, 4096);
  ASSERT_TRUE(Connect(&client, ctx, fake.Url(), &seen));
  // Hold the worker so nothing drains while the queue fills.
  std::mutex mu;
  std::condition_variable cv;
  bool hold = true, held = false;
  // The task blocks the worker inside its pass until hold is cleared. The worker keeps the wheel
  // lock meanwhile, so posting another task here would block the test as well.
  ctx->postTask([&](TWSSTaskNode*) {
    std::unique_lock<std::mutex> lk(mu);
    held = true;
    cv.notify_all();
    cv.wait(lk, [&] { return !hold; });
    return false;
  }, 0);
  {
    std::unique_lock<std::mutex> lk(mu);
    // Filling starts only when the task is known to run; before that the worker could still send
    // some of the messages.
    cv.wait(lk, [&] { return held; });
  }
  // The loop offers one message more than the limit, numbered 0 to WSS_MAX_QUEUE. The last one
  // finds the queue full and is the one dropped, as the sequence check below shows.
  for (int i = 0; i <= WSS_MAX_QUEUE; ++i) {
    const std::string m = "{\"msg_type\":\"Q\",\"seq\":\"" + std::to_string(i) + "\"}";
    client.writeBinary(m.data(), m.size());
  }
  EXPECT_EQ(static_cast<size_t>(WSS_MAX_QUEUE), client.queued());
  {
    std::lock_guard<std::mutex> g(mu);
    hold = false;
  }
  cv.notify_all();
  ASSERT_TRUE(fake.WaitForRequests("Q", WSS_MAX_QUEUE, milliseconds(20000)));
  const auto q = fake.Requests("Q");
  ASSERT_EQ(static_cast<size_t>(WSS_MAX_QUEUE), q.size());
  // Matching each position with its number catches loss, duplication and reordering at once.
  for (size_t i = 0; i < q.size(); ++i) {
    EXPECT_EQ(std::to_string(i), q[i].seq);
    EXPECT_TRUE(q[i].binary);
  }
  EXPECT_EQ(0u, client.queued());
}

TEST_F(WssClientTest, FragmentsMakeOneTextAndBinaryFramesAreDropped) {
  SignallingServer fake(&ca_);
  Seen seen;
  TestClient client(&seen);
  CWSSContext* ctx = client.createContext(Param(ca_.ca_file()), 4096, 4096);
  ASSERT_TRUE(Connect(&client, ctx, fake.Url(), &seen));
  // The binary message goes first, so if it were delivered it would take index 0 and the
  // comparison with the joined text would fail.
  fake.PushBinary("{\"msg_type\":\"BINARY\"}");
  fake.PushFragments({"{\"msg_", "type\":\"FRAG", "MENTS\"}"});
  ASSERT_TRUE(Eventually([&] { return seen.Texts() >= 1; }));
  // A plain text behind the fragments shows that the reassembly buffer was emptied and nothing of
  // the earlier message leaks into the next.
  fake.PushText("last");
  ASSERT_TRUE(Eventually([&] { return seen.Texts() >= 2; }));
  EXPECT_EQ("{\"msg_type\":\"FRAGMENTS\"}", seen.Text(0));
  EXPECT_EQ("last", seen.Text(1));
  // The three are the binary message, the joined fragments and the last text; a fragmented message
  // counts once.
  EXPECT_EQ(3, client.msgsReceived());  // the dropped binary one counts as received
}

TEST_F(WssClientTest, AMessagePastTheLimitClosesTheLink) {
  SignallingServer fake(&ca_);
  Seen seen;
  TestClient client(&seen);
  CWSSContext* ctx = client.createContext(Param(ca_.ca_file()), 4096, 4096);
  ASSERT_TRUE(Connect(&client, ctx, fake.Url(), &seen));
  // Each half is within the limit but the two together exceed it: for a limit of 1000 they are 501
  // each and 1002 in all. The check must therefore work on the collected length, not on single
  // frames.
  const std::string half(WSS_MAX_MESSAGE / 2 + 1, 'x');
  fake.PushFragments({half, half, "end"});
  ASSERT_TRUE(Eventually([&] { return seen.Closed() == 1; }, 15000));
  EXPECT_EQ(0u, seen.Texts());
}

TEST_F(WssClientTest, CloseAndConnectFromAnotherThread) {
  SignallingServer fake(&ca_);
  Seen seen;
  TestClient client(&seen);
  CWSSContext* ctx = client.createContext(Param(ca_.ca_file()), 4096, 4096);
  for (int round = 0; round < 3; ++round) {
    bool ok = false;
    std::thread t([&] { ok = Connect(&client, ctx, fake.Url(), &seen); });
    // The join makes ok readable here without a lock.
    t.join();
    ASSERT_TRUE(ok);
    ASSERT_TRUE(fake.WaitForOpenLinks(1, milliseconds(5000)));
    std::thread c([&] { client.close(); });
    c.join();
    ASSERT_TRUE(Eventually([&] { return seen.Closed() == round + 1; }));
    // Waiting for the server to see the link gone keeps the next round's count of one open link
    // from matching the old link.
    ASSERT_TRUE(fake.WaitForOpenLinks(0, milliseconds(5000)));
  }
  // Closing with no link only logs.
  client.close();
  // The extra close reports nothing, so the count stays at one per round.
  EXPECT_EQ(3, seen.Closed());
}

TEST_F(WssClientTest, CreateContextTwiceGivesOneWorker) {
  Seen seen;
  // Other threads of the process may carry the same name, so the test compares with a count taken
  // beforehand.
  const int before = CountThreads("WorkerThread");
  {
    TestClient client(&seen);
    CWSSContext* a = client.createContext(Param(ca_.ca_file()), 4096, 4096);
    CWSSContext* b = client.createContext(Param(ca_.ca_file()), 4096, 4096);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    // The worker names itself once it runs.
    EXPECT_TRUE(Eventually([&] { return CountThreads("WorkerThread") == before + 1; }));
    EXPECT_EQ(a, client.createContext(Param(ca_.ca_file()), 4096, 4096));
    // A second worker from any of the three calls would make this before + 2.
    EXPECT_EQ(before + 1, CountThreads("WorkerThread"));
  }
  // The client's end stops the worker. The thread's entry in /proc may linger for a moment, hence
  // the wait.
  EXPECT_TRUE(Eventually([&] { return CountThreads("WorkerThread") == before; }));
}

TEST_F(WssClientTest, PingsKeepAnIdleLinkAlive) {
  SignallingServer fake(&ca_);
  Seen seen;
  TestClient client(&seen);
  // Interval 1 and time-out 5 mean a ping after one idle second and a hang-up after six. Two
  // answered pings show that each answer starts the count again.
  CWSSContext* ctx = client.createContext(Param(ca_.ca_file(), 5, 1), 4096, 4096);
  ASSERT_TRUE(Connect(&client, ctx, fake.Url(), &seen));
  ASSERT_TRUE(fake.WaitFor([&] { return fake.PingsAnswered() >= 2; }, milliseconds(10000)));
  EXPECT_EQ(0, seen.Closed());
}

TEST_F(WssClientTest, APeerThatNeverAnswersPingsIsDropped) {
  cloudsim::SignallingOptions o;
  o.answer_pings = false;
  SignallingServer fake(&ca_, o);
  Seen seen;
  TestClient client(&seen);
  // Here the hang-up comes at 1 + 1 = 2 seconds without a sign of life, well inside the wait
  // below.
  CWSSContext* ctx = client.createContext(Param(ca_.ca_file(), 1, 1), 4096, 4096);
  ASSERT_TRUE(Connect(&client, ctx, fake.Url(), &seen));
  ASSERT_TRUE(Eventually([&] { return seen.Closed() == 1; }, 15000));
  EXPECT_EQ(0u, fake.PingsAnswered());
}

TEST_F(WssClientTest, APeerClosingMidFrameEndsTheLinkWithoutAText) {
  SignallingServer fake(&ca_);
  Seen seen;
  TestClient client(&seen);
  CWSSContext* ctx = client.createContext(Param(ca_.ca_file()), 4096, 4096);
  ASSERT_TRUE(Connect(&client, ctx, fake.Url(), &seen));
  // A final text frame announcing 100 bytes, 10 of them sent.
  std::string half = "\x81\x64";
  // Appended separately because a hexadecimal escape takes all the hex digits that follow, so
  // "\x64" joined with "0123" in one literal would be read as a single oversized value.
  half += "0123456789";
  fake.PushRawThenCut(half);
  ASSERT_TRUE(Eventually([&] { return seen.Closed() == 1; }, 15000));
  // The ten bytes received must be dropped with the link, not handed over as a short text.
  EXPECT_EQ(0u, seen.Texts());
}

TEST_F(WssClientTest, TasksRunOnTheWorkerByTheManualClock) {
  nex::ManualClock clock;
  // Installed before the client exists, so the wheel takes its start time from the manual clock.
  // Being declared earlier, the clock also outlives the context that reads it.
  nex::ScopedClock scope(&clock);
  Seen seen;
  TestClient client(&seen);
  CWSSContext* ctx = client.createContext(Param(ca_.ca_file()), 4096, 4096);
  ASSERT_NE(nullptr, ctx);
  std::atomic<int> now{0}, later{0};
  std::atomic<bool> on_worker{false};
  ctx->postTask([&](TWSSTaskNode*) {
    // Recorded inside the task, because asked from the test thread OnWorker would be false.
    on_worker = ctx->OnWorker();
    ++now;
    return false;
  }, 0);
  ASSERT_TRUE(Eventually([&] { return now.load() == 1; }));
  EXPECT_TRUE(on_worker.load());
  ctx->postTask([&](TWSSTaskNode*) {
    ++later;
    // Returning true files the task again, 5000 ms after the pass that ran it.
    return true;
  }, 5000);
  const u64 passes = ctx->Passes();
  // Moving the clock wakes the worker through the watch set in Start. The pass at 4999 must leave
  // the task alone, and the single millisecond after it makes the task due.
  clock.AdvanceMs(4999);
  ASSERT_TRUE(Eventually([&] { return ctx->Passes() > passes; }));
  EXPECT_EQ(0, later.load());
  clock.AdvanceMs(1);
  ASSERT_TRUE(Eventually([&] { return later.load() == 1; }));
  // Due at 5000 and run at 5000, the task is next due at 10000, which this step reaches exactly.
  clock.AdvanceMs(5000);
  ASSERT_TRUE(Eventually([&] { return later.load() == 2; }));
}

TEST_F(WssClientTest, DestroyingTheContextFromItsOwnWorkerEndsIt) {
  SignallingServer fake(&ca_);
  Seen seen;
  auto client = std::make_unique<TestClient>(&seen);
  CWSSContext* ctx = client->createContext(Param(ca_.ca_file()), 4096, 4096);
  ASSERT_TRUE(Connect(client.get(), ctx, fake.Url(), &seen));
  std::atomic<bool> done{false};
  ctx->postTask([&](TWSSTaskNode*) {
    // A worker cannot join itself, so the library context goes down only after this task has
    // returned and the loop has ended. That is why the closed callback is awaited below instead of
    // being checked in the task.
    client->destroyContext();
    done = true;
    return false;
  }, 0);
  ASSERT_TRUE(Eventually([&] { return done.load(); }));
  ASSERT_TRUE(Eventually([&] { return seen.Closed() == 1; }));
  ASSERT_TRUE(fake.WaitForOpenLinks(0, milliseconds(5000)));
  // A new context comes up from another thread; the old worker is joined.
  CWSSContext* again = client->createContext(Param(ca_.ca_file()), 4096, 4096);
  ASSERT_NE(nullptr, again);
  ASSERT_TRUE(Connect(client.get(), again, fake.Url(), &seen));
  // Destroys the client with a link still open; the server must see that link end too.
  client.reset();
  EXPECT_TRUE(fake.WaitForOpenLinks(0, milliseconds(5000)));
}

TEST_F(WssClientTest, RefusesUrlsAndPathsThatDoNotFit) {
  Seen seen;
  TestClient client(&seen);
  CWSSContext* ctx = client.createContext(Param(ca_.ca_file()), 4096, 4096);
  // The prefix comes on top of a filler that already has the full permitted length, so the whole
  // URL is too long.
  const std::string long_url = "wss://127.0.0.1:1/" + std::string(WSS_MAX_URL, 'a');
  // The slash and the filler make a path one character longer than WSS_MAX_PATH.
  const std::string long_path = "wss://127.0.0.1:1/" + std::string(WSS_MAX_PATH, 'a');
  EXPECT_FALSE(client.connect(ctx, long_url, "", Record(&seen), 1));
  EXPECT_FALSE(client.connect(ctx, long_path, "", Record(&seen), 1));
  EXPECT_FALSE(client.connect(ctx, "https://127.0.0.1:1/", "", Record(&seen), 1));
  EXPECT_FALSE(client.connect(nullptr, "wss://127.0.0.1:1/", "", Record(&seen), 1));
  // These calls are refused through the return value alone, and the result callback stays silent.
  EXPECT_EQ(0u, seen.Results());
}

// Frames written as hexadecimal bytes, blanks between them.
std::string Hex(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0';) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    // Takes exactly two digits per byte, so "c3 a9" becomes two bytes. A lone digit is not
    // supported.
    out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    p += 2;
  }
  return out;
}
// A final text frame of fewer than 126 bytes, as a server sends it.
std::string TextFrame(const std::string& text) {
  // 0x81 is the final-fragment bit with the text opcode. Sizes below 126 fit straight into the
  // second byte, so "after" is sent as 81 05 and its five letters; there is no mask, as it comes
  // from a server.
  return std::string("\x81") + static_cast<char>(text.size()) + text;
}

class WssFrameTest : public WssClientTest {
 protected:
  void SetUp() override {
    WssClientTest::SetUp();
    ctx_ = client_.createContext(Param(ca_.ca_file()), 4096, 4096);
    ASSERT_NE(nullptr, ctx_);
  }
  // A new link to the raw peer; true once the client reports it connected.
  bool Link() {
    const size_t before = seen_.Results();
    if (!client_.connect(ctx_, peer_.Url(), "", Record(&seen_), 0)) return false;
    // The peer answers the upgrade on the test's own thread, so this has to come between starting
    // the connect and waiting for its outcome.
    if (!peer_.AcceptUpgrade(15000)) return false;
    return Eventually([&] { return seen_.Results() > before; }, 15000) && seen_.Result(before);
  }
  wsstest::RawWsPeer peer_;
  // Declared before client_, whose callbacks write into it, and so destroyed after it.
  Seen seen_;
  TestClient client_{&seen_};
  CWSSContext* ctx_ = nullptr;
};

// What the library and the reassembly must refuse. Each row fails the link
// before anything of it, or of the text behind it, reaches the callback.
TEST_F(WssFrameTest, FramesAgainstTheProtocolFailTheLink) {
  enum Expect {
    kFailed,       // the link ends; a close code, when one is sent, is 1002
    kInvalidUtf8,  // the link ends with close code 1007
  };
  struct Row {
    const char* name;
    std::string bytes;
    Expect expect;
  };
  // The first byte holds the final bit, three reserved bits and the opcode, so c1 is a final text
  // with the first reserved bit set. In the second byte 7e and 7f announce a 16-bit and a 64-bit
  // length, which control frames, limited to 125 bytes, may not use. In the split character, e2
  // opens a sequence of three bytes: 82 continues it and 28 cannot.
  const Row rows[] = {
      {"reserved bit 1", Hex("c1 02 68 69"), kFailed},
      {"reserved bit 2", Hex("a1 02 68 69"), kFailed},
      {"reserved bit 3", Hex("91 02 68 69"), kFailed},
      {"a reserved bit on a continuation", Hex("01 01 68 c0 01 69"), kFailed},
      {"reserved data opcode 3", Hex("83 02 68 69"), kFailed},
      {"reserved data opcode 7", Hex("87 00"), kFailed},
      {"reserved control opcode 0xb", Hex("8b 00"), kFailed},
      {"reserved control opcode 0xf", Hex("8f 00"), kFailed},
      {"a ping of 126 bytes", Hex("89 7e 00 7e") + std::string(126, 'p'), kFailed},
      {"a close of 126 bytes", Hex("88 7e 00 7e 03 e8") + std::string(124, 'c'), kFailed},
      {"a pong with a 64-bit length", Hex("8a 7f 00 00 00 00 00 01 00 00"), kFailed},
      {"a fragmented ping", Hex("09 00 80 00"), kFailed},
      {"a continuation of nothing", Hex("80 02 68 69"), kFailed},
      {"a new text inside a fragmented one", Hex("01 01 68 81 01 69"), kFailed},
      {"bad UTF-8 in one frame", Hex("81 02 c3 28"), kInvalidUtf8},
      {"bad UTF-8 in the second fragment", Hex("01 02 c3 a9 80 01 ff"), kInvalidUtf8},
      {"a character split across fragments, completed wrongly", Hex("01 01 e2 00 01 82 80 01 28"),
       kInvalidUtf8},
      {"a character cut at the message's end", Hex("01 01 61 80 01 c3"), kInvalidUtf8},
      {"an overlong encoding", Hex("81 02 c0 af"), kInvalidUtf8},
      {"a surrogate half", Hex("81 03 ed a0 80"), kInvalidUtf8},
      {"a code point above U+10FFFF", Hex("81 04 f4 90 80 80"), kInvalidUtf8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The fixture's Seen is shared by the rows, so each row measures from the count it starts
    // with.
    const int closed = seen_.Closed();
    ASSERT_TRUE(Link());
    // The valid text goes out in the same write as the bad frame. If the client kept reading after
    // the fault, it would show up among the texts.
    ASSERT_TRUE(peer_.Send(row.bytes + TextFrame("after")));
    const wsstest::RawWsPeer::TEnd end = peer_.AwaitEnd(15000);
    EXPECT_TRUE(end.bEnded);
    if (row.expect == kInvalidUtf8) {
      EXPECT_EQ(1007, end.nCloseCode);
    } else {
      // A code of 0 stands for a link that ended without a close code, which is accepted for these
      // rows.
      EXPECT_TRUE(end.nCloseCode == 0 || end.nCloseCode == 1002) << end.nCloseCode;
    }
    ASSERT_TRUE(Eventually([&] { return seen_.Closed() == closed + 1; }, 15000));
    // Texts add up over the rows, so zero here also covers the rows before.
    EXPECT_EQ(0u, seen_.Texts());
  }
}

// The same reader takes what the protocol allows: characters split across
// fragments, control frames between them, a ping of the largest size.
TEST_F(WssFrameTest, FramesWithinTheProtocolPass) {
  // The whole sequence runs over one link, so a wrong refusal of an early frame also stops
  // everything behind it.
  ASSERT_TRUE(Link());
  ASSERT_TRUE(peer_.Send(Hex("01 01 c3 89 00 80 01 a9")));           // "é", a ping in between
  ASSERT_TRUE(peer_.Send(Hex("01 01 f0 00 02 9f 98 80 01 80")));     // U+1F600 over three frames
  ASSERT_TRUE(peer_.Send(Hex("89 7d") + std::string(125, 'p')));     // answered, not delivered
  ASSERT_TRUE(peer_.Send(TextFrame("ok")));
  // Three texts come from the four sends, because pings are answered below the text callback. The
  // closing "ok" shows that the large ping did not upset the reader.
  ASSERT_TRUE(Eventually([&] { return seen_.Texts() >= 3; }, 15000));
  EXPECT_EQ("\xc3\xa9", seen_.Text(0));
  EXPECT_EQ("\xf0\x9f\x98\x80", seen_.Text(1));
  EXPECT_EQ("ok", seen_.Text(2));
  EXPECT_EQ(0, seen_.Closed());
}

// A server must not mask its frames; the client fails such a link with
// 1002. The library up to 4.1 unmasks them without a word to its caller and
// keeps the frame header to itself, so there the client cannot tell.
TEST_F(WssFrameTest, AMaskedFrameFailsTheLinkWithAProtocolError) {
#if LWS_LIBRARY_VERSION_MAJOR < 4 || (LWS_LIBRARY_VERSION_MAJOR == 4 && LWS_LIBRARY_VERSION_MINOR <= 1)
  GTEST_SKIP() << "libwebsockets " << LWS_LIBRARY_VERSION << " takes masked frames from a server";
#endif
  const int closed = seen_.Closed();
  // In the frame sent next, 82 is the mask bit with a length of 2. The payload is "hi" combined
  // with the key by exclusive or: 68 with 01 gives 69, and 69 with 02 gives 6b.
  ASSERT_TRUE(Link());
  // "hi" under the key 01 02 03 04.
  ASSERT_TRUE(peer_.Send(Hex("81 82 01 02 03 04 69 6b") + TextFrame("after")));
  const wsstest::RawWsPeer::TEnd end = peer_.AwaitEnd(15000);
  EXPECT_TRUE(end.bEnded);
  EXPECT_EQ(1002, end.nCloseCode);
  ASSERT_TRUE(Eventually([&] { return seen_.Closed() == closed + 1; }, 15000));
  // Neither the unmasked "hi" nor the valid text behind it may reach the callback.
  EXPECT_EQ(0u, seen_.Texts());
}

}  // namespace
