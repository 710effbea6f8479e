// The server and user information store of the sign-in module.
#include "mtsrvsvrinfo.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <atomic>
#include <iterator>
#include <memory>
#include <vector>

#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "mtservice/mtservice.h"
#include "mtsrvhandlerutil.h"
#include "mtsrvinner.h"
#include "mtutils/mtaddr.h"
#include "structbase.pb.h"

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

constexpr u32 kRd = MT_SRV_REC_READABLE;
constexpr u32 kIp = MT_SRV_REC_IP_SETTABLE;

const TMtSrvRecordRow kRecords[MT_SRV_SVR_TYPE_NUM] = {
    {mt::emAPS, "emMt_Rt_APS", nullptr, "mt.TMtAPSAddrFromSrv", "Domain", "aps_login_ip",
     "aps_login_port", emPortByPlatform, nullptr, emPortZero, MT_SRV_REC_APS_LIST | kRd | kIp,
     "emMt_Rt_CurAPS", "mt.TMtAPSSvrAddr"},
    {mt::emXNU, "emMt_Rt_XNU", nullptr, "mt.TMtXMPPInfo", "Domain", "ip", "port", emPortFromPort,
     nullptr, emPortZero, kRd | kIp, nullptr, nullptr},
    {mt::emSUS, "emMt_Cfg_SUS", nullptr, "mt.TMtSUSAddr", "Domain", "ip", "port", emPortFromTls,
     nullptr, emPortZero, kRd | kIp, nullptr, nullptr},
    {mt::emNMS, "emMt_Cfg_NMS", nullptr, "mt.TMtNMSAddr", "domain", "ip", "port", emPortFromPort,
     nullptr, emPortZero, kIp, nullptr, nullptr},
    {mt::emNTS, "emMt_Cfg_NTS", nullptr, "mt.TMtNTSAddr", "Domain", "ip", "port", emPortFromPort,
     nullptr, emPortZero, kRd | kIp, nullptr, nullptr},
    {mt::emSIP, "emMt_Cfg_SipSvr", nullptr, "mt.TMtSipSvrAddr", "Domain", "Ip", "Port",
     emPortFromPort, nullptr, emPortZero, MT_SRV_REC_SIP_PASSWORD | kRd | kIp, nullptr, nullptr},
    {mt::emNonH323, "emMt_Cfg_CSU", nullptr, "mt.TMtCSUAddr", "domain", "ip", "port",
     emPortFromPort, nullptr, emPortZero, kIp, nullptr, nullptr},
    {mt::emStdH323, "emMt_Cfg_CSU", nullptr, "mt.TMtCSUAddr", "domain", "ip", "port",
     emPortFromPort, nullptr, emPortZero, kIp, nullptr, nullptr},
    {mt::emNTP, "emMt_Cfg_NTP", nullptr, "mt.TMtNTPAddr", "Domain", "ip", "port", emPortFromPort,
     nullptr, emPortZero, kRd | kIp, nullptr, nullptr},
    {mt::emVOD, "emMt_Cfg_VOD", nullptr, "mt.TMtVODSvrCfg", "Domain", "ip", "port", emPortFromPort,
     nullptr, emPortZero, kRd | kIp, nullptr, nullptr},
    {mt::emStMeeting, "emMt_Rt_MeetingCtrl", nullptr, "mt.TMtMeetingSvrAddr", "Domain", "ip",
     "port", emPortByPlatform, nullptr, emPortZero, kIp, nullptr, nullptr},
    {mt::emStPlatform, "emMt_Rt_PlatformApi", nullptr, "mt.TMtPlatformApiAddr", "Domain", "ip",
     "port", emPortByPlatform, nullptr, emPortZero, MT_SRV_REC_REST_PORT | kIp, nullptr, nullptr},
    {mt::emVRS, "emMt_Cfg_VRS", "emMt_Rt_VRS", "mt.TMtVRSSvrCfg", "Domain", "ip", "port",
     emPortFromPort, nullptr, emPortZero, kRd | kIp, nullptr, nullptr},
    {mt::emDCS, "emMt_Cfg_DCS", nullptr, "mt.TMtDCSSvrAddr", "Domain", "ip", "port", emPortFromPort,
     nullptr, emPortZero, kRd | kIp, nullptr, nullptr},
    {mt::emNS, "emMt_Rt_NS", nullptr, "mt.TMtNSAddr", "Domain", "ip", "port", emPortFromPort,
     "tls_port", emPortZero, 0, nullptr, nullptr},
    {mt::emKIS, "emMt_Rt_KIS", nullptr, "mt.TMtKISAddr", "Domain", "ip", "port", emPortFromPort,
     "tls_port", emPortFromTls, 0, nullptr, nullptr},
    {mt::emWebRtc, "emMt_Cfg_RtcSvr", nullptr, "mt.TMtRtcSvrAddr", "Domain", "rtc_ip", "rtc_port",
     emPortFromTls, nullptr, emPortZero, 0, nullptr, nullptr},
    {mt::emCsv, "emMt_Rt_Csv", nullptr, "mt.TMtCsvAddr", "Domain", "ip", "port", emPortFromPort,
     "tls_port", emPortFromTls, 0, nullptr, nullptr},
};

