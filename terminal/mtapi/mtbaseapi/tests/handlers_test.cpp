// The handlers of the entity, service-control and server-login objects,
// driven by a scripted service on the real bus: every row with all its
// payloads, with the last needed one missing and with payload 0 of another
// type; then the values of the edge cases.
#include <functional>

#include "api_test_util.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace apitest {
namespace {

// Payloads in the order they are added to a message. They are held by shared pointer, so a list
// copied into a reply handler keeps its payloads alive after the function that built it has
// returned.
typedef std::vector<std::shared_ptr<google::protobuf::Message>> Bodies;

// Makes one payload of type T and lets fill set its fields. Without fill the payload has only
// default fields, which is enough for rows that check nothing but the lengths. T must be named by
// the caller, since it can't be deduced from a lambda.
template <class T>
std::shared_ptr<google::protobuf::Message> B(std::function<void(T&)> fill = nullptr) {
  auto m = std::make_shared<T>();
  if (fill) fill(*m);
  return m;
}

std::shared_ptr<google::protobuf::Message> True() {
  return B<mt::TBOOL32>([](mt::TBOOL32& b) { b.set_value(true); });
}
std::shared_ptr<google::protobuf::Message> U32(u32 v) {
  return B<mt::TU32>([v](mt::TU32& b) { b.set_value(v); });
}
std::shared_ptr<google::protobuf::Message> Text(const std::string& v) {
  return B<mt::TString>([v](mt::TString& b) { b.set_value(v); });
}
// The error text is the same whatever the id, so only the id tells success from refusal. The rows
// use 1000, the id with which the platform login answer passes its user name on.
std::shared_ptr<google::protobuf::Message> RestErr(u32 id) {
  return B<mt::TRestErrorInfo>([id](mt::TRestErrorInfo& e) {
    e.set_errorid(id);
    e.set_errorinfo("ok");
  });
}

// The trigger of an answer that returns along the session string: the
// request the service answers and the call that sends it.
struct Trigger {
  // Null marks a row with no trigger. Such rows write {} for the whole trigger, which leaves call
  // empty too, so call may be run only after request was found not null.
  const char* request;
  // Must return 0 when the request was sent; Send stops the test otherwise.
  std::function<u32()> call;
};

// One message with the event it must raise and the lengths the observer must be told for its two
// data pointers.
struct Row {
  const char* name;
  u32 event;
  // The table test drops the last entry and replaces the first, and expects silence both times. A
  // payload the handler can do without therefore doesn't belong in this list.
  std::function<Bodies()> bodies;  // all the handler reads, in order
  // 0 also means that the observer must get a null pointer, not just an empty length. Example: the
  // sleep countdown row has 2 and 0, so the first pointer is set and the second is null.
  u32 len1, len2;
  Trigger trigger;  // request null: a notification the session subscribed
};

// Runs f on the entity object of session 1, the session these tests work with, and hands back what
// f returned, so a getter's value and a command's result code come out the same way.
u32 WithEntity(std::function<u32(IMtEntity*)> f) {
  return MtApiCallInterface<IMtEntity>(1, MtIID(emMtCls_Entity), f);
}

// Built on the first call and kept for the whole run, so references to its rows stay valid in
// reply handlers that outlive one Send. The table test also checks the number of rows, so a new
// row needs that number raised as well.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"Ev_MT_BLL_Conf_UISynchronize_Ntf", 1035, [] { return Bodies{}; }, 0, 0, {}},
      {"Ev_MT_BLL_CodecSleepState_Ntf", 1036, [] { return Bodies{True()}; }, 4, 0, {}},
      {"Ev_MT_BLL_SleepCountDown_Ntf", 1044, [] { return Bodies{U32(5)}; }, 2, 0, {}},
      {"Ev_MT_BLL_CheckUpgradeResult_Ntf", 1037, [] { return Bodies{U32(3)}; }, 4, 0, {}},
      {"Ev_MT_BLL_UpgradeVersionInfo_Ntf", 1038, [] { return Bodies{B<mt::TMTUpgradeVersionInfoList>()}; },
       sizeof(TMTUpgradeVersionInfoList_Api), 0, {}},
      {"Ev_MT_BLL_UpgradeFileDownloadInfo_Ntf", 1039, [] { return Bodies{B<mt::TMTUpgradeDownloadInfo>()}; },
       sizeof(TMTUpgradeDownloadInfo_Api), 0, {}},
      {"Ev_MT_BLL_UpgradeFileDownloadOk_Ntf", 1040, [] { return Bodies{}; }, 0, 0, {}},
      {"Ev_MT_BLL_UpgradeSysFileUpdateStatus_Ntf", 1042, [] { return Bodies{U32(2)}; }, 4, 0, {}},
      {"Ev_MT_BLL_UsbUpgradeFileCheck_Rsp", 1043,
       [] { return Bodies{True(), Text("/usb/x.bin"), B<mt::TMTUpgradeVersionInfoList>()}; },
       sizeof(TMTUsbUpgradeFileCheck_Api), sizeof(TMTUpgradeVersionInfoList_Api),
       {"Ev_MT_BLL_UsbUpgradeFileCheck_Req",
        [] { return WithEntity([](IMtEntity* e) { return e->UsbUpgradeFileCheckReq("/usb/x.bin"); }); }}},
      {"Ev_MT_BLL_CodecDspSleep_Rsp", 1045, [] { return Bodies{True(), U32(9)}; }, 4, 4,
       {"Ev_MT_BLL_CodecDspSleep_Req", [] { return WithEntity([](IMtEntity* e) { return e->CodecDspSleepReq(); }); }}},
      {"Ev_MT_BLL_SrvStartResult_Ntf", 1171, [] { return Bodies{True(), B<mt::TSrvKeepLiveInfo>()}; }, 4,
       sizeof(TSrvKeepLiveInfo_Api), {}},
      {"Ev_MT_BLL_SrvEndtResult_Ntf", 1172, [] { return Bodies{True(), U32(121)}; }, 4, 4, {}},
      {"Ev_MT_BLL_ReInitDss_Ntf", 1450, [] { return Bodies{}; }, 0, 0, {}},
      {"Ev_MT_BLL_RestUpdatePassword_Rsp", 1374, [] { return Bodies{RestErr(1000)}; },
       sizeof(TRestErrorInfo_Api), 0,
       {"Ev_MT_BLL_RestUpdatePassword_Req", [] {
          // An all-zero record is enough, because the row checks the answer and not what the
          // request carried. The contents are checked in the server login tests.
          TMtUpdatePwd_Api p{};
          return VtxMt_ServerLoginRestUpdatePasswordReq(p, 1);
        }}},
      {"Ev_MT_BLL_ApsLoginResult_Ntf", 1375,
       [] { return Bodies{B<mt::TMtApsLoginErrcode>(), B<mt::TMtPlatformInfo>()}; },
       sizeof(TMtApsLoginErrcode_Api), sizeof(TMtPlatformInfo_Api), {}},
      {"Ev_MT_BLL_AgentLogInResult_Ntf", 1400, [] { return Bodies{B<mt::TNMSLogInResult>()}; },
       sizeof(TNMSLogInResult_Api), 0, {}},
      {"Ev_MT_BLL_AgentLogOutResult_Ntf", 1401, [] { return Bodies{True()}; }, 4, 0, {}},
      {"Ev_MT_BLL_RestPlatformAPILogin_Rsp", 1402, [] { return Bodies{RestErr(1000), Text("alice")}; },
       sizeof(TRestErrorInfo_Api), MT_API_LOGIN_USERNAME_LEN, {}},
      {"Ev_MT_BLL_SrvAddrsChanged_Ntf", 1482, [] { return Bodies{B<mt::TMTServerAddrs>()}; },
       sizeof(TMTServerAddrs_Api), 0, {}},
  };
  return rows;
}

