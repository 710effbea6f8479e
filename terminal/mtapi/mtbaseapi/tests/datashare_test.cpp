// The data share on the real platform, bus and data-share store: the row
// tables against hand-written rows, the getters' reads and fallbacks, every
// command caught on the bus, every notification from a scripted service,
// and the entry-point frame.
#include <set>
#include <sstream>

#include "api_test_util.h"
#include "../src/mtapiutil.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtdss/mtdss.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structdcs.pb.h"
#include "structim.pb.h"
#include "structnet.pb.h"

namespace apitest {
namespace {

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, ',')) out.push_back(item);
  return out;
}

// ---- Tables ------------------------------------------------------------------------------

TEST(DsTables, EntryPointsCountTheirFamiliesAndKeepHandWrittenRows) {
  u32 getters = 0, commands = 0, bridge = 0;
  std::set<std::string> names;
  for (u32 i = 0; i < MtDsEntryCount(); i++) {
    const TMtDsEntryRow* r = MtDsEntryAt(i);
    (r->emKind == emMtDsGetter ? getters : commands)++;
    bridge += r->bBridge ? 1 : 0;
    EXPECT_TRUE(names.insert(r->pchEntry).second) << r->pchEntry;
    if (r->emKind == emMtDsCommand) {
      EXPECT_EQ(0, strncmp(r->pchMsg, "Ev_MT_BLL_", 10)) << r->pchEntry;
      EXPECT_NE(nullptr, strstr(r->pchMsg, "_Cmd")) << r->pchEntry;
    }
  }
  EXPECT_EQ(340u, MtDsEntryCount());
  EXPECT_EQ(184u, getters);
  EXPECT_EQ(156u, commands);
  EXPECT_EQ(201u, bridge);
  EXPECT_EQ(nullptr, MtDsEntryAt(340));
  // Rows written by hand, one per shape.
  struct Golden {
    const char* entry;
    const char* msg;
    const char* bodies;
    BOOL32 bridge;
  };
  const Golden golden[] = {
      {"VtxMt_GetMTUCfg", "emMt_Cfg_MTU", "", 1},
      {"VtxMt_GetCodecVideoSrcCfg", "emMt_cfg_CodecVideoSrc", "", 1},
      {"VtxMt_GetDCSServerStateRt", "emMt_Rt_DCSSrvState", "", 0},
      {"VtxMt_SetHDGKCfgCmd", "Ev_MT_BLL_SetGKCfg_Cmd", "mt.TMtCSUAddr", 0},
      {"VtxMt_SetUdpTcpBasePortCfg", "Ev_MT_BLL_SetPortCfg_Cmd", "mt.TMTPortCfg", 1},
      {"VtxMt_HD_SetMicGainCfgCmd", "Ev_MT_BLL_HD_SetMicGainCfg_Cmd", "mt.TU32", 0},
      {"VtxMt_SetCommEnableCmd", "Ev_MT_BLL_SetCommEnable_Cmd", "mt.TU32,mt.TBOOL32", 1},
      {"VtxMt_SetLoginIMParamCfgCmd", "Ev_MT_BLL_SetLoginIMParamCfg_Cmd", "mt.TImUserLogin", 0},
      {"VtxMt_HD_SetMtcBannerInfoCfgCmd_2", "Ev_MT_BLL_HD_SetMtcBannerInfoCfg_Cmd", "mt.TMTBannerInfoList", 0},
  };
  for (const Golden& g : golden) {
    const TMtDsEntryRow* hit = nullptr;
    for (u32 i = 0; i < MtDsEntryCount(); i++)
      if (std::string(MtDsEntryAt(i)->pchEntry) == g.entry) hit = MtDsEntryAt(i);
    ASSERT_NE(nullptr, hit) << g.entry;
    EXPECT_STREQ(g.msg, hit->pchMsg) << g.entry;
    EXPECT_STREQ(g.bodies, hit->pchBodies) << g.entry;
    EXPECT_EQ(g.bridge, hit->bBridge) << g.entry;
  }
}

TEST(DsTables, NotificationsAndRequestsUseDisjointEventRanges) {
  ASSERT_EQ(177u, MtDsNtfCount());
  std::set<std::string> names;
  std::set<u32> ntfEvents;
  for (u32 i = 0; i < MtDsNtfCount(); i++) {
    const TMtDsNtfRow* r = MtDsNtfAt(i);
    EXPECT_TRUE(names.insert(r->pchName).second) << r->pchName;
    EXPECT_TRUE(ntfEvents.insert(r->dwEvent).second) << r->dwEvent;
    EXPECT_GE(r->dwEvent, 1050u);
    EXPECT_LE(r->dwEvent, 1480u);
  }
  ASSERT_EQ(185u, MtDsReqCount());
  std::set<u32> reqEvents;
  u32 bridge = 0;
  for (u32 i = 0; i < MtDsReqCount(); i++) {
    const TMtDsReqRow* r = MtDsReqAt(i);
    reqEvents.insert(r->dwEvent);
    bridge += r->bBridge ? 1 : 0;
    EXPECT_GE(r->dwEvent, 1052u);
    EXPECT_LE(r->dwEvent, 1483u);
    EXPECT_EQ(0u, ntfEvents.count(r->dwEvent)) << r->pchReq;
  }
  EXPECT_EQ(184u, reqEvents.size());
  EXPECT_EQ(107u, bridge);
  // Rows 85 and 106 send the same request and share their answer.
  EXPECT_STREQ("VtxMt_GetBandWidthRtReq", MtDsReqAt(84)->pchEntry);
  EXPECT_STREQ("VtxMt_GetBandWidthRtReq_2", MtDsReqAt(105)->pchEntry);
  EXPECT_STREQ(MtDsReqAt(84)->pchReq, MtDsReqAt(105)->pchReq);
  EXPECT_EQ(1225u, MtDsReqAt(105)->dwEvent);
  EXPECT_STREQ("Ev_MT_BLL_GetIPQoSCfg_Req", MtDsReqAt(0)->pchReq);
  EXPECT_EQ(1058u, MtDsReqAt(0)->dwEvent);
  EXPECT_STREQ("Ev_MT_BLL_GetDCSSrvStateRt_Req", MtDsReqAt(184)->pchReq);
  EXPECT_EQ(1481u, MtDsReqAt(184)->dwEvent);
  // Hand-written notification rows.
  EXPECT_STREQ("Ev_MT_BLL_SetIPQoSCfg_Ntf", MtDsNtfAt(0)->pchName);
  EXPECT_EQ(1057u, MtDsNtfAt(0)->dwEvent);
  EXPECT_STREQ("mt.TMTIPQoS", MtDsNtfAt(0)->pchBody);
  EXPECT_STREQ("Ev_MT_BLL_SetVidEncQcModeCfg_Ntf", MtDsNtfAt(176)->pchName);
  EXPECT_EQ(1480u, MtDsNtfAt(176)->dwEvent);
}

