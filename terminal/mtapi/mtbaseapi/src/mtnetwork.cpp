// The network object: PPPoE, the Ethernet card, routes, Wi-Fi, mobile data,
// the ping test, the system time and NTP. Commands post one message each;
// every registered answer or notification is laid out piece by piece (a
// value, a result, a converted record, or zero bytes where the terminal's
// record is not carried) and handed to the observer; six answers are kept
// as the last known values.
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mtapipb.h"
#include "mtapiutil.h"
#include "mtbaseapi/mtbaseobjs.h"
#include "mtconvert/mtconverttool.h"
#include "mtlog/mtlog.h"

namespace {

// The datum of one event, built from the message's payloads in order.
class CPack {
 public:
  explicit CPack(CMtMsg* pcMsg) : m_pcMsg(pcMsg), m_ptBuf(new TMtApiNotifyBuf()) { m_ptBuf->wLen = 0; }
  // The value of payload i, a TU32.
  CPack& Val(u32 i) {
    const auto* pt = MtApiBody<mt::TU32>(m_pcMsg, i);
    if (pt == nullptr) return Fail();
    const u32 dw = pt->value();
    return Put(&dw, sizeof(dw));
  }
  // The boolean of payload i, a TBOOL32, as 0 or 1.
  CPack& Res(u32 i) {
    const auto* pt = MtApiBody<mt::TBOOL32>(m_pcMsg, i);
    if (pt == nullptr) return Fail();
    const BOOL32 b = pt->value() ? TRUE : FALSE;
    return Put(&b, sizeof(b));
  }
  // Payload i, an M, converted into a zeroed R; *ptKeep gets a copy.
  template <class M, class R>
  CPack& Rec(u32 i, R* ptKeep = nullptr) {
    const M* pt = MtApiBody<M>(m_pcMsg, i);
    if (pt == nullptr) return Fail();
    std::unique_ptr<R> ptRec(new R());
    CConvertTool::Proto2Struct(pt, ptRec.get());
    if (ptKeep != nullptr) memcpy(ptKeep, ptRec.get(), sizeof(R));
    return Put(ptRec.get(), sizeof(R));
  }
  // dwLen zero bytes for payload i, which must be there (its content is not
  // carried).
  CPack& Zero(u32 i, u32 dwLen) {
    if (m_pcMsg == nullptr || m_pcMsg->GetBody(i) == nullptr) return Fail();
    std::vector<u8> vec(dwLen, 0);
    return Put(vec.data(), dwLen);
  }
  bool Ok() const { return m_bOk; }
  const TMtApiNotifyBuf* Buf() const { return m_ptBuf.get(); }

 private:
  CPack& Fail() {
    m_bOk = false;
    return *this;
  }
  CPack& Put(const void* p, u32 dwLen) {
    if (!m_bOk) return *this;
    if (m_ptBuf->wLen + dwLen > MT_API_NOTIFY_BUF_LEN) return Fail();
    memcpy(m_ptBuf->abyData + m_ptBuf->wLen, p, dwLen);
    m_ptBuf->wLen = static_cast<u16>(m_ptBuf->wLen + dwLen);
    return *this;
  }
  CMtMsg* m_pcMsg;
  bool m_bOk = true;
  std::unique_ptr<TMtApiNotifyBuf> m_ptBuf;
};

class CMtNetwork : public IMtNetwork {
 public:
  // The caches together are a few KiB: the object lives on the heap.
  CMtNetwork() { ClearCaches(); }

  u32 Init(const u32*) override {
    SetErrSubModule(1);
    SetModuleTag(MT_API_LOG_TAG);
    RegisterMsgHandlers();
    return 0;
  }
  u32 Uninit() override {
    ClearMsgMap();
    return 0;
  }
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) override {
    return QueryOwn(MtIID(emMtCls_Network), tIID, ppOut);
  }

