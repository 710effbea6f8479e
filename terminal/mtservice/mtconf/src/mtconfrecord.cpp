// The in-conference control: the conference record and its lifetime
// notices, short messages, FEC, the loss-rate answer, stacks, the terminal
// list subscription and the cloud meeting's results; the debug dump.
#include <json/json.h>

#include <cstdio>

#include "mtcall.h"
#include "mtconfctrl.h"
#include "mtconfctrlutil.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "structmp.pb.h"

using namespace mtconfctrl;

namespace {

struct THintRow {
  u32 dwCode;
  mt::EmHintCode emHint;
};
constexpr THintRow kHints[] = {
    {2, mt::emBePolledNext},
    {11, mt::emHintNoOpenDSChnnlNonSpeaker},
    {12, mt::emHintNoOpenDSChnnlNonCap},
    {13, mt::emHintNoOpenDSChnnlBRLow64},
    {14, mt::emHintNoOpenDSChnnlFECType},
    {15, mt::emHintNoOpenDSChnnlNonMp},
    {16, mt::emHintNoOpenDSChnnlEncryptMode},
    {17, mt::emHintNoOpenDSChnnlOverSatDCastChnNum},
    {31, mt::emHintNoOpenFSChnnlNonCap},
    {32, mt::emHintNoOpenFSChnnlBRLow64},
    {33, mt::emHintNoOpenFSChnnlEncrpytMode},
    {34, mt::emHintNoOpenFSChnnlFECType},
    {35, mt::emHintNoOpenFSChnnlNonMp},
    {36, mt::emHintNoOpenFSChnnlBROverflow},
    {37, mt::emHintNoOpenFSChnnlBothH263plus},
    {38, mt::emHintNoOpenFSChnnlFormat},
    {39, mt::emHintNoOpenFSChnnlFPS},
    {51, mt::emHintBRLessThanConf},
    {52, mt::emHintBRLargerThanConf},
    {53, mt::emHintNoSupportOprForNoAuth},
    {54, mt::emHintQueueConfNoIdleServer},
};

mt::EmHintCode HintOf(u32 dwCode) {
  for (const THintRow& t : kHints)
    if (t.dwCode == dwCode) return t.emHint;
  return mt::emHintBegin;
}

// The three leading bodies of every result of the signalling client.
bool HasCsvHead(const CMtMsg* pcMsg) {
  return MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0) != nullptr && MtSrvBodyAs<mt::TU32>(pcMsg, 1) != nullptr &&
         MtSrvBodyAs<mt::TString>(pcMsg, 2) != nullptr;
}

}  // namespace

u32 CMtConfCtrl::OnGetConfInfo_Rsp(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtConfInfo* ptInfo = MtSrvBodyAs<mt::TMtConfInfo>(pcMsg, 0);
  if (ptInfo == nullptr) return 1;
  mt::TMtConfInfo tInfo(*ptInfo);
  PostMsg("Ev_MT_BLL_Conf_ConfInfo_Ntf", {&tInfo});
  m_tConfInfo = tInfo;
  SetConfInfoKey();
  m_bEncPwd = m_tConfInfo.is_enc_pwd() && CallProtocol() == mt::emsip ? 1 : 0;
  MtLogInfo(kTag, "[CMtConfCtrl::OnGetConfInfo_Rsp] m_bEncPwd = %d ", m_bEncPwd);
  MtLogInfo(kTag, "[CMtConfCtrl::OnGetConfInfo_Rsp] ...");
  m_bConfVmp = m_tConfInfo.vmp_param().vmp_mode() != mt::emMt_VMP_MODE_NONE ? 1 : 0;
  return 1;
}

u32 CMtConfCtrl::OnSimpleConfInfo_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtSimpConfInfo* ptInfo = MtSrvBodyAs<mt::TMtSimpConfInfo>(pcMsg, 0);
  if (ptInfo == nullptr) return 1;
  mt::TMtSimpConfInfo tInfo(*ptInfo);
  PostMsg("Ev_MT_BLL_Conf_SimpleConfInfo_Ntf", {&tInfo});
  *m_tConfInfo.mutable_chairman() = tInfo.chairman();
  *m_tConfInfo.mutable_speaker() = tInfo.speaker();
  m_tConfInfo.mutable_vmp_param()->set_vmp_mode(tInfo.vmp_mode());
  m_tConfInfo.mutable_mix_param()->set_discuss_mode(tInfo.discuss_mode());
  SetConfInfoKey();
  MtLogInfo(kTag, "[CMtConfCtrl::OnSimpleConfInfo_Ntf] ...");
  return 1;
}

