// Requests of the controllers against recording operations of the modules
// that are not linked in, and the behaviour while an entry is missing. The
// base module's requests are tested on the bus (tests/api/).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bridge/mtconfctrl.h"
#include "bridge/mtconfigctrl.h"
#include "bridge/mtcontactctrl.h"
#include "bridge/mtdevicectrls.h"
#include "bridge/mtloginctrl.h"
#include "bridge/mtmeetingctrl.h"
#include "bridge_test_util.h"
#include "mtbaseapi/mtdatashare.h"

namespace bridgetest {
namespace {

// What the fakes saw; the result they give.
struct Seen {
  // Grows in step with vecSessions: entry i of one belongs to entry i of the other. Tests that
  // clear one must clear both.
  std::vector<std::string> vecCalls;
  std::vector<u32> vecSessions;
  // Handed back by each fake that ends in Note. It is 0 until a test sets it, and a change takes
  // effect with the next call.
  u32 dwResult = 0;
  // The fakes copy the caller's record here, so the test can compare it after the request has
  // returned.
  TMTRecordSearch_Api tSearch{};
  TMtBrRtpRtcpPair tPair{};
  TNetAddr_Api tRtp{};
  // Both capability sets are overwritten by the next SetCallCap, so a case has to be checked
  // before the following one runs.
  std::unique_ptr<TMtCapSet_Api> ptSend = std::make_unique<TMtCapSet_Api>();
  std::unique_ptr<TMtCapSet_Api> ptRecv = std::make_unique<TMtCapSet_Api>();
  u32 dwCapValue = 0;
};
// The entries are plain function pointers, so the lambdas put into them cannot capture the fixture
// and reach its record through this pointer. It is set from SetUp to TearDown only; a fake that
// runs outside that span would dereference null.
Seen* g_ptSeen = nullptr;

// Adds the name and the session together, which keeps the two vectors the same length, then gives
// the result the test has chosen. The name is the entry's without its VtxMt_ prefix.
u32 Note(const char* pchName, u32 dwSession) {
  g_ptSeen->vecCalls.push_back(pchName);
  g_ptSeen->vecSessions.push_back(dwSession);
  return g_ptSeen->dwResult;
}

// The test framework builds a new fixture object for each test, so calls, sessions and the chosen
// result start empty every time. Tests that want the common fakes call Install; the others begin
// without them or set up a table of their own.
class RequestsTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    g_ptSeen = &seen_;
  }
  void TearDown() override {
    // The base goes first and the pointer is cleared after it, so a fake called while the base is
    // taken down still finds its record.
    BridgeTest::TearDown();
    g_ptSeen = nullptr;
  }
  // Fills only the entries named here; the rest stay null from the empty initialiser, and a
  // request that goes through one of them takes the missing-entry path. In every fake the last
  // argument is the session, and it is noted whatever its value.
  void Install() {
    TMtBridgeOps ops{};
    ops.pf_VtxMt_CameraPresetReq = [](u32, BOOL32, u8, u32 s) { return Note("CameraPresetReq", s); };
    ops.pf_VtxMt_CameraZoomCmd = [](u32, BOOL32, s32, u32 s) { return Note("CameraZoomCmd", s); };
    // Writes 9 to the caller's cell, a value that differs from the 0 the cell holds both before
    // the call and after a failed one.
    ops.pf_VtxMt_GetCameraSite = [](u32* p, u32 s) {
      *p = 9;
      return Note("GetCameraSite", s);
    };
    ops.pf_VtxMt_GetPortInfoReq = [](u32 s) { return Note("GetPortInfoReq", s); };
    ops.pf_VtxMt_RecordGetInfoByIndexReq = [](u32, u32, u32 s) { return Note("RecordGetInfoByIndexReq", s); };
    ops.pf_VtxMt_RecordGetInfoByKeyWordReq = [](const TMTRecordSearch_Api* p, u32, u32 s) {
      g_ptSeen->tSearch = *p;
      return Note("RecordGetInfoByKeyWordReq", s);
    };
    ops.pf_VtxMt_MonitorStartCmd = [](s32, s32, const TMtBrRtpRtcpPair* p, u32 s) {
      g_ptSeen->tPair = *p;
      return Note("MonitorStartCmd", s);
    };
    // Keeps the first address only; the second parameter is left unnamed and is not looked at.
    ops.pf_VtxMt_StreamMediaStartCmd = [](s32, s32, const TNetAddr_Api* p, const TNetAddr_Api*, u32 s) {
      g_ptSeen->tRtp = *p;
      return Note("StreamMediaStartCmd", s);
    };
    // Copies the contents of both sets instead of the pointers, since the preset is inspected
    // after the request has ended.
    ops.pf_VtxMt_SetCallCap = [](const TMtCapSet_Api* pSend, const TMtCapSet_Api* pRecv, u32 v, u32 s) {
      *g_ptSeen->ptSend = *pSend;
      *g_ptSeen->ptRecv = *pRecv;
      g_ptSeen->dwCapValue = v;
      return Note("SetCallCap", s);
    };
    // The state travels through the cell and the result says whether the call worked. The
    // controller's GetMuteState gives its caller just the state, so the fake needs both.
    ops.pf_VtxMt_GetMuteState = [](BOOL32* p, u32 s) {
      *p = TRUE;
      return Note("GetMuteState", s);
    };
    ops.pf_VtxMt_RestGetCompanyEmployeeCountReq = [](const char*, u32 s) {
      return Note("RestGetCompanyEmployeeCountReq", s);
    };
    ops.pf_VtxMt_RestGetAccountInfoReq = [](const TMTAccountManagerSystem_Api*, u32 s) {
      return Note("RestGetAccountInfoReq", s);
    };
    ops.pf_VtxMt_NotifyCsvConfState = [](const char*, BOOL32, u32 s) { return Note("NotifyCsvConfState", s); };
    ops.pf_VtxMt_JoinQenConfCmd = [](const TQenJoinConf_Api*, u32 s) { return Note("JoinQenConfCmd", s); };
    MtBrSetOps(&ops);
  }
  // Dereferences the entity without a check, so the entity must exist before a test body asks for
  // a controller.
  CMtEntityCtrl& E() { return *MtEntityPtr(); }
  Seen seen_;
};

