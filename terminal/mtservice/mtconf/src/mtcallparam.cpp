// CMtCall: the own side of the call parameters, the rates, the automatic
// call, the smaller commands and the history records.
#include <algorithm>

#include "mtcall.h"
#include "mtchanmgr.h"
#include "mtconfctrl.h"
#include "mtconfigservice/mtcfgmedia.h"
#include "mtconfigservice/mtcfgpath.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtutils/mtaddr.h"
#include "mtutils/mtutils.h"
#include "structnet.pb.h"

namespace {

const char* const kTag = MT_SRV_CONF_LOG_TAG;

// A key that can't be read leaves the output cleared, so callers that ignore the result work with
// protobuf defaults: switches off, numbers zero, strings empty. The return value matters only
// where a missing key must differ from a default one.
template <class T>
bool ReadKey(const char* pchKey, T* ptOut) {
  if (mtDscGetData(pchKey, ptOut) == 0) return true;
  ptOut->Clear();
  return false;
}

// A bound of 0 means "no limit" and leaves the rate alone. The comparison runs in 32 bits, because
// narrowing the bound first would wrap it: with rate 4096 and bound 100000 the result stays 4096,
// while a u16 cast of the bound would give 34464.
void Lower(u16* pwRate, u32 dwBound) {
  if (dwBound != 0) *pwRate = static_cast<u16>(std::min<u32>(*pwRate, dwBound));
}

void PostOne(const char* pchName, google::protobuf::Message* pcBody) {
  CMtMsg cMsg;
  cMsg.SetMsgId(pchName);
  cMsg.AddBody(pcBody);
  CMtServiceAbstractHandler::PostTo(&cMsg, MT_SRV_PATH_KEEP);
}

// Copies the session id and request path of the request, so that the answer can be matched to the
// one who asked. PostOne sets neither and serves for notifications.
void PostAnswerOf(const CMtMsg& tReq, const char* pchName, google::protobuf::Message* pcBody) {
  CMtMsg cRsp;
  cRsp.SetMsgId(pchName);
  cRsp.SetSessionId(tReq.GetSessionId());
  cRsp.SetReqPath(tReq.GetReqPath());
  cRsp.AddBody(pcBody);
  CMtServiceAbstractHandler::PostTo(&cRsp, MT_SRV_PATH_KEEP);
}

std::string Dotted(u32 dwIp) {
  char ach[16] = {};
  MtIpU32ToStr(dwIp, ach);
  ach[15] = '\0';
  return ach;
}

// h323id and e164 from the alias list: the last of each type wins.
void TakeAliases(const mt::TRpMtAlias& tList, mt::TMTCallRecord* ptRecord) {
  for (const mt::TMtAlias& t : tList.alias()) {
    if (t.type() == mt::emAlias) ptRecord->set_h323id(t.alias());
    if (t.type() == mt::emE164) ptRecord->set_e164(t.alias());
  }
}

}  // namespace

// ---- Own side of the parameters ----------------------------------------------------------------

