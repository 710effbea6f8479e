// The diagnose module (slot 6) on a real bus: every request gets an answer,
// an error answer when its data is missing; the server list and the
// port-usage report from the data share and the role table.
#include "handler_test_util.h"
#include "mtport/mtport.h"
#include "mtsrvdiaghandler.h"
#include "mtsrvdiagreport.h"
#include "port.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace srvtest {
namespace {

const char kRunTimeRsp[] = "Ev_MT_BLL_DiagnoseGetMTRunTime_Rsp";
const char kTerInfoRsp[] = "Ev_MT_BLL_DiagnoseGetTerInfo_Rsp";
const char kCodecRsp[] = "Ev_MT_BLL_CodecGetStatistic_Rsp";
const char kSrvRsp[] = "Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Rsp";
const char kPortRsp[] = "Ev_MT_BLL_DiagnoseGetPortInfo_Rsp";

// The service is already running when a test stores its first record, so these tests hold only as
// long as the handlers read the data share on each request and do not keep a copy from start-up.
class DiagnoseTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    StartService();
  }
  // Asks as the client and returns the one answer.
  Got Ask(const std::string& req, const std::string& rsp) {
    // Wait and Named look at what the client has collected so far. Without this Clear, the answer
    // to an earlier Ask of the same name would end the Wait at once and push the count to two.
    client().Clear();
    EXPECT_EQ(0u, client().Post(*Msg(req)));
    EXPECT_TRUE(client().Wait(rsp)) << rsp;
    // Wait is content with the first answer. The count is taken after Settle so that a second
    // answer to the same request, arriving a little later, is still noticed.
    Settle();
    std::vector<Got> got = client().Named(rsp);
    EXPECT_EQ(1u, got.size()) << rsp;
    // With no answer there is no element 0 to read. The empty Got lets the caller's own body check
    // fail instead.
    return got.empty() ? Got() : got[0];
  }
};

TEST_F(DiagnoseTest, RunTimeAndTerminalInformation) {
  Got rt = Ask("Ev_MT_BLL_DiagnoseGetMTRunTime_Req", kRunTimeRsp);
  ASSERT_NE(nullptr, rt.Body<mt::TU32>());
  // An unset protobuf number also reads as 0, so the presence check is what shows that the handler
  // really filled in the run time.
  EXPECT_TRUE(rt.Body<mt::TU32>()->has_value());
  EXPECT_EQ(0u, rt.Body<mt::TU32>()->value());

  // Missing: the empty record, not an error.
  Got empty = Ask("Ev_MT_BLL_DiagnoseGetTerInfo_Req", kTerInfoRsp);
  ASSERT_NE(nullptr, empty.Body<mt::TTerminalInfo>());
  // A serialized size of 0 means that no field is set at all, so this one check covers the whole
  // record.
  EXPECT_EQ(0, empty.Body<mt::TTerminalInfo>()->ByteSizeLong());

  mt::TTerminalInfo info;
  info.set_software_ver("5.2.0");
  info.set_serial_num("SN-1");
  Store("emMt_Rt_TerlInfo", info);
  Got full = Ask("Ev_MT_BLL_DiagnoseGetTerInfo_Req", kTerInfoRsp);
  ASSERT_NE(nullptr, full.Body<mt::TTerminalInfo>());
  // Comparing the serialized bytes covers each field, including ones added to the record later.
  EXPECT_EQ(info.SerializeAsString(), full.Body<mt::TTerminalInfo>()->SerializeAsString());
}