// Plays the service's side of each row: it listens for the requests in the table and sends the
// answers or notifications. The fixtures for the single objects build on it and add the commands
// they want to see.
class HandlersTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so without this check the
    // lines below would go on with a service that may not be there.
    if (HasFatalFailure()) return;
    std::vector<std::string> requests;
    for (const Row& row : Rows())
      if (row.trigger.request != nullptr) requests.push_back(row.trigger.request);
    // The requests are subscribed before any test sends one; otherwise Send would wait for a
    // request that never reaches the service.
    service().Subscribe(requests);
  }
  // Sends the row's message with these payloads: as the answer to its
  // request, or as a notification.
  void Send(const Row& row, const Bodies& bodies) {
    // The row is captured by reference, which holds because the table is never destroyed before
    // the tests end. The payload list is captured by copy, because the reply handler may still
    // hold it after Send returns.
    auto build = [&row, bodies](const std::string& session) {
      auto m = std::make_shared<Msg>(row.name, session);
      for (const auto& b : bodies) m->get()->AddBody(b.get());
      return m;
    };
    if (row.trigger.request == nullptr) {
      // A notification has an empty session string and reaches session 1 only through the
      // session's own subscription.
      auto m = build("");
      ASSERT_EQ(0u, service().Post(**m));
    } else {
      // The reply is set up before the call is made, so the request can't arrive while there is
      // nothing to answer it. The answer takes the session string of the request, which leads it
      // back to the caller.
      service().On(row.trigger.request, [build, bodies](Peer& p, const Got& g) {
        auto m = build(g.session);
        p.Post(**m);
      });
      // Requests add up over the three sends of a row, so the wait is for one more than before. In
      // the second send seen is 1 and the wait is for 2; waiting for 1 would end at once on the
      // old request.
      const size_t seen = service().Count(row.trigger.request);
      ASSERT_EQ(0u, row.trigger.call());
      ASSERT_TRUE(service().Wait(row.trigger.request, seen + 1));
    }
    // The tests read the event counts right after Send, so the message must have been dealt with
    // by then. Above all, a check that no event came would pass for nothing if the message were
    // still on its way. The event given here differs from the row's own, so the count under test
    // isn't disturbed: 1450 for most rows, 1035 for the row of 1450.
    Drain(row.event == 1450 ? 1035 : 1450);
  }
};

