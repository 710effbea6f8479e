// The registration cycle against the signalling fake, timers on the
// ManualClock.
#include "isv_test_util.h"
#include "websocket/wsswrapper.h"

namespace isvtest {
namespace {

using cloudsim::RegistrationStep;

// Drives the signalling client through whole registration rounds and checks two records: the
// requests the fake service received and the messages the client posted to the bus. Token, Login
// and Logout start a round, and the client's own delays run out only when a test moves the clock
// with Advance or Fire. The waits of up to 10000 ms are real time and merely bound the handover
// between threads. A test therefore waits for a request or a state before it moves the clock, and
// scripts the fake's answers before it logs in.
const char kRegisterGolden[] =
    "{\n"
    "   \"device_type\" : \"NimboMac\",\n"
    "   \"force_register\" : false,\n"
    "   \"msg_type\" : \"MT_CVS_USER_REGIST_REQ\",\n"
    "   \"seq\" : \"2454\",\n"
    "   \"token\" : \"tok-1\",\n"
    "   \"version\" : \"1.0.0\"\n"
    "}\n";

class IsvCycle : public IsvTest {};

// Bodies 0, 1 and 2 of the login result are the success flag, the error code and the sequence
// text. The sequence 2454 equals the one in the golden request, which ties the result to that
// request.
TEST_F(IsvCycle, TokenFirstThenLoginRegistersOnceTheLinkIsUp) {
  Token("tok-1");
  Login(fake_->port());
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf"));
  const Got r = rec_->Named("Ev_MtIsv_LoginRst_Ntf")[0];
  EXPECT_TRUE(r.Bool(0));
  EXPECT_EQ(0u, r.U32(1));
  EXPECT_EQ("2454", r.Str(2));
  EXPECT_TRUE(WaitState(emIsvRegRegistered));
  const auto reqs = fake_->Requests("MT_CVS_USER_REGIST_REQ");
  ASSERT_EQ(1u, reqs.size());
  EXPECT_EQ(kRegisterGolden, reqs[0].text);
  EXPECT_TRUE(reqs[0].binary);
  // The states may arrive after the login result, so the test polls for the second one before it
  // compares the whole list.
  ASSERT_TRUE(Eventually([&] { return rec_->CsvStates().size() >= 2; }));
  EXPECT_EQ((std::vector<u32>{2, 3}), rec_->CsvStates());
  EXPECT_EQ(2u, rec_->Count("Ev_MT_ServerState_Ntf"));
}

// Without a token the link still comes up, but the registration is held back. The empty request
// list proves something only because the link and the waiting state are both confirmed first.
TEST_F(IsvCycle, LoginFirstWaitsForTheToken) {
  Login(fake_->port());
  ASSERT_TRUE(fake_->WaitForLinks(1, milliseconds(10000)));
  ASSERT_TRUE(WaitState(emIsvRegWaitToken));
  EXPECT_TRUE(fake_->Requests("MT_CVS_USER_REGIST_REQ").empty());
  Token("tok-1");
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf"));
  EXPECT_TRUE(rec_->Named("Ev_MtIsv_LoginRst_Ntf")[0].Bool(0));
  EXPECT_TRUE(WaitState(emIsvRegRegistered));
}

TEST_F(IsvCycle, NoReplyIn3000MsDropsTheLinkAndReconnects3000MsLater) {
  fake_->ScriptRegistrations({{RegistrationStep::kSilence}});
  Token("tok-1");
  Login(fake_->port());
  // The request must have reached the fake before the clock moves, so that the 2999 ms count
  // against the reply wait and not against connecting.
  ASSERT_TRUE(fake_->WaitForRequests("MT_CVS_USER_REGIST_REQ", 1, milliseconds(10000)));
  Advance(2999);
  Settle();
  // At 2999 ms the link must still be open. The next step brings the sum to 2999 + 1 = 3000, so
  // the pair pins the limit to the millisecond.
  EXPECT_FALSE(fake_->WaitFor([&] { return fake_->OpenLinks() == 0; }, kNow));
  Fire(1);
  ASSERT_TRUE(fake_->WaitForOpenLinks(0, milliseconds(10000)));
  // The idle state has to be reached before the clock moves on. The count of accepted links is
  // still 1 here, which shows that the reconnect waits for its own 3000 ms.
  ASSERT_TRUE(WaitState(emIsvRegIdle));
  EXPECT_EQ(1u, fake_->Accepted());
  Fire(3000);
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf"));
  EXPECT_EQ(2u, fake_->Accepted());
  // The dropped round reported nothing of its own.
  ASSERT_EQ(1u, rec_->Count("Ev_MtIsv_LoginRst_Ntf"));
  EXPECT_TRUE(rec_->Named("Ev_MtIsv_LoginRst_Ntf")[0].Bool(0));
}

TEST_F(IsvCycle, RefusalsByCode) {
  // 30311: the anomaly, the token cleared, no retry. 30330: stop. Others:
  // retried, the waits doubling.
  fake_->ScriptRegistrations({{RegistrationStep::kRefuse, 4321}, {RegistrationStep::kRefuse, 4321},
                              {RegistrationStep::kRefuse, 30330}});
  Token("tok-1");
  Login(fake_->port());
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", 1));
  EXPECT_FALSE(rec_->Named("Ev_MtIsv_LoginRst_Ntf")[0].Bool(0));
  EXPECT_EQ(4321u, rec_->Named("Ev_MtIsv_LoginRst_Ntf")[0].U32(1));
  // The client enters the failed state after a refusal, and the test waits for it so that the
  // following 3000 ms fall into the retry wait.
  ASSERT_TRUE(WaitState(emIsvRegFailed));
  Fire(3000);
  ASSERT_TRUE(fake_->WaitForRequests("MT_CVS_USER_REGIST_REQ", 2, milliseconds(10000)));
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", 2));
  Advance(3000);  // the second wait is 6000
  Settle();
  // Only 3000 of the 6000 ms have passed, so no third request may exist yet. The next 3000 ms
  // complete the wait and bring it.
  EXPECT_FALSE(fake_->WaitForRequests("MT_CVS_USER_REGIST_REQ", 3, kNow));
  Fire(3000);
  ASSERT_TRUE(fake_->WaitForRequests("MT_CVS_USER_REGIST_REQ", 3, milliseconds(10000)));
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", 3));
  EXPECT_EQ(30330u, rec_->Named("Ev_MtIsv_LoginRst_Ntf")[2].U32(1));
  // Another doubling would give a wait of 12000 ms. Moving on by 120000 ms in all without a fourth
  // request shows that 30330 ended the retries rather than lengthened them.
  Advance(60000);
  Advance(60000);
  Settle();
  EXPECT_FALSE(fake_->WaitForRequests("MT_CVS_USER_REGIST_REQ", 4, kNow));
  EXPECT_EQ(emIsvRegFailed, State());
  EXPECT_EQ(0u, rec_->Count("Ev_MtIsv_UserAnomaly_Ntf"));
}

TEST_F(IsvCycle, EveryAccountAnomalyIsAnnouncedAtOnceAndClearsTheToken) {
  // One refusal is scripted for the first login and one for each of rounds 2 to 4. A fifth
  // registration would find no scripted refusal left.
  fake_->ScriptRegistrations({{RegistrationStep::kRefuse, 30311}, {RegistrationStep::kRefuse, 30311},
                              {RegistrationStep::kRefuse, 30311}, {RegistrationStep::kRefuse, 30311}});
  Token("tok-1");
  Login(fake_->port());
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_UserAnomaly_Ntf", 1));
  EXPECT_EQ(30311u, rec_->Named("Ev_MtIsv_UserAnomaly_Ntf")[0].U32(1));
  // No retry of its own; the token is gone, so a login waits for a new one.
  Advance(3000);
  Settle();
  EXPECT_FALSE(fake_->WaitForRequests("MT_CVS_USER_REGIST_REQ", 2, kNow));
  // Playing the sign-in module, which spaces and bounds the re-logins: a
  // login and a new token after each anomaly. Each refusal is announced at
  // once, as often as it comes; giving up is the sign-in module's.
  for (size_t round = 2; round <= 4; ++round) {
    Login(fake_->port(), true);
    // Reaching this state shows that the refusal cleared the stored token. Waiting for it also
    // keeps the order right: the same text tok-1 must arrive as a new token after the login.
    ASSERT_TRUE(WaitState(emIsvRegWaitToken));
    Token("tok-1");
    // The fake's request count and the recorder's message counts run on over the whole test, so
    // the round number is also the expected total, for example 3 requests and 3 anomalies after
    // round 3.
    ASSERT_TRUE(fake_->WaitForRequests("MT_CVS_USER_REGIST_REQ", round, milliseconds(10000)));
    ASSERT_TRUE(rec_->Wait("Ev_MtIsv_UserAnomaly_Ntf", round));
    ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", round));
    // The refusal appears twice on the bus, as an anomaly and as an ordinary login result with the
    // same code.
    EXPECT_EQ(30311u, rec_->Named("Ev_MtIsv_LoginRst_Ntf").back().U32(1));
  }
  Advance(60000);
  Settle();
  EXPECT_FALSE(fake_->WaitForRequests("MT_CVS_USER_REGIST_REQ", 5, kNow));
  EXPECT_EQ(4u, rec_->Count("Ev_MtIsv_UserAnomaly_Ntf"));
  EXPECT_EQ(0u, rec_->Count("Ev_MT_BLL_Conf_QenUserAnomaly_Ntf"));
}

// The registration gave the first login result, so index 1 is the answer to the repeated login.
// The request count staying at 1 shows that the answer came from the client's state and not from
// the service.
TEST_F(IsvCycle, ALoginWhileRegisteredAnswersAtOnce) {
  Register();
  Login(fake_->port());
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", 2));
  const Got r = rec_->Named("Ev_MtIsv_LoginRst_Ntf")[1];
  EXPECT_TRUE(r.Bool(0));
  EXPECT_EQ(0u, r.U32(1));
  EXPECT_EQ(emIsvRegRegistered, State());
  EXPECT_EQ(1u, fake_->Requests("MT_CVS_USER_REGIST_REQ").size());
}

TEST_F(IsvCycle, AnotherAddressDropsTheLinkAndRegistersThere) {
  // The second service uses the same test CA as the first, so the client's certificate check
  // accepts it without new settings.
  cloudsim::SignallingServer other(&ca_);
  other.AcceptToken("tok-1");
  Register();
  Login(other.port());
  ASSERT_TRUE(fake_->WaitForOpenLinks(0, milliseconds(10000)));
  ASSERT_TRUE(WaitState(emIsvRegIdle));
  // The new address is not dialled at once. It is taken up by the same 3000 ms reconnect wait that
  // follows a lost link.
  Fire(3000);
  ASSERT_TRUE(other.WaitForRequests("MT_CVS_USER_REGIST_REQ", 1, milliseconds(10000)));
  // Dropping the link on purpose reports nothing; the new registration does.
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", 2));
  const auto results = rec_->Named("Ev_MtIsv_LoginRst_Ntf");
  EXPECT_TRUE(results[1].Bool(0));
  EXPECT_TRUE(WaitState(emIsvRegRegistered));
  // The second service is a local object that ends with this test, so the client's link to it is
  // closed, and seen closed, before that happens.
  CMtWssCon::GetInstance()->Disconnect();
  ASSERT_TRUE(other.WaitForOpenLinks(0, milliseconds(10000)));
}

TEST_F(IsvCycle, LogoutUnregistersAndStops) {
  Register();
  Logout();
  ASSERT_TRUE(fake_->WaitForRequests("MT_CVS_USER_UNREG_REQ", 1, milliseconds(10000)));
  const auto unreg = fake_->Requests("MT_CVS_USER_UNREG_REQ")[0];
  // The client numbers its requests in sequence: the registration had 2454, so the unregistration
  // carries 2455. It must still carry the token.
  EXPECT_EQ("2455", unreg.seq);
  EXPECT_EQ("tok-1", unreg.token);
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", 2));
  const Got r = rec_->Named("Ev_MtIsv_LoginRst_Ntf")[1];
  // A completed logout is reported as a login result with a false flag and code 90, which tells it
  // from a lost link, where the code is 0.
  EXPECT_FALSE(r.Bool(0));
  EXPECT_EQ(90u, r.U32(1));
  ASSERT_TRUE(fake_->WaitForOpenLinks(0, milliseconds(10000)));
  // The client ended the link; the service only confirmed.
  for (const auto& f : fake_->Frames()) EXPECT_FALSE(!f.from_client && f.opcode == 8);
  ASSERT_TRUE(Eventually([&] { return rec_->CsvStates().size() >= 4; }));
  const std::vector<u32> states = rec_->CsvStates();
  // Registering gave the states 2 and 3, and the logout adds 4 and then 0. Only the first four
  // entries are compared.
  EXPECT_EQ((std::vector<u32>{2, 3, 4, 0}), std::vector<u32>(states.begin(), states.begin() + 4));
  // These steps cover the usual 3000 ms reconnect wait twice. The link made for the registration
  // counts as the first, so a second link would mean that the logout left a retry armed.
  Advance(3000);
  Advance(3000);
  Settle();
  EXPECT_FALSE(fake_->WaitForLinks(2, kNow));
  EXPECT_EQ(emIsvRegIdle, State());
}

TEST_F(IsvCycle, AServiceClosingAfterItsConfirmationGivesOneResultAndNoRetry) {
  fake_->CloseAfterUnregistration(true);
  Register();
  Logout();
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", 2));
  ASSERT_TRUE(fake_->WaitForOpenLinks(0, milliseconds(10000)));
  // The fake seeing no open link does not prove that the client has handled the close. The
  // client's own connection flag must fall too before the clock moves, or a wrongly armed retry
  // could be missed.
  ASSERT_TRUE(Eventually([] { return bCon.load() == 0; }));
  Fire(3000);
  Fire(3000);
  // The clock has already moved, so a stray reconnect would now be under way. The 300 ms of real
  // time give it a chance to show.
  EXPECT_FALSE(fake_->WaitForLinks(2, milliseconds(300)));
  const auto results = rec_->Named("Ev_MtIsv_LoginRst_Ntf");
  // One result belongs to the registration and one to the logout. The close by the service must
  // not add a third.
  ASSERT_EQ(2u, results.size());
  EXPECT_FALSE(results[1].Bool(0));
  EXPECT_EQ(90u, results[1].U32(1));
  EXPECT_EQ(emIsvRegIdle, State());
}

TEST_F(IsvCycle, TheLinkGoingDownReportsAndReconnects) {
  Register();
  fake_->DropLinks(false);
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", 2));
  const Got r = rec_->Named("Ev_MtIsv_LoginRst_Ntf")[1];
  EXPECT_FALSE(r.Bool(0));
  // A lost link carries code 0 together with the false flag, so code 0 alone does not mean
  // success.
  EXPECT_EQ(0u, r.U32(1));
  ASSERT_TRUE(WaitState(emIsvRegIdle));
  Fire(3000);
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", 3));
  EXPECT_TRUE(rec_->Named("Ev_MtIsv_LoginRst_Ntf")[2].Bool(0));
  EXPECT_EQ(2u, fake_->Accepted());
}

TEST_F(IsvCycle, TheKeepAliveTimerFiresEvery10000MsAndSendsNothing) {
  // The counter may already have moved before this test, so the checks are relative to its present
  // value.
  const u32 before = Ins()->Handler()->KeepAliveFired();
  Fire(10000);
  // The first expiry must be counted before the clock moves again, so that each step of 10000 ms
  // is matched with one expiry.
  ASSERT_TRUE(Eventually([&] { return Ins()->Handler()->KeepAliveFired() == before + 1; }));
  Fire(10000);
  ASSERT_TRUE(Eventually([&] { return Ins()->Handler()->KeepAliveFired() == before + 2; }));
  EXPECT_TRUE(fake_->Requests().empty());
}

TEST_F(IsvCycle, BadInputFromTheServiceLeavesTheCycleRunning) {
  // Cut JSON, an unknown type and a binary frame in place of the reply, then
  // silence: the reply wait runs out and the next round registers.
  fake_->ScriptRegistrations({{RegistrationStep::kCutJson}});
  Token("tok-1");
  Login(fake_->port());
  ASSERT_TRUE(fake_->WaitForRequests("MT_CVS_USER_REGIST_REQ", 1, milliseconds(10000)));
  fake_->PushText("{\"msg_type\":\"CVS_MT_SOMETHING\",\"success\":1}");
  // This is a well-formed success reply with the awaited sequence number. Only its binary frame
  // type keeps it from completing the registration.
  fake_->PushBinary(cloudsim::SignallingRegisterReply(true, 0, "2454"));
  fake_->PushText("not json");
  fake_->PushText("{\"success\":1}");
  // The clock stands still during these 300 ms of real time, so the reply wait cannot expire. The
  // absence of a result therefore shows that no push was taken as the reply.
  EXPECT_FALSE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf", 1, 300));
  Fire(3000);
  ASSERT_TRUE(fake_->WaitForOpenLinks(0, milliseconds(10000)));
  ASSERT_TRUE(WaitState(emIsvRegIdle));  // the retry is armed
  Fire(3000);
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_LoginRst_Ntf"));
  EXPECT_TRUE(rec_->Named("Ev_MtIsv_LoginRst_Ntf")[0].Bool(0));
}

TEST_F(IsvCycle, AReplyWithoutItsRequestIsDropped) {
  Register();
  // The refusal repeats the sequence number of the registration already answered. With no request
  // outstanding it must neither change the state nor post a second result.
  fake_->PushText(cloudsim::SignallingRegisterReply(false, 4321, "2454"));
  fake_->PushText("{\"msg_type\":\"CVS_MT_USER_UNREG_RSP\",\"success\":1,\"error_code\":0}");
  // A push that does reach the bus shows the link read both before it.
  fake_->PushText("{\"msg_type\":\"CVS_MT_CONF_OUT_NTF\",\"conf_e164\":\"77\"}");
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_ConfOut_Ntf"));
  EXPECT_EQ(1u, rec_->Count("Ev_MtIsv_LoginRst_Ntf"));
  EXPECT_EQ(emIsvRegRegistered, State());
}

TEST_F(IsvCycle, PushesReachTheBus) {
  Register();
  fake_->PushText(
      "{\"msg_type\":\"CVS_MT_CONF_INVATE_NTF\",\"success\":1,\"error_code\":0,\"seq\":\"9\","
      "\"conf_e164\":\"0512\"}");
  fake_->PushText(
      "{\"msg_type\":\"CVS_MT_CONF_JOIN_RSP\",\"success\":1,\"error_code\":0,\"meeting_domain\":\"d\","
      "\"meeting_code\":\"c\",\"member_uuid\":\"mu\",\"meeting_uuid\":\"cu\",\"client_appid\":\"ca\","
      "\"meeting_appid\":\"ma\",\"meeting_token\":\"secret\",\"user_id\":\"u\",\"meeting_name\":\"n\"}");
  fake_->PushText(
      "{\"msg_type\":\"CVS_MT_GET_USER_RSP\",\"user_infos\":[{\"user_id\":\"a\",\"user_name\":\"A\","
      "\"user_e164\":\"1\"},{\"user_id\":\"b\"}]}");
  fake_->PushText("{\"msg_type\":\"CVS_MT_CONF_READYTOEND_NTF\",\"conf_e164\":\"0512\",\"time_limit\":300,"
                  "\"is_experience_conf\":1}");
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_ConfWillEnd_Ntf"));
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_InvitedFromCsv_Ntf"));
  const Got inv = rec_->Named("Ev_MtIsv_InvitedFromCsv_Ntf")[0];
  EXPECT_TRUE(inv.Bool(0));
  EXPECT_EQ("9", inv.Str(2));
  EXPECT_EQ("0512", inv.Str(3));
  // The push has no field for this body. The message still carries the body, with its value unset,
  // so a receiver can rely on the position.
  ASSERT_NE(nullptr, inv.Body<mt::TString>(4));
  EXPECT_FALSE(inv.Body<mt::TString>(4)->has_value());
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_JoinConfParam_Ntf"));
  const auto* join = rec_->Named("Ev_MtIsv_JoinConfParam_Ntf")[0].Body<mt::TJoinQenConfParam>(3);
  ASSERT_NE(nullptr, join);
  EXPECT_EQ("secret", join->conf_token());
  EXPECT_EQ("cu", join->conf_uuid());
  EXPECT_EQ("n", join->conf_name());
  ASSERT_TRUE(rec_->Wait("Ev_MtIsv_GetUserDetailRst_Ntf"));
  const auto* users = rec_->Named("Ev_MtIsv_GetUserDetailRst_Ntf")[0].Body<mt::TRpQenUserDetail>(3);
  ASSERT_NE(nullptr, users);
  ASSERT_EQ(2, users->detail_size());
  EXPECT_EQ("A", users->detail(0).user_name());
  // The second user came with an id alone, and the missing name stays unset instead of becoming an
  // empty text.
  EXPECT_FALSE(users->detail(1).has_user_name());
  const auto* end = rec_->Named("Ev_MtIsv_ConfWillEnd_Ntf")[0].Body<mt::TQenConfWillEndInfo>(3);
  ASSERT_NE(nullptr, end);
  EXPECT_EQ(300u, end->time_limit());
  EXPECT_TRUE(end->is_experience_conf());
}

// The six commands and the JSON the service gets for each.
TEST_F(IsvCycle, CommandsBecomeTheServiceJson) {
  Register();
  mt::TQenJoinConf join;
  join.set_conf_e164("0512");
  join.set_conf_pwd("pw");
  // The list named none stays empty on purpose: its row expects JSON with no user_ids key at all.
  mt::TMultiStr three, none;
  for (const char* s : {"u1", "u2", "u3"}) three.add_str(s);
  mt::TString e164;
  e164.set_value("0512");
  mt::TBOOL32 yes, no;
  yes.set_value(true);
  no.set_value(false);
  struct Row {
    const char* name;
    std::vector<google::protobuf::Message*> bodies;
    const char* type;
    const char* golden;
  };
  // Bodies are added in the order listed, and that order gives them their meaning. For the
  // conference state the second body picks the message type, yes giving JOIN and no giving QUIT,
  // while the audio row turns yes and no into mute_state 1 and silence_state 0. The goldens list
  // their keys alphabetically.
  const Row rows[] = {
      {"Ev_MtIsv_JoinConf_Cmd", {&join}, "MT_CVS_CONF_JOIN_REQ",
       "{\n   \"conf_e164\" : \"0512\",\n   \"conf_pwd\" : \"pw\",\n   \"msg_type\" : \"MT_CVS_CONF_JOIN_REQ\",\n"
       "   \"seq\" : \"112233\",\n   \"token\" : \"tok-1\"\n}\n"},
      {"Ev_MtIsv_GetUserDetail_Cmd", {&three}, "MT_CVS_GET_USER_REQ",
       "{\n   \"msg_type\" : \"MT_CVS_GET_USER_REQ\",\n   \"seq\" : \"112233\",\n   \"token\" : \"tok-1\",\n"
       "   \"user_ids\" : [ \"u1\", \"u2\", \"u3\" ]\n}\n"},
      {"Ev_MtIsv_NotifyCsvConfState_Ntf", {&e164, &yes}, "MT_CVS_CONF_JOIN_NTF",
       "{\n   \"conf_e164\" : \"0512\",\n   \"msg_type\" : \"MT_CVS_CONF_JOIN_NTF\",\n   \"seq\" : \"112233\",\n"
       "   \"token\" : \"tok-1\"\n}\n"},
      {"Ev_MtIsv_NotifyCsvConfState_Ntf", {&e164, &no}, "MT_CVS_CONF_QUIT_NTF",
       "{\n   \"conf_e164\" : \"0512\",\n   \"msg_type\" : \"MT_CVS_CONF_QUIT_NTF\",\n   \"seq\" : \"112233\",\n"
       "   \"token\" : \"tok-1\"\n}\n"},
      {"Ev_MtIsv_NotifyCsvAudState_Ntf", {&e164, &yes, &no}, "MT_CVS_VOICE_STATE_NTF",
       "{\n   \"conf_e164\" : \"0512\",\n   \"msg_type\" : \"MT_CVS_VOICE_STATE_NTF\",\n   \"mute_state\" : 1,\n"
       "   \"seq\" : \"112233\",\n   \"silence_state\" : 0,\n   \"token\" : \"tok-1\"\n}\n"},
      {"Ev_MtIsv_NotifyCsvSharedState_Ntf", {&e164, &yes}, "MT_CVS_SHARE_STATE_NTF",
       "{\n   \"conf_e164\" : \"0512\",\n   \"msg_type\" : \"MT_CVS_SHARE_STATE_NTF\",\n   \"seq\" : \"112233\",\n"
       "   \"share_state\" : 1,\n   \"token\" : \"tok-1\"\n}\n"},
      {"Ev_MtIsv_InviteUser_Cmd", {&e164, &none}, "MT_CVS_USER_ADD_REQ",
       "{\n   \"conf_e164\" : \"0512\",\n   \"msg_type\" : \"MT_CVS_USER_ADD_REQ\",\n   \"seq\" : \"112233\",\n"
       "   \"token\" : \"tok-1\"\n}\n"},
  };
  for (const Row& row : rows) {
    // Requests of a type add up over the rows, so the count taken before posting is also the index
    // of the new request.
    const size_t before = fake_->Requests(row.type).size();
    CMtMsg m;
    m.SetMsgId(row.name);
    for (auto* b : row.bodies) m.AddBody(b);
    rec_->Post(m);
    ASSERT_TRUE(fake_->WaitForRequests(row.type, before + 1, milliseconds(10000))) << row.name;
    EXPECT_EQ(row.golden, fake_->Requests(row.type)[before].text) << row.name;
  }
  // A command without its payload sends nothing.
  const size_t total = fake_->Requests().size();
  CMtMsg bare;
  bare.SetMsgId("Ev_MtIsv_JoinConf_Cmd");
  rec_->Post(bare);
  // The complete command is posted second as a marker. Once it arrives, exactly one more request
  // than before shows that the bare command was handled and sent nothing.
  CMtMsg mark;
  mark.SetMsgId("Ev_MtIsv_NotifyCsvSharedState_Ntf");
  mark.AddBody(&e164);
  mark.AddBody(&no);
  rec_->Post(mark);
  ASSERT_TRUE(fake_->WaitFor([&] { return fake_->Requests().size() == total + 1; }, milliseconds(10000)));
  EXPECT_EQ("MT_CVS_SHARE_STATE_NTF", fake_->Requests().back().msg_type);
}

}  // namespace
}  // namespace isvtest