  u32 ConnectPPPoECmd() override { return PostCmd("Ev_MT_BLL_PPPoE_Connect_Cmd"); }
  u32 DisconnectPPPoECmd() override { return PostCmd("Ev_MT_BLL_PPPoE_DisConnect_Cmd"); }
  u32 PPPoEGetLinkStateReq() override { return PostCmd("Ev_MT_BLL_PPPoE_GetLinkState_Req"); }
  u32 PPPoEGetStatisInfoReq(u32 dwValue) override { return PostU32("Ev_MT_BLL_PPPoE_GetStatisInfo_Req", dwValue); }
  u32 EthernetGetDHCPLeaseInfoReq(u32 dwValue) override {
    return PostU32("Ev_MT_BLL_Ethernet_GetDHCPLeaseInfo_Req", dwValue);
  }
  u32 RouteGetAllRouteReq() override { return PostCmd("Ev_MT_BLL_ROUTE_GetAllRoute_Req"); }
  u32 RouteAddRouteReq(const TRouteItemInfo_Api* ptRoute) override {
    return PostRec<mt::TRouteItemInfo>("Ev_MT_BLL_ROUTE_AddRoute_Req", ptRoute);
  }
  u32 RouteDelRouteReq(const TRouteItemInfo_Api* ptRoute) override {
    return PostRec<mt::TRouteItemInfo>("Ev_MT_BLL_ROUTE_DelRoute_Req", ptRoute);
  }
  u32 RouteModifyRouteReq(const TRouteItemInfo_Api* ptOld, const TRouteItemInfo_Api* ptNew) override {
    if (ptOld == nullptr || ptNew == nullptr) return 1;
    mt::TRouteItemInfo tOld;
    mt::TRouteItemInfo tNew;
    CConvertTool::Struct2Proto(ptOld, &tOld);
    CConvertTool::Struct2Proto(ptNew, &tNew);
    return PostCmd("Ev_MT_BLL_ROUTE_ModifyRoute_Req", {&tOld, &tNew});
  }
  u32 WifiStartScanReq() override { return PostCmd("Ev_MT_BLL_WIFI_StartScan_Req"); }
  u32 WifiGetWorkModeReq() override { return PostCmd("Ev_MT_BLL_WIFI_GetWorkMode_Req"); }
  u32 WifiConnectCmd(const TWifiConnParam_Api* ptParam) override {
    return PostRec<mt::TWifiConnParam>("Ev_MT_BLL_WIFI_Connect_Cmd", ptParam);
  }
  u32 WifiDisconnectCmd() override { return PostCmd("Ev_MT_BLL_WIFI_Disconnect_Cmd"); }
  u32 WifiGetLinkStateReq() override { return PostCmd("Ev_MT_BLL_WIFI_GetLinkState_Req"); }
  u32 WifiGetModClientPropertyReq() override { return PostCmd("Ev_MT_BLL_WIFI_GetModClientProperty_Req"); }
  u32 WifiGetWifiCurConnectedInfoReq() override { return PostCmd("Ev_MT_BLL_WIFI_GetWifiCurConnectedInfo_Req"); }
  u32 WifiGetCurWifiStatisInfoReq() override { return PostCmd("Ev_MT_BLL_WIFI_GetCurWifiStatisInfo_Req"); }
  u32 MobileDataGetWorkModeReq() override { return PostCmd("Ev_MT_BLL_MOBILEDATA_GetWorkMode_Req"); }
  u32 MobileDataGetDetailInfoReq() override { return PostCmd("Ev_MT_BLL_MOBILEDATA_GetDetailInfo_Req"); }
  u32 MobileDataGetCurStatisInfoReq() override { return PostCmd("Ev_MT_BLL_MOBILEDATA_GetCurStatisInfo_Req"); }
  u32 NetPingTestReq(const TPingTestParam_Api* ptParam) override {
    return PostRec<mt::TPingTestParam>("Ev_MT_BLL_NET_PingTest_Req", ptParam);
  }
  u32 EthernetGetPreferredIpParamReq(u32 dwValue) override {
    return PostU32("Ev_MT_BLL_Ethernet_GetPreferredIpParam_Req", dwValue);
  }
  u32 EthernetGetIpByDNSInfoReq(const char* pchName) override {
    if (pchName == nullptr) return 1;
    mt::TDNSNameToIpInfo tMsg;
    CConvertTool::Struct2Proto(pchName, &tMsg);
    return PostCmd("Ev_MT_BLL_Ethernet_GetIpByDNSInfo_Req", {&tMsg});
  }
  u32 SetSysDataTimeReq(const TMTTime_Api* ptTime) override {
    return PostRec<mt::TMTTime>("Ev_MT_BLL_SetSysDataTime_Req", ptTime);
  }
  u32 GetSysDataTimeReq() override { return PostCmd("Ev_MT_BLL_GetSysDataTime_Req"); }
  u32 GetNTPSvrParamReq() override { return PostCmd("Ev_MT_BLL_GetNTPSvrParam_Req"); }
  u32 SetNTPSvrParamReq(const TMTNTPInfo_Api* ptInfo) override {
    return PostRec<mt::TMTNTPInfo>("Ev_MT_BLL_SetNTPSvrParam_Req", ptInfo);
  }

