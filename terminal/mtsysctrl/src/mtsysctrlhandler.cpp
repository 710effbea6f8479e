// System control's service table: binding, starting and ending services, and
// the start results, keep-alives and end results they report.
#include <sys/wait.h>

#include <cstring>

#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsgnames.h"
#include "mtsysctrl/mtsysctrlins.h"
#include "mtsysctrlinner.h"
#include "nex/nexclock.h"
#include "structcfg.pb.h"

using mtsysctrl::Body;
using mtsysctrl::kTag;
using mtsysctrl::Printable;

namespace {

// The entries every table starts with after the linked services.
struct TBuiltInSrv {
  const char* pchAlias;
  const char* pchPath;
  const char* pchStartFunc;
  u32 dwAppId;
};
constexpr TBuiltInSrv kBuiltIn[] = {
    {"sysctrl", "mtsysctrl.a", "StartMtSysCtrl", MT_SYSCTRL_APPID},
    {"dispatch", "mtdispatch.a", "MtDispatchStart", MT_DISPATCH_APPID},
    {"config", "mtconfigservice.a", "ConfigServiceStart", 126},
    {"mtservice", "mtservice.a", "MtServiceStart", 131},
    {"mtsecure", "mtsecure.a", "MtSecureStart", 137},
};

// A start result announcing a shorter time lowers the pass period, never
// below this (0 would arm a timer that fires at once, for ever).
constexpr u32 kMinKeepAliveMs = 100;

u32 WallSeconds() { return static_cast<u32>(nex::WallSeconds()); }

bool Occupied(const mt::TServiceInfo& tInfo) { return !tInfo.sysalias().empty(); }

bool TooLong(const std::string& strAlias, const std::string& strPath, const std::string& strSrt,
             const std::string& strEnd) {
  return strAlias.size() > MTSYSCTRL_ALIAS_MAX || strPath.size() > MTSYSCTRL_PATH_MAX ||
         strSrt.size() > MTSYSCTRL_FUNCNAME_MAX || strEnd.size() > MTSYSCTRL_FUNCNAME_MAX;
}

}  // namespace

CMtSysCtrlMsgHandler::CMtSysCtrlMsgHandler(CAbstractIns* pcIns)
    : CAbstractMsgHandler(pcIns),
      m_atServiceInfo(new mt::TServiceInfo[MTSYSCTRL_MAX_SRV]),
      m_dwBindSysTolIndex(0),
      m_dwDefBindSysTolIndex(0),
      m_dwKeepAlivePeriod(MTSYSCTRL_KEEPALIVE_MS),
      m_atDefInfo(new mt::TServiceDefInfo[MTSYSCTRL_MAX_SRV]),
      m_pcLoadLib(nullptr),
      m_apvDll{},
      m_anPid{},
      m_aqwAliveMs{} {
  RegMsgHandler(mtmsgname::kSrvBindCmd, &CMtSysCtrlMsgHandler::Bind);
  RegMsgHandler(mtmsgname::kSrvUnBindCmd, &CMtSysCtrlMsgHandler::UnBind);
  RegMsgHandler(mtmsgname::kSrvStartCmd, &CMtSysCtrlMsgHandler::ServiceStart);
  RegMsgHandler(mtmsgname::kSrvEndCmd, &CMtSysCtrlMsgHandler::ServiceEnd);
  RegMsgHandler(mtmsgname::kSrvStartResultNtf, &CMtSysCtrlMsgHandler::OnEvSrvStartResultNtf);
  RegMsgHandler(mtmsgname::kSrvEndResultNtf, &CMtSysCtrlMsgHandler::OnEvSrvEndResultNtf);
  RegMsgHandler(mtmsgname::kSrvKeepAliveNtf, &CMtSysCtrlMsgHandler::OnEvSrvKeepAliveRsp);
  RegMsgHandler(mtmsgname::kGetDataShareSrvCmd, &CMtSysCtrlMsgHandler::OnGetDataShareSrtCmd);
  RegMsgHandler(mtmsgname::kSrvAddSrvDefListCmd, &CMtSysCtrlMsgHandler::AddServiceDefList);
  RegMsgHandler(mtmsgname::kSrvModifySrvDefListCmd, &CMtSysCtrlMsgHandler::ModfyServiceDefList);
  RegMsgHandler(mtmsgname::kSrvDelSrvDefListCmd, &CMtSysCtrlMsgHandler::DelServiceDefList);
  RegMsgHandler(mtmsgname::kReInitDssCmd, &CMtSysCtrlMsgHandler::OnReInitDSSCmd);
  RegNexEventHandler(EV_SYSCTRL_KEEPALIVE_TIMER, &CMtSysCtrlMsgHandler::OnKeepAliveTimer);
  m_mapStartFunc[mt::emSysStartMod_By_lib] = &CMtSysCtrlMsgHandler::ServiceStartByLib;
  m_mapStartFunc[mt::emSysStartMod_By_Dll] = &CMtSysCtrlMsgHandler::ServiceStartByDll;
  m_mapStartFunc[mt::emSysStartMod_By_Process] = &CMtSysCtrlMsgHandler::ServiceStartByProess;
}