TEST_F(HandlersTest, EveryRowRaisesItsEventOnlyWithAllItsPayloadsOfTheirTypes) {
  // Catches a row that was added or dropped without notice.
  ASSERT_EQ(19u, Rows().size());
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    const Bodies full = row.bodies();
    // Events of earlier rows stay counted, so the check is on the increase and not on the total.
    size_t before = Observer::Count(row.event);
    Send(row, full);
    ASSERT_EQ(before + 1, Observer::Count(row.event));
    const Event e = Observer::Last(row.event);
    EXPECT_EQ(1u, e.session);
    EXPECT_EQ(row.len1, e.len1);
    EXPECT_EQ(row.len2, e.len2);
    EXPECT_EQ(row.len1 == 0, e.null1);
    EXPECT_EQ(row.len2 == 0, e.null2);
    // A row without payloads has nothing to leave out or replace, and end() - 1 on an empty list
    // would be undefined.
    if (full.empty()) continue;

    // The last payload it needs is missing.
    Bodies missing(full.begin(), full.end() - 1);
    // Counted again after the full message. The value serves both refusals below, since the first
    // of them must not raise the event either.
    before = Observer::Count(row.event);
    Send(row, missing);
    EXPECT_EQ(before, Observer::Count(row.event)) << "missing payload";

    // Payload 0 is of another type.
    Bodies wrong = full;
    // No row has this type as payload 0, so it is wrong for every one of them. Only the pointer in
    // the copy is replaced; the other payloads remain the right ones, so the refusal can come only
    // from the first.
    wrong[0] = B<mt::TMultiU32>();
    Send(row, wrong);
    EXPECT_EQ(before, Observer::Count(row.event)) << "payload 0 of another type";
  }
}

TEST_F(HandlersTest, UnknownNamesAndLostNodesOfALocalSessionKeepTheApiServing) {
  // The name is in no row, so the message is addressed to session 1 by its session string and
  // doesn't depend on a subscription.
  Msg unknown("Ev_MT_BLL_NoSuchThing_Ntf", ApiSession(1));
  Notify(unknown);
  // The platform's node-lost event for the local session's instance.
  const u32 node = 3;
  ASSERT_EQ(0u, NexPost(MAKEIID(MT_API_APPID, 1), NEX_DISCONNECT, &node, sizeof(node)));
  // The event shows that the loss has been processed. Without this wait the command below could
  // still find the old route and be sent.
  ASSERT_TRUE(Observer::Wait(1026));
  EXPECT_EQ(1u, Observer::Last(1026).session);
  // Its objects lost their route: commands are refused, the session stays.
  EXPECT_EQ(1u, VtxMt_SrvStartCmd("rest", 1));
  // 0 means that the session exists; a session that isn't there gives 1.
  EXPECT_EQ(0u, MtApiCheckSession(1));
}

// ---- Values ----------------------------------------------------------------------------

class EntityTest : public HandlersTest {};

TEST_F(EntityTest, CountDownStartsAtTenAndKeepsTheLowSixteenBits) {
  // Both getters are read before any message arrives, so these are the starting values: 10 for the
  // countdown and 0 for the sleep state.
  EXPECT_EQ(10u, WithEntity([](IMtEntity* e) { return e->GetSleepCountDown(); }));
  EXPECT_EQ(0u, WithEntity([](IMtEntity* e) { return e->GetCodecSleepState(); }));
  Msg m("Ev_MT_BLL_SleepCountDown_Ntf");
  mt::TU32 v;
  // The payload has 32 bits but the observer is told only 2 bytes: 70000 - 65536 = 4464. The
  // getter must give the same cut number as the event.
  v.set_value(70000);
  m.Add(v);
  Notify(m);
  ASSERT_EQ(1u, Observer::Count(1044));
  EXPECT_EQ(2u, Observer::Last(1044).len1);
  EXPECT_EQ(4464u, Observer::Last(1044).As1<u16>());
  EXPECT_EQ(4464u, WithEntity([](IMtEntity* e) { return e->GetSleepCountDown(); }));
  Msg s("Ev_MT_BLL_CodecSleepState_Ntf");
  mt::TBOOL32 b;
  b.set_value(true);
  s.Add(b);
  Notify(s);
  EXPECT_EQ(1u, WithEntity([](IMtEntity* e) { return e->GetCodecSleepState(); }));
}

// Ids count from 1 and version texts from 0, so entry 9 has id 10 and the text tag9.
mt::TMTUpgradeVersionInfoList Versions(int n, const std::string& tag) {
  mt::TMTUpgradeVersionInfoList l;
  for (int i = 0; i < n; i++) {
    auto* v = l.add_ver_list();
    v->set_ver_id(i + 1);
    v->set_soft_ver(tag + std::to_string(i));
  }
  return l;
}

