// Module 4: video on demand and the recording server.
#include "mtsrvvodhandler.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>

#include "enum.pb.h"
#include "mterrcode/mterrcode.h"
#include "mtconfigservice/mtcfgmedia.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtservice/mtservice.h"
#include "mtsrvagenthandler.h"
#include "mtsrvinner.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace {

const char kClass[] = "CMtServiceVodHandler";
const char kPlayNtf[] = "Ev_MT_BLL_VODPlay_Ntf";
const char kDispatchTag[] = "MDL_MTDISPATCH";
const char kVrsCfgKey[] = "emMt_Cfg_VRS";

CMtSrvSingleton<CMtServiceVodHandler>& Module() {
  static CMtSrvSingleton<CMtServiceVodHandler> s_cModule;
  return s_cModule;
}

// Field 1 of a single-value record (TU32, TS32, an enum wrapper); false for
// anything else.
bool FirstValue(const google::protobuf::Message* pcBody, u32* pdwValue) {
  if (pcBody == nullptr) return false;
  const google::protobuf::FieldDescriptor* ptField = pcBody->GetDescriptor()->FindFieldByNumber(1);
  if (ptField == nullptr || ptField->is_repeated()) return false;
  const google::protobuf::Reflection* ptRefl = pcBody->GetReflection();
  switch (ptField->cpp_type()) {
    case google::protobuf::FieldDescriptor::CPPTYPE_UINT32:
      *pdwValue = ptRefl->GetUInt32(*pcBody, ptField);
      return true;
    case google::protobuf::FieldDescriptor::CPPTYPE_INT32:
      *pdwValue = static_cast<u32>(ptRefl->GetInt32(*pcBody, ptField));
      return true;
    case google::protobuf::FieldDescriptor::CPPTYPE_ENUM:
      *pdwValue = static_cast<u32>(ptRefl->GetEnumValue(*pcBody, ptField));
      return true;
    default:
      return false;
  }
}

// The schema's name of a value; empty for one the enumeration lacks.
std::string EnumText(const google::protobuf::EnumDescriptor* ptEnum, u32 dwValue) {
  const google::protobuf::EnumValueDescriptor* ptVal =
      ptEnum->FindValueByNumber(static_cast<int>(dwValue));
  return ptVal != nullptr ? ptVal->name() : std::string();
}

std::string ChanText(u32 dwType) {
  return EnumText(mt::EmMtChanType_descriptor(), dwType);
}

bool IsHandledStream(u32 dwType) {
  return dwType == mt::emChanRecvAudio || dwType == mt::emChanRecvVideo ||
         dwType == mt::emChanRecvAssVideo;
}

}  // namespace

CMtServiceVodHandler::CMtServiceVodHandler(CAbstractIns*)
    : CMtSrvFwdModule(MtSrvFwdTable(emMtSrvModVod)) {}

CMtServiceVodHandler::~CMtServiceVodHandler() = default;

CMtServiceVodHandler* CMtServiceVodHandler::GetInstance() { return Module().Get(nullptr); }

CMtServiceAbstractHandler* MtSrvGetVodModule(CAbstractIns*) {
  return CMtServiceVodHandler::GetInstance();
}

void CMtServiceVodHandler::Destroy() { delete Module().Take(); }

std::vector<std::string> CMtServiceVodHandler::SubscriptionNames() const {
  std::vector<std::string> vecNames = MtSrvFwdSubscribed(Table());
  auto fnMoveAfter = [&vecNames](const char* pchName, const char* pchAfter) {
    auto it = std::find(vecNames.begin(), vecNames.end(), pchName);
    if (it == vecNames.end()) return;
    vecNames.erase(it);
    auto itAfter = std::find(vecNames.begin(), vecNames.end(), pchAfter);
    vecNames.insert(itAfter == vecNames.end() ? itAfter : itAfter + 1, pchName);
  };
  fnMoveAfter("Ev_MT_VODSwitchStream_Cmd", "Ev_MT_BLL_VODStreamPlay_Cmd");
  fnMoveAfter("Ev_MT_VrsLogout_Ntf", "Ev_MT_VrsLogin_Ntf");
  return vecNames;
}

