// Conference JSON converters: the nested objects of the conference-management
// replies into their schema messages, and the platform's numbers into the
// schema's enumerations. A reading failure stops the converter that meets it
// (what it set stays) and is logged with that converter's line.
#include "mtlog/mtlog.h"
#include "mtrestreplyinner.h"

namespace {


constexpr TRestMapRow kResolution[] = {
    {1, mt::emMtQCIF},          {2, mt::emMtCIF},           {3, mt::emMt4CIF},
    {4, mt::emMt16CIF},         {5, mt::emMtResAuto},       {6, mt::emMtVGA640x480},
    {7, mt::emMtVGA800x600},    {8, mt::emMtVGA1600x1200},  {9, mt::emMtResAuto},
    {10, mt::emMtVGA1024x768},  {11, mt::emMtVGA1280x1024}, {12, mt::emMtHD720p1280x720},
    {13, mt::emMtHD1080p1920x1080}, {14, mt::emMtVWCIF},    {15, mt::emMtVW4CIF},
    {16, mt::emMtVRes3840x2160}};
constexpr TRestMapRow kVidFormat[] = {{1, mt::emVMPEG4}, {2, mt::emVH261}, {3, mt::emVH263},
                                  {4, mt::emVH264},  {5, mt::emVH264}, {6, mt::emVH265}};
constexpr TRestMapRow kAddrType[] = {{1, mt::emAddrStid},     {2, mt::emAddrE164}, {3, mt::emAddrE164},
                                 {4, mt::emNoSysMailbox}, {5, mt::emAddrE164}, {6, mt::emDialNum},
                                 {7, mt::emAddrIP},       {8, mt::emAddrAlias}};
constexpr TRestMapRow kProtocol[] = {{0, mt::em323}, {1, mt::emsip}};
constexpr TRestMapRow kCallMode[] = {{0, mt::emMannualCall}, {3, mt::emChasingCall}};
constexpr TRestMapRow kDcsMode[] = {{1, mt::emConfModeManage}, {2, mt::emConfModeAuto}};
constexpr TRestMapRow kMix[] = {{1, mt::emMcuWholeMix}, {2, mt::emMcuPartMix}};
}  // namespace

const TRestMapRow g_atRestVmpStyles[kRestVmpStyleNum] = {
    {0, mt::emMt_VMP_STYLE_DYNAMIC},
    {1, mt::emMt_VMP_STYLE_1},
    {2, mt::emMt_VMP_STYLE_2_1X2},
    {3, mt::emMt_VMP_STYLE_2_B1_S1RD},
    {4, mt::emMt_VMP_STYLE_3_1U_2D1X2},
    {5, mt::emMt_VMP_STYLE_4_2X2},
    {6, mt::emMt_VMP_STYLE_6_B1LU_S2RU2X1_S3D1X3},
    {7, mt::emMt_VMP_STYLE_8_B1LU_S3RU3X1_S4D1X4},
    {8, mt::emMt_VMP_STYLE_9_3X3},
    {11, mt::emMt_VMP_STYLE_16_4X4},
    {13, mt::emMt_VMP_STYLE_7_B2U1X2_B1LD_S4RD2X2},
    {14, mt::emMt_VMP_STYLE_20_B2U1X2_S18D3X6},
    {17, mt::emMt_VMP_STYLE_14_B2LU1X2_S2RU2X1_S10D2X5},
    {18, mt::emMt_VMP_STYLE_10_S4U1X4_B2M1X2_S4D1X4},
    {19, mt::emMt_VMP_STYLE_13_S4U1X4_S2LM2X1_B1MM_S2LM2X1_S4D1X4},
    {20, mt::emMt_VMP_STYLE_15_B3U1X3_S12D2X6},
    {23, mt::emMt_VMP_STYLE_3_1L_2R2X1},
    {27, mt::emMt_VMP_STYLE_25_5X5},
    {35, mt::emMt_VMP_STYLE_5_B1U_S4D1X4},
    {38, mt::emMt_VMP_STYLE_11_B1U_S10D2X5},
    {39, mt::emMt_VMP_STYLE_12_B2U1X2_B1LD_S9RD3X3},
    {46, mt::emMt_VMP_STYLE_17_B1LU_S6RU3X2_S10D2X5},
    {48, mt::emMt_VMP_STYLE_18_S6U1X6_B6M2X3_S6D1X6},
    {51, mt::emMt_VMP_STYLE_19_B2LU1X2_S2RU2X1_S15D3X5},
    {54, mt::emMt_VMP_STYLE_21_S6U1X6_S4LM4X1_B1MM_S4RM4X1_S6D1X6},
    {56, mt::emMt_VMP_STYLE_22_B1LU_S6RU2X3_S15D3X5},
    {59, mt::emMt_VMP_STYLE_24_S6U1X6_S4LM4X1_B4MM2X2_S4RM4X1_S6D1X6},
    {61, mt::emMt_VMP_STYLE_2_B1_S1RU},
    {62, mt::emMt_VMP_STYLE_2_B1_S1L},
    {63, mt::emMt_VMP_STYLE_2_B1_S1LD},
};