std::string CMtCall::GetCurrentMtE164(u32 dwProtocol) {
  // All settings are read up front and unreadable ones count as disabled or empty. The platform
  // login is tested before the protocol, so it overrides each protocol's own number.
  mt::TBOOL32 tPlatform;
  ReadKey("emMt_Cfg_LoginPlatformSrv", &tPlatform);
  mt::TMtSipSvrAddr tSip;
  ReadKey("emMt_Cfg_SipSvr", &tSip);
  mt::TMtSipSvrAddr tSipManu;
  ReadKey("emMt_Cfg_SipSvrManu", &tSipManu);
  mt::TMtCSUAddr tGk;
  ReadKey("emMt_Cfg_GK", &tGk);
  mt::TMtCSUAddr tCsu;
  ReadKey("emMt_Cfg_CSU", &tCsu);
  mt::TMtH323PxyCfg tPxy;
  ReadKey("emMt_Cfg_H323Pxy", &tPxy);
  mt::TMtRtcSvrAddr tRtc;
  ReadKey("emMt_Cfg_RtcSvr", &tRtc);
  mt::TMtTerminalName tName;
  ReadKey("emMt_Cfg_TerminalName", &tName);
  const std::string& strFallback = tName.e164();
  // Falls back to the terminal's own E164 when the protocol's number is empty. It holds a
  // reference into tName, so tName has to stay alive and unchanged while the lambda is used.
  auto orFallback = [&strFallback](const std::string& s) { return s.empty() ? strFallback : s; };
  std::string strE164;
  if (tPlatform.value()) {
    strE164 = strFallback;
  } else if (dwProtocol == mt::emrtc) {
    strE164 = orFallback(tRtc.number());
  } else if (dwProtocol == mt::emsip) {
    // The switch comes from one key and the number from another. With SIP disabled the result is
    // empty rather than the fallback, and AdjustCallParam then adds no E164 alias.
    strE164 = tSip.is_enable() ? orFallback(tSipManu.validate_name()) : std::string();
  } else if (dwProtocol == mt::em323) {
    // For H.323 the proxy's number has priority. Without a proxy the gatekeeper number is used,
    // but it is the CSU entry that must be enabled. If neither is on, the string stays empty.
    if (tPxy.is_enable())
      strE164 = orFallback(tPxy.number());
    else if (tCsu.is_enable())
      strE164 = orFallback(tGk.number());
  } else {
    strE164 = strFallback;
  }
  MtLogInfo(kTag, "[GetCurrentMtE164] current E164=%s, protocol=%d", strE164.c_str(), dwProtocol);
  return strE164;
}

// Fills in the local end of the parameters: the calling fields when this terminal places the call,
// the called fields when it answers. m_emConfProtocol must be set beforehand, since it selects the
// E164 number.
void CMtCall::AdjustCallParam(mt::TMtCallParam* ptParam, BOOL32 bCaller) {
  const std::string strE164 = GetCurrentMtE164(m_emConfProtocol);
  mt::TMtTerminalName tName;
  ReadKey("emMt_Cfg_TerminalName", &tName);
  mt::TRpMtAlias* ptOwn = bCaller ? ptParam->mutable_calling_alias() : ptParam->mutable_called_alias();
  // Aliases already in the message are dropped, so the own side lists at most two: the terminal
  // name and the E164 number, each only if not empty.
  ptOwn->Clear();
  if (!tName.alias().empty()) {
    mt::TMtAlias* p = ptOwn->add_alias();
    p->set_type(mt::emAlias);
    p->set_alias(tName.alias());
  }
  if (!strE164.empty()) {
    mt::TMtAlias* p = ptOwn->add_alias();
    p->set_type(mt::emE164);
    p->set_alias(strE164);
  }
  mt::TNetAddr* ptAddr = bCaller ? ptParam->mutable_calling_addr() : ptParam->mutable_called_addr();
  mt::TNetUsedInfo tUsed;
  // If the network info can't be read, the address keeps the ip it came in with.
  if (ReadKey("emMt_Rt_NetUsedInfo", &tUsed)) ptAddr->set_ip(tUsed.ip());
  MtLogInfo(kTag, "[CMtCall::AdjustCallParam]nat:%s", Dotted(ptAddr->ip()).c_str());
  if (bCaller) {
    mt::TMTEncryptType tEnc;
    // Both AES and automatic ask for encryption, any other type does not. If the key can't be
    // read, the flag already in the parameters stands.
    if (ReadKey("emMt_Cfg_EncryptType", &tEnc))
      ptParam->set_bencrypt(tEnc.type() == mt::emAES || tEnc.type() == mt::emAuto);
  } else {
    *ptParam->mutable_calling_addr() = m_tPeerAddr;
    // The answering side restores the caller's address from the stored peer data, but the caller's
    // aliases only for RTC. For other protocols the aliases in the message remain.
    if (m_emConfProtocol == mt::emrtc) *ptParam->mutable_calling_alias() = m_tPeerAlias;
    ptParam->set_bencrypt(m_tCallParam.bencrypt());
  }
  ptParam->set_is_vidchanoff(m_pcChanMgr != nullptr && m_pcChanMgr->IsVidChanOff());
}

