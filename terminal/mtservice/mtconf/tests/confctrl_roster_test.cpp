// The in-conference control: conference entry, the roster, the password
// handshake, chair and speaker, and the chair's operations on terminals.
#include <gtest/gtest.h>

#include "confctrl_test_util.h"

namespace confctrltest {
namespace {

// Page sends the adapter's answer to a terminal list request, and OnlineNow reads the resulting
// list back. The tests drive the roster through these two and compare what the client was told
// with what the object holds.
class RosterTest : public ConfCtrlTest {
 protected:
  // The bodies go in a fixed order: list flag, state, terminals. With list true the state says
  // whether more pages follow; with list false the message is the answer about a single terminal.
  void Page(bool list, u32 state, const std::vector<mt::TMtInfo>& ters) {
    mt::TBOOL32 bList = B(list);
    mt::TU32 tState = U(state);
    mt::TRpMtInfo tList;
    for (const auto& t : ters) *tList.add_mt_info() = t;
    FromPa("Ev_Mtpa_GetTerminalInfo_Rsp", {&bList, &tState, &tList});
  }
  // Returns a copy, so a test can look at the list while the service goes on changing its own.
  mt::TRpMtInfo OnlineNow() {
    return Read([](CMtConfCtrl* c) { return c->GetOnLineTerList(); });
  }
};

// A scripted multipoint conference from the adapter, start to end.
TEST_F(RosterTest, ScriptedConferenceBuildsTheRosterTheApiSees) {
  // A label with terminal id 0 is refused; the one before stays.
  Label(3, 7);
  // The mcu is the same but terminal id 0 is no valid label, so there is no second notice and 3/7
  // stays. The requests for the offline list and the names, counted below, were also sent just
  // once.
  Label(3, 0);
  EXPECT_EQ(1u, Ntf("Ev_MT_BLL_Conf_TerLabel_Ntf").size());
  EXPECT_EQ(7u, Read([](CMtConfCtrl* c) { return c->LocalLabel().ter_id(); }));
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_OffLineTerList_Req").size());
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_TerGetAllTerName_Req").size());

  // Pages: nothing until the last one, which sends the whole list once.
  Page(true, mt::emList_Not_Finished, {Ter(3, 9, "nine"), Ter(1, 4, "four")});
  // The terminal 0/5 has no mcu and is left out; it is missing from the list sent with the last
  // page.
  Page(true, mt::emList_Not_Finished, {Ter(2, 1, "one"), Ter(0, 5, "no mcu")});
  EXPECT_TRUE(Ntf("Ev_MT_BLL_Conf_OnLineTerList_Ntf").empty());
  Page(true, mt::emList_Finished, {Ter(1, 2, "two")});
  auto lists = Ntf("Ev_MT_BLL_Conf_OnLineTerList_Ntf");
  ASSERT_EQ(1u, lists.size());
  // Four terminals came in three pages and in no order; they leave sorted by mcu and then by
  // terminal.
  EXPECT_EQ((std::vector<std::pair<u32, u32>>{{1, 2}, {1, 4}, {2, 1}, {3, 9}}),
            Keys(*lists[0].Body<mt::TRpMtInfo>(0)));

  // The names of all terminals: exactly the received list is notified.
  Online({Ter(5, 5, "five")});
  lists = Ntf("Ev_MT_BLL_Conf_OnLineTerList_Ntf");
  ASSERT_EQ(2u, lists.size());
  // The notice carries just the list that arrived, while the roster keeps the earlier four and
  // adds this one, which makes the five checked next.
  EXPECT_EQ((std::vector<std::pair<u32, u32>>{{5, 5}}), Keys(*lists[1].Body<mt::TRpMtInfo>(0)));
  EXPECT_EQ(5u, OnlineNow().mt_info_size());

  // A join of the own label adds and sends nothing.
  Clear();
  // This is the label accepted at the start. The terminal itself is not part of the online list
  // and must not be announced to its own user.
  mt::TMtId self = Id(3, 7);
  FromPa("Ev_Mtpa_TerJoin_Ntf", {&self});
  EXPECT_TRUE(Ntf("Ev_MT_BLL_Conf_TerJoin_Ntf").empty());
  EXPECT_TRUE(ToPa("Ev_Mtpa_TerGetOhterTerName_Req").empty());
  // A join of a listed terminal resets it to its label until its name comes.
  mt::TMtId four = Id(1, 4);
  FromPa("Ev_Mtpa_TerJoin_Ntf", {&four});
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_TerGetOhterTerName_Req").size());
  // Index 1 is 1/4 because the list is in key order and 1/2 comes first. The alias "four" is gone
  // until the answer with the name arrives.
  EXPECT_EQ("", OnlineNow().mt_info(1).alias());
  mt::TMtInfo named = Ter(1, 4, "four again");
  FromPa("Ev_Mtpa_TerGetOhterTerName_Rsp", {&named});
  auto joins = Ntf("Ev_MT_BLL_Conf_TerJoin_Ntf");
  // Two join notices since the Clear, the later of them with the name, so a client must accept a
  // second join for a terminal it already knows.
  ASSERT_EQ(2u, joins.size());
  EXPECT_EQ("four again", joins[1].Body<mt::TMtInfo>(0)->alias());

  // A telephone leaves: offered for recall once.
  mt::TMtInfo phone = Ter(4, 1, "phone", mt::EmMt_Type_PHONE);
  // A name answer is enough to put a terminal on the list; no join notice is needed before it.
  FromPa("Ev_Mtpa_TerGetOhterTerName_Rsp", {&phone});
  mt::TMtId phoneId = Id(4, 1);
  FromPa("Ev_Mtpa_TerLeft_Ntf", {&phoneId});
  // The same telephone comes back and leaves again. Both leaves are notified, but the recall is
  // offered just the first time.
  FromPa("Ev_Mtpa_TerGetOhterTerName_Rsp", {&phone});
  FromPa("Ev_Mtpa_TerLeft_Ntf", {&phoneId});
  auto offers = Ntf("Ev_MT_BLL_Conf_IsRecallDial_Ntf");
  ASSERT_EQ(1u, offers.size());
  EXPECT_EQ("phone", offers[0].Body<mt::TString>(0)->value());
  EXPECT_EQ(2u, Ntf("Ev_MT_BLL_Conf_TerLeft_Ntf").size());

  // Dropped by the chair: never offered.
  mt::TMtInfo phone2 = Ter(4, 2, "phone2", mt::EmMt_Type_PHONE);
  FromPa("Ev_Mtpa_TerGetOhterTerName_Rsp", {&phone2});
  mt::TMtId phone2Id = Id(4, 2);
  // The drop has to come before the leave: it is how the control knows that the chair wanted the
  // telephone gone.
  Api("Ev_MT_BLL_Conf_DropTer_Cmd", {&phone2Id});
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_DropTer_Cmd").size());
  FromPa("Ev_Mtpa_TerLeft_Ntf", {&phone2Id});
  // Still the one offer made for the first telephone.
  EXPECT_EQ(1u, Ntf("Ev_MT_BLL_Conf_IsRecallDial_Ntf").size());
  EXPECT_EQ(-1, Read([&](CMtConfCtrl* c) { return c->GetRecallDialState(phone2Id); }));

  // A leave of an unknown terminal: logged, nothing offered, the service serves on.
  mt::TMtId stranger = Id(9, 9);
  FromPa("Ev_Mtpa_TerLeft_Ntf", {&stranger});
  // Both telephones are gone, and the leave of the unknown terminal took nobody else off the list.
  EXPECT_EQ((std::vector<std::pair<u32, u32>>{{1, 2}, {1, 4}, {2, 1}, {3, 9}, {5, 5}}), Keys(OnlineNow()));
  EXPECT_TRUE(pa_->BadHops().empty());
}

TEST_F(RosterTest, SingleTerminalAnswersAndOtherStates) {
  // With the list flag false the terminal is added at once, announced as a join and asked for its
  // status; there is no page to wait for.
  Page(false, 0, {Ter(1, 3, "three", mt::EmMt_Type_PHONE)});
  EXPECT_EQ(1u, Ntf("Ev_MT_BLL_Conf_TerJoin_Ntf").size());
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_TerGetTerStatus_Req").size());
  // An empty single answer is not handled and changes nothing.
  u32 handled = 9;
  // HandleMsg is called directly, on the service, because its return value is what is tested. The
  // variable starts at 9, so a 0 can only come from the call. The bodies are locals and stay alive
  // until it returns.
  OnService([&handled] {
    CMtMsg m;
    m.SetMsgId("Ev_Mtpa_GetTerminalInfo_Rsp");
    mt::TBOOL32 b = B(false);
    mt::TU32 s = U(0);
    mt::TRpMtInfo l;
    m.AddBody(&b);
    m.AddBody(&s);
    m.AddBody(&l);
    handled = CMtConfCtrl::Instance()->HandleMsg(&m, 0, 0);
  });
  EXPECT_EQ(0u, handled);
  // Neither of these states adds its terminals. The two messages together cause one list notice,
  // and it holds just the terminal known from before.
  Page(true, mt::emList_UnCompleted, {Ter(1, 8, "ignored")});
  Page(true, mt::emList_Timeout, {Ter(1, 9, "ignored")});
  auto lists = Ntf("Ev_MT_BLL_Conf_OnLineTerList_Ntf");
  ASSERT_EQ(1u, lists.size());
  EXPECT_EQ((std::vector<std::pair<u32, u32>>{{1, 3}}), Keys(*lists[0].Body<mt::TRpMtInfo>(0)));
}

TEST_F(RosterTest, PeerTextsReachTheApiCutAndCleaned) {
  // The bad byte sits behind 200 letters and therefore beyond the limit, so the alias is cut to
  // plain letters with no '?' at the end.
  mt::TMtInfo t = Ter(1, 2, std::string(200, 'a') + "\xFF");
  t.set_e164(std::string(70, '1'));
  Online({t});
  auto got = Ntf("Ev_MT_BLL_Conf_OnLineTerList_Ntf");
  ASSERT_EQ(1u, got.size());
  const mt::TMtInfo& out = got[0].Body<mt::TRpMtInfo>(0)->mt_info(0);
  EXPECT_EQ(std::string(MT_CONFCTRL_ALIAS_MAX, 'a'), out.alias());
  EXPECT_EQ(MT_CONFCTRL_E164_MAX, out.e164().size());
}

TEST_F(RosterTest, ListsTooLargeForOneEnvelopeAreCutInKeyOrder) {
  // The adapter pages them, last terminals first; none of its pages is too large.
  for (u32 page = 0; page < 15; page++) {
    std::vector<mt::TMtInfo> many;
    for (u32 i = 0; i < 200; i++) {
      // Counts down: page 0 holds 3000 to 2801 and page 14 ends at 3000 - 2800 - 199 = 1. The
      // lowest numbers thus arrive last, so a cut by arrival would keep the wrong ones.
      const u32 ter = 3000 - page * 200 - i;
      many.push_back(Ter(1, ter, "terminal with a rather long name number " + std::to_string(ter)));
    }
    Page(true, mt::emList_Not_Finished, many);
  }
  // All terminals are held. The limit applies to what is sent out, not to the roster.
  EXPECT_EQ(3000u, Read([](CMtConfCtrl* c) { return c->OnLineNum(); }));
  Clear();
  // An empty last page still completes the list and triggers the notice.
  Page(true, mt::emList_Finished, {});
  auto got = Ntf("Ev_MT_BLL_Conf_OnLineTerList_Ntf");
  ASSERT_EQ(1u, got.size());
  const auto keys = Keys(*got[0].Body<mt::TRpMtInfo>(0));
  ASSERT_EQ(MT_CONFCTRL_API_LIST_MAX, keys.size());
  EXPECT_EQ(std::make_pair(1u, 1u), keys.front());
  // The cut keeps the first 256 keys, 1/1 to 1/256, which came with the last two pages.
  EXPECT_EQ(std::make_pair(1u, 256u), keys.back());
  // The answer to a query is cut the same way.
  Api("Ev_MT_BLL_Conf_OnLineTerList_Req");
  ASSERT_EQ(1u, Ntf("Ev_MT_BLL_Conf_OnLineTerList_Rsp").size());
  EXPECT_EQ(256, Ntf("Ev_MT_BLL_Conf_OnLineTerList_Rsp")[0].Body<mt::TRpMtInfo>(0)->mt_info_size());
}

// md5Asked is the flag in the adapter's request; sentAsMd5 is the expected outcome, which also
// depends on the protocol.
struct PwdRow {
  const char* name;
  u32 protocol;
  bool md5Asked;
  bool sentAsMd5;
};

TEST_F(RosterTest, PasswordTravelsAsTypedOrAsItsMd5Text) {
  const PwdRow rows[] = {
      {"sip with md5", mt::emsip, true, true},
      {"h323 with md5", mt::em323, true, false},
      {"sip without md5", mt::emsip, false, false},
  };
  for (const PwdRow& r : rows) {
    // Ends the state left by the row before, its label included, which is why the label is given
    // again below.
    Reset();
    Clear();
    SetCall(mt::emCallMCC, r.protocol);
    Label(1, 2);
    mt::TBOOL32 md5 = B(r.md5Asked);
    FromPa("Ev_Mtpa_McGetTerPwd_Req", {&md5});
    // The request is repeated while the first one is still open; the user must be prompted once,
    // not twice.
    FromPa("Ev_Mtpa_McGetTerPwd_Req", {&md5});
    EXPECT_EQ(1u, Ntf("Ev_MT_BLL_Conf_McReqPassword_Cmd").size()) << r.name;
    mt::TBytes typed = Bytes("123456");
    Api("Ev_MT_BLL_Conf_MtRspPassword_Cmd", {&typed});
    auto got = ToPa("Ev_Mtpa_McGetTerPwd_Rsp");
    ASSERT_EQ(1u, got.size()) << r.name;
    // Body 0 of the answer is the own label, which is how the receiver knows who is answering.
    EXPECT_EQ(2u, got[0].Body<mt::TMtId>(0)->ter_id());
    if (r.sentAsMd5) {
      // With MD5 there are three bodies: the label, the 32-digit MD5 text of "123456" and a flag
      // that says so. Without it the flag is left out altogether.
      ASSERT_EQ(3u, got[0].bodies.size());
      EXPECT_EQ("e10adc3949ba59abbe56e057f20f883e", got[0].Body<mt::TBytes>(1)->value());
      EXPECT_TRUE(got[0].Body<mt::TBOOL32>(2)->value());
    } else {
      ASSERT_EQ(2u, got[0].bodies.size()) << r.name;
      EXPECT_EQ("123456", got[0].Body<mt::TBytes>(1)->value());
    }
    // The answer ends the wait: a second one is refused.
    Api("Ev_MT_BLL_Conf_MtRspPassword_Cmd", {&typed});
    EXPECT_EQ(1u, ToPa("Ev_Mtpa_McGetTerPwd_Rsp").size());
    EXPECT_TRUE(ToPa("Ev_Mtpa_MakeMeChair_Req").empty()) << "only the creating terminal asks for the chair";
  }
}

TEST_F(RosterTest, CreatingTerminalAsksForTheChairAndInvitesItsListOnce) {
  mt::TRpMtAddr invitees;
  invitees.add_mt_addr()->set_alias("a");
  invitees.add_mt_addr()->set_alias("b");
  // Makes this terminal the creator of the conference, with two invitees. It is set before the
  // password answer, because that answer is the moment at which the chair is asked for.
  OnService([&invitees] { CMtCall::Instance()->SetCreateConfForTest(1, invitees); });
  Label(1, 2);
  FromPa("Ev_Mtpa_McGetTerPwd_Req");
  mt::TBytes typed = Bytes("x");
  Api("Ev_MT_BLL_Conf_MtRspPassword_Cmd", {&typed});
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_MakeMeChair_Req").size());
  GrantChair();
  // The grant is repeated, yet there are two invitations and not four: the list is used up by the
  // first grant.
  GrantChair();
  auto inv = ToPa("Ev_Mtpa_ChairInviteTer_Req");
  ASSERT_EQ(2u, inv.size());
  EXPECT_EQ("b", inv[1].Body<mt::TMtAddr>(0)->alias());
}

TEST_F(RosterTest, PasswordAnswerWithoutRequestOrPayloadSendsNothing) {
  mt::TBytes typed = Bytes("123");
  // Nobody has asked for a password yet, so the answer is dropped.
  Api("Ev_MT_BLL_Conf_MtRspPassword_Cmd", {&typed});
  FromPa("Ev_Mtpa_McGetTerPwd_Req");
  // Now a request is open, but the answer has no body. It is not sent on and, as the last check
  // shows, it does not end the wait either.
  Api("Ev_MT_BLL_Conf_MtRspPassword_Cmd");
  EXPECT_TRUE(ToPa("Ev_Mtpa_McGetTerPwd_Rsp").empty());
  // The bad answers must not cost the command its registration, or a proper answer could no longer
  // get in.
  EXPECT_TRUE(Read([](CMtConfCtrl* c) {
    return c->IsMsgRegistered("Ev_MT_BLL_Conf_MtRspPassword_Cmd") != 0;
  }));
  Api("Ev_MT_BLL_Conf_IsEnterPassword_Req");
  EXPECT_TRUE(Ntf("Ev_MT_BLL_Conf_IsEnterPassword_Rsp")[0].Body<mt::TBOOL32>(0)->value()) << "still waiting";
}

// ---- Chair and speaker ------------------------------------------------------------------------

TEST_F(RosterTest, ChairAndSpeakerChangesReachTheKeyBeforeTheNotice) {
  Label(1, 5);
  GrantChair();
  EXPECT_TRUE(Read([](CMtConfCtrl* c) { return c->IsChair() != 0; }));
  EXPECT_EQ(5u, ConfInfoKey().chairman().ter_id());
  EXPECT_EQ(1u, Ntf("Ev_MT_BLL_Conf_GetChairToken_Ntf").size());

  FromPa("Ev_Mtpa_WithdrawChair_Ntf");
  auto chair = Ntf("Ev_MT_BLL_Conf_Chair_Ntf");
  ASSERT_EQ(1u, chair.size());
  // The chairman is sent as a label with its fields present and zero, not as an empty message, so
  // a client that reads the id gets an explicit 0.
  EXPECT_TRUE(chair[0].Body<mt::TMtId>(0)->has_ter_id());
  EXPECT_EQ(0u, chair[0].Body<mt::TMtId>(0)->ter_id());
  EXPECT_TRUE(ConfInfoKey().chairman().has_mcu_id());
  Api("Ev_MT_BLL_Conf_TerLabel_Req");
  // The second body of the label answer reports the grant, which is kept apart from the chairman
  // in the record: the record is zeroed while this stays true.
  EXPECT_TRUE(Ntf("Ev_MT_BLL_Conf_TerLabel_Rsp")[0].Body<mt::TBOOL32>(1)->value()) << "the grant stays";

  mt::TMtId other = Id(1, 6);
  FromPa("Ev_Mtpa_Speaker_Ntf", {&other});
  EXPECT_EQ(6u, ConfInfoKey().speaker().ter_id());
  FromPa("Ev_Mtpa_SeenByAll_Ntf");
  EXPECT_TRUE(Read([](CMtConfCtrl* c) { return c->IsSpeaker() != 0; }));
  FromPa("Ev_Mtpa_CancelSeenByAll_Ntf");
  // The speaker is cleared differently from the chairman: the field is present in the record, but
  // nothing inside it is set.
  EXPECT_TRUE(ConfInfoKey().has_speaker());
  EXPECT_EQ(0u, ConfInfoKey().speaker().ByteSizeLong());
  EXPECT_FALSE(Read([](CMtConfCtrl* c) { return c->IsSpeaker() != 0; }));

  // The own label named by the adapter: chair without the grant's invitations.
  Reset();
  Label(1, 5);
  mt::TMtId self = Id(1, 5);
  // Being named by the adapter and being granted the chair are two states. IsChair follows the
  // label in this message, while ChairGranted stays false.
  FromPa("Ev_Mtpa_ChairPos_Rsp", {&self});
  EXPECT_TRUE(Read([](CMtConfCtrl* c) { return c->IsChair() != 0; }));
  EXPECT_FALSE(Read([](CMtConfCtrl* c) { return c->ChairGranted() != 0; }));
  // A new label while the grant is held becomes the chairman.
  GrantChair();
  // The record must follow the label. The chairman was 1/5 through the grant and becomes 1/8
  // without any further message about the chair.
  Label(1, 8);
  EXPECT_EQ(8u, ConfInfoKey().chairman().ter_id());
}

TEST_F(RosterTest, ChairCommandsGoToTheAdapterWhateverTheChair) {
  struct Row {
    const char* in;
    const char* out;
    bool withId;
  };
  // No label or grant is set up, so every row is sent by a terminal that is not known to be the
  // chair, and the control must still forward it. Agreeing to a speaker and assigning one go out
  // under names that differ only in their ending, _Cmd and _Req.
  const Row rows[] = {
      {"Ev_MT_BLL_Conf_ApplySpeak_Cmd", "Ev_Mtpa_ApplyMcSpeak_Req", false},
      {"Ev_MT_BLL_Conf_ChairAgreeSpeak_Cmd", "Ev_Mtpa_Broadcast_Cmd", true},
      {"Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd", "Ev_Mtpa_Broadcast_Req", true},
      {"Ev_MT_BLL_Conf_CancelBroadcast_Cmd", "Ev_Mtpa_CancelBroadcast_Cmd", false},
      {"Ev_MT_BLL_Conf_ApplyChair_Cmd", "Ev_Mtpa_MakeMeChair_Req", false},
      {"Ev_MT_BLL_Conf_WithdrawChair_Cmd", "Ev_Mtpa_WithdrawChair_Cmd", false},
      {"Ev_MT_BLL_Conf_WhoIsChair_Cmd", "Ev_Mtpa_WhoIsChair_Req", false},
      {"Ev_MT_BLL_Conf_ChairTransfer_Cmd", "Ev_Mtpa_ChairTransfer_Req", true},
      {"Ev_MT_BLL_Conf_EndConf_Cmd", "Ev_Mtpa_EndConf_Cmd", false},
      {"Ev_MT_BLL_Conf_CallOfflineTer_Cmd", "Ev_Mtpa_CallOfflineTer_Cmd", true},
      {"Ev_MT_BLL_Conf_ChiemeIn_Cmd", "Ev_Mtpa_ChiemeIn_Cmd", true},
      {"Ev_MT_BLL_Conf_ApplyChiemeIn_Cmd", "Ev_Mtpa_ApplyChiemeIn_Cmd", false},
      {"Ev_MT_BLL_Conf_TerGetTerStatus_Cmd", "Ev_Mtpa_TerGetTerStatus_Req", true},
  };
  mt::TMtId id = Id(2, 3);
  for (const Row& r : rows) {
    if (r.withId) Api(r.in, {&id});
    else Api(r.in);
    auto got = ToPa(r.out);
    // There is no Clear between the rows. The count is still 1 because no two rows share an output
    // name; a new row has to keep to that.
    ASSERT_EQ(1u, got.size()) << r.in;
    if (r.withId) {
      EXPECT_EQ(3u, got[0].Body<mt::TMtId>(0)->ter_id()) << r.in;
    }
  }
  EXPECT_TRUE(pa_->BadHops().empty());
}

// ---- VIP list and the assistant-stream sender ----------------------------------------------------

TEST_F(RosterTest, RefusedVipListBringsBackTheListHeldBefore) {
  mt::TRpMtId first, second;
  *first.add_mt_id() = Id(1, 1);
  *second.add_mt_id() = Id(1, 2);
  *second.add_mt_id() = Id(1, 3);
  Api("Ev_MT_BLL_Conf_ChairSpecVip_Cmd", {&first});
  mt::TBOOL32 yes = B(true), no = B(false);
  // The adapter accepts the first list, which makes it the one to return to.
  FromPa("Ev_Mtpa_McRspChairVip_Rsp", {&yes});
  Api("Ev_MT_BLL_Conf_ChairSpecVip_Cmd", {&second});
  // The second list is already what a query returns, although the adapter has not answered yet.
  Api("Ev_MT_BLL_Conf_VipList_Req");
  EXPECT_EQ(2, Ntf("Ev_MT_BLL_Conf_VipList_Rsp").back().Body<mt::TRpMtId>(0)->mt_id_size()) << "before the answer";
  FromPa("Ev_Mtpa_McRspChairVip_Rsp", {&no});
  Api("Ev_MT_BLL_Conf_VipList_Req");
  // The message is kept by value because held points into it and is used in the checks after it.
  const Got last = Ntf("Ev_MT_BLL_Conf_VipList_Rsp").back();
  const auto* held = last.Body<mt::TRpMtId>(0);
  ASSERT_EQ(1, held->mt_id_size());
  EXPECT_EQ(1u, held->mt_id(0).ter_id());
  // Accepted and refused lists are both reported to the client.
  EXPECT_EQ(2u, Ntf("Ev_MT_BLL_Conf_SetVipResult_Ntf").size());
  EXPECT_EQ(2u, ToPa("Ev_Mtpa_ChairSpecVip_Req").size());
  // The list is bounded at the API's capacity.
  mt::TRpMtId tooMany;
  // One entry more than allowed. From the API the whole command is refused, so the request count
  // stays at 2; from the adapter the same list is accepted and cut to the limit.
  for (u32 i = 1; i <= MT_CONFCTRL_API_LIST_MAX + 1; i++) *tooMany.add_mt_id() = Id(1, i);
  Api("Ev_MT_BLL_Conf_ChairSpecVip_Cmd", {&tooMany});
  EXPECT_EQ(2u, ToPa("Ev_Mtpa_ChairSpecVip_Req").size());
  FromPa("Ev_Mtpa_McInfoTerVip_Ntf", {&tooMany});
  auto ntf = Ntf("Ev_MT_BLL_Conf_McInfoTerVip_Ntf");
  ASSERT_EQ(1u, ntf.size());
  EXPECT_EQ(static_cast<int>(MT_CONFCTRL_API_LIST_MAX), ntf[0].Body<mt::TRpMtId>(0)->mt_id_size());
}

TEST_F(RosterTest, AssistantSenderIsRecordedAndNotifiedAfterTheCommand) {
  mt::TMtId id = Id(2, 8);
  // The sender is recorded and notified with the command itself; no adapter answer is played in
  // between.
  Api("Ev_MT_BLL_Conf_ChairSpecTerSendAss_Cmd", {&id});
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_ChairSpecTerSendAss_Cmd").size());
  auto ntf = Ntf("Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf");
  ASSERT_EQ(1u, ntf.size());
  EXPECT_EQ(8u, ntf[0].Body<mt::TMtId>(0)->ter_id());
  Api("Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Req");
  EXPECT_EQ(8u, Ntf("Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Rsp")[0].Body<mt::TMtId>(0)->ter_id());
}

// ---- Viewing ------------------------------------------------------------------------------------------

TEST_F(RosterTest, SeeingSwitchesTheDecoderAndAsksUnknownNames) {
  Label(1, 5);
  mt::TMtId self = Id(1, 5), stranger = Id(2, 2);
  mt::TU32 chan2 = U(2), chanBad = U(42);
  // The own label means that the terminal sees itself, so the decoder is switched to the local
  // picture.
  FromPa("Ev_Mtpa_YouAreSeeing_Ntf", {&self, &chan2});
  EXPECT_EQ(1u, mp_->Count("Ev_MT_CodecViewLocal_Cmd"));
  // Any other terminal switches the decoder to the remote picture. This one is not on the roster
  // either, so its name is asked for.
  FromPa("Ev_Mtpa_YouAreSeeing_Ntf", {&stranger, &chan2});
  EXPECT_EQ(1u, mp_->Count("Ev_MT_CodecViewOther_Cmd"));
  EXPECT_EQ(1u, Ntf("Ev_Mtpa_TerGetOhterTerName_Req").size());
  // With the loop-back on, the own picture comes from the far end, so the own label now counts as
  // remote and the second of these commands is sent.
  OnService([] { CMtCall::Instance()->ChanMgr()->SetRemoteLoop(1); });
  FromPa("Ev_Mtpa_YouAreSeeing_Ntf", {&self, &chan2});
  EXPECT_EQ(2u, mp_->Count("Ev_MT_CodecViewOther_Cmd")) << "the loop-back shows the remote picture";
  // Channel 42 must not reach the record. Four notices are played and three are passed on, and no
  // entry in the last has a channel above 8.
  FromPa("Ev_Mtpa_YouAreSeeing_Ntf", {&self, &chanBad});
  auto seeing = Ntf("Ev_MT_BLL_Conf_YouAreSeeing_Ntf");
  ASSERT_EQ(3u, seeing.size()) << "a channel that is no decoder is dropped";
  for (const auto& s : seeing.back().Body<mt::TRpMtSeeing>(0)->mt_see()) EXPECT_LE(s.chan_idx(), 8);
}

TEST_F(RosterTest, SelectViewIsCancelledWithChannelZero) {
  mt::TViewTerParam view;
  *view.mutable_mt() = Id(1, 4);
  view.set_type(mt::emMediaVideo);
  // With the flag false one channel is selected, here 3, and the command to the adapter carries it
  // as its third body.
  view.set_is_see_all_chan(false);
  view.set_chan_idx(mt::EmCodecComponentIndex(3));
  Api("Ev_MT_BLL_Conf_SendThisTer_Cmd", {&view});
  ASSERT_EQ(1u, ToPa("Ev_Mtpa_SelectViewChan_Cmd").size());
  EXPECT_EQ(3u, ToPa("Ev_Mtpa_SelectViewChan_Cmd")[0].Body<mt::TU32>(2)->value());
  mt::TBOOL32 no = B(false);
  // The refusal does not clear the selection: the query still answers true until the user cancels
  // it.
  FromPa("Ev_Mtpa_SendThisTer_Rsp", {&no});
  Api("Ev_MT_BLL_Conf_GetSendThisTerParam_Req");
  EXPECT_TRUE(Ntf("Ev_MT_BLL_Conf_GetSendThisTerParam_Rsp")[0].Body<mt::TBOOL32>(0)->value()) << "refusal kept it";
  Api("Ev_MT_BLL_Conf_CancelSendThisTer_Cmd");
  auto cancel = ToPa("Ev_Mtpa_CacelSelecttViewChan_Cmd");
  ASSERT_EQ(1u, cancel.size());
  // In the cancel message the channel is the second body, and it is 0 and not the 3 that was
  // selected.
  EXPECT_EQ(0u, cancel[0].Body<mt::TU32>(1)->value());
  Api("Ev_MT_BLL_Conf_GetSendThisTerParam_Req");
  auto rsps = Ntf("Ev_MT_BLL_Conf_GetSendThisTerParam_Rsp");
  ASSERT_EQ(2u, rsps.size());
  // Index 1 is the answer given after the cancel. The flag is false and the parameters are empty,
  // so nothing of the old selection is left.
  const Got after = rsps[1];
  EXPECT_FALSE(after.Body<mt::TBOOL32>(0)->value());
  EXPECT_EQ(0u, after.Body<mt::TViewTerParam>(1)->ByteSizeLong());
}

}  // namespace
}  // namespace confctrltest