const char* const kPrevilegeNames[] = {
    "defaultServiceDomainAdmin", "defaultUserDomainAdmin", "enableBMC",
    "enableCall",                "enableDCS",              "enableHD",
    "enableIncoming",            "enableMeeting",          "enableMeetingSMS",
    "enableNM",                  "enableOut",              "enableRoam",
    "enableSatellite",           "enableSatelliteP2P",     "enableUMC",
    "enableVRS",                 "enableMicroBlog",        "enableAdmin",
    "serviceDomainAdmin",        "userDomainAdmin",        "microblogAdmin",
    "enableAutoCreateMeeting",
};
static_assert(std::size(kPrevilegeNames) == 22, "22 named privileges");

const size_t kConfTypeTextMax = 16;

std::atomic<u32> g_emPlatform{mt::emOLD_PLATFORM};

// A record of the row's message read from the key; empty when the read fails.
std::unique_ptr<Message> ReadRecord(const char* pchKey, const char* pchMsg) {
  std::unique_ptr<Message> pcRec(MtMsgCreateByTypeName(pchMsg));
  if (pcRec != nullptr && mtDscGetData(pchKey, pcRec.get()) != 0) pcRec->Clear();
  return pcRec;
}

const FieldDescriptor* Field(const Message& tRec, const char* pchName) {
  return tRec.GetDescriptor()->FindFieldByName(pchName);
}

u32 PortOf(u8 byFrom, const mt::TMTServerAddress& tAddr) {
  switch (byFrom) {
    case emPortFromPort:
      return tAddr.port();
    case emPortFromTls:
      return tAddr.tls_port();
    case emPortByPlatform: {
      const u32 emKind = MtSrvApsPlatform();
      return emKind == mt::emCOMM_PLATFORM || emKind == mt::emQEN_PLATFORM ? tAddr.tls_port()
                                                                           : tAddr.port();
    }
    default:
      return 0;
  }
}

// Domain, address, port and TLS port of the row into pcRec (the record or
// the list entry).
void WriteAddress(const TMtSrvRecordRow& tRow, Message* pcRec, const mt::TMTServerAddress& tAddr) {
  const google::protobuf::Reflection* ptRef = pcRec->GetReflection();
  ptRef->SetString(pcRec, Field(*pcRec, tRow.pchDomain), tAddr.domain());
  const FieldDescriptor* ptIp = Field(*pcRec, tRow.pchIp);
  if (tAddr.has_ip()) {
    ptRef->SetUInt32(pcRec, ptIp, tAddr.ip());
  } else {
    ptRef->ClearField(pcRec, ptIp);
  }
  ptRef->SetUInt32(pcRec, Field(*pcRec, tRow.pchPort), PortOf(tRow.byPortFrom, tAddr));
  if (tRow.pchTls != nullptr) {
    ptRef->SetUInt32(pcRec, Field(*pcRec, tRow.pchTls), PortOf(tRow.byTlsFrom, tAddr));
  }
}

void FillApsEntry(const mt::TMTServerAddress& tAddr, mt::TMtAPSSvrAddr* ptEntry) {
  WriteAddress(kRecords[mt::emAPS], ptEntry, tAddr);
  ptEntry->set_priority(tAddr.priority());
  ptEntry->set_timeout(tAddr.timeout());
  ptEntry->set_is_new_aps(tAddr.is_new_aps());
  ptEntry->set_is_recover(tAddr.is_recover());
  ptEntry->set_is_sort_fininsh(tAddr.is_sort_fininsh());
}