TEST_F(DiagnoseTest, CodecStatisticsOrAnErrorAnswer) {
  LogLines log;
  Got err = Ask("Ev_MT_BLL_CodecGetStatistic_Req", kCodecRsp);
  u32 code = 0;
  EXPECT_TRUE(err.IsErr(&code));
  EXPECT_EQ(MT_SRV_ERR_NO_DATA, code);
  EXPECT_TRUE(log.Has("[CMtServiceDiagnoseHandler::GetCodecStatisReq]Get codec info failed!"));

  mt::TCodecStatistic stat;
  // The two decoder entries get different bit rates, 64 and 32, so that they can be told apart
  // when the channel's format is merged in below.
  stat.add_main_aud_dec_static()->set_dec_bitrate(64);
  stat.add_main_aud_dec_static()->set_dec_bitrate(32);
  Store("emMt_Rt_CodecStatistic", stat);
  // No receive-audio channel: the stored statistics as they are.
  Got plain = Ask("Ev_MT_BLL_CodecGetStatistic_Req", kCodecRsp);
  ASSERT_NE(nullptr, plain.Body<mt::TCodecStatistic>());
  EXPECT_EQ(stat.SerializeAsString(), plain.Body<mt::TCodecStatistic>()->SerializeAsString());

  {
    // These fields are shared with the peer callbacks, hence the lock. The block ends before Ask,
    // so the lock is not held while the service works on the request.
    std::lock_guard<std::mutex> g(Peer().mu);
    Peer().hasRecvAud = TRUE;
    Peer().recvAudFormat = mt::emAOpus;
  }
  Got chan = Ask("Ev_MT_BLL_CodecGetStatistic_Req", kCodecRsp);
  const mt::TCodecStatistic* got = chan.Body<mt::TCodecStatistic>();
  ASSERT_NE(nullptr, got);
  // This must be an assertion that stops the test, because the next lines index entries 0 and 1.
  ASSERT_EQ(2, got->main_aud_dec_static_size());
  EXPECT_EQ(mt::emAOpus, got->main_aud_dec_static(0).audchan_dec_type());
  // The channel's format goes into the first decoder entry alone. The second keeps its stored rate
  // of 32 and has no type field, not even a default one.
  EXPECT_FALSE(got->main_aud_dec_static(1).has_audchan_dec_type());
  EXPECT_EQ(32u, got->main_aud_dec_static(1).dec_bitrate());
}

TEST_F(DiagnoseTest, ServerListNeedsBothTables) {
  LogLines log;
  // The state table is looked up before the tactics table. With nothing stored the request ends at
  // the first lookup; once the states are there, the same request gets as far as the second, and
  // the log line tells which one ended it.
  Got noState = Ask("Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Req", kSrvRsp);
  EXPECT_TRUE(noState.IsErr());
  EXPECT_TRUE(log.Has("[CMtServiceDiagnoseHandler::GetMTSrvInfo]Get Srv State failed!"));
  mt::TMtSvrStateTable states;
  states.add_state_items()->set_svr_type(mt::emAPS);
  Store("emMt_Rt_SvrLoginStatus", states);
  Got noTactic = Ask("Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Req", kSrvRsp);
  EXPECT_TRUE(noTactic.IsErr());
  EXPECT_TRUE(log.Has("[CMtServiceDiagnoseHandler::GetMTSrvInfo]Get Srv Tactic failed!"));
}

// The returned entry belongs to the table and is valid only while the table lives.
mt::TMtSvrState* State(mt::TMtSvrStateTable* t, mt::EmServerType type, mt::EmServerState st) {
  mt::TMtSvrState* s = t->add_state_items();
  s->set_svr_type(type);
  s->set_svr_state(st);
  return s;
}

void Use(mt::TMtLoginTacticsTable* t, mt::EmServerType type, bool use) {
  mt::TMtLoginTactic* x = t->add_tactic_items();
  x->set_svr_type(type);
  x->set_use_or_not(use);
}