TEST_F(EntityTest, VersionListKeepsTenAndALaterShortListOverwritesItsHead) {
  Msg m("Ev_MT_BLL_UpgradeVersionInfo_Ntf");
  // Twelve entries go in and ten are kept. The last one kept is at index 9, with id 10 and text
  // v9; v10 and v11 are dropped.
  m.Add(Versions(12, "v"));
  Notify(m);
  auto rec = std::make_unique<TMTUpgradeVersionInfoList_Api>();
  *rec = Observer::Last(1038).As1<TMTUpgradeVersionInfoList_Api>();
  EXPECT_EQ(10u, rec->byVerListNum);
  EXPECT_EQ(10u, rec->atVerList[9].dwVerId);
  EXPECT_STREQ("v9", rec->atVerList[9].achSoftVer);
  Msg m2("Ev_MT_BLL_UpgradeVersionInfo_Ntf");
  // Two entries overwrite slots 0 and 1 and set the count to 2. Slot 2 still holds v2 from the
  // first message, so a reader must go by byVerListNum and not by what the slots contain.
  m2.Add(Versions(2, "w"));
  Notify(m2);
  *rec = Observer::Last(1038).As1<TMTUpgradeVersionInfoList_Api>();
  EXPECT_EQ(2u, rec->byVerListNum);
  EXPECT_STREQ("w0", rec->atVerList[0].achSoftVer);
  EXPECT_STREQ("w1", rec->atVerList[1].achSoftVer);
  EXPECT_STREQ("v2", rec->atVerList[2].achSoftVer);
}

TEST_F(EntityTest, DownloadInfoFieldsAndCommands) {
  Msg m("Ev_MT_BLL_UpgradeFileDownloadInfo_Ntf");
  mt::TMTUpgradeDownloadInfo d;
  // Each field gets a value of its own, so two fields swapped in the conversion would show.
  d.set_errcode(11);
  d.set_total_percent(40);
  d.set_cur_percent(70);
  d.set_cur_file_name("part2.bin");
  m.Add(d);
  Notify(m);
  auto r = Observer::Last(1039).As1<TMTUpgradeDownloadInfo_Api>();
  EXPECT_EQ(11u, r.dwErrCode);
  EXPECT_EQ(40u, r.dwTotalPercent);
  EXPECT_EQ(70u, r.dwCurPercent);
  EXPECT_STREQ("part2.bin", r.achCurFileName);

  // These commands are in no row, so the base fixture hasn't subscribed them.
  service().Subscribe({"Ev_MT_BLL_StartDownloadUpgradeFile_Cmd", "Ev_MT_BLL_RebootSystem_Cmd",
                       "Ev_MT_BLL_CheckUpgrade_Cmd", "Ev_MT_BLL_StartUpgrade_Cmd"});
  // A null version gives 10100012 here, while a null text in the next two calls gives 1. Callers
  // see two different codes for a null argument.
  EXPECT_EQ(10100012u, WithEntity([](IMtEntity* e) { return e->StartDownloadUpgradeFileCmd(nullptr, 1); }));
  EXPECT_EQ(1u, WithEntity([](IMtEntity* e) { return e->CheckUpgradeCmd(nullptr); }));
  EXPECT_EQ(1u, WithEntity([](IMtEntity* e) { return e->UsbUpgradeFileCheckReq(nullptr); }));
  EXPECT_EQ(0u, WithEntity([](IMtEntity* e) { return e->StartDownloadUpgradeFileCmd("V2", 7); }));
  EXPECT_EQ(0u, WithEntity([](IMtEntity* e) { return e->StartUpgradeCmd(-3); }));
  EXPECT_EQ(0u, WithEntity([](IMtEntity* e) { return e->RebootSystemCmd(); }));
  // The reboot command is posted last, so once it is here the earlier ones are too. Only then does
  // the count of 0 for the upgrade check at the end mean that nothing was sent.
  ASSERT_TRUE(service().Wait("Ev_MT_BLL_RebootSystem_Cmd"));
  std::vector<Got> dl = service().Named("Ev_MT_BLL_StartDownloadUpgradeFile_Cmd");
  ASSERT_EQ(1u, dl.size());
  // The version goes first as text and the id second as a number; the receiver tells them apart by
  // position.
  ASSERT_EQ(2u, dl[0].bodies.size());
  EXPECT_EQ("V2", dl[0].Body<mt::TString>(0)->value());
  EXPECT_EQ(7u, dl[0].Body<mt::TU32>(1)->value());
  // The argument is signed and must arrive as -3, hence the signed payload type.
  EXPECT_EQ(-3, service().Named("Ev_MT_BLL_StartUpgrade_Cmd")[0].Body<mt::TS32>()->value());
  EXPECT_EQ(0u, service().Count("Ev_MT_BLL_CheckUpgrade_Cmd"));
}

