// The forwarding modules' own work on the real bus: the roster and the self
// state (2), the play refusal, codec commands and recording-server reports
// (4), mute, quiet and windows (5), the roster file and the address book
// (10), and the data-conference state (14).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "handler_test_util.h"
#include "mterrcode/mterrcode.h"
#include "mtsrvdcshandler.h"
#include "mtsrvimhandler.h"
#include "mtsrvmphandler.h"
#include "mtsrvrecordhandler.h"
#include "mtsrvvodhandler.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"
#include "structcontacts.pb.h"
#include "structdcs.pb.h"
#include "structmp.pb.h"
#include "structrest.pb.h"

namespace srvtest {
namespace {

// Gives the running module in a slot as its concrete class. The cast gives null when the slot
// holds another class, so a wrong slot number shows up as a null pointer and not as a call on the
// wrong object.
template <class T>
T* FwSlot(u32 i) {
  return dynamic_cast<T*>(CMtServiceModulesMgr::GetInstance()->GetModule(i));
}

mt::TU32 FwU32(u32 v) {
  mt::TU32 t;
  t.set_value(v);
  return t;
}
mt::TS32 FwS32(s32 v) {
  mt::TS32 t;
  t.set_value(v);
  return t;
}
mt::TBOOL32 FwBool(bool v) {
  mt::TBOOL32 t;
  t.set_value(v);
  return t;
}
mt::TString FwStr(const std::string& v) {
  mt::TString t;
  t.set_value(v);
  return t;
}

// An empty e164 leaves the nested information out altogether. Tests use this for members whose
// number is to be filled in later and for joins that carry only the member number.
mt::TImMemberInfo FwMember(const std::string& sn, const std::string& no, const std::string& e164) {
  mt::TImMemberInfo t;
  t.set_membersn(sn);
  t.set_memberno(no);
  if (!e164.empty()) t.mutable_microbloginfo()->set_e164(e164);
  return t;
}

// Atomic, because the callback may run on a service thread while the test reads the count.
struct FwStatusCount {
  std::atomic<int> n{0};
};
// The callback is a plain function pointer, so its lambda can capture nothing and the counter must
// be reachable without the fixture. It outlives each test, which is why SetUp puts it back to 0.
FwStatusCount& FwStatus() {
  static FwStatusCount s;
  return s;
}

class FwdModulesTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    FwStatus().n = 0;
    // Only one callback is replaced: the current set is read, changed and written back, so the
    // others installed by the base fixture stay. This is done before StartService, so the service
    // starts with the counting callback in place.
    TMtSrvPeerOps ops = MtSrvGetPeerOps();
    ops.pfSendStatusToPeer = [] { FwStatus().n++; };
    MtSrvSetPeerOps(&ops);
    StartService();
  }
  // Posts as the far service would: to the subscribers of a name the
  // service subscribes, else addressed to the service; the bus writes the
  // client in as the sender.
  void FromService(const std::string& name, std::vector<google::protobuf::Message*> bodies,
                   std::vector<std::string> path = {}) {
    auto m = Msg(name);
    for (auto* b : bodies) m->AddBody(b);
    // The path is empty unless the test gives one.
    m->SetReqPath(path);
    if (Subscribed(name)) {
      // A failed assertion leaves this helper only. The calling test goes on, and its own checks
      // then fail as well.
      ASSERT_EQ(0u, client().Post(*m));
    } else {
      ToServiceMsg(m.get());
    }
    // Both calls stand here so that a test can check state and received messages directly after
    // FromService returns.
    Drain();
    Settle();
  }
  // Looks the name up in the forwarding tables of the five modules tested here and takes the first
  // match. A name in none of them counts as not subscribed and is addressed to the service. Each
  // slot in the list must have a table, since the pointer is dereferenced unchecked.
  static bool Subscribed(const std::string& name) {
    for (u32 slot : {2u, 4u, 5u, 10u, 14u}) {
      const TMtSrvFwdRow* row = MtSrvFwdFind(*MtSrvFwdTable(slot), name);
      if (row != nullptr) return row->bySub != 0;
    }
    return false;
  }
  CMtServiceImHandler* Im() { return FwSlot<CMtServiceImHandler>(emMtSrvModIm); }
  CMtServiceRecordHandler* Rec() { return FwSlot<CMtServiceRecordHandler>(emMtSrvModRecord); }
  // The call state is read by the peer callbacks, so it is changed under their lock.
  void SetCallState(u32 s) {
    std::lock_guard<std::mutex> g(Peer().mu);
    Peer().callState = s;
  }
};

TEST_F(FwdModulesTest, VodAndDcsHandlersWriteTheirEntryLineTheOthersDoNot) {
  LogLines log;
  mt::TU32 zero = FwU32(0);
  FromService("Ev_MT_BLL_GetRunVODInfo_Req", {&zero});
  FromService("Ev_MT_BLL_DCS_LoginSrv_Req", {&zero});
  FromService("Ev_MT_DCS_DelOperator_Rsp", {&zero});
  FromService("Ev_MT_BLL_ImQueryGroupInfo_Req", {&zero});
  FromService("Ev_MT_BLL_RecordClearAll_Cmd", {&zero});
  FromService("Ev_MT_ImDisconnected_Ntf", {});
  // The text is matched with its module prefix and its line end, and counted, so a changed prefix
  // or a line written twice fails.
  EXPECT_EQ(1u, log.Count("MDL_MTSERVICE [CMtServiceVodHandler::OnGetRunVODInfoReq]...\n")) << log.All();
  EXPECT_EQ(1u, log.Count("MDL_MTSERVICE [CMtServiceDcsHandler::OnLoginSrvReq]...\n"));
  EXPECT_EQ(1u, log.Count("MDL_MTSERVICE [CMtServiceDcsHandler::OnDcsDelOperatorRsp]...\n"));
  // This line proves that the messaging module did handle its message, so the zero counts below
  // mean that it writes no entry line and not that it did not run.
  EXPECT_EQ(1u, log.Count("MDL_IM [CMtServiceImHandler::OnImDisconnectedNtf]: Post ev_ImInnerDisconnectedNotify"));
  EXPECT_EQ(0u, log.Count("CMtServiceImHandler::OnImQueryGroupInfo"));
  EXPECT_EQ(0u, log.Count("CMtServiceRecordHandler"));
}

