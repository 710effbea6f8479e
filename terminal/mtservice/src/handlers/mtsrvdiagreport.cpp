// Port-usage and server reports of the diagnose module.
#include "mtsrvdiagreport.h"

#include <cstdio>
#include <string>

#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtport/mtport.h"
#include "mtservice/mtservice.h"
#include "mtsrvhandlerutil.h"
#include "port.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace {

const char kPortCfgKey[] = "emMt_Cfg_Port";

// 1 with the value when the run-time port key can be read.
bool ReadU16(const char* pchKey, u32* pdwValue) {
  mt::TU16 tValue;
  if (mtDscGetData(pchKey, &tValue) != 0) return false;
  *pdwValue = tValue.value();
  return true;
}

// A failed lookup leaves *ptPort as it was; the allocator logs it.
void RolePort(const char* pchRole, mt::port::TPort* ptPort) { mtPortGetRolePort(pchRole, ptPort); }

void AddList(mt::TMTTotalUsedPort* ptReport, mt::EmPortType emType, u32 dwPort) {
  mt::TMTUsedPortList* ptList = ptReport->add_list();
  ptList->set_type(emType);
  ptList->add_list()->set_port(dwPort);
}

void AddPort(mt::TMTUsedPortList* ptList, u32 dwPort, const char* pchName) {
  mt::TMTUsedPort* ptPort = ptList->add_list();
  ptPort->set_port(dwPort);
  if (pchName != nullptr) ptPort->set_name(pchName);
}

void AddChanPort(mt::TMTUsedPortList* ptList, const char* pchFormat, const std::string& strType,
                 int nIndex, u32 dwPort) {
  char achName[MT_SRV_PORT_NAME_LEN];
  snprintf(achName, sizeof(achName), pchFormat, strType.c_str(), nIndex);
  AddPort(ptList, dwPort, achName);
}

// The media channel ports of a call from the stored channel information.
void AddCallChanPorts(mt::TMTUsedPortList* ptList) {
  mt::TMutiChanDsInfo tChans;
  if (mtDscGetData("emMt_Rt_ChanInfo", &tChans) != 0) return;
  // The channel records carry the media keys: only the redacting printer may show them.
  MtLogInfo(MT_SRV_DIAG_LOG_TAG, "[CMtServiceDiagnoseHandler::GetMTPortInfo] Rt_ChanInfo:: %s ",
            MtRedactedShortDebugString(tChans).c_str());
  for (const mt::TChanDsInfo& tChan : tChans.chan_info()) {
    const std::string strType = mt::EmMtChanType_Name(tChan.chan_type());
    for (int j = 0; j < tChan.one_chan_info_size(); j++) {
      const mt::TOneChanDSInfo& tOne = tChan.one_chan_info(j);
      if (tOne.chan_state() != mt::emChanConnected) continue;
      if (tChan.chan_type() == mt::emChanSendAssVideo && tOne.vid_label() == mt::emPcStreamVidLab) {
        AddChanPort(ptList, "%s-chan%d-rtcp", strType, j, tOne.chan_addr().local_rtcp().port());
        AddChanPort(ptList, "%s-chan%d-forwardRtp", strType, j, tOne.forward_rtp().port());
        AddChanPort(ptList, "%s-chan%d-forwardRtcp", strType, j, tOne.forward_rtcp().port());
      } else {
        AddChanPort(ptList, "%s-chan%d-rtp", strType, j, tOne.chan_addr().local_rtp().port());
        AddChanPort(ptList, "%s-chan%d-rtcp", strType, j, tOne.chan_addr().local_rtcp().port());
      }
    }
  }
}