// Install is not called here, so each request below finds its entry empty. The rule for requests
// is a result of 1 with a cleared out cell or record, while questions about a state answer 0.
TEST_F(RequestsTest, AMissingEntryFailsOneWayAndIsLoggedOnce) {
  // Starts at 5 so that the 0 expected after the failed call proves the cell was written.
  u32 dwSite = 5;
  EXPECT_EQ(1u, E().GetCameraCtrl()->GetCameraSite(&dwSite, 1));
  EXPECT_EQ(0u, dwSite);
  // The same failing request again: the result is 1 as before, yet the count below stays at one
  // line, because the message is given once for an entry and not once for a call.
  EXPECT_EQ(1u, E().GetCameraCtrl()->GetCameraSite(&dwSite, 1));
  EXPECT_EQ(1u, console_.Count("VtxMt_GetCameraSite is not installed"));
  auto ptPorts = std::make_unique<TMTTotalUsedPort_Api>();
  // Fills every byte, padding included, with a non-zero value. The comparison with a string of
  // zero bytes then fails if even one byte of the record is left uncleared.
  std::memset(ptPorts.get(), 0x7F, sizeof *ptPorts);
  EXPECT_EQ(1u, E().GetCallInfoCtrl()->GetPortInfo(ptPorts.get(), 1));
  EXPECT_EQ(std::string(sizeof *ptPorts, '\0'), std::string(reinterpret_cast<const char*>(ptPorts.get()), sizeof *ptPorts));
  // This method returns the state itself and has no room for an error, so a missing entry reads as
  // 0, not muted. A 1 would be taken for a muted microphone.
  EXPECT_EQ(0u, E().GetAudioCtrl()->GetMuteState());
  EXPECT_EQ(1u, E().GetConfCtrl()->JoinQenMeeting(nullptr));
  EXPECT_EQ(1u, E().GetOrganizationCtrl()->RestGetGroupReq());
  // The same distinction in the operations themselves: a missing question answers 0, not created,
  // while the missing command on the next line answers 1, failed.
  EXPECT_EQ(0u, mtbrops::VtxMt_VCIsCreated());
  EXPECT_EQ(1u, mtbrops::VtxMt_VCCreateInstance());
}

