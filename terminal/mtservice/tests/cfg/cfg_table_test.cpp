// The configuration module's name table: counts, hand-written rows of each
// family, and the cross-check against the configuration service's key table
// and the schema.
#include <gtest/gtest.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "cfg/mtsrvcfghandler.h"
#include "cfg/mtsrvcfgtable.h"
#include "mtconfigservice/mtcfgkeys.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

const TMtCfgGetRow* GetRowOf(const std::string& req) {
  for (u32 i = 0; i < MT_CFG_GET_ROW_NUM; i++)
    if (MtCfgGetReqName(MtCfgGetRows()[i]) == req) return &MtCfgGetRows()[i];
  return nullptr;
}

const TMtCfgSetRow* SetRowOf(const std::string& req) {
  for (u32 i = 0; i < MT_CFG_SET_ROW_NUM; i++)
    if (MtCfgSetReqName(MtCfgSetRows()[i]) == req) return &MtCfgSetRows()[i];
  return nullptr;
}

TEST(CfgTable, CountsOfEachFamilyAndOneSortedSubscription) {
  u32 mt = 0, hd = 0;
  for (u32 i = 0; i < MT_CFG_GET_ROW_NUM; i++) {
    const std::string req = MtCfgGetReqName(MtCfgGetRows()[i]);
    if (StartsWith(req, "Ev_MT_BLL_HD_Get")) {
      hd++;
    } else if (StartsWith(req, "Ev_MT_BLL_Get")) {
      mt++;
    }
    EXPECT_TRUE(req.size() > 4 && req.compare(req.size() - 4, 4, "_Req") == 0) << req;
  }
  EXPECT_EQ(123u, mt);
  EXPECT_EQ(56u, hd);

  mt = hd = 0;
  for (u32 i = 0; i < MT_CFG_SET_ROW_NUM; i++) {
    const std::string req = MtCfgSetReqName(MtCfgSetRows()[i]);
    if (StartsWith(req, "Ev_MT_BLL_HD_Set")) {
      hd++;
    } else if (StartsWith(req, "Ev_MT_BLL_Set")) {
      mt++;
    }
  }
  EXPECT_EQ(96u, mt);
  EXPECT_EQ(16u, hd);

  mt = hd = 0;
  for (u32 i = 0; i < MT_CFG_RELAY_NUM; i++) {
    const std::string n = MtCfgRelayNames()[i];
    if (StartsWith(n, "Ev_MT_Set")) mt++;
    if (StartsWith(n, "Ev_HD_Set")) hd++;
  }
  EXPECT_EQ(93u, mt);
  EXPECT_EQ(52u, hd);

  // 439 names, each once, in byte order.
  const std::vector<std::string>& all = MtCfgAllNames();
  EXPECT_EQ(439u, all.size());
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  EXPECT_EQ(all.size(), std::set<std::string>(all.begin(), all.end()).size());
  for (const char* n : {"Ev_MT_BLL_SetCommEnable_Cmd", "Ev_MT_BLL_RestoreDefaultCfg_Cmd",
                        "Ev_Mtpa_PaTelnetTimeOut_Ntf", "Ev_MT_BLL_GetWebRtcAddrInfo_Req"}) {
    EXPECT_TRUE(std::binary_search(all.begin(), all.end(), n)) << n;
  }
  // Notifications that stay with the configuration service.
  for (const char* n : {"Ev_MT_SetCommEnableListCfg_Ntf", "Ev_MT_SetNewExceptionTimeCfg_Ntf",
                        "Ev_MT_SetServerLoginPortCfg_Ntf", "Ev_MT_SetBackUpAPSListCfg_Ntf",
                        "Ev_MT_SetNmsClientHWInfoCfg_Ntf", "Ev_MT_SetLastSuccessApsAddrCfg_Ntf"}) {
    EXPECT_FALSE(std::binary_search(all.begin(), all.end(), n)) << n;
  }
}

