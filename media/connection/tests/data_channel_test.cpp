// The data channel's messages through the media connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "connection_fixture.h"
#include "glog_lines.h"
#include "transport_test_util.h"

namespace {

namespace fake = corvid::fake;
using nlohmann::json;
namespace conn = QMRTCMediaSdk;

// The seq goes into the JSON as raw text, not as a quoted string, so a caller chooses its JSON
// type: 5 gives a number, "5" with its own quotes gives a string, and 5.5 gives a fraction.
std::string SignalText(const std::string& seq, const std::string& cmd = "x") {
  return R"({"type":"signal","content":{"cmd":")" + cmd + R"(","seq":)" + seq + "}}";
}

// Sorted, so a comparison with the expected texts doesn't depend on the order in which the sends
// were recorded.
std::vector<std::string> SentData() {
  std::vector<std::string> out;
  for (const fake::Call& c : fake::Calls("SendData")) out.push_back(c.args.at(0));
  std::sort(out.begin(), out.end());
  return out;
}

class DataChannel : public rtcmedia_test::ConnectionFixture {
 protected:
  // Scripted() has to come first, because Connect() builds the connection on the library it
  // starts. Connect() also sets peer_, which Receive needs through Fire.
  void SetUp() override {
    Scripted();
    Connect();
  }
  // Fire returns once the peer's thread is idle, so tests read Accepted() straight after this
  // without waiting. Acknowledgements are waited for separately, with WaitForCalls.
  void Receive(const std::string& text) {
    Fire([text](corvid::RTCMediaCallback& cb) { cb.ReceiveMsgFromRemoteDataChannel(text); });
  }
  std::vector<std::string> Accepted() const {
    std::vector<std::string> out;
    for (const auto& e : events_.Of(conn::kConnEventDataChannelMessage)) out.push_back(e.text);
    return out;
  }
};

TEST_F(DataChannel, SignalCommandsAreTakenOnceInAscendingOrderAndAcknowledged) {
  // With 1, 1, 3, 2 the second 1 repeats the last accepted seq and the 2 falls below 3, so only 1
  // and 3 are raised and acknowledged. A gap, as from 1 to 3, is allowed.
  for (const char* seq : {"1", "1", "3", "2"}) Receive(SignalText(seq));
  // The expected texts have content before type, although the input has them the other way round:
  // the JSON library writes object keys in alphabetical order.
  EXPECT_EQ(Accepted(),
            (std::vector<std::string>{R"({"content":{"cmd":"x","seq":1},"type":"signal"})",
                                      R"({"content":{"cmd":"x","seq":3},"type":"signal"})"}));
  ASSERT_TRUE(fake::WaitForCalls("SendData", 2));
  EXPECT_EQ(SentData(), (std::vector<std::string>{
                            R"({"content":{"cmd":"x","response":true,"seq":1},"type":"signal"})",
                            R"({"content":{"cmd":"x","response":true,"seq":3},"type":"signal"})"}));
  // The acknowledgement of cmd "x", seq 5, and one without a command.
  Receive(SignalText("5"));
  Receive(R"({"type":"signal","content":{"seq":6}})");
  // The count is cumulative: two acknowledgements from the first round and two from this one.
  ASSERT_TRUE(fake::WaitForCalls("SendData", 4));
  const std::vector<std::string> sent = SentData();
  EXPECT_NE(std::find(sent.begin(), sent.end(),
                      R"({"content":{"cmd":"x","response":true,"seq":5},"type":"signal"})"),
            sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(),
                      R"({"content":{"cmd":null,"response":true,"seq":6},"type":"signal"})"),
            sent.end());
}