u32 CMtServiceVodHandler::OnStep(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg) {
  const TMtSrvFwdTable& tTable = Table();
  switch (tRow.byStep) {
    case emStepVodPlay:
      return OnVODPlayCmd(tRow, pcMsg);
    case emStepVodVrsLoginCmd: {
      pcMsg->SetMsgId(tRow.pchOut);
      const std::string strAsker = pcMsg->GetSessionId();
      if (!strAsker.empty()) pcMsg->PushReqPath(strAsker);
      MtLogInfo(kDispatchTag, "CMtServiceVodHandler::OnVrsLoginReq strSession =%s \n",
                MtSrvLogName(strAsker).c_str());
      pcMsg->SetSessionId("");
      PostTo(pcMsg, MT_SRV_PATH_KEEP);
      return 1;
    }
    case emStepVodVrsLoginNtf:
      return OnVrsResultNtf(tRow, pcMsg, true);
    case emStepVodVrsLogoutNtf:
      return OnVrsResultNtf(tRow, pcMsg, false);
    case emStepVodStreamStart:
    case emStepVodStreamSwitch:
    case emStepVodStreamStop:
      return OnStreamCmd(tRow, pcMsg);
    case emStepVodPrgsInfo:
      // Both names share the handler; each leaves under its own API name.
      MtLogInfo(MT_SRV_LOG_TAG, "[%s::OnVrsGetPrgsInfoNtf]%s...\n", kClass, tRow.pchOut);
      MtSrvFwdPost(tTable, tRow, pcMsg);
      return 1;
    default:
      MtSrvFwdPost(tTable, tRow, pcMsg);
      return 1;
  }
}

u32 CMtServiceVodHandler::OnVODPlayCmd(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg) {
  const mt::TMtCallLinkSate tCall = MtSrvReadKey<mt::TMtCallLinkSate>("emMt_Rt_CallInfo");
  if (tCall.call_state() == mt::emCallIdle) {
    MtSrvFwdPost(Table(), tRow, pcMsg);
    return 1;
  }
  MtLogWarn(MT_SRV_LOG_TAG, "[%s::OnVODPlayCmd]in conf and not to vod!", kClass);
  // The refusal is the answer: later modules must not see the command, and
  // an absent or foreign text is carried as an empty one.
  mt::TString tEmpty;
  mt::TString* ptText = MtSrvBodyAs<mt::TString>(pcMsg, 0);
  mt::TU32 tCode;
  tCode.set_value(MtMakeErrCode(MT_SRV_VOD_IN_CALL_ERR_MODULE, 0, MT_SRV_VOD_IN_CALL_ERR_ID, 0));
  MtSrvPostFresh(kPlayNtf, {ptText != nullptr ? ptText : &tEmpty, &tCode});
  return 1;
}

u32 CMtServiceVodHandler::OnVrsResultNtf(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg, bool bLogin) {
  const char* pchName = bLogin ? "OnVrsLoginNtf" : "OnVrsLogoutNtf";
  // The server state is the sign-in module's: only this node's service sets it.
  if (DropRemote(tRow, *pcMsg)) return 1;
  MtSrvFwdPost(Table(), tRow, pcMsg);
  u32 dwResult = 0;
  if (!FirstValue(pcMsg->GetBody(0), &dwResult)) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::%s] no result in payload 0\n", kClass, pchName);
    return 0;
  }
  u32 dwState = 0;
  bool bConnected = false;
  if (bLogin) {
    dwState = dwResult == 0 ? mt::emLogin_Succ : mt::emLogin_Err;
    bConnected = dwResult == 0;
  } else if (dwResult == 0) {
    dwState = mt::emIdle;
  } else {
    // A logout that failed leaves the server signed in as it was.
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::%s] logout failed (%u), state kept\n", kClass, pchName,
              dwResult);
    return 1;
  }
  mt::TU32 tType;
  tType.set_value(mt::emVRS);
  mt::TU32 tState;
  tState.set_value(dwState);
  MtSrvPostFresh(mtmsgname::kSvrStateNtf, {&tType, &tState});

  const mt::TMtVRSSvrCfg tCfg = MtSrvReadKey<mt::TMtVRSSvrCfg>(kVrsCfgKey);
  mt::TServerInfos tInfos;
  mt::TServerInfo* ptInfo = tInfos.add_svr_infos();
  ptInfo->set_svr_type(mt::emVRS);
  ptInfo->set_svr_ip(MtSrvIpToDotted(tCfg.ip()));
  ptInfo->set_is_svr_con(bConnected);
  CMtServiceAgentHandler* pcAgent = dynamic_cast<CMtServiceAgentHandler*>(
      CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModAgent));
  if (pcAgent != nullptr) {
    pcAgent->OnReportConSrvsCmd(tInfos);
  } else {
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::%s] no agent module, servers not reported\n", kClass, pchName);
  }
  return 1;
}