// ---- The fixture: a store on loopback and session 1 --------------------------------------

class DsTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    if (HasFatalFailure()) return;
    u16 port = 0;
    ASSERT_EQ(1, InitDSS(&port));
    InitDSSClient(port);
    MtDssSetDisabled(0);
  }
  void TearDown() override {
    MtDssSetDisabled(0);
    QuitDSS();
    SessionTest::TearDown();
  }
  void Store(const char* key, const google::protobuf::Message& m) { ASSERT_EQ(0, mtDscSetData(key, &m)); }
};

TEST_F(DsTest, ScalarGettersReadTheStoreAndFallBackWhenItIsOff) {
  mt::TU32 mtu;
  mtu.set_value(1500);
  Store("emMt_Cfg_MTU", mtu);
  u32 v = 0;
  EXPECT_EQ(0u, VtxMt_GetMTUCfg(&v, 1));
  EXPECT_EQ(1500u, v);
  mt::TBOOL32 t;
  t.set_value(true);
  Store("emMt_Cfg_Agc", t);
  BOOL32 b = 0;
  EXPECT_EQ(0u, VtxMt_GetAgcCfg(&b, 1));
  EXPECT_EQ(1, b);
  // Missing keys.
  EXPECT_EQ(0u, VtxMt_GetAudVolInCfg(&v, 1));
  EXPECT_EQ(16u, v);
  EXPECT_EQ(0u, VtxMt_GetCallInRingRt(&v, 1));
  EXPECT_EQ(0u, v);

  MtDssSetDisabled(1);
  struct Fallback {
    u32 (*get)(u32*, u32);
    u32 value;
  } fallbacks[] = {{&VtxMt_GetMTUCfg, 1024},          {&VtxMt_GetAudVolInCfg, 16},
                   {&VtxMt_GetAudVolOutCfg, 16},      {&VtxMt_GetKeepAliveItrvlCfg, 30},
                   {&VtxMt_GetCallRateLvCfg, 192},    {&VtxMt_GetDispModeCfg, 1},
                   {&VtxMt_GetSipConnectionCfg, 0},   {&VtxMt_GetCallProtocolCfg, 0}};
  for (const Fallback& f : fallbacks) {
    v = 77;
    EXPECT_EQ(0u, f.get(&v, 1));
    EXPECT_EQ(f.value, v);
  }
  b = 1;
  EXPECT_EQ(0u, VtxMt_GetAgcCfg(&b, 1));
  EXPECT_EQ(0, b);
  u16 w = 9;
  EXPECT_EQ(0u, VtxMt_GetH323CallingPortRt(&w, 1));
  EXPECT_EQ(0u, w);
}

TEST_F(DsTest, RecordGettersPresetWhatAFailedReadGives) {
  auto prs = std::make_unique<TPrsParam_Api>();
  EXPECT_EQ(0u, VtxMt_GetLostPktResendCfg(prs.get(), 1));
  EXPECT_EQ(0, prs->bEnable);
  EXPECT_EQ(40u, prs->dwFirstTimeSpan);
  EXPECT_EQ(2000u, prs->dwSecondTimeSpan);
  EXPECT_EQ(0u, prs->dwThirdTimeSpan);
  EXPECT_EQ(0u, prs->dwRejectTimeSpan);
  EXPECT_EQ(1000u, prs->dwSendBufTimeSpan);
  // An empty stored message: the message's own defaults.
  Store("emMt_Cfg_LostPktResend", mt::TPrsParam());
  EXPECT_EQ(0u, VtxMt_GetLostPktResendCfg(prs.get(), 1));
  EXPECT_EQ(40u, prs->dwFirstTimeSpan);
  EXPECT_EQ(80u, prs->dwSecondTimeSpan);
  EXPECT_EQ(160u, prs->dwThirdTimeSpan);
  EXPECT_EQ(200u, prs->dwRejectTimeSpan);
  EXPECT_EQ(1000u, prs->dwSendBufTimeSpan);

  TMTMcRSParam_Api mc;
  memset(&mc, 0xAB, sizeof(mc));
  EXPECT_EQ(0u, VtxMt_GetMCResendParamCfg(&mc, 1));
  EXPECT_EQ(40u, mc.dwFirstTimeSpan);
  EXPECT_EQ(2000u, mc.dwSecondTimeSpan);
  EXPECT_EQ(0u, mc.dwThirdTimeSpan);
  EXPECT_EQ(0u, mc.dwRejectTimeSpan);

  auto im = std::make_unique<TImUserLogin_Api>();
  EXPECT_EQ(0u, VtxMt_GetLoginIMParamCfg(im.get(), 1));
  EXPECT_EQ(1, im->bAudioCapability);
  EXPECT_EQ(1, im->bVideoCapability);
  EXPECT_EQ(1, im->bInstant);
  EXPECT_EQ(0, im->bUseSock5);
  mt::TImUserLogin stored;
  stored.set_no("im-7");
  stored.set_audiocapability(false);
  Store("emMt_Cfg_LoginIMParam", stored);
  EXPECT_EQ(0u, VtxMt_GetLoginIMParamCfg(im.get(), 1));
  EXPECT_STREQ("im-7", im->achNo);
  EXPECT_EQ(0, im->bAudioCapability);

  // The largest record is written straight into the caller's storage.
  auto matrix = std::make_unique<TMTAllVideoMatrixScheme_Api>();
  memset(matrix.get(), 0x5A, sizeof(*matrix));
  EXPECT_EQ(0u, VtxMt_GetVideoMatrixSchemeCfg(matrix.get(), 1));
  const auto* bytes = reinterpret_cast<const u8*>(matrix.get());
  EXPECT_EQ(sizeof(*matrix), static_cast<size_t>(std::count(bytes, bytes + sizeof(*matrix), 0)));
}