// Settles the three rates in a fixed order: defaults for zeros, the call rate as ceiling, the
// configured link limits, then either the measured bandwidth or the configured rate level. After
// the defaults each step can only lower a rate, until the 64 floor at the end.
void CMtCall::AdjustCallBitrate() {
  // Zeros must be replaced before the cap is computed. A call rate of 0 would make wCap 0, pull
  // both directions down to 0 and end in an audio-only call.
  if (m_wCallbitrate == 0) {
    MtLogWarn(kTag, "[CMtCall::AdjustCallBitrate] call rate is 0, set default bitrate");
    m_wCallbitrate = MT_CALL_MAX_RATE;
  }
  if (m_wUpBitrate == 0) {
    MtLogWarn(kTag, "[CMtCall::AdjustCallBitrate] up rate is 0, set default bitrate");
    m_wUpBitrate = MT_CALL_MAX_RATE;
  }
  if (m_wDownBitrate == 0) {
    MtLogWarn(kTag, "[CMtCall::AdjustCallBitrate] down rate is 0, set default bitrate");
    m_wDownBitrate = MT_CALL_MAX_RATE;
  }
  // Neither direction may exceed the call rate. With a call rate of 2048, up 4096 and down 1024
  // become 2048 and 1024, provided MT_CALL_MAX_RATE is not lower.
  const u16 wCap = std::min<u16>(m_wCallbitrate, MT_CALL_MAX_RATE);
  m_wUpBitrate = std::min(m_wUpBitrate, wCap);
  m_wDownBitrate = std::min(m_wDownBitrate, wCap);
  mt::TMtAsymmetricNetInfo tNet;
  if (ReadKey("emMt_Cfg_AsymmetricNet", &tNet) && tNet.is_enable()) {
    Lower(&m_wUpBitrate, tNet.up_link_rate());
    Lower(&m_wDownBitrate, tNet.down_link_rate());
  }
  bool bMeasured = false;
  mt::TBOOL32 tBand;
  mt::TMTNetStatus tStatus;
  // The measured values are read only when the bandwidth test is switched on, because the
  // conditions are evaluated left to right.
  if (ReadKey("emMt_Cfg_BandWidthTest", &tBand) && tBand.value() && ReadKey("emMt_Rt_BandWidth", &tStatus)) {
    const u32 dwUp = tStatus.up_bandwidth_info().band_width();
    const u32 dwDown = tStatus.down_bandwidth_info().band_width();
    Lower(&m_wUpBitrate, dwUp);
    Lower(&m_wDownBitrate, dwDown);
    // One non-zero direction is enough to count as measured. If both are 0, Lower has changed
    // nothing and the configured rate level below still gets its turn.
    bMeasured = dwUp != 0 || dwDown != 0;
  }
  mt::TU32 tLv;
  if (!bMeasured && ReadKey("emMt_Cfg_CallRateLv", &tLv)) {
    const u32 dwModel = MtGetTerminalModel();
    // The rate level applies to these two terminal models only, and a level of 0 sets no limit.
    if ((dwModel == 1 || dwModel == 16) && tLv.value() != 0) {
      Lower(&m_wDownBitrate, tLv.value());
      Lower(&m_wUpBitrate, tLv.value());
    }
  }
  // The hint goes out whenever the upload is at or below 64, but the call becomes audio only if
  // the download is too. Rates of 48 and 48 turn into 64 and 64 with m_bAudioOnly set; 48 up and
  // 512 down keep their values and only raise the hint. The flag is not cleared here.
  if (m_wUpBitrate <= 64) {
    if (m_wDownBitrate <= 64) {
      m_bAudioOnly = 1;
      m_wUpBitrate = 64;
      m_wDownBitrate = 64;
    }
    OnUpLoadBitrateLessThan64_Ntf(nullptr, 0, 0);
  }
  MtLogInfo(kTag, "[CMtCall::AdjustCallBitrate] m_wDownBitrate=%d, m_wUpBitrate=%d, m_wCallbitrate=%d", m_wDownBitrate,
            m_wUpBitrate, m_wCallbitrate);
}