// The media ports while no call runs: from the configuration in random port
// mode, else from the role table.
void AddIdleChanPorts(mt::TMTUsedPortList* ptList, bool bRandom) {
  if (bRandom) {
    mt::TMTPortCfg tCfg;
    if (mtDscGetData(kPortCfgKey, &tCfg) != 0) tCfg.Clear();
    AddPort(ptList, tCfg.udp_base_port() & 0xFFFFu, "udp_base_port");
    AddPort(ptList, 65535u, "udp_end_port");
    return;
  }
  struct TRole {
    const char* pchRole;
    u32 dwNum;  // ports S, S+1, ...
  };
  static const TRole kRecv[] = {{"PORTS_RecvAud0", 2}, {"PORTS_RecvVid0", 2},
                                {"PORTS_RecvAssVid", 2}, {"PORTS_RecvFecc", 1},
                                {"PORTS_SendFecc", 1}};
  static const TRole kSend[] = {{"PORTS_SendAud0", 2}, {"PORTS_SendVid0", 2},
                                {"PORTS_SendAssVid", 2}};
  // One record for all lookups: a failed one repeats the previous start port.
  mt::port::TPort tPort;
  auto add = [&](const TRole& tRole) {
    RolePort(tRole.pchRole, &tPort);
    for (u32 i = 0; i < tRole.dwNum; i++) AddPort(ptList, tPort.udp_start() + i, nullptr);
  };
  for (const TRole& tRole : kRecv) add(tRole);
  mt::TBOOL32 tSamePort;
  if (mtDscGetData("emMt_Cfg_TRtpSamePort", &tSamePort) != 0) tSamePort.Clear();
  if (!tSamePort.value()) {
    for (const TRole& tRole : kSend) add(tRole);
  }
}

}  // namespace

u32 MtSrvGetPortFromCfg(mt::TMTTotalUsedPort* ptReport, const char* pchKey, mt::EmPortType emType) {
  mt::TMTUsedPortList tList;
  if (mtDscGetData(pchKey, &tList) != 0) {
    MtLogError(MT_SRV_DIAG_LOG_TAG, "[CMtServiceDiagnoseHandler::GetPortFromCfg] get Port failed, return.");
    return 1;
  }
  mt::TMTUsedPortList* ptList = ptReport->add_list();
  *ptList = tList;
  ptList->set_type(emType);
  return 0;
}

void MtSrvBuildPortReport(mt::TMTTotalUsedPort* ptReport) {
  ptReport->Clear();
  mt::TMTPortCfg tCfg;
  if (mtDscGetData(kPortCfgKey, &tCfg) != 0) tCfg.Clear();
  const bool bRandom = tCfg.is_used();
  MtLogInfo(MT_SRV_LOG_TAG, "[CMtServiceDiagnoseHandler::GetMTPortInfo] emMt_Cfg_Port value: %s ",
            bRandom ? "true" : "false");

  MtSrvGetPortFromCfg(ptReport, "emMt_Rt_ImUsedPorts", mt::emImPort);
  MtSrvGetPortFromCfg(ptReport, "emMt_Rt_McUsedPorts", mt::emMcPort);
  MtSrvGetPortFromCfg(ptReport, "emMt_Rt_VodUsedPorts", mt::emVodPort);

  u32 dwCalling = 0;
  if (!ReadU16("emMt_Rt_H323CallingPort", &dwCalling) && !bRandom) {
    mt::port::TPort tPort;
    RolePort("PORTS_H323NonStandCallingPort", &tPort);
    dwCalling = tPort.tcp_start();
  }
  AddList(ptReport, mt::emH323CallingPort, dwCalling);

  u32 dwTcpBase = 0;
  u32 dwTcpEnd = 0;
  if (!ReadU16("emMt_Rt_H323TcpBasePort", &dwTcpBase)) {
    if (bRandom) {
      dwTcpBase = tCfg.tcp_base_port() & 0xFFFFu;
      // Twenty above the base, as the configured range was always reported.
      dwTcpEnd = dwTcpBase + 20;
    } else {
      mt::port::TPort tPort;
      RolePort("PORTS_H323TcpPortRange", &tPort);
      dwTcpBase = tPort.tcp_start() & 0xFFFFu;
      // A failed lookup has no count: no end below the base (it would wrap).
      dwTcpEnd = tPort.tcp_count() != 0 ? tPort.tcp_start() + tPort.tcp_count() - 1 : dwTcpBase;
    }
  }
  AddList(ptReport, mt::emH323TcpBasePort, dwTcpBase);
  u32 dwValue = 0;
  AddList(ptReport, mt::emH323TcpEndPort,
          ReadU16("emMt_Rt_H323TcpEndPort", &dwValue) ? dwValue : dwTcpEnd);

  u32 dwPxyBase = 0;
  u32 dwPxyEnd = 0;
  if (!ReadU16("emMt_Rt_H323pxyBasePort", &dwPxyBase) && !bRandom) {
    mt::port::TPort tPort;
    RolePort("PORTS_H323PXY", &tPort);
    dwPxyBase = tPort.udp_start();
    dwPxyEnd = dwPxyBase + 40;
  }
  AddList(ptReport, mt::emH323pxyBasePort, dwPxyBase);
  AddList(ptReport, mt::emH323pxyEndPort,
          ReadU16("emMt_Rt_H323pxyEndPort", &dwValue) ? dwValue : dwPxyEnd);

  u32 dwBfcp = 0;
  if (!ReadU16("emMt_Rt_SipbfcpPort", &dwBfcp) && !bRandom) {
    mt::port::TPort tPort;
    RolePort("PORTS_BFCP", &tPort);
    dwBfcp = tPort.udp_start();
  }
  AddList(ptReport, mt::emSipBfcpPort, dwBfcp);
  AddList(ptReport, mt::emSipCallingPort, MT_SRV_SIP_CALLING_PORT);
  AddList(ptReport, mt::emGKPort, dwCalling != 0 ? dwCalling - 1 : 0);

  mt::TMTUsedPortList* ptChan = ptReport->add_list();
  ptChan->set_type(mt::emConfChanPort);
  mt::TMtCallLinkSate tCall;
  if (mtDscGetData("emMt_Rt_CallInfo", &tCall) == 0 && tCall.call_state() != mt::emCallIdle) {
    AddCallChanPorts(ptChan);
  } else {
    AddIdleChanPorts(ptChan, bRandom);
  }
  AddList(ptReport, mt::emMTCPort, MT_SRV_MTC_PORT);
}

