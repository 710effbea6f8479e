// The projection-code model: its result function over every reply kind,
// and where its lookups go.
#include "shellmodel/projectionscreenmodel.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lookup/screen_lookup.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "shellmodel/projectionsettings.h"
#include "shellmodel/shelllog.h"

namespace {

// Runs ProjectionScreenModel with its lookups replaced by recorders, so requests are only noted
// and replies are fed in by hand. getIpByCode starts a lookup, seen in sent as a token request.
// ThrowScreenResultCallback then hands in a reply, which either leads to the next request or ends
// in getIpByCodeBlock, whose arguments are kept in calls. The lookup state is reached through
// static functions and outlives a model, so the fixture resets it before and after each test.
struct BlockCall {
  bool success = false;
  std::optional<std::string> ip;
  std::optional<std::string> code;
  // Starts at a value that no test expects, so a field left unfilled shows up.
  int64_t errorCode = -1;
};

// One record serves all three requests, told apart by what. A token request leaves token and code
// empty, and a digest answer puts its nonce in token.
struct Sent {
  std::string what;
  std::string host;
  int port = 0;
  std::string token;
  std::string code;
};

class ProjectionModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // A lookup left running would make the next getIpByCode fail at once.
    ProjectionScreenModel::resetLookupContextForTest();
    ProjectionScreenModel::Lookups l;
    // Reads the member at each call, so a test can change address after SetUp.
    l.platformAddress = [this] { return address; };
    l.tokenRequest = [this](const std::string& host, int port) { sent.Add({"token", host, port, "", ""}); };
    l.digestAnswer = [this](const std::string& host, int port, TLoHttpDigest d) {
      sent.Add({"digest", host, port, d.nonce, ""});
    };
    l.deviceLookup = [this](const std::string& host, int port, const std::string& token,
                            const std::string& code) { sent.Add({"device", host, port, token, code}); };
    ProjectionScreenModel::setLookups(l);
    ShellSetLogHook([this](const std::string& line) { logs.Add(line); });
    model = std::make_shared<ProjectionScreenModel>();
    model->getIpByCodeBlock = [this](bool ok, const std::optional<std::string>& ip,
                                     const std::optional<std::string>& code, int64_t error) {
      calls.Add({ok, ip, code, error});
    };
    model->initProjectionScreen();
  }
  void TearDown() override {
    // The hook captures this fixture, so it has to go before the recorders do.
    ShellSetLogHook(nullptr);
    ProjectionScreenModel::resetLookupContextForTest();
    // The settings are shared by the process: a port changed by one test would otherwise reach
    // those that expect 443.
    setProjectionSettings(ProjectionSettings());
  }
  bool Logged(const std::string& text) {
    for (const std::string& l : logs.Snapshot())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  // inet_addr gives network byte order, the form platformAddress has to return. Zero means there
  // is no address yet.
  uint32_t address = inet_addr("10.1.2.3");
  std::shared_ptr<ProjectionScreenModel> model;
  nimbotest::Recorder<BlockCall> calls;
  nimbotest::Recorder<Sent> sent;
  nimbotest::Recorder<std::string> logs;
};