TEST_F(DsTest, GettersOfTheirOwnShape) {
  mt::TMtCsvAddr csv;
  csv.set_domain("csv.example");
  csv.set_ip(0x0100007f);
  csv.set_port(80);
  csv.set_tls_port(443);
  Store("emMt_Rt_Csv", csv);
  TNetAddr_Api addr;
  memset(&addr, 0x33, sizeof(addr));
  EXPECT_EQ(0u, VtxMt_GetCsvRt(&addr, 1));
  EXPECT_EQ(0, addr.emIpType);
  EXPECT_EQ(0x0100007fu, addr.dwIp);
  EXPECT_EQ(443u, addr.dwPort);
  EXPECT_STREQ("", addr.achIpV6);

  // The banner list: on failure the caller's record is left byte for byte.
  auto banner = std::make_unique<TMTBannerInfoList_Api>();
  memset(banner.get(), 0x6C, sizeof(*banner));
  EXPECT_EQ(1u, VtxMt_GetMtcBannerInfoCfg(banner.get(), 1));
  const auto* bb = reinterpret_cast<const u8*>(banner.get());
  EXPECT_EQ(sizeof(*banner), static_cast<size_t>(std::count(bb, bb + sizeof(*banner), 0x6C)));
  Store("emHD_Cfg_MtcBannerInfo", mt::TMTBannerInfoList());
  EXPECT_EQ(0u, VtxMt_GetMtcBannerInfoCfg(banner.get(), 1));

  // The e-mail text: it and its NUL must fit, else the buffer stays.
  char buf[8];
  memset(buf, 'z', sizeof(buf));
  EXPECT_EQ(1u, VtxMt_GetEmailCfg(buf, sizeof(buf), 1));
  mt::TString mail;
  mail.set_value("a@b.cd");
  Store("emMt_Cfg_Email", mail);
  EXPECT_EQ(1u, VtxMt_GetEmailCfg(buf, 6, 1));
  EXPECT_EQ('z', buf[0]);
  EXPECT_EQ(0u, VtxMt_GetEmailCfg(buf, 7, 1));
  EXPECT_STREQ("a@b.cd", buf);
  Store("emMt_Cfg_Email", mt::TString());
  EXPECT_EQ(0u, VtxMt_GetEmailCfg(buf, 1, 1));
  EXPECT_STREQ("", buf);

  // The switch list: indexes outside it read FALSE.
  mt::TMultiBOOL32 list;
  list.add_values(false);
  list.add_values(true);
  Store("emMt_Cfg_CommEnableList", list);
  for (s32 idx : {-1, 0, 1, 2, 1000}) {
    BOOL32 b = 9;
    EXPECT_EQ(0u, VtxMt_GetCommEnableListCfg(idx, &b, 1));
    EXPECT_EQ(idx == 1 ? 1 : 0, b) << idx;
  }

  // The DCS state is logged whether the read succeeds or not.
  LogLines lines;
  TDCSSrvState_Api dcs;
  EXPECT_EQ(0u, VtxMt_GetDCSServerStateRt(&dcs, 1));
  mt::TDCSSrvState state;
  state.set_in_conf(true);
  state.set_conf_e164("1234");
  Store("emMt_Rt_DCSSrvState", state);
  EXPECT_EQ(0u, VtxMt_GetDCSServerStateRt(&dcs, 1));
  EXPECT_EQ(1, dcs.bInConf);
  EXPECT_TRUE(Eventually([&] { return lines.Has("[CMtLocDataShare::GetDCSServerStateRt]dwRet[1] str["); }));
  EXPECT_TRUE(Eventually([&] { return lines.Has("[CMtLocDataShare::GetDCSServerStateRt]dwRet[0] str["); }));
}

TEST_F(DsTest, AValueThatDoesNotParseGivesTheFallbackAndOneLogLine) {
  // Bytes that are no TU32 (a field of wire type 7 does not exist).
  const char garbage[] = "\x0f\xff\xff\xff";
  ASSERT_EQ(0, SetData("emMt_Cfg_MTU", garbage, 4));
  LogLines lines;
  u32 v = 0;
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(0u, VtxMt_GetMTUCfg(&v, 1));
    EXPECT_EQ(1024u, v);
  }
  const char* line = "[CMtLocDataShare::ReadValue] emMt_Cfg_MTU holds 4 bytes";
  EXPECT_TRUE(Eventually([&] { return lines.Count(line) >= 1; }));
  Drain();
  EXPECT_EQ(1u, lines.Count(line));
}

TEST_F(DsTest, AReadWhileTheStoreIsOffWritesNoLine) {
  const char garbage[] = "\x0f\xff\xff\xff";
  ASSERT_EQ(0, SetData("emMt_Cfg_MTU", garbage, 4));
  const char* line = "[CMtLocDataShare::ReadValue] emMt_Cfg_MTU holds 4 bytes";
  LogLines lines;
  MtDssSetDisabled(1);
  u32 v = 0;
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(0u, VtxMt_GetMTUCfg(&v, 1));
    EXPECT_EQ(1024u, v);
  }
  Drain();
  EXPECT_EQ(0u, lines.Count("[CMtLocDataShare::ReadValue]")) << lines.Text();
  // Switched on again, the bad value is reported once.
  MtDssSetDisabled(0);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(0u, VtxMt_GetMTUCfg(&v, 1));
    EXPECT_EQ(1024u, v);
  }
  EXPECT_TRUE(Eventually([&] { return lines.Count(line) >= 1; }));
  Drain();
  EXPECT_EQ(1u, lines.Count(line));
  // A missing key is no bad value.
  EXPECT_EQ(0u, VtxMt_GetKeepAliveItrvlCfg(&v, 1));
  EXPECT_EQ(30u, v);
  Drain();
  EXPECT_EQ(0u, lines.Count("emMt_Cfg_KeepAliveItrvl")) << lines.Text();
}

