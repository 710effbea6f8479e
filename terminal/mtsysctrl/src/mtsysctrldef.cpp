// Service definitions, binding the stored definitions, and the
// re-initialisation of the data-share store and the RPC server.
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtsysctrl/mtsysctrlins.h"
#include "mtsysctrlinner.h"
#include "structcfg.pb.h"

using mtsysctrl::Body;
using mtsysctrl::kTag;
using mtsysctrl::Printable;

u32 CMtSysCtrlMsgHandler::SrvInfoAvailableCheck(const mt::TServiceDefInfo& tDef) {
  MtLogDebug(kTag, "[CMtSysCtrlMsgHandler::SrvInfoAvailableCheck]: Func In. ");
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::SrvInfoAvailableCheck]: Alias = %s. ", Printable(tDef.sysalias()).c_str());
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::SrvInfoAvailableCheck]: Path = %s. ", Printable(tDef.path(), 160).c_str());
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::SrvInfoAvailableCheck]: Start Mod = %d. ", tDef.startmod());
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::SrvInfoAvailableCheck]: SrtFuncName = %s. ",
            Printable(tDef.srtfuncname()).c_str());
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::SrvInfoAvailableCheck]:EndFuncName = %s. ",
            Printable(tDef.endfuncname()).c_str());
  if (tDef.startmod() > mt::emSysStartMod_By_Process) return emSysCtrlErCod_BadStartMod;
  if (tDef.sysalias().empty() && tDef.path().empty()) return emSysCtrlErCod_DefNoAliasPath;
  if (tDef.srtfuncname().empty()) return emSysCtrlErCod_DefNoSrtFunc;
  if (tDef.endfuncname().empty()) return emSysCtrlErCod_DefNoEndFunc;
  if (tDef.sysalias().size() > MTSYSCTRL_ALIAS_MAX || tDef.path().size() > MTSYSCTRL_PATH_MAX ||
      tDef.srtfuncname().size() > MTSYSCTRL_FUNCNAME_MAX || tDef.endfuncname().size() > MTSYSCTRL_FUNCNAME_MAX)
    return emSysCtrlErCod_TooLong;
  return emSysCtrlErCod_DefOk;
}

u32 CMtSysCtrlMsgHandler::AddDefSrvInfoCheck(const mt::TServiceDefInfo& tDef) {
  MtLogDebug(kTag, "[CMtSysCtrlMsgHandler::AddDefSrvInfoCheck]: Func In. ");
  const u32 dwCode = SrvInfoAvailableCheck(tDef);
  if (dwCode != emSysCtrlErCod_DefOk) {
    MtLogWarn(kTag,
              "[CMtSysCtrlMsgHandler::AddDefSrvInfoCheck]: emSysCtrlErrorCode = %d, The ServiceDefInfo is unAvaliable so Exit. ",
              dwCode);
    return dwCode;
  }
  for (u32 i = 0; i < m_dwDefBindSysTolIndex; i++) {
    if (m_atDefInfo[i].sysalias() == tDef.sysalias() || m_atDefInfo[i].path() == tDef.path()) {
      MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::AddDefSrvInfoCheck]: dwIndex = %d, The ServiceDefInfo is Muti. so Exit. ", i);
      return emSysCtrlErCod_DefExist;
    }
  }
  return emSysCtrlErCod_DefAddOk;
}

u32 CMtSysCtrlMsgHandler::AddServiceDefList(CMtMsg* pcMsg, u32, u32) {
  MtLogDebug(kTag, "[CMtSysCtrlMsgHandler::AddServiceDefList]: Func In. ");
  auto* ptList = Body<mt::TMutiTServiceDefInfo>(pcMsg, 0);
  if (ptList == nullptr) return 1;
  for (const mt::TServiceDefInfo& tDef : ptList->tservicedefinfo()) {
    if (m_dwDefBindSysTolIndex >= MTSYSCTRL_MAX_SRV) {
      MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::AddServiceDefList]: m_dwDefBindSysTolIndex = %d. More than %d, So Exit. ",
                m_dwDefBindSysTolIndex, MTSYSCTRL_MAX_SRV);
      break;
    }
    const u32 dwCode = AddDefSrvInfoCheck(tDef);
    if (dwCode != emSysCtrlErCod_DefAddOk) {
      MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::AddServiceDefList]: emSysCtrlErrorCode = %d. The ServiceDefInfo is unAvaliable. So Exit. ",
                dwCode);
      continue;
    }
    m_atDefInfo[m_dwDefBindSysTolIndex] = tDef;
    m_atDefInfo[m_dwDefBindSysTolIndex].set_index(m_dwDefBindSysTolIndex);
    m_dwDefBindSysTolIndex++;
  }
  return 1;
}

u32 CMtSysCtrlMsgHandler::ModfyServiceDefList(CMtMsg* pcMsg, u32, u32) {
  MtLogDebug(kTag, "[CMtSysCtrlMsgHandler::ModfyServiceDefList]: Func In. ");
  auto* ptList = Body<mt::TMutiTServiceDefInfo>(pcMsg, 0);
  if (ptList == nullptr) return 1;
  for (int n = 0; n < ptList->tservicedefinfo_size(); n++) {
    const mt::TServiceDefInfo& tDef = ptList->tservicedefinfo(n);
    const u32 dwCode = SrvInfoAvailableCheck(tDef);
    if (dwCode != emSysCtrlErCod_DefOk) {
      MtLogWarn(kTag,
                "[CMtSysCtrlMsgHandler::ModfyServiceDefList]: emSysCtrlErrorCode = %d. The ServiceDefInfo[%d] is unAvaliable. so Next. ",
                dwCode, n);
      continue;
    }
    for (u32 i = 0; i < m_dwDefBindSysTolIndex; i++) {
      if (m_atDefInfo[i].sysalias() == tDef.sysalias() || m_atDefInfo[i].path() == tDef.path()) m_atDefInfo[i] = tDef;
    }
  }
  return 1;
}