CMtSysCtrlMsgHandler::~CMtSysCtrlMsgHandler() {
  // A library whose end did not run may still have tasks in its code, so it
  // stays mapped; a process is never left behind.
  for (u32 i = 0; i < MTSYSCTRL_MAX_SRV; i++) EndProcess(i);
}

const mt::TServiceInfo& CMtSysCtrlMsgHandler::Entry(u32 dwPos) const {
  return m_atServiceInfo[dwPos];
}

// ---- Life of the instance ------------------------------------------------------------

void CMtSysCtrlMsgHandler::Start() {
  m_pcLoadLib = CSysCtrlLoadLib::GetInstance();
  const u32 dwLinked = m_pcLoadLib->GetCount();
  for (u32 i = 0; i < dwLinked && m_dwBindSysTolIndex < MTSYSCTRL_MAX_SRV; i++) {
    CSysCtrlLoadLib::TEntry tEntry{};
    if (!m_pcLoadLib->GetAt(i, &tEntry)) break;
    const u32 dwPos = m_dwBindSysTolIndex;
    ClearEntry(dwPos);
    m_atServiceInfo[dwPos].set_sysalias(tEntry.achAlias);
    m_atServiceInfo[dwPos].set_srvstate(mt::emSysSrvState_Binded);
    m_atServiceInfo[dwPos].set_startmod(mt::emSysStartMod_By_lib);
    m_dwBindSysTolIndex++;
  }
  for (const TBuiltInSrv& tSrv : kBuiltIn) {
    if (m_dwBindSysTolIndex >= MTSYSCTRL_MAX_SRV) {
      MtLogWarn(kTag, "[CMtSysCtrl::InsInit]: no position left for %s. ", tSrv.pchAlias);
      continue;
    }
    const u32 dwPos = m_dwBindSysTolIndex;
    ClearEntry(dwPos);
    mt::TServiceInfo& tInfo = m_atServiceInfo[dwPos];
    tInfo.set_index(dwPos);
    tInfo.set_mtaid(tSrv.dwAppId);
    tInfo.set_path(tSrv.pchPath);
    tInfo.set_sysalias(tSrv.pchAlias);
    tInfo.set_startmod(mt::emSysStartMod_By_lib);
    tInfo.set_srtfuncname(tSrv.pchStartFunc);
    tInfo.set_srvstate(mt::emSysSrvState_Running);
    tInfo.set_srvklstate(mt::emSysKLState_Alive);
    if (tSrv.dwAppId == MT_SYSCTRL_APPID) {
      tInfo.set_timestamp(WallSeconds());
      tInfo.set_time(m_dwKeepAlivePeriod);
    }
    m_aqwAliveMs[dwPos] = nex::MonotonicMs();
    m_dwBindSysTolIndex++;
  }
  ArmKeepAlive();
}

void CMtSysCtrlMsgHandler::Stop() {
  KillTimer(EV_SYSCTRL_KEEPALIVE_TIMER);
  for (u32 i = 0; i < MTSYSCTRL_MAX_SRV; i++) {
    if (Occupied(m_atServiceInfo[i])) EndAlias(m_atServiceInfo[i].sysalias());
  }
  if (m_pcLoadLib != nullptr) m_pcLoadLib->Clear();
}

