// The diagnosis module: its constants and subscription, the entry points
// before creation, and what each member sends, keeps and raises.
#include <cstring>
#include <functional>

#include "log/log_capture.h"
#include "mod_test_util.h"
#include "mtdiaginner.h"
#include "mtdss/mtdss.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structdevice.pb.h"
#include "structmp.pb.h"

namespace modtest {
namespace {

using mtlogtest::LogLines;

TEST(DiagnoseModule, ItsConstantsMembersAndSubscription) {
  const TMtModuleDef& d = MtDiagDef();
  EXPECT_STREQ("mtdiagnoseapi-1.1.20140317", d.pchVersion);
  EXPECT_STREQ("mtdiagnoseapiver", d.pchVerCmd);
  EXPECT_STREQ("MDL_MTAPI_DIAGNOSE", d.pchLogTag);
  EXPECT_STREQ("mtapi_diagnose", d.pchLogName);
  EXPECT_EQ(8, d.byEntrySub);
  EXPECT_EQ(8, d.byObjSub);
  EXPECT_EQ(10800001u, MtDiagFrame().ErrCode(1));
  ASSERT_EQ(5u, d.dwMemberNum);
  const char* kClasses[] = {"CMtCallInfo", "CMtDeviceInfo", "CMtTerminalInfo", "CMtServerInfo", "CMtDetect"};
  for (u32 i = 0; i < 5; i++) {
    EXPECT_STREQ(kClasses[i], d.ptMembers[i].pchClass);
    EXPECT_NE(nullptr, d.ptMembers[i].pfNew);
  }
  const u8 kApi[4] = {0x81, 0xdd, 0x43, 0x17};
  EXPECT_EQ(0, memcmp(kApi, MT_CLSID_DIAGNOSEAPI.abyData, 4));
  EXPECT_EQ(mtapiid::FromGuidText("F6687C2F-6AFE-462B-A8C8-A9E8A0C5935D"), MT_CLSID_DETECT);
  EXPECT_EQ(mtapiid::FromGuidText("88D44735-D580-42FD-BF62-7324A2D8544D"), MT_IID_DETECT);
  ASSERT_EQ(18u, d.dwSubsNum);
  EXPECT_STREQ("Ev_MT_BLL_CodecAudOutPower_Ntf", d.ppchSubs[0]);
  EXPECT_STREQ("Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Rsp", d.ppchSubs[8]);
  EXPECT_STREQ("Ev_MT_BLL_AddrBookImportProgress_Ntf", d.ppchSubs[17]);
  // Every subscribed name has a handler in some member.
  const CMtModReplyTable* kTables[] = {&MtDiagCallInfoReplies(), &MtDiagDeviceInfoReplies(),
                                       &MtDiagTerminalInfoReplies(), &MtDiagServerInfoReplies(),
                                       &MtDiagDetectReplies()};
  for (u32 n = 0; n < d.dwSubsNum; n++) {
    bool bFound = false;
    for (const CMtModReplyTable* pt : kTables) bFound |= pt->Find(d.ppchSubs[n]) != nullptr;
    EXPECT_TRUE(bFound) << d.ppchSubs[n];
  }
  EXPECT_EQ(32u, MtDiagDeviceInfoReplies().Num());
  EXPECT_EQ(5u, MtDiagDetectReplies().Num());
}

class DiagnoseTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (HasFatalFailure()) return;
    Track(MtDiagFrame());
    Open();
  }
  void Create() {
    ASSERT_EQ(0u, VtxMt_DiagnoseCreateInstance());
    dispatch().Settle();
    dispatch().Clear();
    Observer::Clear();
  }
  // Hands the message to session 1's function set under the API lock, as
  // the API task does: every member sees it in table order.
  void Handle(Reply& r) {
    CMtApiLockGuard cLock;
    VtxMt_DiagnoseMsgCallback(&r.Msg(), 0, 0, 1);
  }
  std::vector<Event> Events(Reply& r) {
    Observer::Clear();
    Handle(r);
    return Observer::All();
  }
  template <class I>
  u32 With(const TMtApiGuid& tIID, std::function<u32(I*)> fn) {
    return MtDiagFrame().Call<I>(1, tIID, fn);
  }
  std::vector<Got> Take(const std::string& strName) {
    std::vector<Got> v = Caught(strName);
    dispatch().Clear();
    return v;
  }
};