// Camera and monitor requests, the port request and the record requests
// report what the entry point gave, not a constant.
TEST_F(RequestsTest, RequestsReturnTheEntryPointsResult) {
  Install();
  // 7 is neither success nor the usual failure value 1, so a method that returned a constant of
  // its own would be noticed.
  seen_.dwResult = 7;
  EXPECT_EQ(7u, E().GetCameraCtrl()->CameraPresetReq(1, TRUE, 3, 2));
  EXPECT_EQ(7u, E().GetCameraCtrl()->CameraZoomCmd(1, TRUE, 0, 2));
  EXPECT_EQ(7u, E().GetCallInfoCtrl()->GetPortInfoReq(1));
  EXPECT_EQ(7u, E().GetCallHistoryCtrl()->RecordGetInfoByIndexReq(0, 10));
  TMtBrRtpRtcpPair tPair{};
  EXPECT_EQ(7u, E().GetMonitorCtrl()->MonitorStartCmd(0, 0, &tPair, 1));
  // Back to 0, so that the request for the camera site succeeds and its cell may be trusted to
  // hold the fake's 9.
  seen_.dwResult = 0;
  u32 dwSite = 0;
  EXPECT_EQ(0u, E().GetCameraCtrl()->GetCameraSite(&dwSite, 1));
  EXPECT_EQ(9u, dwSite);
  // The result is 0 while the cell is TRUE; the expected 1 therefore comes from the cell and not
  // from the entry's result.
  EXPECT_EQ(1u, E().GetAudioCtrl()->GetMuteState());
  // In call order: the preset and the zoom pass on the caller's 2, and the port request its 1. The
  // record request takes no session and supplies 1 itself, the monitor start and the camera site
  // pass on 1, and the mute state supplies 1 again. That makes seven calls in all.
  EXPECT_EQ((std::vector<u32>{2, 2, 1, 1, 1, 1, 1}), seen_.vecSessions);
}

TEST_F(RequestsTest, TheCallersRecordsArePassedOn) {
  Install();
  TMTRecordSearch_Api tSearch;
  // Each record in this test is filled with a byte of its own, 0x31, 0x32 and 0x33, and compared
  // over its whole size, so a member left out or taken from another record would show.
  std::memset(&tSearch, 0x31, sizeof tSearch);
  E().GetCallHistoryCtrl()->RecordGetInfoByKeyWordReq(&tSearch, 5);
  EXPECT_EQ(0, std::memcmp(&tSearch, &seen_.tSearch, sizeof tSearch));
  TMtBrRtpRtcpPair tPair;
  std::memset(&tPair, 0x32, sizeof tPair);
  E().GetMonitorCtrl()->MonitorStartCmd(1, 0, &tPair, 1);
  EXPECT_EQ(0, std::memcmp(&tPair, &seen_.tPair, sizeof tPair));
  TNetAddr_Api tRtp;
  std::memset(&tRtp, 0x33, sizeof tRtp);
  E().GetMonitorCtrl()->StreamMediaStartCmd(1, 0, &tRtp, &tRtp, 1);
  EXPECT_EQ(0, std::memcmp(&tRtp, &seen_.tRtp, sizeof tRtp));
}

TEST_F(RequestsTest, SessionOneWhereTheMethodSaysSo) {
  Install();
  E().GetRmtContactCtrl()->RestGetCompanyEmployeeCountReq("x");
  E().GetRmtContactCtrl()->RestGetAccountInfoReq(nullptr, 4);
  // The caller gives 4, but the entry is expected to see 1: this method addresses session 1
  // whatever it is handed.
  E().GetConfigCtrl()->NotifyCsvConfState("1234567", TRUE, 4);
  TQenJoinConf_Api tJoin{};
  E().GetConfCtrl()->JoinQenMeeting(&tJoin);
  // The employee count has no session parameter and uses 1, the account request passes on its 4,
  // the conference state turns 4 into 1, and the join supplies 1.
  EXPECT_EQ((std::vector<u32>{1, 4, 1, 1}), seen_.vecSessions);
}

// One call of SetCallCapPlusCmd with what it must produce: the two values passed in, the items
// expected in each direction, in order, and the end of the line logged for each. The first send
// item also supplies the number in the third log line.
struct CapCase {
  u32 dwSend, dwRecv;
  std::vector<TVidDes_Api> vecSend, vecRecv;
  const char* pchSendLine;
  const char* pchRecvLine;
};

