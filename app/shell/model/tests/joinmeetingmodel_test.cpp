// The join model: its record readers on good and bad records, its four
// handlers (on the main queue, in arrival order), and the two requests as
// the bridge passes them on.
#include "shellmodel/joinmeetingmodel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/mtbridgeops.h"
#include "bridge/mtbrrecords.h"
#include "bridge/mtentityctrl.h"
#include "foundation/notification.h"
#include "foundationtest/log_capture.h"
#include "foundationtest/run_loop.h"
#include "shellmodel/logindata.h"
#include "shelltest/model_test.h"

namespace {

struct Sent {
  std::mutex mu;
  std::vector<std::pair<std::string, std::string>> joins;
  std::vector<std::pair<std::string, int>> notices;
};
Sent* g_sent = nullptr;

template <size_t N>
void Put(char (&dst)[N], const std::string& text) {
  std::memset(dst, 0, N);
  std::memcpy(dst, text.data(), std::min(text.size(), N));
}

void Post(const char* name, foundation::UserInfo info) {
  foundation::NotificationCenter::defaultCenter().post(name, nullptr, std::move(info));
}

template <class T>
foundation::Value Rec(const char* type, const T& r) {
  return foundation::Value::record(type, "{}", r);
}

class JoinModel : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool entity = [] {
      CreateMtEntity();
      return true;
    }();
    (void)entity;
    NimboQenModel::resetApplicationState();
    NimboQenModel::setMtStarted(true);
    g_sent = &sent_;
    TMtBridgeOps ops{};
    ops.pf_VtxMt_JoinQenConfCmd = [](const TQenJoinConf_Api* p, u32) {
      std::lock_guard<std::mutex> g(g_sent->mu);
      g_sent->joins.emplace_back(p->achConfE164, p->achConfPwd);
      return 0u;
    };
    ops.pf_VtxMt_NotifyCsvConfState = [](const char* number, BOOL32 state, u32) {
      std::lock_guard<std::mutex> g(g_sent->mu);
      g_sent->notices.emplace_back(number, state);
      return 0u;
    };
    MtBrSetOps(&ops);
    model_ = std::make_unique<JoinMeetingModel>();
    model_->joinQenMeetingResultBlock = [this](bool ok, uint64_t code, std::shared_ptr<const QenJoinMeetingData> d) {
      results_.push_back({ok, code, d});
    };
    model_->qenMeetingWillEndBlock = [this](uint64_t s, bool e) { willEnds_.emplace_back(s, e); };
    model_->qenMeetingInvitedBlock = [this](const std::string& n, const std::string& m) {
      invitations_.emplace_back(n, m);
    };
  }
  void TearDown() override {
    model_.reset();
    MtBrSetOps(nullptr);
    g_sent = nullptr;
    NimboQenModel::resetApplicationState();
  }
  std::vector<std::pair<std::string, std::string>> Joins() {
    std::lock_guard<std::mutex> g(sent_.mu);
    return sent_.joins;
  }

  struct Result {
    bool ok;
    uint64_t code;
    std::shared_ptr<const QenJoinMeetingData> data;
  };
  foundationtest::TestRunLoop loop_;
  shelltest::ShellLogLines log_;
  Sent sent_;
  std::unique_ptr<JoinMeetingModel> model_;
  std::vector<Result> results_;
  std::vector<std::pair<uint64_t, bool>> willEnds_;
  std::vector<std::pair<std::string, std::string>> invitations_;
};

