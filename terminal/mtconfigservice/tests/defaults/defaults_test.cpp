// The default values of the configuration keys and the registry that hands
// them out.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "mtcfgtestutil.h"
#include "mtconfigservice/mtcfgdefault.h"
#include "mtconfigservice/mtcfgkeys.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structnet.pb.h"

namespace {

namespace pb = google::protobuf;

// Checks the default values at two levels: MtCfgBuildDefault, which makes a new message per call,
// and the registry, which builds the whole set once and hands out copies. Expected values are
// written by hand and compared field by field or as serialized bytes, which also shows whether a
// field is set. The tests share the data-share store, where the port default finds the terminal
// model, and the environment, which supplies a password. A model must therefore be stored before
// the build that depends on it. The constant here is there for its initializer, which sets up the
// platform environment before the tests run.
const bool g_defaults_platform = mtcfgtest::UsePlatformEnv();

// Returns a typed copy of a key's default. A missing default or one of another type is recorded as
// a failure and yields an empty message, so the caller's checks still run; ASSERT can't be used
// here because it needs a function returning void.
template <class T>
T Default(const char* key) {
  std::unique_ptr<pb::Message> m = MtCfgBuildDefault(key);
  T out;
  // A generated type has a single descriptor, so comparing pointers compares types. The check must
  // come first, since CopyFrom between different message types is a fatal error in protobuf.
  if (m != nullptr && m->GetDescriptor() == T::descriptor()) {
    out.CopyFrom(*m);
  } else {
    ADD_FAILURE() << key << " has no default of type " << T::descriptor()->full_name();
  }
  return out;
}

std::string Bytes(const char* key) {
  std::unique_ptr<pb::Message> m = MtCfgBuildDefault(key);
  return m != nullptr ? m->SerializeAsString() : std::string("<none>");
}

// Stores the model where the port default looks it up. It affects only defaults built afterwards,
// and the value stays in the store for later tests until it is replaced.
void SetModel(int model) {
  mt::TTerminalInfo info;
  info.set_model(static_cast<mt::EmMtModel>(model));
  ASSERT_EQ(mtDscSetData("emMt_Rt_TerlInfo", &info), 0);
}

TEST(Defaults, EveryDefaultBuildsAndSerialisesWithinTheLimit) {
  u32 built = 0;
  for (u32 i = 0; i < MtCfgKeyCount(); i++) {
    const TMtCfgKeyRow* row = MtCfgKeyAt(i);
    std::unique_ptr<pb::Message> m = MtCfgBuildDefault(row->pchKey);
    // Both directions are checked: a key said to have no default must build nothing, and each
    // other key must build something.
    if (!MtCfgKeyHasDefault(row->pchKey)) {
      EXPECT_EQ(m, nullptr) << row->pchKey;
      continue;
    }
    ASSERT_NE(m, nullptr) << row->pchKey;
    built++;
    EXPECT_EQ(m->GetDescriptor()->full_name(), row->pchType) << row->pchKey;
    std::string bytes;
    ASSERT_TRUE(m->SerializeToString(&bytes)) << row->pchKey;
    // The database refuses a longer value with MTCFG_DB_TOO_LONG, so a default above the limit
    // could not be stored.
    EXPECT_LE(bytes.size(), MTCFG_VALUE_MAX) << row->pchKey;
    // What is stored reads back as the same value.
    std::unique_ptr<pb::Message> back = MtCfgNewValue(row->pchKey);
    ASSERT_TRUE(back->ParseFromString(bytes)) << row->pchKey;
    // Serializing the parsed copy again must give the same bytes, so nothing is lost or added on
    // the way through the database.
    EXPECT_EQ(back->SerializeAsString(), bytes) << row->pchKey;
  }
  // The loop accepts a key without a default as long as MtCfgKeyHasDefault agrees. Only this total
  // shows that a key has lost or gained one.
  EXPECT_EQ(built, 153u);
}

// The defaults by value, written out by hand (text of the fields set).
TEST(Defaults, ValuesOfATableOfKeys) {
  struct Case {
    const char* key;
    // Protobuf text format. A field written with a zero or empty value counts as set and must be
    // listed, because its bytes differ from those of a field left out.
    const char* text;
  };
  const Case cases[] = {
      {"emMt_Cfg_MTU", "value: 1468"},
      {"emMt_Cfg_AudioPrecedence", "value: true"},
      {"emMt_Cfg_UseTelnet", "value: false"},
      {"emMt_Cfg_Epid", "value: \"123\""},
      {"emMt_Cfg_Email", "value: \"\""},
      {"emHD_Cfg_AecDebug", "value: 44"},
      {"emHD_Cfg_CallInRing", "value: 1"},
      {"emMt_Cfg_IPQoS",
       "qos_type: emDiffServ tos_type: emTOSMinDelay param_diff_service { signalling: 0 data: 0 "
       "audio: 0 video: 0 } param_ip_precedence { signalling: 7 data: 0 audio: 4 video: 3 }"},
      {"emMt_Cfg_SipSvrManu", "is_enable: false Expire: 300"},
      {"emMt_Cfg_SipSvr",
       "is_enable: false Domain: \"\" Ip: 0 Port: 5060 Password: \"\" Expire: 300 validate_name: \"\" "
       "host_port: 5060"},
      {"emMt_Cfg_AssVidEncParam",
       "param_array { index: em1st h264_keyframe_interval: 3000 h264_qual_max_value: 40 "
       "h264_qual_min_value: 20 keyframe_interval: 300 qual_max_value: 31 qual_min_value: 2 "
       "frameRate_720p: 30 frameRate_1080p: 30 }"},
      {"emMt_Cfg_CallBitrate", "values: 768 values: 512 values: 1024 values: 4096"},
      {"emMt_Cfg_ServerLoginPort", "http_port: 60080 https_port: 60090"},
      {"emMt_Cfg_SusLoginParam", "server_info { is_proxy_used: false }"},
      {"emMt_Cfg_SvrLoginTactics", "tactic_items { use_or_not: false }"},
      {"emMt_Cfg_SysCtrlDefSrvInfo", "tServiceDefInfo { index: 0 }"},
      {"emMt_Cfg_CommEnableList", "values: false values: false values: false values: false values: false"},
      {"emMt_Cfg_TerminalName", "e164: \"\" alias: \"Terminal\""},
      {"emHD_Cfg_ShortMsg", "font_size_index: 0 font_color_index: 0"},
      {"emHD_Cfg_AudInPortList",
       "emMainMicPortList { emAudInPortList: emHDAudInDMic2 } emLineInPortList { emAudInPortList: "
       "emHDAudInTRS3_5 emAudInPortList: emHDAudInHDMI3 }"},
      {"emHD_Cfg_HDResOutput",
       "first_priom_video_res: emVOM_HD_1080p_60fps first_priom_vga_res: emVOM_HD_SXGA_60 "
       "second_priom_video_res: emVOM_HD_1080p_60fps second_priom_vga_res: emVOM_HD_SXGA_60 "
       "ass_video_res: emVOM_HD_ORIGIN"},
      {"emHD_Cfg_AssDeformationTensile",
       "CodecType: emVidAssDecoder CodecIndex: em1st left_right_number: 16 up_down_number: 16"},
      {"emHD_Cfg_FastCallList",
       "fast_call { call_rate: 768 call_type: emAddrIP } fast_call { call_rate: 768 call_type: emAddrIP } "
       "fast_call { call_rate: 768 call_type: emAddrIP } fast_call { call_rate: 768 call_type: emAddrIP }"},
      {"emHD_Cfg_SnapShotFtpCfg",
       "is_enable: false ip_addr: 0 port: 21 upload_path: \"/\" username: \"\" password: \"\""},
      {"emHD_Cfg_SysTime", "bSyncServer: true emTimeZone: emTimeZone_CTT"},
      {"emMt_Cfg_MC",
       "vmp_type: 1 mc_mode: emMcSpeech conf_name: \"Inner MC\" conf_rate: 1024 conf_protocol: em323 "
       "main_vid_cap { format: emVH264 item { res: emMtCIF mpi: 25 max_bitrate: 1896 } profile: emHigh "
       "h264_modes: emModeSBP } assis_vid_cap { format: emVH264 item { res: emMt4CIF mpi: 25 "
       "max_bitrate: 2048 } profile: emHigh h264_modes: emModeSBP } aud_cap { format: emAG7221 "
       "g7221_rate: 1 } bmc_used: true"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<pb::Message> want = MtCfgNewValue(c.key);
    ASSERT_NE(want, nullptr) << c.key;
    // A misspelled field or enum name fails here, rather than showing up as a difference in bytes
    // below.
    ASSERT_TRUE(pb::TextFormat::ParseFromString(c.text, want.get())) << c.key;
    EXPECT_EQ(Bytes(c.key), want->SerializeAsString()) << c.key;
  }
}

TEST(Defaults, ZeroValuesArePresentAndEmptyDefaultsSerialiseToNothing) {
  for (const char* key : {"emMt_Cfg_AnswerMode", "emMt_Cfg_SmoothSend", "emMt_Cfg_SysCtrlDefSrvNum",
                          "emMt_Cfg_SipConnection", "emMt_Cfg_VidEncQcMode"}) {
    // 0x08 is the tag of field 1 as a varint (1 << 3 | 0), and 0x00 is its value. An unset field
    // would give no bytes at all. The length 2 is needed because the string would otherwise end at
    // the zero.
    EXPECT_EQ(Bytes(key), std::string("\x08\x00", 2)) << key;
  }
  // The same two bytes as a TBOOL32 holding true.
  EXPECT_EQ(Bytes("emMt_Cfg_Aec"), std::string("\x08\x01", 2));
  for (const char* key : {"emMt_cfg_CodecVideoSrc", "emMt_Cfg_BackUpAPSList"}) {
    std::unique_ptr<pb::Message> m = MtCfgBuildDefault(key);
    ASSERT_NE(m, nullptr) << key;
    // The message exists but has no field set. That is a valid default and must not be confused
    // with a null result.
    EXPECT_EQ(m->ByteSizeLong(), 0u) << key;
  }
}

TEST(Defaults, AddressesKeepTheirByteOrder) {
  // Host order: the first octet in the most significant byte.
  EXPECT_EQ(Default<mt::TMTStreamMedia>("emMt_Cfg_StreamMedia").mcip(), 3758293505u);
  const mt::TWifiApConfiguration ap = Default<mt::TWifiApConfiguration>("emHD_Cfg_WifiApCfg");
  // The range runs from last octet 10 to 100 (0x64). The access point's own last octet, 2, lies
  // below it, so it can't be handed to a client.
  EXPECT_EQ(ap.dhcp_startip(), 3232236298u);  // 192.168.3.10
  EXPECT_EQ(ap.dhcp_endip(), 0xC0A80364u);
  EXPECT_EQ(ap.ip(), 0xC0A80302u);
  EXPECT_EQ(ap.mask(), 0xFFFFFF00u);
  EXPECT_EQ(ap.ssid(), "terminal-ap");
  EXPECT_EQ(ap.capabilities(), mt::emWifiApKeyTypeNone);
  // The key is set to an empty string, not left out; the value alone would look the same in both
  // cases.
  EXPECT_TRUE(ap.has_key());
  EXPECT_EQ(ap.key(), "");
  const mt::TWifiConfiguration client = Default<mt::TWifiConfiguration>("emHD_Cfg_WifiClientCfg");
  EXPECT_EQ(client.ip(), 0xC0A90001u);
  EXPECT_EQ(client.gateway(), 0xC0A90001u);
  EXPECT_EQ(client.mask(), 0xFFFFFF00u);
  // Network order on this little-endian host: 255.0.0.0 is 255.
  const mt::TEthnetCfg eth = Default<mt::TEthnetCfg>("emHD_Cfg_EthnetCfg");
  for (const mt::TEthnetCardInfo* card : {&eth.eth1(), &eth.eth2()}) {
    // The same four bytes as the Wi-Fi client's 0xC0A90001, reversed. The byte order depends on
    // the message, so a value can't be copied from one to the other without swapping.
    EXPECT_EQ(card->static_ip(), 0x0100A9C0u);  // 192.169.0.1
    EXPECT_EQ(card->static_mask(), 255u);
    EXPECT_TRUE(card->has_dhcp_dns_backup());
    EXPECT_FALSE(card->enable_ip_dhcp());
  }
  EXPECT_EQ(eth.ethnet_backupmode(), mt::emEthInterfaceModeBackup);
  const mt::TRouteItemInfoList routes = Default<mt::TRouteItemInfoList>("emHD_Cfg_RouteCfgList");
  ASSERT_EQ(routes.route_list_size(), 16);
  for (const mt::TRouteItemInfo& r : routes.route_list()) {
    EXPECT_EQ(r.dest_netmask(), 255u);
    EXPECT_EQ(r.priority(), 1u);
    EXPECT_TRUE(r.has_gateway());
  }
}

TEST(Defaults, ElementLoops) {
  const mt::TMTAllPreSetNameInfoCfg presets = Default<mt::TMTAllPreSetNameInfoCfg>("emHD_Cfg_PresetNameInfo");
  // Indexes count from 0 and names from 1, so index 125 is named "126". Checking both ends catches
  // a loop that is off by one.
  ASSERT_EQ(presets.preset_name_info_size(), 126);
  EXPECT_EQ(presets.preset_name_info(0).pre_set_index(), 0u);
  EXPECT_EQ(presets.preset_name_info(0).pre_set_name(), "1");
  EXPECT_EQ(presets.preset_name_info(125).pre_set_index(), 125u);
  EXPECT_EQ(presets.preset_name_info(125).pre_set_name(), "126");

  const mt::TE1Cfg e1 = Default<mt::TE1Cfg>("emHD_Cfg_E1Cfg");
  EXPECT_FALSE(e1.encrypt());
  EXPECT_EQ(e1.clock_type(), 1u);
  ASSERT_EQ(e1.group_detail_size(), 4);
  for (int g = 0; g < 4; g++) {
    const mt::TE1Group& group = e1.group_detail(g);
    EXPECT_EQ(group.group_id(), static_cast<u32>(g));
    EXPECT_EQ(group.mask(), 255u);
    EXPECT_EQ(group.frag_minpackage_len(), 20u);
    EXPECT_TRUE(group.has_svr_usrpwd());
    ASSERT_EQ(group.unit_list_size(), 4);
    for (int u = 0; u < 4; u++) {
      // Unit ids start again at 0 in each group, so they run 0 to 3 four times and not 0 to 15.
      EXPECT_EQ(group.unit_list(u).e1_id(), static_cast<u32>(u));
      EXPECT_EQ(group.unit_list(u).echo_interval(), 2u);
      EXPECT_EQ(group.unit_list(u).echo_maxretry(), 5u);
    }
  }

  const mt::TMTAllVideoMatrixScheme matrix = Default<mt::TMTAllVideoMatrixScheme>("emHD_Cfg_VideoMatrixScheme");
  EXPECT_TRUE(matrix.has_schemeid());
  ASSERT_EQ(matrix.tmatrixscheme_size(), 8);
  std::string ports0;
  for (int i = 0; i < 8; i++) {
    // A copy, not a reference, because the id and name are cleared from it below.
    mt::TMTVideoMatrixScheme scheme = matrix.tmatrixscheme(i);
    EXPECT_EQ(scheme.schemeid(), static_cast<u32>(i));
    EXPECT_EQ(scheme.schemename(), "----" + std::to_string(i) + "----");
    scheme.clear_schemeid();
    scheme.clear_schemename();
    if (i == 0) ports0 = scheme.SerializeAsString();
    // With id and name removed, each scheme must match scheme 0 byte for byte. The detailed checks
    // on m0 further down therefore hold for all eight.
    EXPECT_EQ(scheme.SerializeAsString(), ports0) << "scheme " << i;
  }
  const mt::TMTVideoMatrixScheme& m0 = matrix.tmatrixscheme(0);
  ASSERT_EQ(m0.tinportmode_size(), 2);
  EXPECT_EQ(m0.tinportmode(1).emvideoinport(), mt::emMtVidVGA1);
  EXPECT_EQ(m0.tinportmode(1).eminportmode(), mt::emVPM_VGA);
  ASSERT_EQ(m0.toutportmode_size(), 3);
  EXPECT_EQ(m0.toutportmode(2).emvideooutport(), mt::emVOT_VGA2);
  ASSERT_EQ(m0.toutport2inport_size(), 6);
  EXPECT_EQ(m0.toutport2inport(1).emvideoouttype(), mt::emVS_3rdDec);
  EXPECT_EQ(m0.toutport2inport(5).emvideooutport(), mt::emVOT_SDI1);
  EXPECT_EQ(m0.toutport2inport(5).emvideoouttype(), mt::emVS_MtVidSDI1);

  const mt::TMTHDCameraList cams = Default<mt::TMTHDCameraList>("emHD_Cfg_CameraList");
  // The order is part of the default: camera i belongs to the port at position i.
  const mt::EmMtVideoPort cam_ports[] = {mt::emMtVidHDBaseT1, mt::emMtVidHDBaseT2, mt::emMtVidDVI1,
                                         mt::emMtVidVGA1,     mt::emMtVidHDMI1,     mt::emMtVidC1,
                                         mt::emMtVidSDI1,     mt::emMtVidSDI2};
  ASSERT_EQ(cams.cameralist_size(), 8);
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(cams.cameralist(i).video_index(), cam_ports[i]);
    EXPECT_EQ(cams.cameralist(i).camera_type_name(), "KITE");
    EXPECT_TRUE(cams.cameralist(i).has_address());
    EXPECT_EQ(cams.cameralist(i).speed(), 1u);
    EXPECT_TRUE(cams.cameralist(i).has_serial_type());
  }

  // The same eight ports as for the cameras but in another order: VGA1 and HDMI1 come last here,
  // not right after DVI1. The two arrays can't be merged.
  const mt::EmMtVideoPort p8[] = {mt::emMtVidHDBaseT1, mt::emMtVidHDBaseT2, mt::emMtVidDVI1,
                                  mt::emMtVidC1,       mt::emMtVidSDI1,     mt::emMtVidSDI2,
                                  mt::emMtVidVGA1,     mt::emMtVidHDMI1};
  for (const char* key : {"emHD_Cfg_VidInPortBright", "emHD_Cfg_VidInPortContrast",
                          "emHD_Cfg_VidInPortSaturation"}) {
    const mt::TMtVideoPortParamList list = Default<mt::TMtVideoPortParamList>(key);
    ASSERT_EQ(list.param_list_size(), 8) << key;
    for (int i = 0; i < 8; i++) {
      EXPECT_EQ(list.param_list(i).video_port(), p8[i]) << key;
      EXPECT_EQ(list.param_list(i).video_param(), 128u) << key;
    }
  }

  const mt::TMTVideoSrcTagList tags = Default<mt::TMTVideoSrcTagList>("emHD_Cfg_VideoSrcTag");
  ASSERT_EQ(tags.video_tag_list_size(), 9);
  EXPECT_EQ(tags.video_tag_list(2).video_port_id(), mt::emMtVidDVI1);
  EXPECT_EQ(tags.video_tag_list(2).video_port_tag(), "DVI/YPbPr/VGA/HDMI_3");
  EXPECT_EQ(tags.video_tag_list(8).video_port_id(), mt::emMtVidMultiView);
  EXPECT_EQ(tags.video_tag_list(8).video_port_tag(), "MultiView");
}

TEST(Defaults, Banners) {
  const mt::TMTBannerInfo osd = Default<mt::TMTBannerInfo>("emHD_Cfg_OsdBannerInfo");
  const mt::TMTBannerInfoList mtc = Default<mt::TMTBannerInfoList>("emHD_Cfg_MtcBannerInfo");
  EXPECT_EQ(osd.transparent(), 255u);
  EXPECT_EQ(osd.staytime(), 1u);
  EXPECT_EQ(osd.displayheight(), 105u);
  // The on-screen banner leaves this name unset, while the four banners of the list carry "0" to
  // "3".
  EXPECT_FALSE(osd.has_presetbannername());
  EXPECT_EQ(osd.bk_color(), "#FF0000");
  EXPECT_EQ(osd.rollspeed(), mt::emRollSlow);
  EXPECT_EQ(osd.bannercoordinate().y(), 77u);
  EXPECT_TRUE(osd.bannercoordinate().has_x());
  ASSERT_EQ(osd.banner_context_size(), 1);
  EXPECT_EQ(osd.banner_context(0).text_color(), "#FFFFFF");
  EXPECT_EQ(osd.banner_context(0).text_size(), "88");
  EXPECT_TRUE(osd.banner_context(0).has_text_content());
  ASSERT_EQ(mtc.banner_info_size(), 4);
  for (int i = 0; i < 4; i++) {
    mt::TMTBannerInfo b = mtc.banner_info(i);
    EXPECT_EQ(b.transparent(), 0u);
    EXPECT_EQ(b.staytime(), 0u);
    EXPECT_EQ(b.displayheight(), 900u);
    EXPECT_EQ(b.presetbannername(), std::to_string(i));
    EXPECT_EQ(b.presetbannerindex(), static_cast<u32>(i));
    // Apart from these the body equals the on-screen banner's.
    mt::TMTBannerInfo o = osd;
    // The fields are cleared on both sides because a field set on one and unset on the other would
    // already make the bytes differ.
    for (mt::TMTBannerInfo* m : {&b, &o}) {
      m->clear_transparent();
      m->clear_staytime();
      m->clear_displayheight();
      m->clear_presetbannername();
      m->clear_presetbannerindex();
    }
    EXPECT_EQ(b.SerializeAsString(), o.SerializeAsString());
  }
  const mt::TMTLabelInfo label = Default<mt::TMTLabelInfo>("emHD_Cfg_LabelInfo");
  ASSERT_EQ(label.custom_label_content_size(), 1);
  // Lower case here, while the banner's colour is "#FF0000"; the strings are compared as they are,
  // so the case matters.
  EXPECT_EQ(label.custom_label_content(0).text_color(), "#ff0000");
  EXPECT_EQ(label.custom_label_content(0).text_content(), "Terminal");
  EXPECT_TRUE(label.tlablecoordinate().has_y());
}

TEST(Defaults, PollSchemeNameIsStoredByteForByte) {
  const mt::TMTChrmanPollSchemeList list = Default<mt::TMTChrmanPollSchemeList>("emMt_Cfg_ChrmanPollSchemes");
  ASSERT_EQ(list.scheme_list_size(), 1);
  // 0xB7 can't begin a UTF-8 character, so this name is not valid UTF-8. A conversion or check of
  // the encoding on the way would change or reject it.
  EXPECT_EQ(list.scheme_list(0).name(), std::string("\xB7\xBD\xB0\xB8\x31"));
  EXPECT_EQ(list.scheme_list(0).scheme().media_type(), mt::emMediaAV);
  EXPECT_EQ(list.scheme_list(0).scheme().action(), mt::emStop);
  EXPECT_EQ(list.scheme_list(0).scheme().keep_time(), 30u);
}

TEST(Defaults, ApsLoginPasswordComesFromTheSetting) {
  // Cleared first, so that a value inherited from the shell can't change the expected default.
  unsetenv(MTCFG_APS_PASSWORD_ENV);
  EXPECT_EQ(MtCfgApsDefaultPassword(), "204863");
  mt::TMtApsLoginParam p = Default<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam");
  EXPECT_EQ(p.username(), "name");
  EXPECT_EQ(p.password(), "204863");
  EXPECT_EQ(p.oem_info(), "veltrix");
  EXPECT_FALSE(p.has_md5password());
  EXPECT_FALSE(p.has_software_ver());

  // The variable is read at each build and not remembered from the first one, so the next Default
  // already sees the new value.
  setenv(MTCFG_APS_PASSWORD_ENV, "other-pw", 1);
  p = Default<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam");
  // Removed right after the build, before the checks, so that later tests don't inherit it.
  unsetenv(MTCFG_APS_PASSWORD_ENV);
  EXPECT_EQ(p.password(), "other-pw");
  // The printed form never shows it.
  EXPECT_EQ(MtCfgRenderValue(p).find("other-pw"), std::string::npos);
}

TEST(Defaults, PortFollowsTheTerminalModel) {
  struct Case {
    int model;
    bool used;
  };
  // Models 1, 9, 14 and 55 switch the port use off; the others tried, 0 among them, leave it on.
  const Case cases[] = {{1, false}, {9, false}, {14, false}, {55, false}, {12, true}, {21, true}, {0, true}};
  for (const Case& c : cases) {
    SetModel(c.model);
    const mt::TMTPortCfg port = Default<mt::TMTPortCfg>("emMt_Cfg_Port");
    // A false value must be set explicitly too; is_used() alone would also return false for a
    // field left out.
    ASSERT_TRUE(port.has_is_used());
    EXPECT_EQ(port.is_used(), c.used) << "model " << c.model;
    EXPECT_EQ(port.tcp_base_port(), 60010u);
    EXPECT_EQ(port.udp_base_port(), 60040u);
  }
  // An unreadable model counts as 0.
  ASSERT_EQ(SetData("emMt_Rt_TerlInfo", "\xff\xff", 2), 0);
  EXPECT_TRUE(Default<mt::TMTPortCfg>("emMt_Cfg_Port").is_used());
}

// One process builds the defaults once: the whole life of the registry.
TEST(Registry, BuildsOnceAndHandsOutCopies) {
  CDefaultCfgRegistry* reg = CDefaultCfgRegistry::GetInstance();
  ASSERT_EQ(reg, CDefaultCfgRegistry::GetInstance());
  pb::Message* out = nullptr;
  // The registry belongs to the process, so when the test is repeated in one run it is already
  // built. The state before the build can then no longer be observed.
  if (!reg->IsBuilt()) {
    for (u32 i = 0; i < MtCfgKeyCount(); i++) {
      EXPECT_EQ(reg->NewDefault(MtCfgKeyAt(i)->pchKey, &out), 0);
      EXPECT_EQ(out, nullptr);
    }
  }
  // The model has to be stored before the build, because the registry's port default is fixed by
  // it from then on.
  SetModel(1);
  reg->BuildAllDefaults();
  ASSERT_TRUE(reg->IsBuilt());
  EXPECT_EQ(reg->Count(), 153u);
  for (u32 i = 0; i < MtCfgKeyCount(); i++) {
    const char* key = MtCfgKeyAt(i)->pchKey;
    out = nullptr;
    const s32 found = reg->NewDefault(key, &out);
    // The caller owns the copy. It is wrapped before any check, and a null pointer from a key
    // without a default does no harm.
    std::unique_ptr<pb::Message> owned(out);
    EXPECT_EQ(found == 1, MtCfgKeyHasDefault(key) != FALSE) << key;
    if (found != 1) continue;
    ASSERT_NE(owned, nullptr);
    // Bytes builds the port from the model stored now, while the registry keeps the one from its
    // first build. In a repeated run the two can differ.
    if (std::string(key) != "emMt_Cfg_Port") {
      EXPECT_EQ(owned->SerializeAsString(), Bytes(key)) << key;
    }
  }
  // Key lookup is case-sensitive: "emMt_cfg_CodecVideoSrc" with a small c has a default, the
  // spelling with a capital C does not.
  for (const char* key : {"emMt_Cfg_LastSuccessApsAddr", "emMt_Cfg_SusManu", "emMt_Cfg_UseTlsCert",
                          "emMt_Cfg_CodecVideoSrc", "emMt_Rt_TerlInfo", ""}) {
    // A marker that is not null and is never dereferenced. Had NewDefault written even a null
    // pointer, the comparison below would notice.
    out = reinterpret_cast<pb::Message*>(&out);
    EXPECT_EQ(reg->NewDefault(key, &out), 0) << key;
    EXPECT_EQ(out, reinterpret_cast<pb::Message*>(&out)) << "untouched for " << key;
  }
  // The key has a default, so the 0 comes from the null output pointer alone.
  EXPECT_EQ(reg->NewDefault("emMt_Cfg_MTU", nullptr), 0);

  // Two copies: equal, distinct, and neither touches the stored default.
  pb::Message* a = nullptr;
  pb::Message* b = nullptr;
  ASSERT_EQ(reg->NewDefault("emMt_Cfg_TerminalName", &a), 1);
  ASSERT_EQ(reg->NewDefault("emMt_Cfg_TerminalName", &b), 1);
  std::unique_ptr<pb::Message> ua(a), ub(b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->SerializeAsString(), b->SerializeAsString());
  // Changes the first copy only. The second, taken earlier, shows that copies share nothing; the
  // third, taken afterwards, shows that the stored default is unchanged. The cast relies on the
  // message type of this key.
  static_cast<mt::TMtTerminalName*>(a)->set_alias("changed");
  EXPECT_EQ(static_cast<mt::TMtTerminalName*>(b)->alias(), "Terminal");
  pb::Message* c = nullptr;
  ASSERT_EQ(reg->NewDefault("emMt_Cfg_TerminalName", &c), 1);
  std::unique_ptr<pb::Message> uc(c);
  EXPECT_EQ(static_cast<mt::TMtTerminalName*>(c)->alias(), "Terminal");

  // A second build changes nothing: the port keeps the model of the first.
  pb::Message* port = nullptr;
  ASSERT_EQ(reg->NewDefault("emMt_Cfg_Port", &port), 1);
  std::unique_ptr<pb::Message> uport(port);
  const bool used_before = static_cast<mt::TMTPortCfg*>(port)->is_used();
  // Picks the model with the opposite outcome, so a rebuild could not go unnoticed. If the port
  // was in use, model 1 would turn it off; if not, model 12 would turn it on.
  SetModel(used_before ? 1 : 12);
  reg->BuildAllDefaults();
  pb::Message* port2 = nullptr;
  ASSERT_EQ(reg->NewDefault("emMt_Cfg_Port", &port2), 1);
  std::unique_ptr<pb::Message> uport2(port2);
  EXPECT_EQ(static_cast<mt::TMTPortCfg*>(port2)->is_used(), used_before);

  // A key that has a default keeps it.
  mt::TU32 other;
  other.set_value(1);
  // The call is ignored, not refused with an error: the next copy still holds 1468 and not the 1
  // offered here.
  reg->AddDefault("emMt_Cfg_MTU", other);
  pb::Message* mtu = nullptr;
  ASSERT_EQ(reg->NewDefault("emMt_Cfg_MTU", &mtu), 1);
  std::unique_ptr<pb::Message> umtu(mtu);
  EXPECT_EQ(static_cast<mt::TU32*>(mtu)->value(), 1468u);
  EXPECT_EQ(reg->RegisterFunc(nullptr), nullptr);
}

}  // namespace