// The answer has a fixed order and length whatever is stored. Each row joins three sources by
// server type: the tactics table says whether the server is used, the state table gives its state,
// and a separate key per server gives the address. The stored tables leave gaps on purpose, so
// that each source is missing for some row.
TEST_F(DiagnoseTest, ServerListHoldsTheTenServersWithTheirStateAndAddress) {
  mt::TMtSvrStateTable states;
  State(&states, mt::emAPS, mt::emLogin_Succ);
  State(&states, mt::emXNU, mt::emLogging_In);
  State(&states, mt::emStdH323, mt::emLogin_Succ);
  State(&states, mt::emSUS, mt::emLogin_Succ);   // not in use
  State(&states, mt::emNTS, mt::emLogin_Err);    // in use, failed
  State(&states, mt::emSIP, mt::emDisconnected); // in use, key unreadable
  Store("emMt_Rt_SvrLoginStatus", states);
  mt::TMtLoginTacticsTable tactics;
  // emNMS gets a tactic but no state entry, so its row is used and falls back to emLogin_Err. NTP,
  // VOD and the platform API are in neither table and show the defaults for both.
  for (mt::EmServerType t : {mt::emAPS, mt::emXNU, mt::emStdH323, mt::emNTS, mt::emSIP,
                             mt::emNMS}) {
    Use(&tactics, t, true);
  }
  // SUS has a successful login and a full address in the store. Its row must still come out as
  // emLogin_Err with no address, which shows that the tactic is decisive over the other two
  // sources.
  Use(&tactics, mt::emSUS, false);
  Store("emMt_Cfg_SvrLoginTactics", tactics);
  mt::TBOOL32 std323;
  std323.set_value(true);
  Store("emMt_Rt_IsH323StackStand", std323);
  mt::TMtAPSSvrAddr aps;
  aps.set_domain("aps.example");
  // The addresses in this test have the same bytes in either order, here 0A 00 00 0A, so the
  // comparisons below do not depend on byte order.
  aps.set_aps_login_ip(0x0A00000Au);
  Store("emMt_Rt_CurAPS", aps);
  mt::TMtXMPPInfo xnu;
  xnu.set_domain("xnu.example");
  xnu.set_ip(0x0B00000Bu);
  // The password sits in the same record as the address, so a handler that logged the whole record
  // would leak it. The log check after the loop looks for this text.
  xnu.set_password("xnu-secret-word");
  Store("emMt_Rt_XNU", xnu);
  mt::TMtCSUAddr csu;
  csu.set_domain("csu.example");
  csu.set_ip(0x0C00000Cu);
  Store("emMt_Cfg_CSU", csu);
  mt::TMtSUSAddr sus;
  sus.set_domain("sus.example");
  sus.set_ip(0x0D00000Du);
  Store("emMt_Cfg_SUS", sus);

  LogLines log;
  Got g = Ask("Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Req", kSrvRsp);
  const mt::TMTSrvInfoList* list = g.Body<mt::TMTSrvInfoList>();
  ASSERT_NE(nullptr, list);
  // The loop below reads list(0) to list(9), so a shorter list has to stop the test here.
  ASSERT_EQ(10, list->list_size());
  struct Want {
    const char* name;
    mt::EmServerType type;
    mt::EmServerState state;
    bool used;
    const char* domain;
    u32 ip;
  };
  const Want want[10] = {
      {"XAP", mt::emAPS, mt::emLogin_Succ, true, "aps.example", 0x0A00000Au},
      {"XNU", mt::emXNU, mt::emLogging_In, true, "xnu.example", 0x0B00000Bu},
      {"CSU", mt::emStdH323, mt::emLogin_Succ, true, "csu.example", 0x0C00000Cu},
      {"SUS", mt::emSUS, mt::emLogin_Err, false, "", 0},       // not in use: no address
      {"NMS", mt::emNMS, mt::emLogin_Err, true, "", 0},        // no state entry
      {"NTS", mt::emNTS, mt::emLogin_Err, true, "", 0},
      {"NTP", mt::emNTP, mt::emLogin_Err, false, "", 0},       // no tactic
      {"VOD", mt::emVOD, mt::emLogin_Err, false, "", 0},
      {"PlatformApi", mt::emStPlatform, mt::emLogin_Err, false, "", 0},
      {"Sip", mt::emSIP, mt::emDisconnected, true, "", 0},     // state kept, address missing
  };
  for (int i = 0; i < 10; i++) {
    const mt::TMTSrvInfo& s = list->list(i);
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(want[i].name, s.name());
    EXPECT_EQ(want[i].type, s.srvtype());
    EXPECT_EQ(want[i].state, s.state());
    EXPECT_EQ(want[i].used, s.used());
    EXPECT_EQ(want[i].domain, s.domain());
    EXPECT_EQ(want[i].ip, s.ip());
  }
  // No SIP address was stored. The failed lookup is logged, but the row is still sent, with its
  // state emDisconnected and an empty address.
  EXPECT_TRUE(log.Has("[CMtServiceDiagnoseHandler::GetSipAddr]Get 5 Addr failed!"));
  EXPECT_FALSE(log.Has("xnu-secret-word"));

  // With the H.323 stack non-standard, the third entry is of type 6.
  std323.set_value(false);
  Store("emMt_Rt_IsH323StackStand", std323);
  Got g2 = Ask("Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Req", kSrvRsp);
  ASSERT_NE(nullptr, g2.Body<mt::TMTSrvInfoList>());
  const mt::TMTSrvInfo& third = g2.Body<mt::TMTSrvInfoList>()->list(2);
  EXPECT_EQ(mt::emNonH323, third.srvtype());
  // The state table still holds emStdH323 as logged in. Since the entry is now looked up as
  // emNonH323, that success must not show through.
  EXPECT_EQ(mt::emLogin_Err, third.state());  // no tactic for emNonH323
}