TEST_F(ProjectionModel, TheResultFunctionAnswersEachReplyAsItsTableSays) {
  struct Row {
    int kind;
    const char* data;  // null: none
    bool called;
    bool success;
    const char* ip;
    int64_t error;
    const char* log;
  };
  // The near misses matter most. A "success" of "true" is text, not a boolean, and counts as no.
  // 18446744073709551615 is the largest unsigned 64-bit number and does not fit the int64_t error,
  // so 0 is reported with a note; ten times that fits no 64-bit integer. "short" is smaller than a
  // digest and is treated like no data.
  const Row rows[] = {
      {2, R"({"success":false,"error_code":1003})", true, false, nullptr, 1003, "specCallBack emDeviceIp isSuccess no"},
      {2, R"({"success":true,"ip":"10.0.0.9"})", true, true, "10.0.0.9", 0, "specCallBack emDeviceIp isSuccess yes"},
      {2, R"({"success":true})", true, false, nullptr, 0, "specCallBack emDeviceIp ip nil"},
      {2, R"({"success":true,"ip":5})", true, false, nullptr, 0, "specCallBack emDeviceIp ip nil"},
      {2, R"({"success":"true","ip":"1.2.3.4"})", true, false, nullptr, 0, "specCallBack emDeviceIp isSuccess no"},
      {2, R"({"success":false,"error_code":"1003"})", true, false, nullptr, 0, "error_code unreadable"},
      {2, R"({"success":false,"error_code":18446744073709551615})", true, false, nullptr, 0, "error_code unreadable"},
      {2, R"({"success":false,"error_code":184467440737095516150})", true, false, nullptr, 0, "isSuccess no"},
      {2, "[1,2]", true, false, nullptr, 0, "json解析失败"},
      {2, R"({"success":tr)", true, false, nullptr, 0, "json解析失败"},
      {2, nullptr, true, false, nullptr, 0, "specCallBack emDeviceIp pBuff==nullptr"},
      {1, R"({"success":false})", true, false, nullptr, 0, "specCallBack emTokenRsp isSuccess no"},
      {1, R"({"success":true})", true, false, nullptr, 0, "specCallBack emTokenRsp token nil"},
      {1, "", true, false, nullptr, 0, "json解析失败"},
      {1, nullptr, true, false, nullptr, 0, "specCallBack emTokenRsp pBuff==nullptr"},
      {0, nullptr, true, false, nullptr, 0, "specCallBack emTokenDigest pBuff==nullptr"},
      {0, "short", true, false, nullptr, 0, "specCallBack emTokenDigest pBuff==nullptr"},
      {6, nullptr, true, false, nullptr, 0, "specCallBack emTokenError "},
      {3, "{}", false, false, nullptr, 0, nullptr},
      {5, nullptr, false, false, nullptr, 0, nullptr},
  };
  // A lookup of "abcd" is running, so a success carries its code.
  model->getIpByCode("abcd");
  // The first row fails and the second still expects "abcd", so the code has to survive a failed
  // reply.
  for (const Row& r : rows) {
    const size_t before = calls.Snapshot().size();
    logs.Clear();
    // An empty string goes in as a pointer with length 0, unlike null: for kind 1 the first is a
    // JSON error, the second a missing buffer.
    ProjectionScreenModel::ThrowScreenResultCallback(
        r.kind, r.data, r.data != nullptr ? static_cast<int>(std::strlen(r.data)) : 0);
    // Taken without waiting, so the block has to run before the callback returns.
    const std::vector<BlockCall> all = calls.Snapshot();
    SCOPED_TRACE(std::to_string(r.kind) + " " + (r.data != nullptr ? r.data : "(none)"));
    if (!r.called) {
      EXPECT_EQ(all.size(), before);
      continue;
    }
    // Asserted rather than expected, because back() needs at least one call.
    ASSERT_EQ(all.size(), before + 1);
    const BlockCall& c = all.back();
    EXPECT_EQ(c.success, r.success);
    EXPECT_EQ(c.ip, r.ip != nullptr ? std::optional<std::string>(r.ip) : std::nullopt);
    EXPECT_EQ(c.code, r.success ? std::optional<std::string>("abcd") : std::nullopt);
    EXPECT_EQ(c.errorCode, r.error);
    EXPECT_TRUE(Logged(r.log));
  }
}

