// The local TURN detection against cloudsim's STUN responder on loopback,
// the platform clock a ManualClock; and the reader of STUN replies on the
// saved replies of its fuzz corpus.
#include "qmrtc/qmrtcmedialocalturndetect.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/stun_server.h"
#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "stun_message.h"

namespace {

using nlohmann::json;
using namespace qmrtc;
using cloudsim::StunReply;
using cloudsim::StunServer;
using std::chrono::milliseconds;

constexpr milliseconds kReplyWait{10000};

struct Outcome {
  json publicIps;
  json rtts;
  std::string localIp;
  // The detection thread's own use, read in its completion.
  double cpuMs = 0;
  long sleeps = 0;  // voluntary context switches: waits that slept
};

Outcome WithThreadUsage(Outcome o) {
  rusage u{};
  if (getrusage(RUSAGE_THREAD, &u) == 0) {
    o.cpuMs = (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
              (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    o.sleeps = u.ru_nvcsw;
  }
  return o;
}

// A loopback UDP port nothing listens on: a datagram to it comes back as
// an ICMP port unreachable.
uint16_t RefusedPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  close(fd);
  return ntohs(a.sin_port);
}

class TurnDetect : public ::testing::Test {
 protected:
  bool Detect(const json& services) {
    return detect_.detectLocalTurnServerWithIceServices(
        services, [this](const json& ips, const json& rtts, const std::string& local) {
          outcomes_.Add(WithThreadUsage(Outcome{ips, rtts, local}));
        });
  }
  // The detection thread has looked at the clock since it was moved.
  void Settle() {
    const uint64_t passes = detect_.passes();
    ASSERT_TRUE(nimbotest::Eventually([&] { return detect_.passes() >= passes + 2; }, 10000));
  }
  Outcome Result() {
    EXPECT_TRUE(outcomes_.WaitCount(1, 10000));
    std::vector<Outcome> all = outcomes_.Snapshot();
    return all.empty() ? Outcome() : all[0];
  }

  nex::ManualClock clock_;
  nex::ScopedClock scoped_{&clock_};
  nimbotest::Recorder<Outcome> outcomes_;
  QMRTCMediaLocalTurnDetect detect_;
};

TEST_F(TurnDetect, AsksEachServerInTurnGivingEachTwoSecondsOfTheClock) {
  StunServer silent;
  silent.ScriptReplies({StunReply::kSilent});
  StunServer answering;
  answering.SetMappedAddress("203.0.113.9", 40001);
  ASSERT_TRUE(Detect({{"iceServers",
                       {{{"url", silent.Url()}},
                        {{"urls", {answering.Url() + "?transport=udp",
                                   "turn:127.0.0.1:9?transport=tcp"}}},
                        {{"url", "https://not-ice"}}}}}));
  ASSERT_TRUE(silent.WaitForRequests(1, kReplyWait));
  EXPECT_TRUE(silent.Requests()[0].binding);
  clock_.AdvanceMs(1999);
  Settle();
  EXPECT_TRUE(answering.Requests().empty());
  clock_.AdvanceMs(1);
  ASSERT_TRUE(answering.WaitForRequests(1, kReplyWait));
  const Outcome got = Result();
  EXPECT_EQ(got.publicIps, json::array({{{"ip", "203.0.113.9"}, {"port", 40001}}}));
  ASSERT_EQ(got.rtts.size(), 1u);
  EXPECT_TRUE(got.rtts[0].is_number());
  EXPECT_EQ(got.localIp, "127.0.0.1");
  // Once only.
  EXPECT_FALSE(Detect(json::array()));
}

// A connected UDP socket reports a refused port at once, and reports it
// again at every look until its error is read: the wait ends there, with
// the clock not moved at all, and the next server is asked.
TEST_F(TurnDetect, ARefusedPortEndsItsWaitAtOnceWithAlmostNoProcessorTime) {
  StunServer answering;
  answering.SetMappedAddress("203.0.113.10", 40002);
  const std::string refused = "stun:127.0.0.1:" + std::to_string(RefusedPort());
  ASSERT_TRUE(Detect({{"iceServers", {{{"url", refused}}, {{"url", answering.Url()}}}}}));
  const Outcome got = Result();
  EXPECT_EQ(got.publicIps, json::array({{{"ip", "203.0.113.10"}, {"port", 40002}}}));
  EXPECT_EQ(detect_.waitsStarted(), 2u);
  // A few looks, not one per spin of a loop.
  EXPECT_LT(detect_.passes(), 10u);
  EXPECT_LT(got.cpuMs, 100.0);
}

// A server that says nothing is waited for its whole bound, asleep
// between the looks at the clock.
TEST_F(TurnDetect, ASilentPortIsWaitedForItsBoundAsleep) {
  StunServer silent;
  silent.ScriptReplies({StunReply::kSilent});
  ASSERT_TRUE(Detect({{"iceServers", {{{"url", silent.Url()}}}}}));
  ASSERT_TRUE(silent.WaitForRequests(1, kReplyWait));
  ASSERT_TRUE(nimbotest::Eventually([&] { return detect_.passes() >= 20; }, 10000));
  EXPECT_EQ(outcomes_.Count(), 0u);
  clock_.AdvanceMs(2000);
  const Outcome got = Result();
  EXPECT_EQ(got.publicIps, json::array());
  const uint64_t passes = detect_.passes();
  EXPECT_GE(got.sleeps, static_cast<long>(passes / 2)) << passes << " passes";
  EXPECT_LT(got.cpuMs, 100.0) << passes << " passes";
}

TEST_F(TurnDetect, BrokenRepliesAreDroppedAndTheServerCountsAsSilent) {
  const StunReply kBroken[] = {StunReply::kWrongTransaction, StunReply::kTruncated,
                               StunReply::kBadAttributeLength, StunReply::kErrorResponse,
                               StunReply::kNoCookie};
  std::vector<std::unique_ptr<StunServer>> servers;
  json list = json::array();
  for (StunReply reply : kBroken) {
    servers.push_back(std::make_unique<StunServer>());
    servers.back()->ScriptReplies({reply});
    list.push_back({{"url", servers.back()->Url()}});
  }
  StunServer last;  // the sender's own address
  list.push_back({{"url", last.Url()}});
  ASSERT_TRUE(Detect(list));
  for (auto& server : servers) {
    ASSERT_TRUE(server->WaitForRequests(1, kReplyWait));
    clock_.AdvanceMs(2000);
  }
  const Outcome got = Result();
  ASSERT_EQ(got.publicIps.size(), 1u) << got.publicIps;
  EXPECT_EQ(got.publicIps[0]["ip"], "127.0.0.1");
  EXPECT_EQ(got.rtts.size(), 1u);
  for (auto& server : servers) EXPECT_EQ(server->Requests().size(), 1u);
}

TEST_F(TurnDetect, ServiceListsWithoutServersCompleteEmpty) {
  for (const json& services :
       {json("text"), json({{"iceServers", 5}}), json::array({1, {{"url", 7}}, {{"urls", "ftp:x"}}}),
        json::array({{{"url", "stun:"}}, {{"url", "stun:h:99999"}}, {{"url", "stun:[::1"}}})}) {
    QMRTCMediaLocalTurnDetect detect;
    nimbotest::Recorder<Outcome> outcomes;
    ASSERT_TRUE(detect.detectLocalTurnServerWithIceServices(
        services, [&](const json& ips, const json& rtts, const std::string& local) {
          outcomes.Add(Outcome{ips, rtts, local});
        }));
    ASSERT_TRUE(outcomes.WaitCount(1, 10000)) << services;
    const Outcome got = outcomes.Snapshot()[0];
    EXPECT_EQ(got.publicIps, json::array());
    EXPECT_EQ(got.rtts, json::array());
    EXPECT_EQ(got.localIp, "");
  }
}

TEST(StunServerFake, StopsByItselfAfterItsLifetime) {
  cloudsim::SafetyOptions safety;
  safety.lifetime = milliseconds(50);
  StunServer server(safety);
  EXPECT_TRUE(nimbotest::Eventually([&] { return server.Stopped(); }, 10000));
}

std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(std::string(QMRTC_TEST_DATA) + "/stun_reply/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The saved replies (transaction id 1..12) and what the reader makes of each.
TEST(StunReply, ReadsTheMappedAddressAndRefusesEveryBrokenReply) {
  const struct {
    const char* file;
    StunReadResult result;
    const char* ip;
    uint16_t port;
  } kRows[] = {
      {"ipv4_success.bin", StunReadResult::kOk, "203.0.113.7", 40000},
      {"ipv6_success.bin", StunReadResult::kOk, "2001:db8::1", 5000},
      {"software_then_mapped.bin", StunReadResult::kOk, "198.51.100.2", 1},
      {"truncated_attribute.bin", StunReadResult::kTooShort, "", 0},
      {"header_only_short.bin", StunReadResult::kTooShort, "", 0},
      {"length_past_end.bin", StunReadResult::kBadLength, "", 0},
      {"length_not_multiple.bin", StunReadResult::kBadLength, "", 0},
      {"error_response.bin", StunReadResult::kErrorResponse, "", 0},
      {"no_cookie.bin", StunReadResult::kNotStun, "", 0},
      {"family_unknown.bin", StunReadResult::kNoMappedAddress, "", 0},
      {"ipv4_wrong_length.bin", StunReadResult::kNoMappedAddress, "", 0},
      {"request_not_reply.bin", StunReadResult::kNotBindingSuccess, "", 0},
      {"empty.bin", StunReadResult::kTooShort, "", 0},
  };
  StunTransactionId mine;
  for (size_t i = 0; i < mine.size(); i++) mine[i] = static_cast<uint8_t>(i + 1);
  StunTransactionId other = mine;
  other[11] ^= 1;
  for (const auto& row : kRows) {
    const std::vector<uint8_t> bytes = ReadFile(row.file);
    StunMappedAddress got;
    EXPECT_EQ(stunReadBindingReply(bytes.data(), bytes.size(), mine, &got), row.result) << row.file;
    EXPECT_EQ(got.ip, row.ip) << row.file;
    EXPECT_EQ(got.port, row.port) << row.file;
    if (row.result == StunReadResult::kOk) {
      EXPECT_EQ(stunReadBindingReply(bytes.data(), bytes.size(), other, &got),
                StunReadResult::kOtherTransaction);
    }
  }
  // A request is 20 bytes: type, no attributes, the cookie, the id.
  const std::vector<uint8_t> request = stunBindingRequest(mine);
  ASSERT_EQ(request.size(), 20u);
  EXPECT_EQ(request[0], 0);
  EXPECT_EQ(request[1], 1);
  EXPECT_EQ(request[4], 0x21);
  EXPECT_EQ(request[19], 12);
}

}  // namespace
