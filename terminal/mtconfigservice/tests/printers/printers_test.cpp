// The key printers: their table, the text they print, the masking of
// secrets and the console commands.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "mtcfgtestutil.h"
#include "mtconfigservice/mtcfgdefault.h"
#include "mtconfigservice/mtcfgkeys.h"
#include "mtconfigservice/mtcfgshowkey.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace {

namespace pb = google::protobuf;
using mtcfgtest::Console;
using mtcfgtest::CountOf;
using mtcfgtest::RunCommand;

const bool g_printers_platform = mtcfgtest::UsePlatformEnv();

// Before the table is registered, and twice after: in a fresh copy of the
// program, as the table stays registered for the process.
void LookUpBeforeAndAfterRegistration() {
  const bool none = MtCfgFindShowKey("emMt_Cfg_Aec") == nullptr;
  Console console;
  CFuncShowKey::ShowKey("emMt_Cfg_Aec");
  const bool said =
      console.Text().find("[CFuncShowKey::ShowKey]not find the showfunc!\n") != std::string::npos;
  RegShowKeyFuncs();
  RegShowKeyFuncs();
  const bool found = MtCfgFindShowKey("emMt_Cfg_Aec") != nullptr;
  if (!(none && said && found)) std::fprintf(stderr, "none %d said %d found %d\n", none, said, found);
  _exit(none && said && found ? 0 : 1);
}

TEST(ShowKeyTable, NothingIsFoundBeforeRegistration) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LookUpBeforeAndAfterRegistration(), ::testing::ExitedWithCode(0), "");
}

const TMtShowKeyRow* Row(const char* key) {
  RegShowKeyFuncs();
  const TMtShowKeyRow* row = MtCfgFindShowKey(key);
  EXPECT_NE(row, nullptr) << key;
  return row;
}

std::string Render(const char* key) {
  const TMtShowKeyRow* row = Row(key);
  return row != nullptr ? MtCfgRenderShowKey(*row) : std::string();
}

// ---- The table ----------------------------------------------------------------------

TEST(ShowKeyTable, CountsOrderAndCoverage) {
  ASSERT_EQ(MtCfgShowKeyCount(), 167u);
  EXPECT_EQ(MtCfgShowKeyAt(167), nullptr);
  u32 cfg = 0, rt = 0;
  std::set<std::string> printers;
  for (u32 i = 0; i < MtCfgShowKeyCount(); i++) {
    const TMtShowKeyRow* row = MtCfgShowKeyAt(i);
    if (i > 0) {
      EXPECT_LT(strcmp(MtCfgShowKeyAt(i - 1)->pchKey, row->pchKey), 0) << row->pchKey;
    }
    printers.insert(row->pchPrinter);
    const TMtCfgKeyRow* key = MtCfgFindKey(row->pchKey);
    if (key != nullptr) {
      cfg++;
      // Two transcriptions of the value types agree.
      EXPECT_STREQ(row->pchType, key->pchType) << row->pchKey;
    } else {
      EXPECT_TRUE(strncmp(row->pchKey, "emMt_Rt_", 8) == 0 || strncmp(row->pchKey, "emHD_Rt_", 8) == 0)
          << row->pchKey;
      rt++;
    }
    EXPECT_NE(pb::DescriptorPool::generated_pool()->FindMessageTypeByName(row->pchType), nullptr)
        << row->pchType;
  }
  EXPECT_EQ(cfg, 147u);
  EXPECT_EQ(rt, 20u);
  EXPECT_EQ(printers.size(), 167u);
  EXPECT_STREQ(MtCfgShowKeyAt(0)->pchKey, "emHD_Cfg_AecDebug");
  EXPECT_STREQ(MtCfgShowKeyAt(166)->pchKey, "emMt_cfg_CodecVideoSrc");

  // The configuration keys without a printer.
  const std::set<std::string> without = {
      "emHD_Cfg_FastCallList", "emHD_Cfg_ResizeMode",      "emMt_Cfg_CommEnableList",
      "emMt_Cfg_Epid",         "emMt_Cfg_LastSuccessApsAddr", "emMt_Cfg_NAT",
      "emMt_Cfg_NmsManu",      "emMt_Cfg_NtpManu",         "emMt_Cfg_NtsManu",
      "emMt_Cfg_SipConnection", "emMt_Cfg_SusManu",        "emMt_Cfg_TRtpSamePort",
      "emMt_Cfg_UseGMTlsCert", "emMt_Cfg_UseTlsCert",      "emMt_Cfg_VidEncQcMode",
  };
  RegShowKeyFuncs();
  for (u32 i = 0; i < MtCfgKeyCount(); i++) {
    const char* key = MtCfgKeyAt(i)->pchKey;
    EXPECT_EQ(MtCfgFindShowKey(key) == nullptr, without.count(key) == 1) << key;
  }
}