TEST(CfgTable, GoldenGetRowsOfEachKind) {
  struct Row {
    const char* req;
    const char* key;
    const char* type;
    u32 extras;
  };
  const Row rows[] = {
      {"Ev_MT_BLL_GetIPQoSCfg_Req", "emMt_Cfg_IPQoS", "mt.TMTIPQoS", 0},
      {"Ev_MT_BLL_GetNSRt_Req", "emMt_Rt_NS", "mt.TMtNSAddr", MT_CFG_GET_PATH_COPY},
      {"Ev_MT_BLL_GetSusManuCfg_Req", "emMt_Cfg_SusManu", "mt.TMtSUSAddr", 0},
      {"Ev_MT_BLL_GetNtpManuCfg_Req", "emMt_Cfg_NtpManu", "mt.TMtNTPAddr", 0},
      {"Ev_MT_BLL_GetSipSvrManuCfg_Req", "emMt_Cfg_SipSvrManu", "mt.TMtSipSvrAddr", 0},
      {"Ev_MT_BLL_GetCodecVideoSrcCfg_Req", "emMt_cfg_CodecVideoSrc", "mt.TMTCodecVidSrcInfo", 0},
      {"Ev_MT_BLL_GetInnerMcAssVidCfgCfg_Req", "emMt_Cfg_InnerMcAssVidCfg",
       "mt.TMTInnerMcAssVidCfg", 0},
      {"Ev_MT_BLL_GetH323CallingPortRt_Req", "emMt_Rt_H323CallingPort", "mt.TU16", 0},
      {"Ev_MT_BLL_HD_GetSnapShotFtpCfgCfg_Req", "emHD_Cfg_SnapShotFtpCfg", "mt.TMTSnapShotFtpCfg",
       0},
      {"Ev_MT_BLL_HD_GetCallInRingRt_Req", "emHD_Rt_CallInRing", "mt.TU32", 0},
      {"Ev_MT_BLL_HD_GetUsbStatusRt_Req", "emMt_Rt_UsbStatus", "mt.TMTUsbStatus", 0},
      {"Ev_MT_BLL_GetIsDcsRigistedRt_Req", "emMt_Rt_SvrLoginStatus", "mt.TBOOL32",
       MT_CFG_GET_PATH_COPY | MT_CFG_GET_DCS_STATE},
      {"Ev_MT_BLL_GetWebRtcAddrInfo_Req", "emMt_Rt_WebRtc", "mt.TMtWebRtcAddr",
       MT_CFG_GET_PATH_COPY},
      {"Ev_MT_BLL_GetServerLoginPortCfg_Req", "emMt_Cfg_ServerLoginPort", "mt.TServerLoginPort",
       MT_CFG_GET_POST_RESULT},
      {"Ev_MT_BLL_GetDCSSrvStateRt_Req", "emMt_Rt_DCSSrvState", "mt.TDCSSrvState",
       MT_CFG_GET_POST_RESULT},
      {"Ev_MT_BLL_GetRtcSvrCfg_Req", "emMt_Cfg_RtcSvr", "mt.TMtRtcSvrAddr",
       MT_CFG_GET_POST_RESULT},
  };
  for (const Row& r : rows) {
    const TMtCfgGetRow* g = GetRowOf(r.req);
    ASSERT_NE(nullptr, g) << r.req;
    EXPECT_EQ(r.key, MtCfgGetKey(*g)) << r.req;
    EXPECT_STREQ(r.type, g->pchType) << r.req;
    EXPECT_EQ(r.extras, g->dwExtras) << r.req;
  }
  u32 paths = 0, posts = 0;
  for (u32 i = 0; i < MT_CFG_GET_ROW_NUM; i++) {
    paths += (MtCfgGetRows()[i].dwExtras & MT_CFG_GET_PATH_COPY) != 0;
    posts += (MtCfgGetRows()[i].dwExtras & MT_CFG_GET_POST_RESULT) != 0;
  }
  EXPECT_EQ(4u, paths);
  EXPECT_EQ(6u, posts);
}