void CMtSysCtrlMsgHandler::EndAlias(const std::string& strAlias) {
  mt::TString tAlias;
  tAlias.set_value(strAlias);
  CMtMsg cMsg;
  cMsg.SetMsgId(mtmsgname::kSrvEndCmd);
  cMsg.AddBody(&tAlias);
  ServiceEnd(&cMsg, 0, 0);
}

void CMtSysCtrlMsgHandler::ArmKeepAlive() { SetTimer(EV_SYSCTRL_KEEPALIVE_TIMER, m_dwKeepAlivePeriod, 0); }

void CMtSysCtrlMsgHandler::ClearEntry(u32 dwPos) {
  EndProcess(dwPos);
  CloseDll(dwPos);
  m_atServiceInfo[dwPos].Clear();
  m_aqwAliveMs[dwPos] = 0;
}

// ---- Checks -------------------------------------------------------------------------

u32 CMtSysCtrlMsgHandler::FindPostion(u32* pdwPos) {
  MtLogDebug(kTag, "[CMtSysCtrlMsgHandler::FindPostion]: Func In. ");
  for (u32 i = 0; i < MTSYSCTRL_MAX_SRV; i++) {
    if (!Occupied(m_atServiceInfo[i])) {
      MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::FindPostion]: dwPos = %d. ", i);
      if (pdwPos != nullptr) *pdwPos = i;
      return emSysCtrlErCod_Ok;
    }
  }
  return emSysCtrlErCod_NoPos;
}

u32 CMtSysCtrlMsgHandler::BindCheck(const mt::TServiceInfo& tInfo) {
  MtLogDebug(kTag, "[CMtSysCtrlMsgHandler::BindCheck]: Func In. ");
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::BindCheck]: m_dwBindSysTolIndex = %d ", m_dwBindSysTolIndex);
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::BindCheck]: Alias Length = %d,ID:%d, Path Length = %d",
            static_cast<int>(tInfo.sysalias().size()), tInfo.mtaid(), static_cast<int>(tInfo.path().size()));
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::BindCheck]: Start Mod = %d", tInfo.startmod());
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::BindCheck]: SrtFuncName Length = %d, EndFuncName Length = %d",
            static_cast<int>(tInfo.srtfuncname().size()), static_cast<int>(tInfo.endfuncname().size()));
  if (tInfo.startmod() > mt::emSysStartMod_By_Process) return emSysCtrlErCod_BadStartMod;
  if (tInfo.sysalias().empty() && tInfo.path().empty()) return emSysCtrlErCod_NoAliasPath;
  if (tInfo.srtfuncname().empty()) return emSysCtrlErCod_NoSrtFunc;
  if (tInfo.endfuncname().empty()) return emSysCtrlErCod_NoEndFunc;
  if (TooLong(tInfo.sysalias(), tInfo.path(), tInfo.srtfuncname(), tInfo.endfuncname()))
    return emSysCtrlErCod_TooLong;
  if (tInfo.mtaid() == 0) return emSysCtrlErCod_Ok;
  u32 dwSeen = 0;
  for (u32 i = 0; i < MTSYSCTRL_MAX_SRV && dwSeen < m_dwBindSysTolIndex; i++) {
    if (m_atServiceInfo[i].mtaid() == 0) continue;
    dwSeen++;
    if (m_atServiceInfo[i].mtaid() == tInfo.mtaid()) return emSysCtrlErCod_AidExist;
  }
  return emSysCtrlErCod_Ok;
}

// ---- Bind and unbind ------------------------------------------------------------------

