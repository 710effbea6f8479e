// The monitor object: the commands' envelopes through the entry points, the
// refusals, the handlers' events, payloads and cache, and the way its
// notifications arrive through the bus.
#include <cstring>
#include <functional>

#include "mtmonitor.h"
#include "structconf.pb.h"
#include "structmp.pb.h"
#include "vc_test_util.h"

namespace vctest {
namespace monitor {

// The text carries the message type as well as its fields, so comparing two strings catches a body
// of the wrong type even when both print the same value. A TS32 holding 1 gives "TS32{value: 1}",
// which differs from "TU32{value: 1}". The command table and the recording monitor both rely on
// this form.
std::string Show(const google::protobuf::Message& m) {
  return m.GetDescriptor()->name() + "{" + m.ShortDebugString() + "}";
}

// Builds n devices whose names and ids end in their index, so a test can tell which entry landed
// in which slot. Devs(2) gives "cam0" with "id-cam0" and "cam1" with "id-cam1".
mt::TDevInfoList Devs(int n, const std::string& prefix = "cam", size_t nameLen = 0) {
  mt::TDevInfoList t;
  for (int i = 0; i < n; i++) {
    mt::TDevInfo* p = t.add_dev_list();
    std::string name = prefix + std::to_string(i);
    // A length other than zero forces the name to exactly that size, padding with 'x' or cutting.
    // With prefix "c" and length 80, the first name is "c0" followed by 78 'x'. The id keeps its
    // natural length.
    if (nameLen != 0) name.resize(nameLen, 'x');
    p->set_dev_name(name);
    p->set_dev_guid("id-" + prefix + std::to_string(i));
  }
  return t;
}

mt::TU8 U8(u32 v) {
  mt::TU8 t;
  t.set_value(v);
  return t;
}

mt::TBytes Bytes(const std::string& s) {
  mt::TBytes t;
  t.set_value(s);
  return t;
}

// The eight bodies of a monitor-parameter notification.
void FillParam(Msg& m, u32 key, u32 value, const std::string& bytes = "ab") {
  // The value goes in ahead of the key, the reverse of the parameter order above. FillParam(m, 5,
  // 1) therefore sends 1 as the first body and 5 as the second, and the handler must store it
  // under key 5. The fixed 3, 4, true, 6 and 7 are checked again where the big parameter record is
  // read back.
  m.Add(U32(value)).Add(U32(key)).Add(U8(3)).Add(U8(4)).Add(Bytes(bytes)).Add(Bool(true)).Add(U32(6)).Add(U32(7));
}

// Even entries are connected and odd ones idle, while all are active. The alternation lets a test
// see that the states were translated entry by entry: for three entries the connected flags read
// 1, 0, 1.
mt::TMtAssSndVidStatus AssList(int n) {
  mt::TMtAssSndVidStatus t;
  for (int i = 0; i < n; i++) {
    mt::TAssVidStatus* p = t.add_ass_vid_snd();
    p->set_chan_state(i % 2 == 0 ? mt::emChanConnected : mt::emChanIdle);
    p->set_bactive(true);
  }
  return t;
}

// Holds a monitor that the factory made outside any session, so handlers can be driven directly
// without the bus. No route is set on it, which is why its commands cannot be posted. The wrapper
// owns the one reference from creation and gives it back in the destructor.
class StandaloneMonitor {
 public:
  StandaloneMonitor() {
    IMtApiIF* p = nullptr;
    EXPECT_EQ(0u, MtVcCreateObject(MtVcClsId(emMtVcCls_Monitor), &p, 0));
    mon_ = dynamic_cast<CMtMonitor*>(p);
    // A failed EXPECT above does not leave the constructor, so the pointer is tested before it is
    // used. The callback hands the monitor's events to the shared Observer.
    if (mon_ != nullptr) mon_->SetNotifyCallback(&Observer::Callback);
  }
  ~StandaloneMonitor() {
    if (mon_ != nullptr) mon_->Release();
  }
  CMtMonitor* operator->() { return mon_; }
  u32 Handle(Msg& m) { return mon_->HandleMsg(m.get(), 0, 0); }
  // Refills one buffer from the monitor's cache and returns the same pointer on each call. A
  // pointer kept from an earlier call therefore shows the newer contents after the next one.
  TDevInfoList_Api* Devices() {
    mon_->GetVidCapDevList(devs_.get());
    return devs_.get();
  }

