// The member, call state, appointment and statistics records, and the public
// user objects made from them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "qmconference/qmconferenceitemmodel.h"
#include "qmconference/qmmediaobject.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmconference/qmsdkmeetinguser.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmparticipant.h"

namespace {

using nlohmann::json;

// Sets the interface language for one test.
class ScopedLanguage {
 public:
  explicit ScopedLanguage(const char* language) { QMBundleBridge::setLanguage(language); }
  ~ScopedLanguage() { QMBundleBridge::setLanguage(std::nullopt); }
};

TEST(QMParticipantTest, NumbersTheRequestsWriteAreZeroWhenMissing) {
  const QMParticipant p(json{{"memberUUID", "m-1"}, {"roomType", 1}});
  EXPECT_EQ(p.memberType, 0);
  EXPECT_EQ(p.memberId, 0);
  EXPECT_EQ(p.appointmentId, 0);
  EXPECT_EQ(p.joinType, 0);
  // The others stay missing.
  EXPECT_FALSE(p.creatorFlag.has_value());
  EXPECT_FALSE(p.masterFlag.has_value());
  EXPECT_EQ(p.roomType, 1);
  EXPECT_EQ(p.memberUUID, "m-1");
}

TEST(QMParticipantTest, ReadsNumbersFromNumbersAndDecimalTextsOnly) {
  struct Row {
    json value;
    std::optional<int64_t> memberType;  // missing reads as the default 0
    std::optional<int64_t> roomType;
  };
  const Row rows[] = {
      {2, 2, 2},
      {"2", 2, 2},
      {"-3", -3, -3},
      {2.9, 2, 2},
      {nullptr, 0, std::nullopt},
      {"2a", 0, std::nullopt},
      {"", 0, std::nullopt},
      {" 2", 0, std::nullopt},
      {"99999999999999999999", 0, std::nullopt},
      {1e300, 0, std::nullopt},
      {true, 0, std::nullopt},
      {json::array({2}), 0, std::nullopt},
      {json::object(), 0, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value.dump());
    const QMParticipant p(json{{"memberType", row.value}, {"roomType", row.value}});
    EXPECT_EQ(p.memberType, row.memberType);
    EXPECT_EQ(p.roomType, row.roomType);
  }
}

TEST(QMParticipantTest, TextsOfAnotherKindReadAsAbsent) {
  const QMParticipant p(json{{"displayName", 7}, {"memberUUID", json::array()}, {"email", "a@b"}});
  EXPECT_FALSE(p.storedDisplayName.has_value());
  EXPECT_FALSE(p.memberUUID.has_value());
  EXPECT_EQ(p.email, "a@b");
}

TEST(QMParticipantTest, CallStateAndPrivilegeOnlyFromDictionaries) {
  struct Row {
    json value;
    bool present;
  };
  const Row rows[] = {
      {json::object(), true}, {nullptr, false}, {"{}", false}, {1, false}, {json::array(), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value.dump());
    const QMParticipant p(json{{"callState", row.value}, {"memberPrivilege", row.value}});
    ASSERT_EQ(p.callState.has_value(), row.present);
    ASSERT_EQ(p.memberPrivilege.has_value(), row.present);
    if (row.present) {
      const QMCallState& s = *p.callState;
      for (int64_t code : {s.online, s.ringing, s.mute, s.vmute, s.hasVideo, s.extension,
                           s.cellphone, s.multiScreen}) {
        EXPECT_EQ(code, 0);
      }
      EXPECT_FALSE(p.memberPrivilege->unAudioMute);
      EXPECT_FALSE(p.memberPrivilege->unVideoMute);
      EXPECT_FALSE(p.memberPrivilege->share);
    }
  }
  const QMParticipant none(json{{"memberUUID", "m"}});
  EXPECT_FALSE(none.callState.has_value());
  EXPECT_FALSE(none.memberPrivilege.has_value());
}

TEST(QMParticipantTest, ReadsTheCodesAndRights) {
  const QMParticipant p(
      json{{"callState",
            {{"online", 1},
             {"ringing", 1},
             {"mute", 2},
             {"vmute", 1},
             {"hasVideo", 1},
             {"extension", -1},
             {"cellphone", "1"},
             {"multiScreen", 2}}},
           {"memberPrivilege", {{"unAudioMute", true}, {"unVideoMute", 0}, {"share", 1}}}});
  ASSERT_TRUE(p.callState && p.memberPrivilege);
  EXPECT_EQ(p.callState->online, 1);
  EXPECT_EQ(p.callState->ringing, 1);
  EXPECT_EQ(p.callState->mute, 2);
  EXPECT_EQ(p.callState->vmute, 1);
  EXPECT_EQ(p.callState->hasVideo, 1);
  EXPECT_EQ(p.callState->extension, -1);
  EXPECT_EQ(p.callState->cellphone, 1);
  EXPECT_EQ(p.callState->multiScreen, 2);
  EXPECT_TRUE(p.memberPrivilege->unAudioMute);
  EXPECT_FALSE(p.memberPrivilege->unVideoMute);
  EXPECT_TRUE(p.memberPrivilege->share);

  QMCallState reset = *p.callState;
  reset.reset();
  EXPECT_EQ(reset.online, 0);
  EXPECT_EQ(reset.multiScreen, 0);
  EXPECT_EQ(reset.mute, -1);
  EXPECT_EQ(reset.cellphone, -1);
}

TEST(QMParticipantTest, DeptNameAndVorlenUuidAreNotRead) {
  const QMParticipant p(json{{"deptName", "R&D"}, {"vorlenUUID", "v"}, {"deptNameEn", "RD"}});
  EXPECT_FALSE(p.deptName.has_value());
  EXPECT_FALSE(p.vorlenUUID.has_value());
  EXPECT_EQ(p.deptNameEn, "RD");
}

TEST(QMParticipantTest, EnglishInterfaceShowsTheLatinForms) {
  struct Row {
    const char* language;
    json pinYin;  // null: missing
    std::string shown;
  };
  const Row rows[] = {
      {"en", "Zhang San", "Zhang San"}, {"en", "", "张三"},           {"en", nullptr, "张三"},
      {"zh-Hans", "Zhang San", "张三"}, {"zh-Hans", nullptr, "张三"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.language) + " " + row.pinYin.dump());
    ScopedLanguage language(row.language);
    json d = {{"displayName", "张三"}, {"deptNameSplit", "张三"}};
    if (!row.pinYin.is_null()) {
      d["displayNamePinYin"] = row.pinYin;
      d["deptNameEnSplit"] = row.pinYin;
    }
    const QMParticipant p(d);
    EXPECT_EQ(p.displayName(), row.shown);
    EXPECT_EQ(p.deptNameSplit(), row.shown);
    EXPECT_EQ(p.storedDisplayName, "张三");
  }
}

