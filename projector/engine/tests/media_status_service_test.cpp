// Ten-report cycles of the statistics service and the records they close
// with, as golden JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media_status_service.h"
#include "engine_fixture.h"

namespace {

using nlohmann::json;

// The report number is part of each value, so a record shows which report a figure came from:
// report 8 gives 108, 18 and 28.
json Screen(int i) {
  return {{"ssrc", "900"}, {"sendScreen", true}, {"pktsSent", std::to_string(100 + i)},
          {"inFR", std::to_string(10 + i)}, {"sentFR", std::to_string(20 + i)}};
}
json Audio(const std::string& ssrc, int i) {
  return {{"ssrc", ssrc}, {"sendAudio", true}, {"bytesSent", std::to_string(i)}};
}

class MediaStatusTest : public ::testing::Test {
 protected:
  // The service is one shared instance, so reports left over from another test would shorten this
  // test's first cycle. It is reset on both sides.
  void SetUp() override { service->ResetForTest(); }
  void TearDown() override { service->ResetForTest(); }
  std::vector<json> StatusRecords() const {
    return records.Matching({{"value", "mediaStatus"}});
  }
  qmp::QMMediaStatusService* service = qmp::QMMediaStatusService::getInstance();
  engine_test::Records records;
};

TEST_F(MediaStatusTest, ACycleOfTenWritesTheMainAndTheScreenRecord) {
  for (int i = 1; i <= 10; ++i) {
    json report = {{"videoBwe", {{"availableSendBandwidth", std::to_string(1000 * i)}}},
                   {"audio", {Audio("111", i), {{"ssrc", "222"}, {"receiveAudio", true}}}},
                   {"video", json::array()}};
    report["video"].push_back({{"ssrc", "500"}, {"receiveVideo", true}});
    // The screen stream is in reports 8, 9 and 10 only, so each of its lists ends up with three
    // entries, while the single values stay those of report 8.
    if (i >= 8) report["video"].push_back(Screen(i));
    // This stream appears once, in report 3, and must still be in the main record at the end of
    // the cycle.
    if (i == 3) report["video"].push_back({{"ssrc", "700"}, {"sendVideo", true}, {"fps", "15"}});
    service->HandleMediaStats(report);
    // Reports 1 to 9 write nothing; the tenth writes both records at once.
    EXPECT_EQ(StatusRecords().size(), i < 10 ? 0u : 2u);
  }
  EXPECT_EQ(service->Count(), 0);
  const auto got = StatusRecords();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]["mtype"], "main");
  EXPECT_EQ(got[0]["level"], "info");
  EXPECT_EQ(got[0]["topic"], "event");
  // Parsing both sides makes the comparison independent of spacing. The bandwidth is that of
  // report 1, 1000 and not 10000, while the audio entry is that of report 10.
  EXPECT_EQ(json::parse(got[0]["mediaStatus"].get<std::string>()), json::parse(R"({
    "sendAudio":{"bytesSent":"10","sendAudio":true,"ssrc":"111"},
    "sendVideo":{"fps":"15","sendVideo":true,"ssrc":"700"},
    "sendVideoBwe":{"availableSendBandwidth":"1000"}})"));
  // The stored text must be compact, without a single space.
  EXPECT_EQ(got[0]["mediaStatus"].get<std::string>().find(' '), std::string::npos);
  EXPECT_EQ(got[1]["mtype"], "screen");
  EXPECT_EQ(json::parse(got[1]["mediaStatus"].get<std::string>()), json::parse(R"({
    "sendAudio":{"bytesSent":"10","sendAudio":true,"ssrc":"111"},
    "sendVideo":{"inFR":"18","pktsSent":"108","sendScreen":true,"sentFR":"28","ssrc":"900",
                 "packetsSent":["108","109","110"],"inFRP":["18","19","20"],
                 "sentFRP":["28","29","30"]},
    "sendVideoBwe":{"availableSendBandwidth":"1000"}})"));
}

TEST_F(MediaStatusTest, ASendAudioSsrcEntersOnlyAtReportTen) {
  // Present in reports 1 to 9 only: never in the record.
  for (int i = 1; i <= 10; ++i) {
    json report = {{"videoBwe", nullptr}, {"video", nullptr}, {"audio", json::array()}};
    // The tenth report has an empty audio list, so the record gets no sendAudio, however often the
    // stream was seen before. The null videoBwe is kept as null.
    if (i < 10) report["audio"].push_back(Audio("111", i));
    service->HandleMediaStats(report);
  }
  auto got = StatusRecords();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["mediaStatus"], R"({"sendVideoBwe":null})");
}

TEST_F(MediaStatusTest, ReportsWithoutArraysOrWithOnlyReceivingStreamsStillCount) {
  // The last entry mixes a receiving stream, a bare number and a sender whose ssrc is a number.
  // None of them may become sendVideo.
  const std::vector<json> odd = {json(), json::array(), "text", {{"audio", "x"}, {"video", 5}},
                                 {{"video", {{{"ssrc", "1"}, {"receiveVideo", true}}, 7, {{"ssrc", 3}, {"sendVideo", true}}}}}};
  // Five odd reports taken twice make ten, so a cycle closes only if even those that are no
  // objects are counted.
  for (int i = 0; i < 10; ++i) service->HandleMediaStats(odd[static_cast<size_t>(i) % odd.size()]);
  auto got = StatusRecords();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["mediaStatus"], R"({"sendVideoBwe":null})");
}

TEST_F(MediaStatusTest, ThePartialCycleCarriesOn) {
  for (int i = 0; i < 7; ++i) service->HandleMediaStats({{"videoBwe", {{"n", i}}}});
  EXPECT_EQ(service->Count(), 7);
  // Seven and three reports close one cycle. The record holds n from the very first report, 0, and
  // not 100 from the second batch.
  for (int i = 0; i < 3; ++i) service->HandleMediaStats({{"videoBwe", {{"n", 100 + i}}}});
  auto got = StatusRecords();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["mediaStatus"], R"({"sendVideoBwe":{"n":0}})");
}

}  // namespace
