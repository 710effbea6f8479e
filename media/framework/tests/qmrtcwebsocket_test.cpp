// The media framework's websocket client against the media fake over real
// loopback sockets: its reports, on its queue and in order, its close, and
// what it refuses.
#include "qmrtc/qmrtcwebsocket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cloudsim/media_signalling.h"
#include "cloudsim/test_ca.h"
#include "foundation/queue.h"
#include "http_stack/lohttp.h"
#include "nimbotest/recorder.h"

namespace {

using qmrtc::QMRTCWebSocket;
using std::chrono::milliseconds;

// Runs the websocket client against a fake signalling server over TLS on loopback and checks what
// it reports, in which order and on which queue. The delegate turns each report into a line of
// text and notes whether it ran on the labelled serial queue, while the test thread waits for a
// number of lines before it looks at the result. The fixture's certificate authority signs for the
// server and is set as the client's CA file, so it has to be in place before a client opens.
constexpr char kQueueLabel[] = "qmrtc.test.delegate";

// Every report as a line, with whether it ran on the delegate queue.
class Delegate : public qmrtc::QMRTCWebSocketDelegate {
 public:
  void webSocketDidOpen(QMRTCWebSocket&) override { add("open"); }
  void webSocketDidReceiveMessage(QMRTCWebSocket&, const std::string& message) override {
    add("message " + message);
  }
  // The error first: a test woken by the report reads it.
  void webSocketDidFailWithError(QMRTCWebSocket&, const std::string& error) override {
    errors.Add(error);
    add("fail");
  }
  void webSocketDidClose(QMRTCWebSocket&, int code, const std::string& reason) override {
    add("close " + std::to_string(code) + " " + reason);
    // Releases the test's own pointer while the client is still delivering this report.
    if (dropOnClose) dropOnClose->reset();
  }

  nimbotest::Recorder<std::string> reports;
  nimbotest::Recorder<std::string> errors;
  bool offQueue = false;  // written on the delegate queue only
  std::shared_ptr<QMRTCWebSocket>* dropOnClose = nullptr;

 private:
  void add(const std::string& line) {
    const foundation::Queue* q = foundation::Queue::current();
    // Code running on no queue at all counts as off the queue too.
    if (q == nullptr || q->label() != kQueueLabel) offQueue = true;
    reports.Add(line);
  }
};

class WebSocketClient : public ::testing::Test {
 protected:
  void SetUp() override { loHttpSetCaFile(ca_.ca_file().c_str()); }
  void TearDown() override { loHttpSetCaFile(nullptr); }

  std::unique_ptr<cloudsim::MediaSignallingServer> startFake(
      cloudsim::CertKind cert = cloudsim::CertKind::kValid) {
    cloudsim::MediaSignallingOptions options;
    options.cert = cert;
    return std::make_unique<cloudsim::MediaSignallingServer>(&ca_, options);
  }

  std::shared_ptr<QMRTCWebSocket> client(const std::string& url) {
    auto ws = QMRTCWebSocket::initWithURL(url);
    ws->setDelegate(delegate_);
    // Both are set before the caller can open the client, so the first report already has its
    // delegate and queue.
    ws->setDelegateQueue(queue_);
    return ws;
  }

