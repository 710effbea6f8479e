// The statistics report of the media connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection_fixture.h"

namespace {

namespace fake = corvid::fake;
using nlohmann::json;

corvid::StatsEntry StatsItem(const std::string& type, const std::string& id,
                             std::vector<corvid::StatsValue> values) {
  corvid::StatsEntry e;
  e.word = 7;
  e.type = type;
  e.id = id;
  e.values = std::move(values);
  return e;
}

class StatsReport : public rtcmedia_test::ConnectionFixture {
 protected:
  void SetUp() override {
    Scripted();
    Connect();
    for (const json& d : {json{{"id", "cam"}, {"video", true}, {"local", true}},
                          json{{"id", "scr"}, {"screen", true}, {"local", true}}}) {
      connection_->AddLocalStream(CreateLocal(d));
    }
    connection_->SetStatsCallback([this](const json& report) { reports_.Add(report.dump()); });
  }

  void Describe(const std::string& local, const std::string& remote) {
    Fire(
        [local](corvid::RTCMediaCallback& cb) { cb.OnGetLocalDescriptionSuccess(local, "offer"); });
    connection_->GetRemoteSdp(remote, "answer", json::object());
  }

  // The report's JSON, or "none" when nothing was delivered.
  std::string Deliver(std::vector<corvid::StatsEntry> entries) {
    auto report = std::make_shared<corvid::StatsReport>();
    report->entries = std::move(entries);
    const size_t before = reports_.Count();
    connection_->OnStatsReport(report);
    return reports_.Count() == before ? "none" : reports_.Snapshot().back();
  }

  nimbotest::Recorder<std::string> reports_;
};

TEST_F(StatsReport, SortsTheEntriesByWhatTheyMeasure) {
  ASSERT_EQ(connection_->GetLocalVideoTrackId(), "video_cam");
  ASSERT_EQ(connection_->GetLocalScreenTrackId(), "screen_scr");
  Describe("v=0\r\na=ssrc:123 cname:c\r\na=ssrc:124 cname:c\r\n", "v=0\r\na=ssrc:456 cname:f\r\n");
  struct ReportCase {
    const char* name;
    std::vector<corvid::StatsEntry> entries;
    const char* expected;
  };
  const ReportCase cases[] = {
      {"own audio sent",
       {StatsItem("ssrc", "ssrc_123_send",
                  {{"mediaType", "audio"}, {"bytesSent", "100"}, {"ssrc", "123"}})},
       R"({"audio":[{"bytesSent":"100","mediaType":"audio","sendAudio":true,"ssrc":"123"}],"video":null,"videoBwe":null})"},
      {"audio received, and audio of an SSRC nobody negotiated",
       {StatsItem("ssrc", "ssrc_456_recv", {{"mediaType", "audio"}, {"bytesRecv", "5"}}),
        StatsItem("ssrc", "ssrc_789_recv", {{"mediaType", "audio"}, {"bytesRecv", "5"}})},
       R"({"audio":[{"bytesRecv":"5","mediaType":"audio","receiveAudio":true}],"video":null,"videoBwe":null})"},
      {"camera and screen by track id, another track dropped",
       {StatsItem("ssrc", "ssrc_123_send",
                  {{"mediaType", "video"}, {"bytesSent", "1"}, {"trackId", "video_cam"}}),
        StatsItem("ssrc", "ssrc_124_send",
                  {{"mediaType", "video"}, {"bytesSent", "2"}, {"trackId", "screen_scr"}}),
        StatsItem("ssrc", "ssrc_124_send",
                  {{"mediaType", "video"}, {"bytesSent", "3"}, {"trackId", "other"}}),
        StatsItem("ssrc", "ssrc_124_send", {{"mediaType", "video"}, {"bytesSent", "4"}})},
       R"({"audio":null,"video":[{"bytesSent":"1","mediaType":"video","sendVideo":true,"trackId":"video_cam"},{"bytesSent":"2","mediaType":"video","sendScreen":true,"trackId":"screen_scr"}],"videoBwe":null})"},
      {"video received, and the bandwidth pairs",
       {StatsItem("ssrc", "ssrc_456_recv", {{"mediaType", "video"}, {"bytesRecv", "9"}}),
        StatsItem("VideoBwe", "bweforvideo",
                  {{"availableSendBandwidth", "1500000"}, {"transmitBitrate", "7"}})},
       R"({"audio":null,"video":[{"bytesRecv":"9","mediaType":"video","receiveVideo":true}],"videoBwe":{"availableSendBandwidth":"1500000","transmitBitrate":"7"}})"},
      {"pairs without a name or a value, a later pair of a name, other types",
       {StatsItem(
            "ssrc", "ssrc_123_send",
            {{"mediaType", "audio"}, {"bytesSent", "1"}, {"", "x"}, {"y", ""}, {"bytesSent", "2"}}),
        StatsItem("googCandidatePair", "pair", {{"mediaType", "audio"}})},
       R"({"audio":[{"bytesSent":"2","mediaType":"audio","sendAudio":true}],"video":null,"videoBwe":null})"},
      {"ids of fewer than five characters, of five to ten, entries without a media type",
       {StatsItem("ssrc", "ssrc", {{"mediaType", "audio"}, {"bytesSent", "1"}}),
        StatsItem("ssrc", "ssrc_123", {{"mediaType", "audio"}, {"bytesSent", "3"}}),
        StatsItem("ssrc", "ssrc_123_send", {{"bytesSent", "1"}}),
        StatsItem("ssrc", "ssrc_123_send", {{"mediaType", "data"}, {"bytesSent", "1"}})},
       R"({"audio":[{"bytesSent":"3","mediaType":"audio","sendAudio":true}],"video":null,"videoBwe":null})"},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Deliver(c.entries), c.expected);
  }
  EXPECT_TRUE(connection_->IsSsrcNegotiated("ssrc_123_send", true));
  EXPECT_FALSE(connection_->IsSsrcNegotiated("ssrc_123_send", false));
  EXPECT_TRUE(connection_->IsSsrcNegotiated("ssrc_", true));
  EXPECT_FALSE(connection_->IsSsrcNegotiated("ssr", true));
}

TEST_F(StatsReport, NothingIsNegotiatedWithoutADescription) {
  EXPECT_EQ(
      Deliver({StatsItem("ssrc", "ssrc_123_send", {{"mediaType", "audio"}, {"bytesSent", "1"}})}),
      R"({"audio":null,"video":null,"videoBwe":null})");
}

TEST_F(StatsReport, EveryReportGoesBackToTheLibraryAndNoneIsDeliveredAfterTheHangup) {
  connection_->GetStats();
  EXPECT_EQ(fake::CallCount("GetStats"), 1u);
  EXPECT_NE(Deliver({}), "none");
  EXPECT_EQ(fake::CallCount("ReleaseStatsReport"), 1u);
  connection_->Hangup();
  EXPECT_EQ(
      Deliver({StatsItem("ssrc", "ssrc_123_send", {{"mediaType", "audio"}, {"bytesSent", "1"}})}),
      "none");
  ASSERT_EQ(fake::CallCount("ReleaseStatsReport"), 2u);
  EXPECT_EQ(fake::Calls("ReleaseStatsReport")[1].args, std::vector<std::string>{"7"});
}

}  // namespace