TEST_F(DiagnoseTest, BeforeCreationEveryEntryPointGivesOneAndLeavesItsOutArgumentAlone) {
  EXPECT_EQ(0u, VtxMt_DiagnoseIsCreated());
  EXPECT_EQ(10800001u, VtxMt_DiagnoseDestoryInstance());
  auto ptPorts = std::make_unique<TMTTotalUsedPort_Api>();
  memset(ptPorts.get(), 0xAB, sizeof *ptPorts);
  auto ptStat = std::make_unique<TMtCodecStatistic_Api>();
  memset(ptStat.get(), 0xAB, sizeof *ptStat);
  TMTNetStatus_Api tNet;
  memset(&tNet, 0xAB, sizeof tNet);
  u32 dwState = 0xABABABAB;
  const std::vector<std::function<u32()>> calls = {
      [] { return VtxMt_StartNetCaptureCmd(1); },
      [] { return VtxMt_StopNetCaptureCmd(1); },
      [] { return VtxMt_ExportNetCaptureReq(1); },
      [] { return VtxMt_ExportLogReq("/tmp/x", 1); },
      [] { return VtxMt_BandwidthTestCmd(3, 1); },
      [&] { return VtxMt_GetNetCaptureState(&dwState, 1); },
      [&] { return VtxMt_GetBandwidthTestResult(&tNet, 1); },
      [] { return VtxMt_GetPortInfoReq(1); },
      [&] { return VtxMt_GetPortInfo(ptPorts.get(), 1); },
      [] { return VtxMt_GetCodecStatisticInfo(1); },
      [&] { return VtxMt_GetCallStatisticsInfo(ptStat.get(), 1); },
  };
  ASSERT_EQ(11u, calls.size());
  for (const auto& c : calls) EXPECT_EQ(1u, c());
  EXPECT_EQ(0xABABABABu, dwState);
  EXPECT_EQ(0xABu, reinterpret_cast<const u8*>(&tNet)[7]);
  EXPECT_EQ(0xABu, reinterpret_cast<const u8*>(ptPorts.get())[100]);
  EXPECT_EQ(0xABu, reinterpret_cast<const u8*>(ptStat.get())[100]);
  EXPECT_TRUE(Observer::All().empty());
  dispatch().Settle();
  for (const disptest::Got& g : dispatch().Raw()) EXPECT_NE(0u, g.name.rfind("Ev_MT_BLL_", 0)) << g.name;

  // Created with session 1 open: one subscription of the 18 names.
  ASSERT_EQ(0u, VtxMt_DiagnoseCreateInstance());
  EXPECT_EQ(1u, VtxMt_DiagnoseIsCreated());
  int nSubs = 0, nNames = 0;
  for (const Got& g : Caught("Ev_MT_Subscribe_Cmd")) {
    if (!IsSubscriptionOf(g, "Ev_MT_BLL_CodecAudOutPower_Ntf", &nNames)) continue;
    nSubs++;
    EXPECT_EQ(18, nNames);
    const auto* list = g.Body<mt::TSubsMsgID>();
    for (int i = 0; i < nNames && i < 18; i++) EXPECT_EQ(MtDiagDef().ppchSubs[i], list->msgid(i)) << i;
  }
  EXPECT_EQ(1, nSubs);
  // Another session: 1.
  EXPECT_EQ(1u, VtxMt_GetPortInfoReq(9));
  EXPECT_EQ(0u, VtxMt_DiagnoseDestoryInstance());
  EXPECT_EQ(10800001u, VtxMt_DiagnoseDestoryInstance());
  EXPECT_EQ(1u, VtxMt_GetPortInfoReq(1));
}