TEST_F(RequestsTest, CallCapabilityPresets) {
  Install();
  // A known value puts its own resolution first and adds the smaller ones after it: 5 gives the
  // items 5 and 3, and 17 gives 17, 5 and 3. At 17 the directions differ, as the first item has 15
  // when sending and 30 when receiving. Values that are not known, here 0 and 99, fall back to the
  // single item 5, which is not the same as asking for 5.
  const CapCase at[] = {
      {3, 3, {{3, 30, 768}}, {{3, 30, 768}}, "send emMtCIF_Api", "Recv emMtCIF_Api"},
      {5, 5, {{5, 30, 768}, {3, 30, 768}}, {{5, 30, 768}, {3, 30, 768}}, "send emMt4CIF_Api", "Recv emMt4CIF_Api"},
      {17, 17, {{17, 15, 2048}, {5, 30, 2048}, {3, 30, 2048}}, {{17, 30, 2048}, {5, 30, 2048}, {3, 30, 2048}},
       "send emMtHD720p1280x720_Api", "Recv emMtHD720p1280x720_Api"},
      {0, 99, {{5, 30, 768}}, {{5, 30, 768}}, "send default", "Recv default"},
  };
  for (const CapCase& c : at) {
    // A new collector for each case. The second and the last case both log VtxMt_SetCallCap(5), so
    // lines kept from one case to the next would make the count 2.
    ConsoleLines lines;
    EXPECT_EQ(0u, E().GetMonitorCtrl()->SetCallCapPlusCmd(c.dwSend, c.dwRecv, 42, 1));
    EXPECT_EQ(42u, seen_.dwCapValue);
    EXPECT_EQ(1u, lines.Count(std::string("SetCallCapPlusCmd: ") + c.pchSendLine + " \n"));
    EXPECT_EQ(1u, lines.Count(std::string("SetCallCapPlusCmd: ") + c.pchRecvLine + " \n"));
    // The number is the resolution chosen, not the value asked for: the last case passes 0 and
    // logs 5.
    EXPECT_EQ(1u, lines.Count("SetCallCapPlusCmd: VtxMt_SetCallCap(" + std::to_string(c.vecSend[0].emRes) + ") \n"));
    // Both directions go through the same checks; comparing the pointer tells which one is at hand
    // and picks the expected items.
    for (const TMtCapSet_Api* pt : {seen_.ptSend.get(), seen_.ptRecv.get()}) {
      const bool bSend = pt == seen_.ptSend.get();
      const auto& vec = bSend ? c.vecSend : c.vecRecv;
      EXPECT_EQ(1u, pt->dwMainAudNum);
      EXPECT_EQ(1u, pt->dwMainVidNum);
      EXPECT_EQ(0u, pt->dwAssAudNum);
      EXPECT_EQ(1u, pt->dwAssVidNum);
      // Stops the test when the length is wrong, because the next lines index the list. Its first
      // and last formats, 12 and 1, pin down both ends of the order.
      ASSERT_EQ(4u, pt->atMainAud[0].dwAudListNum);
      EXPECT_EQ(12, pt->atMainAud[0].atAudList[0].emFormat);
      EXPECT_EQ(1, pt->atMainAud[0].atAudList[3].emFormat);
      // The main video is offered twice in the same format 4, first with profile 8 and then with
      // profile 1, and both offers carry the full list of items.
      ASSERT_EQ(2u, pt->atMainVid[0].dwVidListNum);
      for (u32 e = 0; e < 2; ++e) {
        const TVidFormatCap_Api& f = pt->atMainVid[0].atVidList[e];
        EXPECT_EQ(4, f.emFormat);
        EXPECT_EQ(e == 0 ? 8 : 1, f.emProfile);
        // The length must match before the loop runs, or it would compare items the preset never
        // filled in.
        ASSERT_EQ(vec.size(), f.dwItemNum);
        for (u32 i = 0; i < vec.size(); ++i) {
          EXPECT_EQ(vec[i].emRes, f.atItem[i].emRes);
          EXPECT_EQ(vec[i].dwMpi, f.atItem[i].dwMpi);
          EXPECT_EQ(vec[i].dwMaxBitrate, f.atItem[i].dwMaxBitrate);
        }
      }
      // The second video depends on the direction alone and is the same in all four cases. Sending
      // has label 21, resolution 12 and a bit rate of 768; receiving has label 0, resolution 21
      // and 2048. Its profiles come as 1 and then 8, the reverse of the main video.
      const TVidCapList_Api& a = pt->atAssVid[0];
      EXPECT_EQ(bSend ? 21 : 0, a.emVidLab);
      ASSERT_EQ(2u, a.dwVidListNum);
      EXPECT_EQ(1, a.atVidList[0].emProfile);
      EXPECT_EQ(8, a.atVidList[1].emProfile);
      EXPECT_EQ(bSend ? 12 : 21, a.atVidList[0].atItem[0].emRes);
      EXPECT_EQ(bSend ? 768u : 2048u, a.atVidList[1].atItem[0].dwMaxBitrate);
    }
  }
}

