// The forwarding modules on the real stack: the service application with its
// real modules, the call object and its doubles (FakePa, FakeMp), the far
// services of the modules (FakeFarService), a temporary root and the manual
// clock; the default client plays the API session.
#include "call_test_util.h"
#include "mterrcode/mterrcode.h"
#include "mtsrv_fake_service.h"
#include "structcontacts.pb.h"
#include "structdcs.pb.h"
#include "structim.pb.h"

namespace fwde2e {
namespace {

using srvtest::Bodies;
using srvtest::Body;
using srvtest::FakeFarService;
using mtdoubles::Caller;
using srvtest::Got;

// The order is part of the expectation: the stream start test compares the received commands with
// this list element by element, with the start command last.
const char* const kVodCodecNames[] = {
    "Ev_MT_CodecSetAudDecParam_Cmd", "Ev_MT_CodecSetRecvDynamicPayload_Cmd",
    "Ev_MT_CodecSetChanRcvAddr_Cmd", "Ev_MT_CodecIsNatTraversal_Cmd",
    "Ev_MT_CodecVodStreamStart_Cmd"};

class FwdE2ETest : public calltest::CallTest {
 protected:
  // The getters are replaced after the base set-up and before a test calls StartCall, so the
  // service comes up with the real modules in these slots.
  void SetUp() override {
    CallTest::SetUp();
    CMtServiceModulesMgr::SetGetter(emMtSrvModIm, &MtSrvGetImModule);
    CMtServiceModulesMgr::SetGetter(emMtSrvModVod, &MtSrvGetVodModule);
    CMtServiceModulesMgr::SetGetter(emMtSrvModMp, &MtSrvGetMpModule);
    CMtServiceModulesMgr::SetGetter(emMtSrvModRecord, &MtSrvGetRecordModule);
    CMtServiceModulesMgr::SetGetter(emMtSrvModDcs, &MtSrvGetDcsModule);
  }
  // Brings the service into a point-to-point call. The outgoing result is scripted before the API
  // command is sent, because the double has to know its answer when the call reaches it. StartCall
  // must have run first.
  void ConnectCall() {
    pa_->ScriptCallOut(0);
    mt::TMtCallParam p = IpCall("10.0.0.2", 1024);
    Api("Ev_MT_BLL_Conf_MakeCall_Cmd", {&p});
    ASSERT_EQ(static_cast<u32>(mt::emCallP2P), State());
  }
};

// The request travels from the API session through the service to the far service, and the answer
// comes back the same way. Each hop renames the message: the names lose the BLL part going out and
// regain it coming back.
TEST_F(FwdE2ETest, DataConferenceRequestReachesTheServiceAndItsAnswerTheAsker) {
  StartCall();
  FakeFarService dcs(FakeFarService::kDcsApp);
  // The answer is registered before the service begins to serve the name, so the first request
  // already finds it.
  dcs.Answer("Ev_MT_DCS_GetUserList_Req", "Ev_MT_DCS_GetUserList_Rsp", [](const Got&) {
    mt::TString users;
    users.set_value("u1,u2");
    return Bodies{Body(users)};
  });
  dcs.Serve({"Ev_MT_DCS_GetUserList_Req"});
  mt::TString conf;
  conf.set_value("8001");
  Api("Ev_MT_BLL_DCS_GetUserList_Req", {&conf});
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_DCS_GetUserList_Rsp"));
  // Both sides are settled in turn, the service twice, so that a second request or answer still on
  // its way would arrive before the counts of exactly one below.
  Settle();
  dcs.Settle();
  Settle();

  auto req = dcs.Named("Ev_MT_DCS_GetUserList_Req");
  ASSERT_EQ(1u, req.size());
  ASSERT_FALSE(req[0].path.empty());
  // The last entry of the path is the asker's session; it is what lets the answer find its way
  // back.
  EXPECT_EQ(srvtest::Client::Session(), req[0].path.back());
  // Posted with an empty session string: the bus wrote "mtservice" in as the
  // sender and delivered it to the subscriber only.
  std::string srv;
  MtMakeSessionStr(0, MT_SRV_IID, srv);
  EXPECT_EQ(srv, req[0].session);
  EXPECT_EQ(0u, client().Count("Ev_MT_DCS_GetUserList_Req"));
  ASSERT_NE(nullptr, req[0].Body<mt::TString>(0));
  EXPECT_EQ("8001", req[0].Body<mt::TString>(0)->value());

  auto rsp = client().Named("Ev_MT_BLL_DCS_GetUserList_Rsp");
  ASSERT_EQ(1u, rsp.size());
  // The hop added for the request has been taken off again, so the asker gets an empty path.
  EXPECT_TRUE(rsp[0].path.empty());
  ASSERT_NE(nullptr, rsp[0].Body<mt::TString>(0));
  EXPECT_EQ("u1,u2", rsp[0].Body<mt::TString>(0)->value());
}

TEST_F(FwdE2ETest, VodStreamStartGivesTheMediaServiceItsFiveCommands) {
  StartCall();
  // The media double has to subscribe to the five names before the push, or their arrival and
  // order could not be seen.
  mp_->client().Subscribe(std::vector<std::string>(std::begin(kVodCodecNames), std::end(kVodCodecNames)));
  FakeFarService vod(FakeFarService::kVodApp);
  // Nothing is subscribed: in this test the far service only pushes its command and receives no
  // requests.
  vod.Serve({});
  mt::TU32 vodId = U32(9);
  mt::TStreamInfo info;
  info.set_stream_type(mt::emChanRecvAudio);
  info.set_bit_stream_index(mt::em1st);
  info.set_media_type(96);
  mt::TNetAddr addr;
  // The handler gets six bodies in a fixed order: the id, the stream description and four
  // addresses, all left empty here.
  ASSERT_EQ(0u, vod.Push("Ev_MT_VODStreamStartRecieve_Cmd",
                         {Body(vodId), Body(info), Body(addr), Body(addr), Body(addr), Body(addr)}));
  vod.Settle();
  Settle();
  std::vector<std::string> got;
  // Other commands the media double received are skipped, but arrival order and repeats are kept.
  // A missing, doubled or reordered command therefore makes the vectors differ.
  for (const std::string& n : mp_->Names()) {
    for (const char* c : kVodCodecNames)
      if (n == c) got.push_back(n);
  }
  EXPECT_EQ(std::vector<std::string>(std::begin(kVodCodecNames), std::end(kVodCodecNames)), got);
  auto start = mp_->Named("Ev_MT_CodecVodStreamStart_Cmd");
  ASSERT_EQ(1u, start.size());
  EXPECT_EQ(3, start[0].Body<mt::TS32>(0)->value());
  EXPECT_EQ(0, start[0].Body<mt::TS32>(1)->value());
}

// With a call up, the play command must not reach the video service; the service itself answers
// the API with an error.
TEST_F(FwdE2ETest, VodPlayDuringACallIsRefused) {
  StartCall();
  FakeFarService vod(FakeFarService::kVodApp);
  vod.Serve({"Ev_MT_VODPlay_Cmd"});
  // Subscribed before the call is made and the command is sent, so the refusal cannot be missed.
  client().Subscribe({"Ev_MT_BLL_VODPlay_Ntf"});
  ConnectCall();
  mt::TString text;
  text.set_value("film");
  Api("Ev_MT_BLL_VODPlay_Cmd", {&text});
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_VODPlay_Ntf"));
  // The far side is settled before its count is read; otherwise a zero could just mean that the
  // command had not arrived yet.
  vod.Settle();
  EXPECT_EQ(0u, vod.Count("Ev_MT_VODPlay_Cmd"));
  // The refusal carries the requested text first and the error code second, so the API can tell
  // which request failed.
  auto ntf = client().Named("Ev_MT_BLL_VODPlay_Ntf");
  ASSERT_EQ(1u, ntf.size());
  EXPECT_EQ("film", ntf[0].Body<mt::TString>(0)->value());
  ASSERT_NE(nullptr, ntf[0].Body<mt::TU32>(1));
  EXPECT_EQ(MtMakeErrCode(20, 0, 18, 0), ntf[0].Body<mt::TU32>(1)->value());
}

// The firewall accepts a caller whose number is known from either of two sources, the address book
// or the contact roster. This test fills one number into each and then calls with a third that is
// in neither.
TEST_F(FwdE2ETest, CallFirewallLetsKnownContactsRingAndHangsUpStrangers) {
  // Written before the stack starts, so the setting is in place from the first call on.
  WriteBool("emMt_Cfg_UseCallFW", true);
  StartCall();
  FakeFarService book(FakeFarService::kRecordApp);
  FakeFarService im(FakeFarService::kImApp);
  book.Serve({"Ev_MT_RecordInsert_Req"});
  im.Serve({});
  mt::TMTRecordErrInfo ok;
  mt::TAddrBookRosterInfo contact;
  contact.set_sn(1);
  contact.set_e164("7100");
  // 7100 becomes known through the record module: an add-contact answer with an empty error object
  // is followed by the contact.
  ASSERT_EQ(0u, book.Push("Ev_MT_AddrBookAddRoster_Rsp", {Body(ok), Body(contact)}));
  mt::TImMemberList page;
  mt::TImMemberInfo* member = page.add_array();
  // 7200 becomes known through the messaging module, where the number sits in the nested microblog
  // information of the member.
  member->set_membersn("5");
  member->set_memberno("alice");
  member->mutable_microbloginfo()->set_e164("7200");
  ASSERT_EQ(0u, im.Push("Ev_MT_ImQueryMemberInfoByGroupSn_Ntf", {Body(U32(0)), Body(page)}));
  // Both contact messages must be worked off before the first call arrives, or a known number
  // would still count as a stranger.
  book.Settle();
  im.Settle();
  Settle();

  for (const char* known : {"7100", "7200"}) {
    SCOPED_TRACE(known);
    ASSERT_EQ(0u, pa_->PushIncoming(Caller("10.0.0.3", known, mt::emEndpointTypeMT, 512)));
    Settle();
    EXPECT_EQ(static_cast<u32>(mt::emCallIncoming), State());
    // Each call is ended and the state checked for idle, since the next incoming call has to start
    // from idle.
    ASSERT_EQ(0u, pa_->PushDisconnected(mt::emDisconnect_Normal));
    Settle();
    ASSERT_EQ(static_cast<u32>(mt::emCallIdle), State());
  }
  EXPECT_EQ(0u, client().Count("Ev_MT_BLL_Conf_CallMissed_Ntf"));
  // Whatever the known calls left in the double is dropped, so the single hang-up found below
  // belongs to the stranger.
  pa_->Clear();
  // The known calls' records may still be on their way to the book.
  book.Settle();
  book.Clear();
  ASSERT_EQ(0u, pa_->PushIncoming(Caller("10.0.0.4", "7300", mt::emEndpointTypeMT, 512)));
  Settle();
  book.Settle();
  auto hangup = pa_->Named("Ev_Mtpa_Hangup_Cmd");
  ASSERT_EQ(1u, hangup.size());
  EXPECT_EQ(static_cast<u32>(mt::emDisconnect_NotInPeerContact), hangup[0].Body<mt::TU32>(0)->value());
  EXPECT_EQ(1u, client().Count("Ev_MT_BLL_Conf_CallMissed_Ntf"));
  // The record service keeps the stranger's call as a missed one.
  auto record = book.Named("Ev_MT_RecordInsert_Req");
  ASSERT_EQ(1u, record.size());
  ASSERT_NE(nullptr, record[0].Body<mt::TMTCallRecord>(0));
  EXPECT_EQ(mt::emMissed, record[0].Body<mt::TMTCallRecord>(0)->callrecordtype());
  // Hanging until the stack confirms, and idle again for the next call.
  EXPECT_EQ(static_cast<u32>(mt::emCallHanging), State());
  ASSERT_EQ(0u, pa_->PushDisconnected(mt::emDisconnect_NotInPeerContact));
  Settle();
  EXPECT_EQ(static_cast<u32>(mt::emCallIdle), State());
  // Still one after the confirmation: the disconnect must not write a second record for the same
  // call.
  EXPECT_EQ(1u, book.Count("Ev_MT_RecordInsert_Req"));
}

TEST_F(FwdE2ETest, MuteDuringAConnectedCallIsStoredAndReachesTheMediaService) {
  StartCall();
  ConnectCall();
  mt::TBOOL32 on;
  on.set_value(true);
  Api("Ev_MT_BLL_CodecMute_Cmd", {&on});
  // The relayed command is awaited first; after it has arrived, the stored flag is expected to be
  // in place as well.
  ASSERT_TRUE(mp_->Wait("Ev_MT_CodecMute_Cmd"));
  mt::TBOOL32 stored;
  ASSERT_EQ(0, mtDscGetData("emMt_Rt_IsMute", &stored));
  EXPECT_TRUE(stored.value());
  auto cmd = mp_->Named("Ev_MT_CodecMute_Cmd");
  // Exactly one command: the mute is relayed once, not repeated by the call object.
  ASSERT_EQ(1u, cmd.size());
  EXPECT_TRUE(cmd[0].Body<mt::TBOOL32>(0)->value());
}

}  // namespace
}  // namespace fwde2e