u32 CMtSysCtrlMsgHandler::DelServiceDefList(CMtMsg* pcMsg, u32, u32) {
  MtLogDebug(kTag, "[CMtSysCtrlMsgHandler::DelServiceDefList]: Func In. ");
  auto* ptAlias = Body<mt::TString>(pcMsg, 0);
  if (ptAlias == nullptr) return 1;
  const std::string& strAlias = ptAlias->value();
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::DelServiceDefList]: achAlias = %s. ", Printable(strAlias).c_str());
  if (strAlias.empty()) {
    MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::DelServiceDefList]: achAlias's Length = 0. So Exit. ");
    return 1;
  }
  if (m_dwDefBindSysTolIndex == 0) {
    MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::DelServiceDefList]: m_dwDefBindSysTolIndex = 0. So Exit. ");
    return 1;
  }
  for (u32 i = 0; i < m_dwDefBindSysTolIndex; i++) {
    if (m_atDefInfo[i].sysalias() != strAlias) continue;
    for (u32 j = i; j + 1 < m_dwDefBindSysTolIndex; j++) m_atDefInfo[j] = m_atDefInfo[j + 1];
    m_atDefInfo[m_dwDefBindSysTolIndex - 1].Clear();
    m_dwDefBindSysTolIndex--;
    break;
  }
  return 1;
}

u32 CMtSysCtrlMsgHandler::OnGetDataShareSrtCmd(CMtMsg*, u32, u32) {
  MtLogDebug(kTag, "[CMtSysCtrlMsgHandler::OnDataShareSrtFin]: Func In. ");
  mt::TMutiTServiceDefInfo tStored;
  if (mtDscGetData("emMt_Cfg_SysCtrlDefSrvInfo", &tStored) != 0) {
    MtLogError(kTag, "[CMtSysCtrlMsgHandler::OnGetDataShareSrtCmd]: get Def Service Info failed!");
  } else {
    for (int i = 0; i < tStored.tservicedefinfo_size() && i < static_cast<int>(MTSYSCTRL_MAX_SRV); i++)
      m_atDefInfo[i] = tStored.tservicedefinfo(i);
  }
  mt::TU32 tNum;
  u32 dwNum = 0;
  if (mtDscGetData("emMt_Cfg_SysCtrlDefSrvNum", &tNum) != 0)
    MtLogError(kTag, "[CMtSysCtrlMsgHandler::OnGetDataShareSrtCmd]: get Def Service Num failed!");
  else
    dwNum = tNum.value();
  // The stored number is outside input: at most the list's size.
  if (dwNum > MTSYSCTRL_MAX_SRV) dwNum = MTSYSCTRL_MAX_SRV;
  for (u32 i = 0; i < dwNum; i++) {
    u32 dwPos = 0;
    if (FindPostion(&dwPos) != emSysCtrlErCod_Ok) {
      MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::OnGetDataShareSrtCmd]: emSysCtrlErCod = %d. Not Find Postion, so Exit. ",
                emSysCtrlErCod_NoPos);
      break;
    }
    const mt::TServiceDefInfo& tDef = m_atDefInfo[i];
    mt::TServiceInfo tInfo;
    tInfo.set_index(m_dwBindSysTolIndex);
    tInfo.set_path(tDef.path());
    tInfo.set_sysalias(tDef.sysalias());
    tInfo.set_startmod(tDef.startmod());
    tInfo.set_srtfuncname(tDef.srtfuncname());
    tInfo.set_endfuncname(tDef.endfuncname());
    const u32 dwCode = BindCheck(tInfo);
    if (dwCode != emSysCtrlErCod_Ok) {
      MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::OnGetDataShareSrtCmd]: emSysCtrlErCod = %d. The %d ServiceInfo is not avaliable, so Next. ",
                dwCode, i);
      continue;
    }
    ClearEntry(dwPos);
    m_atServiceInfo[dwPos] = tInfo;
    m_dwBindSysTolIndex++;
  }
  return 1;
}

u32 CMtSysCtrlMsgHandler::OnReInitDSSCmd(CMtMsg*, u32, u32) {
  MtDssSetDisabled(1);
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::OnReInitDSSCmd] ReInitDSS");
  u16 wDssPort = MTSYSCTRL_DSS_FIRST_PORT;
  if (StartDSRpcServerTask(&wDssPort) != 1)
    MtLogError(kTag, "[CMtSysCtrlMsgHandler::OnReInitDSSCmd] the data-share server did not bind (next port %d)", wDssPort);
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::OnReInitDSSCmd] InitMtDsc");
  InitDSSClient(wDssPort);
  mtsysctrl::SetDssPort(wDssPort);
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::OnReInitDSSCmd] ReInitRpcServer");
  u16 wRpcPort = MTSYSCTRL_RPC_FIRST_PORT;
  if (!mtsysctrl::RpcServerRestart(&wRpcPort))
    MtLogError(kTag, "[CMtSysCtrlMsgHandler::OnReInitDSSCmd] the RPC server did not bind");
  mtsysctrl::RpcClientInit(wRpcPort);
  mtsysctrl::SetRpcPort(wRpcPort);
  MtDssSetDisabled(0);
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::OnReInitDSSCmd] send msg");
  CMtMsg cMsg;
  cMsg.SetMsgId(mtmsgname::kReInitDssNtf);
  return PostMsgToDispatch(cMsg) ? 1 : 0;
}