TEST_F(RequestsTest, RootFoldersOf128CharactersOrMoreAreRefused) {
  CConfigCtrl* pc = E().GetConfigCtrl();
  EXPECT_EQ(1u, pc->MtSetRootDir(nullptr, 0));
  // The slash and 127 letters make exactly 128 characters, the shortest path that is refused.
  EXPECT_EQ(1u, pc->MtSetRootDir(("/" + std::string(127, 'a')).c_str(), 0));
  // Both refusals are logged, the null path and the long one; unlike the missing entries, this
  // message is repeated for each call.
  EXPECT_EQ(2u, console_.Count("path refused"));
}

// Families 1 to 6 are the rows of one table (families 7 and 8 are code, see
// the API tests). Their counts, 45, 32, 6, 21, 85 and 107, with 16 and 16,
// make 328 methods; the three conference-signalling members make the 331.
TEST(RequestTables, FamiliesCountTheirMethods) {
  // Indexed by the family number, so slot 0 counts rows without a family and has to stay 0. A
  // family numbered 7 or more in this table would need a longer array.
  u32 adwFamily[7] = {};
  for (u32 i = 0; i < MtBrConfigRequestNum(); ++i) ++adwFamily[MtBrConfigRequestFamily(i)];
  EXPECT_EQ((std::vector<u32>{0, 45, 32, 6, 21, 85, 107}), std::vector<u32>(adwFamily, adwFamily + 7));
  // 45 + 32 + 6 + 21 + 85 + 107 = 296, so the family counts cover every row.
  EXPECT_EQ(296u, MtBrConfigRequestNum());
  // 296 is one past the last index; family 0 is the answer for an index without a row.
  EXPECT_EQ(0u, MtBrConfigRequestFamily(296));
  EXPECT_EQ(56u, MtBrMeetingRequestNum());
}

// The table of operations holds the video-conference objects and the API
// modules only: no base-module entry point goes through it.
TEST(RequestTables, NoBaseModuleEntryPointIsAnOperation) {
  std::set<std::string> setOps;
  for (u32 i = 0; i < MtBrOpNum(); ++i) {
    // Must hold before the name is used, since a string cannot be built from a null pointer.
    ASSERT_NE(nullptr, MtBrOpName(i));
    // The insertion reports false when the name is already there, so a name listed twice fails at
    // its second place.
    EXPECT_TRUE(setOps.insert(MtBrOpName(i)).second) << MtBrOpName(i);
  }
  // The index just past the end gives null and not the last name again.
  EXPECT_EQ(nullptr, MtBrOpName(MtBrOpNum()));
  // Goes through the base module's whole list, so an entry added there later is covered without a
  // change to this test.
  for (u32 i = 0; i < MtDsEntryCount(); ++i) EXPECT_EQ(0u, setOps.count(MtDsEntryAt(i)->pchEntry)) << MtDsEntryAt(i)->pchEntry;
  for (const char* pch : {"VtxMt_NetInfoNtf", "VtxMt_ImportCACertCmd", "VtxMt_AgentPackFileErrorReq", "VtxMt_GetCsvRt",
                          "VtxMt_GetEnableNexTelnetRt", "VtxMt_SetUseTelnetCfgCmd", "VtxMt_SrvStartCmd"}) {
    EXPECT_EQ(0u, setOps.count(pch)) << pch;
  }
  // The counterpart of the checks above: with an empty table, or names spelled without their
  // prefix, all the zero counts would hold and prove nothing.
  for (const char* pch : {"VtxMt_VCIsCreated", "VtxMt_BandwidthTestCmd", "VtxMt_LoginCsvCmd", "VtxMt_RestGetGroupReq",
                          "VtxMt_GetCodecStatisticInfo", "VtxMt_PushSrvLoginReq"}) {
    EXPECT_EQ(1u, setOps.count(pch)) << pch;
  }
}