TEST_F(DiagnoseTest, PortsAreKeptWithinTheirBoundsAndRaisedAs7033) {
  Create();
  auto ptPorts = std::make_unique<TMTTotalUsedPort_Api>();
  ASSERT_EQ(0u, VtxMt_GetPortInfo(ptPorts.get(), 1));
  EXPECT_EQ(0, ptPorts->byListNum);
  EXPECT_EQ(0u, VtxMt_GetPortInfoReq(1));
  ASSERT_EQ(1u, Take("Ev_MT_BLL_DiagnoseGetPortInfo_Req").size());

  mt::TMTTotalUsedPort tMsg;
  for (int l = 0; l < 15; l++) {
    mt::TMTUsedPortList* ptList = tMsg.add_list();
    ptList->set_type(static_cast<mt::EmPortType>(l % 13));
    for (int p = 0; p < 40; p++) {
      mt::TMTUsedPort* pt = ptList->add_list();
      pt->set_port(static_cast<u32>(10000 + l * 100 + p));
      pt->set_name(std::string(80, 'n'));
    }
  }
  Reply r("Ev_MT_BLL_DiagnoseGetPortInfo_Rsp");
  r.Add(tMsg);
  LogLines lines;
  const std::vector<Event> ev = Events(r);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(7033u, ev[0].id);
  EXPECT_EQ(sizeof(TMTTotalUsedPort_Api), ev[0].len1);
  EXPECT_EQ(1u, lines.Count("[CMtCallInfo::OnPortInfoRsp] total usedPortList count is 13"));
  ASSERT_EQ(0u, VtxMt_GetPortInfo(ptPorts.get(), 1));
  EXPECT_EQ(13, ptPorts->byListNum);
  EXPECT_EQ(30, ptPorts->atList[12].byListNum);
  EXPECT_EQ(11229u, ptPorts->atList[12].atList[29].dwPort);
  EXPECT_EQ(64u, strlen(ptPorts->atList[0].atList[0].achName));
  EXPECT_EQ(ev[0].data1, std::string(reinterpret_cast<const char*>(ptPorts.get()), sizeof *ptPorts));
  // A reply without its body raises nothing and keeps the ports.
  Reply empty("Ev_MT_BLL_DiagnoseGetPortInfo_Rsp");
  EXPECT_TRUE(Events(empty).empty());
  ASSERT_EQ(0u, VtxMt_GetPortInfo(ptPorts.get(), 1));
  EXPECT_EQ(13, ptPorts->byListNum);
}

TEST_F(DiagnoseTest, CodecStatisticsComeBackThroughTheObserverAndFromTheStore) {
  Create();
  mt::TCodecStatistic tStat;
  Reply r("Ev_MT_BLL_CodecGetStatistic_Rsp");
  r.Add(tStat);
  ASSERT_EQ(1u, Events(r).size());
  Observer::Clear();
  // The observer is called before the getter returns, and its result is not the getter's.
  EXPECT_EQ(1u, VtxMt_GetCodecStatisticInfo(1));
  const std::vector<Event> ev = Observer::All();
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(7034u, ev[0].id);
  EXPECT_EQ(sizeof(TMtCodecStatistic_Api), ev[0].len1);
  // No store: the error line, and the kept statistics.
  LogLines lines;
  auto ptOut = std::make_unique<TMtCodecStatistic_Api>();
  memset(ptOut.get(), 0xCD, sizeof *ptOut);
  EXPECT_EQ(0u, VtxMt_GetCallStatisticsInfo(ptOut.get(), 1));
  EXPECT_EQ(1u, lines.Count("[CMtCallInfo::GetCallStatisticsInfo] GetData failed... "));
  EXPECT_EQ(std::string(sizeof *ptOut, '\0'), std::string(reinterpret_cast<const char*>(ptOut.get()), sizeof *ptOut));
}