TEST(JoinRecords, TheReadersTakeOnlyTheirSizeAndKeepValidText) {
  TQenJoinConfParam_Api p{};
  const char* const kTexts[] = {"dom", "code", "member", "meeting", "client", "confapp", "token", "user"};
  Put(p.achConfDomain, kTexts[0]);
  Put(p.achConfCode, kTexts[1]);
  Put(p.achMemberUuid, kTexts[2]);
  Put(p.achConfUuid, kTexts[3]);
  Put(p.achClientAppId, kTexts[4]);
  Put(p.achConfAppId, kTexts[5]);
  Put(p.achConfToken, kTexts[6]);
  Put(p.achUserId, kTexts[7]);
  // Unterminated, ending inside a character.
  std::memset(p.achConfName, 'a', sizeof p.achConfName);
  std::memcpy(p.achConfName + 127, "\xe5\x91", 2);
  auto d = ReadQenJoinConfParam(&p, sizeof p);
  ASSERT_TRUE(d);
  const std::string got[] = {d->meetingDomain, d->meetingCode, d->memberUUID, d->meetingUUID,
                             d->clientAppID,   d->meetingAppID, d->meetingToken, d->userID};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(got[i], kTexts[i]);
  EXPECT_EQ(d->meetingName, std::string(127, 'a'));
  EXPECT_FALSE(ReadQenJoinConfParam(&p, sizeof p - 1));
  EXPECT_FALSE(ReadQenJoinConfParam(nullptr, sizeof p));

  TQenConfWillEndInfo_Api w{};
  w.dwTimeLimit = 0xffffffffu;
  w.bIsExperienceConf = 0x100;  // the low byte counts: not an experience meeting
  auto e = ReadQenConfWillEndInfo(&w, sizeof w);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->timeLimit, 0xffffffffu);
  EXPECT_FALSE(e->experience);
  w.bIsExperienceConf = 0x101;
  EXPECT_TRUE(ReadQenConfWillEndInfo(&w, sizeof w)->experience);

  TInvitedFromCsvParam_Api inv{};
  Put(inv.achConf164, "\xff\xfe");
  Put(inv.achConfName, "");
  auto i = ReadInvitedFromCsvParam(&inv, sizeof inv);
  ASSERT_TRUE(i);
  EXPECT_EQ(i->number, "");
  EXPECT_EQ(i->name, "");
  EXPECT_FALSE(ReadInvitedFromCsvParam(&inv, 0));
}

TEST_F(JoinModel, ItSubscribesToTheFourEvents) {
  for (const char* id : {"4120", "2218", "2221", "2224"})
    EXPECT_EQ(foundation::NotificationCenter::defaultCenter().observerCount(id), 1u) << id;
}

TEST_F(JoinModel, JoinParametersReachTheResultBlockOnTheMainQueueInOrder) {
  TQenJoinConfParam_Api p{};
  Put(p.achConfUuid, "m-1");
  Put(p.achConfName, "周会");
  foundationtest::LogCapture boxes;
  // From a bridge thread: a failure, then a success, then a record missing.
  std::thread([&] {
    Post("2218", {{"BOOL32", foundation::Value::int32(0)}, {"u32", foundation::Value::uint32(30337)}});
    Post("2218", {{"BOOL32", foundation::Value::int32(1)}, {"u32", foundation::Value::uint32(5)},
                  {"TQenJoinConfParam_Api", Rec("TQenJoinConfParam_Api", p)}});
    Post("2218", {{"BOOL32", foundation::Value::int32(1)}});
    Post("2218", {});
  }).join();
  EXPECT_TRUE(results_.empty());
  loop_.runUntilIdle();
  ASSERT_EQ(results_.size(), 2u);
  EXPECT_FALSE(results_[0].ok);
  EXPECT_EQ(results_[0].code, 30337u);
  EXPECT_EQ(results_[0].data, nullptr);
  EXPECT_TRUE(results_[1].ok);
  EXPECT_EQ(results_[1].code, 0u);
  ASSERT_NE(results_[1].data, nullptr);
  EXPECT_EQ(results_[1].data->meetingUUID, "m-1");
  EXPECT_EQ(results_[1].data->meetingName, "周会");
  EXPECT_EQ(log_.Count("joinQenConfParamResult:fail=30337"), 1u);
  EXPECT_EQ(log_.Count("joinQenConfParamResult:success"), 1u);
  EXPECT_EQ(log_.Count("ignored"), 2u);
  // Each box is read as the kind the bridge gave it.
  EXPECT_EQ(boxes.count("refused"), 0u);
}

