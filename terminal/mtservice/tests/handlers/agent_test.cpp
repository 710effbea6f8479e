// The agent module (slot 7) on a real bus: the agent's requests and answers
// find the asking API session, the codec statistics in the agent's form, the
// connected-server report and the direct operations of the other modules.
#include "handler_test_util.h"
#include "mtconfigservice/mtcfgmedia.h"
#include "mtsrvagenthandler.h"
#include "mtsrvagentreport.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"
#include "structnet.pb.h"

namespace srvtest {
namespace {

// Stands in for the login module in slot 8: runs a direct operation of the
// agent module on the service task, as the other modules do.
class OpsFake : public CMtServiceAbstractHandler {
 public:
  // The handler is registered under a message name used only by these tests, so a posted message
  // can start any of the operations below.
  explicit OpsFake(CAbstractIns* ins) : CMtServiceAbstractHandler(ins) {
    RegMsgHandler("Ev_MT_TestAgentOp_Cmd", &OpsFake::OnOp);
  }
  // Body 0 names the operation and body 1, where one is needed, holds its argument. A missing or
  // wrongly typed body makes the cast give null, and the operation is then skipped. The result is
  // 1 in every case, so a test sees a skipped operation only by the absence of its message.
  u32 OnOp(CMtMsg* m, u32, u32) {
    auto* op = dynamic_cast<mt::TString*>(m->GetBody(0));
    // The agent is looked up through the module manager for each message, so no pointer to it is
    // kept across a service restart.
    auto* agent = dynamic_cast<CMtServiceAgentHandler*>(
        CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModAgent));
    if (op == nullptr || agent == nullptr) return 1;
    const std::string& name = op->value();
    if (name == "login") {
      auto* nms = dynamic_cast<mt::TMtNMSAddr*>(m->GetBody(1));
      if (nms != nullptr) agent->OnLogInCmd(*nms);
    } else if (name == "logout") {
      agent->OnLogOutCmd();
    } else if (name == "should") {
      agent->ReportShouldConSrvs();
    } else if (name == "conf") {
      auto* st = dynamic_cast<mt::TAgentConfStatus*>(m->GetBody(1));
      if (st != nullptr) agent->OnConfStatusCmd(*st);
    } else if (name == "recommend") {
      // The upgrade module's road to the agent.
      TMtSrvRecommendVerReport report = MtSrvGetRecommendVerReport();
      // The hook takes a number, while the message that results carries a flag; the last test
      // expects 7 to arrive as true.
      if (report != nullptr) report(7);
    }
    return 1;
  }
  // The static pointer is cleared before the object goes, so a later Get builds a new instance
  // instead of returning a deleted one.
  void Destroy() override {
    Self() = nullptr;
    delete this;
  }
  static OpsFake*& Self() {
    static OpsFake* p = nullptr;
    return p;
  }
  // Creates the instance on first use. While one exists, the argument is ignored and the same
  // object is returned.
  static CMtServiceAbstractHandler* Get(CAbstractIns* ins) {
    if (Self() == nullptr) Self() = new OpsFake(ins);
    return Self();
  }
};

class AgentTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    // Slot 8 must be taken over before the service starts.
    CMtServiceModulesMgr::SetGetter(8, &OpsFake::Get);
    StartService();
  }
  void TearDown() override {
    HandlerTest::TearDown();
    // Cleared after the base class has shut things down, so the next test gets a fake built for
    // its own service instance.
    OpsFake::Self() = nullptr;
  }
  // Runs one operation on the service task and waits until the service is quiet, so callers can
  // count the resulting messages straight away. The optional argument is added as body 1, where
  // OnOp looks for it.
  void Op(const char* name, google::protobuf::Message* arg = nullptr) {
    mt::TString op;
    op.set_value(name);
    auto m = Msg("Ev_MT_TestAgentOp_Cmd", &op);
    if (arg != nullptr) m->AddBody(arg);
    ToServiceMsg(m.get());
    Settle();
  }
  // Asks for the codec statistics as the agent would and returns the answer.
  mt::TAgentCodecStatistic AskCodecStatistic() {
    // Answers from earlier questions stay in the client's list. Waiting for one more than the
    // count before, and then taking the last, gives the answer to this question even on the second
    // use.
    const size_t n = client().Count("Ev_MT_Agent_CodecStatistic_Rsp");
    EXPECT_EQ(0u, client().Post(*Msg("Ev_MT_Agent_CodecStatistic_Req")));
    EXPECT_TRUE(client().Wait("Ev_MT_Agent_CodecStatistic_Rsp", n + 1));
    Got g = client().Named("Ev_MT_Agent_CodecStatistic_Rsp").back();
    const mt::TAgentCodecStatistic* p = g.Body<mt::TAgentCodecStatistic>();
    EXPECT_NE(nullptr, p);
    // The statistic is returned by value because p points at a body of the local copy g. If the
    // body is missing, an empty statistic lets the test go on after the recorded failure.
    return p != nullptr ? *p : mt::TAgentCodecStatistic();
  }
};