namespace {

const Json::Value& M(const Json::Value& v, const char* pch) { return RestJsonMember(v, pch); }
std::string T(const Json::Value& v, const char* pch) { return RestJsonText(M(v, pch)); }
s64 I(const Json::Value& v, const char* pch) { return RestJsonInt(M(v, pch)); }
u32 U(const Json::Value& v, const char* pch) { return RestJsonU32(M(v, pch)); }

const Json::Value& Array(const Json::Value& v, const char* pch) { return RestJsonArray(v, pch); }

template <class F>
void Guard(const char* pchLine, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    MtLogError(MT_REST_LOG_TAG, pchLine, e.what());
  }
}

void ReadPoll(const Json::Value& v, mt::TMTConfPollInfo& tOut) {
  const s64 llMode = I(v, "mode");
  if (llMode >= 0 && llMode <= 3 && mt::EmPollMode_IsValid(static_cast<int>(llMode)))
    tOut.set_mode(static_cast<mt::EmPollMode>(llMode));
  tOut.set_num(U(v, "num"));
  tOut.set_interval(U(v, "keep_time"));
  tOut.set_enable(true);
  const Json::Value& tMembers = Array(v, "members");
  for (Json::ArrayIndex i = 0; i < tMembers.size(); i++) Json2TMTTemplateMember(tMembers[i], *tOut.add_memberlist());
}

}  // namespace

mt::EmMtResolution Json2EmMtResolution(const Json::Value& v) {
  return static_cast<mt::EmMtResolution>(RestMapOf(kResolution, RestJsonInt(v), mt::emMtResAuto));
}
mt::EmMtAddrType Json2EmMtAddrType(const Json::Value& v) {
  return static_cast<mt::EmMtAddrType>(RestMapOf(kAddrType, RestJsonInt(v), mt::emAddrE164));
}
mt::EmConfProtocol Json2EmConfProtocol(const Json::Value& v) {
  const s64 ll = RestJsonInt(v);
  const int n = RestMapOf(kProtocol, ll, -1);
  if (n >= 0) return static_cast<mt::EmConfProtocol>(n);
  MtLogError(MT_REST_LOG_TAG, "[Json2EmConfProtocol] error nEmProtocol[%d]", static_cast<int>(ll));
  return mt::em323;
}
mt::EmCallMode Json2EmCallMode(const Json::Value& v) {
  try {
    return static_cast<mt::EmCallMode>(RestMapOf(kCallMode, RestJsonInt(v), mt::emAutoCall));
  } catch (const std::exception& e) {
    MtLogError(MT_REST_LOG_TAG, " Json to Json2EmCallMode [%s]", e.what());
    return mt::emAutoCall;
  }
}
mt::EmMtDcsConfMode Json2EmMtDcsConfMode(const Json::Value& v) {
  try {
    return static_cast<mt::EmMtDcsConfMode>(RestMapOf(kDcsMode, RestJsonInt(v), mt::emConfModeStop));
  } catch (const std::exception& e) {
    MtLogError(MT_REST_LOG_TAG, " Json to Json2EmMtDcsConfMode [%s]", e.what());
    return mt::emConfModeStop;
  }
}
mt::EmVidFormat RestConfVidFormat(s64 n) { return static_cast<mt::EmVidFormat>(RestMapOf(kVidFormat, n, mt::emVH264)); }
mt::EmMtMixType RestConfMixMode(s64 n) { return static_cast<mt::EmMtMixType>(RestMapOf(kMix, n, mt::emMcuNoMix)); }
mt::EmMtVmpStyle RestConfVmpStyle(s64 n) {
  return static_cast<mt::EmMtVmpStyle>(RestMapOf(g_atRestVmpStyles, n, mt::emInvalid_Style));
}