u32 CMtSysCtrlMsgHandler::Bind(CMtMsg* pcMsg, u32, u32) {
  MtLogDebug(kTag, "[CMtSysCtrlMsgHandler::Bind]: Func In. ");
  auto* ptList = Body<mt::TMutiTServiceInfo>(pcMsg, 0);
  if (ptList == nullptr) return 1;
  for (int i = 0; i < ptList->tserviceinfo_size(); i++) {
    const mt::TServiceInfoFromUI& tItem = ptList->tserviceinfo(i);
    u32 dwPos = 0;
    if (FindPostion(&dwPos) != emSysCtrlErCod_Ok) {
      MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::Bind]: emSysCtrlErCod = %d. Not Find Postion, so Exit. ",
                emSysCtrlErCod_NoPos);
      break;
    }
    mt::TServiceInfo tInfo;
    tInfo.set_mtaid(tItem.mtaid());
    tInfo.set_path(tItem.path());
    tInfo.set_sysalias(tItem.sysalias());
    tInfo.set_srtfuncname(tItem.srtfuncname());
    tInfo.set_endfuncname(tItem.endfuncname());
    tInfo.set_startmod(tItem.startmod() == mt::emSysStart_By_Dll ? mt::emSysStartMod_By_Dll
                                                                  : mt::emSysStartMod_By_Process);
    const u32 dwCode = BindCheck(tInfo);
    if (dwCode != emSysCtrlErCod_Ok) {
      MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::Bind]: emSysCtrlErCod = %d. The %d ServiceInfo is not avaliable, so Next. ",
                dwCode, i);
      continue;
    }
    ClearEntry(dwPos);
    tInfo.set_index(dwPos);
    tInfo.set_srvstate(mt::emSysSrvState_Binded);
    m_atServiceInfo[dwPos] = tInfo;
    m_dwBindSysTolIndex++;
  }
  return 1;
}

u32 CMtSysCtrlMsgHandler::UnBind(CMtMsg* pcMsg, u32, u32) {
  MtLogDebug(kTag, "[CMtSysCtrlMsgHandler::UnBind]: Func In. ");
  auto* ptList = Body<mt::TMultiStr>(pcMsg, 0);
  if (ptList == nullptr) return 1;
  for (const std::string& strAlias : ptList->str()) {
    for (u32 i = 0; i < MTSYSCTRL_MAX_SRV; i++) {
      mt::TServiceInfo& tInfo = m_atServiceInfo[i];
      if (!Occupied(tInfo)) continue;
      if (tInfo.srvstate() == mt::emSysSrvState_Running) {
        MtLogWarn(kTag,
                  "[CMtSysCtrlMsgHandler::OnUnBind]: m_atServiceInfo[%d].srvstate() = %d(emSysSrvState_Running), so Exit. ",
                  i, mt::emSysSrvState_Running);
        continue;
      }
      if (tInfo.sysalias() != strAlias) continue;
      ClearEntry(i);
      if (m_dwBindSysTolIndex > 0) m_dwBindSysTolIndex--;
    }
  }
  MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::UnBind]: Not Find Avaliable Service to unBind, So Exit. ");
  return 1;
}

// ---- Start and end ---------------------------------------------------------------------

u32 CMtSysCtrlMsgHandler::ServiceStart(CMtMsg* pcMsg, u32, u32) {
  NexPrintf(1, 0, "[CMtSysCtrlMsgHandler::ServiceStart]: Func In. \n");
  MtLogDebug(kTag, "[CMtSysCtrlMsgHandler::ServiceStart]: Func In. ");
  auto* ptAlias = Body<mt::TString>(pcMsg, 0);
  if (ptAlias == nullptr) return 1;
  const std::string& strAlias = ptAlias->value();
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::ServiceStart]: achAlias = %s. ", Printable(strAlias).c_str());
  if (strAlias.empty()) {
    MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::ServiceStart]: Strlen(achAlias) = 0, so Exit. ");
    return 1;
  }
  for (u32 i = 0; i < MTSYSCTRL_MAX_SRV; i++) {
    mt::TServiceInfo& tInfo = m_atServiceInfo[i];
    if (!Occupied(tInfo) || tInfo.sysalias() != strAlias) continue;
    if (tInfo.startmod() > mt::emSysStartMod_By_Process) {
      MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::ServiceStart]: m_atServiceInfo[%d].startmod() = %d(Unavaliable), so Next. ",
                i, tInfo.startmod());
      continue;
    }
    if (tInfo.srvstate() == mt::emSysSrvState_Binded || tInfo.srvstate() == mt::emSysSrvState_Stop) {
      tInfo.set_srvstate(mt::emSysSrvState_Running);
      tInfo.set_srvklstate(mt::emSysKLState_Ready);
      m_aqwAliveMs[i] = nex::MonotonicMs();
      auto it = m_mapStartFunc.find(tInfo.startmod());
      if (it != m_mapStartFunc.end()) (this->*(it->second))(i);
      return 1;
    }
    MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::ServiceStart]: m_atServiceInfo[%d].srvstate() = %d(not Binded), so Next. ",
              i, tInfo.srvstate());
  }
  MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::ServiceStart]: Not Find Avaliable Service to Start, So Exit. ");
  return 1;
}