TEST_F(DsTest, ValuesAtAndOverTheStoresLimit) {
  // 16,384 bytes of a TString: its tag, two length bytes, 16,381 characters.
  mt::TString big;
  big.set_value(std::string(MTDSS_VALUE_MAX - 3, 'm'));
  ASSERT_EQ(MTDSS_VALUE_MAX, big.ByteSizeLong());
  Store("emMt_Cfg_Email", big);
  char buf[MT_DS_EMAIL_LEN];
  memset(buf, 'z', sizeof(buf));
  EXPECT_EQ(1u, VtxMt_GetEmailCfg(buf, sizeof(buf), 1));
  EXPECT_EQ('z', buf[0]);
  // One byte more is refused; the stored value stays.
  mt::TString over;
  over.set_value(std::string(MTDSS_VALUE_MAX - 2, 'n'));
  ASSERT_EQ(MTDSS_VALUE_MAX + 1, over.ByteSizeLong());
  EXPECT_NE(0, mtDscSetData("emMt_Cfg_Email", &over));
  std::string raw(MTDSS_VALUE_MAX + 1, '\0');
  EXPECT_NE(0, SetData("emMt_Cfg_Email", raw.data(), static_cast<int>(raw.size())));
  mt::TString back;
  ASSERT_EQ(0, mtDscGetData("emMt_Cfg_Email", &back));
  EXPECT_EQ(big.value(), back.value());
  // A key that never got its over-long value reads its fallback.
  mt::TImUserLogin im;
  im.set_no(std::string(MTDSS_VALUE_MAX, 'i'));
  EXPECT_NE(0, mtDscSetData("emMt_Cfg_LoginIMParam", &im));
  auto rec = std::make_unique<TImUserLogin_Api>();
  EXPECT_EQ(0u, VtxMt_GetLoginIMParamCfg(rec.get(), 1));
  EXPECT_STREQ("", rec->achNo);
  EXPECT_EQ(1, rec->bAudioCapability);
  // A record at the limit is cut to its field.
  im.set_no(std::string(MTDSS_VALUE_MAX - 3, 'i'));
  ASSERT_EQ(MTDSS_VALUE_MAX, im.ByteSizeLong());
  Store("emMt_Cfg_LoginIMParam", im);
  EXPECT_EQ(0u, VtxMt_GetLoginIMParamCfg(rec.get(), 1));
  EXPECT_EQ(sizeof(rec->achNo) - 1, strlen(rec->achNo));
}

TEST_F(DsTest, TheDcsDumpShowsNoUnknownContent) {
  mt::TDCSSrvState state;
  state.set_in_conf(true);
  state.set_conf_e164("1234");
  const std::string bytes = state.SerializeAsString() + std::string("\xca\x06\x0bSecret-4711", 14);
  ASSERT_EQ(0, SetData("emMt_Rt_DCSSrvState", bytes.data(), static_cast<int>(bytes.size())));
  LogLines lines;
  TDCSSrvState_Api dcs{};
  EXPECT_EQ(0u, VtxMt_GetDCSServerStateRt(&dcs, 1));
  EXPECT_EQ(1, dcs.bInConf);
  EXPECT_STREQ("1234", dcs.achConfE164);
  ASSERT_TRUE(lines.Wait("[CMtLocDataShare::GetDCSServerStateRt]dwRet[0] str["));
  EXPECT_TRUE(lines.Has("conf_e164: \"1234\"")) << lines.Text();
  EXPECT_TRUE(lines.Has("105: <unknown>")) << lines.Text();
  EXPECT_FALSE(lines.Has("Secret-4711")) << lines.Text();
}

TEST_F(DsTest, NullPointersAreRefusedWithoutAWrite) {
  size_t rows = 0;
  for (u32 i = 0; i < MtDsEntryCount(); i++) {
    const TMtDsEntryRow* r = MtDsEntryAt(i);
    if (r->pfCallNull == nullptr) continue;
    rows++;
    EXPECT_EQ(1u, r->pfCallNull(1)) << r->pchEntry;
  }
  EXPECT_GT(rows, 250u);
}

// ---- The frame -----------------------------------------------------------------------------

TEST_F(DsTest, EveryEntryPointRefusesUnknownSessionsAndReachesSessionOne) {
  for (u32 i = 0; i < MtDsEntryCount(); i++) {
    const TMtDsEntryRow* r = MtDsEntryAt(i);
    for (u32 session : {0u, 2u, 129u}) EXPECT_EQ(1u, r->pfCallZero(session)) << r->pchEntry;
  }
  u32 v = 55;
  EXPECT_EQ(1u, VtxMt_GetMTUCfg(&v, 2));
  EXPECT_EQ(55u, v);
  for (u32 i = 0; i < MtDsEntryCount(); i++) {
    const TMtDsEntryRow* r = MtDsEntryAt(i);
    if (r->emKind == emMtDsGetter) {
      EXPECT_EQ(0u, r->pfCallZero(1)) << r->pchEntry;
    }
  }
  // Remote requests: session 1 holds the local data share.
  for (u32 i = 0; i < MtDsReqCount(); i++) EXPECT_EQ(1u, MtDsReqAt(i)->pfCall(1)) << MtDsReqAt(i)->pchEntry;
}