// ---- Instant messaging ------------------------------------------------------------------

TEST_F(FwdModulesTest, RosterFollowsPagesMovesJoinsAndDeletes) {
  ASSERT_NE(nullptr, Im());
  // As received: the forwarded copy comes back to the sender by its session string.
  mt::TImMemberList page;
  *page.add_array() = FwMember("11", "alice", "7001");
  *page.add_array() = FwMember("12", "bob", "7002");
  // The handlers find their data by payload position. Here payload 0 is a filler and the page is
  // payload 1.
  mt::TU32 zero = FwU32(0);
  FromService("Ev_MT_ImQueryMemberInfoByGroupSn_Ntf", {&zero, &page});
  // The same page again replaces its entries instead of adding them twice.
  FromService("Ev_MT_ImQueryMemberInfoByGroupSn_Ntf", {&zero, &page});
  EXPECT_EQ(2u, Im()->Roster().size());
  EXPECT_TRUE(Im()->IsInRoster("7001"));
  // Numbers are compared as whole strings: a leading plus sign or a missing last digit is no
  // match.
  EXPECT_FALSE(Im()->IsInRoster("+7001"));
  EXPECT_FALSE(Im()->IsInRoster("700"));
  // The peer callbacks must give the same answer as the handler, as other modules ask through
  // them.
  EXPECT_TRUE(MtSrvPeerIsInRoster(MtSrvGetPeerOps(), "7002"));

  // Moved: marked "0"; joined again under another serial number.
  mt::TImMoveMember move;
  move.set_membersn("11");
  // Answers carry their data in payload 2, so payload 1 is filled with a text that the handler has
  // no use for.
  mt::TString pad = FwStr("x");
  FromService("Ev_MT_ImMoveMemberInfo_Rsp", {&zero, &pad, &move});
  // A moved member is not erased. The entry keeps its place and its member number, and the serial
  // number "0" marks it as waiting for the join that brings the new one.
  EXPECT_EQ("0", Im()->Roster().front().xmppno());
  // The join is matched by the member number "alice" against entries marked "0", and the serial
  // number 21 is then written into that entry.
  mt::TImMemberInfo joined = FwMember("21", "alice", "");
  FromService("Ev_MT_ImMemberAdd_Ntf", {&zero, &joined});
  EXPECT_EQ("21", Im()->Roster().front().xmppno());
  // A join whose number matches no "0" entry, a move of an unknown number.
  mt::TImMemberInfo stray = FwMember("31", "bob", "");
  FromService("Ev_MT_ImMemberAdd_Ntf", {&zero, &stray});
  move.set_membersn("99");
  FromService("Ev_MT_ImMoveMemberInfo_Rsp", {&zero, &pad, &move});
  // Bob's entry has the serial number 12 and not "0", so the join with 31 must leave it alone. The
  // move of 99 finds no entry and marks nothing.
  EXPECT_EQ("12", Im()->Roster().back().xmppno());
  EXPECT_EQ("21", Im()->Roster().front().xmppno());

  // Deleting goes by the current serial number. The entry came in as 11, and it is found now as 21
  // because the join updated it.
  mt::TImSn sn;
  sn.set_sn("21");
  FromService("Ev_MT_ImMemberDel_Ntf", {&zero, &sn});
  EXPECT_FALSE(Im()->IsInRoster("7001"));
  EXPECT_TRUE(Im()->IsInRoster("7002"));
  // Every page still left under its API name.
  EXPECT_EQ(2u, client().Count("Ev_MT_BLL_ImQueryMemberInfoByGroupSn_Ntf"));
}

TEST_F(FwdModulesTest, AddAnswersCountOnlyOnSuccessAndBatchesStopAt64) {
  mt::TImMemberFullInfo full;
  *full.mutable_memberinfo() = FwMember("41", "carol", "7004");
  // The result is in payload 0, where 0 means success; 3 stands for any failure.
  mt::TU32 ok = FwU32(0), failed = FwU32(3);
  mt::TString pad = FwStr("x");
  FromService("Ev_MT_ImAddMemberInfo_Rsp", {&failed, &pad, &full});
  EXPECT_EQ(0u, Im()->Roster().size());
  // The answer to a copy adds the member in the same way as the answer to an add.
  FromService("Ev_MT_ImCopyMember_Rsp", {&ok, &pad, &full});
  EXPECT_TRUE(Im()->IsInRoster("7004"));
  // Wrong type in payload 2: forwarded, nothing kept.
  FromService("Ev_MT_ImAddMemberInfo_Rsp", {&ok, &pad, &pad});
  EXPECT_EQ(1u, Im()->Roster().size());

  mt::TBatchAddContacts batch;
  // The batch has 70 contacts, m0 to m69, with the numbers 800 to 8069. The first 64 are kept, so
  // with carol the roster has 65 entries, the last being m63 with 8063, and 8064 is the first one
  // dropped.
  for (int i = 0; i < 70; i++) {
    auto* item = batch.add_batchcontacts();
    item->set_memberno("m" + std::to_string(i));
    item->set_e164("80" + std::to_string(i));
  }
  FromService("Ev_MT_ImBatchAddContacts_Rsp", {&ok, &pad, &batch});
  ASSERT_EQ(65u, Im()->Roster().size());
  // Batch contacts come without a serial number and are stored with the "0" mark, just like moved
  // members, so a later join can complete them.
  EXPECT_EQ("0", Im()->Roster().back().xmppno());
  EXPECT_TRUE(Im()->IsInRoster("8063"));
  EXPECT_FALSE(Im()->IsInRoster("8064"));
  mt::TImMemberInfo joined = FwMember("51", "m5", "");
  FromService("Ev_MT_ImMemberAdd_Ntf", {&ok, &joined});
  // All 64 batch entries carry the "0" mark at this point. The count shows that the member number
  // picks out exactly one of them and the serial number is not given to the rest.
  int with51 = 0;
  for (const auto& e : Im()->Roster()) with51 += e.xmppno() == "51";
  EXPECT_EQ(1, with51);
}