TEST_F(DiagnoseTest, TestCommandsCarryWhetherTheTerminalIsIdle) {
  // Subscribing has to come before the first post, or the forwarded command could pass before the
  // client listens.
  client().Subscribe({"Ev_MT_DiagnoseLoopBackTest_Cmd", "Ev_MT_CodecRibbonTest_Cmd"});
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_DiagnoseLoopBackTest_Cmd")));
  mt::TMtCallLinkSate call;
  call.set_call_state(mt::emCallConnected);
  // This Wait must stand before the Store. Otherwise the call record could be in place before the
  // first command is handled, and both commands would carry false.
  ASSERT_TRUE(client().Wait("Ev_MT_DiagnoseLoopBackTest_Cmd"));
  Store("emMt_Rt_CallInfo", call);
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_DiagnoseLoopBackTest_Cmd")));
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_CodecRibbonTest_Cmd")));
  // Nothing was cleared, so the first command still counts and the second arrival is awaited as
  // number 2. The results are then read in order of arrival: idle gives true, connected gives
  // false.
  ASSERT_TRUE(client().Wait("Ev_MT_DiagnoseLoopBackTest_Cmd", 2));
  ASSERT_TRUE(client().Wait("Ev_MT_CodecRibbonTest_Cmd"));
  std::vector<Got> loop = client().Named("Ev_MT_DiagnoseLoopBackTest_Cmd");
  EXPECT_TRUE(loop[0].Body<mt::TBOOL32>()->value());
  EXPECT_FALSE(loop[1].Body<mt::TBOOL32>()->value());
  EXPECT_FALSE(client().Named("Ev_MT_CodecRibbonTest_Cmd")[0].Body<mt::TBOOL32>()->value());
}

// ---- Port-usage report ---------------------------------------------------------------------

struct Port {
  u32 port;
  std::string name;
  bool operator==(const Port& o) const { return port == o.port && name == o.name; }
};
// GoogleTest prints the elements of a failed vector comparison with this operator. A port without
// a name shows as "20010/".
std::ostream& operator<<(std::ostream& os, const Port& p) { return os << p.port << "/" << p.name; }

// The order of the lists is kept, because the tests check the sequence in the report as well as
// its content.
std::vector<u32> Types(const mt::TMTTotalUsedPort& r) {
  std::vector<u32> v;
  for (const auto& l : r.list()) v.push_back(l.type());
  return v;
}
// Collects the ports from all lists of the given type. A missing list and an empty one both give
// an empty vector; Types tells the two apart.
std::vector<Port> Ports(const mt::TMTTotalUsedPort& r, mt::EmPortType type) {
  std::vector<Port> v;
  for (const auto& l : r.list()) {
    if (l.type() != type) continue;
    for (const auto& p : l.list()) v.push_back({p.port(), p.name()});
  }
  return v;
}
// An unset name reads as an empty string, so these match report entries that carry no name.
std::vector<Port> Unnamed(std::initializer_list<u32> ports) {
  std::vector<Port> v;
  for (u32 p : ports) v.push_back({p, ""});
  return v;
}

