// The camera object: the factory and the queries of a function set, the
// commands' envelopes, the handlers' events and cache, and the entry points.
#include <cstring>
#include <functional>

#include "mtcamera.h"
#include "structdevice.pb.h"
#include "structmp.pb.h"
#include "vc_test_util.h"

namespace vctest {
namespace {

// Writes the bytes in storage order, high half first: 0xc5 gives index 12 and then 5, so "c5". No
// field of the id is reordered for reading.
std::string CamHex(const TMtApiGuid& g) {
  static const char* k = "0123456789abcdef";
  std::string s;
  for (u8 b : g.abyData) {
    s += k[b >> 4];
    s += k[b & 15];
  }
  return s;
}

// A camera straight from the factory with the recording observer.
class StandaloneCamera {
 public:
  StandaloneCamera() {
    // The checks here are EXPECT because gtest's ASSERT returns from the function, which a
    // constructor does not allow. The camera gets a notify callback but no route: its handlers can
    // raise events, while commands that need posting give 1.
    IMtApiIF* p = nullptr;
    EXPECT_EQ(0u, MtVcCreateObject(MtVcClsId(emMtVcCls_Camera), &p, 0));
    cam_ = dynamic_cast<CMtCamera*>(p);
    if (cam_ != nullptr) cam_->SetNotifyCallback(&Observer::Callback);
  }
  ~StandaloneCamera() {
    // Gives back the reference received from the factory; the wrapper is the only owner in these
    // tests.
    if (cam_ != nullptr) cam_->Release();
  }
  CMtCamera* operator->() { return cam_; }
  // Feeds a message straight to the handlers without the bus, so the event has been raised by the
  // time it returns. The result is 1 for a message that was handled and 0 for one that was
  // ignored.
  u32 Handle(Msg& m) { return cam_->HandleMsg(m.get(), 0, 0); }