TEST(DsFrame, BeforeInitialisationNothingIsWrittenOrSent) {
  u32 v = 55;
  EXPECT_EQ(1u, VtxMt_GetMTUCfg(&v, 1));
  EXPECT_EQ(55u, v);
  for (u32 i = 0; i < MtDsEntryCount(); i++) EXPECT_EQ(1u, MtDsEntryAt(i)->pfCallZero(1)) << MtDsEntryAt(i)->pchEntry;
  for (u32 i = 0; i < MtDsReqCount(); i++) EXPECT_EQ(1u, MtDsReqAt(i)->pfCall(1)) << MtDsReqAt(i)->pchEntry;
  for (u32 i = 0; i < MtDsEntryCount(); i++)
    if (MtDsEntryAt(i)->pfCallNull != nullptr) {
      EXPECT_EQ(1u, MtDsEntryAt(i)->pfCallNull(1)) << MtDsEntryAt(i)->pchEntry;
    }
}

// ---- Commands on the bus -------------------------------------------------------------------

class DsCmdTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    if (HasFatalFailure()) return;
    std::set<std::string> names;
    for (u32 i = 0; i < MtDsEntryCount(); i++)
      if (MtDsEntryAt(i)->emKind == emMtDsCommand) names.insert(MtDsEntryAt(i)->pchMsg);
    service().Subscribe(std::vector<std::string>(names.begin(), names.end()));
  }
  // Everything posted before has reached the service.
  void Settle() {
    ASSERT_EQ(0u, VtxMt_SetSipConnectionCfgCmd(4242, 1));
    ASSERT_TRUE(Eventually([&] {
      for (const Got& g : service().Named("Ev_MT_BLL_SetSipConnectionCfg_Cmd"))
        if (g.Body<mt::TU32>() != nullptr && g.Body<mt::TU32>()->value() == 4242) return true;
      return false;
    }));
  }
};

TEST_F(DsCmdTest, EveryCommandReachesTheBusWithItsBodyTypes) {
  size_t sent = 0;
  for (u32 i = 0; i < MtDsEntryCount(); i++) {
    const TMtDsEntryRow* r = MtDsEntryAt(i);
    if (r->emKind != emMtDsCommand) continue;
    SCOPED_TRACE(r->pchEntry);
    service().Clear();
    const u32 ret = r->pfCallZero(1);
    // Zeroed records may hold enumeration numbers the schema lacks: refused.
    ASSERT_TRUE(ret == 0 || ret == 10100012u) << ret;
    Settle();
    std::vector<Got> got = service().Named(r->pchMsg);
    if (std::string(r->pchMsg) == "Ev_MT_BLL_SetSipConnectionCfg_Cmd") got.erase(got.end() - 1);
    if (ret != 0) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    sent++;
    ASSERT_EQ(1u, got.size());
    const std::vector<std::string> bodies = Split(r->pchBodies);
    ASSERT_EQ(bodies.size(), got[0].bodies.size());
    for (size_t b = 0; b < bodies.size(); b++)
      EXPECT_EQ(bodies[b], got[0].bodies[b]->GetDescriptor()->full_name());
  }
  EXPECT_GT(sent, 130u);
}