  cloudsim::TestCa ca_;
  std::shared_ptr<Delegate> delegate_ = std::make_shared<Delegate>();
  std::shared_ptr<foundation::Queue> queue_ = foundation::Queue::makeSerial(kQueueLabel);
};

// The client's close frames as code and reason.
std::vector<std::string> clientCloses(const cloudsim::WebSocketFake& fake) {
  std::vector<std::string> out;
  for (const cloudsim::WebSocketFrame& f : fake.Frames()) {
    // Opcode 8 is a close frame. Its payload may be empty, and one under two bytes has no code to
    // read.
    if (!f.from_client || f.opcode != 8 || f.payload.size() < 2) continue;
    // The code comes high byte first: 0x03 0xE8 is 3 * 256 + 232 = 1000. The casts matter because
    // a signed char would turn 0xE8 negative and spoil the result.
    const int code =
        (static_cast<unsigned char>(f.payload[0]) << 8) | static_cast<unsigned char>(f.payload[1]);
    out.push_back(std::to_string(code) + " " + f.payload.substr(2));
  }
  return out;
}

TEST_F(WebSocketClient, ReportsOpenMessagesAndThePeersCloseInOrderOnItsQueue) {
  auto fake = startFake();
  auto ws = client(fake->Url());
  EXPECT_EQ(QMRTCWebSocket::ReadyState::kConnecting, ws->readyState());
  // Nothing to send on yet: dropped.
  EXPECT_FALSE(ws->send("early"));
  ASSERT_TRUE(ws->open());
  ASSERT_TRUE(delegate_->reports.WaitCount(1, 10000));
  EXPECT_EQ(QMRTCWebSocket::ReadyState::kOpen, ws->readyState());
  EXPECT_TRUE(ws->send("{\"hello\":1}"));
  ASSERT_TRUE(fake->WaitForMessages(1, milliseconds(10000)));
  ASSERT_EQ(1u, fake->Messages().size());
  EXPECT_EQ("{\"hello\":1}", fake->Messages()[0].text);
  fake->PushText("one");
  // Binary messages are reported as hex text, each byte followed by a space: these two become "01
  // AB ".
  fake->PushBinary(std::string("\x01\xAB", 2));
  fake->DropLinks(true);
  ASSERT_TRUE(delegate_->reports.WaitCount(4, 10000));
  EXPECT_EQ((std::vector<std::string>{"open", "message one", "message 01 AB ", "close 1000 "}),
            delegate_->reports.Snapshot());
  EXPECT_EQ(QMRTCWebSocket::ReadyState::kClosed, ws->readyState());
  EXPECT_FALSE(ws->send("late"));
  // Reported ends are final: a close now sends nothing and reports nothing.
  ws->close(1000, "again");
  // The queue is serial, so once this empty task has run, reports queued before it have run too
  // and the count can be trusted not to lag.
  queue_->sync([] {});
  EXPECT_EQ(4u, delegate_->reports.Count());
  EXPECT_FALSE(delegate_->offQueue);
}

TEST_F(WebSocketClient, CloseSendsItsCodeAndReasonAndIsReportedAsTheEnd) {
  auto fake = startFake();
  auto ws = client(fake->Url());
  ASSERT_TRUE(ws->open());
  ASSERT_TRUE(delegate_->reports.WaitCount(1, 10000));
  ws->close(1000, "close by client");
  ASSERT_TRUE(delegate_->reports.WaitCount(2, 10000));
  // Waits for the link to end on the server's side, so the close frame has arrived before the
  // frames are read.
  ASSERT_TRUE(fake->WaitForOpenLinks(0, milliseconds(10000)));
  EXPECT_EQ(std::vector<std::string>{"1000 close by client"}, clientCloses(*fake));
  fake->PushText("after");
  ws->close(1000, "twice");
  queue_->sync([] {});
  EXPECT_EQ((std::vector<std::string>{"open", "close 1000 close by client"}),
            delegate_->reports.Snapshot());
}

TEST_F(WebSocketClient, ReportsAFailedAttemptAndRefusesWhatItCannotOpen) {
  // A certificate the CA file does not vouch for: TLS is checked.
  auto fake = startFake(cloudsim::CertKind::kUntrusted);
  auto ws = client(fake->Url());
  // True means only that the attempt has begun; the TLS failure arrives later as a report.
  ASSERT_TRUE(ws->open());
  ASSERT_TRUE(delegate_->reports.WaitCount(1, 10000));
  EXPECT_EQ(std::vector<std::string>{"fail"}, delegate_->reports.Snapshot());
  EXPECT_FALSE(delegate_->errors.Snapshot()[0].empty());
  // A failed client cannot be opened again.
  EXPECT_FALSE(ws->open());
  queue_->sync([] {});
  EXPECT_EQ(1u, delegate_->reports.Count());

  // These are turned down by open() itself: the state goes straight to closed and the delegate
  // hears nothing.
  for (const char* url : {"", "ws://127.0.0.1:1/", "https://127.0.0.1/x"}) {
    SCOPED_TRACE(url);
    auto refused = client(url);
    EXPECT_FALSE(refused->open());
    EXPECT_EQ(QMRTCWebSocket::ReadyState::kClosed, refused->readyState());
  }
  queue_->sync([] {});
  EXPECT_EQ(1u, delegate_->reports.Count());
}

TEST_F(WebSocketClient, ADelegateMayDropTheClientFromAReportAndAGoneDelegateHearsNothing) {
  auto fake = startFake();
  auto ws = client(fake->Url());
  delegate_->dropOnClose = &ws;
  ASSERT_TRUE(ws->open());
  ASSERT_TRUE(delegate_->reports.WaitCount(1, 10000));
  fake->DropLinks(false);
  ASSERT_TRUE(delegate_->reports.WaitCount(2, 10000));
  // The delegate adds its line before it resets the pointer, so the wait above can return too
  // early. This lets the report finish before ws is read.
  queue_->sync([] {});
  EXPECT_EQ(nullptr, ws);
  // 1006 is the websocket standard's code for a connection that ended without a close frame.
  EXPECT_EQ("close 1006 ", delegate_->reports.Snapshot()[1]);

  // Reports find no delegate and are dropped.
  auto other = client(fake->Url());
  delegate_.reset();
  ASSERT_TRUE(other->open());
  // With no delegate there is no report to wait for, so the server's count is used; the first
  // client's link is one of the two.
  ASSERT_TRUE(fake->WaitForLinks(2, milliseconds(10000)));
  other.reset();
}

}  // namespace