namespace isvtest {
namespace {

TEST_F(IsvCycle, ATextOver65535BytesIsRefusedAndTheLinkGoesOn) {
  Register();
  mt::TMultiStr many;
  // Each entry takes 6 bytes in the array form of the goldens: two characters, two quotes, a comma
  // and a space. 12000 entries give about 72000 bytes, which is over the limit.
  for (int i = 0; i < 12000; ++i) many.add_str("u" + std::to_string(i % 10));
  CMtMsg big;
  big.SetMsgId("Ev_MtIsv_GetUserDetail_Cmd");
  big.AddBody(&many);
  rec_->Post(big);
  mt::TMultiStr one;
  one.add_str("after");
  CMtMsg small;
  small.SetMsgId("Ev_MtIsv_GetUserDetail_Cmd");
  small.AddBody(&one);
  rec_->Post(small);
  ASSERT_TRUE(fake_->WaitForRequests("MT_CVS_GET_USER_REQ", 1, milliseconds(10000)));
  const auto got = fake_->Requests("MT_CVS_GET_USER_REQ");
  // The small request was posted after the big one, so its arrival as the only request shows that
  // the big one was dropped and not merely late.
  ASSERT_EQ(1u, got.size());
  EXPECT_NE(std::string::npos, got[0].text.find("\"after\""));
  EXPECT_EQ(1, bCon.load());
}

}  // namespace
}  // namespace isvtest