TEST_F(FwdModulesTest, SelfStateComesFromPayload2Only) {
  // Before any answer has arrived the state is offline, and the peer callback says so too.
  EXPECT_EQ(static_cast<u32>(mt::em_state_offline), MtSrvPeerOnlineState(MtSrvGetPeerOps()));
  mt::TImSetUserState st;
  st.set_state(mt::em_state_leave);
  mt::TU32 zero = FwU32(0);
  FromService("Ev_MT_ImModifySelfState_Rsp", {&zero, &zero, &st});
  EXPECT_EQ(2u, Im()->GetSelfOnlineState());
  EXPECT_EQ(2u, MtSrvPeerOnlineState(MtSrvGetPeerOps()));
  // Without payload 2: still forwarded, state kept.
  FromService("Ev_MT_ImModifySelfState_Rsp", {&st});
  EXPECT_EQ(2u, Im()->GetSelfOnlineState());
  // The message with the state in the wrong place is forwarded like the good one; the checks on
  // its payloads decide only what the module keeps for itself.
  EXPECT_EQ(2u, client().Count("Ev_MT_BLL_ImModifySelfState_Rsp"));
}

TEST_F(FwdModulesTest, UserInfoFillsMissingNumbersOnlyOn1000) {
  // Dave has no number and erin has one, so one user list tests both filling a gap and leaving an
  // existing number alone.
  mt::TImMemberList page;
  *page.add_array() = FwMember("61", "dave", "");
  *page.add_array() = FwMember("62", "erin", "7010");
  mt::TU32 zero = FwU32(0);
  FromService("Ev_MT_ImQueryMemberInfoByGroupSn_Ntf", {&zero, &page});
  mt::TRestErrorInfo err;
  // An error id other than 1000 means that the whole list is ignored, even though it holds usable
  // users.
  err.set_errorid(1001);
  mt::TMTWbParse_Velt_EntUsers users;
  auto* u = users.add_user();
  // The jid is matched against the member number in the roster.
  u->set_jid("dave");
  u->set_e164("7011");
  auto* u2 = users.add_user();
  u2->set_jid("erin");
  u2->set_e164("9999");
  CMtMsg rsp;
  rsp.AddBody(&err);
  rsp.AddBody(&users);
  LogLines log;
  // Called directly and not over the bus, so that the log line and the roster depend on this
  // method alone.
  Im()->SetUserInfo(rsp);
  EXPECT_TRUE(log.Has("[CMtServiceImHandler::SetUserInfo] ErrId = 1001"));
  EXPECT_FALSE(Im()->IsInRoster("7011"));
  err.set_errorid(1000);
  Im()->SetUserInfo(rsp);
  EXPECT_TRUE(Im()->IsInRoster("7011"));
  EXPECT_TRUE(Im()->IsInRoster("7010"));
  // Erin's stored number 7010 wins over the 9999 in the answer.
  EXPECT_FALSE(Im()->IsInRoster("9999"));
}

TEST_F(FwdModulesTest, TheRestBridgesUserInformationReachesTheRoster) {
  mt::TImMemberList page;
  *page.add_array() = FwMember("81", "gina", "");
  mt::TU32 zero = FwU32(0);
  FromService("Ev_MT_ImQueryMemberInfoByGroupSn_Ntf", {&zero, &page});
  mt::TRestErrorInfo err;
  err.set_errorid(1000);
  mt::TMTWbParse_Velt_EntUsers users;
  auto* u = users.add_user();
  u->set_jid("gina");
  u->set_e164("7030");
  // Here the answer takes the full way through the service, which tests that the bridge passes it
  // on to the messaging module. The test before this one covers what is then done with it.
  FromService("Ev_MT_RestQueryUserInfo_Rsp", {&err, &users});
  EXPECT_TRUE(Im()->IsInRoster("7030"));
}

TEST_F(FwdModulesTest, StateFromAnotherNodeIsDropped) {
  mt::TImMemberList page;
  *page.add_array() = FwMember("71", "frank", "7020");
  mt::TU32 zero = FwU32(0);
  CMtMsg m;
  m.SetMsgId("Ev_MT_ImQueryMemberInfoByGroupSn_Ntf");
  std::string remote;
  // The session string names node 3, while local messages use node 0. It is set by hand and the
  // handler is called directly, since posting through the client would put the client in as the
  // sender.
  MtMakeSessionStr(3, Client::Iid(), remote);
  m.SetSessionId(remote);
  m.AddBody(&zero);
  m.AddBody(&page);
  // The return value is 1 although nothing is kept, so it says that the message was handled and
  // not that its content was accepted.
  EXPECT_EQ(1u, Im()->HandleMsg(&m, 0, 0));
  EXPECT_FALSE(Im()->IsInRoster("7020"));
  mt::TMTRecordErrInfo ok;
  mt::TAddrBookRosterInfo info;
  info.set_e164("7021");
  CMtMsg a;
  a.SetMsgId("Ev_MT_AddrBookAddRoster_Rsp");
  a.SetSessionId(remote);
  a.AddBody(&ok);
  a.AddBody(&info);
  EXPECT_EQ(1u, Rec()->HandleMsg(&a, 0, 0));
  EXPECT_EQ(0u, Rec()->IsInAddrBook("7021"));
}