class PortReportTest : public DiagnoseTest {
 protected:
  void SetUp() override {
    DiagnoseTest::SetUp();
    // The role table takes its ports from these two starts, and the expected values below are
    // offsets from them: 20010 is 20000 + 10, 30014 is 30000 + 14. Setting them for each test also
    // undoes the high starts that another test uses.
    mtPortGetPort(FALSE, 20000, 30000);
  }
  // Returns a copy, because the message is held by the local answer. The check is an EXPECT since
  // an ASSERT cannot be used in a function that returns a value.
  mt::TMTTotalUsedPort Report() {
    Got g = Ask("Ev_MT_BLL_DiagnoseGetPortInfo_Req", kPortRsp);
    const mt::TMTTotalUsedPort* r = g.Body<mt::TMTTotalUsedPort>();
    EXPECT_NE(nullptr, r);
    return r != nullptr ? *r : mt::TMTTotalUsedPort();
  }
  static mt::TU16 U16(u32 v) {
    mt::TU16 t;
    t.set_value(v);
    return t;
  }
};

TEST_F(PortReportTest, EmptyStoreTakesTheRoleTable) {
  mt::TMTTotalUsedPort r = Report();
  // The types of the service-owned lists, 1 and 2, are absent because nothing is stored for them;
  // an empty list is not sent in their place.
  EXPECT_EQ((std::vector<u32>{4, 5, 6, 7, 8, 9, 12, 11, 0, 10}), Types(r));
  EXPECT_EQ(Unnamed({20010}), Ports(r, mt::emH323CallingPort));
  EXPECT_EQ(Unnamed({20000}), Ports(r, mt::emH323TcpBasePort));
  EXPECT_EQ(Unnamed({20009}), Ports(r, mt::emH323TcpEndPort));
  EXPECT_EQ(Unnamed({30014}), Ports(r, mt::emH323pxyBasePort));
  EXPECT_EQ(Unnamed({30054}), Ports(r, mt::emH323pxyEndPort));
  EXPECT_EQ(Unnamed({30007}), Ports(r, mt::emSipBfcpPort));
  EXPECT_EQ(Unnamed({5060}), Ports(r, mt::emSipCallingPort));
  EXPECT_EQ(Unnamed({20009}), Ports(r, mt::emGKPort));  // the calling port minus one
  EXPECT_EQ(Unnamed({60001}), Ports(r, mt::emMTCPort));
  EXPECT_EQ(Unnamed({30000, 30001, 30002, 30003, 30004, 30005, 30006, 30007, 30008, 30009, 30010,
                     30011, 30012, 30013}),
            Ports(r, mt::emConfChanPort));
  // With RTP on one port the send roles are left out.
  mt::TBOOL32 same;
  // The list shrinks from 14 ports to the 8 from 30000 to 30007.
  same.set_value(true);
  Store("emMt_Cfg_TRtpSamePort", same);
  EXPECT_EQ(Unnamed({30000, 30001, 30002, 30003, 30004, 30005, 30006, 30007}),
            Ports(Report(), mt::emConfChanPort));
}