const char* AddrKey(const TMtSrvRecordRow& tRow) {
  return tRow.pchAddrKey != nullptr ? tRow.pchAddrKey : tRow.pchKey;
}
const char* AddrMsg(const TMtSrvRecordRow& tRow) {
  return tRow.pchAddrMsg != nullptr ? tRow.pchAddrMsg : tRow.pchMsg;
}

bool IsPrevilegeName(const std::string& strName) {
  for (const char* pchName : kPrevilegeNames) {
    if (strName == pchName) return true;
  }
  return false;
}

}  // namespace

const TMtSrvRecordRow* MtSrvRecordTable() { return kRecords; }

u32 MtSrvApsPlatform() { return g_emPlatform.load(std::memory_order_acquire); }

void MtSrvSetApsPlatform(u32 emPlatform) { g_emPlatform.store(emPlatform, std::memory_order_release); }

const char* const* MtSrvPrevilegeNames(u32* pdwNum) {
  if (pdwNum != nullptr) *pdwNum = static_cast<u32>(std::size(kPrevilegeNames));
  return kPrevilegeNames;
}

u32 SetServerAddress(u32 dwType, const mt::TMTServerAddress& tAddr,
                     const std::string* pstrSipPassword) {
  if (dwType >= MT_SRV_SVR_TYPE_NUM) return MT_SRV_ADDR_NONE;
  const TMtSrvRecordRow& tRow = kRecords[dwType];
  if ((tRow.dwFlags & MT_SRV_REC_APS_LIST) != 0) {
    mt::TMtAPSAddrFromSrv tList = MtSrvReadKey<mt::TMtAPSAddrFromSrv>(tRow.pchKey);
    FillApsEntry(tAddr, tList.add_srv_list());
    MtSrvWriteKey(tRow.pchKey, tList);
    return 0;
  }
  if ((tRow.dwFlags & MT_SRV_REC_REST_PORT) != 0) {
    mt::TU32 tPort;
    tPort.set_value(tAddr.port());
    MtSrvWriteKey("emMt_Rt_RestHttpPort", tPort);
  }
  std::unique_ptr<Message> pcRec = ReadRecord(tRow.pchKey, tRow.pchMsg);
  if (pcRec == nullptr) return MT_SRV_ADDR_NONE;
  WriteAddress(tRow, pcRec.get(), tAddr);
  if ((tRow.dwFlags & MT_SRV_REC_SIP_PASSWORD) != 0 && pstrSipPassword != nullptr) {
    // The registration's password is the account's, which only the sign-in
    // module holds (the stored login parameters carry none); it stays in the
    // data share's run-time state.
    pcRec->GetReflection()->SetString(pcRec.get(), Field(*pcRec, "Password"), *pstrSipPassword);
  }
  MtSrvWriteKey(tRow.pchKey, *pcRec);
  if (tRow.pchKey2 != nullptr) MtSrvWriteKey(tRow.pchKey2, *pcRec);
  return 0;
}

u32 ClearServerAddress(u32 dwType) {
  if (dwType >= MT_SRV_SVR_TYPE_NUM) return MT_SRV_ADDR_NONE;
  const TMtSrvRecordRow& tRow = kRecords[dwType];
  std::unique_ptr<Message> pcRec(MtMsgCreateByTypeName(tRow.pchMsg));
  if (pcRec == nullptr) return MT_SRV_ADDR_NONE;
  MtSrvWriteKey(tRow.pchKey, *pcRec);
  return 0;
}

u32 ClassifyServerAddress(const mt::TMTServerAddress& tAddr, u32* pdwIp) {
  const bool bHasIp = tAddr.has_ip() && tAddr.ip() != 0;
  const std::string& strDomain = tAddr.domain();
  if (strDomain.empty()) return bHasIp ? MT_SRV_ADDR_USABLE : MT_SRV_ADDR_NONE;
  u32 dwLiteral = 0;
  if (MtIsValidIpStr(strDomain.c_str()) && MtIpStrToNetU32(strDomain.c_str(), &dwLiteral) == 0) {
    if (bHasIp && tAddr.ip() == dwLiteral) return MT_SRV_ADDR_USABLE;
    if (pdwIp != nullptr) *pdwIp = dwLiteral;
    return MT_SRV_ADDR_LITERAL;
  }
  return bHasIp ? MT_SRV_ADDR_USABLE : MT_SRV_ADDR_DOMAIN;
}