// ---- Server list ----------------------------------------------------------------------------

BOOL32 MtSrvGetSrvUsed(const mt::TMtLoginTacticsTable& tTactics, u32 dwType) {
  for (const mt::TMtLoginTactic& tTactic : tTactics.tactic_items()) {
    if (static_cast<u32>(tTactic.svr_type()) == dwType) return tTactic.use_or_not() ? TRUE : FALSE;
  }
  return FALSE;
}

u32 MtSrvGetSrvState(const mt::TMtSvrStateTable& tStates, u32 dwType) {
  for (const mt::TMtSvrState& tState : tStates.state_items()) {
    if (static_cast<u32>(tState.svr_type()) == dwType) return static_cast<u32>(tState.svr_state());
  }
  return mt::emLogin_Err;
}

namespace {

struct TSrvAddr {
  std::string strDomain;
  u32 dwIp = 0;
};

typedef bool (*TAddrReader)(const char* pchKey, TSrvAddr* ptOut);

template <class T, const std::string& (T::*Domain)() const, uint32_t (T::*Ip)() const>
bool ReadAddr(const char* pchKey, TSrvAddr* ptOut) {
  T tMsg;
  if (mtDscGetData(pchKey, &tMsg) != 0) return false;
  ptOut->strDomain = (tMsg.*Domain)();
  ptOut->dwIp = (tMsg.*Ip)();
  return true;
}

struct TSrvRow {
  const char* pchMember;
  const char* pchName;
  u32 dwType;  // the CSU row's type depends on the H.323 stack
  const char* pchKey;
  TAddrReader pfRead;
};

const TSrvRow kSrvRows[MT_SRV_SRVINFO_NUM] = {
    {"GetXAPAddr", "XAP", mt::emAPS, "emMt_Rt_CurAPS",
     &ReadAddr<mt::TMtAPSSvrAddr, &mt::TMtAPSSvrAddr::domain, &mt::TMtAPSSvrAddr::aps_login_ip>},
    {"GetXNUAddr", "XNU", mt::emXNU, "emMt_Rt_XNU",
     &ReadAddr<mt::TMtXMPPInfo, &mt::TMtXMPPInfo::domain, &mt::TMtXMPPInfo::ip>},
    {"GetCSUAddr", "CSU", mt::emNonH323, "emMt_Cfg_CSU",
     &ReadAddr<mt::TMtCSUAddr, &mt::TMtCSUAddr::domain, &mt::TMtCSUAddr::ip>},
    {"GetSUSAddr", "SUS", mt::emSUS, "emMt_Cfg_SUS",
     &ReadAddr<mt::TMtSUSAddr, &mt::TMtSUSAddr::domain, &mt::TMtSUSAddr::ip>},
    {"GetNMSAddr", "NMS", mt::emNMS, "emMt_Cfg_NMS",
     &ReadAddr<mt::TMtNMSAddr, &mt::TMtNMSAddr::domain, &mt::TMtNMSAddr::ip>},
    {"GetNTSAddr", "NTS", mt::emNTS, "emMt_Cfg_NTS",
     &ReadAddr<mt::TMtNTSAddr, &mt::TMtNTSAddr::domain, &mt::TMtNTSAddr::ip>},
    {"GetNTPAddr", "NTP", mt::emNTP, "emMt_Cfg_NTP",
     &ReadAddr<mt::TMtNTPAddr, &mt::TMtNTPAddr::domain, &mt::TMtNTPAddr::ip>},
    {"GetVODAddr", "VOD", mt::emVOD, "emMt_Cfg_VOD",
     &ReadAddr<mt::TMtVODSvrCfg, &mt::TMtVODSvrCfg::domain, &mt::TMtVODSvrCfg::ip>},
    {"GetPlatformApiAddr", "PlatformApi", mt::emStPlatform, "emMt_Rt_PlatformApi",
     &ReadAddr<mt::TMtPlatformApiAddr, &mt::TMtPlatformApiAddr::domain,
               &mt::TMtPlatformApiAddr::ip>},
    {"GetSipAddr", "Sip", mt::emSIP, "emMt_Cfg_SipSvr",
     &ReadAddr<mt::TMtSipSvrAddr, &mt::TMtSipSvrAddr::domain, &mt::TMtSipSvrAddr::ip>},
};

}  // namespace