TEST_F(JoinModel, ACreatedConferenceIsJoinedOnlyOnSuccess) {
  TRestErrorInfo_Api err{};
  err.dwErrorId = 1001;
  Post("4120", {{"TRestErrorInfo_Api", Rec("TRestErrorInfo_Api", err)},
                {"StructString", foundation::Value::charArray("StructString", 65, "111")}});
  err.dwErrorId = 1000;
  Post("4120", {{"TRestErrorInfo_Api", Rec("TRestErrorInfo_Api", err)},
                {"StructString", foundation::Value::charArray("StructString", 65, "0512222")}});
  loop_.runUntilIdle();
  EXPECT_EQ(log_.Count("createConferenceResponse:fail errorId = 1001"), 1u);
  ASSERT_EQ(Joins().size(), 1u);
  EXPECT_EQ(Joins()[0].first, "0512222");
  EXPECT_EQ(model_->meetingE164(), "0512222");
}

TEST_F(JoinModel, WillEndAndInvitationsReachTheirBlocks) {
  TQenConfWillEndInfo_Api w{};
  w.dwTimeLimit = 300;
  w.bIsExperienceConf = 1;
  Post("2224", {{"TQenConfWillEndInfo_Api", Rec("TQenConfWillEndInfo_Api", w)}});
  TInvitedFromCsvParam_Api inv{};
  Put(inv.achConf164, "0512900");
  Put(inv.achConfName, "周会");
  Post("2221", {{"TInvitedFromCsvParam_Api", Rec("TInvitedFromCsvParam_Api", inv)}});
  Post("2221", {{"TInvitedFromCsvParam_Api", foundation::Value::int32(1)}});
  loop_.runUntilIdle();
  ASSERT_EQ(willEnds_.size(), 1u);
  EXPECT_EQ(willEnds_[0], std::make_pair(uint64_t{300}, true));
  EXPECT_EQ(log_.Count("tQenConfWillEndInfo.bExperience = 1 TimeLimit = 300"), 1u);
  ASSERT_EQ(invitations_.size(), 1u);
  EXPECT_EQ(invitations_[0], std::make_pair(std::string("0512900"), std::string("周会")));
}

TEST_F(JoinModel, RequestsFitTheRecordAndWaitForTheStack) {
  // 40 bytes of number: 32 are sent, the whole is kept.
  const std::string longNumber(40, '1');
  EXPECT_TRUE(model_->joinQenMeeting(longNumber));
  EXPECT_EQ(model_->meetingE164(), longNumber);
  // A password of 33 bytes would be cut into another: refused.
  EXPECT_FALSE(model_->joinQenMeeting("123", std::string(33, 'p')));
  EXPECT_TRUE(model_->joinQenMeeting("123", std::string(32, 'p')));
  // Eleven Chinese characters are 33 bytes.
  EXPECT_FALSE(model_->joinQenMeeting("123", "一二三四五六七八九十一"));
  auto joins = Joins();
  ASSERT_EQ(joins.size(), 2u);
  EXPECT_EQ(joins[0].first, std::string(32, '1'));
  EXPECT_EQ(joins[0].second, "");
  EXPECT_EQ(joins[1].second, std::string(32, 'p'));
  model_->notifyCsvConfState(1);
  {
    std::lock_guard<std::mutex> g(sent_.mu);
    ASSERT_EQ(sent_.notices.size(), 1u);
    EXPECT_EQ(sent_.notices[0], std::make_pair(std::string("123"), 1));
  }

  NimboQenModel::setMtStarted(false);
  EXPECT_FALSE(model_->joinQenMeeting("999"));
  model_->notifyCsvConfState(0);
  EXPECT_EQ(log_.Count("MtStarted :NO"), 2u);
  EXPECT_EQ(Joins().size(), 2u);
  EXPECT_EQ(model_->meetingE164(), "123");
  NimboQenModel::setMtStarted(true);

  model_->createQenMeeting();
  EXPECT_EQ(log_.Count("专属会议号码为空"), 1u);
  auto c = std::make_shared<ContactData>();
  c->virtualRoomId = "9100001";
  NimboQenModel::setLoginUserContactData(c);
  model_->createQenMeeting();
  EXPECT_EQ(Joins().back().first, "9100001");
}

}  // namespace