TEST_F(DiagnoseTest, DetectionKeepsItsStateAndResultAndRaisesItsEvents) {
  Create();
  EXPECT_EQ(0u, VtxMt_BandwidthTestCmd(0, 1));
  std::vector<Got> v = Take("Ev_MT_BLL_BandwidthTest_Cmd");
  ASSERT_EQ(1u, v.size());
  ASSERT_NE(nullptr, v[0].Body<mt::TU32>());
  EXPECT_EQ(0u, v[0].Body<mt::TU32>()->value());
  EXPECT_EQ(0u, VtxMt_ExportLogReq("", 1));
  v = Take("Ev_MT_BLL_ExportLog_Req");
  ASSERT_EQ(1u, v.size());
  EXPECT_EQ("", v[0].Body<mt::TString>()->value());
  for (auto fn : {&VtxMt_StartNetCaptureCmd, &VtxMt_StopNetCaptureCmd, &VtxMt_ExportNetCaptureReq}) {
    EXPECT_EQ(0u, fn(1));
  }
  for (const char* name :
       {"Ev_MT_BLL_StartNetCapture_Cmd", "Ev_MT_BLL_StopNetCapture_Cmd", "Ev_MT_BLL_ExportNetCapture_Req"}) {
    ASSERT_EQ(1u, Caught(name).size()) << name;
    EXPECT_TRUE(Caught(name)[0].bodies.empty());
  }
  dispatch().Clear();

  u32 dwState = 9;
  TMTNetStatus_Api tNet{};
  ASSERT_EQ(0u, VtxMt_GetNetCaptureState(&dwState, 1));
  EXPECT_EQ(0u, dwState);
  const struct {
    const char* name;
    u32 event;
  } kValues[] = {{"Ev_MT_BLL_NetCaptureState_Ntf", 1046},
                 {"Ev_MT_BLL_ExportNetCapture_Rsp", 1047},
                 {"Ev_MT_BLL_ExportLogProgress_Ntf", 1048},
                 {"Ev_MT_BLL_ExportLog_Rsp", 1049}};
  for (const auto& c : kValues) {
    Reply r(c.name);
    r.Add(U32(c.event - 1040));
    const std::vector<Event> ev = Events(r);
    ASSERT_EQ(1u, ev.size()) << c.name;
    EXPECT_EQ(c.event, ev[0].id);
    EXPECT_EQ(c.event - 1040, ev[0].As1<u32>());
    Reply empty(c.name);
    EXPECT_TRUE(Events(empty).empty()) << c.name;
  }
  ASSERT_EQ(0u, VtxMt_GetNetCaptureState(&dwState, 1));
  EXPECT_EQ(6u, dwState);

  Reply none("Ev_MT_BLL_BandwidthTestResult_Ntf");
  EXPECT_TRUE(Events(none).empty());
  mt::TMTNetStatus tStatus;
  tStatus.set_is_timeout(true);
  tStatus.mutable_up_bandwidth_info()->set_band_width(2048);
  Reply r("Ev_MT_BLL_BandwidthTestResult_Ntf");
  r.Add(tStatus);
  Observer::SetHook([&](const Event& e) {
    if (e.id != 1050) return;
    TMTNetStatus_Api t{};
    EXPECT_EQ(0u, VtxMt_GetBandwidthTestResult(&t, 1));
    EXPECT_EQ(2048u, t.tUpBandwidthInfo.dwBandWidth);
  });
  const std::vector<Event> ev = Events(r);
  Observer::SetHook(nullptr);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(20u, ev[0].len1);
  ASSERT_EQ(0u, VtxMt_GetBandwidthTestResult(&tNet, 1));
  EXPECT_EQ(1, tNet.bIsTimeout);
}

TEST_F(DiagnoseTest, LoopAndPowerCommandsSendTheirBodiesInOrder) {
  Create();
  EXPECT_EQ(0u, With<IMtDeviceInfo>(MT_IID_DEVICEINFO, [](IMtDeviceInfo* p) { return p->LocalSingleLoopCmd(1, 5, 7); }));
  std::vector<Got> v = Take("Ev_MT_BLL_LocalSingleLoop_Cmd");
  ASSERT_EQ(1u, v.size());
  ASSERT_EQ(3u, v[0].bodies.size());
  EXPECT_EQ(7, static_cast<const mt::TS32&>(*v[0].bodies[0]).value());
  EXPECT_EQ(5, static_cast<const mt::TS32&>(*v[0].bodies[1]).value());
  EXPECT_TRUE(static_cast<const mt::TBOOL32&>(*v[0].bodies[2]).value());

  EXPECT_EQ(0u, With<IMtDeviceInfo>(MT_IID_DEVICEINFO,
                                    [](IMtDeviceInfo* p) { return p->CodecGetAudOutPowerCmd(2, 3, 1); }));
  EXPECT_EQ(1u, Caught("Ev_MT_BLL_CodecGetAudOutPower_Cmd").size());
  EXPECT_EQ(1u, Take("Ev_MT_BLL_CodecAudPlayTest_Cmd").size());

  // The ribbon state is kept whether or not the command goes out.
  EXPECT_EQ(0u, With<IMtDeviceInfo>(MT_IID_DEVICEINFO, [](IMtDeviceInfo* p) { return p->CodecRibbonTestCmd(5); }));
  EXPECT_EQ(5u, With<IMtDeviceInfo>(MT_IID_DEVICEINFO, [](IMtDeviceInfo* p) { return p->GetCodecRibbonTestState(); }));
}