void MtSrvBuildSrvInfoList(const mt::TMtSvrStateTable& tStates,
                           const mt::TMtLoginTacticsTable& tTactics, mt::TMTSrvInfoList* ptOut) {
  ptOut->Clear();
  mt::TBOOL32 tStd;
  if (mtDscGetData("emMt_Rt_IsH323StackStand", &tStd) != 0) tStd.Clear();
  for (const TSrvRow& tRow : kSrvRows) {
    u32 dwType = tRow.dwType;
    if (dwType == mt::emNonH323 && tStd.value()) dwType = mt::emStdH323;
    const BOOL32 bUsed = MtSrvGetSrvUsed(tTactics, dwType);
    u32 dwState = mt::emLogin_Err;
    TSrvAddr tAddr;
    if (bUsed) {
      const u32 dwQuery = MtSrvGetSrvState(tStates, dwType);
      if (dwQuery != mt::emLogin_Err) {
        if (!tRow.pfRead(tRow.pchKey, &tAddr)) {
          MtLogError(MT_SRV_DIAG_LOG_TAG, "[CMtServiceDiagnoseHandler::%s]Get %d Addr failed!",
                     tRow.pchMember, static_cast<int>(dwType));
          tAddr = TSrvAddr();
        }
        dwState = dwQuery;
      }
    }
    mt::TMTSrvInfo* ptInfo = ptOut->add_list();
    ptInfo->set_srvtype(static_cast<mt::EmServerType>(dwType));
    ptInfo->set_name(tRow.pchName);
    ptInfo->set_domain(tAddr.strDomain);
    ptInfo->set_ip(tAddr.dwIp);
    ptInfo->set_state(static_cast<mt::EmServerState>(dwState));
    ptInfo->set_used(bUsed != 0);
  }
}