u32 CMtSysCtrlMsgHandler::ServiceEnd(CMtMsg* pcMsg, u32, u32) {
  MtLogDebug(kTag, "[CMtSysCtrlMsgHandler::ServiceEnd]: Func In. ");
  auto* ptAlias = Body<mt::TString>(pcMsg, 0);
  if (ptAlias == nullptr) return 1;
  const std::string strAlias = ptAlias->value();
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::ServiceEnd]: achAlias = %s. ", Printable(strAlias).c_str());
  if (strAlias.empty()) {
    MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::ServiceEnd]: Strlen(achAlias) = 0, so Exit. ");
    return 1;
  }
  for (u32 i = 0; i < MTSYSCTRL_MAX_SRV; i++) {
    if (!Occupied(m_atServiceInfo[i]) || m_atServiceInfo[i].sysalias() != strAlias) continue;
    bool bFinish = false;
    EndEntry(i, &bFinish);
    if (bFinish) return 1;
  }
  MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::ServiceEnd]: Not Find Avaliable Service to End, So Exit. ");
  return 1;
}

// ---- Reports of the services --------------------------------------------------------------

u32 CMtSysCtrlMsgHandler::OnEvSrvStartResultNtf(CMtMsg* pcMsg, u32, u32) {
  MtLogDebug(kTag, "[CMtSysCtrlMsgHandler::OnEvSrvStartResultNtf]: Func In. ");
  auto* ptResult = Body<mt::TBOOL32>(pcMsg, 0);
  auto* ptKeep = Body<mt::TSrvKeepLiveInfo>(pcMsg, 1);
  auto* ptVersion = Body<mt::TString>(pcMsg, 2);
  if (ptResult == nullptr || ptKeep == nullptr || ptVersion == nullptr) return 1;
  const std::string strVersion = ptVersion->value().substr(0, MTSYSCTRL_VERSION_TEXT_MAX);
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::BindCheck]: The Service Start Result = %d ", ptResult->value() ? 1 : 0);
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::BindCheck]: MtAid = %d ", ptKeep->mtaid());
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::BindCheck]: Time = %d", ptKeep->time());
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::BindCheck]: Version = %s", Printable(strVersion).c_str());
  int nPos = -1;
  for (u32 i = 0; i < MTSYSCTRL_MAX_SRV && nPos < 0; i++) {
    if (Occupied(m_atServiceInfo[i]) && m_atServiceInfo[i].sysalias() == ptKeep->sysalias())
      nPos = static_cast<int>(i);
  }
  // A service may announce another alias than its entry has (the
  // configuration service says "ConfigService", its entry is "config"):
  // its application id still names it.
  for (u32 i = 0; i < MTSYSCTRL_MAX_SRV && nPos < 0 && ptKeep->mtaid() != 0; i++) {
    if (Occupied(m_atServiceInfo[i]) && m_atServiceInfo[i].mtaid() == ptKeep->mtaid())
      nPos = static_cast<int>(i);
  }
  if (nPos < 0) {
    MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::OnEvSrvStartResultNtf]: no service %s(MtAid %d) in the table. So Exit. ",
              Printable(ptKeep->sysalias()).c_str(), ptKeep->mtaid());
    return 1;
  }
  mt::TServiceInfo& tInfo = m_atServiceInfo[nPos];
  tInfo.set_mtaid(ptKeep->mtaid());
  tInfo.set_time(ptKeep->time());
  tInfo.set_version(strVersion);
  tInfo.set_timestamp(WallSeconds());
  m_aqwAliveMs[nPos] = nex::MonotonicMs();
  if (ptResult->value()) {
    tInfo.set_srvklstate(mt::emSysKLState_Alive);
    if (ptKeep->time() != 0 && ptKeep->time() < m_dwKeepAlivePeriod)
      m_dwKeepAlivePeriod = ptKeep->time() < kMinKeepAliveMs ? kMinKeepAliveMs : ptKeep->time();
  } else {
    tInfo.set_srvklstate(mt::emSysKLState_Err);
    MtLogWarn(kTag,
              "[CMtSysCtrlMsgHandler::OnEvSrvStartResultNtf]: The SrvStart Result is FALSE. So Set emSysKLState_Err(m_atServiceInfo[%d]). ",
              nPos);
  }
  SaveServiceInfoToDS();
  return 1;
}