TEST_F(PortReportTest, RandomPortModeTakesTheConfiguration) {
  mt::TMTPortCfg cfg;
  cfg.set_is_used(true);
  // The value is 65536 + 12000 = 77536; its low 16 bits are 12000. The end port of 12020 below is
  // then 20 above the cut base.
  cfg.set_tcp_base_port(0x10000u + 12000u);  // cut to 16 bits
  cfg.set_udp_base_port(14000);
  Store("emMt_Cfg_Port", cfg);
  LogLines log;
  mt::TMTTotalUsedPort r = Report();
  EXPECT_EQ(Unnamed({0}), Ports(r, mt::emH323CallingPort));
  // With a calling port of 0 the "minus one" rule is not applied, so the port stays 0 and does not
  // wrap round to a huge number.
  EXPECT_EQ(Unnamed({0}), Ports(r, mt::emGKPort));
  EXPECT_EQ(Unnamed({12000}), Ports(r, mt::emH323TcpBasePort));
  EXPECT_EQ(Unnamed({12020}), Ports(r, mt::emH323TcpEndPort));
  EXPECT_EQ(Unnamed({0}), Ports(r, mt::emH323pxyBasePort));
  EXPECT_EQ(Unnamed({0}), Ports(r, mt::emH323pxyEndPort));
  EXPECT_EQ(Unnamed({0}), Ports(r, mt::emSipBfcpPort));
  // In this mode the channel ports are a range, given as two named entries: the configured base
  // and 65535, the highest 16-bit port.
  EXPECT_EQ((std::vector<Port>{{14000, "udp_base_port"}, {65535, "udp_end_port"}}),
            Ports(r, mt::emConfChanPort));
  EXPECT_TRUE(log.Has("[CMtServiceDiagnoseHandler::GetMTPortInfo] emMt_Cfg_Port value: true"));
}

TEST_F(PortReportTest, RunTimeKeysWinAndServiceListsComeFirst) {
  Store("emMt_Rt_H323CallingPort", U16(1720));
  Store("emMt_Rt_H323TcpBasePort", U16(1800));  // the end key is missing: end 0
  Store("emMt_Rt_H323pxyBasePort", U16(2000));
  Store("emMt_Rt_H323pxyEndPort", U16(2040));
  Store("emMt_Rt_SipbfcpPort", U16(3000));
  mt::TMTUsedPortList im;
  im.set_type(mt::emSipCallingPort);  // replaced by the list's own type
  mt::TMTUsedPort* p = im.add_list();
  p->set_port(5222);
  p->set_name("xmpp");
  Store("emMt_Rt_ImUsedPorts", im);
  mt::TMTUsedPortList vod;
  vod.add_list()->set_port(554);
  Store("emMt_Rt_VodUsedPorts", vod);
  LogLines log;
  mt::TMTTotalUsedPort r = Report();
  EXPECT_EQ((std::vector<u32>{1, 2, 4, 5, 6, 7, 8, 9, 12, 11, 0, 10}), Types(r));
  EXPECT_EQ((std::vector<Port>{{5222, "xmpp"}}), Ports(r, mt::emImPort));
  EXPECT_EQ(Unnamed({554}), Ports(r, mt::emVodPort));
  EXPECT_EQ(Unnamed({1720}), Ports(r, mt::emH323CallingPort));
  EXPECT_EQ(Unnamed({1719}), Ports(r, mt::emGKPort));
  EXPECT_EQ(Unnamed({1800}), Ports(r, mt::emH323TcpBasePort));
  // The missing end is not filled in from the role table, which would give 20009. Base and end
  // come from the same source, so the report does not show a range with mixed ends.
  EXPECT_EQ(Unnamed({0}), Ports(r, mt::emH323TcpEndPort));
  EXPECT_EQ(Unnamed({2000}), Ports(r, mt::emH323pxyBasePort));
  EXPECT_EQ(Unnamed({2040}), Ports(r, mt::emH323pxyEndPort));
  EXPECT_EQ(Unnamed({3000}), Ports(r, mt::emSipBfcpPort));
  // The MC list is missing: logged, left out.
  EXPECT_TRUE(log.Has("[CMtServiceDiagnoseHandler::GetPortFromCfg] get Port failed, return."));
}