// ---- Video on demand ----------------------------------------------------------------------

TEST_F(FwdModulesTest, PlayIsRefusedDuringACall) {
  // The client listens for the refusal and for the forwarded command, so the test can tell that a
  // refused play really does not go on to the player.
  client().Subscribe({"Ev_MT_BLL_VODPlay_Ntf", "Ev_MT_VODPlay_Cmd"});
  mt::TMtCallLinkSate call;
  call.set_call_state(mt::emCallConnected);
  Store("emMt_Rt_CallInfo", call);
  mt::TString text = FwStr("prog1");
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_VODPlay_Cmd", &text)));
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_VODPlay_Ntf"));
  // A play command without a payload is refused in the same form: an empty text in payload 0 and
  // the error code in payload 1, so a receiver can read both positions without checking which case
  // it has.
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_VODPlay_Cmd")));
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_VODPlay_Ntf", 2));
  Settle();
  auto got = client().Named("Ev_MT_BLL_VODPlay_Ntf");
  ASSERT_EQ(2u, got.size());
  for (size_t i = 0; i < 2; i++) {
    ASSERT_NE(nullptr, got[i].Body<mt::TString>(0));
    ASSERT_NE(nullptr, got[i].Body<mt::TU32>(1));
    EXPECT_EQ(MtMakeErrCode(20, 0, 18, 0), got[i].Body<mt::TU32>(1)->value());
  }
  EXPECT_EQ("prog1", got[0].Body<mt::TString>(0)->value());
  EXPECT_EQ("", got[1].Body<mt::TString>(0)->value());
  EXPECT_EQ(0u, client().Count("Ev_MT_VODPlay_Cmd"));
  // The call state is read afresh for each command, so the same play goes through once the stored
  // call is idle.
  call.set_call_state(mt::emCallIdle);
  Store("emMt_Rt_CallInfo", call);
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_VODPlay_Cmd", &text)));
  ASSERT_TRUE(client().Wait("Ev_MT_VODPlay_Cmd"));
}

const char* const kCodecNames[] = {
    "Ev_MT_CodecSetAudDecParam_Cmd", "Ev_MT_CodecSetRecvDynamicPayload_Cmd",
    "Ev_MT_CodecSetChanRcvAddr_Cmd", "Ev_MT_CodecIsNatTraversal_Cmd",
    "Ev_MT_CodecVodStreamStart_Cmd", "Ev_MT_CodecVodSwitchStream_Cmd",
    "Ev_MT_CodecVodStreamStop_Cmd"};

// One start message is turned into several commands for one decoder. The channel type selects the
// component number that goes into payload 0 of each, and audio gets one command more than the two
// video types. A sending channel has no decoder here and gives none.
TEST_F(FwdModulesTest, StreamStartBecomesCodecCommandsForItsDecoder) {
  client().Subscribe(std::vector<std::string>(std::begin(kCodecNames), std::end(kCodecNames)));
  struct {
    u32 type;
    u32 commands;
    s32 component;
  } const kCases[] = {{mt::emChanRecvAudio, 5, 3}, {mt::emChanRecvVideo, 4, 1},
                      {mt::emChanRecvAssVideo, 4, 7}, {mt::emChanSendVideo, 0, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.type);
    client().Clear();
    mt::TU32 vodId = FwU32(5);
    mt::TStreamInfo info;
    info.set_stream_type(static_cast<mt::EmMtChanType>(c.type));
    // The stream index em2nd arrives as 1 in payload 1 of each command.
    info.set_bit_stream_index(mt::em2nd);
    // For audio, media type 352 is turned into the format emAMP3 and also sent as both values of
    // the dynamic payload entry. The band width 48 becomes the rate in the decoder parameters.
    info.set_media_type(352);
    info.set_band_width(48);
    mt::TNetAddr a2, a3, a4, a5;
    // Only the first and third address get a port, so that a swap or shift among the four would
    // show.
    a2.set_port(2);
    a4.set_port(4);
    FromService("Ev_MT_VODStreamStartRecieve_Cmd", {&vodId, &info, &a2, &a3, &a4, &a5});
    // The commands are counted over all the names, so an extra command of another kind fails the
    // test as well as a missing one.
    u32 n = 0;
    for (const char* name : kCodecNames) {
      for (const Got& g : client().Named(name)) {
        n++;
        ASSERT_NE(nullptr, g.Body<mt::TS32>(0));
        EXPECT_EQ(c.component, g.Body<mt::TS32>(0)->value()) << name;
        EXPECT_EQ(1, g.Body<mt::TS32>(1)->value()) << name;
        EXPECT_TRUE(g.session.empty() || g.path.empty());
      }
    }
    EXPECT_EQ(c.commands, n);
    if (c.type == mt::emChanRecvAudio) {
      auto aud = client().Named("Ev_MT_CodecSetAudDecParam_Cmd");
      ASSERT_EQ(1u, aud.size());
      EXPECT_EQ(mt::emAMP3, aud[0].Body<mt::TAudEncDecParam>(2)->aud_format());
      EXPECT_EQ(48u, aud[0].Body<mt::TAudEncDecParam>(2)->g7221_rate());
      auto pt = client().Named("Ev_MT_CodecSetRecvDynamicPayload_Cmd");
      ASSERT_EQ(1u, pt.size());
      EXPECT_EQ(352u, pt[0].Body<mt::TRpDynamicPayload>(2)->payload_list(0).mtkeyrealpt());
      EXPECT_EQ(352u, pt[0].Body<mt::TRpDynamicPayload>(2)->payload_list(0).mtkeyrmtactivept());
      auto nat = client().Named("Ev_MT_CodecIsNatTraversal_Cmd");
      ASSERT_EQ(1u, nat.size());
      // The seven payloads are the component, the index, a flag and the four addresses. Each
      // address thus moves up by one: the one received in payload 2 is sent in payload 3, and
      // payload 4 becomes 5.
      ASSERT_EQ(7u, nat[0].bodies.size());
      EXPECT_TRUE(nat[0].Body<mt::TBOOL32>(2)->value());
      EXPECT_EQ(2u, nat[0].Body<mt::TNetAddr>(3)->port());
      EXPECT_EQ(4u, nat[0].Body<mt::TNetAddr>(5)->port());
    }
  }
  // Five payloads are too few; the switch goes out for any type.
  client().Clear();
  mt::TU32 vodId = FwU32(5);
  mt::TStreamInfo info;
  info.set_stream_type(mt::emChanRecvVideo);
  FromService("Ev_MT_VODStreamStartRecieve_Cmd", {&vodId, &info, &vodId, &vodId, &vodId});
  // This type belongs to no decoder, yet one switch command still goes out, with component 20.
  // Start and stop are stricter and drop types they have no component for.
  info.set_stream_type(mt::emChanTypeEnd);
  FromService("Ev_MT_VODSwitchStream_Cmd", {&vodId, &info});
  info.set_stream_type(mt::emChanRecvAssVideo);
  FromService("Ev_MT_VODStreamStopRecieve_Cmd", {&vodId, &info});
  info.set_stream_type(mt::emChanSendAudio);
  FromService("Ev_MT_VODStreamStopRecieve_Cmd", {&vodId, &info});
  EXPECT_EQ(0u, client().Count("Ev_MT_CodecVodStreamStart_Cmd"));
  auto sw = client().Named("Ev_MT_CodecVodSwitchStream_Cmd");
  ASSERT_EQ(1u, sw.size());
  EXPECT_EQ(20, sw[0].Body<mt::TS32>(0)->value());
  auto stop = client().Named("Ev_MT_CodecVodStreamStop_Cmd");
  // Two stops were sent, one for a receiving and one for a sending channel. Just the first has a
  // decoder, so one command comes out.
  ASSERT_EQ(1u, stop.size());
  EXPECT_EQ(7, stop[0].Body<mt::TS32>(0)->value());
}