u32 CMtSysCtrlMsgHandler::OnEvSrvEndResultNtf(CMtMsg* pcMsg, u32, u32) {
  auto* ptResult = Body<mt::TBOOL32>(pcMsg, 0);
  auto* ptAid = Body<mt::TU32>(pcMsg, 1);
  if (ptResult == nullptr || ptAid == nullptr) return 1;
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::OnEvSrvEndResultNtf]: The Service End Result = %d ", ptResult->value() ? 1 : 0);
  MtLogInfo(kTag, "[CMtSysCtrlMsgHandler::OnEvSrvEndResultNtf]: MtAid = %d ", ptAid->value());
  int nPos = -1;
  for (u32 i = 0; i < MTSYSCTRL_MAX_SRV && nPos < 0 && ptAid->value() != 0; i++) {
    if (m_atServiceInfo[i].mtaid() == ptAid->value()) nPos = static_cast<int>(i);
  }
  if (nPos < 0) {
    MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::OnEvSrvEndResultNtf]: no service with MtAid %d in the table. So Exit. ",
              ptAid->value());
    return 1;
  }
  mt::TServiceInfo& tInfo = m_atServiceInfo[nPos];
  if (ptResult->value()) {
    if (tInfo.startmod() == mt::emSysStartMod_By_Dll) CloseDll(static_cast<u32>(nPos));
    tInfo.set_srvstate(mt::emSysSrvState_Stop);
  } else {
    tInfo.set_srvklstate(mt::emSysKLState_Err);
    MtLogWarn(kTag,
              "[CMtSysCtrlMsgHandler::OnEvSrvEndResultNtf]: The SrvEnd Result is FALSE. So Set emSysKLState_Err(m_atServiceInfo[%d]). ",
              nPos);
  }
  SaveServiceInfoToDS();
  return 1;
}

u32 CMtSysCtrlMsgHandler::OnEvSrvKeepAliveRsp(CMtMsg* pcMsg, u32 dwSrcIID, u32) {
  MtLogDebug(kTag, "[CMtSysCtrlMsgHandler::OnEvSrvKeepAliveRsp]: Func In. ");
  u32 dwAid = 0;
  if (auto* ptAid = Body<mt::TU32>(pcMsg, 0)) {
    dwAid = ptAid->value();
  } else if (pcMsg != nullptr && pcMsg->GetBodyNum() == 0 && dwSrcIID == MT_DISPATCH_IID &&
             pcMsg->GetSessionId().empty()) {
    // "dispatch" posts its keep-alive straight here and without a body; what
    // the bus delivers always carries the sender in its session string.
    dwAid = MT_DISPATCH_APPID;
  } else {
    return 1;
  }
  if (m_dwBindSysTolIndex == 0) return 1;
  for (u32 i = 0; i < MTSYSCTRL_MAX_SRV && dwAid != 0; i++) {
    mt::TServiceInfo& tInfo = m_atServiceInfo[i];
    if (tInfo.mtaid() != dwAid) continue;
    if (tInfo.srvstate() != mt::emSysSrvState_Running) {
      MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::OnEvSrvKeepAliveRsp]: m_atServiceInfo[%d].srvstate() = %d(not Running), so Exit. ",
                i, tInfo.srvstate());
      return 1;
    }
    tInfo.set_timestamp(WallSeconds());
    tInfo.set_srvklstate(mt::emSysKLState_Alive);
    m_aqwAliveMs[i] = nex::MonotonicMs();
    return 1;
  }
  MtLogWarn(kTag, "[CMtSysCtrlMsgHandler::OnEvSrvKeepAliveRsp]: no service with MtAid %d in the table. So Exit. ", dwAid);
  return 1;
}