u32 CMtConfCtrl::OnUIModifyConfPwd_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptUse = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  const mt::TBytes* ptPwd = MtSrvBodyAs<mt::TBytes>(pcMsg, 1);
  if (ptUse == nullptr || ptPwd == nullptr) return 1;
  mt::TBOOL32 tUse(*ptUse);
  mt::TBytes tPwd;
  BOOL32 bMd5 = 0;
  PasswordBody(*ptPwd, &tPwd, &bMd5);
  mt::TBOOL32 tTrue = Bool(1);
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_Mtpa_ModifyConfPwd_Req");
  cMsg.AddBody(&tUse);
  cMsg.AddBody(&tPwd);
  if (bMd5) {
    cMsg.AddBody(&tTrue);
    MtLogInfo(kTag, "[CMtConfCtrl::OnUIModifyConfPwd_Cmd] m_bEncPwd == TRUE");
  }
  MtLogInfo(kTag, "[CMtConfCtrl::OnUIModifyConfPwd_Cmd] bUsePwd=%d", tUse.value() ? 1 : 0);
  PostChecked(&cMsg, 1);
  return 1;
}

u32 CMtConfCtrl::OnMcuInfoTer_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TU32* ptCode = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  if (ptCode == nullptr) return 1;
  mt::TSysHint tHint;
  tHint.set_hint_code(HintOf(ptCode->value()));
  if (ptCode->value() == 51) {
    const mt::TU16* ptRate = MtSrvBodyAs<mt::TU16>(pcMsg, 1);
    if (ptRate == nullptr) return 1;
    Json::Value tRoot(Json::objectValue);
    tRoot["wBitrate"] = ptRate->value();
    Json::StyledWriter cWriter;
    tHint.set_extra_param(cWriter.write(tRoot));
  }
  PostMsg("Ev_MT_BLL_SysHint_Ntf", {&tHint});
  MtLogInfo(kTag, "[CMtConfCtrl::OnMcuInfoTer_Ntf] syshint code =%s", mt::EmHintCode_Name(tHint.hint_code()).c_str());
  return 1;
}

u32 CMtConfCtrl::OnSmsCmd(CMtMsg* pcMsg, u32, u32) {
  mt::TShortMsg* ptSms = MtSrvBodyAs<mt::TShortMsg>(pcMsg, 0);
  if (ptSms == nullptr) return 1;
  pcMsg->SetSessionId("");
  MtLogInfo(kTag, "[CMtConfCtrl::OnSmsCmd] ... ");
  MtLogDebug(kTag, "[CMtConfCtrl::OnSmsCmd] text=%s", SafeText(ptSms->text(), MT_CONFCTRL_SMS_MAX).c_str());
  if (CallState() != mt::emCallIdle) {
    ForwardIn(pcMsg, "Ev_Mtpa_SMS_Cmd", 1);
  } else {
    ptSms->set_text(SafeText(ptSms->text(), MT_CONFCTRL_SMS_MAX));
    ForwardIn(pcMsg, "Ev_MT_BLL_Conf_SMS_Ntf", 0);
  }
  return 1;
}

u32 CMtConfCtrl::OnSmsNtf(CMtMsg* pcMsg, u32, u32) {
  mt::TShortMsg* ptSms = MtSrvBodyAs<mt::TShortMsg>(pcMsg, 0);
  if (ptSms == nullptr) return 1;
  ptSms->set_text(SafeText(ptSms->text(), MT_CONFCTRL_SMS_MAX));
  MtLogInfo(kTag, "[CMtConfCtrl::OnSmsNtf] ... ");
  MtLogDebug(kTag, "[CMtConfCtrl::OnSmsNtf] text=%s", ptSms->text().c_str());
  ForwardIn(pcMsg, "Ev_MT_BLL_Conf_SMS_Ntf", 0);
  return 1;
}

u32 CMtConfCtrl::OnVideoAlias_Req(CMtMsg*, u32, u32) { return 1; }

u32 CMtConfCtrl::OnPeerVideoAliasNtf(CMtMsg* pcMsg, u32, u32) {
  const mt::TRpMtVideoAlias* ptAlias = MtSrvBodyAs<mt::TRpMtVideoAlias>(pcMsg, 0);
  if (ptAlias == nullptr) return 1;
  m_tPeerVideoAlias = *ptAlias;
  MtLogInfo(kTag, "[CMtConfCtrl::OnPeerVideoAliasNtf] ...");
  mt::TRpMtVideoAlias tAlias(m_tPeerVideoAlias);
  PostMsg("Ev_MT_BLL_Conf_PeerVideoAlias_Ntf", {&tAlias});
  return 1;
}