TEST_F(DsCmdTest, ValuesTravelAsGivenAndRefusedOnesNotAtAll) {
  LogLines lines;
  EXPECT_EQ(0u, VtxMt_SetMCCfgCmd(2, 1));
  EXPECT_EQ(0u, VtxMt_SetAgcCfgCmd(0, 1));
  EXPECT_EQ(0u, VtxMt_SetKeepAliveItrvlCfgCmd(0, 1));
  EXPECT_EQ(0u, VtxMt_SetCommEnableCmd(0, 5, 1));
  EXPECT_EQ(0u, VtxMt_SetVidImgParamCmd(-1, 0, 1, 2, 1));
  EXPECT_EQ(0u, VtxMt_SetCallProtocolCfgCmd(mt::emsip, 1));
  EXPECT_EQ(10100012u, VtxMt_SetCallProtocolCfgCmd(7, 1));
  EXPECT_EQ(10100012u, VtxMt_SetConfEncryptTypeCfgCmd(8, 1));
  EXPECT_EQ(10100012u, VtxMt_HD_SetDispModeCfgCmd(0, 1));
  EXPECT_EQ(0u, VtxMt_SetEmailCfgCmd("", 1));
  EXPECT_EQ(1u, VtxMt_SetEmailCfgCmd(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_SetIPQoSCfgCmd(nullptr, 1));
  u32 micGain = 9;
  EXPECT_EQ(0u, VtxMt_HD_SetMicGainCfgCmd(micGain, 1));
  TMtNMAAddr_Api nms{};
  nms.dwPort = 8080;
  EXPECT_EQ(0u, VtxMt_SetNMSCfgCmd(&nms, 1));
  auto prior = std::make_unique<TMTMainVideoPriorCfg_Api>();
  prior->byVideoPriorParamNum = 3;
  for (int i = 0; i < 3; i++) {
    prior->atVideoPriorParam[i].emVideoFormat = mt::emVH264;
    prior->atVideoPriorParam[i].emVideoRes = mt::emMtHD720p1280x720;
  }
  EXPECT_EQ(0u, VtxMt_SetPriVidPriorCfgCmd(prior.get(), 1));
  prior->byVideoPriorParamNum = 21;
  EXPECT_EQ(10100012u, VtxMt_SetPriVidPriorCfgCmd(prior.get(), 1));
  auto defs = std::make_unique<TMutiTServiceDefInfo_Api>();
  defs->wServiceDefInfoNum = 64;
  EXPECT_EQ(10100012u, VtxMt_SetSysCtrlDefSrvInfoCfgCmd(defs.get(), 1));
  auto ports = std::make_unique<TMTHDAudOutPortList_Api>();
  ports->byAudOutPortListNum = 33;
  EXPECT_EQ(10100012u, VtxMt_HD_SetAudOutPortListCfgCmd(ports.get(), 1));
  BOOL32 same = 3;
  EXPECT_EQ(0u, VtxMt_SetTRtpSamePortCfgCmd(&same, 1));
  Settle();

  EXPECT_TRUE(service().Named("Ev_MT_BLL_SetMCCfg_Cmd")[0].Body<mt::TBOOL32>()->value());
  EXPECT_FALSE(service().Named("Ev_MT_BLL_SetAgcCfg_Cmd")[0].Body<mt::TBOOL32>()->value());
  EXPECT_EQ(0u, service().Named("Ev_MT_BLL_SetKeepAliveItrvlCfg_Cmd")[0].Body<mt::TU32>()->value());
  const Got comm = service().Named("Ev_MT_BLL_SetCommEnable_Cmd")[0];
  ASSERT_EQ(2u, comm.bodies.size());
  EXPECT_EQ(0u, comm.Body<mt::TU32>(0)->value());
  EXPECT_TRUE(comm.Body<mt::TBOOL32>(1)->value());
  const Got img = service().Named("Ev_MT_BLL_SetVidImgParam_Cmd")[0];
  ASSERT_EQ(4u, img.bodies.size());
  for (int i = 0; i < 4; i++) EXPECT_EQ(i - 1, img.Body<mt::TS32>(i)->value());
  std::vector<Got> proto = service().Named("Ev_MT_BLL_SetCallProtocolCfg_Cmd");
  ASSERT_EQ(1u, proto.size());
  EXPECT_EQ(2, proto[0].Body<mt::TMTCallerProtocol>()->protocol());
  EXPECT_EQ(0u, service().Count("Ev_MT_BLL_SetEncryptTypeCfg_Cmd"));
  EXPECT_EQ(0u, service().Count("Ev_MT_BLL_HD_SetDispModeCfg_Cmd"));
  EXPECT_EQ("", service().Named("Ev_MT_BLL_SetEmailCfg_Cmd")[0].Body<mt::TString>()->value());
  EXPECT_EQ(1u, service().Count("Ev_MT_BLL_SetEmailCfg_Cmd"));
  EXPECT_EQ(0u, service().Count("Ev_MT_BLL_SetIPQoSCfg_Cmd"));
  EXPECT_EQ(9u, service().Named("Ev_MT_BLL_HD_SetMicGainCfg_Cmd")[0].Body<mt::TU32>()->value());
  EXPECT_EQ(8080u, service().Named("Ev_MT_BLL_SetNMSCfg_Cmd")[0].Body<mt::TMtNMSAddr>()->port());
  std::vector<Got> pri = service().Named("Ev_MT_BLL_SetPriVidPriorCfg_Cmd");
  ASSERT_EQ(1u, pri.size());
  EXPECT_EQ(3, pri[0].Body<mt::TMTMainVideoPriorCfg>()->video_prior_param_size());
  EXPECT_EQ(0u, service().Count("Ev_MT_BLL_SetSysCtrlDefSrvInfoCfg_Cmd"));
  EXPECT_EQ(0u, service().Count("Ev_MT_BLL_HD_SetAudOutPortListCfg_Cmd"));
  EXPECT_TRUE(service().Named("Ev_MT_BLL_SetTRtpSamePortCfg_Cmd")[0].Body<mt::TBOOL32>()->value());
  for (const char* l : {"[IMtDataShare::SetPriVidPriorCfgCmd]Vid0, VF=", "[IMtDataShare::SetPriVidPriorCfgCmd]Vid2, VF=",
                        "[IMtDataShare::SetKeepAliveItrvlCfgCmd] dwSec=0",
                        "[IMtDataShare::SetTRtpSamePortCfgCmd] bSamePort=3",
                        "[IMtDataShare::SetConfEncryptTypeCfgCmd] emEnc=8"})
    EXPECT_TRUE(lines.Has(l)) << l;
  EXPECT_FALSE(lines.Has("[IMtDataShare::SetPriVidPriorCfgCmd]Vid3,"));
}

TEST_F(DsCmdTest, LoggedCommandsWriteTheirLinesAndNoPassword) {
  LogLines lines;
  TMtCSUAddr_Api csu{};
  snprintf(csu.achDomain, sizeof(csu.achDomain), "%s", "gk.example");
  snprintf(csu.achNumber, sizeof(csu.achNumber), "%s", "8001");
  snprintf(csu.achPassword, sizeof(csu.achPassword), "%s", "Pw-Secret-5");
  csu.bIsEnable = 1;
  const u8 ip[4] = {10, 1, 2, 3};
  memcpy(&csu.dwIp, ip, 4);
  EXPECT_EQ(0u, VtxMt_SetCSUCfgCmd(&csu, 1));
  EXPECT_EQ(0u, VtxMt_SetHDGKCfgCmd(&csu, 1));
  TMtRtcSvrAddr_Api rtc{};
  memcpy(&rtc.dwRtcIp, ip, 4);
  rtc.dwRtcPort = 7000;
  EXPECT_EQ(0u, VtxMt_SetRtcSvrCfgCmd(&rtc, 1));
  TMTAudioPriorCfg_Api aud{};
  EXPECT_EQ(0u, VtxMt_SetAudioPriorCfgCmd(&aud, 1));
  TMTAutoCall_Api call{};
  snprintf(call.achCalledTerName, sizeof(call.achCalledTerName), "%s", "room1");
  EXPECT_EQ(0u, VtxMt_SetAutoCallCfgCmd(&call, 1));
  TMtTerminalName_Api name{};
  snprintf(name.achE164, sizeof(name.achE164), "%s", "0512");
  snprintf(name.achAlias, sizeof(name.achAlias), "%s", "desk");
  EXPECT_EQ(0u, VtxMt_SetTerminalNameCfgCmd(&name, 1));
  TTcpUdpBasePortCfg_Api port{1, 60000, 60100};
  EXPECT_EQ(0u, VtxMt_SetUdpTcpBasePortCfg(&port, 1));
  TMtH323PxyCfg_Api pxy{};
  snprintf(pxy.achPassword, sizeof(pxy.achPassword), "%s", "Pw-Secret-5");
  EXPECT_EQ(0u, VtxMt_SetH323PxyCfgCmd(&pxy, 1));
  auto cams = std::make_unique<TMTHDCameraList_Api>();
  EXPECT_EQ(0u, VtxMt_SetHDCameraListCfgCmd(cams.get(), 1));
  TServerLoginPort_Api slp{};
  EXPECT_EQ(0u, VtxMt_SetServerLoginPortCfgCmd(&slp, 1));
  EXPECT_EQ(0u, VtxMt_SetVidEncQcModeCfgCmd(2, 1));
  TMtLoginPlatformPwdCfg_Api pwd{};
  EXPECT_EQ(0u, VtxMt_SetLoginPwdCfgCmd(&pwd, 1));
  Settle();
  for (const char* l :
       {"[IMtDataShare::SetCSUCfgCmd] GK_Domain=gk.example, Number=8001, bUsed=1, gkip=10.1.2.3 ",
        "[IMtDataShare::SetHDGKCfgCmd] GK_Domain=gk.example, Number=8001, bUsed=1, gkip=10.1.2.3 ",
        "[IMtDataShare::SetRtcSvrCfgCmd]  Number=, bUsed=0, rtcip=10.1.2.3, rtcport=7000",
        "[IMtDataShare::SetAudioPriorCfgCmd] AF=0, chan_num=0, freq=0",
        "[IMtDataShare::SetAutoCallCfgCmd] bEnable=0, TerName=room1, callRate=0",
        "[IMtDataShare::SetTerminalNameCfgCmd] e164=0512, alias=desk",
        "[IMtDataShare::SetUdpTcpBasePortCfg] bAuto=1, tcpBasePort=60000, udpBasePort=60100",
        "[IMtDataShare::SetH323PxyCfgCmd] bEnable=0, pxy_ip=0.0.0.0, port=0 ",
        "[IMtDataShare::SetHDCameraListCfgCmd] tApiCnt:\n0", "[IMtDataShare::SetHDCameraListCfgCmd] tMt:\n",
        "[IMtDataShare::SetServerLoginPortCfgCmd] [", "[IMtDataShare::SetVidEncQcModeCfgCmd] emQcMode=2 "})
    EXPECT_TRUE(lines.Has(l)) << l;
  EXPECT_FALSE(lines.Has("Pw-Secret")) << lines.Text();
}

TEST_F(DsCmdTest, WithoutARouteEveryCommandReturnsOneAndPostsNothing) {
  const u32 node = 3;
  ASSERT_EQ(0u, NexPost(MAKEIID(MT_API_APPID, 1), NEX_DISCONNECT, &node, sizeof(node)));
  ASSERT_TRUE(Observer::Wait(1026));
  service().Clear();
  for (u32 i = 0; i < MtDsEntryCount(); i++) {
    const TMtDsEntryRow* r = MtDsEntryAt(i);
    if (r->emKind == emMtDsCommand) {
      EXPECT_EQ(1u, r->pfCallZero(1)) << r->pchEntry;
    }
  }
  // Still serving: getters read.
  u32 v = 0;
  EXPECT_EQ(0u, VtxMt_GetMTUCfg(&v, 1));
  EXPECT_EQ(1024u, v);
  EXPECT_TRUE(service().All().empty());
}

TEST_F(DsCmdTest, NullPointersPostNothing) {
  for (u32 i = 0; i < MtDsEntryCount(); i++) {
    const TMtDsEntryRow* r = MtDsEntryAt(i);
    if (r->emKind == emMtDsCommand && r->pfCallNull != nullptr) {
      EXPECT_EQ(1u, r->pfCallNull(1)) << r->pchEntry;
    }
  }
  Settle();
  EXPECT_EQ(std::vector<std::string>{"Ev_MT_BLL_SetSipConnectionCfg_Cmd"}, service().Names());
}

TEST_F(DsCmdTest, RequestsOfTheLocalDataSharePostNothing) {
  std::vector<std::string> names;
  for (u32 i = 0; i < MtDsReqCount(); i++) names.push_back(MtDsReqAt(i)->pchReq);
  service().Subscribe(names);
  service().Clear();
  for (u32 i = 0; i < MtDsReqCount(); i++) EXPECT_EQ(1u, MtDsReqAt(i)->pfCall(1)) << MtDsReqAt(i)->pchEntry;
  Settle();
  EXPECT_EQ(std::vector<std::string>{"Ev_MT_BLL_SetSipConnectionCfg_Cmd"}, service().Names());
}

TEST_F(DsCmdTest, TheCameraAndLoginPortDumpsCarryTheirValues) {
  LogLines lines;
  auto cams = std::make_unique<TMTHDCameraList_Api>();
  memset(cams.get(), 0, sizeof(*cams));
  cams->byCameraListNum = 1;
  snprintf(cams->atCameraList[0].achCameraTypeName, sizeof(cams->atCameraList[0].achCameraTypeName), "%s",
           "Cam-A");
  cams->atCameraList[0].dwAddress = 3;
  EXPECT_EQ(0u, VtxMt_SetHDCameraListCfgCmd(cams.get(), 1));
  TServerLoginPort_Api slp{};
  slp.dwHttpPort = 8080;
  slp.dwHttpsPort = 8443;
  EXPECT_EQ(0u, VtxMt_SetServerLoginPortCfgCmd(&slp, 1));
  Settle();
  EXPECT_TRUE(lines.Has("[IMtDataShare::SetHDCameraListCfgCmd] tApiCnt:\n1")) << lines.Text();
  EXPECT_TRUE(lines.Has("camera_type_name: \"Cam-A\"")) << lines.Text();
  EXPECT_TRUE(lines.Has("address: 3")) << lines.Text();
  EXPECT_TRUE(lines.Has("http_port: 8080")) << lines.Text();
  EXPECT_TRUE(lines.Has("https_port: 8443")) << lines.Text();
}

// ---- Notifications -------------------------------------------------------------------------

TEST_F(DsTest, EveryNotificationRaisesItsEventOnlyWithItsBodyType) {
  for (u32 i = 0; i < MtDsNtfCount(); i++) {
    const TMtDsNtfRow* r = MtDsNtfAt(i);
    SCOPED_TRACE(r->pchName);
    const google::protobuf::Descriptor* d =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(r->pchBody);
    ASSERT_NE(nullptr, d);
    const google::protobuf::Message* proto = google::protobuf::MessageFactory::generated_factory()->GetPrototype(d);
    const std::string name = r->pchName;
    // A name the session does not subscribe reaches it only when addressed.
    bool subscribed = false;
    for (const char* n : g_apchMtBaseSubsNames) subscribed = subscribed || name == n;
    const std::string session = subscribed ? "" : ApiSession(1);
    Msg m(r->pchName, session);
    if (name == "Ev_MT_BLL_SetVidImgParam_Ntf")
      for (int k = 0; k < 4; k++) m.Add(mt::TS32());
    else if (name == "Ev_MT_BLL_SetCommEnable_Ntf")
      m.Add(mt::TU32()).Add(mt::TBOOL32());
    else
      m.get()->AddBody(const_cast<google::protobuf::Message*>(proto));
    const size_t before = Observer::Count(r->dwEvent);
    Notify(m);
    ASSERT_EQ(before + 1, Observer::Count(r->dwEvent));
    const Event e = Observer::Last(r->dwEvent);
    EXPECT_EQ(1u, e.session);
    EXPECT_EQ(r->dwLen, e.len1);
    EXPECT_EQ(name == "Ev_MT_BLL_SetCommEnable_Ntf" ? 4u : 0u, e.len2);

    // Without a body, and with a body of another type: nothing.
    Msg none(r->pchName, session);
    Notify(none);
    Msg other(r->pchName, session);
    if (std::string(r->pchBody) == "mt.TMultiU32")
      other.Add(mt::TMultiBOOL32());
    else
      other.Add(mt::TMultiU32());
    Notify(other);
    EXPECT_EQ(before + 1, Observer::Count(r->dwEvent));
  }
}

TEST_F(DsTest, NotificationValuesAreCutAndCarriedAsTheListenersReadThem) {
  auto send = [&](const char* name, const google::protobuf::Message& body) {
    Msg m(name);
    m.get()->AddBody(const_cast<google::protobuf::Message*>(&body));
    Notify(m);
  };
  mt::TU32 mtu;
  mtu.set_value(1500);
  send("Ev_MT_BLL_SetMTUCfg_Ntf", mtu);
  EXPECT_EQ(1500u, Observer::Last(1059).As1<u32>());
  mt::TU32 rate;
  rate.set_value(5);
  send("Ev_MT_BLL_SetCallRateLvCfg_Ntf", rate);
  EXPECT_EQ(1u, Observer::Last(1163).As1<u32>());
  mt::TU16 port16;
  port16.set_value(70000);
  send("Ev_MT_BLL_SetH323CallingPortRt_Ntf", port16);
  EXPECT_EQ(4464u, Observer::Last(1236).As1<u16>());
  EXPECT_EQ(2u, Observer::Last(1236).len1);
  mt::TMTPortCfg port;
  port.set_is_used(true);
  port.set_tcp_base_port(60000);
  port.set_udp_base_port(65537);
  send("Ev_MT_BLL_SetPortCfg_Ntf", port);
  const auto p = Observer::Last(1051).As1<TTcpUdpBasePortCfg_Api>();
  EXPECT_EQ(1, p.bIsUsed);
  EXPECT_EQ(60000u, p.wTcpBasePort);
  EXPECT_EQ(1u, p.wUdpBasePort);
  mt::TMtNMSAddr nms;
  nms.set_domain(std::string(200, 'd'));
  nms.set_port(9);
  send("Ev_MT_BLL_SetNmsManuCfg_Ntf", nms);
  const auto n = Observer::Last(1080).As1<TMtNMAAddr_Api>();
  EXPECT_EQ(std::string(128, 'd'), n.achDomain);
  EXPECT_EQ(9u, n.dwPort);
  mt::TString mail;
  mail.set_value(std::string(60, 'm'));
  send("Ev_MT_BLL_SetEmailCfg_Ntf", mail);
  EXPECT_EQ(std::string(50, 'm') + '\0', Observer::Last(1342).data1);
  mt::TPrsParam prs;
  prs.set_enable(true);
  send("Ev_MT_BLL_SetLostPktResendCfg_Ntf", prs);
  EXPECT_EQ(4u, Observer::Last(1117).len1);
  EXPECT_EQ(1u, Observer::Last(1117).As1<BOOL32>());
  mt::TMtSUSAddr sus;
  sus.set_domain("sus.example");
  send("Ev_MT_BLL_SetSUSCfg_Ntf", sus);
  send("Ev_MT_BLL_SetSusManuCfg_Ntf", sus);
  EXPECT_EQ(Observer::Last(1074).data1, Observer::Last(1076).data1);

  Msg img("Ev_MT_BLL_SetVidImgParam_Ntf");
  for (s32 v : {-5, 0, 7, 100}) {
    mt::TS32 t;
    t.set_value(v);
    img.Add(t);
  }
  Notify(img);
  const Event e = Observer::Last(1370);
  ASSERT_EQ(16u, e.len1);
  s32 vals[4];
  memcpy(vals, e.data1.data(), 16);
  EXPECT_EQ(-5, vals[0]);
  EXPECT_EQ(100, vals[3]);
  Msg three("Ev_MT_BLL_SetVidImgParam_Ntf");
  for (int k = 0; k < 3; k++) three.Add(mt::TS32());
  Notify(three);
  EXPECT_EQ(1u, Observer::Count(1370));

  Msg comm("Ev_MT_BLL_SetCommEnable_Ntf");
  mt::TBOOL32 on;
  on.set_value(true);
  comm.Add(mt::TU32()).Add(on);
  Notify(comm);
  EXPECT_EQ(0u, Observer::Last(1479).As1<u32>());
  EXPECT_EQ(1u, Observer::Last(1479).As2<BOOL32>());
  Msg alone("Ev_MT_BLL_SetCommEnable_Ntf");
  alone.Add(mt::TU32());
  Notify(alone);
  EXPECT_EQ(1u, Observer::Count(1479));

  // A logged row writes its line before it looks at the body.
  LogLines lines;
  Msg bare("Ev_MT_BLL_SetTRtpSamePortCfg_Ntf");
  Notify(bare);
  EXPECT_TRUE(lines.Has("[IMtDataShare::OnTRtpSamePort_Ntf] ...."));
  EXPECT_EQ(0u, Observer::Count(1455));
}

}  // namespace
}  // namespace apitest