// ---- Automatic call ----------------------------------------------------------------------------

void CMtCall::ArmAutoCallIfEnabled(BOOL32 bNeedRetry) {
  // The running timer is cancelled before the decision, so a disabled automatic call leaves none
  // armed and a repeated call does not stack timers. With bNeedRetry set, m_bAutoRetry must also
  // be set for the timer to start.
  mt::TMTAutoCall tAuto;
  ReadKey("emMt_Cfg_AutoCall", &tAuto);
  m_cAutoCallTimer.Cancel(this);
  if (tAuto.enable() && (!bNeedRetry || m_bAutoRetry)) m_cAutoCallTimer.Arm(this, m_dwAutoCallInterval);
}

void CMtCall::AutoCallParamChanged() {
  // A changed setting permits automatic calling again. Passing FALSE below would arm the timer
  // without this flag, but OnAutoCall tests it when the timer fires and would drop the call.
  m_bAutoRetry = 1;
  mt::TMTAutoCall tAuto;
  ReadKey("emMt_Cfg_AutoCall", &tAuto);
  ArmAutoCallIfEnabled(FALSE);
  MtLogInfo(kTag, "[CMtCall::AutoCallParamChanged] bEnable=%d, calledName=%s, callRate=%d", tAuto.enable() ? 1 : 0,
            tAuto.called_ter_name().c_str(), tAuto.callrate());
}

u32 CMtCall::OnAutoCall(CMessage*) {
  mt::TMTAutoCall tAuto;
  ReadKey("emMt_Cfg_AutoCall", &tAuto);
  MtLogInfo(kTag, "[CMtCall::OnAutoCall] callState=%s, bEnable=%d, bAutoRetry=%d",
            mt::EmMtCallState_Name(static_cast<mt::EmMtCallState>(m_emCallState)).c_str(), tAuto.enable() ? 1 : 0,
            m_bAutoRetry);
  // The state is checked again on firing, because a call may have begun or the setting may have
  // changed since the timer was armed. Nothing is re-armed on this exit.
  if (m_emCallState != mt::emCallIdle || !tAuto.enable() || !m_bAutoRetry) return 1;
  mt::TMTCallerProtocol tPro;
  ReadKey("emMt_Cfg_CallProtocol", &tPro);
  const std::string& strName = tAuto.called_ter_name();
  mt::TMtCallParam tParam;
  tParam.set_conf_protocol(tPro.protocol());
  const u32 dwAddrType = MtGetAddrType(strName.c_str(), static_cast<u32>(strName.size()));
  // An address type outside the enum is not stored, so the field then keeps its default.
  if (mt::EmMtAddrType_IsValid(static_cast<int>(dwAddrType)))
    tParam.set_call_addr_type(static_cast<mt::EmMtAddrType>(dwAddrType));
  if (dwAddrType != mt::emAddrIP) {
    mt::TMtAlias* ptAlias = tParam.mutable_called_alias()->add_alias();
    if (dwAddrType == mt::emAddrAlias || dwAddrType == mt::emAddrE164) {
      ptAlias->set_type(dwAddrType == mt::emAddrAlias ? mt::emAlias : mt::emE164);
      ptAlias->set_alias(strName);
    }
  } else {
    u32 dwIp = 0;
    MtIpStrToNetU32(strName.c_str(), &dwIp);
    tParam.mutable_called_addr()->set_ip(dwIp);
    // A configured ip carries no port, so the standard one of the protocol is filled in: 5060 for
    // SIP, 1720 for H.323. Other protocols leave the port unset.
    if (tPro.protocol() == mt::emsip) tParam.mutable_called_addr()->set_port(5060);
    if (tPro.protocol() == mt::em323) tParam.mutable_called_addr()->set_port(1720);
  }
  tParam.set_call_rate(tAuto.callrate());
  tParam.set_call_type(mt::emCreate);
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_BLL_Conf_MakeCall_Cmd");
  cMsg.AddBody(&tParam);
  // Through the same gate as the user's own calls.
  return OnMakeCallCmd(&cMsg, 0, 0);
}