  void GetPPPoELinkState(TPPPoEState_Api* ptOut) override { Copy(ptOut, m_tPPPoE); }
  void GetWifiScanResult(TWifiScanResultList_Api* ptOut) override { Copy(ptOut, m_tScan); }
  void GetWifiLinkState(TWifiCurDetailInfo_Api* ptOut) override { Copy(ptOut, m_tLink); }
  void GetWifiStatisInfo(TWifiStatisInfo_Api* ptOut) override { Copy(ptOut, m_tStatis); }
  void GetSysDataTime(TMTTime_Api* ptOut) override { Copy(ptOut, m_tTime); }
  void GetNTPSvrParam(TMTNTPInfo_Api* ptOut) override { Copy(ptOut, m_tNtp); }

  void RegisterMsgHandlers() override {
    BuildRows();
    for (const auto& kv : m_mapRows) RegMsgHandler(kv.first, &CMtNetwork::OnNetMsg);
  }

 private:
  struct TRow {
    u32 dwEvent;
    std::function<void(CPack&)> fnBuild;
    std::function<void()> fnKeep;  // stores the record built into the cache
  };

  template <class T>
  void Copy(T* ptOut, const T& tCache) {
    if (ptOut == nullptr) return;
    CAutoLock cLock(&m_cObjLock);
    memcpy(ptOut, &tCache, sizeof(T));
  }
  template <class T>
  void Keep(T* ptCache, const T& tNew) {
    CAutoLock cLock(&m_cObjLock);
    memcpy(ptCache, &tNew, sizeof(T));
  }

  u32 PostU32(const char* pchMsgId, u32 dwValue) {
    mt::TU32 tMsg;
    tMsg.set_value(dwValue);
    return PostCmd(pchMsgId, {&tMsg});
  }
  template <class M, class R>
  u32 PostRec(const char* pchMsgId, const R* ptRec) {
    if (ptRec == nullptr) return 1;
    M tMsg;
    if (!CConvertTool::Struct2Proto(ptRec, &tMsg)) return MakeErrCode(MT_API_ERR_BAD_ARG);
    return PostCmd(pchMsgId, {&tMsg});
  }

  void ClearCaches() {
    memset(&m_tPPPoE, 0, sizeof(m_tPPPoE));
    memset(&m_tTime, 0, sizeof(m_tTime));
    memset(&m_tNtp, 0, sizeof(m_tNtp));
    memset(&m_tScan, 0, sizeof(m_tScan));
    memset(&m_tLink, 0, sizeof(m_tLink));
    memset(&m_tStatis, 0, sizeof(m_tStatis));
  }