u32 CMtConfCtrl::PeerIsSupportFec_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptPeer = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptPeer == nullptr) return 0;
  const mt::TMTFecInfo tFec = MtSrvReadKey<mt::TMTFecInfo>("emMt_Cfg_FEC");
  if (tFec.is_enable() && ptPeer->value()) {
    mt::TBOOL32 t1 = Bool(1), t2 = Bool(1), t3 = Bool(1);
    PostMsg("Ev_MT_Codec_EnableFec", {&t1, &t2});
    PostMsg("Ev_MT_BLL_Conf_Pc_EnableFec_Cmd", {&t3});
    m_bPeerSupportFec = 1;
  }
  MtLogInfo(kTag, "[CMtConfCtrl::PeerIsSupportFec_Ntf] bfec=%d", ptPeer->value() ? 1 : 0);
  return 1;
}

u32 CMtConfCtrl::McReqLossRate_Cmd(CMtMsg*, u32, u32) {
  mt::TCodecStatistic tStat;
  if (mtDscGetData("emMt_Rt_CodecStatistic", &tStat) != 0) {
    MtLogError(kTag, "[CMtConfCtrl::McReqLossRate_Cmd] mtDscGetData emMt_Rt_CodecStatistic error return ");
    return 0;
  }
  mt::TMtTerLossRate tRate;
  if (tStat.main_aud_dec_static_size() > 0 && tStat.main_aud_dec_static(0).audio_dec_start()) {
    mt::TMtChanLossRate* pt = tRate.add_one_chan();
    pt->set_mode(mt::emMediaMdoeAudio);
    pt->set_recv_idx(0);
    pt->set_packet_lost_rate(tStat.main_aud_dec_static(0).physical_lost_pack_ratio());
  }
  for (const mt::TVidDecStatistic& t : tStat.main_vid_dec_static()) {
    if (!t.video_dec_start()) continue;
    mt::TMtChanLossRate* pt = tRate.add_one_chan();
    pt->set_mode(mt::emMediaMdoeVideo);
    pt->set_recv_idx(t.vid_dec_id());
    pt->set_packet_lost_rate(t.physical_lost_pack_ratio());
  }
  if (tStat.ass_vid_dec_static_size() > 0 && tStat.ass_vid_dec_static(0).video_dec_start()) {
    mt::TMtChanLossRate* pt = tRate.add_one_chan();
    pt->set_mode(mt::emMediaMdoeSecvideo);
    pt->set_recv_idx(0);
    pt->set_packet_lost_rate(tStat.ass_vid_dec_static(0).physical_lost_pack_ratio());
  }
  SendToMcOrPa("Ev_Mtpa_MtRspMcLossRate_Ntf", {&tRate});
  MtLogDebug(kTag, "[CMtConfCtrl::McReqLossRate_Cmd] ... ");
  return 1;
}

u32 CMtConfCtrl::OnSetStack_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TU32* ptPro = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  const mt::TBOOL32* ptStand = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 1);
  if (ptPro == nullptr || ptStand == nullptr) return 1;
  MtLogInfo(kTag, "[CMtConfCtrl::OnSetStack_Cmd] protocol=%d, bStand=%d", ptPro->value(), ptStand->value() ? 1 : 0);
  if (ptPro->value() == mt::em323) MtSrvWriteKey("emMt_Rt_IsH323StackStand", *ptStand);
  ForwardIn(pcMsg, "Ev_Mtpa_SetStack_Cmd", 1);
  return 1;
}

u32 CMtConfCtrl::OnSubMtListCmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptSub = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  if (ptSub == nullptr) return 1;
  const BOOL32 bPeer = m_pcCall != nullptr && m_pcCall->IsPeerSupportSubConfList() ? 1 : 0;
  MtLogInfo(kTag, "[CMtConfCtrl::OnSubMtListCmd] bPeerSupportConfSub=%d, bCurrentSub=%d", bPeer,
            ptSub->value() ? 1 : 0);
  if (!bPeer) {
    MtLogInfo(kTag, "[CMtConfCtrl::OnSubMtListCmd] peer not support conf sub, return");
    return 1;
  }
  mt::TBOOL32 tSub(*ptSub);
  SendToMcOrPa("Ev_Mtpa_Confsubscribe_Cmd", {&tSub});
  if (tSub.value()) {
    m_mapOnLineTer.clear();
    SendToMcOrPa("Ev_Mtpa_TerGetAllTerName_Req");
  }
  return 1;
}