// Adds one channel with both local ports and a media key. The key is in every channel, connected
// or not, so that logging any of them in full would show in the log check.
mt::TOneChanDSInfo* Chan(mt::TChanDsInfo* c, bool connected, u32 rtp, u32 rtcp) {
  mt::TOneChanDSInfo* o = c->add_one_chan_info();
  o->set_chan_state(connected ? mt::emChanConnected : mt::emChanIdle);
  o->mutable_chan_addr()->mutable_local_rtp()->set_port(rtp);
  o->mutable_chan_addr()->mutable_local_rtcp()->set_port(rtcp);
  o->mutable_encry_key()->set_key("MEDIAKEY-0123456789");
  return o;
}

TEST_F(PortReportTest, CallChannelsComeFromTheStoredChannelInformation) {
  mt::TMtCallLinkSate call;
  call.set_call_state(mt::emCallConnected);
  Store("emMt_Rt_CallInfo", call);
  // In a call without channel information the list is there and empty.
  EXPECT_TRUE(Ports(Report(), mt::emConfChanPort).empty());

  mt::TMutiChanDsInfo chans;
  mt::TChanDsInfo* ass = chans.add_chan_info();
  ass->set_chan_type(mt::emChanSendAssVideo);
  // This channel carries the PC stream label and forward ports. It is reported with its RTCP port
  // and both forward ports, while its own RTP port 40000 is left out. The channel added next has
  // no label and is reported by its plain RTP and RTCP ports.
  mt::TOneChanDSInfo* pc = Chan(ass, true, 40000, 40001);
  pc->set_vid_label(mt::emPcStreamVidLab);
  pc->mutable_forward_rtp()->set_port(40010);
  pc->mutable_forward_rtcp()->set_port(40011);
  Chan(ass, true, 40002, 40003);
  mt::TChanDsInfo* aud = chans.add_chan_info();
  aud->set_chan_type(mt::emChanRecvAudio);
  // A skipped channel still uses up its index, so the connected one after it is named chan1 and
  // not chan0.
  Chan(aud, false, 41000, 41001);  // not connected: nothing
  Chan(aud, true, 41002, 41003);
  Store("emMt_Rt_ChanInfo", chans);

  LogLines log;
  EXPECT_EQ((std::vector<Port>{{40001, "emChanSendAssVideo-chan0-rtcp"},
                               {40010, "emChanSendAssVideo-chan0-forwardRtp"},
                               {40011, "emChanSendAssVideo-chan0-forwardRtcp"},
                               {40002, "emChanSendAssVideo-chan1-rtp"},
                               {40003, "emChanSendAssVideo-chan1-rtcp"},
                               {41002, "emChanRecvAudio-chan1-rtp"},
                               {41003, "emChanRecvAudio-chan1-rtcp"}}),
            Ports(Report(), mt::emConfChanPort));
  // The channel records are logged, their media keys never.
  EXPECT_TRUE(log.Has("Rt_ChanInfo::"));
  // The check before this one proves that the channel records did reach the log, which gives the
  // absence of the key its meaning.
  EXPECT_FALSE(log.Has("MEDIAKEY")) << log.All();
}

TEST_F(PortReportTest, FailedRoleLookupsReportNoWrappedEndPort) {
  // Starts this high leave no role inside the port range: every lookup fails.
  mtPortGetPort(FALSE, 65530, 65530);
  mt::TMTTotalUsedPort r = Report();
  EXPECT_EQ(Unnamed({0}), Ports(r, mt::emH323CallingPort));
  // The calling port is 0 after the failed lookup, for 65530 + 10 = 65540 is above 65535. Taking
  // one from it would wrap, so 0 is reported here too.
  EXPECT_EQ(Unnamed({0}), Ports(r, mt::emGKPort));
  EXPECT_EQ(Unnamed({0}), Ports(r, mt::emH323TcpBasePort));
  EXPECT_EQ(Unnamed({0}), Ports(r, mt::emH323TcpEndPort));
  // Failed lookups do not shorten the channel list: there is still one entry for each of the 14
  // roles.
  EXPECT_EQ(14u, Ports(r, mt::emConfChanPort).size());
}

}  // namespace
}  // namespace srvtest