// Printer names follow the key, with the exceptions written out here.
TEST(ShowKeyTable, PrinterNames) {
  const std::map<std::string, std::string> exceptions = {
      {"emMt_Cfg_SipSvrManu", "CfgShowSipManu"},       {"emMt_Cfg_GK", "CfgShowGk"},
      {"emMt_Cfg_IPQoS", "CfgShowIpQos"},              {"emMt_Cfg_BackUpAPSList", "Cfg_LastSuccessApsAddr"},
      {"emMt_Cfg_TEnableStrongAut", "Cfg_TEnableStrongAut"}, {"emMt_Cfg_RtcEnableTls", "Cfg_RtcEnableTls"},
      {"emHD_Cfg_HDResOutput", "HDCfgShowResOutput"},  {"emMt_Rt_IsGkRigisted", "RtIsGkRigisted"},
      {"emMt_Rt_IsSipRigisted", "RtIsSipRigisted"},    {"emMt_Rt_SvrLoginStatus", "RtSvrLoginStatus"},
      {"emMt_Rt_H323TcpBasePort", "RtH323TcpBasePort"}, {"emMt_Rt_H323TcpEndPort", "RtH323TcpEndPort"},
      {"emMt_Rt_CurAPS", "RtShowCurAPSInfo"},
  };
  const std::pair<const char*, const char*> prefixes[] = {
      {"emMt_Cfg_", "CfgShow"}, {"emMt_cfg_", "CfgShow"}, {"emHD_Cfg_", "HDCfgShow"},
      {"emHD_Rt_", "HDRt"},     {"emMt_Rt_", "Rt_"},
  };
  for (u32 i = 0; i < MtCfgShowKeyCount(); i++) {
    const TMtShowKeyRow* row = MtCfgShowKeyAt(i);
    const std::string key = row->pchKey;
    std::string want;
    auto it = exceptions.find(key);
    if (it != exceptions.end()) {
      want = it->second;
    } else {
      for (const auto& p : prefixes) {
        if (key.compare(0, strlen(p.first), p.first) == 0) want = p.second + key.substr(strlen(p.first));
      }
    }
    EXPECT_EQ(row->pchPrinter, want) << key;
  }
  EXPECT_STREQ(Row("emMt_cfg_CodecVideoSrc")->pchPrinter, "CfgShowCodecVideoSrc");
  EXPECT_EQ(MtCfgFindShowKey("emMt_Cfg_CodecVideoSrc"), nullptr);
  EXPECT_EQ(MtCfgFindShowKey(nullptr), nullptr);
}