u32 CMtConfCtrl::OnGetQenUserDetailRstNtf(CMtMsg* pcMsg, u32, u32) {
  const mt::TRpQenUserDetail* ptDetail = MtSrvBodyAs<mt::TRpQenUserDetail>(pcMsg, 3);
  if (!HasCsvHead(pcMsg) || ptDetail == nullptr) return 0;
  mt::TBOOL32 tSuc(*MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0));
  mt::TU32 tErr(*MtSrvBodyAs<mt::TU32>(pcMsg, 1));
  mt::TRpQenUserDetail tDetail(*ptDetail);
  MtLogInfo(kTag, "[CMtConfCtrl::OnGetQenUserDetailRstNtf] suc=%d, err=%u, detail=%s", tSuc.value() ? 1 : 0,
            tErr.value(), MtRedactedShortDebugString(tDetail).c_str());
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_BLL_Conf_GetQenUserDetail_Ntf");
  cMsg.AddBody(&tSuc);
  cMsg.AddBody(&tErr);
  cMsg.AddBody(&tDetail);
  PostChecked(&cMsg, 0);
  return 1;
}

u32 CMtConfCtrl::OnQenConfWillEndNtf(CMtMsg* pcMsg, u32, u32) {
  const mt::TQenConfWillEndInfo* ptInfo = MtSrvBodyAs<mt::TQenConfWillEndInfo>(pcMsg, 3);
  if (!HasCsvHead(pcMsg) || ptInfo == nullptr) return 0;
  mt::TQenConfWillEndInfo tInfo(*ptInfo);
  MtLogInfo(kTag, "[CMtConfCtrl::OnQenConfWillEndNtf] %s", MtRedactedShortDebugString(tInfo).c_str());
  PostMsg("Ev_MT_BLL_Conf_QenConfWillEnd_Ntf", {&tInfo});
  return 1;
}

// ---- Dump -----------------------------------------------------------------------------------------

std::vector<std::string> CMtConfCtrl::DumpLines() const {
  std::vector<std::string> vec;
  char ach[512];
  snprintf(ach, sizeof ach, "LocalInfo: mcu_id=%d, ter_id=%d", m_tLocalLabel.mcu_id(), m_tLocalLabel.ter_id());
  vec.push_back(ach);
  snprintf(ach, sizeof ach, "Speaker: mcu_id=%d, ter_id=%d", m_tConfInfo.speaker().mcu_id(),
           m_tConfInfo.speaker().ter_id());
  vec.push_back(ach);
  snprintf(ach, sizeof ach, "Chair: mcu_id=%d, ter_id=%d", m_tConfInfo.chairman().mcu_id(),
           m_tConfInfo.chairman().ter_id());
  vec.push_back(ach);
  for (const auto& t : m_mapOnLineTer) vec.push_back("MtListInfo: " + t.second.ShortDebugString() + " ");
  for (const auto& t : m_mapTerStatus) vec.push_back("MtStatusList: status=" + t.second.ShortDebugString());
  const mt::TMtConfInfo& c = m_tConfInfo;
  snprintf(ach, sizeof ach,
           "ConfInfo: duration=%u, bitrate=%u, main_video_res=%d, ass_video_res=%d, conf_name=%s\n\t\t\t\t"
           "conf_e164=%s, open_mode=%d, is_all_init_dumb=%d, is_conf_no_disturb=%d, dual_mode=%d, bPortConf=%d, "
           "bForce=%d, m_bEncPwd=%d",
           c.duration(), c.bitrate(), c.main_video_res(), c.ass_video_res(),
           SafeText(c.conf_name(), 128).c_str(), SafeText(c.conf_e164(), 64).c_str(), c.open_mode(),
           c.is_all_init_dumb() ? 1 : 0, c.is_conf_no_disturb() ? 1 : 0, c.dual_mode(), c.is_port_mode() ? 1 : 0,
           c.is_force_broadcast() ? 1 : 0, m_bEncPwd);
  vec.push_back(ach);
  vec.push_back("VmpParam: bConfVmp=" + std::to_string(m_bConfVmp) + ", \n   vmp:" + c.vmp_param().ShortDebugString());
  vec.push_back("MixParam:" + c.mix_param().ShortDebugString());
  vec.push_back("StartTime:" + c.start_time().ShortDebugString());
  vec.push_back("MtStatus:" + m_tLocalStatus.ShortDebugString());
  vec.push_back("PollParam:" + m_tPollInfo.ShortDebugString());
  snprintf(ach, sizeof ach, "dwPollIdx=%d, bPollingReq=%d, PollingMtTerid=%d, PollingMtMcuId=%d", m_dwPollIdx,
           m_bPollingReq, m_tPollingMt.ter_id(), m_tPollingMt.mcu_id());
  vec.push_back(ach);
  return vec;
}