// ---- Capabilities from the API -------------------------------------------------------------------

u32 CMtCall::OnSetCallCap(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtCap* ptCap = MtSrvBodyAs<mt::TMtCap>(pcMsg, 0);
  const mt::TU32* ptKind = MtSrvBodyAs<mt::TU32>(pcMsg, 1);
  if (ptCap == nullptr || ptKind == nullptr) return 1;
  // The second body selects the target: 1 replaces the whole capability list with this single
  // entry, 2 replaces m_tCap. Other values change nothing.
  if (ptKind->value() == 1) {
    m_tCapList.Clear();
    *m_tCapList.add_mt_cap() = *ptCap;
  } else if (ptKind->value() == 2) {
    m_tCap = *ptCap;
  }
  return 1;
}

u32 CMtCall::OnAdjustH264CapRes_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TMtRpRes* ptRes = MtSrvBodyAs<mt::TMtRpRes>(pcMsg, 0);
  if (ptRes == nullptr) return 1;
  for (int i = 0; i < ptRes->res_size(); i++)
    MtLogInfo("MDL_MTH323", "[CMtCall::OnAdjustH264CapRes_Cmd] res %d: %s", i,
              mt::EmMtResolution_Name(ptRes->res(i)).c_str());
  // Rebuilds the format's items, one for each requested resolution. Only the resolution is set, so
  // other values the old items held are gone. Running it twice on the same format gives the same
  // result.
  auto replace = [ptRes](mt::TVidFormatCap* ptFmt) {
    ptFmt->clear_item();
    for (int r : ptRes->res()) ptFmt->add_item()->set_res(static_cast<mt::EmMtResolution>(r));
  };
  for (mt::TMtCap& tCap : *m_tCapList.mutable_mt_cap()) {
    mt::TMtSendCap* ptSend = tCap.mutable_send_cap();
    // On the send side only the first main video entry is adjusted, and in it each H.264 format.
    if (ptSend->main_vid_send_cap_size() > 0)
      for (mt::TVidFormatCap& t : *ptSend->mutable_main_vid_send_cap(0)->mutable_vid_list())
        if (t.format() == mt::emVH264) replace(&t);
    mt::TMtRecvCap* ptRecv = tCap.mutable_recv_cap();
    if (ptRecv->main_vid_recv_cap_size() == 0) break;
    mt::TVidCapList* ptList = ptRecv->mutable_main_vid_recv_cap(0);
    // On the receive side the formats are reached through the H.323 decoder combinations:
    // main_vid_list holds positions in vid_list. A format that no combination refers to keeps its
    // resolutions, even if it is H.264.
    for (const mt::TDecSimuCap& tDec : ptRecv->mutable_h323_dec_cap()->dec_simu_cap()) {
      for (u32 dwIdx : tDec.main_vid_list()) {
        // An index past the end of the format list is skipped, since mutable_vid_list needs an
        // existing element.
        if (dwIdx >= static_cast<u32>(ptList->vid_list_size())) continue;
        mt::TVidFormatCap* ptFmt = ptList->mutable_vid_list(static_cast<int>(dwIdx));
        if (ptFmt->format() == mt::emVH264) replace(ptFmt);
      }
    }
  }
  return 1;
}

// ---- Recall dial, spare cloud recording, encryption -------------------------------------------------

u32 CMtCall::OnSetRecallDial_Cmd(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptOn = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  // Only the chair may change this. From anyone else, or without a conference control, the command
  // is dropped with no notification.
  if (ptOn == nullptr || m_pcConfCtrl == nullptr || !m_pcConfCtrl->IsChair()) return 1;
  m_bRecallDial = ptOn->value() ? 1 : 0;
  MtLogInfo(kTag, "[CMtCall::OnSetRecallDial_Cmd] set recall dial value: %d", m_bRecallDial);
  // PostOne takes a non-const message while the body read from pcMsg is const, hence the copy.
  mt::TBOOL32 tOn(*ptOn);
  PostOne("Ev_MT_BLL_Conf_ChairSetRecallDial_Ntf", &tOn);
  return 1;
}