TEST(CfgTable, GoldenSetRowsOfEachFamily) {
  struct Row {
    const char* req;
    const char* key;
    const char* cmd;
    const char* member;
  };
  const Row rows[] = {
      {"Ev_MT_BLL_SetUseTelnetCfg_Cmd", "emMt_Rt_EnableNexTelnet", "Ev_MT_SetUseTelnetCfg_Cmd",
       "OnSetUseTelnetCfgCmd"},
      {"Ev_MT_BLL_SetAudVolInCfg_Cmd", "emMt_Cfg_AudVolIn", "Ev_MT_SetAudVolInCfg_Cmd",
       "OnSetAudVolInCfgCmd"},
      {"Ev_MT_BLL_SetCodecVideoSrcCfg_Cmd", "emMt_cfg_CodecVideoSrc",
       "Ev_MT_SetCodecVideoSrcCfg_Cmd", "OnSetCodecVideoSrcCfgCmd"},
      {"Ev_MT_BLL_SetInnerMcAssVidCfgCfg_Cmd", "emMt_Cfg_InnerMcAssVidCfg",
       "Ev_MT_SetInnerMcAssVidCfgCfg_Cmd", "OnSetInnerMcAssVidCfgCfgCmd"},
      {"Ev_MT_BLL_HD_SetKeyboardRingCfg_Cmd", "emHD_Cfg_KeyboardRing",
       "Ev_HD_SetKeyboardRingCfg_Cmd", "OnHDSetKeyboardRingCfgCmd"},
      {"Ev_MT_BLL_SetGKCfg_Cmd", "emMt_Cfg_GK", "Ev_MT_SetGKCfg_Cmd", "OnSetGKCfgCmd"},
      {"Ev_MT_BLL_SetLastSuccessApsAddrCfg_Cmd", "emMt_Cfg_BackUpAPSList",
       "Ev_MT_SetBackUpAPSListCfg_Cmd", "OnSetLastSuccessApsAddrCfgCmd"},
      {"Ev_MT_BLL_SetTRtpSamePortCfg_Cmd", "emMt_Cfg_TRtpSamePort", "Ev_MT_SetTRtpSamePortCfg_Cmd",
       "SetTRtpSamePortCfgCmd"},
      {"Ev_MT_BLL_SetSmoothSendCfg_Cmd", "emMt_Cfg_SmoothSend", "Ev_MT_SetSmoothSendCfg_Cmd",
       "OnSetSmoothSendLevelCfgCmd"},
      {"Ev_MT_BLL_SetTerminalNameCfg_Cmd", "emMt_Cfg_TerminalName", "Ev_MT_SetTerminalNameCfg_Cmd",
       "OnSetTerminalNameCfgCmd"},
  };
  for (const Row& r : rows) {
    const TMtCfgSetRow* s = SetRowOf(r.req);
    ASSERT_NE(nullptr, s) << r.req;
    EXPECT_EQ(r.key, MtCfgSetKey(*s)) << r.req;
    EXPECT_EQ(r.cmd, MtCfgSetCmdName(*s)) << r.req;
    EXPECT_STREQ(r.member, s->pchMember) << r.req;
  }
}

// The rows cannot test themselves: every key, type and command must be the
// configuration service's, and every message type must exist.
TEST(CfgTable, AgreesWithTheConfigurationServiceAndTheSchema) {
  // Set keys whose notification stays with the configuration service.
  const std::set<std::string> unrelayed = {"emMt_Cfg_NmsClientHWInfo", "emMt_Cfg_BackUpAPSList",
                                           "emMt_Cfg_ServerLoginPort"};
  std::set<std::string> relayed(MtCfgRelayNames(), MtCfgRelayNames() + MT_CFG_RELAY_NUM);
  for (u32 i = 0; i < MT_CFG_SET_ROW_NUM; i++) {
    const TMtCfgSetRow& r = MtCfgSetRows()[i];
    std::unique_ptr<google::protobuf::Message> m(MtCfgNewMessage(r.pchType));
    EXPECT_TRUE(m != nullptr) << r.pchType;
    if (r.emFx == EmMtCfgSetFx::Telnet) continue;  // a run-time key
    const std::string key = MtCfgSetKey(r);
    const TMtCfgKeyRow* k = MtCfgFindKey(key.c_str());
    ASSERT_NE(nullptr, k) << key;
    EXPECT_STREQ(k->pchType, r.pchType) << key;
    EXPECT_EQ(k->pchSetCmd, MtCfgSetCmdName(r)) << key;
    EXPECT_EQ(unrelayed.count(key) == 0, relayed.count(k->pchNtf) != 0) << key;
  }
  // Every relayed name is a notification of the key table.
  std::set<std::string> ntfs;
  for (u32 i = 0; i < MtCfgKeyCount(); i++) ntfs.insert(MtCfgKeyAt(i)->pchNtf);
  for (const std::string& n : relayed) EXPECT_EQ(1u, ntfs.count(n)) << n;

  for (u32 i = 0; i < MT_CFG_GET_ROW_NUM; i++) {
    const TMtCfgGetRow& r = MtCfgGetRows()[i];
    std::unique_ptr<google::protobuf::Message> m(MtCfgNewMessage(r.pchType));
    EXPECT_TRUE(m != nullptr) << r.pchType;
    const std::string key = MtCfgGetKey(r);
    const TMtCfgKeyRow* k = MtCfgFindKey(key.c_str());
    if (r.emKind == EmMtCfgKind::MtCfg || r.emKind == EmMtCfgKind::HdCfg) {
      ASSERT_NE(nullptr, k) << key;
      // The one row that reads its key as another type.
      if (key != "emMt_Cfg_MC") {
        EXPECT_STREQ(k->pchType, r.pchType) << key;
      }
    } else {
      EXPECT_EQ(nullptr, k) << key;
    }
  }
}