// A post that fails on its nth call, with the failure given.
class FailingObject : public IMtObject {
 public:
  FailingObject(u32 dwFailAt, u32 dwFailure) : m_dwFailAt(dwFailAt), m_dwFailure(dwFailure) {}
  u32 PostMsgToDispatch(CMtMsg& cMsg) override {
    names.push_back(cMsg.GetMsgId());
    const auto* pt = dynamic_cast<const mt::TBOOL32*>(cMsg.GetBody(2));
    flags.push_back(pt != nullptr && pt->value());
    return names.size() == m_dwFailAt ? m_dwFailure : 0;
  }
  std::vector<std::string> names;
  std::vector<bool> flags;

 private:
  u32 m_dwFailAt;
  u32 m_dwFailure;
};

TEST(DiagnosePowerTest, AnyFailureOfTheTestPostReversesThePowerCommandAndIsReported) {
  const struct {
    u32 failAt;
    u32 failure;
    u32 result;
    size_t posts;
  } kCases[] = {
      {0, 0, 0, 2},                // both go out
      {1, 1, 1, 1},                // no route: nothing more
      {1, 10800010, 10800010, 1},  // the command itself failed
      {2, 1, 1, 3},                // the test had no route
      {2, 10800010, 10800010, 3},  // the test's post failed
      {2, 10800009, 10800009, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.failAt * 100000000 + c.failure);
    FailingObject tObj(c.failAt, c.failure);
    EXPECT_EQ(c.result, MtDiagPowerTest(tObj, "Ev_MT_BLL_CodecGetAudOutPower_Cmd", "Ev_MT_BLL_CodecAudPlayTest_Cmd",
                                        2, 3, 1));
    ASSERT_EQ(c.posts, tObj.names.size());
    EXPECT_EQ("Ev_MT_BLL_CodecGetAudOutPower_Cmd", tObj.names[0]);
    if (c.posts >= 2) {
      EXPECT_EQ("Ev_MT_BLL_CodecAudPlayTest_Cmd", tObj.names[1]);
    }
    if (c.posts == 3) {
      EXPECT_EQ("Ev_MT_BLL_CodecGetAudOutPower_Cmd", tObj.names[2]);
      EXPECT_TRUE(tObj.flags[0]);
      EXPECT_FALSE(tObj.flags[2]);
    }
  }
}