u32 CMtCall::OnDetermineRecallDial_Rsp(CMtMsg* pcMsg, u32, u32) {
  const mt::TBOOL32* ptRecall = MtSrvBodyAs<mt::TBOOL32>(pcMsg, 0);
  const mt::TString* ptNumber = MtSrvBodyAs<mt::TString>(pcMsg, 1);
  if (ptRecall == nullptr || ptNumber == nullptr) return 1;
  MtLogInfo(kTag, "[CMtCall::OnDetermineRecallDial_Rsp] chair determines to recall %s, bRecall = %d",
            ptNumber->value().c_str(), ptRecall->value() ? 1 : 0);
  // A refusal ends here: no invitation is sent and no result is posted. After an approval the
  // number is invited as a dial number, and then the result is announced with the same number.
  if (!ptRecall->value()) return 1;
  mt::TMtAddr tAddr;
  tAddr.set_type(mt::emDialNum);
  tAddr.set_alias(ptNumber->value());
  CMtMsg cReq;
  cReq.SetMsgId("Ev_Mtpa_ChairInviteTer_Req");
  cReq.AddBody(&tAddr);
  GetMcOrPaDst(&cReq);
  mt::TBOOL32 tRecall(*ptRecall);
  mt::TString tNumber(*ptNumber);
  CMtMsg cNtf;
  cNtf.SetMsgId("Ev_MT_BLL_Conf_IsRecallDialResult_Ntf");
  cNtf.AddBody(&tRecall);
  cNtf.AddBody(&tNumber);
  PostTo(&cNtf, MT_SRV_PATH_KEEP);
  return 1;
}

// Marks the recording as running and publishes that before the call is placed. The same message is
// then handed to OnMakeCallCmd, so its body has to be what that method expects.
u32 CMtCall::OnStartSpareCloudRecord_Cmd(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo("MDL_MTH323", "[CMtCall::OnStartSpareCloudRecord_Cmd] ...");
  m_tCloudRecordState.set_is_cloud_record(true);
  TMtLocalTime tNow{};
  MtGetLocalTime(&tNow);
  mt::TMTTime* ptTime = m_tCloudRecordState.mutable_cloud_record_time();
  ptTime->set_year(static_cast<u32>(tNow.nYear));
  ptTime->set_month(static_cast<u32>(tNow.nMonth));
  ptTime->set_day(static_cast<u32>(tNow.nDay));
  ptTime->set_hour(static_cast<u32>(tNow.nHour));
  ptTime->set_minute(static_cast<u32>(tNow.nMinute));
  ptTime->set_second(static_cast<u32>(tNow.nSecond));
  // The clock delivers milliseconds and the field holds microseconds, so 250 is stored as 250000.
  ptTime->set_microsecond(static_cast<u32>(tNow.nMilliSecond) * 1000u);
  mt::TCloudRecordState tState(m_tCloudRecordState);
  PostOne("Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf", &tState);
  return OnMakeCallCmd(pcMsg, 0, 0);
}

u32 CMtCall::OnStopSpareCloudRecord_Cmd(CMtMsg* pcMsg, u32, u32) {
  MtLogInfo("MDL_MTH323", "[CMtCall::OnStopSpareCloudRecord_Cmd] ...");
  // Only the flag changes. The time stored at the start stays in the state, so the stop
  // notification and later queries still carry it.
  m_tCloudRecordState.set_is_cloud_record(false);
  mt::TCloudRecordState tState(m_tCloudRecordState);
  PostOne("Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf", &tState);
  return OnHangupCall(pcMsg);
}

u32 CMtCall::OnGetSpareCloudRecordState_Req(CMtMsg* pcMsg, u32, u32) {
  mt::TCloudRecordState tState(m_tCloudRecordState);
  PostAnswerOf(*pcMsg, "Ev_MT_BLL_Conf_SpareCloudRecordState_Rsp", &tState);
  MtLogInfo(kTag, "[CMtConfCtrl::OnGetSpareCloudRecordState_Req] ...");
  return 1;
}