TEST(QMConferenceItemModelTest, ReadsTheAppointmentAndItsMembers) {
  const QMConferenceItemModel m(json{
      {"appointmentId", 4711},
      {"appointmentName", "Review"},
      {"meetingType", "2"},
      {"isScreen", 1},
      {"starttimeGMT", 1700000000000},
      {"password", 1234},
      {"memberList", {{{"memberUUID", "a"}}, "junk", {{"memberUUID", "b"}, {"memberType", 1}}}},
      {"roomList", "rooms"}});
  EXPECT_EQ(m.appointmentId, 4711);
  EXPECT_EQ(m.appointmentName, "Review");
  EXPECT_EQ(m.meetingType, QMConferenceItemModel::kAudioMeetingType);
  EXPECT_EQ(m.isScreen, 1);
  EXPECT_EQ(m.starttimeGMT, 1700000000000);
  EXPECT_FALSE(m.password.has_value());
  ASSERT_TRUE(m.memberList.has_value());
  ASSERT_EQ(m.memberList->size(), 2u);
  EXPECT_EQ((*m.memberList)[0].memberUUID, "a");
  EXPECT_EQ((*m.memberList)[0].memberType, 0);
  EXPECT_EQ((*m.memberList)[1].memberType, 1);
  EXPECT_FALSE(m.roomList.has_value());
  EXPECT_FALSE(QMConferenceItemModel(json()).appointmentId.has_value());
}

TEST(QMMediaObjectTest, KeepsTheSamplesInArrivalOrder) {
  QMMediaObject none("", "videoBwe", "", std::nullopt);
  EXPECT_TRUE(none.mediaStatus.empty());
  QMMediaObject series("1234", "receiveVideo", "Ada", json{{"n", 1}});
  series.pushStats(json{{"n", 2}});
  ASSERT_EQ(series.mediaStatus.size(), 2u);
  EXPECT_EQ(series.mediaStatus[0]["n"], 1);
  EXPECT_EQ(series.mediaStatus[1]["n"], 2);
  EXPECT_EQ(series.ssrc, "1234");
  EXPECT_EQ(series.memberUserName, "Ada");
}