u32 CMtServiceVodHandler::OnStreamCmd(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg) {
  const char* pchName = tRow.pchHandler;
  const u32 dwNeed = tRow.byStep == emStepVodStreamStart ? 6u : 2u;
  u32 dwVodId = 0;
  const mt::TStreamInfo* ptStream = MtSrvBodyAs<mt::TStreamInfo>(pcMsg, 1);
  if (pcMsg->GetBodyNum() < dwNeed || ptStream == nullptr ||
      !FirstValue(pcMsg->GetBody(0), &dwVodId)) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::%s] payloads missing or of another type\n", kClass, pchName);
    return 0;
  }
  const u32 dwType = static_cast<u32>(ptStream->stream_type());
  const u32 dwIndex = static_cast<u32>(ptStream->bit_stream_index());
  MtLogInfo(MT_SRV_LOG_TAG,
            "[%s::%s]emStreamType is %s,emBitStreamIndex is %s,vodid:%d, StreamId is %d", kClass,
            pchName, ChanText(dwType).c_str(),
            EnumText(mt::EmCodecComponentIndex_descriptor(), dwIndex).c_str(),
            static_cast<int>(dwVodId), static_cast<int>(ptStream->stream_id()));
  const u32 dwComponent = MtChanTypeToCodecComponent(dwType);
  mt::TS32 tComponent;
  tComponent.set_value(static_cast<s32>(dwComponent));
  mt::TS32 tIndex;
  tIndex.set_value(static_cast<s32>(dwIndex));

  if (tRow.byStep == emStepVodStreamSwitch) {
    MtSrvPostFresh("Ev_MT_CodecVodSwitchStream_Cmd", {&tComponent, &tIndex});
    return 1;
  }
  if (!IsHandledStream(dwType)) {
    MtLogWarn(MT_SRV_LOG_TAG, "[%s::%s]emStreamType is %s,not handle", kClass, pchName,
              ChanText(dwType).c_str());
    return 0;
  }
  if (tRow.byStep == emStepVodStreamStop) {
    MtSrvPostFresh("Ev_MT_CodecVodStreamStop_Cmd", {&tComponent, &tIndex});
    MtLogInfo(MT_SRV_LOG_TAG, "[%s::%s](codectype:%d,codecId:%d)stop successfully", kClass,
              pchName, static_cast<int>(dwComponent), static_cast<int>(dwIndex));
    return 1;
  }
  if (dwType == mt::emChanRecvAudio) {
    mt::TAudEncDecParam tAud;
    tAud.set_aud_format(
        static_cast<mt::EmAudFormat>(MtPayloadToAudFormat(ptStream->media_type() & 0xFFu)));
    tAud.set_g7221_rate(ptStream->band_width());
    MtSrvPostFresh("Ev_MT_CodecSetAudDecParam_Cmd", {&tComponent, &tIndex, &tAud});
  }
  mt::TRpDynamicPayload tPayload;
  mt::TDynamicPayload* ptEntry = tPayload.add_payload_list();
  ptEntry->set_mtkeyrmtactivept(ptStream->media_type());
  ptEntry->set_mtkeyrealpt(ptStream->media_type());
  MtSrvPostFresh("Ev_MT_CodecSetRecvDynamicPayload_Cmd", {&tComponent, &tIndex, &tPayload});
  MtSrvPostFresh("Ev_MT_CodecSetChanRcvAddr_Cmd",
                 {&tComponent, &tIndex, pcMsg->GetBody(2), pcMsg->GetBody(3), pcMsg->GetBody(4),
                  pcMsg->GetBody(5)});
  mt::TBOOL32 tNat;
  tNat.set_value(true);
  mt::TNetAddr tNoAddr1;
  mt::TNetAddr tNoAddr2;
  MtSrvPostFresh("Ev_MT_CodecIsNatTraversal_Cmd", {&tComponent, &tIndex, &tNat, pcMsg->GetBody(2),
                                                   &tNoAddr1, pcMsg->GetBody(4), &tNoAddr2});
  MtSrvPostFresh("Ev_MT_CodecVodStreamStart_Cmd", {&tComponent, &tIndex});
  MtLogInfo(MT_SRV_LOG_TAG, "[%s::%s]emStreamType is %s, Ev_MT_CodecVodStreamStart_Cmd", kClass,
            pchName, ChanText(dwType).c_str());
  return 1;
}