 private:
  CMtCamera* cam_ = nullptr;
};

// ---- Factory and queries -----------------------------------------------------------------

TEST(CameraIds, AreStoredInTheMemoryLayoutOfTheirText) {
  // Pins the stored bytes themselves. Ids built in a different byte order would still equal each
  // other inside the program, so a comparison of two ids would not reveal the change.
  EXPECT_EQ("c5ced8d7e70b7448bb374683e92d2a9c", CamHex(MtVcClsId(emMtVcCls_Camera)));
  EXPECT_EQ("659b83a833e35f4595f30ed99f7392d9", CamHex(MtVcIID(emMtVcCls_Camera)));
}

TEST_F(VcSessionTest, AFunctionSetAnswersEachInterfaceOfItsObjects) {
  IMtFSet* fset = MtVcTakeSessionFSet(1);
  ASSERT_NE(nullptr, fset);
  const std::vector<IMtFSet::TMtObjEntry>& table = fset->GetObjTable();
  // The position in the table is part of what is checked, and the cases below depend on it:
  // table[1] is used as the camera and table[3] as audio.
  const EmMtVcClass kOrder[] = {emMtVcCls_Conf,       emMtVcCls_Camera, emMtVcCls_Monitor, emMtVcCls_Audio,
                                emMtVcCls_RemoteCtrl, emMtVcCls_Vod,    emMtVcCls_MC,      emMtVcCls_SnapShot};
  // Fatal, because the loop and the cases index the table up to 7.
  ASSERT_EQ(8u, table.size());
  for (size_t i = 0; i < 8; i++) {
    EXPECT_TRUE(table[i].tClsId == MtVcClsId(kOrder[i])) << i;
    EXPECT_TRUE(table[i].tIID == MtVcIID(kOrder[i])) << i;
  }
  struct C {
    const char* what;
    TMtApiGuid iid;
    IMtApiIF* expect;  // null: refused with 1
  };
  const TMtApiGuid kOther = mtvcid::FromText("00000000-0000-0000-0000-000000000001");
  // The generic interface is expected from table[0], the conference object, and the function set
  // answers for its own id with itself.
  const C kCases[] = {
      {"conference", MtVcIID(emMtVcCls_Conf), table[0].pcObj},
      {"camera", MtVcIID(emMtVcCls_Camera), table[1].pcObj},
      {"monitor", MtVcIID(emMtVcCls_Monitor), table[2].pcObj},
      {"audio", MtVcIID(emMtVcCls_Audio), table[3].pcObj},
      {"remote control", MtVcIID(emMtVcCls_RemoteCtrl), table[4].pcObj},
      {"video on demand", MtVcIID(emMtVcCls_Vod), table[5].pcObj},
      {"multipoint control", MtVcIID(emMtVcCls_MC), table[6].pcObj},
      {"snapshot", MtVcIID(emMtVcCls_SnapShot), table[7].pcObj},
      {"generic", mtvcid::FromText("28175898-4447-4453-8259-1e22ef9e8832"), table[0].pcObj},
      {"function set", MtVcIID(emMtVcCls_FSet), fset},
      {"unknown", kOther, nullptr},
  };
  for (const C& c : kCases) {
    SCOPED_TRACE(c.what);
    // Only the unknown id may expect null. An empty table entry would otherwise look like an
    // expected refusal and hide a missing object.
    ASSERT_TRUE(c.expect != nullptr || std::string(c.what) == "unknown");
    // Starts as a non-null junk value, so the null seen after a refusal must have been written by
    // the query.
    IMtApiIF* out = reinterpret_cast<IMtApiIF*>(0x1);
    const s32 before = c.expect != nullptr ? c.expect->GetRefCount() : 0;
    const u32 r = fset->QueryInterface(c.iid, &out, 0);
    if (c.expect == nullptr) {
      EXPECT_EQ(1u, r);
      EXPECT_EQ(nullptr, out);
      continue;
    }
    EXPECT_EQ(0u, r);
    EXPECT_EQ(c.expect, out);
    // A successful query hands the caller one reference, hence the count rises by one, and the
    // Release that follows returns it so the next row starts level. Conference and generic share
    // one object, which makes this balance matter.
    EXPECT_EQ(before + 1, c.expect->GetRefCount());
    out->Release();
  }
  ASSERT_NE(nullptr, table[1].pcObj);
  EXPECT_NE(nullptr, dynamic_cast<CMtCamera*>(table[1].pcObj));
  EXPECT_NE(nullptr, table[3].pcObj);
  fset->Release();
}

// ---- Commands ----------------------------------------------------------------------------

struct CamCmdRow {
  const char* name;
  // Null for a method without a flat entry point; the test then calls the camera object itself.
  std::function<u32(u32)> call;
  std::vector<std::string> bodies;  // "Type{text}" in order
};

// Uses the message name without its package. A field that was set prints even when it is 0, as in
// "TU32{value: 0}", while a body whose field was never set prints as "TS32{}"; the rows rely on
// that difference.
std::string CamShow(const google::protobuf::Message& m) {
  return m.GetDescriptor()->name() + "{" + m.ShortDebugString() + "}";
}

TMtId_Api CamApiId(u32 mcu, u32 ter) {
  TMtId_Api t{};
  t.dwMcuId = mcu;
  t.dwTerId = ter;
  return t;
}

const std::vector<CamCmdRow>& CamCmdRows() {
  // Static storage lets the lambdas below take its address without capturing it, and keeps it
  // alive as long as the table.
  static const TMtId_Api kTer = CamApiId(3, 9);
  // The inputs are chosen to show conversions: a flag of 7 arrives as true, 0x1F as 31, and a null
  // terminal id as a TMtId with both numbers 0. The far-end preset takes no index, yet its first
  // body is still present, as an empty TS32, so the bodies after it keep their positions.
  static const std::vector<CamCmdRow> s_rows = {
      {"Ev_MT_BLL_DeviceCameraSelect_Cmd", nullptr, {"TU32{value: 6}", "TU8{value: 2}"}},
      {"Ev_MT_BLL_DeviceCameraPreset_Req", [](u32 s) { return VtxMt_CameraPresetReq(2, 7, 0x1F, s); },
       {"TU32{value: 2}", "TBOOL32{value: true}", "TU8{value: 31}"}},
      {"Ev_MT_BLL_DeviceCameraPantilt_Cmd", [](u32 s) { return VtxMt_CameraPantiltCmd(1, -3, 4, s); },
       {"TU32{value: 1}", "TS32{value: -3}", "TS32{value: 4}"}},
      {"Ev_MT_BLL_DeviceCameraFocus_Cmd", [](u32 s) { return VtxMt_CameraFocusCmd(1, 0, 2, s); },
       {"TU32{value: 1}", "TBOOL32{value: false}", "TS32{value: 2}"}},
      {"Ev_MT_BLL_DeviceCameraAutoFocus_Cmd", [](u32 s) { return VtxMt_CameraAutoFocusCmd(5, s); },
       {"TU32{value: 5}"}},
      {"Ev_MT_BLL_DeviceCameraZoom_Cmd", [](u32 s) { return VtxMt_CameraZoomCmd(1, 7, -1, s); },
       {"TU32{value: 1}", "TBOOL32{value: true}", "TS32{value: -1}"}},
      {"Ev_MT_BLL_DeviceCameraBright_Cmd", [](u32 s) { return VtxMt_CameraBrightCmd(1, 1, 6, s); },
       {"TU32{value: 1}", "TBOOL32{value: true}", "TS32{value: 6}"}},
      {"Ev_MT_BLL_DeviceCameraBackLight_Cmd", [](u32 s) { return VtxMt_CameraBackLightCmd(2, 7, s); },
       {"TU32{value: 2}", "TBOOL32{value: true}"}},
      {"Ev_MT_BLL_DeviceCameraUpgrade_Cmd",
       [](u32 s) {
         // Zeroed first, so the file name is terminated and no field is left undefined. The
         // numeric camera type 1 must come out as the enumerator emEUC140 and the action 1 as
         // true.
         TMTCameraUpgrade_Api t{};
         t.emCameraType = 1;
         t.bAction = 1;
         std::strcpy(t.achFileName, "/media/usb/cam.bin");
         return VtxMt_CameraUpgradeCmd(4, &t, s);
       },
       {"TU32{value: 4}", "TMTCameraUpgrade{camera_type: emEUC140 action: true file_name: \"/media/usb/cam.bin\"}"}},
      {"Ev_MT_BLL_DeviceCameraVersion_Req", [](u32 s) { return VtxMt_CameraVersionReq(3, s); }, {"TU32{value: 3}"}},
      {"Ev_MT_BLL_Conf_FeccCameraFocus_Cmd", [](u32 s) { return VtxMt_FeccCameraFocusCmd(2, 7, 1, &kTer, s); },
       {"TS32{value: 2}", "TMtId{mcu_id: 3 ter_id: 9}", "TBOOL32{value: true}", "TU32{value: 1}"}},
      {"Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd", [](u32 s) { return VtxMt_FeccCameraAutoFocusCmd(1, nullptr, s); },
       {"TS32{value: 1}", "TMtId{mcu_id: 0 ter_id: 0}"}},
      {"Ev_MT_BLL_Conf_FeccCameraZoom_Cmd", [](u32 s) { return VtxMt_FeccCameraZoomCmd(3, 0, 2, &kTer, s); },
       {"TS32{value: 3}", "TMtId{mcu_id: 3 ter_id: 9}", "TBOOL32{value: false}", "TU32{value: 2}"}},
      {"Ev_MT_BLL_Conf_FeccCameraBright_Cmd", [](u32 s) { return VtxMt_FeccCameraBrightCmd(1, 1, 0, &kTer, s); },
       {"TS32{value: 1}", "TMtId{mcu_id: 3 ter_id: 9}", "TBOOL32{value: true}", "TU32{value: 0}"}},
      {"Ev_MT_BLL_Conf_FeccCameraPreset_Cmd", [](u32 s) { return VtxMt_FeccCameraPresetCmd(1, 12, &kTer, s); },
       {"TS32{}", "TMtId{mcu_id: 3 ter_id: 9}", "TBOOL32{value: true}", "TU8{value: 12}"}},
      {"Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd", [](u32 s) { return VtxMt_FeccCameraPantiltCmd(2, 8, 1, &kTer, s); },
       {"TS32{value: 2}", "TMtId{mcu_id: 3 ter_id: 9}", "TU32{value: 8}", "TU32{value: 1}"}},
      {"Ev_MT_BLL_Conf_FeccVideoSourceSel_Cmd", [](u32 s) { return VtxMt_FeccVideoSourceSelCmd(1, 4, nullptr, s); },
       {"TS32{value: 1}", "TMtId{mcu_id: 0 ter_id: 0}", "TU8{value: 4}"}},
      {"Ev_MT_BLL_DeviceGetCameraTypeCapset_Req", [](u32 s) { return VtxMt_GetCameraTypeCapsetReq(s); }, {}},
      {"Ev_MT_BLL_CodecSetCameraParam_Cmd",
       [](u32 s) {
         TImageParam_Api t{};
         // 5 is sent as emBright; the next value, 6, is used below as one that is refused.
         t.emImgParamType = 5;
         t.dwVal = 40;
         t.bIsAuto = 1;
         return VtxMt_CodecSetCameraParamCmd(&t, s);
       },
       {"TImageParam{img_param_type: emBright val: 40 is_auto: true}"}},
      {"Ev_MT_BLL_CodecGetCameraParam_Req", [](u32 s) { return VtxMt_CodecGetCameraParamReq(2, s); },
       {"TS32{value: 2}"}},
      {"Ev_MT_BLL_CodecGetDefaultCameraParam_Req", [](u32 s) { return VtxMt_CodecGetDefaultCameraParamReq(4, s); },
       {"TS32{value: 4}"}},
      {"Ev_MT_BLL_DeviceQueryCameraPresetPic_Req", [](u32 s) { return VtxMt_QueryCameraPresetPicReq(1, s); },
       {"TU32{value: 1}"}},
      {"Ev_MT_BLL_DeviceCameraCtrlSite_Cmd", [](u32 s) { return VtxMt_SetCameraSite(2, s); }, {"TU32{value: 2}"}},
  };
  return s_rows;
}

class CameraCmdsTest : public VcSessionTest {
 protected:
  void SetUp() override {
    VcSessionTest::SetUp();
    if (HasFatalFailure()) return;
    std::vector<std::string> names;
    for (const CamCmdRow& r : CamCmdRows()) names.push_back(r.name);
    // Subscribes to the names of all rows before any command runs, so a new row needs no further
    // set-up to be received.
    service().Subscribe(names);
  }
  static CMtCamera* Camera() {
    IMtFSet* pcFSet = MtVcTakeSessionFSet(1);
    if (pcFSet == nullptr) return nullptr;
    IMtApiIF* pcObj = pcFSet->FindObjectByIID(MtVcIID(emMtVcCls_Camera));
    // The set is released before the pointer is used, so the result is good only while the session
    // itself keeps its function set. Callers use it at once and do not release it. The cast gives
    // null if the entry is not a CMtCamera.
    pcFSet->Release();
    return dynamic_cast<CMtCamera*>(pcObj);
  }
};

TEST_F(CameraCmdsTest, EachCommandPostsItsNameAndBodiesInOrder) {
  for (const CamCmdRow& r : CamCmdRows()) {
    // The selection has no entry point: called on the object itself.
    const bool bSelect = !r.call;
    SCOPED_TRACE(r.name);
    // Drops what earlier rows left, so the count of one below speaks for this row alone.
    service().Clear();
    if (bSelect) {
      ASSERT_NE(nullptr, Camera());
      // The cast keeps the low byte: 0x102 becomes 2, which is the value the first row expects in
      // its TU8.
      EXPECT_EQ(0u, Camera()->CameraSelectCmd(6, static_cast<u8>(0x102)));
    } else {
      EXPECT_EQ(0u, r.call(1));
    }
    // A result of 0 only says that the message was posted; it reaches the service later, so the
    // test waits before it looks.
    ASSERT_TRUE(service().Wait(r.name));
    const std::vector<Got> got = service().Named(r.name);
    ASSERT_EQ(1u, got.size());
    std::vector<std::string> bodies;
    for (const auto& b : got[0].bodies) bodies.push_back(CamShow(*b));
    // Comparing the whole lists checks the number of bodies, their types, their values and their
    // order in one step.
    EXPECT_EQ(r.bodies, bodies);
  }
}

TEST_F(CameraCmdsTest, FarEndCommandsLogTheirValues) {
  LogLines lines;
  EXPECT_EQ(0u, VtxMt_FeccCameraFocusCmd(2, 1, 3, nullptr, 1));
  EXPECT_EQ(0u, VtxMt_FeccCameraPresetCmd(0, 9, nullptr, 1));
  EXPECT_EQ(0u, VtxMt_SetCameraSite(4, 1));
  // The text is matched as it is logged, uneven spaces included, so tidying the format string
  // breaks this line.
  EXPECT_TRUE(lines.Has("[CMtCamera::FeccCameraFocusCmd] emComIndex=2   bNearFocus =1, emAction=3"));
  EXPECT_TRUE(lines.Has("[CMtCamera::FeccCameraPresetCmd] byIndex=9"));
  EXPECT_TRUE(lines.Has("[CMtCamera::SetCameraSite] emSite=4"));
}

TEST_F(CameraCmdsTest, BadRecordsAreRefusedAndNothingIsPosted) {
  TMTCameraUpgrade_Api tUp{};
  // Two kinds of bad input have two codes: a null record gives 10200003, and a record whose
  // enumerated value is not accepted, here 9999 for the camera type, gives 10200005.
  tUp.emCameraType = 9999;
  TImageParam_Api tImg{};
  tImg.emImgParamType = 6;
  EXPECT_EQ(10200003u, VtxMt_CameraUpgradeCmd(1, nullptr, 1));
  EXPECT_EQ(10200005u, VtxMt_CameraUpgradeCmd(1, &tUp, 1));
  EXPECT_EQ(10200003u, VtxMt_CodecSetCameraParamCmd(nullptr, 1));
  EXPECT_EQ(10200005u, VtxMt_CodecSetCameraParamCmd(&tImg, 1));
  // A count of zero proves something only after messages already on their way have had the chance
  // to arrive, so the service is settled first.
  service().Settle();
  EXPECT_EQ(0u, service().Count("Ev_MT_BLL_DeviceCameraUpgrade_Cmd"));
  EXPECT_EQ(0u, service().Count("Ev_MT_BLL_CodecSetCameraParam_Cmd"));
}

TEST(CameraAlone, TheSiteIsKeptEvenWithoutARouteAndStartsAtZero) {
  StandaloneCamera cam;
  EXPECT_EQ(0u, cam->GetCameraSite());
  TMTCameraTypeList_Api t;
  // Filled with 0xAB so that the zeros checked below must come from the getter and cannot be left
  // over from the caller's memory.
  std::memset(&t, 0xAB, sizeof t);
  cam->GetCameraTypeCapset(&t);
  EXPECT_EQ(0, t.byCameraTypeListNum);
  EXPECT_EQ(0, t.atCameraTypeList[0].achName[0]);
  // Without a route the command gives 1, but the camera has already taken the new site. A result
  // of 1 therefore does not mean that the kept site is unchanged.
  EXPECT_EQ(1u, cam->SetCameraSite(3));
  EXPECT_EQ(3u, cam->GetCameraSite());
}

// ---- Handlers ----------------------------------------------------------------------------

mt::TMTCameraTypeList CamTypes(int n, const std::string& prefix, size_t nameLen = 8) {
  mt::TMTCameraTypeList t;
  for (int i = 0; i < n; i++) {
    mt::TMTCameraTypeInfo* p = t.add_camera_type_list();
    std::string name = prefix + std::to_string(i);
    // Brings each name to exactly nameLen, padding or cutting: "a0" becomes "a0xxxxxx" at the
    // default 8, and a length of 80 makes names longer than the record's field.
    name.resize(nameLen, 'x');
    p->set_name(name);
    p->set_max_addr(static_cast<u32>(i));
    // Derived from the index, so a later check can tell which entry it sees: entry 63 must carry
    // 163.
    p->set_max_speed_level(static_cast<u32>(100 + i));
  }
  return t;
}

std::string CamBytes(std::initializer_list<u32> words, std::initializer_list<u8> tail = {}) {
  std::string s;
  // Appends each word in the machine's own byte order, which is how a payload copied from a struct
  // looks. The tail adds single bytes: {3, 1} with {0x34} makes the 9 bytes of the preset event.
  for (u32 w : words) s.append(reinterpret_cast<const char*>(&w), 4);
  for (u8 b : tail) s.push_back(static_cast<char>(b));
  return s;
}

struct CamHRow {
  const char* what;
  const char* name;
  std::function<void(Msg&)> fill;
  // The result HandleMsg must give. In these rows it is 1 together with one event, or 0 together
  // with none.
  u32 handled;
  u32 event;  // 0: none raised
  // The sizes of the event's two payload parts; 0 is for a part that is not sent.
  u32 len1, len2;
  std::string data1;  // checked when not empty
};

TEST(CameraHandlers, RaiseTheirEventsWithTheirPayloadsAndIgnoreMissingOrMistypedBodies) {
  mt::TImageParam tImg;
  // Set by enumerator here and expected as its number in the payload: emContrast appears as 2
  // below, and emSharpness as 4.
  tImg.set_img_param_type(mt::emContrast);
  tImg.set_val(12);
  tImg.set_is_auto(true);
  mt::TDefaultImageParam tDef;
  tDef.set_img_param_type(mt::emSharpness);
  tDef.set_min_val(1);
  tDef.set_max_val(9);
  tDef.set_def_val(5);
  tDef.set_step(2);
  // Each message with several bodies also appears with one missing or of the wrong type, which
  // must raise nothing. The payload sizes follow from the records: the upgrade is three words and
  // so 12 bytes, with the flag widened to a full word, and the version is 257 bytes of text with
  // the u32 in the second part.
  const std::vector<CamHRow> kRows = {
      {"upgrade", "Ev_MT_BLL_DeviceCameraUpgrade_Ntf", [](Msg& m) { m.Add(U32(1)).Add(U32(50)).Add(Bool(true)); },
       1, 2172, 12, 0, CamBytes({1, 50, 1})},
      {"upgrade without its third body",
       "Ev_MT_BLL_DeviceCameraUpgrade_Ntf", [](Msg& m) { m.Add(U32(1)).Add(U32(50)); }, 0, 0, 0, 0, ""},
      {"upgrade with a mistyped body",
       "Ev_MT_BLL_DeviceCameraUpgrade_Ntf", [](Msg& m) { m.Add(U32(1)).Add(Str("50")).Add(Bool(true)); },
       0, 0, 0, 0, ""},
      {"version", "Ev_MT_BLL_DeviceCameraVersion_Rsp", [](Msg& m) { m.Add(U32(2)).Add(Str("v1.2")); }, 1,
       2173, 257, 4, ""},
      {"version without text", "Ev_MT_BLL_DeviceCameraVersion_Rsp", [](Msg& m) { m.Add(U32(2)); }, 0, 0, 0,
       0, ""},
      {"capset reply", "Ev_MT_BLL_DeviceGetCameraTypeCapset_Rsp", [](Msg& m) { m.Add(CamTypes(2, "a")); }, 1,
       2190, sizeof(TMTCameraTypeList_Api), 0, ""},
      {"capset notification", "Ev_MT_BLL_DeviceCameraTypeCapset_Ntf", [](Msg& m) { m.Add(CamTypes(1, "b")); },
       1, 2191, sizeof(TMTCameraTypeList_Api), 0, ""},
      {"capset with a mistyped body", "Ev_MT_BLL_DeviceCameraTypeCapset_Ntf", [](Msg& m) { m.Add(U32(2)); },
       0, 0, 0, 0, ""},
      {"image parameter", "Ev_MT_BLL_CodecGetCameraParam_Rsp", [tImg](Msg& m) { m.Add(tImg); }, 1, 2194, 12,
       0, CamBytes({2, 12, 1})},
      {"default parameter", "Ev_MT_BLL_CodecGetDefaultCameraParam_Rsp", [tDef](Msg& m) { m.Add(tDef); }, 1,
       2195, 20, 0, CamBytes({4, 1, 9, 5, 2})},
      {"image parameter missing", "Ev_MT_BLL_CodecGetCameraParam_Rsp", [](Msg&) {}, 0, 0, 0, 0, ""},
      {"preset", "Ev_MT_BLL_DeviceCameraPreset_Rsp",
       [](Msg& m) {
         mt::TU8 t;
         // More than a byte on purpose: the event must carry only the low byte, 0x34, and the
         // record ends right after it, 4 + 4 + 1 = 9 bytes with no padding.
         t.set_value(0x1234);
         m.Add(U32(3)).Add(Bool(true)).Add(t);
       },
       1, 2196, 9, 0, CamBytes({3, 1}, {0x34})},
      {"preset with two bodies", "Ev_MT_BLL_DeviceCameraPreset_Rsp", [](Msg& m) { m.Add(U32(3)).Add(Bool(true)); },
       0, 0, 0, 0, ""},
      {"preset pictures", "Ev_MT_BLL_DeviceQueryCameraPresetPic_Rsp",
       [](Msg& m) {
         mt::TMTCameraPresetPicList t;
         t.add_pic_name("p1");
         m.Add(U32(7)).Add(t);
       },
       1, 2197, sizeof(TMTCameraPresetPicList_Api), 4, ""},
      {"site", "Ev_MT_BLL_DeviceCameraCtrlSite_Ntf", [](Msg& m) { m.Add(U32(2)); }, 1, 2204, 4, 0,
       CamBytes({2})},
      {"site mistyped", "Ev_MT_BLL_DeviceCameraCtrlSite_Ntf", [](Msg& m) { m.Add(S32(2)); }, 0, 0, 0, 0, ""},
  };
  for (const CamHRow& r : kRows) {
    SCOPED_TRACE(r.what);
    // A new camera for each row, so a site cached by one message cannot influence the check that
    // an ignored message leaves the site at 0.
    StandaloneCamera cam;
    Observer::Clear();
    Msg m(r.name);
    r.fill(m);
    EXPECT_EQ(r.handled, cam.Handle(m));
    const std::vector<Event> all = Observer::All();
    if (r.event == 0) {
      EXPECT_TRUE(all.empty());
      EXPECT_EQ(0u, cam->GetCameraSite());
      continue;
    }
    // Fatal because all[0] is read next; it also rejects a handler that raises its event twice.
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(r.event, all[0].id);
    EXPECT_EQ(r.len1, all[0].len1);
    EXPECT_EQ(r.len2, all[0].len2);
    if (!r.data1.empty()) {
      EXPECT_EQ(r.data1, all[0].data1);
    }
  }
}

TEST(CameraHandlers, TheCapabilitySetIsCutTo64AndAShorterListKeepsTheRest) {
  StandaloneCamera cam;
  Observer::Clear();
  Msg big("Ev_MT_BLL_DeviceCameraTypeCapset_Ntf");
  // Both limits are exceeded at once: 70 entries where 64 are kept, and names of 80 characters
  // where 64 are kept.
  big.Add(CamTypes(70, "c", 80));
  EXPECT_EQ(1u, cam.Handle(big));
  TMTCameraTypeList_Api t{};
  cam->GetCameraTypeCapset(&t);
  EXPECT_EQ(64, t.byCameraTypeListNum);
  // A length of exactly 64 shows that the field has room for the terminating NUL after the 64
  // characters.
  EXPECT_EQ(64u, std::strlen(t.atCameraTypeList[63].achName));
  EXPECT_EQ(163u, t.atCameraTypeList[63].dwMaxSpeedLevel);
  // The event is checked too, as it must carry the cut count of 64 and not the 70 that were
  // received.
  const auto ev = Observer::Last(2191).As1<TMTCameraTypeList_Api>();
  EXPECT_EQ(64, ev.byCameraTypeListNum);

  StandaloneCamera cam2;
  Msg five("Ev_MT_BLL_DeviceCameraTypeCapset_Ntf");
  five.Add(CamTypes(5, "f"));
  Msg two("Ev_MT_BLL_DeviceGetCameraTypeCapset_Rsp");
  two.Add(CamTypes(2, "t"));
  // The order matters: the longer list first, then the shorter one through the other message. Both
  // write the same cache, and the second replaces only entries 0 and 1, so entries 2 to 4 still
  // hold the "f" names. Readers must go by the count and not by the first empty name.
  cam2.Handle(five);
  cam2.Handle(two);
  cam2->GetCameraTypeCapset(&t);
  EXPECT_EQ(2, t.byCameraTypeListNum);
  EXPECT_STREQ("t0xxxxxx", t.atCameraTypeList[0].achName);
  for (int i = 2; i < 5; i++) {
    EXPECT_EQ("f" + std::to_string(i) + std::string(6, 'x'), t.atCameraTypeList[i].achName);
  }
  // The record t was full of "c" names from the first camera, so an empty name here shows that the
  // getter overwrites the whole record and not only the counted entries.
  EXPECT_EQ(0, t.atCameraTypeList[5].achName[0]);
}

TEST(CameraHandlers, LongTextsAreCutToTheirFields) {
  StandaloneCamera cam;
  Observer::Clear();
  Msg v("Ev_MT_BLL_DeviceCameraVersion_Rsp");
  v.Add(U32(9)).Add(Str(std::string(300, 'v')));
  EXPECT_EQ(1u, cam.Handle(v));
  const Event e = Observer::Last(2173);
  // 300 characters are cut to 256 and a NUL follows, which gives 257 bytes. Fatal, since the byte
  // at index 256 is read below.
  ASSERT_EQ(257u, e.data1.size());
  EXPECT_EQ(std::string(256, 'v'), std::string(e.data1.c_str()));
  EXPECT_EQ('\0', e.data1[256]);
  EXPECT_EQ(9u, e.As2<u32>());

  mt::TMTCameraPresetPicList pics;
  // Name 0 is too long for its field and the rest are numbered, so one message tests the cut of a
  // text and the cut of the list. With 128 names kept, the last must be "pic127".
  for (int i = 0; i < 200; i++) pics.add_pic_name(i == 0 ? std::string(80, 'n') : "pic" + std::to_string(i));
  Msg p("Ev_MT_BLL_DeviceQueryCameraPresetPic_Rsp");
  p.Add(U32(1)).Add(pics);
  EXPECT_EQ(1u, cam.Handle(p));
  const Event pe = Observer::Last(2197);
  std::unique_ptr<TMTCameraPresetPicList_Api> out(new TMTCameraPresetPicList_Api());
  // The size must match exactly before the copy below, which reads that many bytes. The copy
  // itself gives a properly aligned record, as the event keeps its payload as plain bytes in a
  // string.
  ASSERT_EQ(sizeof *out, pe.data1.size());
  std::memcpy(out.get(), pe.data1.data(), sizeof *out);
  EXPECT_EQ(128u, out->dwPicNameNum);
  EXPECT_EQ(std::string(64, 'n'), out->aachPicName[0]);
  EXPECT_STREQ("pic127", out->aachPicName[127]);
}

TEST(CameraHandlers, AfterUninitTheSiteNotificationChangesNothing) {
  StandaloneCamera cam;
  Msg m("Ev_MT_BLL_DeviceCameraCtrlSite_Ntf");
  m.Add(U32(5));
  EXPECT_EQ(1u, cam.Handle(m));
  EXPECT_EQ(5u, cam->GetCameraSite());
  // After this call the same notification is no longer handled: the result changes from 1 to 0,
  // and the cached site stays at 5, neither updated to 6 nor reset.
  cam->Uninit();
  Msg m2("Ev_MT_BLL_DeviceCameraCtrlSite_Ntf");
  m2.Add(U32(6));
  EXPECT_EQ(0u, cam.Handle(m2));
  EXPECT_EQ(5u, cam->GetCameraSite());
}

TEST_F(VcSessionTest, ACameraNotificationThroughTheBusReachesTheObserver) {
  Observer::Clear();
  Msg m("Ev_MT_BLL_DeviceCameraCtrlSite_Ntf");
  m.Add(U32(2));
  ToApi(m);
  // The message travels through the bus here, unlike in the handler tests above, so the event
  // comes later and has to be waited for. The site is read only after it.
  ASSERT_TRUE(Observer::Wait(2204));
  EXPECT_EQ(1u, Observer::Last(2204).session);
  // A value the camera is not given, so the 2 below must have been written by the entry point.
  u32 site = 99;
  EXPECT_EQ(0u, VtxMt_GetCameraSite(&site, 1));
  EXPECT_EQ(2u, site);
}

}  // namespace
}  // namespace vctest
