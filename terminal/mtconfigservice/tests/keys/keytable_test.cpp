// The configuration key table: its size, order, naming rule, value types and
// lookups.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>

#include "mtconfigservice/mtcfgkeys.h"

namespace {

// Walks the table by index, with MtCfgKeyAt up to MtCfgKeyCount, then reaches the same rows by key
// and by set command. The tests share no state, so they can run in any order. AllKeys puts the
// keys into a set, where duplicates would collapse, so its size can be held against the row count;
// the defaults test takes its keys from the same set. Adding or removing a row means updating the
// fixed totals: 162 rows, split 104 and 58 by prefix, 153 of them with a default.
std::set<std::string> AllKeys() {
  std::set<std::string> keys;
  for (u32 i = 0; i < MtCfgKeyCount(); i++) keys.insert(MtCfgKeyAt(i)->pchKey);
  return keys;
}

TEST(KeyTable, HoldsEveryKeyOnceInByteOrder) {
  // A wrong count ends the test here, because the fixed index 161 below relies on it.
  ASSERT_EQ(MtCfgKeyCount(), 162u);
  EXPECT_EQ(MtCfgKeyAt(162), nullptr);

  std::set<std::string> cmds, ntfs;
  u32 mt = 0, hd = 0;
  for (u32 i = 0; i < MtCfgKeyCount(); i++) {
    const TMtCfgKeyRow* row = MtCfgKeyAt(i);
    ASSERT_NE(row, nullptr);
    if (i > 0) {
      // The strict comparison fails on equal neighbours as well as on misplaced ones.
      EXPECT_LT(strcmp(MtCfgKeyAt(i - 1)->pchKey, row->pchKey), 0) << row->pchKey;
    }
    const size_t len = strlen(row->pchKey);
    EXPECT_GE(len, 11u) << row->pchKey;
    EXPECT_LE(len, 33u) << row->pchKey;
    // 40 follows from the key limit: 33 less the 9 characters of "emMt_Cfg_" leaves 24 for the
    // name, and "Ev_MT_Set" (9) + 24 + "Cfg_Cmd" (7) makes 40.
    EXPECT_LE(strlen(row->pchSetCmd), 40u) << row->pchKey;
    EXPECT_LE(strlen(row->pchNtf), 40u) << row->pchKey;
    cmds.insert(row->pchSetCmd);
    ntfs.insert(row->pchNtf);
    if (strncmp(row->pchKey, "emMt_", 5) == 0) mt++;
    if (strncmp(row->pchKey, "emHD_", 5) == 0) hd++;
  }
  EXPECT_EQ(AllKeys().size(), 162u);
  // A command shared by two keys would make the lookup by set command ambiguous.
  EXPECT_EQ(cmds.size(), 162u);
  EXPECT_EQ(ntfs.size(), 162u);
  // 104 + 58 = 162, so no key has a third prefix.
  EXPECT_EQ(mt, 104u);
  EXPECT_EQ(hd, 58u);
  // Lower-case letters sort after upper-case ones.
  EXPECT_STREQ(MtCfgKeyAt(0)->pchKey, "emHD_Cfg_AecDebug");
  EXPECT_STREQ(MtCfgKeyAt(161)->pchKey, "emMt_cfg_CodecVideoSrc");
}

// Key "em" + area + "_Cfg_" + X; "Ev_" + AREA + "_Set" + X + "Cfg_Cmd" / "_Ntf".
TEST(KeyTable, EveryRowFollowsTheNamingRule) {
  // The name part admits no underscore, so a key with a further "_" section fails.
  const std::regex key_re("^em(Mt|HD)_Cfg_([A-Za-z0-9]+)$");
  for (u32 i = 0; i < MtCfgKeyCount(); i++) {
    const TMtCfgKeyRow* row = MtCfgKeyAt(i);
    std::string key = row->pchKey;
    // The one key written with a lower-case "cfg".
    if (key == "emMt_cfg_CodecVideoSrc") key = "emMt_Cfg_CodecVideoSrc";
    // The matches point into key, which must stay unchanged while m is in use.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(key, m, key_re)) << row->pchKey;
    const std::string area = m[1] == "Mt" ? "MT" : "HD";
    const std::string x = m[2];
    EXPECT_EQ(row->pchSetCmd, "Ev_" + area + "_Set" + x + "Cfg_Cmd") << row->pchKey;
    EXPECT_EQ(row->pchNtf, "Ev_" + area + "_Set" + x + "Cfg_Ntf") << row->pchKey;
  }
}

// Expected texts are spelled out rather than built, which pins the odd results of the rule: a name
// that already ends in "Cfg" still gets the suffix, as in "SetEthnetCfgCfg_Cmd".
TEST(KeyTable, HandWrittenRows) {
  struct Case {
    const char* key;
    const char* cmd;
    const char* ntf;
    const char* type;
  };
  const Case cases[] = {
      {"emMt_Cfg_IPQoS", "Ev_MT_SetIPQoSCfg_Cmd", "Ev_MT_SetIPQoSCfg_Ntf", "mt.TMTIPQoS"},
      {"emHD_Cfg_CameraList", "Ev_HD_SetCameraListCfg_Cmd", "Ev_HD_SetCameraListCfg_Ntf",
       "mt.TMTHDCameraList"},
      {"emHD_Cfg_EthnetCfg", "Ev_HD_SetEthnetCfgCfg_Cmd", "Ev_HD_SetEthnetCfgCfg_Ntf", "mt.TEthnetCfg"},
      {"emHD_Cfg_E1Cfg", "Ev_HD_SetE1CfgCfg_Cmd", "Ev_HD_SetE1CfgCfg_Ntf", "mt.TE1Cfg"},
      {"emMt_cfg_CodecVideoSrc", "Ev_MT_SetCodecVideoSrcCfg_Cmd", "Ev_MT_SetCodecVideoSrcCfg_Ntf",
       "mt.TMTCodecVidSrcInfo"},
      {"emMt_Cfg_BackUpAPSList", "Ev_MT_SetBackUpAPSListCfg_Cmd", "Ev_MT_SetBackUpAPSListCfg_Ntf",
       "mt.TMtAPSAddrCfgs"},
      {"emMt_Cfg_Aec", "Ev_MT_SetAecCfg_Cmd", "Ev_MT_SetAecCfg_Ntf", "mt.TAdjustAecParamCfg"},
      {"emMt_Cfg_CallBitrate", "Ev_MT_SetCallBitrateCfg_Cmd", "Ev_MT_SetCallBitrateCfg_Ntf",
       "mt.TMultiU32"},
      {"emMt_Cfg_NmsManu", "Ev_MT_SetNmsManuCfg_Cmd", "Ev_MT_SetNmsManuCfg_Ntf", "mt.TMtNMSAddr"},
  };
  for (const Case& c : cases) {
    const TMtCfgKeyRow* row = MtCfgFindKey(c.key);
    ASSERT_NE(row, nullptr) << c.key;
    EXPECT_STREQ(row->pchSetCmd, c.cmd);
    EXPECT_STREQ(row->pchNtf, c.ntf);
    EXPECT_STREQ(row->pchType, c.type);
    // Compares addresses: both lookups must give the same row, not an equal copy.
    EXPECT_EQ(MtCfgFindSetCmd(c.cmd), row);
  }
}

TEST(KeyTable, LookupsAreExact) {
  EXPECT_NE(MtCfgFindKey("emMt_cfg_CodecVideoSrc"), nullptr);
  // The regular spelling of the odd key is not an alias for it.
  EXPECT_EQ(MtCfgFindKey("emMt_Cfg_CodecVideoSrc"), nullptr);
  EXPECT_EQ(MtCfgFindKey("emmt_cfg_ipqos"), nullptr);
  EXPECT_EQ(MtCfgFindKey("emMt_Cfg_IPQoS "), nullptr);
  EXPECT_EQ(MtCfgFindKey(""), nullptr);
  EXPECT_EQ(MtCfgFindKey(nullptr), nullptr);
  // Run-time keys live only in the data-share store.
  EXPECT_EQ(MtCfgFindKey("emMt_Rt_TerlInfo"), nullptr);
  // A notification name is not accepted where a set command is expected.
  EXPECT_EQ(MtCfgFindSetCmd("Ev_MT_SetIPQoSCfg_Ntf"), nullptr);
  EXPECT_EQ(MtCfgFindSetCmd(nullptr), nullptr);
  EXPECT_EQ(MtCfgNewValue("emMt_Cfg_CodecVideoSrc"), nullptr);
}

TEST(KeyTable, EveryValueTypeIsASchemaMessage) {
  for (u32 i = 0; i < MtCfgKeyCount(); i++) {
    const TMtCfgKeyRow* row = MtCfgKeyAt(i);
    std::unique_ptr<google::protobuf::Message> value = MtCfgNewValue(row->pchKey);
    ASSERT_NE(value, nullptr) << row->pchKey << " " << row->pchType;
    // The full name includes the package, so pchType must carry the "mt." prefix.
    EXPECT_EQ(value->GetDescriptor()->full_name(), row->pchType);
    EXPECT_EQ(value->ByteSizeLong(), 0u);
  }
}

TEST(KeyTable, DefaultsExistForAllButNineKeys) {
  const std::set<std::string> without = {
      "emMt_Cfg_H460",          "emMt_Cfg_LastSuccessApsAddr", "emMt_Cfg_NmsClientHWInfo",
      "emMt_Cfg_NmsManu",       "emMt_Cfg_NtpManu",            "emMt_Cfg_NtsManu",
      "emMt_Cfg_SusManu",       "emMt_Cfg_UseGMTlsCert",       "emMt_Cfg_UseTlsCert",
  };
  u32 with = 0;
  for (const std::string& key : AllKeys()) {
    const bool has = MtCfgKeyHasDefault(key.c_str()) != FALSE;
    // Works both ways: a listed key that gains a default fails too.
    EXPECT_EQ(has, without.count(key) == 0) << key;
    if (has) with++;
  }
  // 162 keys less the 9 listed. A listed name found in no row would exempt nothing and give 154.
  EXPECT_EQ(with, 153u);
  // FALSE also answers unknown and null keys, so it does not prove that a key exists.
  EXPECT_FALSE(MtCfgKeyHasDefault("emMt_Cfg_CodecVideoSrc"));
  EXPECT_FALSE(MtCfgKeyHasDefault(nullptr));
}

}  // namespace