// Every contact and organisation request reaches an entry of its own, with
// the caller's session or session 1 as the method says.
TEST_F(RequestsTest, ContactAndOrganisationRequestsReachTheirOwnEntries) {
  // Each fake notes a name of its own. If two methods led to the same entry, the calls would still
  // all succeed, but the set of different names would be too small.
  TMtBridgeOps ops{};
  ops.pf_VtxMt_RestGetDepartmentVersionReq = [](u32 s) { return Note("RestGetDepartmentVersionReq", s); };
  ops.pf_VtxMt_RestGetSharedDirectoryVerReq = [](u32, u32 s) { return Note("RestGetSharedDirectoryVerReq", s); };
  ops.pf_VtxMt_RestGetSharedDirectoryReq = [](u32 s) { return Note("RestGetSharedDirectoryReq", s); };
  ops.pf_VtxMt_RestGetDepartmentAllReq = [](u32 s) { return Note("RestGetDepartmentAllReq", s); };
  ops.pf_VtxMt_RestGetDepartmentCompanyReq = [](u32 s) { return Note("RestGetDepartmentCompanyReq", s); };
  ops.pf_VtxMt_RestGetDepartmentUserReq = [](u32, u32 s) { return Note("RestGetDepartmentUserReq", s); };
  ops.pf_VtxMt_RestConditionQueryReq = [](const TMTConditionQuery_Api*, u32 s) { return Note("RestConditionQueryReq", s); };
  ops.pf_VtxMt_RestQueryUserInfoReq = [](const TMTQueryUser_Api*, u32 s) { return Note("RestQueryUserInfoReq", s); };
  ops.pf_VtxMt_RestSetPortraitPathCmd = [](const char*, u32 s) { return Note("RestSetPortraitPathCmd", s); };
  ops.pf_VtxMt_RestGetUserPortraitReq = [](const TMTQueryPortrait_Api*, u32 s) { return Note("RestGetUserPortraitReq", s); };
  ops.pf_VtxMt_RestMotifyUserPortraitReq = [](const TMTModifyPortrait_Api*, u32 s) {
    return Note("RestMotifyUserPortraitReq", s);
  };
  ops.pf_VtxMt_RestUpdateBriefReq = [](const TMTModifyBrief_Api*, u32 s) { return Note("RestUpdateBriefReq", s); };
  ops.pf_VtxMt_RestUserListByStrReq = [](const TMTUserListByStr_Api*, u32 s) { return Note("RestUserListByStrReq", s); };
  ops.pf_VtxMt_RestSetAuthModeReq = [](const TMTSetAuthMode_Api*, u32 s) { return Note("RestSetAuthModeReq", s); };
  ops.pf_VtxMt_RestGetCompanyEmployeeCountReq = [](const char*, u32 s) { return Note("RestGetCompanyEmployeeCountReq", s); };
  ops.pf_VtxMt_RestGetAccountInfoReq = [](const TMTAccountManagerSystem_Api*, u32 s) {
    return Note("RestGetAccountInfoReq", s);
  };
  ops.pf_VtxMt_RestUpdateAccountInfoReq = [](const TMTAccountManagerSystem_Api*, u32 s) {
    return Note("RestUpdateAccountInfoReq", s);
  };
  ops.pf_VtxMt_RestUpdatePasswordReq = [](const TModifyPwd_Api*, u32 s) { return Note("RestUpdatePasswordReq", s); };
  ops.pf_VtxMt_RestPassWordByMailReq = [](const char*, u32 s) { return Note("RestPassWordByMailReq", s); };
  ops.pf_VtxMt_RestGetUserDomainReq = [](u32 s) { return Note("RestGetUserDomainReq", s); };
  ops.pf_VtxMt_RestGetUserDomainDepartmentsReq = [](const char*, u32 s) { return Note("RestGetUserDomainDepartmentsReq", s); };
  ops.pf_VtxMt_RestGetAllUserDomainUserReq = [](const char*, u32 s) { return Note("RestGetAllUserDomainUserReq", s); };
  ops.pf_VtxMt_RestGetGroupAllDepartmentUserCountReq = [](u32 s) {
    return Note("RestGetGroupAllDepartmentUserCountReq", s);
  };
  ops.pf_VtxMt_RestGetGroupReq = [](u32 s) { return Note("RestGetGroupReq", s); };
  ops.pf_VtxMt_RestGetPublicGroupVersionReq = [](u32 s) { return Note("RestGetPublicGroupVersionReq", s); };
  ops.pf_VtxMt_RestGetPublicGroupReq = [](u32 s) { return Note("RestGetPublicGroupReq", s); };
  ops.pf_VtxMt_RestGetPublicGroupUserReq = [](u32 s) { return Note("RestGetPublicGroupUserReq", s); };
  MtBrSetOps(&ops);
  seen_.dwResult = 6;
  CRmtContactCtrl* pc = E().GetRmtContactCtrl();
  // Any value but 1 serves here, as 1 is what a method uses when it chooses the session itself.
  const u32 s = 4;
  // The null records are harmless in this test because the fakes never read their arguments; only
  // the way to the entry is of interest.
  const u32 adwContact[] = {
      pc->RestGetDepartmentVersionReq(s),          pc->RestGetSharedDirectoryVerReq(2, s),
      pc->RestGetSharedDirectoryReq(s),            pc->RestGetDepartmentAllReq(s),
      pc->RestGetDepartmentCompanyReq(s),          pc->RestGetDepartmentUserReq(3, s),
      pc->RestConditionQueryReq(nullptr, s),       pc->RestQueryUserInfoReq(nullptr, s),
      pc->RestSetPortraitPathCmd("/tmp/p", s),     pc->RestGetUserPortraitReq(nullptr, s),
      pc->RestMotifyUserPortraitReq(nullptr, s),   pc->RestUpdateBriefReq(nullptr, s),
      pc->RestUserListByStrReq(nullptr, s),        pc->RestSetAuthModeReq(nullptr, s),
      pc->RestGetCompanyEmployeeCountReq("x"),     pc->RestGetAccountInfoReq(nullptr, s),
      pc->RestUpdateAccountInfoReq(nullptr, s),    pc->RestUpdatePasswordReq(nullptr, s),
      pc->RestPassWordByMailReq("a@example.org", s)};
  for (u32 dw : adwContact) EXPECT_EQ(6u, dw);
  // 19 calls must leave 19 different names; 18 would mean that two methods share an entry.
  ASSERT_EQ(19u, std::set<std::string>(seen_.vecCalls.begin(), seen_.vecCalls.end()).size());
  for (size_t i = 0; i < seen_.vecCalls.size(); ++i) {
    // The employee count is the one contact method called without a session, so 1 is expected for
    // it and 4 for the rest.
    EXPECT_EQ(seen_.vecCalls[i] == "RestGetCompanyEmployeeCountReq" ? 1u : s, seen_.vecSessions[i]) << seen_.vecCalls[i];
  }
  // Both are emptied before the second half, or the names and sessions of the 19 contact calls
  // would be counted with the organisation's eight.
  seen_.vecCalls.clear();
  seen_.vecSessions.clear();
  COrganizationCtrl* pcOrg = E().GetOrganizationCtrl();
  const u32 adwOrg[] = {pcOrg->RestGetUserDomainReq(),          pcOrg->RestGetUserDomainDepartmentsReq("d"),
                        pcOrg->RestGetAllUserDomainUserReq("d"), pcOrg->RestGetGroupAllDepartmentUserCountReq(),
                        pcOrg->RestGetGroupReq(),               pcOrg->RestGetPublicGroupVersionReq(),
                        pcOrg->RestGetPublicGroupReq(),         pcOrg->RestGetPublicGroupUserReq()};
  for (u32 dw : adwOrg) EXPECT_EQ(6u, dw);
  EXPECT_EQ(8u, std::set<std::string>(seen_.vecCalls.begin(), seen_.vecCalls.end()).size());
  // The round brackets matter: this is eight elements of value 1, not a list of the two numbers 8
  // and 1. No organisation method takes a session.
  EXPECT_EQ(std::vector<u32>(8, 1u), seen_.vecSessions);
}