TEST(CfgTable, RelayNamesByPrefix) {
  struct Case {
    const char* in;
    const char* out;  // null: not relayed
  };
  const Case cases[] = {
      {"Ev_MT_SetLogCfg_Ntf", "Ev_MT_BLL_SetLogCfg_Ntf"},
      {"Ev_HD_SetKeyboardRingCfg_Ntf", "Ev_MT_BLL_HD_SetKeyboardRingCfg_Ntf"},
      {"Ev_HD_SetShortMsgCfg_Ntf", "Ev_MT_BLL_HD_SetShortMsgCfg_Ntf"},
      // "HD" inside a terminal name does not make it a device name.
      {"Ev_MT_SetHDResCfg_Ntf", "Ev_MT_BLL_SetHDResCfg_Ntf"},
      {"Ev_MT_", nullptr},
      {"Ev_HD", nullptr},
      {"", nullptr},
      {"Ev_XX_SetLogCfg_Ntf", nullptr},
      // 64 characters at most: 61 in, 65 out.
      {"Ev_MT_SetAbcdefghijAbcdefghijAbcdefghijAbcdefghijAbcdeCfg_Ntf", nullptr},
      {"Ev_MT_SetAbcdefghijAbcdefghijAbcdefghijAbcdefghijAbcdCfg_Ntf",
       "Ev_MT_BLL_SetAbcdefghijAbcdefghijAbcdefghijAbcdefghijAbcdCfg_Ntf"},
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    const BOOL32 ok = MtCfgRelayName(c.in, out);
    if (c.out == nullptr) {
      EXPECT_FALSE(ok) << c.in;
      EXPECT_EQ("untouched", out);
    } else {
      EXPECT_TRUE(ok) << c.in;
      EXPECT_EQ(c.out, out);
    }
  }
  size_t longest = 0;
  for (u32 i = 0; i < MT_CFG_RELAY_NUM; i++) {
    std::string out;
    ASSERT_TRUE(MtCfgRelayName(MtCfgRelayNames()[i], out)) << MtCfgRelayNames()[i];
    longest = std::max(longest, out.size());
  }
  EXPECT_LE(longest, 64u);
}

TEST(CfgTable, ClearSecretsMasksPasswordsAtAnyDepthAndKeepsTheRest) {
  mt::TMtApsLoginParam login;
  login.set_username("alice");
  login.set_password("s3cret");
  MtCfgClearSecrets(&login);
  EXPECT_EQ("alice", login.username());
  EXPECT_FALSE(login.has_password());

  mt::TMtSipSvrAddr sip;
  sip.set_is_enable(true);
  sip.set_password("pw");
  sip.set_auth_name("bob");
  MtCfgClearSecrets(&sip);
  EXPECT_TRUE(sip.is_enable());
  EXPECT_EQ("bob", sip.auth_name());
  EXPECT_FALSE(sip.has_password());

  mt::TMtLoginTacticsTable tactics;  // nothing secret: untouched
  tactics.add_tactic_items()->set_use_or_not(true);
  const std::string before = tactics.SerializeAsString();
  MtCfgClearSecrets(&tactics);
  EXPECT_EQ(before, tactics.SerializeAsString());
}

}  // namespace