u32 CMtCall::NotifyConfEncType(u32 dwType) {
  // A non-zero type switches encryption on and is stored. Zero does not switch it off: if
  // m_bEncrypt is already set the type becomes 1, otherwise both members stay as they are. The key
  // is written and the notification posted in each case.
  if (dwType != 0) {
    m_emEncryptType = dwType;
    m_bEncrypt = 1;
  } else if (m_bEncrypt) {
    m_emEncryptType = 1;
  }
  mt::TU32 tType;
  tType.set_value(m_emEncryptType);
  MtSrvWriteKey("emMt_Rt_EncryptType", tType);
  mt::TBOOL32 tEnc;
  tEnc.set_value(m_bEncrypt != 0);
  PostOne("Ev_MT_BLL_Conf_CallEncrypt_Ntf", &tEnc);
  MtLogInfo(kTag, "[CMtChan::NotifyConfEncType]m_bEncrypt=%d, m_emEncryptType=%d", m_bEncrypt, m_emEncryptType);
  return 1;
}

u32 CMtCall::OnGetEncryptTypeReq(CMtMsg* pcMsg, u32, u32) {
  mt::TU32 tType;
  tType.set_value(m_emEncryptType);
  PostAnswerOf(*pcMsg, "Ev_MT_BLL_Conf_GetEncryptType_Rsp", &tType);
  MtLogInfo(kTag, "[CMtChan::OnGetEncryptTypeReq] dwEncryptType: %d", m_emEncryptType);
  return 1;
}

// Serves both as a message handler and as a direct call from AdjustCallBitrate, which passes a
// null message. It must therefore not touch its arguments.
u32 CMtCall::OnUpLoadBitrateLessThan64_Ntf(CMtMsg*, u32, u32) {
  mt::TSysHint tHint;
  tHint.set_hint_code(mt::emH323UpLoadBitrateLessThan64Ind);
  PostOne("Ev_MT_BLL_SysHint_Ntf", &tHint);
  MtLogInfo(kTag, "[CMtCall::OnUpLoadBitrateLessThan64_Ntf]");
  return 1;
}

u32 CMtCall::OnStackInitFailedReason_Ntf(CMtMsg* pcMsg, u32, u32) {
  const mt::TU32* ptPro = MtSrvBodyAs<mt::TU32>(pcMsg, 0);
  const mt::TU32* ptReason = MtSrvBodyAs<mt::TU32>(pcMsg, 1);
  if (ptPro == nullptr || ptReason == nullptr) return 1;
  MtLogInfo(kTag, "[CMtCall::OnStackInitFailedReason_Ntf] emPro=%d, emReason=%d", ptPro->value(), ptReason->value());
  // The incoming message is reused under a new name so that both bodies travel on unchanged.
  // Session id and user data are emptied, so the notification does not carry those of the original
  // sender.
  pcMsg->SetMsgId("Ev_MT_BLL_Conf_StackInitFailedReason_Ntf");
  pcMsg->SetSessionId("");
  pcMsg->SetUserData("");
  PostTo(pcMsg, MT_SRV_PATH_KEEP);
  return 1;
}

// ---- History records ----------------------------------------------------------------------------

std::string CMtCall::CutUtf8(const std::string& strText, size_t dwMax) {
  // The limit counts bytes, not characters. Past this test dwMax is below the size, which makes
  // the read of strText[n] valid.
  if (strText.size() <= dwMax) return strText;
  // Take two ASCII letters followed by one three-byte character, 5 bytes in all, and a limit of 4.
  // Bytes 4 and 3 are continuation bytes, byte 2 starts the character, so n ends at 2 and the two
  // letters remain.
  size_t n = dwMax;
  // Step back over continuation bytes to the start of the cut character.
  while (n > 0 && (static_cast<unsigned char>(strText[n]) & 0xC0) == 0x80) n--;
  return strText.substr(0, n);
}

