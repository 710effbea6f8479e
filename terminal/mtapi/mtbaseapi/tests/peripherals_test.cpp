// The agent, network, common and user objects of session 1 on the real bus:
// their commands caught by a scripted service, their answers and
// notifications posted by it (subscribed names as notifications, the others
// addressed to the session), the packed data, the kept values and the cuts.
#include <algorithm>
#include <functional>

#include "api_test_util.h"
#include "logstack/logstack.h"
#include "../src/mtapipb.h"
#include "../src/mtapiutil.h"
#include "mtbaseapi/mtbaseobjs.h"

namespace apitest {
namespace {

typedef std::vector<std::shared_ptr<google::protobuf::Message>> Bodies;

template <class T>
std::shared_ptr<google::protobuf::Message> B(std::function<void(T&)> fill = nullptr) {
  auto m = std::make_shared<T>();
  if (fill) fill(*m);
  return m;
}
std::shared_ptr<google::protobuf::Message> U32(u32 v) {
  return B<mt::TU32>([v](mt::TU32& b) { b.set_value(v); });
}
std::shared_ptr<google::protobuf::Message> S32(s32 v) {
  return B<mt::TS32>([v](mt::TS32& b) { b.set_value(v); });
}
std::shared_ptr<google::protobuf::Message> Bool(bool v) {
  return B<mt::TBOOL32>([v](mt::TBOOL32& b) { b.set_value(v); });
}
std::shared_ptr<google::protobuf::Message> Route(u32 n) {
  return B<mt::TRouteItemInfo>([n](mt::TRouteItemInfo& r) {
    r.set_interface(n);
    r.set_dest_network(n + 1);
    r.set_dest_netmask(n + 2);
    r.set_gateway(n + 3);
    r.set_priority(n + 4);
  });
}

bool Subscribed(const std::string& name) {
  for (const char* n : g_apchMtBaseSubsNames)
    if (name == n) return true;
  return false;
}

template <class I>
I* Obj(EmMtBaseClass cls) {
  std::shared_ptr<const CMtApiSessionSnap> snap = MtApiSessionSnapshot();
  IMtFSet* fset = snap ? snap->Find(1) : nullptr;
  I* p = MtApiQuery<I>(fset, MtIID(cls), 0);
  if (p != nullptr) p->Release();  // the session keeps it alive
  return p;
}

std::vector<std::string> TypesOf(const Got& g) {
  std::vector<std::string> v;
  for (const auto& b : g.bodies) v.push_back(b->GetDescriptor()->full_name());
  return v;
}

class PeripheralsTest : public SessionTest {
 protected:
  // What the service catches of the commands named.
  void Catch(const std::vector<std::string>& names) { service().Subscribe(names); }
  // Posts the message as the terminal would: a name the session subscribed
  // as a notification, any other addressed to session 1; returns once the
  // API has handled it.
  void Send(const std::string& name, const Bodies& bodies) {
    Msg m(name, Subscribed(name) ? "" : ApiSession(1));
    for (const auto& b : bodies) m.get()->AddBody(b.get());
    Notify(m);
  }
  // The last message of the name the service caught after a call.
  Got Caught(const std::string& name, const std::function<u32()>& call, u32 expect = 0) {
    const size_t before = service().Count(name);
    EXPECT_EQ(expect, call()) << name;
    if (expect != 0) return Got();
    EXPECT_TRUE(service().Wait(name, before + 1)) << name;
    std::vector<Got> all = service().Named(name);
    return all.empty() ? Got() : all.back();
  }
  // Nothing of the name reached the service after the calls.
  void NothingSent(const std::string& name) {
    service().Settle();
    Drain();
    EXPECT_EQ(0u, service().Count(name)) << name;
  }
};

// ---- The agent -----------------------------------------------------------------------------

TEST_F(PeripheralsTest, AgentCommandsCarryTheirRecordsAndRefuseWhatTheyCannotSend) {
  Catch({"Ev_MT_BLL_Agent_MTPFMInfo_Ntf", "Ev_MT_BLL_Agent_Report_Exception_Log_Cmd",
         "Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd", "Ev_MT_BLL_Agent_SetPackLogInfo_Cmd",
         "Ev_MT_BLL_Agent_StartUploadLog_Req", "Ev_MT_BLL_Agent_PackFileState_Req"});
  LogLines lines;
  TMtPfmInfo_Api pfm{12, 34, 56};
  Got g = Caught("Ev_MT_BLL_Agent_MTPFMInfo_Ntf", [&] { return VtxMt_AgentMTPFMInfoNtf(&pfm, 1); });
  ASSERT_NE(nullptr, g.Body<mt::TMtPfmInfo>());
  EXPECT_EQ(12u, g.Body<mt::TMtPfmInfo>()->cpu_userate());
  EXPECT_EQ(34u, g.Body<mt::TMtPfmInfo>()->disk_userate());
  EXPECT_EQ(56u, g.Body<mt::TMtPfmInfo>()->mem_userate());

  // The exception time fills its fixed cell without a NUL: read to the cell's end.
  auto exc = std::make_unique<TExceptionFileReportData_Api>();
  snprintf(exc->achExceptionLog, sizeof(exc->achExceptionLog), "%s", "segfault at 0x0");
  snprintf(exc->achSoftwareVer, sizeof(exc->achSoftwareVer), "%s", "5.0.1");
  memset(exc->achExceptionTime, '7', sizeof(exc->achExceptionTime));
  g = Caught("Ev_MT_BLL_Agent_Report_Exception_Log_Cmd",
             [&] { return VtxMt_AgentReportExceptionLogCmd(exc.get(), 1); });
  const auto* rep = g.Body<mt::TExceptionFileReportData>();
  ASSERT_NE(nullptr, rep);
  EXPECT_EQ("segfault at 0x0", rep->exception_log());
  EXPECT_EQ("5.0.1", rep->exception_ver());
  EXPECT_EQ(std::string(MT_API_EXCEPTION_TIME_LEN, '7'), rep->exception_time());

  // No server type: an empty list; an undefined type is dropped.
  g = Caught("Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd", [] { return VtxMt_AgentReportShouldConSrvsCmd(nullptr, 0, 1); });
  ASSERT_NE(nullptr, g.Body<mt::TServerTypes>());
  EXPECT_EQ(0, g.Body<mt::TServerTypes>()->svr_type_size());
  const u32 types[] = {mt::emAPS, 9999, mt::emNMS};
  g = Caught("Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd", [&] { return VtxMt_AgentReportShouldConSrvsCmd(types, 3, 1); });
  ASSERT_EQ(2, g.Body<mt::TServerTypes>()->svr_type_size());
  EXPECT_EQ(mt::emAPS, g.Body<mt::TServerTypes>()->svr_type(0));
  EXPECT_EQ(mt::emNMS, g.Body<mt::TServerTypes>()->svr_type(1));

  TMtPackLogInfo_Api pack{};
  snprintf(pack.achPackName, sizeof(pack.achPackName), "%s", "logs.tgz");
  snprintf(pack.achPackPath, sizeof(pack.achPackPath), "%s", "/var/tmp/pack");
  g = Caught("Ev_MT_BLL_Agent_SetPackLogInfo_Cmd", [&] { return VtxMt_AgentSetPackLogInfoCmd(&pack, 1); });
  ASSERT_EQ((std::vector<std::string>{"mt.TString", "mt.TString"}), TypesOf(g));
  EXPECT_EQ("logs.tgz", g.Body<mt::TString>(0)->value());
  EXPECT_EQ("/var/tmp/pack", g.Body<mt::TString>(1)->value());
  EXPECT_TRUE(lines.Has("[CMtAgent::AgentSetPackLogInfoCmd] name[logs.tgz]path[/var/tmp/pack]"));

  g = Caught("Ev_MT_BLL_Agent_StartUploadLog_Req", [] { return VtxMt_AgentStartUploadLogReq(1); });
  EXPECT_TRUE(g.bodies.empty());
  const u32 packing = 1;
  g = Caught("Ev_MT_BLL_Agent_PackFileState_Req", [&] { return VtxMt_AgentPackFileErrorReq(&packing, 1); });
  ASSERT_NE(nullptr, g.Body<mt::TMTAgentPackFileState>());
  EXPECT_EQ(1, g.Body<mt::TMTAgentPackFileState>()->empackstate());
  EXPECT_TRUE(lines.Has("[CMtAgent::AgentPackFileErrorReq] "));

  // Refused: an undefined state, null records.
  service().Clear();
  const u32 undefined = 5;
  EXPECT_EQ(10100012u, VtxMt_AgentPackFileErrorReq(&undefined, 1));
  EXPECT_EQ(1u, VtxMt_AgentPackFileErrorReq(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_AgentMTPFMInfoNtf(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_AgentReportExceptionLogCmd(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_AgentSetPackLogInfoCmd(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_AgentReportShouldConSrvsCmd(nullptr, 2, 1));
  NothingSent("Ev_MT_BLL_Agent_PackFileState_Req");
  EXPECT_EQ(std::vector<std::string>(), service().Names());
  // Unknown sessions.
  EXPECT_EQ(1u, VtxMt_AgentStartUploadLogReq(2));
  EXPECT_EQ(1u, VtxMt_AgentPackFileErrorReq(&packing, 0));
}

TEST_F(PeripheralsTest, AgentAnswersRaiseTheirEvents) {
  LogLines lines;
  Send("Ev_MT_BLL_Agent_PackLog_Ntf", {});
  ASSERT_EQ(1u, Observer::Count(1476));
  EXPECT_TRUE(Observer::Last(1476).null1);
  EXPECT_TRUE(Observer::Last(1476).null2);
  EXPECT_EQ(0u, Observer::Last(1476).len1);
  EXPECT_TRUE(lines.Has("[CMtAgent::OnAgentPackLogNtf]"));
  Send("Ev_MT_BLL_Agent_PackFileState_Rsp", {});
  EXPECT_EQ(1u, Observer::Count(1477));
  for (const auto& row : std::vector<std::pair<const char*, u32>>{{"Ev_MT_BLL_Agent_SetPackLogInfo_Ntf", 1474},
                                                                  {"Ev_MT_BLL_Agent_StartUploadLog_Rsp", 1475}}) {
    SCOPED_TRACE(row.first);
    Send(row.first, {U32(3)});
    ASSERT_EQ(1u, Observer::Count(row.second));
    EXPECT_EQ(3u, Observer::Last(row.second).As1<u32>());
    EXPECT_EQ(4u, Observer::Last(row.second).len1);
    Send(row.first, {});
    Send(row.first, {S32(3)});
    EXPECT_EQ(1u, Observer::Count(row.second));
  }
}

// ---- The network ---------------------------------------------------------------------------

struct NetCmd {
  const char* msg;
  std::function<u32(IMtNetwork*)> call;
  std::vector<std::string> bodies;
};

TEST_F(PeripheralsTest, NetworkCommandsPostOneMessageEachWithTheirPayloads) {
  static TRouteItemInfo_Api r1{1, 2, 3, 4, 5};
  static TRouteItemInfo_Api r2{6, 7, 8, 9, 10};
  static TWifiConnParam_Api wifi{};
  static TPingTestParam_Api ping{};
  static TMTTime_Api time{2025, 1, 2, 3, 4, 5, 6};
  static TMTNTPInfo_Api ntp{};
  snprintf(ping.achDstInfo, sizeof(ping.achDstInfo), "%s", "10.0.0.1");
  snprintf(ntp.achDomain, sizeof(ntp.achDomain), "%s", "ntp.example");
  const std::vector<NetCmd> cmds = {
      {"Ev_MT_BLL_PPPoE_Connect_Cmd", [](IMtNetwork* n) { return n->ConnectPPPoECmd(); }, {}},
      {"Ev_MT_BLL_PPPoE_DisConnect_Cmd", [](IMtNetwork* n) { return n->DisconnectPPPoECmd(); }, {}},
      {"Ev_MT_BLL_PPPoE_GetLinkState_Req", [](IMtNetwork* n) { return n->PPPoEGetLinkStateReq(); }, {}},
      {"Ev_MT_BLL_PPPoE_GetStatisInfo_Req", [](IMtNetwork* n) { return n->PPPoEGetStatisInfoReq(7); }, {"mt.TU32"}},
      {"Ev_MT_BLL_Ethernet_GetDHCPLeaseInfo_Req", [](IMtNetwork* n) { return n->EthernetGetDHCPLeaseInfoReq(7); },
       {"mt.TU32"}},
      {"Ev_MT_BLL_ROUTE_GetAllRoute_Req", [](IMtNetwork* n) { return n->RouteGetAllRouteReq(); }, {}},
      {"Ev_MT_BLL_ROUTE_AddRoute_Req", [](IMtNetwork* n) { return n->RouteAddRouteReq(&r1); }, {"mt.TRouteItemInfo"}},
      {"Ev_MT_BLL_ROUTE_DelRoute_Req", [](IMtNetwork* n) { return n->RouteDelRouteReq(&r1); }, {"mt.TRouteItemInfo"}},
      {"Ev_MT_BLL_ROUTE_ModifyRoute_Req", [](IMtNetwork* n) { return n->RouteModifyRouteReq(&r1, &r2); },
       {"mt.TRouteItemInfo", "mt.TRouteItemInfo"}},
      {"Ev_MT_BLL_WIFI_StartScan_Req", [](IMtNetwork* n) { return n->WifiStartScanReq(); }, {}},
      {"Ev_MT_BLL_WIFI_GetWorkMode_Req", [](IMtNetwork* n) { return n->WifiGetWorkModeReq(); }, {}},
      {"Ev_MT_BLL_WIFI_Connect_Cmd", [](IMtNetwork* n) { return n->WifiConnectCmd(&wifi); }, {"mt.TWifiConnParam"}},
      {"Ev_MT_BLL_WIFI_Disconnect_Cmd", [](IMtNetwork* n) { return n->WifiDisconnectCmd(); }, {}},
      {"Ev_MT_BLL_WIFI_GetLinkState_Req", [](IMtNetwork* n) { return n->WifiGetLinkStateReq(); }, {}},
      {"Ev_MT_BLL_WIFI_GetModClientProperty_Req", [](IMtNetwork* n) { return n->WifiGetModClientPropertyReq(); }, {}},
      {"Ev_MT_BLL_WIFI_GetWifiCurConnectedInfo_Req",
       [](IMtNetwork* n) { return n->WifiGetWifiCurConnectedInfoReq(); }, {}},
      {"Ev_MT_BLL_WIFI_GetCurWifiStatisInfo_Req", [](IMtNetwork* n) { return n->WifiGetCurWifiStatisInfoReq(); }, {}},
      {"Ev_MT_BLL_MOBILEDATA_GetWorkMode_Req", [](IMtNetwork* n) { return n->MobileDataGetWorkModeReq(); }, {}},
      {"Ev_MT_BLL_MOBILEDATA_GetDetailInfo_Req", [](IMtNetwork* n) { return n->MobileDataGetDetailInfoReq(); }, {}},
      {"Ev_MT_BLL_MOBILEDATA_GetCurStatisInfo_Req", [](IMtNetwork* n) { return n->MobileDataGetCurStatisInfoReq(); },
       {}},
      {"Ev_MT_BLL_NET_PingTest_Req", [](IMtNetwork* n) { return n->NetPingTestReq(&ping); }, {"mt.TPingTestParam"}},
      {"Ev_MT_BLL_Ethernet_GetPreferredIpParam_Req", [](IMtNetwork* n) { return n->EthernetGetPreferredIpParamReq(7); },
       {"mt.TU32"}},
      {"Ev_MT_BLL_Ethernet_GetIpByDNSInfo_Req", [](IMtNetwork* n) { return n->EthernetGetIpByDNSInfoReq("a.example"); },
       {"mt.TDNSNameToIpInfo"}},
      {"Ev_MT_BLL_SetSysDataTime_Req", [](IMtNetwork* n) { return n->SetSysDataTimeReq(&time); }, {"mt.TMTTime"}},
      {"Ev_MT_BLL_GetSysDataTime_Req", [](IMtNetwork* n) { return n->GetSysDataTimeReq(); }, {}},
      {"Ev_MT_BLL_GetNTPSvrParam_Req", [](IMtNetwork* n) { return n->GetNTPSvrParamReq(); }, {}},
      {"Ev_MT_BLL_SetNTPSvrParam_Req", [](IMtNetwork* n) { return n->SetNTPSvrParamReq(&ntp); }, {"mt.TMTNTPInfo"}},
  };
  ASSERT_EQ(27u, cmds.size());
  std::vector<std::string> names;
  for (const NetCmd& c : cmds) names.push_back(c.msg);
  Catch(names);
  IMtNetwork* net = Obj<IMtNetwork>(emMtCls_Network);
  ASSERT_NE(nullptr, net);
  LogLines lines;
  for (const NetCmd& c : cmds) {
    SCOPED_TRACE(c.msg);
    const Got g = Caught(c.msg, [&] { return c.call(net); });
    EXPECT_EQ(c.bodies, TypesOf(g));
  }
  // No command logs.
  EXPECT_EQ(0u, lines.Count("CMtNetwork"));
  const Got mod = service().Named("Ev_MT_BLL_ROUTE_ModifyRoute_Req").back();
  EXPECT_EQ(1u, mod.Body<mt::TRouteItemInfo>(0)->interface());
  EXPECT_EQ(6u, mod.Body<mt::TRouteItemInfo>(1)->interface());
  EXPECT_EQ(10u, mod.Body<mt::TRouteItemInfo>(1)->priority());
  EXPECT_EQ("a.example", service().Named("Ev_MT_BLL_Ethernet_GetIpByDNSInfo_Req").back().Body<mt::TDNSNameToIpInfo>()->dns_name());
  EXPECT_EQ(7u, service().Named("Ev_MT_BLL_PPPoE_GetStatisInfo_Req").back().Body<mt::TU32>()->value());
  EXPECT_EQ(2025u, service().Named("Ev_MT_BLL_SetSysDataTime_Req").back().Body<mt::TMTTime>()->year());
  EXPECT_EQ("10.0.0.1", service().Named("Ev_MT_BLL_NET_PingTest_Req").back().Body<mt::TPingTestParam>()->dst_info());

  // Null records and texts: nothing sent.
  service().Clear();
  EXPECT_EQ(1u, net->RouteAddRouteReq(nullptr));
  EXPECT_EQ(1u, net->RouteModifyRouteReq(&r1, nullptr));
  EXPECT_EQ(1u, net->WifiConnectCmd(nullptr));
  EXPECT_EQ(1u, net->NetPingTestReq(nullptr));
  EXPECT_EQ(1u, net->EthernetGetIpByDNSInfoReq(nullptr));
  EXPECT_EQ(1u, net->SetSysDataTimeReq(nullptr));
  EXPECT_EQ(1u, net->SetNTPSvrParamReq(nullptr));
  NothingSent("Ev_MT_BLL_ROUTE_AddRoute_Req");
  EXPECT_EQ(std::vector<std::string>(), service().Names());
}

struct NetRow {
  const char* name;
  u32 event;
  std::function<Bodies()> bodies;
  u32 len;
  bool typed0;  // payload 0 is read (not only required)
};

const std::vector<NetRow>& NetRows() {
  auto any = [] { return U32(77); };
  static const std::vector<NetRow> rows = {
      {"Ev_MT_BLL_Ethernet_GetDHCPLeaseInfo_Rsp", 1404, [=] { return Bodies{U32(1), any(), any()}; }, 40, true},
      {"Ev_MT_BLL_Ethernet_DHCPLeaseInfo_Ntf", 1405, [=] { return Bodies{any(), any(), U32(1)}; }, 40, false},
      {"Ev_MT_BLL_Ethernet_GetPreferredIpParam_Rsp", 1406,
       [] { return Bodies{U32(1), U32(2), B<mt::TEthnetInterfaceParam>()}; }, 276, true},
      {"Ev_MT_BLL_PPPoE_GetLinkState_Rsp", 1407, [] { return Bodies{B<mt::TPPPoEState>()}; },
       sizeof(TPPPoEState_Api), true},
      {"Ev_MT_BLL_PPPoE_LinkState_Ntf", 1408, [] { return Bodies{B<mt::TPPPoEState>()}; }, sizeof(TPPPoEState_Api),
       true},
      {"Ev_MT_BLL_PPPoE_GetStatisInfo_Rsp", 1409, [=] { return Bodies{any()}; }, 24, false},
      {"Ev_MT_BLL_ROUTE_GetAllRoute_Rsp", 1410, [] { return Bodies{B<mt::TRouteItemInfoList>()}; },
       sizeof(TRouteItemInfoList_Api), true},
      {"Ev_MT_BLL_ROUTE_DelRouteResult_Rsp", 1413, [] { return Bodies{Bool(true), Route(1)}; }, 24, true},
      {"Ev_MT_BLL_ROUTE_DelRoute_Ntf", 1414, [] { return Bodies{Route(1)}; }, 20, true},
      {"Ev_MT_BLL_ROUTE_ModifyRouteResult_Rsp", 1416, [] { return Bodies{Bool(true), Route(1), Route(11)}; }, 44,
       true},
      {"Ev_MT_BLL_ROUTE_ModifyRoute_Ntf", 1415, [] { return Bodies{Route(1), Route(11)}; }, 40, true},
      {"Ev_MT_BLL_ROUTE_AddRouteResult_Rsp", 1411, [] { return Bodies{Bool(false), Route(1)}; }, 24, true},
      {"Ev_MT_BLL_ROUTE_AddRoute_Ntf", 1412, [] { return Bodies{Route(1)}; }, 20, true},
      {"Ev_MT_BLL_WIFI_GetWorkMode_Rsp", 1417, [] { return Bodies{B<mt::TWifiWorkMode>()}; },
       sizeof(TWifiWorkMode_Api), true},
      {"Ev_MT_BLL_WIFI_ScanResult_Rsp", 1418, [] { return Bodies{B<mt::TWifiScanResultList>()}; },
       sizeof(TWifiScanResultList_Api), true},
      {"Ev_MT_BLL_WIFI_LinkState_Rsp", 1419, [] { return Bodies{B<mt::TWifiCurDetailInfo>()}; },
       sizeof(TWifiCurDetailInfo_Api), true},
      {"Ev_MT_BLL_WIFI_LinkState_Ntf", 1420, [] { return Bodies{B<mt::TWifiCurDetailInfo>()}; },
       sizeof(TWifiCurDetailInfo_Api), true},
      {"Ev_MT_BLL_WIFI_GetModClientProperty_Rsp", 1421, [] { return Bodies{B<mt::TWifiConfiguration>()}; },
       sizeof(TWifiConfiguration_Api), true},
      {"Ev_MT_BLL_WIFI_GetWifiCurConnectedInfo_Rsp", 1422, [] { return Bodies{B<mt::TWifiCurDetailInfo>()}; },
       sizeof(TWifiCurDetailInfo_Api), true},
      {"Ev_MT_BLL_WIFI_GetCurWifiStatisInfo_Rsp", 1423, [] { return Bodies{B<mt::TWifiStatisInfo>()}; },
       sizeof(TWifiStatisInfo_Api), true},
      {"Ev_MT_BLL_MOBILEDATA_LinkState_Ntf", 1424, [] { return Bodies{B<mt::TMobileDataCurDetailInfo>()}; },
       sizeof(TMobileDataCurDetailInfo_Api), true},
      {"Ev_MT_BLL_MOBILEDATA_GetWorkMode_Rsp", 1425, [] { return Bodies{B<mt::TMobileDataWorkMode>()}; }, 4, true},
      {"Ev_MT_BLL_MOBILEDATA_GetDetailInfo_Rsp", 1426, [] { return Bodies{B<mt::TMobileDataCurDetailInfo>()}; },
       sizeof(TMobileDataCurDetailInfo_Api), true},
      {"Ev_MT_BLL_MOBILEDATA_GetCurStatisInfo_Rsp", 1427, [] { return Bodies{B<mt::TMobileDataStatisInfo>()}; },
       sizeof(TMobileDataStatisInfo_Api), true},
      {"Ev_MT_BLL_NET_IPMACConflicted_Ntf", 1431, [=] { return Bodies{any()}; }, 516, false},
      {"Ev_MT_BLL_NET_PingTestResult_Rsp", 1430, [] { return Bodies{B<mt::TPingResult>()}; }, sizeof(TPingResult_Api),
       true},
      {"Ev_MT_BLL_Ethernet_GetIpByDNSInfo_Rsp", 1432, [] { return Bodies{B<mt::TDNSNameToIpResult>()}; },
       sizeof(TDNSNameToIpResult_Api), true},
      {"Ev_MT_BLL_SetSysDataTimeResult_Rsp", 1434, [] { return Bodies{U32(1), B<mt::TMTTime>()}; }, 14, true},
      {"Ev_MT_BLL_GetSysDataTime_Rsp", 1435, [] { return Bodies{U32(1), B<mt::TMTTime>()}; }, 14, true},
      {"Ev_MT_BLL_SetSysDataTime_Ntf", 1433, [] { return Bodies{B<mt::TMTTime>()}; }, sizeof(TMTTime_Api), true},
      {"Ev_MT_BLL_SetNTPSvrParamResult_Rsp", 1436, [] { return Bodies{U32(1), B<mt::TMTNTPInfo>()}; }, 148, true},
      {"Ev_MT_BLL_GetNTPSvrParam_Rsp", 1438, [] { return Bodies{U32(1), B<mt::TMTNTPInfo>()}; }, 148, true},
  };
  return rows;
}

TEST_F(PeripheralsTest, EveryNetworkRowRaisesItsEventWithItsLengthOnlyWithAllItsPayloads) {
  ASSERT_EQ(32u, NetRows().size());
  for (const NetRow& row : NetRows()) {
    SCOPED_TRACE(row.name);
    const Bodies full = row.bodies();
    Send(row.name, full);
    ASSERT_EQ(1u, Observer::Count(row.event));
    const Event e = Observer::Last(row.event);
    EXPECT_EQ(1u, e.session);
    EXPECT_EQ(row.len, e.len1);
    EXPECT_FALSE(e.null1);
    EXPECT_TRUE(e.null2);
    EXPECT_EQ(0u, e.len2);
    // The last payload missing, payload 0 of another type (where it is read).
    Send(row.name, Bodies(full.begin(), full.end() - 1));
    if (row.typed0) {
      Bodies wrong = full;
      wrong[0] = B<mt::TMultiU32>();
      Send(row.name, wrong);
    }
    EXPECT_EQ(1u, Observer::Count(row.event));
  }
}

TEST_F(PeripheralsTest, NetworkPacksItsPiecesAndKeepsTheLastValues) {
  IMtNetwork* net = Obj<IMtNetwork>(emMtCls_Network);
  ASSERT_NE(nullptr, net);
  // Before any answer every kept value is zero.
  TMTTime_Api time;
  memset(&time, 0xAB, sizeof(time));
  net->GetSysDataTime(&time);
  EXPECT_EQ(std::string(sizeof(time), '\0'), std::string(reinterpret_cast<char*>(&time), sizeof(time)));

  auto pppoe = B<mt::TPPPoEState>([](mt::TPPPoEState& s) {
    s.set_pppoe_running(static_cast<mt::EmPPPoELinkState>(1));
    s.set_servername("not carried");
    s.set_localip(0x0100000a);
    s.set_mdnsserver2(0x08080808);
  });
  Send("Ev_MT_BLL_PPPoE_LinkState_Ntf", {pppoe});
  const Event ev1408 = Observer::Last(1408);
  TPPPoEState_Api kept{};
  net->GetPPPoELinkState(&kept);
  EXPECT_EQ(ev1408.data1, std::string(reinterpret_cast<char*>(&kept), sizeof(kept)));
  EXPECT_EQ(0x0100000au, kept.dwLocalIp);
  EXPECT_EQ(0x08080808u, kept.dwDnsServer2);

  // The modified route: the result, the old route, the new route.
  Send("Ev_MT_BLL_ROUTE_ModifyRouteResult_Rsp", {Bool(true), Route(1), Route(11)});
  const Event mod = Observer::Last(1416);
  ASSERT_EQ(44u, mod.data1.size());
  u32 words[11];
  memcpy(words, mod.data1.data(), sizeof(words));
  EXPECT_EQ(1u, words[0]);
  EXPECT_EQ((std::vector<u32>{1, 2, 3, 4, 5}), std::vector<u32>(words + 1, words + 6));
  EXPECT_EQ((std::vector<u32>{11, 12, 13, 14, 15}), std::vector<u32>(words + 6, words + 11));

  // The time answers: the value, then the record; both replace the kept time.
  auto t = [](u32 year) {
    return B<mt::TMTTime>([year](mt::TMTTime& m) {
      m.set_year(year);
      m.set_month(2);
      m.set_second(59);
    });
  };
  Send("Ev_MT_BLL_GetSysDataTime_Rsp", {U32(9), t(2030)});
  Event e = Observer::Last(1435);
  ASSERT_EQ(14u, e.data1.size());
  EXPECT_EQ(9u, e.As1<u32>());
  TMTTime_Api inEvent{};
  memcpy(&inEvent, e.data1.data() + 4, sizeof(inEvent));
  EXPECT_EQ(2030, inEvent.wYear);
  net->GetSysDataTime(&time);
  EXPECT_EQ(2030, time.wYear);
  EXPECT_EQ(59, time.bySecond);
  Send("Ev_MT_BLL_SetSysDataTimeResult_Rsp", {U32(0), t(2031)});
  EXPECT_EQ(1u, Observer::Count(1434));
  net->GetSysDataTime(&time);
  EXPECT_EQ(2031, time.wYear);

  auto ntp = B<mt::TMTNTPInfo>([](mt::TMTNTPInfo& m) {
    m.set_used_ntp(true);
    m.set_domain(std::string(200, 'n'));
    m.set_interval(600);
  });
  Send("Ev_MT_BLL_GetNTPSvrParam_Rsp", {U32(0), ntp});
  TMTNTPInfo_Api keptNtp{};
  net->GetNTPSvrParam(&keptNtp);
  EXPECT_EQ(1, keptNtp.bUsedNtp);
  EXPECT_EQ(std::string(128, 'n'), keptNtp.achDomain);
  EXPECT_EQ(600u, keptNtp.dwInterval);
  EXPECT_EQ(0u, keptNtp.dwReserved);

  // 40 scan results are kept as 32.
  auto scan = B<mt::TWifiScanResultList>([](mt::TWifiScanResultList& l) {
    for (int i = 0; i < 40; i++) l.add_scan_list()->set_ssid("ap" + std::to_string(i));
  });
  Send("Ev_MT_BLL_WIFI_ScanResult_Rsp", {scan});
  auto list = std::make_unique<TWifiScanResultList_Api>();
  net->GetWifiScanResult(list.get());
  EXPECT_EQ(32, list->byScanListNum);
  EXPECT_STREQ("ap31", list->atScanList[31].achSsid);
  EXPECT_EQ(Observer::Last(1418).data1, std::string(reinterpret_cast<char*>(list.get()), sizeof(*list)));

  // The link state is kept from 1419 and 1420, not from 1422.
  auto link = [](const char* ssid) {
    return B<mt::TWifiCurDetailInfo>([ssid](mt::TWifiCurDetailInfo& d) { d.set_ssid(ssid); });
  };
  Send("Ev_MT_BLL_WIFI_LinkState_Ntf", {link("home")});
  Send("Ev_MT_BLL_WIFI_GetWifiCurConnectedInfo_Rsp", {link("elsewhere")});
  EXPECT_EQ(1u, Observer::Count(1422));
  TWifiCurDetailInfo_Api keptLink{};
  net->GetWifiLinkState(&keptLink);
  EXPECT_STREQ("home", keptLink.achSsid);
  Send("Ev_MT_BLL_WIFI_GetCurWifiStatisInfo_Rsp",
       {B<mt::TWifiStatisInfo>([](mt::TWifiStatisInfo& s) { s.set_down_total_bytes(1234); })});
  TWifiStatisInfo_Api statis{};
  net->GetWifiStatisInfo(&statis);
  EXPECT_EQ(1234u, statis.dwDownTotalBytes);

  // The records the object does not carry reach the observer as zero bytes.
  Send("Ev_MT_BLL_PPPoE_GetStatisInfo_Rsp", {U32(0xFFFFFFFF)});
  EXPECT_EQ(std::string(24, '\0'), Observer::Last(1409).data1);
  Send("Ev_MT_BLL_Ethernet_DHCPLeaseInfo_Ntf", {U32(0xFFFFFFFF), U32(0xFFFFFFFF), U32(5)});
  const std::string dhcp = Observer::Last(1405).data1;
  EXPECT_EQ(std::string(36, '\0'), dhcp.substr(0, 36));
  u32 last = 0;
  memcpy(&last, dhcp.data() + 36, 4);
  EXPECT_EQ(5u, last);

  // A missing payload changes no kept value.
  Send("Ev_MT_BLL_GetSysDataTime_Rsp", {U32(9)});
  net->GetSysDataTime(&time);
  EXPECT_EQ(2031, time.wYear);
}

// The observer may read a kept value while the handler that changed it runs.
TEST_F(PeripheralsTest, TheObserverReadsKeptValuesWithoutTheObjectLockHeld) {
  IMtNetwork* net = Obj<IMtNetwork>(emMtCls_Network);
  TPPPoEState_Api inHook{};
  Observer::SetHook([&](const Event& e) {
    if (e.id == 1407) net->GetPPPoELinkState(&inHook);
  });
  Send("Ev_MT_BLL_PPPoE_GetLinkState_Rsp",
       {B<mt::TPPPoEState>([](mt::TPPPoEState& s) { s.set_peerip(42); })});
  Observer::SetHook(nullptr);
  EXPECT_EQ(42u, inHook.dwPeerIp);
}

// ---- The common object ---------------------------------------------------------------------

TEST_F(PeripheralsTest, CommonCommandsSendTheTwentyIdBytesAndNeverLogThePassword) {
  Catch({"Ev_MT_BLL_NetInfo_Ntf", "Ev_MT_BLL_ImportCACert_Cmd", "Ev_MT_BLL_ExportCACert_Req",
         "Ev_MT_BLL_QueryCACertInfo_Req", "Ev_MT_BLL_EnterDynamicPassword_Cmd", "Ev_MT_BLL_GetCACertIDList_Req",
         "Ev_MT_BLL_ExportCACertByID_Req", "Ev_MT_BLL_DeleteCACertByID_Req", "Ev_MT_BLL_CancelStrongAut_Cmd",
         "Ev_MT_BLL_ResumeVeltCaCert_Cmd", "Ev_MT_BLL_GmAndRandomNumSelfTest_Cmd",
         "Ev_MT_BLL_GetGmAndRandomNumSelfTest_Req"});
  LogLines lines;
  TMtSecCerId_Api id{};
  id.byLen = 5;
  for (int i = 0; i < 21; i++) id.abyId[i] = static_cast<u8>(i + 1);
  const std::string twenty(reinterpret_cast<const char*>(id.abyId), 20);
  Got g = Caught("Ev_MT_BLL_QueryCACertInfo_Req", [&] { return VtxMt_QueryCACertInfoReq(id, 1); });
  ASSERT_NE(nullptr, g.Body<mt::TBytes>());
  EXPECT_EQ(twenty, g.Body<mt::TBytes>()->value());
  g = Caught("Ev_MT_BLL_DeleteCACertByID_Req", [&] { return VtxMt_DeleteCACertByIDReq(id, 1); });
  EXPECT_EQ(twenty, g.Body<mt::TBytes>()->value());
  g = Caught("Ev_MT_BLL_ExportCACertByID_Req", [&] { return VtxMt_ExportCACertByIDReq("/tmp/ca.pem", id, 1); });
  ASSERT_EQ((std::vector<std::string>{"mt.TBytes", "mt.TString"}), TypesOf(g));
  EXPECT_EQ(twenty, g.Body<mt::TBytes>(0)->value());
  EXPECT_EQ("/tmp/ca.pem", g.Body<mt::TString>(1)->value());
  g = Caught("Ev_MT_BLL_ImportCACert_Cmd", [] { return VtxMt_ImportCACertCmd("cert-text", 1); });
  EXPECT_EQ("cert-text", g.Body<mt::TString>()->value());
  g = Caught("Ev_MT_BLL_ExportCACert_Req", [] { return VtxMt_ExportCACertReq("/tmp/out", 1); });
  EXPECT_EQ("/tmp/out", g.Body<mt::TString>()->value());
  g = Caught("Ev_MT_BLL_EnterDynamicPassword_Cmd", [] { return VtxMt_EnterDynamicPasswordCmd("Dyn-9931", 1); });
  EXPECT_EQ("Dyn-9931", g.Body<mt::TBytes>()->value());
  TNetUsedInfo_Api net{};
  net.dwIp = 0x0200000a;
  g = Caught("Ev_MT_BLL_NetInfo_Ntf", [&] { return VtxMt_NetInfoNtf(&net, 1); });
  EXPECT_EQ(0x0200000au, g.Body<mt::TNetUsedInfo>()->ip());
  g = Caught("Ev_MT_BLL_CancelStrongAut_Cmd", [] { return VtxMt_CancelStrongAuthCmd(1); });
  EXPECT_EQ(1u, g.Body<mt::TU32>()->value());
  EXPECT_EQ(1u, lines.Count("[CMtCommon::CancelStrongAuthCmd]..."));
  for (const auto& c : std::vector<std::pair<const char*, std::function<u32()>>>{
           {"Ev_MT_BLL_GetCACertIDList_Req", [] { return VtxMt_GetCACertIDListReq(1); }},
           {"Ev_MT_BLL_ResumeVeltCaCert_Cmd", [] { return VtxMt_ResumeVeltCaCertCmd(1); }},
           {"Ev_MT_BLL_GmAndRandomNumSelfTest_Cmd", [] { return VtxMt_GmAndRandomNumSelfTestCmd(1); }},
           {"Ev_MT_BLL_GetGmAndRandomNumSelfTest_Req", [] { return VtxMt_GetGmAndRandomNumSelfTestReq(1); }}}) {
    g = Caught(c.first, c.second);
    EXPECT_TRUE(g.bodies.empty()) << c.first;
  }
  for (const char* l : {"[CMtCommon::ResumeVeltCaCertCmd]...", "[CMtCommon::GmAndRandomNumSelfTestCmd] ... ",
                        "[CMtCommon::GetGmAndRandomNumSelfTestReq] ... "})
    EXPECT_TRUE(lines.Has(l)) << l;
  EXPECT_FALSE(lines.Has("Dyn-9931")) << lines.Text();

  service().Clear();
  EXPECT_EQ(1u, VtxMt_NetInfoNtf(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_ImportCACertCmd(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_ExportCACertReq(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_EnterDynamicPasswordCmd(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_ExportCACertByIDReq(nullptr, id, 1));
  EXPECT_EQ(1u, VtxMt_GetGmAndRandomNumSelfTestResult(nullptr, 1));
  net.emUsedType = 999;
  EXPECT_EQ(10100012u, VtxMt_NetInfoNtf(&net, 1));
  NothingSent("Ev_MT_BLL_NetInfo_Ntf");
  EXPECT_EQ(std::vector<std::string>(), service().Names());
  EXPECT_EQ(1u, VtxMt_GetCACertIDListReq(3));
}

TEST_F(PeripheralsTest, CommonAnswersCutTheirListsAndMapTheImportResult) {
  auto ids = [](int n) {
    return B<mt::TRpMtSecCaIDList>([n](mt::TRpMtSecCaIDList& l) {
      for (int i = 0; i < n; i++) l.add_cacert_id(std::string(i == 0 ? 25 : 20, static_cast<char>('a' + i % 26)));
    });
  };
  Send("Ev_MT_BLL_GetCACertIDList_Rsp", {U32(3), ids(3)});
  ASSERT_EQ(1u, Observer::Count(1466));
  ASSERT_EQ(1u, Observer::Count(1467));
  EXPECT_TRUE(Observer::Last(1467).null1);
  std::vector<Event> all = Observer::All();
  EXPECT_EQ(1466u, all[all.size() - 3].id);  // 1466, 1467, then the marker
  auto list = std::make_unique<TMtCertIDList_Api>();
  ASSERT_EQ(sizeof(*list), Observer::Last(1466).data1.size());
  memcpy(list.get(), Observer::Last(1466).data1.data(), sizeof(*list));
  EXPECT_EQ(3, list->byCount);
  EXPECT_EQ(25, list->atId[0].byLen);
  EXPECT_EQ(std::string(20, 'a'), std::string(reinterpret_cast<char*>(list->atId[0].abyId), 20));
  EXPECT_EQ(0, list->atId[0].abyId[20]);
  EXPECT_EQ(20, list->atId[2].byLen);
  Send("Ev_MT_BLL_GetCACertIDList_Rsp", {U32(100), ids(70)});
  memcpy(list.get(), Observer::Last(1466).data1.data(), sizeof(*list));
  EXPECT_EQ(64, list->byCount);
  // A count below the ids, and one taken as negative.
  Send("Ev_MT_BLL_GetCACertIDList_Rsp", {U32(2), ids(5)});
  memcpy(list.get(), Observer::Last(1466).data1.data(), sizeof(*list));
  EXPECT_EQ(2, list->byCount);
  Send("Ev_MT_BLL_GetCACertIDList_Rsp", {U32(0xFFFFFFFF), ids(5)});
  memcpy(list.get(), Observer::Last(1466).data1.data(), sizeof(*list));
  EXPECT_EQ(0, list->byCount);

  const std::vector<std::pair<s32, s32>> imports = {{0, 0}, {0x8010048, 2}, {5, 1}};
  for (const auto& i : imports) {
    Send("Ev_MT_BLL_ImportSecCert_Ntf", {S32(3), S32(i.first)});
    EXPECT_EQ(3, Observer::Last(1471).As1<s32>());
    EXPECT_EQ(i.second, Observer::Last(1471).As2<s32>()) << i.first;
    EXPECT_EQ(4u, Observer::Last(1471).len2);
  }
  EXPECT_EQ(3u, Observer::Count(1471));
  Send("Ev_MT_BLL_ImportSecCert_Ntf", {S32(3), U32(0)});
  EXPECT_EQ(3u, Observer::Count(1471));

  Send("Ev_MT_BLL_CancelAuth_Ntf", {Bool(true), U32(4)});
  EXPECT_EQ(1, Observer::Last(1470).As1<BOOL32>());
  EXPECT_EQ(4u, Observer::Last(1470).As2<u32>());
  Send("Ev_MT_BLL_CancelAuth_Ntf", {U32(1), U32(4)});
  EXPECT_EQ(1u, Observer::Count(1470));

  for (const char* name : {"Ev_MT_BLL_ExportAllCACert_Rsp", "Ev_MT_BLL_ExportCACert_Rsp"}) Send(name, {Bool(true)});
  EXPECT_EQ(2u, Observer::Count(1458));
  Send("Ev_MT_BLL_ExportCACertByID_Rsp", {Bool(false)});
  EXPECT_EQ(0, Observer::Last(1465).As1<BOOL32>());
  Send("Ev_MT_BLL_DeleteCACertByID_Rsp", {Bool(true)});
  EXPECT_EQ(1, Observer::Last(1464).As1<BOOL32>());
  Send("Ev_MT_BLL_VerifyDynamicPwdRes_Ntf", {Bool(true), Bool(false)});
  const auto ret = Observer::Last(1460).As1<TMTSecDynPwdCerRet_Api>();
  EXPECT_EQ(1, ret.nLocal);
  EXPECT_EQ(0, ret.nResult);
  Send("Ev_MT_BLL_PeerNeedDynPwd_Cmd", {});
  EXPECT_EQ(1u, Observer::Count(1462));
  Send("Ev_MT_BLL_SysHint_Ntf", {B<mt::TSysHint>([](mt::TSysHint& h) { h.set_extra_param(std::string(80, 'x')); })});
  EXPECT_STREQ(std::string(64, 'x').c_str(), Observer::Last(1403).As1<TSysHint_Api>().achExtraParam);
}

TEST_F(PeripheralsTest, SelfTestKeepsEightResultsAndDumpsRedacted) {
  // A payload with a field this build does not know: its content never shows.
  mt::TGmAndRandomNumTest test;
  for (int i = 0; i < 10; i++) {
    mt::TGmTestResult* r = test.add_gmtest_result();
    r->set_errorcode(100 + i);
  }
  test.set_randomnumtestresult(-3);
  std::string bytes = test.SerializeAsString();
  bytes += std::string("\xca\x06\x0bSecret-4711", 14);  // field 105, length 11
  auto withUnknown = std::make_shared<mt::TGmAndRandomNumTest>();
  ASSERT_TRUE(withUnknown->ParseFromString(bytes));
  LogLines lines;
  Send("Ev_MT_BLL_GmAndRandomNumSelfTest_Ntf", {withUnknown});
  ASSERT_EQ(1u, Observer::Count(1472));
  const auto rec = Observer::Last(1472).As1<TGmAndRandomNumTest_Api>();
  EXPECT_EQ(8u, rec.dwCount);
  EXPECT_EQ(107, rec.atResult[7].nErrorCode);
  EXPECT_EQ(0, rec.atResult[8].nErrorCode);
  EXPECT_EQ(-3, rec.nRandomNumTestResult);
  TGmAndRandomNumTest_Api copy{};
  EXPECT_EQ(0u, VtxMt_GetGmAndRandomNumSelfTestResult(&copy, 1));
  EXPECT_EQ(0, memcmp(&copy, &rec, sizeof(copy)));
  ASSERT_TRUE(lines.Wait("[CMtCommon::OnGmAndRandomNumSelfTestNtf] GmAndRandomNumTest ="));
  EXPECT_TRUE(lines.Has("105: <unknown>")) << lines.Text();
  EXPECT_FALSE(lines.Has("Secret-4711")) << lines.Text();
  Send("Ev_MT_BLL_GetGmAndRandomNumSelfTest_Rsp", {B<mt::TGmAndRandomNumTest>()});
  EXPECT_EQ(1u, Observer::Count(1473));
  EXPECT_EQ(0u, Observer::Last(1473).As1<TGmAndRandomNumTest_Api>().dwCount);
  Send("Ev_MT_BLL_GetGmAndRandomNumSelfTest_Rsp", {U32(1)});
  EXPECT_EQ(1u, Observer::Count(1473));
}

TEST_F(PeripheralsTest, CertificateDetailsAreDumpedRedacted) {
  // Debug lines pass the log stack's module filter: the stack, without its
  // file writer (its output stays off).
  if (!LogStackIsInited()) {
    TLogStackInitParam init;
    init.dwRemote = 1;
    ASSERT_TRUE(LogStackInit(init));
  }
  lcdbgon(MT_API_LOG_TAG);
  mt::TMtSecCertInfo info;
  info.set_serial_number("00:11");
  info.set_finger_print(std::string(20, '\x5a'));
  info.mutable_subject_info()->set_common_name("desk.example");
  std::string bytes = info.SerializeAsString() + std::string("\xca\x06\x06Pw-771", 9);
  auto withUnknown = std::make_shared<mt::TMtSecCertInfo>();
  ASSERT_TRUE(withUnknown->ParseFromString(bytes));
  LogLines lines;
  Send("Ev_MT_BLL_QueryCACertInfo_Rsp", {withUnknown});
  ASSERT_EQ(1u, Observer::Count(1459));
  auto rec = std::make_unique<TMtSecCertInfo_Api>();
  ASSERT_EQ(sizeof(*rec), Observer::Last(1459).data1.size());
  memcpy(rec.get(), Observer::Last(1459).data1.data(), sizeof(*rec));
  EXPECT_STREQ("00:11", rec->achSerialNumber);
  EXPECT_STREQ("desk.example", rec->tSubjectInfo.achCommonName);
  EXPECT_EQ(20, rec->tFingerPrint.byLen);
  ASSERT_TRUE(lines.Wait(" SecCertInfo  "));
  EXPECT_TRUE(lines.Has("finger_print: <20 bytes>")) << lines.Text();
  EXPECT_TRUE(lines.Has("105: <unknown>"));
  EXPECT_FALSE(lines.Has("ZZZZ"));
  EXPECT_FALSE(lines.Has("Pw-771"));
  lcdbgoff(MT_API_LOG_TAG);
}

// ---- The user accounts ---------------------------------------------------------------------

std::shared_ptr<google::protobuf::Message> Users(const std::vector<std::pair<u32, std::string>>& users) {
  return B<mt::TMultiUserFullInfo>([users](mt::TMultiUserFullInfo& m) {
    for (const auto& u : users) {
      mt::TUserFullInfo* i = m.add_multi_user_info();
      i->set_guid(u.first);
      i->set_user_name(u.second);
      i->set_password("Pw-of-" + u.second);
      i->set_mtc_type(mt::emMtcT);
    }
  });
}

TEST_F(PeripheralsTest, AccountListFollowsTheNotificationsAndKeepsNoPassword) {
  IMtUser* user = Obj<IMtUser>(emMtCls_User);
  ASSERT_NE(nullptr, user);
  EXPECT_EQ(0u, user->GetUserCount());
  Send("Ev_MT_BLL_MTCSUser_Rsp", {Users({{7, "g"}, {3, "c"}, {5, "e"}})});
  EXPECT_EQ(3u, Observer::Last(1033).As1<u32>());
  EXPECT_EQ(3u, user->GetUserCount());
  TUserFullInfo_Api u{};
  const u32 order[] = {3, 5, 7};
  for (u32 i = 0; i < 3; i++) {
    ASSERT_EQ(0u, user->GetUserByIndex(i, &u));
    EXPECT_EQ(order[i], u.dwGuid);
    EXPECT_EQ(std::string(sizeof(u.achPassword), '\0'), std::string(u.achPassword, sizeof(u.achPassword)));
  }
  memset(&u, 0x11, sizeof(u));
  const TUserFullInfo_Api untouched = u;
  EXPECT_EQ(1u, user->GetUserByIndex(3, &u));
  EXPECT_EQ(1u, user->GetUserById(4, &u));
  EXPECT_EQ(0, memcmp(&u, &untouched, sizeof(u)));

  // An added id that exists keeps its record; the event still counts it.
  Send("Ev_MT_BLL_MTCAddUser_Ntf", {Users({{5, "renamed"}, {9, "i"}})});
  EXPECT_EQ(2u, Observer::Last(1028).As1<u32>());
  ASSERT_EQ(0u, user->GetUserById(5, &u));
  EXPECT_STREQ("e", u.achUserName);
  EXPECT_EQ(4u, user->GetUserCount());
  // Modify: known ids change, unknown ones are not added.
  Send("Ev_MT_BLL_MTCMUser_Ntf", {Users({{5, "new-e"}, {42, "nobody"}})});
  ASSERT_EQ(0u, user->GetUserById(5, &u));
  EXPECT_STREQ("new-e", u.achUserName);
  EXPECT_EQ(1u, user->GetUserById(42, &u));
  EXPECT_EQ(4u, user->GetUserCount());
  // Delete: the present ids go, the others are ignored.
  Send("Ev_MT_BLL_MTCDUser_Ntf", {Users({{3, ""}, {77, ""}})});
  EXPECT_EQ(2u, Observer::Last(1032).As1<u32>());
  EXPECT_EQ(3u, user->GetUserCount());
  EXPECT_EQ(1u, user->GetUserById(3, &u));
  // A body of another type changes nothing and raises nothing.
  Send("Ev_MT_BLL_MTCSUser_Rsp", {U32(1)});
  EXPECT_EQ(1u, Observer::Count(1033));
  EXPECT_EQ(3u, user->GetUserCount());

  // The answers count the entries whose result is not 0.
  auto results = B<mt::TMultiUserReqResult>([](mt::TMultiUserReqResult& r) {
    for (u32 v : {0u, 5u, 0u}) r.add_multi_user_req_result()->set_user_req_result(v);
  });
  for (const auto& a : std::vector<std::pair<const char*, u32>>{
           {"Ev_MT_BLL_MTCAddUser_Rsp", 1027}, {"Ev_MT_BLL_MTCMUser_Rsp", 1029}, {"Ev_MT_BLL_MTCDUser_Rsp", 1031}}) {
    Send(a.first, {results});
    EXPECT_EQ(1u, Observer::Last(a.second).As1<u32>()) << a.first;
  }
  EXPECT_EQ(3u, user->GetUserCount());

  // The signed-out account reaches the observer without its password.
  auto out = B<mt::TUserFullInfo>([](mt::TUserFullInfo& i) {
    i.set_guid(9);
    i.set_user_name("i");
    i.set_password("Pw-of-i");
  });
  Send("Ev_MT_BLL_MTCLogOut_Ntf", {out});
  const Event e = Observer::Last(1034);
  ASSERT_EQ(sizeof(TUserFullInfo_Api), e.len1);
  const auto rec = e.As1<TUserFullInfo_Api>();
  EXPECT_EQ(9u, rec.dwGuid);
  EXPECT_STREQ("i", rec.achUserName);
  EXPECT_EQ(std::string::npos, e.data1.find("Pw-of-i"));
}

TEST_F(PeripheralsTest, AccountRequestsCutToThirtyTwoAndSendTheDigest) {
  Catch({"Ev_MT_BLL_MTCLogin_Req", "Ev_MT_BLL_MTCLogOut_Cmd", "Ev_MT_BLL_MTCAddUser_Req", "Ev_MT_BLL_MTCMUser_Req",
         "Ev_MT_BLL_MTCDUser_Req", "Ev_MT_BLL_MTCSUser_Req"});
  IMtUser* user = Obj<IMtUser>(emMtCls_User);
  ASSERT_NE(nullptr, user);
  LogLines lines;
  auto users = std::make_unique<TMultiUserFullInfo_Api>();
  users->wMultiUserInfoNum = 40;
  for (int i = 0; i < 32; i++) {
    users->atMultiUserInfo[i].dwGuid = static_cast<u32>(i);
    users->atMultiUserInfo[i].emMtcType = mt::emMtcT;
    snprintf(users->atMultiUserInfo[i].achUserName, sizeof(users->atMultiUserInfo[i].achUserName), "u%d", i);
    snprintf(users->atMultiUserInfo[i].achPassword, sizeof(users->atMultiUserInfo[i].achPassword), "%s", "Pw-123");
  }
  Got g = Caught("Ev_MT_BLL_MTCAddUser_Req", [&] { return user->AddUserReq(users.get()); });
  ASSERT_NE(nullptr, g.Body<mt::TMultiUserFullInfo>());
  ASSERT_EQ(32, g.Body<mt::TMultiUserFullInfo>()->multi_user_info_size());
  // The password travels as its lower-case MD5.
  EXPECT_EQ("42cc9af73e28c17d1d9267d19c48a94e", g.Body<mt::TMultiUserFullInfo>()->multi_user_info(0).password());
  EXPECT_EQ(32u, lines.Count("[CMtUser::AddUserReq] dwIdx="));
  EXPECT_TRUE(lines.Has("[CMtUser::AddUserReq] dwIdx=31, achUserName=u31"));
  g = Caught("Ev_MT_BLL_MTCMUser_Req", [&] { return user->ModifyUserReq(users.get()); });
  EXPECT_EQ(32, g.Body<mt::TMultiUserFullInfo>()->multi_user_info_size());

  const u32 ids[] = {4, 9};
  g = Caught("Ev_MT_BLL_MTCDUser_Req", [&] { return user->DeleteUserReq(ids, 2); });
  ASSERT_NE(nullptr, g.Body<mt::TMultiU32>());
  EXPECT_EQ(2, g.Body<mt::TMultiU32>()->values_size());
  EXPECT_EQ(4u, g.Body<mt::TMultiU32>()->values(0));
  EXPECT_EQ(9u, g.Body<mt::TMultiU32>()->values(1));
  EXPECT_EQ(2u, lines.Count("[CMtUser::DeleteUserReq] Id="));
  g = Caught("Ev_MT_BLL_MTCLogin_Req", [&] { return user->MTCLoginReq("bob", "Pw-bob", mt::emPcdvT); });
  EXPECT_EQ("bob", g.Body<mt::TUserFullInfo>()->user_name());
  EXPECT_EQ("Pw-bob", g.Body<mt::TUserFullInfo>()->password());
  EXPECT_EQ(mt::emPcdvT, g.Body<mt::TUserFullInfo>()->mtc_type());
  g = Caught("Ev_MT_BLL_MTCLogOut_Cmd", [&] { return user->MTCLogOutCmd(6); });
  EXPECT_EQ(6u, g.Body<mt::TU32>()->value());
  g = Caught("Ev_MT_BLL_MTCSUser_Req", [&] { return user->SearchUserReq(); });
  EXPECT_TRUE(g.bodies.empty());
  EXPECT_FALSE(lines.Has("Pw-")) << lines.Text();

  service().Clear();
  EXPECT_EQ(10100012u, user->MTCLoginReq("bob", "x", 7));
  EXPECT_EQ(1u, user->MTCLoginReq(nullptr, "x", 1));
  EXPECT_EQ(1u, user->AddUserReq(nullptr));
  EXPECT_EQ(1u, user->ModifyUserReq(nullptr));
  EXPECT_EQ(1u, user->DeleteUserReq(nullptr, 2));
  NothingSent("Ev_MT_BLL_MTCLogin_Req");
  EXPECT_EQ(std::vector<std::string>(), service().Names());
}

}  // namespace
}  // namespace apitest