// Rows are checked by position, so inserting one in the middle of the table shifts the indexes
// used here.
TEST(AgentTables, RowsAsDesigned) {
  const TMtSrvRenameRow* rows = CMtServiceAgentHandler::Rows();
  EXPECT_STREQ("Ev_MT_BLL_Agent_Report_Exception_Log_Cmd", rows[0].pchIn);
  EXPECT_STREQ("Ev_MT_Agent_Report_Exception_Log_Cmd", rows[0].pchOut);
  EXPECT_STREQ("Ev_MT_Agent_PackLog_Ntf", rows[5].pchIn);
  EXPECT_STREQ("Ev_MT_BLL_Agent_PackLog_Ntf", rows[5].pchOut);
  // The agent's requests keep the asker on the path, its answers pop it.
  EXPECT_EQ(EmMtSrvRoute::Request, rows[7].emRoute);
  EXPECT_EQ(EmMtSrvRoute::Answer, rows[8].emRoute);
  EXPECT_EQ(EmMtSrvRoute::Request, rows[9].emRoute);
  EXPECT_STREQ("Ev_MT_BLL_Agent_PackFileState_Rsp", rows[10].pchOut);
  EXPECT_EQ(EmMtSrvRoute::Answer, rows[10].emRoute);
}

// The client plays both ends: it asks as the API, receives the request as the agent, and answers
// as the agent. Both request kinds run through the same steps.
TEST_F(AgentTest, UploadLogRequestAndAnswerReturnToTheAsker) {
  const std::string me = Client::Session();
  // The client plays the agent too.
  client().Subscribe({"Ev_MT_Agent_StartUploadLog_Req", "Ev_MT_Agent_PackFileState_Req"});
  struct Case {
    const char* req;
    const char* agentReq;
    const char* agentRsp;
    const char* rsp;
  };
  // Each row lists the four names in the order they appear: API request, agent request, agent
  // answer, API answer.
  const Case cases[] = {
      {"Ev_MT_BLL_Agent_StartUploadLog_Req", "Ev_MT_Agent_StartUploadLog_Req",
       "Ev_MT_Agent_StartUploadLog_Rsp", "Ev_MT_BLL_Agent_StartUploadLog_Rsp"},
      {"Ev_MT_BLL_Agent_PackFileState_Req", "Ev_MT_Agent_PackFileState_Req",
       "Ev_MT_Agent_PackFileState_Rsp", "Ev_MT_BLL_Agent_PackFileState_Rsp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.req);
    mt::TString body;
    body.set_value(c.req);
    ASSERT_EQ(0u, client().Post(*Msg(c.req, &body)));
    ASSERT_TRUE(client().Wait(c.agentReq));
    // Settling after the wait gives a duplicate time to arrive before the count of exactly one.
    Settle();
    // Only the agent (a subscriber) sees the request, with the asker on the path.
    ASSERT_EQ(1u, client().Count(c.agentReq));
    Got req = client().Named(c.agentReq)[0];
    // The path holds just the asker, which the service put there when it passed the request on.
    EXPECT_EQ((std::vector<std::string>{me}), req.path);
    EXPECT_EQ(c.req, req.Body<mt::TString>()->value());
    // The agent answers to the service (the session string the bus gave it),
    // keeping the path; the answer reaches the asker with the hop taken off.
    mt::TString answer;
    answer.set_value("done");
    // The answer is addressed to the session found in the request, not to the asker. The asker is
    // known only from the path copied below; without it the service could not tell whom to answer.
    auto rsp = Msg(c.agentRsp, &answer, req.session);
    rsp->SetReqPath(req.path);
    ASSERT_EQ(0u, client().Post(*rsp));
    ASSERT_TRUE(client().Wait(c.rsp));
    Settle();
    ASSERT_EQ(1u, client().Count(c.rsp));
    Got got = client().Named(c.rsp)[0];
    EXPECT_TRUE(got.path.empty());
    EXPECT_EQ("done", got.Body<mt::TString>()->value());
    // The agent's own answer name must not show up at the client: it was addressed to the service,
    // which passes it on under the API name.
    EXPECT_EQ(0u, client().Count(c.agentRsp));
  }
}

TEST_F(AgentTest, PassedOnReportsAndThePackLogAcknowledgement) {
  client().Subscribe({"Ev_MT_Agent_Report_Exception_Log_Cmd", "Ev_MT_Agent_MTPFMInfo_Ntf",
                      "Ev_MT_Agent_SetPackLogInfo_Cmd", "Ev_MT_BLL_Agent_SetPackLogInfo_Ntf",
                      "Ev_MT_BLL_Agent_PackLog_Ntf"});
  mt::TString body;
  body.set_value("x");
  // Messages without an asker: they are passed on under the other name, and no answer has to be
  // routed back.
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_Agent_Report_Exception_Log_Cmd", &body)));
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_Agent_MTPFMInfo_Ntf", &body)));
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_Agent_PackLog_Ntf", &body)));
  // Acknowledged at once with 0, whether or not an agent runs.
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_Agent_SetPackLogInfo_Cmd", &body)));
  // The acknowledgement is the last effect of the last message posted, so waiting for it and
  // settling lets the earlier ones finish too.
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_Agent_SetPackLogInfo_Ntf"));
  Settle();
  for (const char* out : {"Ev_MT_Agent_Report_Exception_Log_Cmd", "Ev_MT_Agent_MTPFMInfo_Ntf",
                          "Ev_MT_Agent_SetPackLogInfo_Cmd"}) {
    ASSERT_GE(client().Count(out), 1u) << out;
    EXPECT_EQ("x", client().Named(out)[0].Body<mt::TString>()->value()) << out;
  }
  Got ack = client().Named("Ev_MT_BLL_Agent_SetPackLogInfo_Ntf")[0];
  ASSERT_NE(nullptr, ack.Body<mt::TU32>());
  // An explicitly set 0 is told apart from an unset field, which would also read as 0.
  EXPECT_TRUE(ack.Body<mt::TU32>()->has_value());
  EXPECT_EQ(0u, ack.Body<mt::TU32>()->value());
  // The pack-log notification reaches the API's subscribers.
  EXPECT_GE(client().Count("Ev_MT_BLL_Agent_PackLog_Ntf"), 1u);

  // The exception time goes to module 0 when it exists.
  mt::TString when;
  when.set_value("2024-01-02 03:04:05");
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_Agent_Report_Exception_Time_Ntf", &when)));
  Settle();
  // Settling covers the service; the drain follows before the peer's record is read, and the
  // record itself is read under its mutex.
  Drain();
  std::lock_guard<std::mutex> g(Peer().mu);
  EXPECT_EQ((std::vector<std::string>{"2024-01-02 03:04:05"}), Peer().exceptionTimes);
}

TEST_F(AgentTest, CodecStatisticsInTheAgentsForm) {
  LogLines log;
  // Nothing stored: an empty answer, still an answer.
  mt::TAgentCodecStatistic empty = AskCodecStatistic();
  // Size 0 means that no field is set at all, not merely that the lists hold empty entries.
  EXPECT_EQ(0u, empty.ByteSizeLong());
  Got first = client().Named("Ev_MT_Agent_CodecStatistic_Rsp")[0];
  EXPECT_FALSE(first.IsErr());

  mt::TCodecStatistic st;
  mt::TAudEncStatistic* ae = st.add_main_aud_enc_static();
  ae->set_aud_enc_id(mt::em1st);
  ae->set_enc_bitrate(64);
  mt::TAudDecStatistic* ad = st.add_main_aud_dec_static();
  ad->set_aud_dec_id(mt::em1st);
  ad->set_lost_packs(5);
  // The two loss ratios get different values on purpose, so the result shows which one was taken.
  // For audio decoders the plain ratio, 2, is expected and not the physical 9.
  ad->set_lost_pack_ratio(2);
  ad->set_physical_lost_pack_ratio(9);
  ad->set_dec_bitrate(48);
  st.add_ass_aud_enc_static()->set_enc_bitrate(1);  // not reported
  mt::TVidEncStatistic* ve = st.add_main_vid_enc_static();
  ve->set_type(mt::emVidMainEncoder);
  ve->set_vid_enc_id(mt::em1st);
  ve->set_frame_rate(30);
  ve->set_enc_bitrate(2048);
  ve->set_vid_width(1920);
  ve->set_vid_height(1080);
  // An entry whose type does not fit its list is left out and logged; the count of one main
  // encoder below depends on that.
  mt::TVidEncStatistic* wrong = st.add_main_vid_enc_static();
  wrong->set_type(mt::emVidAssEncoder);  // maps to 6: not a main encoder
  mt::TVidEncStatistic* ave = st.add_ass_vid_enc_static();
  ave->set_type(mt::emVidAssEncoder);
  // A size that matches no known resolution, used to see what the report does when the conversion
  // finds nothing.
  ave->set_vid_width(123);
  ave->set_vid_height(45);
  mt::TVidDecStatistic* vd = st.add_main_vid_dec_static();
  vd->set_type(mt::emVidMainDecoder);
  // Here too the ratios differ: 3 and 8 for the main decoder, 4 and 7 for the assistant one. The
  // report takes 8 from the first and 4 from the second.
  vd->set_lost_pack_ratio(3);
  vd->set_physical_lost_pack_ratio(8);
  mt::TVidDecStatistic* avd = st.add_ass_vid_dec_static();
  avd->set_type(mt::emVidAssDecoder);
  avd->set_lost_pack_ratio(4);
  avd->set_physical_lost_pack_ratio(7);
  mt::TVidDecStatistic* wrongDec = st.add_ass_vid_dec_static();
  wrongDec->set_type(mt::emVidMainDecoder);  // maps to 3: not an assistant decoder
  Store("emMt_Rt_CodecStatistic", st);
  // Formats come from the channel information by channel type and index.
  mt::TMutiChanDsInfo chans;
  // Only the two sending channels are described. The encoders can find their formats there, while
  // the audio decoder finds no channel of its kind.
  mt::TChanDsInfo* sendAud = chans.add_chan_info();
  sendAud->set_chan_type(mt::emChanSendAudio);
  sendAud->add_one_chan_info()->set_aud_format(mt::emAG722);
  mt::TChanDsInfo* sendVid = chans.add_chan_info();
  sendVid->set_chan_type(mt::emChanSendVideo);
  sendVid->add_one_chan_info()->set_vid_format(mt::emVH264);
  Store("emMt_Rt_ChanInfo", chans);

  // Asked again after both objects have been stored: the answer is built from the store at each
  // request, so the same question that gave an empty message now gives a full one.
  mt::TAgentCodecStatistic a = AskCodecStatistic();
  // One entry although two audio encoders were stored: the assistant one does not count.
  ASSERT_EQ(1, a.audenc_statics_size());
  EXPECT_EQ(64u, a.audenc_statics(0).bitrate());
  EXPECT_EQ(static_cast<u32>(mt::emAG722), a.audenc_statics(0).format());
  ASSERT_EQ(1, a.auddec_statics_size());
  EXPECT_EQ(5u, a.auddec_statics(0).pkts_lose());
  EXPECT_EQ(2u, a.auddec_statics(0).pkts_loserate());
  EXPECT_EQ(48u, a.auddec_statics(0).bitrate());
  EXPECT_TRUE(a.auddec_statics(0).has_format());  // no receive-audio channel: 0
  EXPECT_EQ(0u, a.auddec_statics(0).format());
  ASSERT_EQ(1, a.pri_videnc_statics_size());
  const mt::TAgentVidEncStatistic& pe = a.pri_videnc_statics(0);
  EXPECT_EQ(30u, pe.framerate());
  EXPECT_EQ(2048u, pe.bitrate());
  EXPECT_EQ(static_cast<u32>(mt::emVH264), pe.format());
  u32 res = 0;
  // The expected value comes from the same kind of conversion of width and height, so the test
  // does not fix the number behind 1920 by 1080.
  ASSERT_EQ(0u, MtSizeToResolution(1920, 1080, &res));
  EXPECT_EQ(res, pe.resolution());
  // This field stays unset rather than being filled with a default.
  EXPECT_FALSE(pe.has_video_resource_exist());
  ASSERT_EQ(1, a.ass_videnc_statics_size());
  // Presence is checked apart from the value: for the unknown size 123 by 45 the field is written
  // as 0, not left out.
  EXPECT_TRUE(a.ass_videnc_statics(0).has_resolution());  // no such size: 0
  EXPECT_EQ(0u, a.ass_videnc_statics(0).resolution());
  // Main decoders report the physical loss, assistant decoders the other.
  ASSERT_EQ(1, a.pri_viddec_statics_size());
  EXPECT_EQ(8u, a.pri_viddec_statics(0).pkts_loserate());
  ASSERT_EQ(1, a.ass_viddec_statics_size());
  EXPECT_EQ(4u, a.ass_viddec_statics(0).pkts_loserate());
  EXPECT_TRUE(log.Has("(emchantype:6)not right chan type,should encode video chan"));
  EXPECT_TRUE(log.Has("(emchantype:3)not right chan type,should decode video chan"));
  // The answer goes back to the asker only.
  Got last = client().Named("Ev_MT_Agent_CodecStatistic_Rsp").back();
  std::string srv;
  MtMakeSessionStr(0, MT_SRV_IID, srv);
  EXPECT_EQ(srv, last.session);
}

// One long scenario whose steps build on each other: the server list, the access-point address and
// the state table stored early are used again by later operations, so the order of the blocks
// matters.
TEST_F(AgentTest, ConnectedServersAndTheLoginRecord) {
  client().Subscribe({"Ev_MT_Agent_Report_ShouldConSrvs_Cmd", "Ev_MT_Agent_Report_ConSrvs_Cmd",
                      "Ev_MT_AgentLogIn_Cmd", "Ev_MT_AgentLogOut_Cmd",
                      "Ev_MT_Agent_ConfStatus_Cmd", "Ev_MT_Agent_Report_IsRecommandVer_Cmd"});
  LogLines log;
  // No state table: only the server types go out.
  mt::TServerTypes types;
  types.add_svr_type(mt::emAPS);
  types.add_svr_type(mt::emSUS);
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd", &types)));
  // Without a list the stored one stays.
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_Agent_Report_ShouldConSrvs_Cmd")));
  Settle();
  Op("should");
  // The two posted commands and the direct operation together give exactly one message, and its
  // body is the list from the first command.
  ASSERT_EQ(1u, client().Count("Ev_MT_Agent_Report_ShouldConSrvs_Cmd"));
  const mt::TServerTypes* sent =
      client().Named("Ev_MT_Agent_Report_ShouldConSrvs_Cmd")[0].Body<mt::TServerTypes>();
  ASSERT_NE(nullptr, sent);
  EXPECT_EQ(types.SerializeAsString(), sent->SerializeAsString());
  // With no state table stored, the report of connected servers is left out altogether instead of
  // being sent empty.
  EXPECT_EQ(0u, client().Count("Ev_MT_Agent_Report_ConSrvs_Cmd"));
  EXPECT_TRUE(log.Has("[CMtServiceAgentHandler::OnLogInCmd]connect svr num is 0."));

  mt::TMtAPSSvrAddr aps;
  // This number reads the same from either end (0A 00 00 0A), so it checks the dotted text but not
  // the byte order; the network addresses further down do that.
  aps.set_aps_login_ip(0x0A00000Au);  // 10.0.0.10
  aps.set_aps_login_port(443);
  Store("emMt_Rt_CurAPS", aps);
  mt::TMtSvrStateTable states;
  mt::TMtSvrState* s1 = states.add_state_items();
  s1->set_svr_type(mt::emAPS);
  // One server logged in and one failed, so that both values of the connected flag are seen below.
  s1->set_svr_state(mt::emLogin_Succ);
  mt::TMtSvrState* s2 = states.add_state_items();
  s2->set_svr_type(mt::emNMS);
  s2->set_svr_state(mt::emLogin_Err);
  Store("emMt_Rt_SvrLoginStatus", states);
  // The same operation as before, now with a state table: this time the connected servers are
  // reported as well.
  Op("should");
  ASSERT_EQ(1u, client().Count("Ev_MT_Agent_Report_ConSrvs_Cmd"));
  const mt::TServerInfos* infos =
      client().Named("Ev_MT_Agent_Report_ConSrvs_Cmd")[0].Body<mt::TServerInfos>();
  ASSERT_NE(nullptr, infos);
  ASSERT_EQ(2, infos->svr_infos_size());
  // The entries keep the order of the state table, and the access point's address is filled in
  // from its own stored object.
  EXPECT_EQ(mt::emAPS, infos->svr_infos(0).svr_type());
  EXPECT_EQ("10.0.0.10", infos->svr_infos(0).svr_ip());
  EXPECT_TRUE(infos->svr_infos(0).is_svr_con());
  // The network-management server has no address key.
  EXPECT_EQ(mt::emNMS, infos->svr_infos(1).svr_type());
  // The field is set to an empty string, so the receiver finds it present even when no address is
  // known.
  EXPECT_TRUE(infos->svr_infos(1).has_svr_ip());
  EXPECT_EQ("", infos->svr_infos(1).svr_ip());
  EXPECT_FALSE(infos->svr_infos(1).is_svr_con());

  // The login record: the server's address without its port, the rest from the store.
  mt::TTerminalInfo ter;
  ter.set_model(mt::emNimboWindows);
  ter.set_software_ver("5.1.2");
  ter.set_oem_info("oem-x");
  Store("emMt_Rt_TerlInfo", ter);
  mt::TMTUserInfoFromAps user;
  user.set_stid("stid-42");
  // A distinctive text, stored so that the log can be searched for it after the login.
  user.set_xmpp_pwd("XMPP-SECRET-77");
  Store("emMt_Rt_UserInfoFromAps", user);
  mt::TMtTerminalName name;
  name.set_alias("room-7");
  Store("emMt_Cfg_TerminalName", name);
  mt::TNetUsedInfo net;
  net.set_ip(0x0100A8C0u);
  net.set_dns(0x08080808u);
  Store("emMt_Rt_NetUsedInfo", net);
  mt::TMtNMSAddr nms;
  nms.set_ip(0x0200000Au);  // 10.0.0.2
  // The port is set so that its absence from the login record means something.
  nms.set_port(8080);
  Op("login", &nms);
  ASSERT_EQ(1u, client().Count("Ev_MT_AgentLogIn_Cmd"));
  const mt::TNMSLogInCfg* cfg = client().Named("Ev_MT_AgentLogIn_Cmd")[0].Body<mt::TNMSLogInCfg>();
  ASSERT_NE(nullptr, cfg);
  EXPECT_EQ(mt::emIpV4, cfg->server_addr().ip_type());
  EXPECT_EQ(0x0200000Au, cfg->server_addr().ip());
  // Unset, not 0: the 8080 given above is dropped.
  EXPECT_FALSE(cfg->server_addr().has_port());
  EXPECT_EQ(mt::emNimboWindows, cfg->model());
  EXPECT_EQ("stid-42", cfg->dev_id());
  EXPECT_EQ("5.1.2", cfg->dev_ver());
  EXPECT_EQ("oem-x", cfg->oem());
  EXPECT_EQ("room-7", cfg->dev_name());
  EXPECT_EQ("192.168.0.1", cfg->net_info().ip());
  EXPECT_EQ("8.8.8.8", cfg->net_info().dns());
  // The access-point address stored for the server report goes along in the login record, this
  // time with its port.
  EXPECT_EQ(443u, cfg->aps_addr().aps_login_port());
  // The record is built from the stored user data, which also holds the password; the password
  // must not get into the log on the way.
  EXPECT_FALSE(log.Has("XMPP-SECRET-77")) << log.All();

  Op("logout");
  EXPECT_EQ(1u, client().Count("Ev_MT_AgentLogOut_Cmd"));
  mt::TAgentConfStatus conf;
  conf.set_conf_e164("0512777");
  Op("conf", &conf);
  ASSERT_EQ(1u, client().Count("Ev_MT_Agent_ConfStatus_Cmd"));
  EXPECT_EQ("0512777",
            client().Named("Ev_MT_Agent_ConfStatus_Cmd")[0].Body<mt::TAgentConfStatus>()->conf_e164());
  // This goes through the hook obtained from MtSrvGetRecommendVerReport instead of calling the
  // agent directly. If no hook were installed, nothing would be sent and the count below would be
  // 0.
  Op("recommend");
  ASSERT_EQ(1u, client().Count("Ev_MT_Agent_Report_IsRecommandVer_Cmd"));
  EXPECT_TRUE(client().Named("Ev_MT_Agent_Report_IsRecommandVer_Cmd")[0].Body<mt::TBOOL32>()->value());
  // Every message the module made itself went out without a session of its own.
  for (const Got& g : client().All()) {
    // The 11 characters compared are exactly Ev_MT_Agent, which also covers the login and logout
    // commands. Names with BLL in them do not match and are passed over.
    if (g.name.compare(0, 11, "Ev_MT_Agent") == 0) {
      EXPECT_TRUE(g.path.empty()) << g.name;
    }
  }
}

}  // namespace
}  // namespace srvtest