// Adds the service commands to the subscriptions, so a test can compare what the API was given
// with what the service received.
class ServiceCtrlTest : public HandlersTest {
 protected:
  void SetUp() override {
    HandlersTest::SetUp();
    if (HasFatalFailure()) return;
    service().Subscribe({"Ev_MT_BLL_SrvStart_Cmd", "Ev_MT_BLL_SrvEnd_Cmd", "Ev_MT_BLL_SrvDelSrvDefListCmd",
                         "Ev_MT_BLL_SrvModifySrvDefListCmd", "Ev_MT_BLL_SrvAddSrvDefListCmd",
                         "Ev_MT_BLL_SrvBind_Cmd", "Ev_MT_BLL_SrvUnBind_Cmd", "Ev_MT_BLL_GetDataShareSrvCmd",
                         "Ev_MT_BLL_ReInitDss_Cmd"});
  }
  // Everything the API posted has been routed to the service.
  void Settle() {
    // Sends one more command as a marker. Messages arrive in the order they were posted, so when
    // the marker is there, everything posted before it is there as well.
    ASSERT_EQ(0u, VtxMt_GetDataShareSrvCmd(1));
    // Markers of earlier calls stay counted, so the first Settle of a test waits for 1 and the
    // second for 2.
    ASSERT_TRUE(service().Wait("Ev_MT_BLL_GetDataShareSrvCmd", ++settled_));
  }
  size_t settled_ = 0;
};

TEST_F(ServiceCtrlTest, CommandsCarryTheirPayloads) {
  EXPECT_EQ(0u, VtxMt_SrvStartCmd("rest", 1));
  EXPECT_EQ(0u, VtxMt_SrvDelSrvDefListCmd("vod", 1));
  // Changing by name and changing by list use the same message name. They differ in the payload: a
  // text for the name, a list of definitions for the list.
  EXPECT_EQ(0u, VtxMt_SrvModifySrvDefByNameCmd("misc", 1));
  auto list = std::make_unique<TMtSysServiceList_Api>();
  list->wServiceDefInfoNum = 2;
  list->atServiceDefInfo[0].dwIndex = 4;
  snprintf(list->atServiceDefInfo[0].achSysAlias, 65, "%s", "agent");
  list->atServiceDefInfo[0].nStartMod = 1;
  // The second entry leaves nStartMod at 0, as make_unique cleared the record. 0 must come out as
  // start by library and the 1 above as start by process.
  snprintf(list->atServiceDefInfo[1].achSysAlias, 65, "%s", "vod");
  EXPECT_EQ(0u, VtxMt_SrvModifySrvDefListCmd(list.get(), 1));
  // The same record is sent again under another message, where it is turned into service info:
  // index 4 becomes the mtaid, and start mode 1 becomes that type's own value for start by
  // process.
  EXPECT_EQ(0u, VtxMt_SrvBindCmd(list.get(), 1));
  // The names are passed as one block of 64-byte cells with a count, not as an array of pointers.
  char cells[3][64] = {};
  snprintf(cells[0], 64, "%s", "im");
  memset(cells[1], 'x', 64);  // no NUL in its cell: read to the cell's end
  snprintf(cells[2], 64, "%s", "dcs");
  EXPECT_EQ(0u, VtxMt_SrvUnBindCmd(&cells[0][0], 3, 1));
  // A count of 0 with a valid pointer isn't an error: the message is still sent, with an empty
  // list.
  EXPECT_EQ(0u, VtxMt_SrvUnBindCmd(&cells[0][0], 0, 1));
  Settle();

  std::vector<Got> start = service().Named("Ev_MT_BLL_SrvStart_Cmd");
  ASSERT_EQ(1u, start.size());
  ASSERT_EQ(1u, start[0].bodies.size());
  EXPECT_EQ("rest", start[0].Body<mt::TString>()->value());
  EXPECT_EQ("vod", service().Named("Ev_MT_BLL_SrvDelSrvDefListCmd")[0].Body<mt::TString>()->value());
  std::vector<Got> modify = service().Named("Ev_MT_BLL_SrvModifySrvDefListCmd");
  // In the order of the calls: first the change by name, then the change by list.
  ASSERT_EQ(2u, modify.size());
  EXPECT_EQ("misc", modify[0].Body<mt::TString>()->value());
  const auto* defs = modify[1].Body<mt::TMutiTServiceDefInfo>();
  ASSERT_NE(nullptr, defs);
  ASSERT_EQ(2, defs->tservicedefinfo_size());
  EXPECT_EQ("agent", defs->tservicedefinfo(0).sysalias());
  EXPECT_EQ(mt::emSysStartMod_By_Process, defs->tservicedefinfo(0).startmod());
  EXPECT_EQ(mt::emSysStartMod_By_Dll, defs->tservicedefinfo(1).startmod());
  const auto* bind = service().Named("Ev_MT_BLL_SrvBind_Cmd")[0].Body<mt::TMutiTServiceInfo>();
  ASSERT_NE(nullptr, bind);
  EXPECT_EQ(4u, bind->tserviceinfo(0).mtaid());
  EXPECT_EQ(mt::emSysStart_By_Process, bind->tserviceinfo(0).startmod());
  std::vector<Got> unbind = service().Named("Ev_MT_BLL_SrvUnBind_Cmd");
  ASSERT_EQ(2u, unbind.size());
  const auto* names = unbind[0].Body<mt::TMultiStr>();
  ASSERT_EQ(3, names->str_size());
  EXPECT_EQ("im", names->str(0));
  // All 64 characters arrive and none of the next cell, so the reading stops at the cell's end
  // even without a NUL.
  EXPECT_EQ(std::string(64, 'x'), names->str(1));
  EXPECT_EQ("dcs", names->str(2));
  EXPECT_EQ(0, unbind[1].Body<mt::TMultiStr>()->str_size());
}

