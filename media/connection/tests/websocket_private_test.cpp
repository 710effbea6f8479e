// The TLS websocket client against the media fake over real sockets.
#include "rtcmedia/websocket_private.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cloudsim/common.h"
#include "cloudsim/media_signalling.h"
#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "transport_test_util.h"

namespace {

using QMRTCMediaSdk::WebSocketPrivate;
using std::chrono::milliseconds;

class Owner : public QMRTCMediaSdk::TransportCallback {
 public:
  void OnStateChanged(int state) override { states.Add(state); }
  void OnMessage(const std::string& text) override {
    messages.Add(text);
    if (text == "throw") throw std::runtime_error("owner gave up");
  }
  nimbotest::Recorder<int> states;
  nimbotest::Recorder<std::string> messages;
};

// The close frames the client sent, as their status codes.
std::vector<int> ClientCloseCodes(const cloudsim::WebSocketFake& fake) {
  std::vector<int> codes;
  for (const cloudsim::WebSocketFrame& f : fake.Frames()) {
    if (!f.from_client || f.opcode != 8) continue;
    codes.push_back(f.payload.size() >= 2 ? (static_cast<unsigned char>(f.payload[0]) << 8) |
                                                static_cast<unsigned char>(f.payload[1])
                                          : 0);
  }
  return codes;
}

// A close frame of the client whose reason is `reason`.
bool HasClientClose(const cloudsim::WebSocketFake& fake, const std::string& reason) {
  for (const cloudsim::WebSocketFrame& f : fake.Frames())
    if (f.from_client && f.opcode == 8 && f.payload.size() >= 2 && f.payload.substr(2) == reason)
      return true;
  return false;
}

bool HasClientText(const cloudsim::WebSocketFake& fake, const std::string& text) {
  for (const cloudsim::WebSocketFrame& f : fake.Frames())
    if (f.from_client && f.opcode == 1 && f.payload == text) return true;
  return false;
}

// A client on a fresh fake, open or held before its websocket opens.
struct Attempt {
  std::shared_ptr<cloudsim::Gate> gate;  // set: the fake holds the upgrade
  std::unique_ptr<cloudsim::MediaSignallingServer> fake;
  Owner owner;
  std::unique_ptr<WebSocketPrivate> ws;
};

// Names resolve without any resolver of the machine: "localhost" to the
// loopback address, every other at once to nothing.
std::vector<std::string> TestLookup(const std::string& host) {
  if (host == "localhost") return {"127.0.0.1"};
  return {};
}

class WebSocketPrivateTest : public rtcmedia_test::TrustedCaTest {
 protected:
  void SetUp() override {
    TrustedCaTest::SetUp();
    WebSocketPrivate::SetHostLookupForTests(TestLookup);
  }
  void TearDown() override {
    WebSocketPrivate::SetHostLookupForTests(nullptr);
    TrustedCaTest::TearDown();
  }