u32 GetServerAddress(u32 dwType, mt::TMTServerAddress* ptOut) {
  if (dwType >= MT_SRV_SVR_TYPE_NUM || ptOut == nullptr) return MT_SRV_ADDR_NONE;
  const TMtSrvRecordRow& tRow = kRecords[dwType];
  if ((tRow.dwFlags & MT_SRV_REC_READABLE) == 0) return MT_SRV_ADDR_NONE;
  std::unique_ptr<Message> pcRec = ReadRecord(AddrKey(tRow), AddrMsg(tRow));
  if (pcRec == nullptr) return MT_SRV_ADDR_NONE;
  const google::protobuf::Reflection* ptRef = pcRec->GetReflection();
  const FieldDescriptor* ptIp = Field(*pcRec, tRow.pchIp);
  ptOut->Clear();
  ptOut->set_domain(ptRef->GetString(*pcRec, Field(*pcRec, tRow.pchDomain)));
  if (ptRef->HasField(*pcRec, ptIp)) ptOut->set_ip(ptRef->GetUInt32(*pcRec, ptIp));
  u32 dwLiteral = 0;
  const u32 dwClass = ClassifyServerAddress(*ptOut, &dwLiteral);
  if (dwClass == MT_SRV_ADDR_LITERAL) {
    // The literal is the address from now on.
    ptRef->SetUInt32(pcRec.get(), ptIp, dwLiteral);
    MtSrvWriteKey(AddrKey(tRow), *pcRec);
    ptOut->set_ip(dwLiteral);
  }
  return dwClass;
}

u32 SetServerIp(u32 dwType, u32 dwIp) {
  if (dwType >= MT_SRV_SVR_TYPE_NUM) return MT_SRV_ADDR_NONE;
  const TMtSrvRecordRow& tRow = kRecords[dwType];
  if ((tRow.dwFlags & MT_SRV_REC_IP_SETTABLE) == 0) return MT_SRV_ADDR_NONE;
  std::unique_ptr<Message> pcRec = ReadRecord(AddrKey(tRow), AddrMsg(tRow));
  if (pcRec == nullptr) return MT_SRV_ADDR_NONE;
  pcRec->GetReflection()->SetUInt32(pcRec.get(), Field(*pcRec, tRow.pchIp), dwIp);
  MtSrvWriteKey(AddrKey(tRow), *pcRec);
  return 0;
}

void SaveServerAndUserInfoFromApsToDs(const mt::TMTSrvInfoFromAps& tSrv,
                                      const mt::TMTUserInfoFromAps& tUser,
                                      const std::string& strSipPassword) {
  MtLogInfo(MT_SRV_LOG_TAG, "[SaveServerAndUserInfoFromApsToDs] Begin");
  const mt::TBOOL32 tStdStack = MtSrvReadKey<mt::TBOOL32>("emMt_Rt_IsH323StackStand");
  SetServerAddress(mt::emNMS, tSrv.nms());
  SetServerAddress(mt::emNTS, tSrv.nts());
  SetServerAddress(mt::emSUS, tSrv.sus());
  SetServerAddress(mt::emStPlatform, tSrv.plat_api());
  SetServerAddress(mt::emStMeeting, tSrv.meeting());
  SetServerAddress(mt::emXNU, tSrv.xmpp());
  SetServerAddress(mt::emNTP, tSrv.ntp());
  SetServerAddress(mt::emVRS, tSrv.vrs());
  SetServerAddress(mt::emDCS, tSrv.dcs());
  SetServerAddress(mt::emSIP, tSrv.sip(), &strSipPassword);
  SetServerAddress(mt::emNS, tSrv.ns());
  SetServerAddress(mt::emKIS, tSrv.kis());
  SetServerAddress(mt::emWebRtc, tSrv.webrtc());
  SetServerAddress(mt::emCsv, tSrv.csv());
  if (tStdStack.value()) {
    SetServerAddress(mt::emStdH323, tSrv.stdh323());
  } else {
    SetServerAddress(mt::emNonH323, tSrv.nonh323());
  }
  MtSrvWriteKey("emMt_Rt_UserInfoFromAps", tUser);
  mt::TMtTerminalName tName = MtSrvReadKey<mt::TMtTerminalName>("emMt_Cfg_TerminalName");
  tName.set_e164(tUser.e164());
  tName.set_alias(tUser.e164());
  MtSrvWriteKey("emMt_Cfg_TerminalName", tName);
  MtLogInfo(MT_SRV_LOG_TAG, "[SaveServerAndUserInfoFromApsToDs] End");
}