// The codec statistics come back to the observer at once, on the asking
// thread, in storage that is gone when the entry point returns.
TEST_F(RequestsTest, CodecStatisticsRaisedWhileTheRequestRuns) {
  // Static so that the lambda can write to it without a capture, which its conversion to a
  // function pointer would not allow.
  static std::thread::id s_tRaiser;
  TMtBridgeOps ops{};
  ops.pf_VtxMt_GetCodecStatisticInfo = [](u32 s) {
    auto pt = std::make_unique<TMtCodecStatistic_Api>();
    std::memset(pt.get(), 0x4D, sizeof *pt);
    s_tRaiser = std::this_thread::get_id();
    // Raises the event from inside the request, before the entry has returned. The arguments carry
    // the first datum and its size; there is no second datum, hence the null and the 0.
    MtApiNotifyCallback(7034, pt.get(), nullptr, sizeof *pt, 0, s);
    // Overwrites the record as soon as the callback is back. A notification that had kept the
    // pointer would show 0xEE, or freed memory, where 0x4D is expected.
    std::memset(pt.get(), 0xEE, sizeof *pt);
    return Note("GetCodecStatisticInfo", s);
  };
  MtBrSetOps(&ops);
  // Set up before the request, since the event is raised while the request runs.
  Notes notes{7034};
  testing::internal::CaptureStdout();
  E().GetCallInfoCtrl()->GetCodecStatisticInfo();
  const std::string strOut = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, strOut.find("HandleMsg:7034\n"));
  // The entry noted the thread it ran on; it has to be the caller's, so nothing was handed to
  // another thread on the way.
  EXPECT_EQ(std::this_thread::get_id(), s_tRaiser);
  EXPECT_EQ(std::vector<u32>{1}, seen_.vecSessions);
  ASSERT_TRUE(notes.WaitFor(1));
  const foundation::Value* pv = notes.At(0).value("TMtCodecStatistic_Api");
  ASSERT_NE(nullptr, pv);
  // The size is checked first because the comparison below reads as many bytes as the value says
  // it has.
  ASSERT_EQ(sizeof(TMtCodecStatistic_Api), pv->size());
  EXPECT_EQ(std::string(sizeof(TMtCodecStatistic_Api), '\x4D'), std::string(static_cast<const char*>(pv->bytes()), pv->size()));
}