TEST_F(DiagnoseTest, DeviceRepliesWithTheirShapes) {
  Create();
  // The single loop's flag is body 2; two bodies are not enough.
  Reply two("Ev_MT_BLL_LocalSingleLoop_Ntf");
  two.Add(U32(4)).Add(U32(0));
  EXPECT_TRUE(Events(two).empty());
  Reply three("Ev_MT_BLL_LocalSingleLoop_Ntf");
  three.Add(U32(4)).Add(U32(0)).Add(Bool(false));
  std::vector<Event> ev = Events(three);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(7040u, ev[0].id);
  ASSERT_EQ(12u, ev[0].len1);
  u32 adw[3];
  memcpy(adw, ev[0].data1.data(), 12);
  EXPECT_EQ(4u, adw[0]);
  EXPECT_EQ(0u, adw[1]);
  EXPECT_EQ(0u, adw[2]);

  // The file check: 256 characters, the terminator, the value right after.
  mt::TU32 tValue = U32(0x01020304);
  Reply file("Ev_MT_BLL_FileExistCheck_Rsp");
  file.Add(Bool(true)).Add(Text(std::string(300, 'f'))).Add(tValue);
  ev = Events(file);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(7064u, ev[0].id);
  ASSERT_EQ(265u, ev[0].len1);
  EXPECT_EQ(1, ev[0].data1[0]);
  EXPECT_EQ(std::string(256, 'f'), ev[0].data1.substr(4, 256));
  EXPECT_EQ('\0', ev[0].data1[260]);
  u32 dwAfter = 0;
  memcpy(&dwAfter, ev[0].data1.data() + 261, 4);
  EXPECT_EQ(0x01020304u, dwAfter);
  Reply fileBad("Ev_MT_BLL_FileExistCheck_Rsp");
  fileBad.Add(Bool(true)).Add(Text("p")).Add(mt::TS32());
  EXPECT_TRUE(Events(fileBad).empty());

  // 25 servers are kept and raised as 20.
  mt::TMTSrvInfoList tSrv;
  for (int i = 0; i < 25; i++) tSrv.add_list()->set_name("srv" + std::to_string(i));
  Reply srv("Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Rsp");
  srv.Add(tSrv);
  ev = Events(srv);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(7035u, ev[0].id);
  EXPECT_EQ(20, ev[0].As1<TMTSrvInfoList_Api>().byListNum);
  auto ptList = std::make_unique<TMTSrvInfoList_Api>();
  EXPECT_EQ(0u, With<IMtServerInfo>(MT_IID_SERVERINFO, [&](IMtServerInfo* p) { return p->GetSrvInfo(ptList.get()); }));
  EXPECT_EQ(20, ptList->byListNum);
  EXPECT_STREQ("srv19", ptList->atList[19].achName);

  // Both capability names update the kept value, with their own events.
  for (const auto& c : {std::make_pair("Ev_MT_BLL_MtmpVideoInPortCap_Ntf", 7047u),
                        std::make_pair("Ev_MT_BLL_MtmpVideoInPortCap_Rsp", 7048u)}) {
    Reply cap(c.first);
    cap.Add(mt::TMTHDVidInPortCapList());
    ev = Events(cap);
    ASSERT_EQ(1u, ev.size());
    EXPECT_EQ(c.second, ev[0].id);
  }
  // A version of another type raises nothing and keeps the old one.
  Reply pld("Ev_MT_BLL_PldVersion_Rsp");
  pld.Add(U32(77));
  ASSERT_EQ(1u, Events(pld).size());
  Reply pldBad("Ev_MT_BLL_PldVersion_Rsp");
  pldBad.Add(mt::TS32());
  EXPECT_TRUE(Events(pldBad).empty());
  EXPECT_EQ(77u, With<IMtDeviceInfo>(MT_IID_DEVICEINFO, [](IMtDeviceInfo* p) { return p->GetPldVersion(); }));
  // An empty path text: the terminator alone.
  Reply path("Ev_MT_BLL_InquirePathStructure_Rsp");
  path.Add(Text("")).Add(mt::TMTPathStructureDetail());
  ev = Events(path);
  ASSERT_EQ(1u, ev.size());
  EXPECT_EQ(1u, ev[0].len1);
  EXPECT_EQ(69636u, ev[0].len2);
  // The start notice carries nothing, whatever it holds.
  Reply start("Ev_MT_BLL_HDMtStartSucess_Ntf");
  start.Add(U32(3));
  ev = Events(start);
  ASSERT_EQ(1u, ev.size());
  EXPECT_TRUE(ev[0].null1 && ev[0].null2);
  // The power notification is kept.
  Reply power("Ev_MT_BLL_CodecAudOutPower_Ntf");
  power.Add(U32(1)).Add(U32(2)).Add(U32(3));
  ASSERT_EQ(1u, Events(power).size());
  TAudPower_Api tPower{};
  With<IMtDeviceInfo>(MT_IID_DEVICEINFO, [&](IMtDeviceInfo* p) {
    tPower = p->GetAudOutPower();
    return 0u;
  });
  EXPECT_EQ(3u, tPower.dwValue2);
}

TEST_F(DiagnoseTest, EveryDiagnosisHandlerSurvivesMissingAndMistypedBodies) {
  Create();
  const CMtModReplyTable* kTables[] = {&MtDiagCallInfoReplies(), &MtDiagDeviceInfoReplies(),
                                       &MtDiagTerminalInfoReplies(), &MtDiagServerInfoReplies(),
                                       &MtDiagDetectReplies()};
  for (const CMtModReplyTable* pt : kTables) {
    for (u32 i = 0; i < pt->Num(); i++) {
      const TMtModReplyRow& row = pt->Rows()[i];
      SCOPED_TRACE(row.pchMsg);
      Reply empty(row.pchMsg);
      const std::vector<Event> ev = Events(empty);
      // Only the start notice reads no body.
      EXPECT_EQ(row.dwEvent == 7063 ? 1u : 0u, ev.size());
      Reply odd(row.pchMsg);
      odd.Add(Text("x")).Add(Text("y")).Add(Text("z"));
      const std::vector<Event> ev2 = Events(odd);
      for (const Event& e : ev2) EXPECT_EQ(row.dwEvent, e.id);
    }
  }
}

}  // namespace
}  // namespace modtest