  void Start(Attempt* a, bool held = false) {
    cloudsim::MediaSignallingOptions options;
    if (held) a->gate = options.hold_upgrades = std::make_shared<cloudsim::Gate>();
    a->fake = StartFake(options);
    a->ws = std::make_unique<WebSocketPrivate>(&a->owner);
    ASSERT_EQ(0, a->ws->Connect(a->fake->Url()));
    if (held) {
      ASSERT_TRUE(a->fake->WaitFor([&] { return a->fake->Upgrades() == 1; }, milliseconds(10000)));
    } else {
      ASSERT_TRUE(a->owner.states.WaitCount(1));
    }
  }
};

TEST_F(WebSocketPrivateTest, OpensPassesFramesOnAndReportsThePeersClose) {
  Attempt a;
  ASSERT_NO_FATAL_FAILURE(Start(&a));
  auto& fake = a.fake;
  Owner& owner = a.owner;
  WebSocketPrivate& ws = *a.ws;
  EXPECT_EQ("Open", ws.status());
  EXPECT_TRUE(log_.Has("vorlen ws connection open..."));
  ws.Send("up");
  fake->PushText("hello");
  // An owner that throws loses nothing of the connection.
  fake->PushText("throw");
  fake->PushBinary(std::string("\x01\xAB", 2));
  ASSERT_TRUE(owner.messages.WaitCount(3));
  EXPECT_EQ((std::vector<std::string>{"hello", "throw", "01 AB "}), owner.messages.Snapshot());
  EXPECT_TRUE(fake->WaitFor([&] { return HasClientText(*fake, "up"); }, milliseconds(5000)));
  fake->DropLinks(true);
  ASSERT_TRUE(owner.states.WaitCount(2));
  EXPECT_EQ((std::vector<int>{2, 1}), owner.states.Snapshot());
  EXPECT_EQ("Closed", ws.status());
  EXPECT_EQ(1000, ws.close_code());
  EXPECT_TRUE(log_.Has("vorlen ws connection close..., close code:(Normal close),close resaon:"));
}

TEST_F(WebSocketPrivateTest, ACutLinkReportsTheCloseWithoutAPeersCode) {
  Attempt a;
  ASSERT_NO_FATAL_FAILURE(Start(&a));
  a.fake->DropLinks(false);
  ASSERT_TRUE(a.owner.states.WaitCount(2));
  EXPECT_EQ((std::vector<int>{2, 1}), a.owner.states.Snapshot());
  EXPECT_EQ(1006, a.ws->close_code());
}

TEST_F(WebSocketPrivateTest, OpensOnlyWhereTheChainAndTheNameCheckOut) {
  enum class Trust { kTestCa, kSystemOnly, kUnreadableFile };
  struct Row {
    const char* name;
    cloudsim::CertKind cert;
    Trust trust;
    const char* host;
    int state;
  };
  const Row rows[] = {
      {"valid, IP SAN", cloudsim::CertKind::kValid, Trust::kTestCa, "127.0.0.1", 2},
      {"valid, DNS SAN", cloudsim::CertKind::kValid, Trust::kTestCa, "localhost", 2},
      {"untrusted issuer", cloudsim::CertKind::kUntrusted, Trust::kTestCa, "127.0.0.1", 5},
      {"expired", cloudsim::CertKind::kExpired, Trust::kTestCa, "127.0.0.1", 5},
      {"other names", cloudsim::CertKind::kWrongName, Trust::kTestCa, "127.0.0.1", 5},
      {"test CA not trusted", cloudsim::CertKind::kValid, Trust::kSystemOnly, "127.0.0.1", 5},
      {"CA file unreadable", cloudsim::CertKind::kValid, Trust::kUnreadableFile, "127.0.0.1", 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    cloudsim::MediaSignallingOptions options;
    options.cert = row.cert;
    auto fake = StartFake(options);
    const std::string missing = ca_.dir() + "/missing.pem";
    loHttpSetCaFile(row.trust == Trust::kTestCa       ? ca_.ca_file().c_str()
                    : row.trust == Trust::kSystemOnly ? nullptr
                                                      : missing.c_str());
    Owner owner;
    WebSocketPrivate ws(&owner);
    const size_t failures = rtcmedia_test::Count(log_.errors, "vorlen ws connection failed..., reason:");
    ASSERT_EQ(0, ws.Connect(fake->Url(row.host)));
    ASSERT_TRUE(owner.states.WaitCount(1));
    EXPECT_EQ(std::vector<int>{row.state}, owner.states.Snapshot());
    EXPECT_EQ(row.state == 2 ? "Open" : "Failed", ws.status());
    EXPECT_EQ(row.state == 2 ? failures : failures + 1,
              rtcmedia_test::Count(log_.errors, "vorlen ws connection failed..., reason:"));
    if (row.trust == Trust::kUnreadableFile) {
      EXPECT_EQ(0u, fake->Upgrades());
    }
  }
}

TEST_F(WebSocketPrivateTest, RefusesUrisItCannotUseWithoutAnyState) {
  Owner owner;
  auto ws = std::make_unique<WebSocketPrivate>(&owner);
  for (const char* uri : {"", "not a uri", "ws://127.0.0.1:1/", "https://127.0.0.1/",
                          "wss://127.0.0.1:99999/", "wss://[::1/"}) {
    SCOPED_TRACE(uri);
    const size_t before = rtcmedia_test::Count(log_.errors, "> Connect initialziation error:");
    EXPECT_EQ(-1, ws->Connect(uri));
    EXPECT_EQ(before + 1, rtcmedia_test::Count(log_.errors, "> Connect initialziation error:"));
    EXPECT_EQ("", ws->status());
  }
  // Nothing to send on: logged only.
  ws->Send("lost");
  EXPECT_TRUE(log_.Has("Error sending message:"));
  // Destruction without a connection: the close error (on the I/O thread,
  // after the end returned) is the normal case, told as such and not as an
  // error.
  ws.reset();
  EXPECT_TRUE(rtcmedia_test::Wait(log_.lines, "> Error closing ws connection:"));
  EXPECT_EQ(0u, rtcmedia_test::Count(log_.errors, "> Error closing ws connection:"));
  EXPECT_EQ(0u, owner.states.Count());
}

TEST_F(WebSocketPrivateTest, DisconnectClosesWithItsCodeAndSilencesThePeersClose) {
  Attempt a;
  ASSERT_NO_FATAL_FAILURE(Start(&a));
  a.ws->Disconnect();
  EXPECT_EQ("UserStop", a.ws->status());
  EXPECT_TRUE(log_.Has(",websocketprivate disconnect"));
  // The fake answers the close frame: that close is not reported.
  ASSERT_TRUE(a.fake->WaitForOpenLinks(0, milliseconds(10000)));
  a.ws.reset();
  EXPECT_EQ(std::vector<int>{1000}, ClientCloseCodes(*a.fake));
  EXPECT_EQ(std::vector<int>{2}, a.owner.states.Snapshot());

  // With the caller's code and reason.
  Attempt b;
  ASSERT_NO_FATAL_FAILURE(Start(&b));
  b.ws->Disconnect(4000, "close by client");
  ASSERT_TRUE(b.fake->WaitForOpenLinks(0, milliseconds(10000)));
  b.ws.reset();
  EXPECT_EQ(std::vector<int>{4000}, ClientCloseCodes(*b.fake));
  EXPECT_TRUE(HasClientClose(*b.fake, "close by client"));
  EXPECT_EQ(std::vector<int>{2}, b.owner.states.Snapshot());
}

TEST_F(WebSocketPrivateTest, DisconnectWhileConnectingSilencesTheLaterOutcome) {
  for (bool opens : {true, false}) {
    SCOPED_TRACE(opens ? "opens later" : "fails later");
    Attempt a;
    ASSERT_NO_FATAL_FAILURE(Start(&a, true));
    a.ws->Disconnect();
    EXPECT_EQ("UserStop", a.ws->status());
    if (opens) {
      a.gate->Open();
      // Nobody would close the late connection: the client does, at once.
      ASSERT_TRUE(a.fake->WaitForLinks(1, milliseconds(10000)));
      ASSERT_TRUE(a.fake->WaitForOpenLinks(0, milliseconds(10000)));
      EXPECT_EQ(std::vector<int>{1000}, ClientCloseCodes(*a.fake));
    } else {
      a.fake->Stop();
    }
    a.ws.reset();  // an event under way has run; none starts after
    EXPECT_EQ(0u, a.owner.states.Count());
    EXPECT_FALSE(log_.Has("> Error initiating close:"));
  }
}

TEST_F(WebSocketPrivateTest, DestroyedWhileConnectingClosesTheLateOpenWith1001) {
  Attempt a;
  ASSERT_NO_FATAL_FAILURE(Start(&a, true));
  a.ws.reset();
  // The end found nothing open to close; the open comes after it, within the
  // close's deadline.
  ASSERT_TRUE(rtcmedia_test::Wait(log_.lines, "> Error closing ws connection:"));
  a.gate->Open();
  ASSERT_TRUE(a.fake->WaitFor([&] { return !ClientCloseCodes(*a.fake).empty(); }, milliseconds(10000)));
  ASSERT_TRUE(a.fake->WaitForOpenLinks(0, milliseconds(10000)));
  EXPECT_EQ(std::vector<int>{1001}, ClientCloseCodes(*a.fake));
  EXPECT_EQ(0u, a.owner.states.Count());
}

// A peer whose process stopped answers neither the close frame nor the TLS
// shutdown: the object's end returns all the same, and its close is cut at
// the deadline, whatever the peer does meanwhile.
TEST_F(WebSocketPrivateTest, ItsEndWaitsForNoFrozenPeerAndTheCloseIsCutAtItsDeadline) {
  nex::ManualClock clock;
  nex::ScopedClock scoped(&clock);
  for (bool open : {true, false}) {
    SCOPED_TRACE(open ? "open" : "still connecting");
    Attempt a;
    ASSERT_NO_FATAL_FAILURE(Start(&a, !open));
    if (open) a.ws->Send("before the freeze");
    a.fake->Freeze(true);
    std::atomic<bool> ended{false};
    std::thread destroy([&] {
      a.ws.reset();
      ended.store(true);
    });
    const bool returned = nimbotest::Eventually([&] { return ended.load(); }, 20000);
    EXPECT_TRUE(returned) << "the end waited for the frozen peer";
    if (returned) {
      const size_t cuts = rtcmedia_test::Count(log_.lines, "connection cut");
      clock.AdvanceMs(WebSocketPrivate::kCloseDeadlineMs);
      EXPECT_TRUE(rtcmedia_test::Wait(log_.lines, "connection cut", cuts + 1));
    }
    a.fake->Freeze(false);
    if (a.gate) a.gate->Open();
    destroy.join();
    EXPECT_TRUE(a.fake->WaitForOpenLinks(0, milliseconds(10000)));
    EXPECT_EQ(open ? std::vector<int>{2} : std::vector<int>{}, a.owner.states.Snapshot());
  }
}

TEST_F(WebSocketPrivateTest, ANameThatDoesNotResolveFailsTheAttempt) {
  auto fake = StartFake();
  Owner owner;
  WebSocketPrivate ws(&owner);
  ASSERT_EQ(0, ws.Connect("wss://nowhere.test:" + std::to_string(fake->port()) + "/media/ws"));
  ASSERT_TRUE(owner.states.WaitCount(1));
  EXPECT_EQ(std::vector<int>{5}, owner.states.Snapshot());
  EXPECT_EQ(0u, fake->Upgrades());
}

// A resolver that never answers: the object's end returns and the reaper
// still ends the next object (it cuts that one's close at its deadline),
// and the process's exit waits for no lookup either.
TEST_F(WebSocketPrivateTest, ALookupThatNeverAnswersHoldsNeitherTheEndNorTheExit) {
  auto answer = std::make_shared<cloudsim::Gate>();
  WebSocketPrivate::SetHostLookupForTests([answer](const std::string&) {
    answer->WaitOpen(milliseconds(600000));
    return std::vector<std::string>{};
  });
  // First, before this process runs anything else the exit would meet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // A safety net only: an exit that waits is killed by it.
        alarm(60);
        Owner owner;
        auto* ws = new WebSocketPrivate(&owner);
        ws->Connect("wss://stuck.test:443/");
        delete ws;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");

  nex::ManualClock clock;
  nex::ScopedClock scoped(&clock);
  {
    Owner owner;
    auto ws = std::make_unique<WebSocketPrivate>(&owner);
    ASSERT_EQ(0, ws->Connect("wss://stuck.test:443/"));
    std::atomic<bool> ended{false};
    std::thread destroy([&] {
      ws.reset();
      ended.store(true);
    });
    EXPECT_TRUE(nimbotest::Eventually([&] { return ended.load(); }, 20000));
    destroy.join();
    EXPECT_TRUE(owner.states.Snapshot().empty());
  }
  Attempt a;
  ASSERT_NO_FATAL_FAILURE(Start(&a));
  a.fake->Freeze(true);
  const size_t cuts = rtcmedia_test::Count(log_.lines, "connection cut");
  a.ws.reset();
  clock.AdvanceMs(WebSocketPrivate::kCloseDeadlineMs);
  EXPECT_TRUE(rtcmedia_test::Wait(log_.lines, "connection cut", cuts + 1));
  a.fake->Freeze(false);
  answer->Open();
}

TEST_F(WebSocketPrivateTest, ClosesTheConnectionOnAMessageOverItsLimit) {
  Attempt a;
  ASSERT_NO_FATAL_FAILURE(Start(&a));
  auto& fake = a.fake;
  Owner& owner = a.owner;
  fake->PushText(std::string(WebSocketPrivate::kMaxMessageBytes, 'a'));
  ASSERT_TRUE(owner.messages.WaitCount(1, 20000));
  EXPECT_EQ(WebSocketPrivate::kMaxMessageBytes, owner.messages.Snapshot()[0].size());
  fake->PushText(std::string(WebSocketPrivate::kMaxMessageBytes + 1, 'b'));
  ASSERT_TRUE(owner.states.WaitCount(2, 20000));
  EXPECT_EQ((std::vector<int>{2, 1}), owner.states.Snapshot());
  EXPECT_EQ(1u, owner.messages.Count());
  // The library gives up the connection (with or without its close frame).
  EXPECT_TRUE(fake->WaitForOpenLinks(0, milliseconds(10000)));
}

}  // namespace