void SaveUserPrevilegeToDs(const std::string& strList) {
  mt::TMTUserPrevilege tPrev = MtSrvReadKey<mt::TMTUserPrevilege>("emMt_Rt_UserPrevilege");
  const google::protobuf::Reflection* ptRef = tPrev.GetReflection();
  // The rights are the current account's alone: those of an earlier login go.
  for (const char* pchName : kPrevilegeNames) ptRef->SetBool(&tPrev, Field(tPrev, pchName), false);
  mt::TMTSatelliteFlag tSat;
  tSat.set_is_sate(false);
  tSat.set_p2p_enable(false);
  bool bReadOne = false;
  size_t dwPos = 0;
  for (;;) {
    const size_t dwEnd = strList.find(';', dwPos);
    if (dwEnd == std::string::npos || dwEnd == dwPos) break;
    const std::string strName = strList.substr(dwPos, dwEnd - dwPos);
    bReadOne = true;
    MtLogDebug(MT_SRV_LOG_TAG, "[SRVLOGIN] [SaveUserPrevilegeToDs] strPrevilegeName: %s\n",
               MtSrvLogName(strName).c_str());
    if (IsPrevilegeName(strName)) {
      ptRef->SetBool(&tPrev, Field(tPrev, strName.c_str()), true);
      if (strName == "enableSatellite") tSat.set_is_sate(true);
      if (strName == "enableSatelliteP2P") tSat.set_p2p_enable(true);
    }
    dwPos = dwEnd + 1;
  }
  if (bReadOne) MtSrvWriteKey("emMt_Rt_IsSatelliteMT", tSat);
  MtSrvWriteKey("emMt_Rt_UserPrevilege", tPrev);
}

void SplitSupportConfType(const std::string& strText, mt::TMTUserPrevilege* ptPrev) {
  MtLogInfo(MT_SRV_LOG_TAG, "[SplitSupportConfType] szData[%s]", MtSrvLogName(strText).c_str());
  const std::string strCopy = strText.substr(0, kConfTypeTextMax);
  bool bMedia = false;
  bool bPort = false;
  size_t dwPos = 0;
  for (;;) {
    const size_t dwEnd = strCopy.find(',', dwPos);
    const std::string strToken =
        strCopy.substr(dwPos, dwEnd == std::string::npos ? std::string::npos : dwEnd - dwPos);
    if (strToken == "0") bMedia = true;
    if (strToken == "1") bPort = true;
    if (dwEnd == std::string::npos) break;
    dwPos = dwEnd + 1;
  }
  if (bMedia && bPort) {
    ptPrev->set_emconftype(mt::emSupportMediaPortConf);
  } else if (bMedia) {
    ptPrev->set_emconftype(mt::emSupportMediaConf);
  } else if (bPort) {
    ptPrev->set_emconftype(mt::emSupportPortConf);
  } else {
    ptPrev->set_emconftype(mt::emPltConfTypeInvalid);
  }
}

BOOL32 MtSrvStoreApsList(const mt::TMTSrvInfoFromAps& tSrv, const char* pchWho) {
  mt::TMtAPSAddrFromSrv tList;
  for (int i = 0; i < tSrv.aps_list_size(); i++) {
    const mt::TMTServerAddress& tAddr = tSrv.aps_list(i);
    FillApsEntry(tAddr, tList.add_srv_list());
    MtLogInfo(MT_SRV_LOG_TAG, "[%s]new list [%d] aps_svr_ip[%s]", pchWho, i,
              MtSrvIpToDotted(tAddr.ip()).c_str());
  }
  if (mtDscSetData(kRecords[mt::emAPS].pchKey, &tList) != 0) {
    MtLogError(MT_SRV_LOG_TAG, "[%s] the list of %d access points was not stored", pchWho,
               tSrv.aps_list_size());
    return FALSE;
  }
  return TRUE;
}