void Json2TMTTemplateMember(const Json::Value& v, mt::TMTTemplateMember& tOut) {
  if (v.isNull()) {
    MtLogWarn(MT_REST_LOG_TAG, " json TMTTemplateMember is null ");
    return;
  }
  Guard(" Json to TMTTemplateMember [%s]", [&] {
    tOut.set_name(T(v, "name"));
    tOut.set_account(T(v, "account"));
    tOut.set_accounttype(Json2EmMtAddrType(M(v, "account_type")));
  });
}

void Json2TMTInviteMember(const Json::Value& v, mt::TMTInviteMember& tOut) {
  if (v.isNull()) {
    MtLogWarn(MT_REST_LOG_TAG, " json TMTInviteMember is null ");
    return;
  }
  Guard(" Json to TMTInviteMember [%s]", [&] {
    tOut.set_name(T(v, "name"));
    tOut.set_account(T(v, "account"));
    tOut.set_accounttype(Json2EmMtAddrType(M(v, "account_type")));
    tOut.set_protocol(Json2EmConfProtocol(M(v, "protocol")));
  });
}

void Json2TMTConfInitiator(const Json::Value& v, mt::TMTConfInitiator& tOut) {
  Guard(" Json to TMTConfInitiator [%s]", [&] {
    tOut.set_name(T(v, "name"));
    tOut.set_account(T(v, "account"));
    tOut.set_accounttype(Json2EmMtAddrType(M(v, "account_type")));
    tOut.set_telephone(T(v, "telephone"));
    tOut.set_mobile(T(v, "mobile"));
  });
}

void Json2TMTRecordMembers(const Json::Value& v, mt::TMTRecordMembers& tOut) {
  Guard(" Json to TMTRecordMembers [%s]", [&] { tOut.set_mtid(T(v, "mt_id")); });
}

void Json2TMTVideoFormatList(const Json::Value& v, mt::TMTVideoFormatList& tOut) {
  Guard(" Json to TMTVideoFormatList [%s]", [&] {
    tOut.set_videoformat(RestConfVidFormat(I(v, "format")));
    tOut.set_resolution(Json2EmMtResolution(M(v, "resolution")));
    tOut.set_frame(U(v, "frame"));
    tOut.set_rate(U(v, "bitrate"));
  });
}

void Json2TMTConfMixInfo(const Json::Value& v, mt::TMTConfMixInfo& tOut) {
  if (v.isNull()) {
    tOut.set_mode(mt::emMcuNoMix);
    MtLogWarn(MT_REST_LOG_TAG, "json[mix] is null!");
    return;
  }
  Guard(" Json to TMTConfMixInfo [%s]", [&] {
    tOut.set_mode(RestConfMixMode(I(v, "mode")));
    const Json::Value& tMembers = Array(v, "members");
    for (Json::ArrayIndex i = 0; i < tMembers.size(); i++)
      Json2TMTTemplateMember(tMembers[i], *tOut.add_mixmemberlist());
  });
}

void Json2TMTConfPollInfo(const Json::Value& v, mt::TMTConfPollInfo& tOut) {
  Guard(" Json to TMTConfPollInfo [%s]", [&] { ReadPoll(v, tOut); });
}