TEST_F(ProjectionModel, TheRecordsAddressTakesBothRequestsAtTheConfiguredPort) {
  model->getIpByCode("abcd");
  // Asserted before the snapshot is indexed, since element 0 exists only once the request has been
  // recorded.
  ASSERT_TRUE(sent.WaitCount(1));
  EXPECT_EQ(sent.Snapshot()[0].what, "token");
  EXPECT_EQ(sent.Snapshot()[0].host, "10.1.2.3");
  EXPECT_EQ(sent.Snapshot()[0].port, 443);

  TLoHttpDigest d{};
  std::strcpy(d.nonce, "n-1");
  // The digest travels as raw bytes, so its length is the fixed struct size; strlen would stop
  // after "n-1".
  ProjectionScreenModel::ThrowScreenResultCallback(kLookupTokenDigest, reinterpret_cast<const char*>(&d),
                                                   kDigestStateSize);
  ASSERT_TRUE(sent.WaitCount(2));
  EXPECT_EQ(sent.Snapshot()[1].what, "digest");
  EXPECT_EQ(sent.Snapshot()[1].host, "10.1.2.3");
  EXPECT_EQ(sent.Snapshot()[1].token, "n-1");

  const char* token = R"({"success":true,"account_token":"tok-9"})";
  ProjectionScreenModel::ThrowScreenResultCallback(kLookupTokenRsp, token, static_cast<int>(std::strlen(token)));
  ASSERT_TRUE(sent.WaitCount(3));
  // The device lookup joins the account_token of this reply with the code that getIpByCode was
  // given at the start.
  const Sent device = sent.Snapshot()[2];
  EXPECT_EQ(device.what, "device");
  EXPECT_EQ(device.host, "10.1.2.3");
  EXPECT_EQ(device.port, 443);
  EXPECT_EQ(device.token, "tok-9");
  EXPECT_EQ(device.code, "abcd");
  // Replies in mid-course leave the block uncalled and the lookup running.
  EXPECT_TRUE(calls.Snapshot().empty());
  EXPECT_TRUE(ProjectionScreenModel::lookupRunning());

  ProjectionSettings s;
  s.lookupPort = 8443;
  setProjectionSettings(s);
  // Ends the running lookup; without this the next getIpByCode would be refused.
  ProjectionScreenModel::ThrowScreenResultCallback(kLookupTokenError, nullptr, 0);
  EXPECT_FALSE(ProjectionScreenModel::lookupRunning());
  model->getIpByCode("wxyz");
  ASSERT_TRUE(sent.WaitCount(4));
  // The same model uses the new port, so the setting is not fixed when the model is set up.
  EXPECT_EQ(sent.Snapshot()[3].port, 8443);
}

TEST_F(ProjectionModel, LookupsThatCannotStartFailAtOnce) {
  model->getIpByCode("");
  model->getIpByCode("..");
  model->getIpByCode(std::string(17, 'a'));
  // From here on a valid code fails too, for want of an address to ask.
  address = 0;  // the access point has not answered
  model->getIpByCode("abcd");
  // Counted straight away: each refusal reaches the block before getIpByCode returns.
  ASSERT_EQ(calls.Snapshot().size(), 4u);
  for (const BlockCall& c : calls.Snapshot()) {
    EXPECT_FALSE(c.success);
    EXPECT_EQ(c.errorCode, 0);
  }
  EXPECT_TRUE(sent.Snapshot().empty());
  EXPECT_FALSE(ProjectionScreenModel::lookupRunning());
}

TEST_F(ProjectionModel, OneLookupRunsAtATime) {
  model->getIpByCode("abcd");
  model->getIpByCode("efgh");
  // The one call is the refusal of "efgh"; "abcd" goes on, and its token request stays the only
  // one sent.
  ASSERT_EQ(calls.Snapshot().size(), 1u);
  EXPECT_FALSE(calls.Snapshot()[0].success);
  EXPECT_EQ(sent.Snapshot().size(), 1u);
}

TEST(ProjectionSettingsTest, ValuesThatCannotBeUsedKeepTheirDefaultsWithANoteWithoutTheValue) {
  // The port is above 65535 and the id is not hex, so these two are dropped with a note each.
  // "0042" keeps its zeros because it is held as text.
  const std::map<std::string, std::string> env = {
      {"NIMBO_PROJECTION_LOOKUP_PORT", "70000"},
      {"NIMBO_PROJECTOR_ID", "NOT-HEX-secret"},
      {"NIMBO_PROJECTION_EMPL_ID", "0042"},
      {"NIMBO_PROJECTION_LOG_HOST", "127.0.0.1:4431"},
  };
  // Answers null for a name that is not set, as getenv does. The pointers stay valid because env
  // is const and outlives the call.
  const ProjectionSettings s = LoadProjectionSettings([&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
  EXPECT_EQ(s.lookupPort, 443);
  EXPECT_EQ(s.projectorId, ProjectionSettings().projectorId);
  EXPECT_EQ(s.emplId, "0042");
  EXPECT_EQ(s.logServiceHost, "127.0.0.1:4431");
  ASSERT_EQ(s.notes.size(), 2u);
  // The refused id contains "secret" as a marker, so a note that quoted the value would be caught.
  for (const std::string& n : s.notes) EXPECT_EQ(n.find("secret"), std::string::npos);
}

}  // namespace