TEST(ShowKeyTable, FailureLines) {
  struct Case {
    const char* key;
    const char* line;
  };
  // Keys no test writes: an empty store has no value for them.
  ASSERT_TRUE(mtcfgtest::PlatformEnv::FreshStore());
  const Case cases[] = {
      {"emMt_Rt_IsGkRigisted", "[CFuncShowKey::RtIsGkRigisted]mtDscGetData failed!\n"},
      {"emMt_Rt_XNU", "[CFuncShowKey::Rt_XNU]mtDscGetData failed!\n"},
      {"emHD_Rt_VideoSrcRes", "[CFuncShowKey::HDRtVideoSrcRes]mtDscGetData failed!\n"},
      {"emMt_Rt_CurAPS", "[CFuncShowKey::ShowCurAPSInfoRt]mtDscGetData failed!\n"},
      {"emMt_Cfg_HasWizardConfiged", "[CFuncShowKey::CfgHasWizardConfiged]mtDscGetData failed!\n"},
      {"emMt_Cfg_ServerLoginPort", "[CFuncShowKey::emMt_Cfg_ServerLoginPort]mtDscGetData failed!\n"},
      {"emMt_Cfg_EnableHTTPS", "[CFuncShowKey::emMt_Cfg_EnableHTTPS]mtDscGetData failed!\n"},
      {"emMt_Cfg_SipSvrManu", "[CFuncShowKey::CfgShowSipManu]mtDscGetData failed!\n"},
      {"emMt_Cfg_BackUpAPSList", "[CFuncShowKey::Cfg_LastSuccessApsAddr]mtDscGetData failed!\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.key), c.line) << c.key;
  // Bytes that are not the key's message read as a failure too.
  ASSERT_EQ(SetData("emMt_Cfg_Log", "\xff\xff", 2), 0);
  EXPECT_EQ(Render("emMt_Cfg_Log"), "[CFuncShowKey::CfgShowLog]mtDscGetData failed!\n");
}

// ---- Masking -------------------------------------------------------------------------

std::string Sentinel(const pb::FieldDescriptor* f) {
  return "SENT<" + f->containing_type()->name() + "." + f->name() + ">";
}

// Sets every field at every depth (two elements per repeated field).
void FillAll(pb::Message* m, int depth) {
  const pb::Descriptor* d = m->GetDescriptor();
  const pb::Reflection* r = m->GetReflection();
  for (int i = 0; i < d->field_count(); i++) {
    const pb::FieldDescriptor* f = d->field(i);
    const int n = f->is_repeated() ? 2 : 1;
    for (int k = 0; k < n; k++) {
      switch (f->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_STRING:
          if (f->is_repeated()) r->AddString(m, f, Sentinel(f));
          else r->SetString(m, f, Sentinel(f));
          break;
        case pb::FieldDescriptor::CPPTYPE_MESSAGE:
          if (depth >= 6) break;
          FillAll(f->is_repeated() ? r->AddMessage(m, f) : r->MutableMessage(m, f), depth + 1);
          break;
        case pb::FieldDescriptor::CPPTYPE_BOOL:
          if (f->is_repeated()) r->AddBool(m, f, true);
          else r->SetBool(m, f, true);
          break;
        case pb::FieldDescriptor::CPPTYPE_ENUM:
          if (f->is_repeated()) r->AddEnum(m, f, f->enum_type()->value(0));
          else r->SetEnum(m, f, f->enum_type()->value(0));
          break;
        case pb::FieldDescriptor::CPPTYPE_UINT32:
          if (f->is_repeated()) r->AddUInt32(m, f, 7);
          else r->SetUInt32(m, f, 7);
          break;
        case pb::FieldDescriptor::CPPTYPE_INT32:
          if (f->is_repeated()) r->AddInt32(m, f, -7);
          else r->SetInt32(m, f, -7);
          break;
        case pb::FieldDescriptor::CPPTYPE_UINT64:
          if (f->is_repeated()) r->AddUInt64(m, f, 7);
          else r->SetUInt64(m, f, 7);
          break;
        case pb::FieldDescriptor::CPPTYPE_INT64:
          if (f->is_repeated()) r->AddInt64(m, f, -7);
          else r->SetInt64(m, f, -7);
          break;
        default:
          break;
      }
    }
  }
}

// Whether a message of type d holds a field "type.field" at some depth.
bool Reaches(const pb::Descriptor* d, const std::string& type, const std::string& field, int depth = 0) {
  if (depth > 6) return false;
  for (int i = 0; i < d->field_count(); i++) {
    const pb::FieldDescriptor* f = d->field(i);
    if (d->name() == type && f->name() == field) return true;
    if (f->message_type() != nullptr && Reaches(f->message_type(), type, field, depth + 1)) return true;
  }
  return false;
}

// The secret fields of the values, written out by hand.
const std::pair<const char*, const char*> kSecrets[] = {
    {"TMtSipSvrAddr", "Password"},       {"TMTStreamMedia", "Password"},
    {"TMtCSUAddr", "password"},          {"TMtRtcSvrAddr", "password"},
    {"TMtVODSvrCfg", "password"},        {"TMtVRSSvrCfg", "password"},
    {"TMtLoginPlatformPwdCfg", "password"}, {"TMtH460PxyCfg", "password"},
    {"TMtH323PxyCfg", "password"},       {"TMtApsLoginParam", "password"},
    {"TMTSnapShotFtpCfg", "password"},   {"TEthnetPPPoECfg", "password"},
    {"TMtXMPPInfo", "password"},         {"TMTNexSock5Proxy", "password"},
    {"TMtApsLoginParam", "md5password"}, {"TSocks5Cfg", "pwd"},
    {"TImUserLogin", "userpwd"},         {"TImUserLogin", "sock5password"},
    {"TE1Group", "svr_usrpwd"},          {"TE1Group", "sent_usrpwd"},
    {"TMtConfInfo", "conf_pwd"},         {"TWifiApConfiguration", "key"},
    {"TEncryptKey", "key"},
};

TEST(Masking, EverySecretOfEveryPrinterIsMasked) {
  std::set<std::string> reached;
  for (u32 i = 0; i < MtCfgShowKeyCount(); i++) {
    const TMtShowKeyRow* row = MtCfgShowKeyAt(i);
    const pb::Descriptor* d = pb::DescriptorPool::generated_pool()->FindMessageTypeByName(row->pchType);
    ASSERT_NE(d, nullptr);
    std::unique_ptr<pb::Message> m(pb::MessageFactory::generated_factory()->GetPrototype(d)->New());
    FillAll(m.get(), 0);
    const std::string text = MtCfgRenderValue(*m);
    bool holds_secret = false;
    for (const auto& s : kSecrets) {
      const std::string sentinel = std::string("SENT<") + s.first + "." + s.second + ">";
      EXPECT_EQ(text.find(sentinel), std::string::npos) << row->pchKey << " shows " << sentinel;
      if (Reaches(d, s.first, s.second)) {
        holds_secret = true;
        reached.insert(std::string(s.first) + "." + s.second);
      }
    }
    // No field named like a password shows, whatever its message.
    for (const char* word : {"assword>", "pwd>", ".key>"}) {
      EXPECT_EQ(text.find(word), std::string::npos) << row->pchKey << "\n" << text;
    }
    if (holds_secret) {
      EXPECT_NE(text.find("<redacted>"), std::string::npos) << row->pchKey;
    }
  }
  // Every secret of the list occurs in some printed value.
  EXPECT_EQ(reached.size(), std::size(kSecrets));
}

TEST(Masking, OrdinaryFieldsStayVisible) {
  mt::TMtSipSvrAddr sip;
  FillAll(&sip, 0);
  const std::string text = MtCfgRenderValue(sip);
  EXPECT_NE(text.find("Domain: \"SENT<TMtSipSvrAddr.Domain>\""), std::string::npos) << text;
  EXPECT_NE(text.find("validate_name: \"SENT<TMtSipSvrAddr.validate_name>\""), std::string::npos);
  EXPECT_NE(text.find("Password: <redacted>"), std::string::npos);
  mt::TMTAllVideoEncoderParamCfg enc;
  enc.add_param_array()->set_h264_keyframe_interval(3000);
  EXPECT_EQ(MtCfgRenderValue(enc), "param_array {\n  h264_keyframe_interval: 3000\n}\n");
}

// ---- Printing from the store ------------------------------------------------------------

TEST(Printing, SecretsOfStoredValues) {
  mt::TMtSipSvrAddr sip;
  sip.set_domain("sip.example");
  sip.set_password("hunter2-sip");
  ASSERT_EQ(mtDscSetData("emMt_Cfg_SipSvr", &sip), 0);
  std::string text = Render("emMt_Cfg_SipSvr");
  EXPECT_EQ(text.find("hunter2-sip"), std::string::npos);
  EXPECT_NE(text.find("Password: "), std::string::npos);
  EXPECT_NE(text.find("Domain: \"sip.example\""), std::string::npos);
  // Without a password there is no Password line.
  sip.clear_password();
  ASSERT_EQ(mtDscSetData("emMt_Cfg_SipSvr", &sip), 0);
  EXPECT_EQ(Render("emMt_Cfg_SipSvr"), "Domain: \"sip.example\"\n");

  // The default APS password and a nested proxy password.
  std::unique_ptr<pb::Message> aps = MtCfgBuildDefault("emMt_Cfg_ApsLoginParam");
  ASSERT_EQ(mtDscSetData("emMt_Cfg_ApsLoginParam", aps.get()), 0);
  text = Render("emMt_Cfg_ApsLoginParam");
  EXPECT_EQ(text.find(MtCfgApsDefaultPassword()), std::string::npos) << text;
  EXPECT_NE(text.find("username: \"name\""), std::string::npos);
  mt::TMTUpgradeClientInfo sus;
  sus.mutable_server_info()->mutable_proxy_info()->set_password("proxy-pw-9");
  sus.mutable_server_info()->mutable_proxy_info()->set_user_name("proxy-user");
  ASSERT_EQ(mtDscSetData("emMt_Cfg_SusLoginParam", &sus), 0);
  text = Render("emMt_Cfg_SusLoginParam");
  EXPECT_EQ(text.find("proxy-pw-9"), std::string::npos);
  EXPECT_NE(text.find("    user_name: \"proxy-user\"\n"), std::string::npos) << text;
}

TEST(Printing, TextForm) {
  mt::TBOOL32 off;
  off.set_value(false);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_UseFtp", &off), 0);
  EXPECT_EQ(Render("emMt_Cfg_UseFtp"), "value: false\n");

  std::unique_ptr<pb::Message> aec = MtCfgBuildDefault("emMt_Cfg_Aec");
  ASSERT_EQ(mtDscSetData("emMt_Cfg_Aec", aec.get()), 0);
  EXPECT_EQ(Render("emMt_Cfg_Aec"), "bAudo: true\n");

  std::unique_ptr<pb::Message> port = MtCfgBuildDefault("emMt_Cfg_ServerLoginPort");
  ASSERT_EQ(mtDscSetData("emMt_Cfg_ServerLoginPort", port.get()), 0);
  EXPECT_EQ(Render("emMt_Cfg_ServerLoginPort"), "http_port: 60080\nhttps_port: 60090\n");

  mt::TU32 level;
  level.set_value(3);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_SmoothSend", &level), 0);
  EXPECT_EQ(Render("emMt_Cfg_SmoothSend"), "value: 3\n");

  mt::TMtSvrStateTable states;
  mt::TMtSvrState* st = states.add_state_items();
  st->set_svr_type(mt::emSIP);
  st->set_svr_state(mt::emLogin_Succ);
  ASSERT_EQ(mtDscSetData("emMt_Rt_SvrLoginStatus", &states), 0);
  EXPECT_EQ(Render("emMt_Rt_SvrLoginStatus"),
            "state_items {\n  svr_type: emSIP\n  svr_state: emLogin_Succ\n}\n");

  mt::TMultiU32 rates;
  rates.add_values(1);
  rates.add_values(2);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_CallBitrate", &rates), 0);
  EXPECT_EQ(Render("emMt_Cfg_CallBitrate"), "values: 1\nvalues: 2\n");

  // Bytes of a UTF-8 name as octal escapes; quotes and backslashes escaped.
  mt::TMtTerminalName name;
  name.set_alias("\xE4\xB8\xAD\"\\");
  ASSERT_EQ(mtDscSetData("emMt_Cfg_TerminalName", &name), 0);
  EXPECT_EQ(Render("emMt_Cfg_TerminalName"), "alias: \"\\344\\270\\255\\\"\\\\\"\n");

  // A value with no field set prints nothing (the store keeps the empty
  // value of a key it already holds).
  ASSERT_EQ(mtDscSetData("emMt_Cfg_VOD", &off), 0);
  mt::TMtVODSvrCfg vod;
  ASSERT_EQ(mtDscSetData("emMt_Cfg_VOD", &vod), 0);
  EXPECT_EQ(Render("emMt_Cfg_VOD"), "");
}

// ---- Console --------------------------------------------------------------------------

const std::string kEq(65, '=');

TEST(Console, CommandsThroughTheConsole) {
  MtCfgRegCommands();
  MtCfgRegCommands();
  RegShowKeyFuncs();
  std::unique_ptr<pb::Message> aec = MtCfgBuildDefault("emMt_Cfg_Aec");
  ASSERT_EQ(mtDscSetData("emMt_Cfg_Aec", aec.get()), 0);
  Console console;

  EXPECT_EQ(RunCommand("mtconfighelp"), emNexRunDone);
  std::string text = console.Text();
  EXPECT_NE(text.find("mtconfigver():print version of mtconfig\n"), std::string::npos);
  EXPECT_NE(text.find("mtconfigshowkey(s8* pszKey):print the value of key\n"), std::string::npos);
  EXPECT_NE(text.find("mtconfigshowallkey():print the value of all key\n"), std::string::npos);

  console.Clear();
  EXPECT_EQ(RunCommand("mtconfigver"), emNexRunDone);
  EXPECT_NE(console.Text().find("version: mtconfig-1.1.20150613   compile time: "), std::string::npos);

  for (const char* line : {"mtconfigshowkey \"emMt_Cfg_Aec\"", "mtconfigshowkey emMt_Cfg_Aec"}) {
    console.Clear();
    EXPECT_EQ(RunCommand(line), emNexRunDone) << line;
    EXPECT_NE(console.Text().find(kEq + "\nbAudo: true\n" + kEq + "\n"), std::string::npos)
        << line << "\n" << console.Text();
  }

  console.Clear();
  EXPECT_EQ(RunCommand("mtconfigshowkey \"emMt_Cfg_CodecVideoSrc\""), emNexRunDone);
  EXPECT_NE(console.Text().find(kEq + "\n[CFuncShowKey::ShowKey]not find the showfunc!\n" + kEq + "\n"),
            std::string::npos);

  console.Clear();
  EXPECT_EQ(RunCommand("mtconfigshowkey"), emNexRunDone);
  EXPECT_NE(console.Text().find("[mtconfigshowkey]key is null\n"), std::string::npos);

  // A number is not a key: the console refuses the line.
  EXPECT_EQ(RunCommand("mtconfigshowkey 12"), emNexRunBadArgs);
}

TEST(Console, FormatCharactersInValuesPrintAsTheyAre) {
  RegShowKeyFuncs();
  mt::TString mail;
  mail.set_value("a%s%n%d@x");
  ASSERT_EQ(mtDscSetData("emMt_Cfg_Email", &mail), 0);
  Console console;
  CFuncShowKey::ShowKey("emMt_Cfg_Email");
  EXPECT_NE(console.Text().find("value: \"a%s%n%d@x\"\n"), std::string::npos) << console.Text();
}

// Longer than one console print: shown whole, in pieces cut at line ends.
TEST(Console, LongValuesAreShownWhole) {
  RegShowKeyFuncs();
  mt::TMTAllPreSetNameInfoCfg presets;
  for (u32 i = 0; i < 126; i++) {
    mt::TMTPreSetNameInfo* p = presets.add_preset_name_info();
    p->set_pre_set_index(i);
    p->set_pre_set_name("preset-" + std::to_string(i));
  }
  ASSERT_EQ(mtDscSetData("emHD_Cfg_PresetNameInfo", &presets), 0);
  const std::string rendered = Render("emHD_Cfg_PresetNameInfo");
  ASSERT_GT(rendered.size(), MTCFG_PRINT_CHUNK_MAX);
  Console console;
  CFuncShowKey::ShowKey("emHD_Cfg_PresetNameInfo");
  const std::string text = console.Text();
  EXPECT_EQ(CountOf(text, "preset_name_info {\n"), 126u);
  EXPECT_NE(text.find(kEq + "\n" + rendered + kEq + "\n"), std::string::npos);
}

TEST(Console, ShowAllKeyWalksTheTableInOrder) {
  RegShowKeyFuncs();
  mt::TU32 debug;
  debug.set_value(44);
  ASSERT_EQ(mtDscSetData("emHD_Cfg_AecDebug", &debug), 0);
  Console console;
  EXPECT_EQ(mtconfigshowallkey(), 0);
  const std::string text = console.Text();
  EXPECT_EQ(CountOf(text, "key = "), 167u);
  size_t last = 0;
  for (u32 i = 0; i < MtCfgShowKeyCount(); i++) {
    const std::string head = std::string("key = ") + MtCfgShowKeyAt(i)->pchKey + "\n" + std::string(65, '-') + "\n";
    const size_t at = text.find(head, last);
    ASSERT_NE(at, std::string::npos) << MtCfgShowKeyAt(i)->pchKey;
    last = at + head.size();
  }
  EXPECT_NE(text.find("key = emHD_Cfg_AecDebug\n" + std::string(65, '-') + "\nvalue: 44\n" + kEq + "\n\n"),
            std::string::npos);
  EXPECT_EQ(text.rfind("key = "), text.find("key = emMt_cfg_CodecVideoSrc\n"));
}

}  // namespace