  // The rows write their records into the staging copies below, on the API
  // task only; fnKeep then copies them into the caches under the lock.
  void BuildRows() {
    m_mapRows.clear();
    auto row = [this](const char* pchName, u32 dwEvent, std::function<void(CPack&)> fnBuild,
                      std::function<void()> fnKeep = nullptr) {
      m_mapRows[pchName] = TRow{dwEvent, std::move(fnBuild), std::move(fnKeep)};
    };
    typedef TRouteItemInfo_Api TRoute;
    row("Ev_MT_BLL_Ethernet_GetDHCPLeaseInfo_Rsp", 1404, [](CPack& p) {
      p.Val(0).Zero(1, MT_API_DHCP_REC1_LEN).Zero(2, MT_API_DHCP_REC2_LEN);
    });
    row("Ev_MT_BLL_Ethernet_DHCPLeaseInfo_Ntf", 1405, [](CPack& p) {
      p.Zero(0, MT_API_DHCP_REC1_LEN).Zero(1, MT_API_DHCP_REC2_LEN).Val(2);
    });
    row("Ev_MT_BLL_Ethernet_GetPreferredIpParam_Rsp", 1406, [](CPack& p) {
      p.Val(0).Val(1).Rec<mt::TEthnetInterfaceParam, TEthnetInterfaceParam_Api>(2);
    });
    auto pppoe = [this](CPack& p) { p.Rec<mt::TPPPoEState, TPPPoEState_Api>(0, &m_tStagePPPoE); };
    auto keepPPPoE = [this] { Keep(&m_tPPPoE, m_tStagePPPoE); };
    row("Ev_MT_BLL_PPPoE_GetLinkState_Rsp", 1407, pppoe, keepPPPoE);
    row("Ev_MT_BLL_PPPoE_LinkState_Ntf", 1408, pppoe, keepPPPoE);
    row("Ev_MT_BLL_PPPoE_GetStatisInfo_Rsp", 1409, [](CPack& p) { p.Zero(0, MT_API_PPPOE_STATIS_LEN); });
    row("Ev_MT_BLL_ROUTE_GetAllRoute_Rsp", 1410,
        [](CPack& p) { p.Rec<mt::TRouteItemInfoList, TRouteItemInfoList_Api>(0); });
    row("Ev_MT_BLL_ROUTE_DelRouteResult_Rsp", 1413,
        [](CPack& p) { p.Res(0).Rec<mt::TRouteItemInfo, TRoute>(1); });
    row("Ev_MT_BLL_ROUTE_DelRoute_Ntf", 1414, [](CPack& p) { p.Rec<mt::TRouteItemInfo, TRoute>(0); });
    row("Ev_MT_BLL_ROUTE_ModifyRouteResult_Rsp", 1416, [](CPack& p) {
      p.Res(0).Rec<mt::TRouteItemInfo, TRoute>(1).Rec<mt::TRouteItemInfo, TRoute>(2);
    });
    row("Ev_MT_BLL_ROUTE_ModifyRoute_Ntf", 1415, [](CPack& p) {
      p.Rec<mt::TRouteItemInfo, TRoute>(0).Rec<mt::TRouteItemInfo, TRoute>(1);
    });
    row("Ev_MT_BLL_ROUTE_AddRouteResult_Rsp", 1411,
        [](CPack& p) { p.Res(0).Rec<mt::TRouteItemInfo, TRoute>(1); });
    row("Ev_MT_BLL_ROUTE_AddRoute_Ntf", 1412, [](CPack& p) { p.Rec<mt::TRouteItemInfo, TRoute>(0); });
    row("Ev_MT_BLL_WIFI_GetWorkMode_Rsp", 1417,
        [](CPack& p) { p.Rec<mt::TWifiWorkMode, TWifiWorkMode_Api>(0); });
    row("Ev_MT_BLL_WIFI_ScanResult_Rsp", 1418,
        [this](CPack& p) { p.Rec<mt::TWifiScanResultList, TWifiScanResultList_Api>(0, &m_tStageScan); },
        [this] { Keep(&m_tScan, m_tStageScan); });
    auto link = [this](CPack& p) { p.Rec<mt::TWifiCurDetailInfo, TWifiCurDetailInfo_Api>(0, &m_tStageLink); };
    auto keepLink = [this] { Keep(&m_tLink, m_tStageLink); };
    row("Ev_MT_BLL_WIFI_LinkState_Rsp", 1419, link, keepLink);
    row("Ev_MT_BLL_WIFI_LinkState_Ntf", 1420, link, keepLink);
    row("Ev_MT_BLL_WIFI_GetModClientProperty_Rsp", 1421,
        [](CPack& p) { p.Rec<mt::TWifiConfiguration, TWifiConfiguration_Api>(0); });
    row("Ev_MT_BLL_WIFI_GetWifiCurConnectedInfo_Rsp", 1422,
        [](CPack& p) { p.Rec<mt::TWifiCurDetailInfo, TWifiCurDetailInfo_Api>(0); });
    row("Ev_MT_BLL_WIFI_GetCurWifiStatisInfo_Rsp", 1423,
        [this](CPack& p) { p.Rec<mt::TWifiStatisInfo, TWifiStatisInfo_Api>(0, &m_tStageStatis); },
        [this] { Keep(&m_tStatis, m_tStageStatis); });
    row("Ev_MT_BLL_MOBILEDATA_LinkState_Ntf", 1424,
        [](CPack& p) { p.Rec<mt::TMobileDataCurDetailInfo, TMobileDataCurDetailInfo_Api>(0); });
    // The record of the work mode is its one flag.
    row("Ev_MT_BLL_MOBILEDATA_GetWorkMode_Rsp", 1425,
        [](CPack& p) { p.Rec<mt::TMobileDataWorkMode, BOOL32>(0); });
    row("Ev_MT_BLL_MOBILEDATA_GetDetailInfo_Rsp", 1426,
        [](CPack& p) { p.Rec<mt::TMobileDataCurDetailInfo, TMobileDataCurDetailInfo_Api>(0); });
    row("Ev_MT_BLL_MOBILEDATA_GetCurStatisInfo_Rsp", 1427,
        [](CPack& p) { p.Rec<mt::TMobileDataStatisInfo, TMobileDataStatisInfo_Api>(0); });
    row("Ev_MT_BLL_NET_IPMACConflicted_Ntf", 1431, [](CPack& p) { p.Zero(0, MT_API_IPMAC_CONFLICT_LEN); });
    row("Ev_MT_BLL_NET_PingTestResult_Rsp", 1430, [](CPack& p) { p.Rec<mt::TPingResult, TPingResult_Api>(0); });
    row("Ev_MT_BLL_Ethernet_GetIpByDNSInfo_Rsp", 1432,
        [](CPack& p) { p.Rec<mt::TDNSNameToIpResult, TDNSNameToIpResult_Api>(0); });
    auto time2 = [this](CPack& p) { p.Val(0).Rec<mt::TMTTime, TMTTime_Api>(1, &m_tStageTime); };
    auto keepTime = [this] { Keep(&m_tTime, m_tStageTime); };
    row("Ev_MT_BLL_SetSysDataTimeResult_Rsp", 1434, time2, keepTime);
    row("Ev_MT_BLL_GetSysDataTime_Rsp", 1435, time2, keepTime);
    row("Ev_MT_BLL_SetSysDataTime_Ntf", 1433,
        [this](CPack& p) { p.Rec<mt::TMTTime, TMTTime_Api>(0, &m_tStageTime); }, keepTime);
    auto ntp2 = [this](CPack& p) { p.Val(0).Rec<mt::TMTNTPInfo, TMTNTPInfo_Api>(1, &m_tStageNtp); };
    auto keepNtp = [this] { Keep(&m_tNtp, m_tStageNtp); };
    row("Ev_MT_BLL_SetNTPSvrParamResult_Rsp", 1436, ntp2, keepNtp);
    row("Ev_MT_BLL_GetNTPSvrParam_Rsp", 1438, ntp2, keepNtp);
  }