TEST_F(FwdModulesTest, RecordingServerResultsReportTheRecordingServer) {
  client().Subscribe({"Ev_MT_Svr_State_Ntf", "Ev_MT_Agent_Report_ConSrvs_Cmd", "Ev_MT_BLL_VrsLogin_Ntf",
                      "Ev_MT_BLL_VrsLogout_Ntf"});
  mt::TMtVRSSvrCfg vrs;
  // Read from the low end the bytes are C0, A8, 00 and 01, that is 192, 168, 0 and 1. The report
  // must carry the address as text in this order.
  vrs.set_ip(0x0100A8C0u);  // 192.168.0.1, lowest byte first
  Store("emMt_Cfg_VRS", vrs);
  struct {
    const char* name;
    u32 result;
    int states;  // -1: no state notification
    bool connected;
  } const kCases[] = {{"Ev_MT_VrsLogin_Ntf", 0, mt::emLogin_Succ, true},
                      {"Ev_MT_VrsLogin_Ntf", 5, mt::emLogin_Err, false},
                      {"Ev_MT_VrsLogout_Ntf", 0, mt::emIdle, false},
                      {"Ev_MT_VrsLogout_Ntf", 5, -1, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.result));
    client().Clear();
    mt::TU32 r = FwU32(c.result);
    FromService(c.name, {&r});
    // Adding 6 skips "Ev_MT_", so "Ev_MT_VrsLogin_Ntf" becomes "Ev_MT_BLL_VrsLogin_Ntf". The
    // client gets this forwarded message in all four cases, also when there is no state to report.
    EXPECT_EQ(1u, client().Count(std::string("Ev_MT_BLL_") + (c.name + 6)));
    auto st = client().Named("Ev_MT_Svr_State_Ntf");
    auto rep = client().Named("Ev_MT_Agent_Report_ConSrvs_Cmd");
    // A failed logout changes nothing about the connection, so neither the state notification nor
    // the server report may go out.
    if (c.states < 0) {
      EXPECT_EQ(0u, st.size());
      EXPECT_EQ(0u, rep.size());
      continue;
    }
    ASSERT_EQ(1u, st.size());
    EXPECT_EQ(static_cast<u32>(mt::emVRS), st[0].Body<mt::TU32>(0)->value());
    EXPECT_EQ(static_cast<u32>(c.states), st[0].Body<mt::TU32>(1)->value());
    ASSERT_EQ(1u, rep.size());
    const auto* infos = rep[0].Body<mt::TServerInfos>(0);
    ASSERT_NE(nullptr, infos);
    ASSERT_EQ(1, infos->svr_infos_size());
    EXPECT_EQ(mt::emVRS, infos->svr_infos(0).svr_type());
    EXPECT_EQ("192.168.0.1", infos->svr_infos(0).svr_ip());
    EXPECT_EQ(c.connected, infos->svr_infos(0).is_svr_con());
  }
}

// ---- Media processing ---------------------------------------------------------------------