 private:
  CMtMonitor* mon_ = nullptr;
  // The parentheses value-initialise the list, so a device count read from it starts from zero
  // rather than from leftover memory.
  std::unique_ptr<TDevInfoList_Api> devs_{new TDevInfoList_Api()};
};

// Records what would be posted instead of posting it.
class RecordingMonitor : public CMtMonitor {
 public:
  // Init is run by hand because this object is constructed directly and not through the factory
  // call used by the wrapper above.
  RecordingMonitor() { Init(nullptr); }
  // Replaces the last step of a command, so what is recorded has passed the argument checks and
  // has its final envelope. Returning 0 makes the command report success although no route exists.
  u32 PostMsgToDispatch(CMtMsg& cMsg) override {
    // Element 0 is the message name and the bodies follow in order, so a command with one body
    // gives a vector of two strings.
    std::vector<std::string> v{cMsg.GetMsgId()};
    for (u32 i = 0; i < cMsg.GetBodyNum(); i++) v.push_back(Show(*cMsg.GetBody(i)));
    posted.push_back(v);
    return 0;
  }
  std::vector<std::vector<std::string>> posted;
};

// ---- Identity ----------------------------------------------------------------------------

TEST(MonitorIds, AnswerTheMonitorAndTheGenericIdOnly) {
  // Follows the reference count through the queries. Creation gives 1, a successful query raises
  // it to 2, and each Release on the queried pointer takes that one back, so the count ends at 1
  // again.
  StandaloneMonitor mon;
  EXPECT_EQ(1, mon->GetRefCount());
  IMtApiIF* q = nullptr;
  ASSERT_EQ(0u, mon->QueryInterface(mtvcid::FromText("847f45b7-96db-49fe-b466-3f6e4dc87775"), &q, 0));
  EXPECT_EQ(2, mon->GetRefCount());
  q->Release();
  ASSERT_EQ(0u, mon->QueryInterface(MT_IID_GENERIC, &q, 0));
  q->Release();
  // A non-null value is planted first, so the check for null below proves that a refused query
  // clears the output pointer and does not merely leave it as it was.
  q = reinterpret_cast<IMtApiIF*>(0x1);
  EXPECT_EQ(1u, mon->QueryInterface(MtVcIID(emMtVcCls_Camera), &q, 0));
  EXPECT_EQ(nullptr, q);
  EXPECT_EQ(1, mon->GetRefCount());
}

TEST(MonitorTable, RegistersEighteenNamesInOrderTwoHandlersServingSeveral) {
  std::set<std::string> names;
  std::set<u32> events;
  for (u32 i = 0; i < MT_MONITOR_ROW_NUM; i++) {
    // insert reports false for a value already present, so a repeated name fails here with its row
    // index. The event numbers are held to the same rule: two names may share a handler but not an
    // event.
    EXPECT_TRUE(names.insert(MtMonitorRows()[i].pchName).second) << i;
    EXPECT_TRUE(events.insert(MtMonitorRows()[i].dwEvent).second) << i;
  }
  EXPECT_EQ(18u, names.size());
  EXPECT_STREQ("Ev_MT_BLL_Conf_AssSndSream_Status_Ntf", MtMonitorRows()[0].pchName);
  EXPECT_STREQ("Ev_MT_BLL_CodecRecDiskAlarm_Ntf", MtMonitorRows()[9].pchName);
  EXPECT_EQ(2188u, MtMonitorRows()[12].dwEvent);
  // Rows 13 and 15 share one handler, so that handler has to tell from the message which event to
  // raise. The handler table below shows such answers arriving under different event numbers.
  EXPECT_EQ(MtMonitorRows()[13].pfHandler, MtMonitorRows()[15].pfHandler);
  EXPECT_STREQ("Ev_MT_BLL_CodecMonitorPicStatus_Rsp", MtMonitorRows()[17].pchName);
}

// ---- Commands ----------------------------------------------------------------------------

struct CmdRow {
  // The message name serves both as the subscription and as the expected envelope name.
  const char* name;
  // Takes the session index and returns the entry point's result. Leaving the session open lets
  // the same rows be run against a ready session, a session without a function set, and a module
  // that has not been created.
  std::function<u32(u32)> call;
  // The expected bodies in sending order, written in the form Show gives. An empty list means that
  // the command goes out with its name alone.
  std::vector<std::string> bodies;
};

// Type 0 is expected to come out as emIpV4 and 1 as emIpV6. Other values are refused, which the
// tests use on purpose. The number in ip is copied as it stands: 0x0100000A appears in the message
// as 16777226.
TNetAddr_Api Addr(u32 ip, u32 port, s32 type = 0) {
  TNetAddr_Api t{};
  t.emIpType = type;
  t.dwIp = ip;
  t.dwPort = port;
  return t;
}

TRtpRtcpPair_Api Pair() {
  TRtpRtcpPair_Api t{};
  // The two addresses differ in the port alone, 5000 against 5001, so swapping them in the
  // conversion would change the expected text.
  t.tRtpAddr = Addr(0x0100000A, 5000);
  t.tRtcpAddr = Addr(0x0100000A, 5001);
  return t;
}

const char* const kPair =
    "TRtpRtcpPair{rtp_addr { ip_type: emIpV4 ip: 16777226 ip_v6: \"\" port: 5000 } rtcp_addr { ip_type: emIpV4 ip: "
    "16777226 ip_v6: \"\" port: 5001 }}";

// Fields not set here stay zero from the initialiser, which is why the expected texts show
// yposrate 0 and a green and blue of 0. The rate 0.5 is exact in binary, so it prints without
// rounding noise.
TMtFullLogoParam_Api Logo(const char* path, u32 width) {
  TMtFullLogoParam_Api t{};
  // snprintf limits the copy to the array and terminates it, so a longer path would be cut instead
  // of overrunning.
  std::snprintf(t.achBmpPath, sizeof t.achBmpPath, "%s", path);
  t.tLogoParam.fXPosRate = 0.5f;
  t.tLogoParam.dwLogoBgWidth = width;
  t.tLogoParam.tBackBgdColor.dwRColor = 9;
  return t;
}

// One table feeds the envelope test, the subscription list and the tests of unusable sessions. A
// command added here is picked up by all of them. It is a function-local static, built on first
// use and then shared.
const std::vector<CmdRow>& CmdRows() {
  // The pair has static storage, so the lambdas below can take its address without capturing it,
  // and it stays alive as long as the table does.
  static const TRtpRtcpPair_Api kP = Pair();
  static const std::vector<CmdRow> s_rows = {
      {"Ev_MT_BLL_Conf_VideoAssStream_Cmd", [](u32 s) { return VtxMt_VideoAssStreamCmd(7, s); },
       {"TBOOL32{value: true}"}},
      {"Ev_MT_BLL_CodecStreamMediaStart_Cmd",
       [](u32 s) {
         // The second address uses type 1 with an ip of 0, so the row covers both accepted address
         // types and shows that a zero address is passed on, not refused.
         const TNetAddr_Api a = Addr(0x0200000A, 7000), b = Addr(0, 7001, 1);
         return VtxMt_StreamMediaStartCmd(1, 2, &a, &b, s);
       },
       {"TS32{value: 1}", "TS32{value: 2}",
        "TNetAddr{ip_type: emIpV4 ip: 33554442 ip_v6: \"\" port: 7000}",
        "TNetAddr{ip_type: emIpV6 ip: 0 ip_v6: \"\" port: 7001}"}},
      {"Ev_MT_BLL_CodecStreamMediaStop_Cmd", [](u32 s) { return VtxMt_StreamMediaStopCmd(1, -2, s); },
       {"TS32{value: 1}", "TS32{value: -2}"}},
      {"Ev_MT_BLL_CodecMonitorStart_Cmd", [](u32 s) { return VtxMt_MonitorStartCmd(0, 1, &kP, s); },
       {"TS32{value: 0}", "TS32{value: 1}", kPair}},
      {"Ev_MT_BLL_CodecMonitorStop_Cmd", [](u32 s) { return VtxMt_MonitorStopCmd(0, 2, &kP, s); },
       {"TS32{value: 0}", "TS32{value: 2}", kPair}},
      {"Ev_MT_BLL_CodecRecordStart_Cmd", [](u32 s) { return VtxMt_RecordStartCmd(1, 0, &kP, s); },
       {"TS32{value: 1}", "TS32{value: 0}", kPair}},
      {"Ev_MT_BLL_CodecRecordStop_Cmd", [](u32 s) { return VtxMt_RecordStopCmd(1, 1, &kP, s); },
       {"TS32{value: 1}", "TS32{value: 1}", kPair}},
      {"Ev_MT_BLL_CodecGetMonitorParam_Cmd", [](u32 s) { return VtxMt_GetMonitorParamCmd(3, 4, s); },
       {"TS32{value: 3}", "TS32{value: 4}"}},
      {"Ev_MT_BLL_CodecMonitorFastUpdate_Cmd", [](u32 s) { return VtxMt_SendFastUpdateCmd(1, 5, s); },
       {"TS32{value: 1}", "TS32{value: 5}"}},
      {"Ev_MT_BLL_CodecSetHWND_Cmd", [](u32 s) { return VtxMt_SetPlayHwndCmd(1, 2, 4096, s); },
       {"TS32{value: 1}", "TS32{value: 2}", "TS32{value: 4096}"}},
      {"Ev_MT_BLL_CodecClearWindow_Cmd", [](u32 s) { return VtxMt_ClearWindowCmd(2, 1, s); },
       {"TS32{value: 2}", "TS32{value: 1}"}},
      {"Ev_MT_BLL_CodecVidCapCtrl_Cmd", [](u32 s) { return VtxMt_VidCapCtrlCmd(1, 0, 7, s); },
       {"TS32{value: 1}", "TS32{value: 0}", "TBOOL32{value: true}"}},
      {"Ev_MT_BLL_CodecGrabPic_Cmd", [](u32 s) { return VtxMt_GrabPicCmd(1, 1, 77, s); },
       {"TS32{value: 1}", "TS32{value: 1}", "TS32{value: 77}"}},
      {"Ev_MT_BLL_CodecSavePic_Cmd", [](u32 s) { return VtxMt_SavePicCmd(1, 2, 3, "/tmp/none/pic.jpg", s); },
       {"TS32{value: 1}", "TS32{value: 2}", "TS32{value: 3}", "TString{value: \"/tmp/none/pic.jpg\"}"}},
      {"Ev_MT_BLL_CodecDecOnlyKeyFrame_Cmd", [](u32 s) { return VtxMt_DecOnlyKeyFrameCmd(2, 3, 0, s); },
       {"TS32{value: 2}", "TS32{value: 3}", "TBOOL32{value: false}"}},
      {"Ev_MT_BLL_CodecGetVidCapDevList_Cmd", [](u32 s) { return VtxMt_GetVidCapDevListCmd(s); }, {}},
      {"Ev_MT_BLL_CodecSetPIP_Req", [](u32 s) { return VtxMt_SetPIPReq(1, s); },
       {"TMtPIPMode{pip_mode: emPiPClose}"}},
      {"Ev_MT_BLL_CodecQueryPIP_Req", [](u32 s) { return VtxMt_QueryPIPReq(s); }, {}},
      {"Ev_MT_BLL_CodecGetLocalVideoView_Req", [](u32 s) { return VtxMt_GetLocalVideoViewReq(s); }, {}},
      {"Ev_MT_BLL_CodecGetCurVidCapDev_Cmd", [](u32 s) { return VtxMt_GetCurVidCapDevCmd(s); }, {}},
      {"Ev_MT_BLL_CodecSetVidCapDev_Cmd",
       [](u32 s) {
         // The structure is local to the lambda and is gone when the service's copy of the message
         // is compared. The body must therefore hold the strings themselves and not point back
         // into this structure.
         TDevInfo_Api t{};
         std::strcpy(t.achDevName, "usb cam");
         std::strcpy(t.achDevGuid, "g-2");
         return VtxMt_SetVidCapDevCmd(&t, s);
       },
       {"TDevInfo{dev_name: \"usb cam\" dev_guid: \"g-2\"}"}},
      {"Ev_MT_BLL_CodecSwitchPIP_Cmd", [](u32 s) { return VtxMt_SwitchPIPCmd(s); }, {}},
      {"Ev_MT_BLL_CodecSelectLocalVideoView_Cmd", [](u32 s) { return VtxMt_SelectLocalVideoViewCmd(-3, s); },
       {"TS32{value: -3}"}},
      {"Ev_MT_BLL_CodecStartRec_Cmd",
       [](u32 s) {
         TRecordParam_Api t{};
         std::strcpy(t.achFilePath, "/tmp/none/rec.mp4");
         // 7 stands for any non-zero flag and must arrive as true. bHasAudio is left at zero and
         // must arrive as false, so the row shows that the three flags are not mixed up.
         t.bIsLocal = 7;
         t.bHasAuxVideo = 1;
         return VtxMt_StartRecCmd(&t, s);
       },
       {"TRecordParam{file_path: \"/tmp/none/rec.mp4\" is_local: true has_audio: false has_aux_video: true}"}},
      {"Ev_MT_BLL_CodecStopRec_Cmd", [](u32 s) { return VtxMt_StopRecCmd(7, s); }, {"TBOOL32{value: true}"}},
      {"Ev_MT_BLL_CodecPauseRec_Cmd", [](u32 s) { return VtxMt_PauseRecCmd(0, s); }, {"TBOOL32{value: false}"}},
      {"Ev_MT_BLL_CodecResumeRec_Cmd", [](u32 s) { return VtxMt_ResumeRecCmd(1, s); }, {"TBOOL32{value: true}"}},
      {"Ev_MT_BLL_CodecSetRecAlarmLevel_Cmd",
       [](u32 s) {
         TRecordDiskAlarmLevel_Api t{};
         std::strcpy(t.achPartitionName, "/data");
         t.dwAlarmLevel1 = 80;
         t.dwAlarmLevel2 = 95;
         return VtxMt_SetRecAlarmLevelCmd(&t, s);
       },
       {"TRecordDiskAlarmLevel{partition_name: \"/data\" alarm_level1: 80 alarm_level2: 95}"}},
      {"Ev_MT_BLL_CodecSetAddLogoIntoEncStream_Cmd",
       [](u32 s) {
         // The flag passed below is 7 again and the logo width is 120, so the row checks both the
         // reduction to a boolean and the nested background colour.
         const TMtFullLogoParam_Api t = Logo("/tmp/none/logo.bmp", 120);
         return VtxMt_SetAddLogoIntoEncStreamCmd(7, &t, s);
       },
       {"TBOOL32{value: true}",
        "TMtFullLogoParam{bmp_path: \"/tmp/none/logo.bmp\" logoparam { xposrate: 0.5 yposrate: 0 logobgwidth: 120 "
        "logobgheigh: 0 backbgdcolor { rcolor: 9 gcolor: 0 bcolor: 0 transparency: 0 } }}"}},
      {"Ev_MT_BLL_CodecSetMobilAddLogoIntoEncStream_Cmd",
       [](u32 s) {
         // Two logos with widths 1 and 2 must become two repeated entries in array order. A single
         // element would not show whether the count was honoured or the order kept.
         const TMtFullLogoParam_Api at[2] = {Logo("a.bmp", 1), Logo("b.bmp", 2)};
         return VtxMt_SetMobilAddLogoIntoEncStreamCmd(1, at, 2, s);
       },
       {"TBOOL32{value: true}",
        "TRpMtFullLogoParam{fulllogoparam { bmp_path: \"a.bmp\" logoparam { xposrate: 0.5 yposrate: 0 logobgwidth: 1 "
        "logobgheigh: 0 backbgdcolor { rcolor: 9 gcolor: 0 bcolor: 0 transparency: 0 } } } fulllogoparam { bmp_path: "
        "\"b.bmp\" logoparam { xposrate: 0.5 yposrate: 0 logobgwidth: 2 logobgheigh: 0 backbgdcolor { rcolor: 9 "
        "gcolor: 0 bcolor: 0 transparency: 0 } } }}"}},
      {"Ev_MT_BLL_CodecMonitorPic_Cmd", [](u32 s) { return VtxMt_MonitorPicCmd(1, 2, 7, s); },
       {"TS32{value: 1}", "TS32{value: 2}", "TBOOL32{value: true}"}},
      {"Ev_MT_BLL_CodecMonitorPicStatus_Req", [](u32 s) { return VtxMt_MonitorPicStatusReq(3, -1, s); },
       {"TS32{value: 3}", "TS32{value: -1}"}},
  };
  return s_rows;
}

// Fixture with a ready session 1 and a service that listens to each command in the table. Tests
// can then look at what was really posted.
class MonitorTest : public VcSessionTest {
 protected:
  void SetUp() override {
    VcSessionTest::SetUp();
    // A fatal assertion inside the base SetUp leaves that function alone, not this one. Without
    // the check the code below would go on using a service that may not have been set up.
    if (HasFatalFailure()) return;
    std::vector<std::string> names;
    for (const CmdRow& r : CmdRows()) names.push_back(r.name);
    service().Subscribe(names);
  }
  // Fetches the monitor object of session 1, or null when there is no function set or the object
  // is not a CMtMonitor.
  static CMtMonitor* Monitor() {
    IMtFSet* pcFSet = MtVcTakeSessionFSet(1);
    if (pcFSet == nullptr) return nullptr;
    IMtApiIF* pcObj = pcFSet->FindObjectByIID(MtVcIID(emMtVcCls_Monitor));
    // The reference taken on the function set is given back before returning, so the caller has
    // nothing to release for the set.
    pcFSet->Release();
    return dynamic_cast<CMtMonitor*>(pcObj);
  }
};

TEST_F(MonitorTest, EachEntryPointPostsItsNameAndBodiesInOrder) {
  for (const CmdRow& r : CmdRows()) {
    SCOPED_TRACE(r.name);
    // Drops what earlier rows left behind, so the count of one below belongs to this row's call.
    service().Clear();
    EXPECT_EQ(0u, r.call(1));
    ASSERT_TRUE(service().Wait(r.name));
    const std::vector<Got> got = service().Named(r.name);
    ASSERT_EQ(1u, got.size());
    std::vector<std::string> bodies;
    for (const auto& b : got[0].bodies) bodies.push_back(Show(*b));
    EXPECT_EQ(r.bodies, bodies);
  }
}

// Each case expects both a particular result and silence on the bus. In this table a null argument
// gives 10200003, a value out of range gives 10200005, and adding an empty or null logo array
// gives 1.
TEST_F(MonitorTest, RefusedArgumentsPostNothing) {
  const TNetAddr_Api ok = Addr(1, 2), bad = Addr(1, 2, 2);
  TRtpRtcpPair_Api badPair = Pair();
  // The first address of the pair stays valid and just the second is spoilt, so a check that
  // looked at the RTP address alone would let this pair through.
  badPair.tRtcpAddr.emIpType = 7;
  const TMtFullLogoParam_Api logo = Logo("x.bmp", 1);
  // Holds one refused call. The name is that of the message which would have been sent had the
  // call been accepted.
  struct C {
    const char* what;
    std::function<u32()> call;
    u32 result;
    const char* name;
  };
  const std::vector<C> kCases = {
      {"null address", [&] { return VtxMt_StreamMediaStartCmd(0, 0, &ok, nullptr, 1); }, 10200003,
       "Ev_MT_BLL_CodecStreamMediaStart_Cmd"},
      {"address type 2", [&] { return VtxMt_StreamMediaStartCmd(0, 0, &bad, &ok, 1); }, 10200005,
       "Ev_MT_BLL_CodecStreamMediaStart_Cmd"},
      {"null pair", [] { return VtxMt_MonitorStartCmd(0, 0, nullptr, 1); }, 10200003, "Ev_MT_BLL_CodecMonitorStart_Cmd"},
      {"pair type 7", [&] { return VtxMt_RecordStopCmd(0, 0, &badPair, 1); }, 10200005,
       "Ev_MT_BLL_CodecRecordStop_Cmd"},
      {"null picture name", [] { return VtxMt_SavePicCmd(1, 2, 3, nullptr, 1); }, 10200003,
       "Ev_MT_BLL_CodecSavePic_Cmd"},
      {"null device", [] { return VtxMt_SetVidCapDevCmd(nullptr, 1); }, 10200003, "Ev_MT_BLL_CodecSetVidCapDev_Cmd"},
      {"mode 0", [] { return VtxMt_SetPIPReq(0, 1); }, 10200005, "Ev_MT_BLL_CodecSetPIP_Req"},
      {"mode 11", [] { return VtxMt_SetPIPReq(11, 1); }, 10200005, "Ev_MT_BLL_CodecSetPIP_Req"},
      {"null record", [] { return VtxMt_StartRecCmd(nullptr, 1); }, 10200003, "Ev_MT_BLL_CodecStartRec_Cmd"},
      {"null level", [] { return VtxMt_SetRecAlarmLevelCmd(nullptr, 1); }, 10200003,
       "Ev_MT_BLL_CodecSetRecAlarmLevel_Cmd"},
      {"null logo", [] { return VtxMt_SetAddLogoIntoEncStreamCmd(1, nullptr, 1); }, 10200003,
       "Ev_MT_BLL_CodecSetAddLogoIntoEncStream_Cmd"},
      {"adding no logo", [&] { return VtxMt_SetMobilAddLogoIntoEncStreamCmd(1, &logo, 0, 1); }, 1,
       "Ev_MT_BLL_CodecSetMobilAddLogoIntoEncStream_Cmd"},
      {"adding a null array", [] { return VtxMt_SetMobilAddLogoIntoEncStreamCmd(1, nullptr, 3, 1); }, 1,
       "Ev_MT_BLL_CodecSetMobilAddLogoIntoEncStream_Cmd"},
  };
  for (const C& c : kCases) EXPECT_EQ(c.result, c.call()) << c.what;
  ASSERT_NE(nullptr, Monitor());
  // The member is called directly because the entry point takes the view as a plain number and so
  // offers no way to hand in null.
  EXPECT_EQ(10200003u, Monitor()->SelectLocalVideoViewCmd(nullptr));
  // Absence can only be judged after the bus has had time to deliver. All calls are made first, so
  // one wait covers the whole table.
  service().Settle();
  for (const C& c : kCases) EXPECT_EQ(0u, service().Count(c.name)) << c.what;
  EXPECT_EQ(0u, service().Count("Ev_MT_BLL_CodecSelectLocalVideoView_Cmd"));
}

TEST_F(MonitorTest, CommandsLogTheirValuesButNoPathOfARecording) {
  // Set up before the commands run so that their log output is there to search afterwards.
  LogLines lines;
  EXPECT_EQ(0u, VtxMt_VideoAssStreamCmd(1, 1));
  EXPECT_EQ(0u, VtxMt_SendFastUpdateCmd(1, 2, 1));
  EXPECT_EQ(0u, VtxMt_SetPlayHwndCmd(1, 2, 3, 1));
  EXPECT_EQ(0u, VtxMt_ClearWindowCmd(4, 5, 1));
  EXPECT_EQ(0u, VtxMt_VidCapCtrlCmd(1, 0, 1, 1));
  EXPECT_EQ(0u, VtxMt_GrabPicCmd(2, 3, 9, 1));
  EXPECT_TRUE(lines.Has("[CMtMonitor::VideoAssStreamCmd] bStart=1"));
  EXPECT_TRUE(lines.Has("[CMtMonitor::SendFastUpdateCmd]emCodecType=1, emCodecIdx=2"));
  EXPECT_TRUE(lines.Has("[CMtMonitor::SetPlayHwndCmd]emCodecType=1, emCodecIdx=2, hWnd=3"));
  EXPECT_TRUE(lines.Has("[CMtMonitor::ClearWindowCmd]emCodecType=4, emCodecIdx=5 "));
  EXPECT_TRUE(lines.Has("[CMtMonitor::VidCapCtrlCmd]emCodecType=1, emCodecIdx=0, bstartCap=1"));
  EXPECT_TRUE(lines.Has("[CMtMonitor::GrabPicCmd]emCodecType=2, emCodecIdx=3, hWnd=9"));
}

TEST(MonitorAlone, TheLogoListIsLoggedWhenAddingAndTheFlagGoesAloneWhenRemoving) {
  RecordingMonitor mon;
  LogLines lines;
  const TMtFullLogoParam_Api at[1] = {Logo("/tmp/none/l.bmp", 3)};
  // The array is handed over with a flag of 0. The message must carry the flag alone, and the log
  // still gives the number of logos but NULL in place of their contents.
  EXPECT_EQ(0u, mon.SetMobilAddLogoIntoEncStreamCmd(0, at, 1));
  ASSERT_EQ(1u, mon.posted.size());
  EXPECT_EQ((std::vector<std::string>{"Ev_MT_BLL_CodecSetMobilAddLogoIntoEncStream_Cmd", "TBOOL32{value: false}"}),
            mon.posted[0]);
  EXPECT_TRUE(lines.Has("[CMtMonitor::SetMobilAddLogoIntoEncStreamCmd] bAddIntoStream =0 ,LogoNumber = 1"));
  EXPECT_TRUE(lines.Has("bAddIntoStream = NULL"));
  // The same array with a flag of 1 now has its contents written to the log, as the two checks
  // below show.
  EXPECT_EQ(0u, mon.SetMobilAddLogoIntoEncStreamCmd(1, at, 1));
  EXPECT_TRUE(lines.Has("tRpMtFullLogoParam = fulllogoparam {"));
  EXPECT_TRUE(lines.Has("bmp_path: \"/tmp/none/l.bmp\""));
  // The empty command: no name, no bodies.
  EXPECT_EQ(0u, mon.PostEmptyCmd());
  EXPECT_EQ(std::vector<std::string>{""}, mon.posted.back());
}

// The real posting step runs here and gives 1 because no route was set, unlike the recording
// monitor, which reports 0.
TEST(MonitorAlone, WithoutARouteCommandsGiveOne) {
  StandaloneMonitor mon;
  EXPECT_EQ(1u, mon->PostEmptyCmd());
  EXPECT_EQ(1u, mon->GetVidCapDevListCmd());
  // Mode 10 gives 1 and not 10200005, so it passed the range check and failed later at posting.
  // Together with the refusals of 0 and 11 and the accepted 1, this pins both ends of the range.
  EXPECT_EQ(1u, mon->SetPIPReq(10));
}

// ---- Handlers ----------------------------------------------------------------------------

std::string Words(std::initializer_list<u32> words) {
  // Builds the expected payload as the raw memory of 32-bit words in the host's byte order.
  // Words({1, 2}) is eight bytes long, and a negative number is given by its bit pattern: -4 is
  // 0xFFFFFFFC.
  std::string s;
  for (u32 w : words) s.append(reinterpret_cast<const char*>(&w), 4);
  return s;
}

// One message given to a fresh monitor, with the event it should raise. Refused messages have 0 in
// the result, the event and the lengths.
struct HRow {
  const char* what;
  const char* name;
  std::function<void(Msg&)> fill;
  u32 handled;
  u32 event;  // 0: none
  // Byte lengths of the two payload parts. A first length of 0 also demands a null first pointer.
  u32 len1, len2;
  std::string data1;  // checked when not empty
};

TEST(MonitorHandlers, RaiseTheirEventsAndIgnoreMissingOrMistypedBodies) {
  // One receive status serves twice: as the right body for the receive notification, and as a
  // wrong type for the send notification, which must refuse it.
  mt::TMtAssRcvVidStatus rcv;
  rcv.add_ass_vid_rcv()->set_bactive(true);
  // Structure payloads have a fixed size whatever they hold: two send entries and one receive
  // entry both give 40 bytes. The saved picture varies instead, with three words and 20 characters
  // making 32.
  const std::vector<HRow> kRows = {
      {"send status", "Ev_MT_BLL_Conf_AssSndSream_Status_Ntf", [](Msg& m) { m.Add(AssList(2)); }, 1, 2039, 40, 0,
       ""},
      {"send status mistyped", "Ev_MT_BLL_Conf_AssSndSream_Status_Ntf", [rcv](Msg& m) { m.Add(rcv); }, 0, 0, 0, 0, ""},
      {"receive status", "Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf", [rcv](Msg& m) { m.Add(rcv); }, 1, 2041, 40, 0, ""},
      {"receive status missing", "Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf", [](Msg&) {}, 0, 0, 0, 0, ""},
      {"monitor parameters", "Ev_MT_BLL_CodecMonitorParam_Ntf", [](Msg& m) { FillParam(m, 5, 1); }, 1, 2150,
       sizeof(TMtMonitorParam_Api), 0, ""},
      {"monitor parameters with text", "Ev_MT_BLL_CodecMonitorParam_Ntf",
       [](Msg& m) {
         // The fifth body is text here rather than bytes, and the message is still accepted.
         m.Add(U32(1)).Add(U32(2)).Add(U8(3)).Add(U8(4)).Add(Str("t")).Add(Bool(false)).Add(U32(6)).Add(U32(7));
       },
       1, 2150, sizeof(TMtMonitorParam_Api), 0, ""},
      {"monitor parameters, seven bodies", "Ev_MT_BLL_CodecMonitorParam_Ntf",
       [](Msg& m) { m.Add(U32(1)).Add(U32(2)).Add(U8(3)).Add(U8(4)).Add(Bytes("x")).Add(Bool(false)).Add(U32(6)); }, 0,
       0, 0, 0, ""},
      {"monitor parameters, flag mistyped", "Ev_MT_BLL_CodecMonitorParam_Ntf",
       [](Msg& m) {
         // Eight bodies are present but the sixth is a number where the flag belongs. One wrong
         // type is enough to refuse the whole message, without a partly filled record being
         // stored.
         m.Add(U32(1)).Add(U32(2)).Add(U8(3)).Add(U8(4)).Add(Bytes("x")).Add(U32(1)).Add(U32(6)).Add(U32(7));
       },
       0, 0, 0, 0, ""},
      {"lost packets", "Ev_MT_BLL_CodecLostPack_Ntf", [](Msg& m) { m.Add(Bool(true)); }, 1, 2151, 4, 0, Words({1})},
      {"lost packets mistyped", "Ev_MT_BLL_CodecLostPack_Ntf", [](Msg& m) { m.Add(Str("1")); }, 0, 0, 0, 0, ""},
      {"device list", "Ev_MT_BLL_CodecVidCapDevList_Ntf", [](Msg& m) { m.Add(Devs(2)); }, 1, 2152,
       sizeof(TDevInfoList_Api), 0, ""},
      {"device list mistyped", "Ev_MT_BLL_CodecVidCapDevList_Ntf", [](Msg& m) { m.Add(Devs(1).dev_list(0)); }, 0, 0, 0,
       0, ""},
      {"current device", "Ev_MT_BLL_CodecCurVidCapDev_Ntf", [](Msg& m) { m.Add(Devs(1).dev_list(0)); }, 1, 2153,
       sizeof(TDevInfo_Api), 0, ""},
      {"codec event", "Ev_MT_BLL_CodecEvent_Ntf", [](Msg& m) { m.Add(S32(-4)); }, 1, 2175, 4, 0,
       Words({0xFFFFFFFCu})},
      {"codec event mistyped", "Ev_MT_BLL_CodecEvent_Ntf", [](Msg& m) { m.Add(Bool(true)); }, 0, 0, 0, 0, ""},
      {"device change", "Ev_MT_BLL_CodecVidCapDevChange_Ntf", [](Msg& m) { m.Add(Devs(1)).Add(Devs(3)); }, 1, 2177,
       sizeof(TDevInfoList_Api), sizeof(TDevInfoList_Api), ""},
      {"device change with one list", "Ev_MT_BLL_CodecVidCapDevChange_Ntf", [](Msg& m) { m.Add(Devs(1)); }, 0, 0, 0, 0,
       ""},
      {"saved picture", "Ev_MT_BLL_CodecSavePic_Ntf",
       [](Msg& m) { m.Add(U32(1)).Add(U32(2)).Add(S32(3)).Add(Str(std::string(20, 'p'))); }, 1, 2181, 32, 0,
       Words({1, 2, 3}) + std::string(20, 'p')},
      {"saved picture without body 1", "Ev_MT_BLL_CodecSavePic_Ntf", [](Msg& m) { m.Add(U32(1)); }, 0, 0, 0, 0, ""},
      {"disk alarm", "Ev_MT_BLL_CodecRecDiskAlarm_Ntf", [](Msg& m) { m.Add(U32(2)); }, 1, 2186, 4, 0, Words({2})},
      {"capture failed", "Ev_MT_BLL_CodecStartVidCapFailed_Ntf", [](Msg& m) { m.Add(Str("why")).Add(U32(3)); }, 1, 2189,
       0, 0, ""},
      {"capture failed without bodies", "Ev_MT_BLL_CodecStartVidCapFailed_Ntf", [](Msg&) {}, 1, 2189, 0, 0, ""},
      {"view selected", "Ev_MT_BLL_CodecSelectLocalVideoView_Ntf", [](Msg& m) { m.Add(U32(1)); }, 1, 2187, 4, 0,
       Words({1})},
      {"view answer", "Ev_MT_BLL_CodecGetLocalVideoView_Rsp", [](Msg& m) { m.Add(U32(2)); }, 1, 2188, 4, 0, Words({2})},
      {"picture in picture", "Ev_MT_BLL_CodecPIPState_Ntf", [](Msg& m) { m.Add(U32(3)); }, 1, 2180, 4, 0, Words({3})},
      {"picture in picture query", "Ev_MT_BLL_CodecQueryPIP_Rsp", [](Msg& m) { m.Add(U32(4)); }, 1, 2179, 4, 0,
       Words({4})},
      {"picture in picture set", "Ev_MT_BLL_CodecSetPIP_Rsp", [](Msg& m) { m.Add(U32(5)); }, 1, 2178, 4, 0,
       Words({5})},
      {"picture in picture missing", "Ev_MT_BLL_CodecSetPIP_Rsp", [](Msg&) {}, 0, 0, 0, 0, ""},
      {"monitor picture", "Ev_MT_BLL_CodecMonitorPic_Ntf", [](Msg& m) { m.Add(S32(1)).Add(S32(-2)).Add(Bool(true)); }, 1,
       2211, 12, 0, Words({1, 0xFFFFFFFEu, 1})},
      {"monitor picture third a TU32", "Ev_MT_BLL_CodecMonitorPic_Ntf",
       [](Msg& m) { m.Add(S32(1)).Add(S32(2)).Add(U32(1)); }, 0, 0, 0, 0, ""},
      {"monitor picture status", "Ev_MT_BLL_CodecMonitorPicStatus_Rsp",
       [](Msg& m) { m.Add(S32(3)).Add(S32(4)).Add(Bool(false)); }, 1, 2212, 12, 0, Words({3, 4, 0})},
  };
  for (const HRow& r : kRows) {
    SCOPED_TRACE(r.what);
    // A new monitor for each row keeps cached state from leaking between rows, which the checks
    // for untouched caches below depend on.
    StandaloneMonitor mon;
    Observer::Clear();
    Msg m(r.name);
    r.fill(m);
    EXPECT_EQ(r.handled, mon.Handle(m));
    const std::vector<Event> all = Observer::All();
    // A refused message must leave no trace: no event, and the lost-packet state, the parameter
    // list and the device list all as they were after creation.
    if (r.event == 0) {
      EXPECT_TRUE(all.empty());
      EXPECT_EQ(0u, mon->GetLostPackState());
      EXPECT_TRUE(mon->GetMonitorParamList().empty());
      EXPECT_EQ(0, mon.Devices()->byDevListNum);
      continue;
    }
    // Fatal on purpose, since the lines below index the first event. It also rules out a handler
    // that notifies twice.
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(r.event, all[0].id);
    EXPECT_EQ(r.len1, all[0].len1);
    EXPECT_EQ(r.len2, all[0].len2);
    EXPECT_EQ(r.len1 == 0, all[0].null1);
    // Rows that leave the expected payload empty are compared by length alone. Their contents are
    // looked at in the tests that follow.
    if (!r.data1.empty()) {
      EXPECT_EQ(r.data1, all[0].data1);
    }
  }
}

// The cache is keyed: a known key is overwritten in its place and a new key is added at the end.
TEST(MonitorHandlers, ParametersKeepOneRecordPerKeyInTheOrderKeysCame) {
  StandaloneMonitor mon;
  for (u32 v : {1u, 2u, 3u}) {
    Msg m("Ev_MT_BLL_CodecMonitorParam_Ntf");
    // The values 1, 2, 3 go to keys 5, 7, 5. The third message replaces the value of key 5, so the
    // list ends as key 5 with 3 followed by key 7 with 2, and the order does not change.
    FillParam(m, v == 2 ? 7 : 5, v);
    EXPECT_EQ(1u, mon.Handle(m));
  }
  const std::vector<TMtMonitorParam_Api> list = mon->GetMonitorParamList();
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ(5u, list[0].dwKey);
  EXPECT_EQ(3u, list[0].dwValue);
  EXPECT_EQ(7u, list[1].dwKey);
  EXPECT_EQ(2u, list[1].dwValue);

  Observer::Clear();
  std::string bytes;
  // The data starts with a zero byte, so code that treated it as text would stop at once. Of the
  // 100 bytes, 64 must be kept and the stored length must say 64.
  for (int i = 0; i < 100; i++) bytes.push_back(static_cast<char>(i));
  Msg big("Ev_MT_BLL_CodecMonitorParam_Ntf");
  FillParam(big, 9, 4, bytes);
  EXPECT_EQ(1u, mon.Handle(big));
  const auto ev = Observer::Last(2150).As1<TMtMonitorParam_Api>();
  EXPECT_EQ(9u, ev.dwKey);
  EXPECT_EQ(3, ev.byFirst);
  EXPECT_EQ(4, ev.bySecond);
  EXPECT_EQ(64, ev.byLen);
  EXPECT_EQ(0, std::memcmp(bytes.data(), ev.abyData, 64));
  EXPECT_EQ(1, ev.bFlag);
  EXPECT_EQ(6u, ev.dwSixth);
  EXPECT_EQ(7u, ev.dwSeventh);
  // Keys 5 and 7 are still there and key 9 has joined them, so the record with the cut data was
  // cached as well as notified.
  EXPECT_EQ(3u, mon->GetMonitorParamList().size());
  // A second Init forgets the cache.
  mon->Init(nullptr);
  EXPECT_TRUE(mon->GetMonitorParamList().empty());
}

TEST(MonitorHandlers, TheDeviceListIsCutTo64AndAShorterListKeepsTheRest) {
  StandaloneMonitor mon;
  Observer::Clear();
  Msg big("Ev_MT_BLL_CodecVidCapDevList_Ntf");
  // Goes over both limits at once: 70 devices against 64 slots, and names of 80 characters of
  // which 64 are kept.
  big.Add(Devs(70, "c", 80));
  EXPECT_EQ(1u, mon.Handle(big));
  EXPECT_EQ(64, mon.Devices()->byDevListNum);
  // Reads the last slot, so the final entry is shown to be filled and its name still ends in a
  // terminator after 64 characters.
  EXPECT_EQ(64u, std::strlen(mon.Devices()->atDevList[63].achDevName));
  const Event e = Observer::Last(2152);
  ASSERT_EQ(sizeof(TDevInfoList_Api), e.data1.size());
  // The event payload is raw bytes, so the count is read at its offset in the structure. It must
  // match the cut count in the cache, not the 70 that were sent.
  EXPECT_EQ(64, static_cast<u8>(e.data1[offsetof(TDevInfoList_Api, byDevListNum)]));

  StandaloneMonitor mon2;
  Msg ten("Ev_MT_BLL_CodecVidCapDevList_Ntf");
  ten.Add(Devs(10, "t"));
  Msg three("Ev_MT_BLL_CodecVidCapDevList_Ntf");
  three.Add(Devs(3, "h"));
  mon2.Handle(ten);
  // Three names follow ten. Slots 0 to 2 now hold the new ones while slots 3 to 9 still hold "t3"
  // to "t9". Readers must go by the count of 3, because entries past it are old data and not
  // blank.
  mon2.Handle(three);
  const TDevInfoList_Api* d = mon2.Devices();
  EXPECT_EQ(3, d->byDevListNum);
  EXPECT_STREQ("h2", d->atDevList[2].achDevName);
  for (int i = 3; i < 10; i++) EXPECT_EQ("t" + std::to_string(i), d->atDevList[i].achDevName);
  // A change notification leaves the cached list alone.
  Msg change("Ev_MT_BLL_CodecVidCapDevChange_Ntf");
  change.Add(Devs(1, "n")).Add(Devs(2, "o"));
  EXPECT_EQ(1u, mon2.Handle(change));
  EXPECT_EQ(3, mon2.Devices()->byDevListNum);
  EXPECT_STREQ("h0", mon2.Devices()->atDevList[0].achDevName);
}

// The outgoing list has room for three entries, so the last two of five are dropped and the
// message still counts as handled.
TEST(MonitorHandlers, ADualStreamListOfFiveKeepsThree) {
  StandaloneMonitor mon;
  Observer::Clear();
  Msg m("Ev_MT_BLL_Conf_AssSndSream_Status_Ntf");
  m.Add(AssList(5));
  EXPECT_EQ(1u, mon.Handle(m));
  const auto t = Observer::Last(2039).As1<TMtAssVidStatusList_Api>();
  EXPECT_EQ(3, t.byAssVidStatusNum);
  // Entry 0 was sent as connected and entry 1 as idle, so the flags must read 1 and 0.
  EXPECT_EQ(1, t.atAssVidStatus[0].bChanConnected);
  EXPECT_EQ(0, t.atAssVidStatus[1].bChanConnected);
  EXPECT_EQ(1, t.atAssVidStatus[2].bActive);
}

TEST(MonitorHandlers, ASavedPictureTextThatDoesNotFitIsLeftOut) {
  StandaloneMonitor mon;
  Observer::Clear();
  Msg m("Ev_MT_BLL_CodecSavePic_Ntf");
  // The third body is made with U32 here and with S32 in the handler table, and both must yield
  // the word 3.
  m.Add(U32(1)).Add(U32(2)).Add(U32(3)).Add(Str(std::string(30000, 'z')));
  EXPECT_EQ(1u, mon.Handle(m));
  const Event e = Observer::Last(2181);
  // Text that is too long is dropped whole and not cut: the payload is the three words, 12 bytes,
  // and the event is still raised.
  EXPECT_EQ(12u, e.len1);
  EXPECT_EQ(Words({1, 2, 3}), e.data1);
  EXPECT_TRUE(e.null2);
}

TEST(MonitorHandlers, TheReceiveStatusLogsFirstAndUninitDropsTheHandlers) {
  StandaloneMonitor mon;
  LogLines lines;
  Msg m("Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf");
  // There is no body, so the message is refused with 0. The log line must appear all the same,
  // which fixes logging ahead of the body check.
  EXPECT_EQ(0u, mon.Handle(m));
  EXPECT_TRUE(lines.Has("[CMtMonitor::OnMtAssRcvStreamState_Ntf] ......."));
  Msg lost("Ev_MT_BLL_CodecLostPack_Ntf");
  lost.Add(Bool(true));
  EXPECT_EQ(1u, mon.Handle(lost));
  mon->Uninit();
  Msg again("Ev_MT_BLL_CodecLostPack_Ntf");
  again.Add(Bool(false));
  EXPECT_EQ(0u, mon.Handle(again));
  // The state still reads 1 from the earlier message. After Uninit the second message finds no
  // handler, so its false is not stored, and Uninit itself does not reset the value.
  EXPECT_EQ(1u, mon->GetLostPackState());
}

// ---- Entry points and delivery -----------------------------------------------------------

TEST_F(MonitorTest, EntryPointsAnswerOneForASessionWithoutFunctionSetAndLeaveTheCell) {
  // Session 2 has no function set in this fixture, so each command answers 1 before anything is
  // sent.
  for (const CmdRow& r : CmdRows()) EXPECT_EQ(1u, r.call(2)) << r.name;
  // 9 is a marker. It must survive the failed call for session 2 and be replaced by 0 in the
  // successful call for session 1.
  u32 cell = 9;
  EXPECT_EQ(1u, VtxMt_GetLostPackState(&cell, 2));
  EXPECT_EQ(9u, cell);
  EXPECT_EQ(0u, VtxMt_GetLostPackState(&cell, 1));
  EXPECT_EQ(0u, cell);
  EXPECT_EQ(10200003u, VtxMt_GetLostPackState(nullptr, 1));
  std::unique_ptr<TDevInfoList_Api> out(new TDevInfoList_Api());
  // The count of 7 plays the same part for the device list: it is kept on failure and overwritten
  // with 0 on success.
  out->byDevListNum = 7;
  EXPECT_EQ(1u, VtxMt_GetVidCapDevList(out.get(), 2));
  EXPECT_EQ(7, out->byDevListNum);
  EXPECT_EQ(0u, VtxMt_GetVidCapDevList(out.get(), 1));
  EXPECT_EQ(0, out->byDevListNum);
  // Waits for late messages before concluding that none of the commands was posted.
  service().Settle();
  for (const CmdRow& r : CmdRows()) EXPECT_EQ(0u, service().Count(r.name)) << r.name;
}

TEST_F(MonitorTest, BroadcastsWithoutSessionReachTheMonitorAndTheDualStreamStatusBothObjects) {
  // Names the monitor registers join the session's subscription.
  for (const char* n : {"Ev_MT_BLL_CodecRecDiskAlarm_Ntf", "Ev_MT_BLL_CodecPIPState_Ntf"})
    EXPECT_EQ(1u, disptest::Subscribers(n).size()) << n;
  Observer::Clear();
  Msg alarm("Ev_MT_BLL_CodecRecDiskAlarm_Ntf");
  alarm.Add(U32(2));
  ToApi(alarm);  // a broadcast name: no session string
  Msg pip("Ev_MT_BLL_CodecPIPState_Ntf");
  pip.Add(U32(6));
  ToApi(pip);
  ASSERT_TRUE(Observer::Wait(2186));
  ASSERT_TRUE(Observer::Wait(2180));
  // The message named no session, yet the event must carry session 1, so the number comes from the
  // receiving side.
  EXPECT_EQ(1u, Observer::Last(2186).session);
  EXPECT_EQ(6u, Observer::Last(2180).As1<u32>());
  // The status addressed to session 1 reaches its conference and its monitor.
  Msg st("Ev_MT_BLL_Conf_AssSndSream_Status_Ntf");
  st.Add(AssList(1));
  (*st).SetSessionId(apitest::ApiSession(1));
  Notify(st);
  // Two events are awaited because the conference and the monitor each raise 2039 for the same
  // message.
  ASSERT_TRUE(Observer::Wait(2039, 2));
  TMtAssVidStatusList_Api conf{};
  // Asks the conference's own cache, which shows that it took the status too and that the two
  // events did not both come from the monitor.
  Conf()->GetAssSndStreamStatus(&conf);
  EXPECT_EQ(1, conf.byAssVidStatusNum);
  // Through the bus the device list fills the getter.
  Msg devs("Ev_MT_BLL_CodecVidCapDevList_Ntf");
  devs.Add(Devs(70));
  ToApi(devs);
  std::unique_ptr<TDevInfoList_Api> out(new TDevInfoList_Api());
  EXPECT_EQ(0u, VtxMt_GetVidCapDevList(out.get(), 1));
  // The limit of 64 holds on this path as well, for the 70 devices sent through the bus.
  EXPECT_EQ(64, out->byDevListNum);
}

TEST_F(MonitorTest, ABroadcastReachesEverySessionAndAnAddressedStatusItsOwnOnly) {
  // A second function set, as the module makes one for each session the base
  // opens; its objects answer on instance 2 of the API application.
  ASSERT_EQ(0u, VtxMt_VCSessionCreateHook(2));
  // Both sets are taken with a reference, and both are released below once the route and the
  // subscription are done.
  IMtFSet* one = MtVcTakeSessionFSet(1);
  IMtFSet* two = MtVcTakeSessionFSet(2);
  ASSERT_NE(nullptr, one);
  ASSERT_NE(nullptr, two);
  // The base has no session 2 to take the route from: it is session 1's, on instance 2.
  ASSERT_EQ(0u, VtxMt_VCSetRouteInfo(one->GetRouteValue(), MAKEIID(MT_API_APPID, 2), one->GetDstNode(),
                                     one->GetDstIID(), 2));
  // The subscription list is built after the route is in place, so that session 2's own instance
  // is the one subscribed.
  two->BuildSubsMsgList();
  one->Release();
  two->Release();
  // Posting before both subscribers are known would let the broadcast miss session 2, so the test
  // waits for the count of two.
  ASSERT_TRUE(disptest::WaitSubscribers("Ev_MT_BLL_CodecRecDiskAlarm_Ntf", 2));
  Observer::Clear();
  for (const char* n : {"Ev_MT_BLL_CodecRecDiskAlarm_Ntf", "Ev_MT_BLL_CodecPIPState_Ntf",
                        "Ev_MT_BLL_DeviceDMicUpgrade_Ntf"}) {
    Msg m(n);
    // One message shape serves all three names. The handler table shows that the disk alarm and
    // the picture state need just the number, so the extra flag does no harm to them.
    m.Add(U32(1)).Add(Bool(true));
    ASSERT_EQ(0u, service().Post(m));
  }
  for (u32 ev : {2186u, 2180u, 2182u}) {
    ASSERT_TRUE(Observer::Wait(ev, 2)) << ev;
    std::set<u32> sessions;
    // Collecting the sessions in a set exposes a wrong pair: two events from session 1 give {1},
    // not {1, 2}, even though the wait for two events succeeded.
    for (const Event& e : Observer::All())
      if (e.id == ev) sessions.insert(e.session);
    EXPECT_EQ((std::set<u32>{1, 2}), sessions) << ev;
  }
  // The dual-stream status handed to session 1 (as its instance of the API
  // application hands it on) reaches that session's conference and monitor,
  // and nothing of session 2.
  Observer::Clear();
  Msg st("Ev_MT_BLL_Conf_AssSndSream_Status_Ntf");
  st.Add(AssList(2));
  {
    // The message is handed in directly and not through the bus, so the API lock is taken here.
    // The block releases it before the events are examined.
    CMtApiLockGuard cLock;
    EXPECT_EQ(0u, VtxMt_VCHandleMsg(st.get(), 0, 0, 1));
  }
  const std::vector<Event> all = Observer::All();
  // An exact count, so an event from session 2 would show up as a third one.
  ASSERT_EQ(2u, all.size());
  for (const Event& e : all) {
    EXPECT_EQ(2039u, e.id);
    EXPECT_EQ(1u, e.session);
    EXPECT_EQ(2, e.As1<TMtAssVidStatusList_Api>().byAssVidStatusNum);
  }
  TMtAssVidStatusList_Api conf{};
  Conf()->GetAssSndStreamStatus(&conf);
  EXPECT_EQ(2, conf.byAssVidStatusNum);
  // Removes the function set made by the hook at the start, so session 2 does not stay behind
  // after this test.
  EXPECT_EQ(0u, VtxMt_VCSessionDestroyHook(2));
}

// Builds on the plain session fixture instead of VcSessionTest, so the module has not been created
// when the entry points are called. The first assertion below confirms that starting point.
class MonitorBeforeCreateTest : public apitest::SessionTest {};

TEST_F(MonitorBeforeCreateTest, EveryEntryPointGivesOne) {
  ASSERT_FALSE(VtxMt_VCIsCreated());
  for (const CmdRow& r : CmdRows()) EXPECT_EQ(1u, r.call(1)) << r.name;
  // The marker 4 must still be there after the call, so a failed getter leaves the caller's
  // variable alone in this state too.
  u32 cell = 4;
  EXPECT_EQ(1u, VtxMt_GetLostPackState(&cell, 1));
  EXPECT_EQ(4u, cell);
}

}  // namespace monitor
}  // namespace vctest