TEST_F(RequestsTest, ConferenceAndMeetingRequestsAddressSessionOne) {
  // The fakes replace the whole vector at each call, so it holds the last call only and is checked
  // right after it.
  static std::vector<u32> s_vecArgs;
  TMtBridgeOps ops{};
  ops.pf_VtxMt_StackOnOff = [](BOOL32 b, u32 p, u32 s) {
    s_vecArgs = {static_cast<u32>(b), p, s};
    return 0u;
  };
  // The port is noted as it arrives; 65535, the largest 16-bit number, shows that it is not cut or
  // sign-extended.
  ops.pf_VtxMt_MakeCallCmd = [](const char*, u16 w, u32, u32 s) {
    s_vecArgs = {w, s};
    return 0u;
  };
  ops.pf_VtxMt_IsInConf = [](u32* p, u32) {
    *p = 1;
    return 0u;
  };
  // The count goes both ways: it comes in as the room in the list and goes out as the number
  // filled in, here the smaller of the room and 4.
  ops.pf_VtxMt_GetConfList = [](u32, TMtBrConfList*, u32* pdwNum, u32, u32) {
    *pdwNum = *pdwNum < 4 ? *pdwNum : 4;
    return 0u;
  };
  ops.pf_VtxMt_RestGetConferenceListReq = [](TMTGetIntanceConfList_Api t, u32 s) {
    s_vecArgs = {t.dwStart, t.dwCount, s};
    return 0u;
  };
  // Puts the check of the session into the result: 0 for session 1 and 1 for any other.
  ops.pf_VtxMt_RestGetPlatformAccountTokenReq = [](const char*, u32 s) { return s == 1 ? 0u : 1u; };
  CConfCtrl* pcConf = E().GetConfCtrl();
  CMeetingCtrl* pcMeeting = E().GetMeetingCtrl();
  // These two come before the table is set: with no entry the question answers 0 and the request
  // 1. Both are asked again below with their entries in place.
  EXPECT_EQ(0u, pcConf->IsInConf());
  EXPECT_EQ(1u, pcMeeting->RestGetPlatformAccountTokenReq("10.0.0.1"));
  MtBrSetOps(&ops);
  EXPECT_EQ(0u, pcConf->StackOnOff(FALSE));
  // The caller gave only FALSE; the method adds the two ones, the last of them the session.
  EXPECT_EQ((std::vector<u32>{0, 1, 1}), s_vecArgs);
  EXPECT_EQ(0u, pcConf->MakeCallCmd("10.0.0.2", 65535, 1));
  EXPECT_EQ((std::vector<u32>{65535, 1}), s_vecArgs);
  EXPECT_EQ(1u, pcConf->IsInConf());
  auto ptList = std::make_unique<TMtBrConfList>();
  EXPECT_EQ(0u, pcConf->GetConfList(0, ptList.get(), 10, 0));
  // The room passed is 10 and the fake has 4, so 4 must arrive in the list's own count and not the
  // 10 that was asked for.
  EXPECT_EQ(4u, ptList->dwNum);
  TMTGetIntanceConfList_Api tReq{};
  tReq.dwStart = 3;
  tReq.dwCount = 9;
  // The caller hands over a pointer and the entry takes the record by value; 3 and 9 must survive
  // that step.
  EXPECT_EQ(0u, pcMeeting->RestGetConferenceListReq(&tReq));
  EXPECT_EQ((std::vector<u32>{3, 9, 1}), s_vecArgs);
  EXPECT_EQ(0u, pcMeeting->RestGetPlatformAccountTokenReq("10.0.0.1"));
}

}  // namespace
}  // namespace bridgetest