void Json2TMTConfVMPInfo(const Json::Value& v, mt::TMTConfVMPInfo& tOut) {
  try {
    const s64 llMode = I(v, "mode");
    if (llMode >= 0 && llMode <= 2 && mt::EmVmpMode_IsValid(static_cast<int>(llMode)))
      tOut.set_mode(static_cast<mt::EmVmpMode>(llMode));
    tOut.set_style(RestConfVmpStyle(I(v, "layout")));
    tOut.set_voicehint(RestJsonBool(M(v, "voice_hint")));
    tOut.set_broadcast(RestJsonBool(M(v, "broadcast")));
    tOut.set_showmtname(RestJsonBool(M(v, "show_mt_name")));
    tOut.set_enable(true);
  } catch (const std::exception& e) {
    MtLogError(MT_REST_LOG_TAG, " Json to TMTConfVMPInfo [%s]", e.what());
    return;
  }
  // Each member on its own: a failure leaves that member as far as it was read.
  const Json::Value* ptMembers = nullptr;
  Guard(" Json to TMTConfVMPInfo [%s]", [&] { ptMembers = &Array(v, "members"); });
  const Json::ArrayIndex nCount = ptMembers != nullptr ? ptMembers->size() : 0;
  for (Json::ArrayIndex i = 0; i < nCount; i++) {
    const Json::Value& e = (*ptMembers)[i];
    mt::TMTTemplateVmpMember* pt = tOut.add_memberlist();
    Guard(" Json to TMTTemplateVmpMember [%s]", [&] {
      pt->set_name(T(e, "name"));
      pt->set_account(T(e, "account"));
      pt->set_accounttype(Json2EmMtAddrType(M(e, "account_type")));
      const s64 llType = I(e, "member_type");
      if (llType >= 0 && llType <= 8 && mt::EmMtVMPMmbType_IsValid(static_cast<int>(llType)))
        pt->set_followtype(static_cast<mt::EmMtVMPMmbType>(llType));
      pt->set_index(U(e, "chn_idx"));
      mt::TMTConfPollInfo tPoll;
      Json2TMTConfPollInfo(M(e, "poll"), tPoll);
      *pt->mutable_poll() = tPoll;
    });
  }
  mt::TMTVMtNameStyle tStyle;
  Guard(" Json to TMTVMtNameStyle [%s]", [&] {
    const Json::Value& s = M(v, "mt_name_style");
    tStyle.set_font_size(U(s, "font_size"));
    tStyle.set_position(U(s, "position"));
    tStyle.set_font_color(T(s, "font_color"));
  });
  *tOut.mutable_mtnamestyle() = tStyle;
}

void Json2TMTDCSAttribute(const Json::Value& v, mt::TMTDCSAttribute& tOut) {
  if (v.isNull()) {
    tOut.set_emdcsmode(mt::emConfModeStop);
    MtLogWarn(MT_REST_LOG_TAG, "json[dcs] is null!");
    return;
  }
  Guard(" Json to TMTDCSAttribute [%s]", [&] { tOut.set_emdcsmode(Json2EmMtDcsConfMode(M(v, "mode"))); });
}

TRestConvSizes RestConvTableSizes() {
  TRestConvSizes t{};
  t.resolution = sizeof(kResolution) / sizeof(kResolution[0]);
  t.videoFormat = sizeof(kVidFormat) / sizeof(kVidFormat[0]);
  t.accountType = sizeof(kAddrType) / sizeof(kAddrType[0]);
  t.layout = kRestVmpStyleNum;
  t.protocol = sizeof(kProtocol) / sizeof(kProtocol[0]);
  t.callMode = sizeof(kCallMode) / sizeof(kCallMode[0]);
  t.dcsMode = sizeof(kDcsMode) / sizeof(kDcsMode[0]);
  t.mix = sizeof(kMix) / sizeof(kMix[0]);
  return t;
}