TEST_F(FwdModulesTest, MuteAndQuietPostStoreAndReportInACall) {
  client().Subscribe({"Ev_MT_CodecMute_Cmd", "Ev_MT_BLL_CodecMute_Ntf", "Ev_MT_CodecQuiet_Cmd",
                      "Ev_MT_BLL_CodecQuiet_Ntf"});
  mt::TBOOL32 on = FwBool(true);
  mt::TString extra = FwStr("x");
  // The command carries a second payload that is not part of the setting. A later check that one
  // body arrives shows that the module posts a new message with the flag alone.
  auto m = Msg("Ev_MT_BLL_CodecQuiet_Cmd", &on);
  m->AddBody(&extra);
  ASSERT_EQ(0u, client().Post(*m));
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_CodecQuiet_Ntf"));
  Settle();
  // Outside a call the setting is still posted and stored; what is left out is the status report
  // to the peer.
  EXPECT_EQ(0, FwStatus().n.load());
  EXPECT_TRUE(MtSrvReadKey<mt::TBOOL32>(MT_SRV_MP_QUIET_KEY).value());
  // The states 7, 8 and 9 each count as being in a call, so three mute commands bring the status
  // counter from 0 to 3.
  for (const char* state : {"7", "8", "9"}) {
    SetCallState(static_cast<u32>(std::stoi(state)));
    FromService("Ev_MT_BLL_CodecMute_Cmd", {&on});
  }
  EXPECT_EQ(3, FwStatus().n.load());
  Settle();
  auto cmd = client().Named("Ev_MT_CodecMute_Cmd");
  auto ntf = client().Named("Ev_MT_BLL_CodecMute_Ntf");
  ASSERT_EQ(3u, cmd.size());
  ASSERT_EQ(3u, ntf.size());
  EXPECT_EQ(1u, ntf[0].bodies.size());
  EXPECT_EQ(1u, client().Named("Ev_MT_CodecQuiet_Cmd")[0].bodies.size());
  EXPECT_TRUE(MtSrvReadKey<mt::TBOOL32>(MT_SRV_MP_MUTE_KEY).value());
  // The chair's direct call does the same.
  client().Clear();
  mt::TBOOL32 off = FwBool(false);
  CMtMsg chair;
  chair.AddBody(&off);
  auto* mp = FwSlot<CMtServiceMpHandler>(emMtSrvModMp);
  ASSERT_NE(nullptr, mp);
  EXPECT_EQ(1u, mp->OnCodecMuteCmd(&chair, 0, 0));
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_CodecMute_Ntf"));
  EXPECT_FALSE(MtSrvReadKey<mt::TBOOL32>(MT_SRV_MP_MUTE_KEY).value());
  // The call state is still 9 from the loop above, so the direct call reports once more.
  EXPECT_EQ(4, FwStatus().n.load());
  // Payload 0 of another type: nothing done.
  CMtMsg bad;
  bad.AddBody(&extra);
  // A return value of 0 tells the caller that the command was not carried out.
  EXPECT_EQ(0u, mp->OnCodecMuteCmd(&bad, 0, 0));
  EXPECT_EQ(4, FwStatus().n.load());
}

TEST_F(FwdModulesTest, WindowsGoByComponent) {
  client().Subscribe({"Ev_MT_CodecSetPreviewHWND_Cmd", "Ev_MT_CodecSetPlayHWND_Cmd",
                      "Ev_MT_CodecClearWindow_Cmd"});
  // The first value is the component and decides the target: 6 goes to the preview window, 7 to
  // the play window, and 2 to neither. Setting a window needs three values and clearing one needs
  // two; a shorter message posts nothing.
  struct {
    const char* name;
    std::vector<s32> values;
    const char* out;  // null: nothing posted
  } const kCases[] = {
      {"Ev_MT_BLL_CodecSetHWND_Cmd", {6, 0, 77}, "Ev_MT_CodecSetPreviewHWND_Cmd"},
      {"Ev_MT_BLL_CodecSetHWND_Cmd", {7, 1, 78}, "Ev_MT_CodecSetPlayHWND_Cmd"},
      {"Ev_MT_BLL_CodecSetHWND_Cmd", {2, 0, 79}, nullptr},
      {"Ev_MT_BLL_CodecSetHWND_Cmd", {1, 0}, nullptr},
      {"Ev_MT_BLL_CodecClearWindow_Cmd", {1, 0}, "Ev_MT_CodecClearWindow_Cmd"},
      {"Ev_MT_BLL_CodecClearWindow_Cmd", {0, 0}, nullptr},
      {"Ev_MT_BLL_CodecClearWindow_Cmd", {7}, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.values[0]));
    client().Clear();
    std::vector<mt::TS32> bodies;
    for (s32 v : c.values) bodies.push_back(FwS32(v));
    std::vector<google::protobuf::Message*> ptrs;
    // Pointers are taken only after the vector is complete, since a push_back that makes it grow
    // would leave earlier pointers dangling.
    for (auto& b : bodies) ptrs.push_back(&b);
    FromService(c.name, ptrs);
    // All three outputs are added up, so a command that goes to the wrong window is caught and not
    // just a missing one.
    u32 n = 0;
    for (const char* out : {"Ev_MT_CodecSetPreviewHWND_Cmd", "Ev_MT_CodecSetPlayHWND_Cmd",
                            "Ev_MT_CodecClearWindow_Cmd"}) {
      n += client().Count(out);
    }
    EXPECT_EQ(c.out != nullptr ? 1u : 0u, n);
    if (c.out != nullptr) {
      auto got = client().Named(c.out);
      ASSERT_EQ(1u, got.size());
      ASSERT_EQ(c.values.size(), got[0].bodies.size());
      // The last value, for example the window 77, has to arrive unchanged and in the same
      // position.
      EXPECT_EQ(c.values.back(), got[0].Body<mt::TS32>(c.values.size() - 1)->value());
    }
  }
}

// ---- Address book and call records --------------------------------------------------------