mt::TMTCallRecord CMtCall::RecordRecvOrMissed(const mt::TMtCallParam& tParam, BOOL32 bMissed) const {
  mt::TMTCallRecord t;
  t.set_callrecordtype(bMissed ? mt::emMissed : mt::emCallIn);
  // Any other endpoint type leaves the conference mode at its default.
  if (m_emPeerEndpointType == mt::emEndpointTypeMT) t.set_confmode(mt::emP2PConf);
  if (m_emPeerEndpointType == mt::emEndpointTypeMCU) t.set_confmode(mt::emMCCConf);
  // A missed call was never set up, so the record shows the rate the caller offered; an answered
  // one shows the call's own rate.
  t.set_rate(bMissed ? tParam.call_rate() : m_wCallbitrate);
  t.set_ip(Dotted(tParam.calling_addr().ip()));
  TakeAliases(tParam.calling_alias(), &t);
  // Uses the first of name, number and ip that is not empty, so the aliases and the ip have to be
  // filled in before this line.
  t.set_describe(!t.h323id().empty() ? t.h323id() : !t.e164().empty() ? t.e164() : t.ip());
  return t;
}

mt::TMTCallRecord CMtCall::RecordCreateConf(const mt::TMtCreateConfParam& tParam) {
  mt::TMTCallRecord t;
  t.set_callrecordtype(mt::emCallOut);
  t.set_confmode(mt::emMCCConf);
  t.set_rate(tParam.conf_bitrate());
  t.set_describe(CutUtf8(tParam.conf_name(), MT_CALL_DESCRIBE_MAX));
  return t;
}

mt::TMTCallRecord CMtCall::RecordJoinConf(const mt::TMtJoinConfParam& tParam) const {
  mt::TMTCallRecord t;
  t.set_callrecordtype(mt::emCallOut);
  t.set_confmode(mt::emMCCConf);
  // A dialled join is recorded as an audio call together with its phone number, any other as video
  // without one.
  t.set_calltype(tParam.is_dial() ? mt::emAudio : mt::emVideo);
  t.set_rate(m_wCallbitrate);
  t.set_e164(tParam.conf_e164());
  if (tParam.is_dial()) t.set_phonenumber(tParam.dial_num());
  t.set_describe(tParam.conf_e164());
  return t;
}

mt::TMTCallRecord CMtCall::RecordCreateCall(const mt::TMtCallParam& tParam) {
  mt::TMTCallRecord t;
  t.set_callrecordtype(mt::emCallOut);
  t.set_confmode(mt::emMCCConf);
  t.set_rate(tParam.call_rate());
  t.set_ip(Dotted(tParam.called_addr().ip()));
  TakeAliases(tParam.called_alias(), &t);
  t.set_addrtype(tParam.call_addr_type());
  // The prefix counts towards the limit: its 12 bytes leave MT_CALL_DESCRIBE_MAX minus 12 for the
  // conference name.
  t.set_describe(CutUtf8("CreateConf: " + tParam.conf_base_info().conf_name(), MT_CALL_DESCRIBE_MAX));
  return t;
}

mt::TMTCallRecord CMtCall::RecordP2PCall(const mt::TMtCallParam& tParam) const {
  mt::TMTCallRecord t;
  t.set_callrecordtype(mt::emCallOut);
  t.set_confmode(mt::emP2PConf);
  t.set_calltype(m_bAudioOnly ? mt::emAudio : mt::emVideo);
  t.set_rate(m_wCallbitrate);
  t.set_ip(Dotted(tParam.called_addr().ip()));
  TakeAliases(tParam.called_alias(), &t);
  t.set_addrtype(tParam.call_addr_type());
  // The description repeats the kind of address that was dialled. It reads back the fields set
  // above, so it is empty if the matching alias was missing, and it stays unset for other address
  // types.
  switch (tParam.call_addr_type()) {
    case mt::emAddrIP:
      t.set_describe(t.ip());
      break;
    case mt::emAddrE164:
      t.set_describe(t.e164());
      break;
    case mt::emAddrAlias:
      t.set_describe(t.h323id());
      break;
    default:
      break;
  }
  return t;
}