TEST_F(DataChannel, MessagesThatAreNoNumberedCommandAreNeverAccepted) {
  const char* texts[] = {
      R"({"type":"signal","content":{"cmd":"x","seq":9,"response":true}})",
      R"({"type":"signal","content":{"cmd":"x"}})",
      R"({"type":"signal","content":5})",
      R"({"type":"signal"})",
      R"({"type":"other","content":{"seq":9}})",
      R"({"content":{"seq":9}})",
      R"([{"type":"signal","content":{"seq":9}}])",
      "not json {",
      "",
  };
  // Each text breaks one condition, such as a response flag, a missing seq, content that is no
  // object, another type, or an array at the top.
  for (const char* t : texts) Receive(t);
  // Numbers that are no positive 32-bit integer: none may move the last one.
  for (const char* seq : {"0", "-4", "\"5\"", "5.5", "4294967301", "2147483648", "1e3"})
    Receive(SignalText(seq));
  EXPECT_TRUE(Accepted().empty());
  // This shows the last accepted seq never moved. 4294967301 is 2^32 + 5, so cut to 32 bits it
  // would pass as 5, and this 1 would then be refused as too low.
  Receive(SignalText("1"));
  EXPECT_EQ(Accepted().size(), 1u);
}

TEST_F(DataChannel, ChatMessagesAreRaisedEachTime) {
  const std::string chat = R"({"type":"chatMsg","content":{"text":"hi"}})";
  Receive(chat);
  Receive(chat);
  Receive(R"({"type":"chatMsg"})");
  // The third message has no content and is not raised, which leaves two equal texts.
  EXPECT_EQ(Accepted(), std::vector<std::string>(2, json::parse(chat).dump()));
  EXPECT_EQ(fake::CallCount("SendData"), 0u);
}

TEST_F(DataChannel, ACloseIsReportedOnlyWhileThePeerConnectionIsNotClosed) {
  auto state = [this](int s) {
    Fire([s](corvid::RTCMediaCallback& cb) { cb.OnDataChannelStateChange(s); });
  };
  state(corvid::kDataChannelOpen);
  state(corvid::kDataChannelClosed);
  // An assertion that ends the test on failure, since the next check indexes the first event.
  ASSERT_EQ(events_.Count(conn::kConnEventDataChannelClosed), 1u);
  EXPECT_EQ(events_.Of(conn::kConnEventDataChannelClosed)[0].text,
            R"({"errCode":301,"errorMsg":"DataChannelCloseError"})");
  // From here the same channel state raises nothing, so the count stays at 1.
  peer_->SetSignalingState(corvid::kSignalingClosed);
  state(corvid::kDataChannelClosed);
  EXPECT_EQ(events_.Count(conn::kConnEventDataChannelClosed), 1u);
}

TEST_F(DataChannel, AnHdVideoRequestIsASignalWithoutSeq) {
  connection_->RequestHdVideo("feed-7");
  ASSERT_TRUE(fake::WaitForCalls("SendData", 1));
  EXPECT_EQ(SentData(),
            (std::vector<std::string>{
                R"({"content":{"cmd":"hd_video","feed_id":"feed-7"},"type":"signal"})"}));
}

TEST_F(DataChannel, LoggedMessagesKeepTheirSecretsOut) {
  // Created before the messages, so that it captures the lines they log.
  GlogLines log;
  Receive(R"({"type":"chatMsg","content":{"password":"p4ss","token":"t0k3n"}})");
  connection_->SendDataChannelText(R"({"credential":"cr3d"})");
  ASSERT_TRUE(fake::WaitForCalls("SendData", 1));
  // The line for the send must have arrived before secrets are counted; otherwise a count of zero
  // could just mean that nothing was logged yet.
  ASSERT_TRUE(rtcmedia_test::Wait(log.lines, "send data from datachannel,msg:"));
  EXPECT_EQ(rtcmedia_test::Count(log.lines, "ReceiveMsgFromRemoteDataChannel,"), 1u);
  for (const char* secret : {"p4ss", "t0k3n", "cr3d"})
    EXPECT_EQ(rtcmedia_test::Count(log.lines, secret), 0u) << secret;
  // What is sent is not masked.
  EXPECT_EQ(SentData(), (std::vector<std::string>{R"({"credential":"cr3d"})"}));
}

}  // namespace