TEST_F(FwdModulesTest, RosterFileIsMadeUnderTheRootOnlyAndKept) {
  const std::string conf = root_->path() + "/conf";
  mkdir(conf.c_str(), 0700);
  const std::string file = conf + "/LocalRoster.xml";
  client().Subscribe({"Ev_MT_AddrBookInit_Cmd"});
  mt::TString path = FwStr("LocalRoster.xml");
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_AddrBookInit_Cmd", &path)));
  ASSERT_TRUE(client().Wait("Ev_MT_AddrBookInit_Cmd"));
  Drain();
  struct stat st {};
  ASSERT_EQ(0, stat(file.c_str(), &st));
  // The file holds contacts, so only its owner may read and write it.
  EXPECT_EQ(0600u, st.st_mode & 0777u);
  { std::ofstream(file) << "<roster/>"; }
  // This answer makes the module look after the roster file again. The file already has content by
  // now, so a step that created it by truncating would lose the contacts.
  FromService("Ev_MT_AddrBookLoadLocalRosterInfo_Rsp", {});
  Drain();
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("<roster/>", text);

  // Refused: absolute, "..", an over-long name, a link out of the root.
  const std::string outside = root_->path() + "_outside";
  ASSERT_EQ(0, mkdir(outside.c_str(), 0700));
  ASSERT_EQ(0, symlink(outside.c_str(), (conf + "/link").c_str()));
  // The third path starts with a normal directory and climbs out only afterwards, so looking at
  // the beginning of the text is not enough. The last is a name of 256 characters.
  const std::string kRefused[] = {"/tmp/evil.xml", "../evil.xml", "a/../../evil.xml",
                                  std::string(256, 'n')};
  for (const std::string& p : kRefused) {
    mt::TString bad = FwStr(p);
    ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_AddrBookInit_Cmd", &bad)));
    Drain();
    // A refused path must also not replace the stored one, or later file work would use it.
    EXPECT_EQ("LocalRoster.xml", Rec()->RosterPath()) << p;
  }
  // As text this path is harmless: it is relative and has no "..". It is therefore accepted as the
  // roster path, and the escape has to be stopped when the file is created, where the link would
  // be followed.
  mt::TString viaLink = FwStr("link/evil.xml");
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_AddrBookInit_Cmd", &viaLink)));
  Drain();
  EXPECT_NE(0, access((outside + "/evil.xml").c_str(), F_OK));
  // The path command keeps the old path for an empty text.
  mt::TString empty = FwStr("");
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_AddrBookSetLocalRosterPath_Cmd", &empty)));
  Drain();
  EXPECT_EQ("link/evil.xml", Rec()->RosterPath());
  unlink((conf + "/link").c_str());
  rmdir(outside.c_str());
}

TEST_F(FwdModulesTest, AddressBookKeepsAddedContactsAndMatchesExactly) {
  mt::TMTRecordErrInfo ok;
  ok.set_error(mt::emRecord_Ok);
  mt::TMTRecordErrInfo bad;
  bad.set_error(mt::emRoster_Err_RosterSn);
  mt::TAddrBookRosterInfo a;
  a.set_sn(5);
  a.set_name("Room A");
  a.set_e164("7100");
  a.set_h323id("RoomA");
  a.set_ip("10.0.0.5");
  // The second contact differs in its e164 number alone. It shares the serial number 5, so the
  // delete at the end has two candidates.
  mt::TAddrBookRosterInfo b = a;
  b.set_e164("7101");
  EXPECT_EQ(0u, Rec()->IsInAddrBook("7100"));
  FromService("Ev_MT_AddrBookAddRoster_Rsp", {&bad, &a});
  EXPECT_EQ(0u, Rec()->IsInAddrBook("7100"));
  FromService("Ev_MT_AddrBookAddRoster_Rsp", {&ok, &a});
  FromService("Ev_MT_AddrBookAddRoster_Rsp", {&ok, &b});
  for (const char* id : {"7100", "RoomA", "10.0.0.5", "7101"}) EXPECT_EQ(1u, Rec()->IsInAddrBook(id)) << id;
  // The display name is not searched, upper and lower case differ, a beginning of a number or
  // address is no match, and an empty text matches nothing, not even an empty field.
  for (const char* id : {"Room A", "rooma", "710", "10.0.0.", ""}) EXPECT_EQ(0u, Rec()->IsInAddrBook(id)) << id;
  EXPECT_TRUE(MtSrvPeerIsInAddrBook(MtSrvGetPeerOps(), "RoomA"));
  mt::TU32 sn = FwU32(5), other = FwU32(6);
  // Neither a successful delete of an unknown serial number nor a failed delete of a known one may
  // remove anything.
  FromService("Ev_MT_AddrBookDelRoster_Rsp", {&ok, &other});
  FromService("Ev_MT_AddrBookDelRoster_Rsp", {&bad, &sn});
  EXPECT_EQ(2u, Rec()->AddrBook().size());
  FromService("Ev_MT_AddrBookDelRoster_Rsp", {&ok, &sn});
  EXPECT_EQ(0u, Rec()->IsInAddrBook("7100"));
  // Both contacts have the serial number 5, and one delete removes just the first of them.
  EXPECT_EQ(1u, Rec()->IsInAddrBook("7101"));
}

// ---- Data conference ----------------------------------------------------------------------