u32 CMtSysCtrlMsgHandler::OnKeepAliveTimer(CMessage*) {
  KillTimer(EV_SYSCTRL_KEEPALIVE_TIMER);
  ReapProcesses();
  const u64 qwNow = nex::MonotonicMs();
  u32 dwSeen = 0;
  for (u32 i = 0; i < MTSYSCTRL_MAX_SRV && dwSeen < m_dwBindSysTolIndex; i++) {
    mt::TServiceInfo& tInfo = m_atServiceInfo[i];
    if (tInfo.mtaid() == 0) continue;
    dwSeen++;
    if (tInfo.mtaid() == MT_SYSCTRL_APPID) {
      tInfo.set_timestamp(WallSeconds());
      m_aqwAliveMs[i] = qwNow;
      continue;
    }
    // Entries that announced no time are not watched. A keep-alive may come
    // up to one pass later than announced before the entry counts as late.
    if (tInfo.srvklstate() != mt::emSysKLState_Alive || tInfo.time() == 0) continue;
    if (qwNow - m_aqwAliveMs[i] > static_cast<u64>(tInfo.time()) + m_dwKeepAlivePeriod) {
      tInfo.set_srvklstate(mt::emSysKLState_Err);
      tInfo.set_timestamp(WallSeconds());
      m_aqwAliveMs[i] = qwNow;
      MtLogWarn(kTag,
                "[CMtSysCtrlMsgHandler::OnKeepAliveTimer]: The Service Connect over time. So Set emSysKLState_Err(m_atServiceInfo[%d]). ",
                i);
    }
  }
  ArmKeepAlive();
  return 1;
}

// ---- Data share and bus -------------------------------------------------------------------

void CMtSysCtrlMsgHandler::SaveServiceInfoToDS() {
  mt::TMutiTServiceInfoRtData tData;
  for (u32 i = 0; i < MTSYSCTRL_MAX_SRV; i++) {
    const mt::TServiceInfo& tInfo = m_atServiceInfo[i];
    if (Occupied(tInfo)) *tData.add_tserviceinfo() = tInfo;
  }
  if (mtDscSetData("emMt_Rt_SysCtrlSrvInfo", &tData) != 0)
    MtLogError(kTag, "[CMtSysCtrlMsgHandler::SaveServiceInfoToDS]: set Service Info failed!");
  mt::TU32 tNum;
  tNum.set_value(m_dwBindSysTolIndex);
  if (mtDscSetData("emMt_Rt_SysCtrlSrvNum", &tNum) != 0)
    MtLogError(kTag, "[CMtSysCtrlMsgHandler::SaveServiceInfoToDS]: set Service Num failed!");
}

BOOL32 CMtSysCtrlMsgHandler::PostMsgToDispatch(const CMtMsg& cMsg) {
  std::string strBuf;
  cMsg.EncodeToString(strBuf);
  if (strBuf.size() > MT_MSG_MAX_LEN) {
    MtLogError(kTag, "[CMtSysCtrlMsgHandler::PostMsgToDispatch] Encode Failed!!!");
    return FALSE;
  }
  if (NexPost(MT_DISPATCH_IID, EV_MT_MSG, strBuf.data(), static_cast<u16>(strBuf.size()), 0, MT_SYSCTRL_IID, 0,
              2000) != 0) {
    MtLogError(kTag, "[CMtSysCtrlMsgHandler::PostMsgToDispatch] Post Msg Failed!!!");
    return FALSE;
  }
  return TRUE;
}

void CMtSysCtrlMsgHandler::FillView(TMtSysCtrlView* ptView) const {
  if (ptView == nullptr) return;
  ptView->vecService.assign(m_atServiceInfo.get(), m_atServiceInfo.get() + MTSYSCTRL_MAX_SRV);
  ptView->dwBindCount = m_dwBindSysTolIndex;
  ptView->vecDef.assign(m_atDefInfo.get(), m_atDefInfo.get() + MTSYSCTRL_MAX_SRV);
  ptView->dwDefCount = m_dwDefBindSysTolIndex;
  ptView->dwKeepAliveMs = m_dwKeepAlivePeriod;
}