TEST(QMSDKMeetingUserTest, FromAParticipant) {
  ScopedLanguage language("en");
  QMParticipant p(json{
      {"memberUUID", "m-1"},
      {"displayName", "张三"},
      {"displayNamePinYin", "Zhang San"},
      {"empId", "E1"},
      {"userId", "U1"},
      {"memberType", 2},
      {"roomType", 1},
      {"cellPhone", "138"},
      {"deptNameSplit", "研发"},
      {"deptNameEnSplit", "R&D"},
      {"callState",
       {{"online", 1}, {"mute", 2}, {"multiScreen", 2}, {"cellphone", 1}, {"extension", -1}}}});
  p.deptName = "研发部";
  const QMSDKMeetingUser u(p);
  EXPECT_EQ(u.uuid(), "m-1");
  EXPECT_EQ(u.name(), "Zhang San");
  EXPECT_EQ(u.nameEn(), "Zhang San");
  EXPECT_EQ(u.deptNameSplit(), "R&D");
  EXPECT_EQ(u.deptName(), "研发部");
  EXPECT_FALSE(u.deptNameSplitEn().has_value());
  EXPECT_EQ(u.userId(), "U1");
  EXPECT_EQ(u.empId(), "E1");
  EXPECT_EQ(u.memberType(), 2);
  EXPECT_EQ(u.roomType(), 1);
  EXPECT_EQ(u.jobDesc(), "");
  EXPECT_EQ(u.userAvatarUrl(), "");
  EXPECT_EQ(u.callState().online, 1);
  EXPECT_EQ(u.callState().mute, 2);
  EXPECT_EQ(u.callState().cellphone, 1);
  EXPECT_EQ(u.callState().extension, -1);
  EXPECT_EQ(u.callState().multiScreen, 0);
  EXPECT_EQ(u.callState().callType, 0);
  EXPECT_FALSE(u.displayName().has_value());
  EXPECT_FALSE(u.status().has_value());

  // Without a call state every code is 0, and the texts are still present.
  const QMSDKMeetingUser bare{QMParticipant()};
  EXPECT_EQ(bare.callState().online, 0);
  EXPECT_EQ(bare.callState().extension, 0);
  EXPECT_EQ(bare.jobDesc(), "");
  EXPECT_EQ(bare.userAvatarUrl(), "");
  EXPECT_EQ(bare.memberType(), 0);
}

TEST(QMSDKMeetingUserTest, FromADictionary) {
  const QMSDKMeetingUser u(json{{"memberUUID", "m-2"},
                                {"displayName", 12},
                                {"empId", "E2"},
                                {"memberType", "2"},
                                {"roomType", 1},
                                {"jobDesc", "PM"},
                                {"appointmentId", "4711"},
                                {"memberId", 9},
                                {"callState", {{"callType", 3}, {"online", "1"}}}});
  EXPECT_EQ(u.uuid(), "m-2");
  EXPECT_FALSE(u.name().has_value());
  EXPECT_EQ(u.userId(), "E2");
  EXPECT_EQ(u.empId(), "E2");
  EXPECT_EQ(u.memberType(), 0);
  EXPECT_EQ(u.roomType(), 1);
  EXPECT_EQ(u.jobDesc(), "PM");
  EXPECT_FALSE(u.userAvatarUrl().has_value());
  EXPECT_EQ(u.appointmentId(), 4711);
  EXPECT_EQ(u.memberId(), 9);
  EXPECT_EQ(u.callState().callType, 3);
  EXPECT_EQ(u.callState().online, 1);
}

TEST(QMSDKMeetingUserTest, CallStateOfNothingIsAllZeros) {
  for (const std::optional<json>& d :
       {std::optional<json>(), std::optional<json>(json()), std::optional<json>(json("x"))}) {
    QMSDKMeetingUserCallState s = QMSDKMeetingUserCallState::callStateWithDictionary(d);
    for (int64_t code : {s.callType, s.cellphone, s.extension, s.hasVideo, s.mute, s.online,
                         s.ringing, s.vmute, s.multiScreen}) {
      EXPECT_EQ(code, 0);
    }
    s.reset();
    EXPECT_EQ(s.online, 0);
    EXPECT_EQ(s.ringing, -1);
    EXPECT_EQ(s.callType, 0);
  }
}

TEST(QMSDKPrivilegeTest, ReadsTheRightsAsBooleans) {
  const QMSDKMeetingPrivilege m(
      json{{"unAudioMute", 1}, {"share", true}, {"chat", true}, {"isLocked", true}});
  EXPECT_TRUE(m.unAudioMute);
  EXPECT_FALSE(m.unVideoMute);
  EXPECT_TRUE(m.share);
  EXPECT_TRUE(m.chat);
  EXPECT_FALSE(m.isLocked);
  const QMSDKMemberPrivilege none{json()};
  EXPECT_FALSE(none.unAudioMute || none.unVideoMute || none.share);
}

}  // namespace