TEST_F(FwdModulesTest, ConferenceStateFollowsTheThreeStateRows) {
  mt::TDCSSrvState stored;
  // The login state is stored first because the three conference messages share this record with
  // it. They may change the conference fields only, and the check of the login state further down
  // would show a record rebuilt from defaults.
  stored.set_server_state(mt::emLogin_Succ);
  Store(MT_SRV_DCS_STATE_KEY, stored);
  auto read = [] { return MtSrvReadKey<mt::TDCSSrvState>(MT_SRV_DCS_STATE_KEY); };
  mt::TDCSCreateConfResult create;
  create.set_confe164("8001");
  create.set_success(false);
  // The message says that it did not succeed, but with the error codes 24001 and 25601 the
  // terminal still counts as being in the conference, and the number is taken over.
  create.set_errorcode(24001);
  FromService("Ev_MT_DCS_CreateConf_Rsp", {&create});
  EXPECT_TRUE(read().in_conf());
  EXPECT_EQ("8001", read().conf_e164());
  create.set_errorcode(25601);
  create.set_confe164("8002");
  FromService("Ev_MT_DCS_CreateConf_Rsp", {&create});
  EXPECT_EQ("8002", read().conf_e164());
  // Any other code is a real failure. It clears the number as well, although the message still
  // carries 8002.
  create.set_errorcode(7);
  FromService("Ev_MT_DCS_CreateConf_Rsp", {&create});
  EXPECT_FALSE(read().in_conf());
  EXPECT_EQ("", read().conf_e164());
  // The error code 7 is still set from the step before, so success alone is enough and the code is
  // then not looked at.
  create.set_success(true);
  create.set_confe164("8003");
  FromService("Ev_MT_DCS_CreateConf_Rsp", {&create});
  EXPECT_TRUE(read().in_conf());
  mt::TMTDCSResult quit;
  // A quit that failed leaves the terminal in its conference, so flag and number both stay.
  quit.set_success(false);
  FromService("Ev_MT_DCS_QuitConf_Rsp", {&quit});
  EXPECT_TRUE(read().in_conf());
  EXPECT_EQ("8003", read().conf_e164());
  quit.set_success(true);
  FromService("Ev_MT_DCS_QuitConf_Rsp", {&quit});
  EXPECT_FALSE(read().in_conf());
  mt::TDCSConnectResult conn;
  conn.set_success(true);
  FromService("Ev_MT_DCS_ConfResult_Ntf", {&conn});
  EXPECT_TRUE(read().in_conf());
  // No payload or one of another type: nothing changes.
  mt::TString junk = FwStr("x");
  FromService("Ev_MT_DCS_ConfResult_Ntf", {&junk});
  FromService("Ev_MT_DCS_QuitConf_Rsp", {});
  EXPECT_TRUE(read().in_conf());
  EXPECT_EQ(mt::emLogin_Succ, read().server_state());

  // The store off: the record is not written over with defaults.
  MtDssSetDisabled(1);
  // The message would set the flag to false if it were written. The flag still being true
  // afterwards shows that the update was given up when the old record could not be read.
  conn.set_success(false);
  FromService("Ev_MT_DCS_ConfResult_Ntf", {&conn});
  // The store has to be on again before the checks, since they read the record from it.
  MtDssSetDisabled(0);
  EXPECT_TRUE(read().in_conf());
  EXPECT_EQ(mt::emLogin_Succ, read().server_state());
  // Bytes that do not parse stay as they are.
  const char kJunk[] = "\xff\xff\xff";
  ASSERT_EQ(0, SetData(MT_SRV_DCS_STATE_KEY, kJunk, 3));
  FromService("Ev_MT_DCS_ConfResult_Ntf", {&conn});
  char buf[8] = {};
  // Goes in as the size of the buffer and comes back as the length of the stored data. A length of
  // still 3 shows that no new record was written over the bytes.
  u32 len = sizeof(buf);
  ASSERT_EQ(0, GetData(MT_SRV_DCS_STATE_KEY, buf, &len));
  EXPECT_EQ(3u, len);
}

TEST_F(FwdModulesTest, APostThatFailsStillKeepsTheState) {
  // Too large to encode: the post fails and is logged, the handler goes on.
  mt::TString huge = FwStr(std::string(70000, 'z'));
  std::string local;
  // Node 0 makes the message local. With a remote session the state would be dropped for that
  // reason, and the test would say nothing about the failed post.
  MtMakeSessionStr(0, Client::Iid(), local);
  mt::TDCSCreateConfResult create;
  create.set_confe164("8201");
  create.set_success(true);
  CMtMsg dcs;
  dcs.SetMsgId("Ev_MT_DCS_CreateConf_Rsp");
  dcs.SetSessionId(local);
  dcs.AddBody(&create);
  // The large text is an extra payload behind the one the handler reads, so the message itself is
  // valid for it and just the forwarding fails.
  dcs.AddBody(&huge);
  LogLines log;
  auto* module = FwSlot<CMtServiceAbstractHandler>(emMtSrvModDcs);
  ASSERT_NE(nullptr, module);
  EXPECT_EQ(1u, module->HandleMsg(&dcs, 0, 0));
  // Without this line the test could pass because the post had worked after all.
  EXPECT_TRUE(log.Has("msg encode failed"));
  EXPECT_EQ("8201", MtSrvReadKey<mt::TDCSSrvState>(MT_SRV_DCS_STATE_KEY).conf_e164());

  mt::TImMemberList page;
  *page.add_array() = FwMember("91", "hank", "7040");
  mt::TU32 zero = FwU32(0);
  CMtMsg im;
  im.SetMsgId("Ev_MT_ImQueryMemberInfoByGroupSn_Ntf");
  im.SetSessionId(local);
  im.AddBody(&zero);
  im.AddBody(&page);
  im.AddBody(&huge);
  EXPECT_EQ(1u, Im()->HandleMsg(&im, 0, 0));
  // The same holds for the messaging module: the roster takes in the page even though the client
  // never receives it.
  EXPECT_TRUE(Im()->IsInRoster("7040"));
}

TEST_F(FwdModulesTest, NoStoredRecordGivesDefaultsWithTheNewFields) {
  mt::TDCSCreateConfResult create;
  create.set_confe164("8101");
  create.set_success(true);
  FromService("Ev_MT_DCS_CreateConf_Rsp", {&create});
  const auto st = MtSrvReadKey<mt::TDCSSrvState>(MT_SRV_DCS_STATE_KEY);
  // A record that does not exist is different from one that cannot be read: here a new one is
  // written, with the default state emIdle and the conference fields from the message.
  EXPECT_EQ(mt::emIdle, st.server_state());
  EXPECT_TRUE(st.in_conf());
  EXPECT_EQ("8101", st.conf_e164());
}

}  // namespace
}  // namespace srvtest