TEST_F(ServiceCtrlTest, NullAndRefusedListsSendNothing) {
  auto list = std::make_unique<TMtSysServiceList_Api>();
  // The count alone makes the lists refused, since the entries are all zero. The code is 10100012,
  // while the null pointers further down give 1.
  list->wServiceDefInfoNum = 64;
  EXPECT_EQ(10100012u, VtxMt_SrvBindCmd(list.get(), 1));
  EXPECT_EQ(10100012u, VtxMt_SrvAddSrvDefListCmd(list.get(), 1));
  EXPECT_EQ(10100012u, VtxMt_SrvModifySrvDefListCmd(list.get(), 1));
  // The four entry points share one signature, so one loop covers them.
  for (auto* f : {&VtxMt_SrvStartCmd, &VtxMt_SrvEndCmd, &VtxMt_SrvDelSrvDefListCmd,
                  &VtxMt_SrvModifySrvDefByNameCmd}) {
    EXPECT_EQ(1u, f(nullptr, 1));
  }
  EXPECT_EQ(1u, VtxMt_SrvBindCmd(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_SrvAddSrvDefListCmd(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_SrvUnBindCmd(nullptr, 2, 1));
  // The counts below must be 0, which proves something only after all that was posted has arrived.
  Settle();
  for (const char* n : {"Ev_MT_BLL_SrvBind_Cmd", "Ev_MT_BLL_SrvAddSrvDefListCmd", "Ev_MT_BLL_SrvModifySrvDefListCmd",
                        "Ev_MT_BLL_SrvStart_Cmd", "Ev_MT_BLL_SrvEnd_Cmd", "Ev_MT_BLL_SrvDelSrvDefListCmd",
                        "Ev_MT_BLL_SrvUnBind_Cmd"}) {
    EXPECT_EQ(0u, service().Count(n)) << n;
  }
}

TEST_F(ServiceCtrlTest, StartResultCarriesTheKeepAliveRecord) {
  Msg m("Ev_MT_BLL_SrvStartResult_Ntf");
  mt::TBOOL32 ok;
  ok.set_value(true);
  mt::TSrvKeepLiveInfo info;
  info.set_sysalias("rest");
  info.set_mtaid(121);
  info.set_time(5000);
  // The result goes first and the record second, and the observer gets them in the same order as
  // its first and second data.
  m.Add(ok).Add(info);
  Notify(m);
  Event e = Observer::Last(1171);
  EXPECT_EQ(1u, e.As1<BOOL32>());
  auto rec = e.As2<TSrvKeepLiveInfo_Api>();
  EXPECT_STREQ("rest", rec.achSysAlias);
  EXPECT_EQ(121u, rec.dwMtaId);
  EXPECT_EQ(5000u, rec.dwTime);
}

class ServerLoginTest : public HandlersTest {
 protected:
  void SetUp() override {
    HandlersTest::SetUp();
    if (HasFatalFailure()) return;
    service().Subscribe({"Ev_MT_BLL_LoginApsSvr_Cmd", "Ev_MT_BLL_Login_Cmd", "Ev_MT_BLL_LogoutApsSvr_Cmd",
                         "Ev_MT_BLL_AgentLogOut_Cmd", "Ev_MT_BLL_RestPlatformAPILogOut_Cmd",
                         "Ev_MT_BLL_RestPlatformAPILogin_Req", "Ev_MT_BLL_SetNMSCfg_Cmd",
                         "Ev_MT_BLL_RestUpdatePassword_Req"});
  }
  // Works like the Settle of the service tests, with the agent logout as its marker. A test that
  // calls it therefore sees at least one agent logout of its own making.
  void Settle() {
    ASSERT_EQ(0u, VtxMt_AgentLogOutCmd(1));
    ASSERT_TRUE(service().Wait("Ev_MT_BLL_AgentLogOut_Cmd", ++settled_));
  }
  size_t settled_ = 0;
};

TEST_F(ServerLoginTest, CommandsCarryTheRecordsAndNoPasswordIsLogged) {
  // The recorder is created before the first call, so it sees the lines of all the commands.
  LogLines lines;
  TMtApsLoginParam_Api p{};
  snprintf(p.achUserName, sizeof(p.achUserName), "%s", "alice");
  snprintf(p.achPassword, sizeof(p.achPassword), "%s", "Pw-Secret-77");
  snprintf(p.achSoftwareVer, sizeof(p.achSoftwareVer), "%s", "V1.0");
  snprintf(p.achModelName, sizeof(p.achModelName), "%s", "Nimbo");
  EXPECT_EQ(0u, VtxMt_LoginApsSvrCmd(p, 1));
  // There is no session 2, so the same record is refused with 1.
  EXPECT_EQ(1u, VtxMt_LoginApsSvrCmd(p, 2));
  TMTMicroBlogLogin_Api w{};
  snprintf(w.achUserName, sizeof(w.achUserName), "%s", "alice");
  snprintf(w.achPassword, sizeof(w.achPassword), "%s", "Pw-Secret-77");
  EXPECT_EQ(0u, VtxMt_LoginPlatformAPIReq(&w, 1));
  EXPECT_EQ(1u, VtxMt_LoginPlatformAPIReq(nullptr, 1));
  TMtUpdatePwd_Api pwd{};
  // The field has no end mark, and the name must arrive as exactly 49 characters, without running
  // on into the old password.
  memset(pwd.achUserName, 'u', sizeof(pwd.achUserName));  // no NUL: cut at the cell
  snprintf(pwd.achOldPassword, sizeof(pwd.achOldPassword), "%s", "Pw-Secret-77");
  snprintf(pwd.achNewPassword, sizeof(pwd.achNewPassword), "%s", "Pw-Secret-78");
  EXPECT_EQ(0u, VtxMt_ServerLoginRestUpdatePasswordReq(pwd, 1));
  TMtNMAAddr_Api nms{};
  nms.dwIp = 0x0100007f;
  nms.dwPort = 9000;
  EXPECT_EQ(0u, VtxMt_ServerLoginSetNMSCfgCmd(nms, 1));
  TMtSvrListFromSDK_Api list{};
  list.byServerListNum = 2;
  list.aemServerList[0] = mt::emAPS;
  list.aemServerList[1] = mt::emSUS;
  EXPECT_EQ(0u, VtxMt_LoginCmd(list, 1));
  // A count of 19 is refused. Afterwards the count is set back to a valid 1, so the second refusal
  // can come only from the unknown server type 7777.
  list.byServerListNum = 19;
  EXPECT_EQ(10100012u, VtxMt_LoginCmd(list, 1));
  list.byServerListNum = 1;
  list.aemServerList[0] = 7777;
  EXPECT_EQ(10100012u, VtxMt_LoginCmd(list, 1));
  EXPECT_EQ(0u, VtxMt_LogoutApsSvrCmd(1));
  EXPECT_EQ(0u, VtxMt_RestPlatformAPILogOutCmd(1));
  Settle();

  std::vector<Got> aps = service().Named("Ev_MT_BLL_LoginApsSvr_Cmd");
  ASSERT_EQ(1u, aps.size());
  const auto* a = aps[0].Body<mt::TMtApsLoginParam>();
  ASSERT_NE(nullptr, a);
  EXPECT_EQ("alice", a->username());
  EXPECT_EQ("Pw-Secret-77", a->password());
  EXPECT_EQ("V1.0", a->software_ver());
  EXPECT_EQ("Nimbo", a->model_name());
  EXPECT_EQ("", a->oem_info());
  // The field must be absent, not merely empty, for a login with the plain password.
  EXPECT_FALSE(a->has_md5password());
  EXPECT_EQ("Pw-Secret-77", service().Named("Ev_MT_BLL_RestPlatformAPILogin_Req")[0]
                                .Body<mt::TMTMicroBlogLogin>()->password());
  const auto* mp = service().Named("Ev_MT_BLL_RestUpdatePassword_Req")[0].Body<mt::TModifyPwd>();
  EXPECT_EQ(std::string(49, 'u'), mp->username());
  EXPECT_EQ("Pw-Secret-78", mp->newpwd());
  EXPECT_EQ(9000u, service().Named("Ev_MT_BLL_SetNMSCfg_Cmd")[0].Body<mt::TMtNMSAddr>()->port());
  std::vector<Got> login = service().Named("Ev_MT_BLL_Login_Cmd");
  // Of the three login calls only the first was sent; the two refused lists left no message.
  ASSERT_EQ(1u, login.size());
  EXPECT_EQ(2, login[0].Body<mt::TMtSvrListFromSDK>()->server_list_size());
  for (const char* n : {"Ev_MT_BLL_LogoutApsSvr_Cmd", "Ev_MT_BLL_RestPlatformAPILogOut_Cmd",
                        "Ev_MT_BLL_AgentLogOut_Cmd"}) {
    // At least one and not exactly one, because Settle sends an agent logout too.
    ASSERT_GE(service().Count(n), 1u) << n;
    EXPECT_EQ(0u, service().Named(n)[0].bodies.size()) << n;
  }
  // Both test passwords begin with the same text, so one search covers old and new. They do travel
  // in the messages, as checked above, but must not show up in the log.
  EXPECT_FALSE(lines.Has("Pw-Secret")) << lines.Text();
}

TEST_F(ServerLoginTest, ApsResultNeedsBothRecords) {
  Msg m("Ev_MT_BLL_ApsLoginResult_Ntf");
  mt::TMtApsLoginErrcode err;
  err.set_is_sucess(true);
  err.set_http_errcode(200);
  err.set_aps_errcode(0);
  mt::TMtPlatformInfo info;
  info.set_version("5.2");
  info.set_ip(0x0100007f);
  info.set_resource_type(mt::emResourceType_LimitPR);
  // Both records are sent here to check their values. The case without the second record is
  // covered by the table test.
  m.Add(err).Add(info);
  LogLines lines;
  Notify(m);
  Event e = Observer::Last(1375);
  EXPECT_EQ(sizeof(TMtApsLoginErrcode_Api), e.len1);
  EXPECT_EQ(sizeof(TMtPlatformInfo_Api), e.len2);
  EXPECT_EQ(1u, e.As1<TMtApsLoginErrcode_Api>().bIsSucess);
  EXPECT_EQ(200u, e.As1<TMtApsLoginErrcode_Api>().dwHttpErrcode);
  EXPECT_STREQ("5.2", e.As2<TMtPlatformInfo_Api>().achVersion);
  EXPECT_EQ(1, e.As2<TMtPlatformInfo_Api>().emResourceType);
  // The line prints the address as a plain decimal number: 0x0100007f is 16777216 + 127 =
  // 16777343.
  EXPECT_TRUE(lines.Has("[CMtServerLogin::OnApsLoginResultNtf] recv...dwIP[16777343]ver[5.2]"));
}

TEST_F(ServerLoginTest, PlatformLoginUserNameOnlyOnSuccessAndCutTo48) {
  // The field has 49 bytes, so 48 of the 60 characters fit in front of the closing NUL.
  const std::string sixty(60, 'n');
  Msg ok("Ev_MT_BLL_RestPlatformAPILogin_Rsp");
  mt::TRestErrorInfo e1000;
  e1000.set_errorid(1000);
  mt::TString user;
  user.set_value(sixty);
  ok.Add(e1000).Add(user);
  Notify(ok);
  Event e = Observer::Last(1402);
  ASSERT_EQ(49u, e.data2.size());
  EXPECT_EQ(std::string(48, 'n') + '\0', e.data2);
  EXPECT_EQ(1000u, e.As1<TRestErrorInfo_Api>().dwErrorId);

  Msg bad("Ev_MT_BLL_RestPlatformAPILogin_Rsp");
  mt::TRestErrorInfo e1001;
  e1001.set_errorid(1001);
  // The name is sent along with the refusal as well, to show that it is the id that keeps it from
  // the observer.
  bad.Add(e1001).Add(user);
  Notify(bad);
  e = Observer::Last(1402);
  // The length stays 49 and every byte is 0, so nothing of the name from the earlier success is
  // left.
  EXPECT_EQ(std::string(49, '\0'), e.data2);
  EXPECT_EQ(1001u, e.As1<TRestErrorInfo_Api>().dwErrorId);
  // A refusal needs no user name.
  Msg bare("Ev_MT_BLL_RestPlatformAPILogin_Rsp");
  bare.Add(e1001);
  Notify(bare);
  // All three answers raised the event, including the one with no user name.
  EXPECT_EQ(3u, Observer::Count(1402));
}

TEST_F(ServerLoginTest, ServerAddressesAreCutTo32AndDumpedRedacted) {
  Msg m("Ev_MT_BLL_SrvAddrsChanged_Ntf");
  mt::TMTServerAddrs addrs;
  // Of the 40 entries, 0 to 39, the first 32 are kept. The last one kept is number 31, so its port
  // is 1000 + 31 = 1031.
  for (int i = 0; i < 40; i++) {
    auto* a = addrs.add_server_addr();
    a->set_emtype(mt::emAPS);
    a->set_domain("srv" + std::to_string(i) + ".example");
    a->set_port(1000 + i);
  }
  m.Add(addrs);
  LogLines lines;
  Notify(m);
  auto rec = std::make_unique<TMTServerAddrs_Api>();
  *rec = Observer::Last(1482).As1<TMTServerAddrs_Api>();
  EXPECT_EQ(32u, rec->dwServerAddrNum);
  EXPECT_EQ(1031u, rec->atServerAddr[31].dwPort);
  EXPECT_STREQ("srv31.example", rec->atServerAddr[31].achDomain);
  EXPECT_TRUE(lines.Has("[CMtServerLogin::OnSrvAddrsChangedNtf] mt::TMTServerAddrs ["));
  Msg none("Ev_MT_BLL_SrvAddrsChanged_Ntf");
  mt::TMTServerAddrs empty;
  // An empty list is still a valid payload: the event comes, and the count must fall from 32 to 0.
  none.Add(empty);
  Notify(none);
  EXPECT_EQ(0u, Observer::Last(1482).As1<TMTServerAddrs_Api>().dwServerAddrNum);

  Msg out("Ev_MT_BLL_AgentLogOutResult_Ntf");
  mt::TBOOL32 t;
  t.set_value(true);
  out.Add(t);
  Notify(out);
  EXPECT_EQ(1u, Observer::Last(1401).As1<BOOL32>());
  EXPECT_EQ(4u, Observer::Last(1401).len1);
}

}  // namespace
}  // namespace apitest