  u32 OnNetMsg(CMtMsg* pcMsg, u32, u32) {
    if (pcMsg == nullptr) return 0;
    auto it = m_mapRows.find(pcMsg->GetMsgId());
    if (it == m_mapRows.end()) return 0;
    CPack cPack(pcMsg);
    it->second.fnBuild(cPack);
    if (!cPack.Ok()) return 0;
    if (it->second.fnKeep) it->second.fnKeep();
    return PostMsgToObserver(it->second.dwEvent, cPack.Buf());
  }

  std::map<std::string, TRow> m_mapRows;
  // The last known values (read under the object lock).
  TPPPoEState_Api m_tPPPoE;
  TMTTime_Api m_tTime;
  TMTNTPInfo_Api m_tNtp;
  TWifiScanResultList_Api m_tScan;
  TWifiCurDetailInfo_Api m_tLink;
  TWifiStatisInfo_Api m_tStatis;
  // Staging copies of the API task.
  TPPPoEState_Api m_tStagePPPoE{};
  TMTTime_Api m_tStageTime{};
  TMTNTPInfo_Api m_tStageNtp{};
  TWifiScanResultList_Api m_tStageScan{};
  TWifiCurDetailInfo_Api m_tStageLink{};
  TWifiStatisInfo_Api m_tStageStatis{};
};

}  // namespace

IMtApiIF* MtNewNetwork(const u32*) { return new CMtNetwork(); }
