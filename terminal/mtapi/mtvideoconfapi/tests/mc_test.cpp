// The multipoint-control and remote-control objects: the envelopes the
// commands post (a recording post stands in for the bus), the refusals and
// the two handlers.
#include <arpa/inet.h>

#include <cstring>
#include <functional>

#include "mtmc.h"
#include "mtremotectrl.h"
#include "structconf.pb.h"
#include "structdevice.pb.h"
#include "vc_test_util.h"

namespace vctest {
namespace mc {

// What one post carried.
struct Envelope {
  // Each body is kept as text, its type name followed by its fields in braces, such as TU32{value:
  // 3000}, so one string comparison covers both type and content.
  std::string name, userData;
  std::vector<std::string> bodies;
};

// Overrides the posting step, so a command runs its real code up to the post and the envelope
// lands in a list instead of leaving the object.
class RecordingMC : public CMtMC {
 public:
  RecordingMC() {
    Init(nullptr);
    SetNotifyCallback(&Observer::Callback);
  }
  u32 PostMsgToDispatch(CMtMsg& cMsg) override {
    Envelope e;
    e.name = cMsg.GetMsgId();
    e.userData = cMsg.GetUserData();
    // The bodies are rendered during the call, so the record holds no pointer into a message that
    // belongs to the caller.
    for (u32 i = 0; i < cMsg.GetBodyNum(); i++) {
      const google::protobuf::Message* b = cMsg.GetBody(i);
      e.bodies.push_back(b->GetDescriptor()->name() + "{" + b->ShortDebugString() + "}");
    }
    posted.push_back(e);
    // Reports a successful post, which the table test expects each command to pass on as its own
    // result.
    return 0;
  }
  std::vector<Envelope> posted;
};

std::string Ip(const char* text) { return std::to_string(static_cast<u32>(inet_addr(text))); }

// Each row runs one command and compares the whole envelope. The rows fix how a called text is
// sorted: a dotted address becomes emAddrIP with port 1720, dial characters including * and #
// become emAddrE164, and other text, even an empty one, becomes an alias.
TEST(McCommands, PostTheirEnvelopes) {
  struct C {
    const char* what;
    std::function<u32(CMtMC&)> call;
    const char* name;
    const char* userData;
    std::vector<std::string> bodies;
  };
  // One party of each address kind, so a single command must sort them one by one and keep their
  // order. The array is static so that the lambda in the table can use it without a capture.
  static const char kParties[3][MT_MC_PARTY_LEN] = {"10.0.0.9", "6001", "room-b"};
  const std::vector<C> kCases = {
      {"ad hoc to an address", [](CMtMC& m) { return m.McAdHocCmd("10.1.2.3"); }, "Ev_MT_BLL_McAdHoc_Cmd", "",
       {"TMultiMtCallParam{call_param { call_type: emCreate call_addr_type: emAddrIP called_addr { ip: " +
        Ip("10.1.2.3") + " port: 1720 } }}"}},
      {"invite by dial number", [](CMtMC& m) { return m.McInviteTerCmd("8001*2#"); }, "Ev_MT_BLL_McInviteTer_Cmd",
       "mtmc*0*0",
       {"TMultiMtCallParam{call_param { call_type: emCreate call_addr_type: emAddrE164 called_alias { alias { type: "
        "emE164 alias: \"8001*2#\" } } }}"}},
      {"invite by name", [](CMtMC& m) { return m.McInviteTerCmd("room-a"); }, "Ev_MT_BLL_McInviteTer_Cmd", "mtmc*0*0",
       {"TMultiMtCallParam{call_param { call_type: emCreate call_addr_type: emAddrAlias called_alias { alias { type: "
        "emAlias alias: \"room-a\" } } }}"}},
      {"invite with an empty text", [](CMtMC& m) { return m.McInviteTerCmd(""); }, "Ev_MT_BLL_McInviteTer_Cmd",
       "mtmc*0*0",
       {"TMultiMtCallParam{call_param { call_type: emCreate call_addr_type: emAddrAlias called_alias { alias { type: "
        "emAlias alias: \"\" } } }}"}},
      {"drop",
       [](CMtMC& m) {
         TMtId_Api t{};
         t.dwMcuId = 1;
         t.dwTerId = 3;
         return m.McDropConfTerCmd(&t);
       },
       "Ev_MT_BLL_Conf_DropTer_Cmd", "mtmc*0*0", {"TMtId{mcu_id: 1 ter_id: 3}"}},
      {"end", [](CMtMC& m) { return m.McEndConfCmd(); }, "Ev_MT_BLL_Conf_EndConf_Cmd", "mtmc*0*0", {}},
      {"create with three", [](CMtMC& m) { return m.McCreateConfCmd(kParties, 3); }, "Ev_MT_BLL_McCreateConf_Cmd",
       "mtmc*0*0",
       {"TMultiMtCallParam{call_param { call_type: emCreate call_addr_type: emAddrIP called_addr { ip: " +
        Ip("10.0.0.9") +
        " port: 1720 } } call_param { call_type: emCreate call_addr_type: emAddrE164 called_alias { alias { type: "
        "emE164 alias: \"6001\" } } } call_param { call_type: emCreate call_addr_type: emAddrAlias called_alias { "
        "alias { type: emAlias alias: \"room-b\" } } }}"}},
      {"poll", [](CMtMC& m) { return m.McMcPollBroadCastCmd(5, 3000); }, "Ev_MT_BLL_McPollBroadCast_Cmd", "mtmc*0*0",
       {"TBOOL32{value: true}", "TU32{value: 3000}"}},
  };
  for (const C& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new object for each row keeps one command's post out of the next row's count.
    RecordingMC m;
    m.AddRef();
    EXPECT_EQ(0u, c.call(m));
    // Stops the test unless exactly one post was made, since the checks below index the first
    // entry.
    ASSERT_EQ(1u, m.posted.size());
    EXPECT_EQ(c.name, m.posted[0].name);
    EXPECT_EQ(c.userData, m.posted[0].userData);
    EXPECT_EQ(c.bodies, m.posted[0].bodies);
    m.posted.clear();
  }
}

// Two refusal codes are kept apart: a null text or a count of 0 answers 1, a null record or list
// answers 10200003. The count is tested before the pointer, as a null list with count 0 gives 1
// and with count 2 gives 10200003.
TEST(McCommands, RefuseNullTextsEmptyListsAndNullRecords) {
  RecordingMC m;
  LogLines lines;
  EXPECT_EQ(1u, m.McAdHocCmd(nullptr));
  EXPECT_EQ(1u, m.McInviteTerCmd(nullptr));
  EXPECT_EQ(1u, m.McCreateConfCmd(nullptr, 0));
  EXPECT_EQ(10200003u, m.McDropConfTerCmd(nullptr));
  EXPECT_EQ(10200003u, m.McCreateConfCmd(nullptr, 2));
  // Must come before the valid drop further down, which does post an envelope.
  EXPECT_TRUE(m.posted.empty());
  EXPECT_TRUE(lines.Has("CMtMC::McAdHocCmd, pszCalledInfo is null "));
  // The command's usual log line must be missing, so the null check has to come before it.
  EXPECT_FALSE(lines.Has("[IMtMc::McAdHocCmd]"));
  EXPECT_TRUE(lines.Has("[CMtMC::McCreateConfCmd] pszCalledInfo"));
  EXPECT_TRUE(lines.Has("CMtMC::McCreateConfCmd, 0 == byCnt "));
  TMtId_Api t{};
  t.dwMcuId = 1;
  t.dwTerId = 3;
  m.McDropConfTerCmd(&t);
  EXPECT_TRUE(lines.Has("[CMtMC::McDropConfTerCmd] ter_id=3, mcu_id=1"));
}

// A handler answers 1 when it took the message and 0 when the body it needs is missing or of
// another type; the good cases also check the bytes handed to the observer.
TEST(McHandlers, ReportPollingAndKeyPresses) {
  RecordingMC m;
  Observer::Clear();
  Msg none("Ev_MT_BLL_McPollBroadCast_Ntf");
  EXPECT_EQ(0u, m.HandleMsg(none.get(), 0, 0));
  Msg poll("Ev_MT_BLL_McPollBroadCast_Ntf");
  poll.Add(Bool(true));
  EXPECT_EQ(1u, m.HandleMsg(poll.get(), 0, 0));
  EXPECT_EQ(1, Observer::Last(2201).As1<BOOL32>());
  // The flag reaches the observer as a four-byte BOOL32, not as a one-byte bool.
  EXPECT_EQ(4u, Observer::Last(2201).len1);

  IMtApiIF* p = nullptr;
  ASSERT_EQ(0u, MtVcCreateObject(MtVcClsId(emMtVcCls_RemoteCtrl), &p, 0));
  p->SetNotifyCallback(&Observer::Callback);
  mt::TMTKeyPressInfo tKey;
  tKey.set_key_type(true);
  tKey.set_key_source(static_cast<mt::EmRemoteType>(1));
  tKey.set_key_code(static_cast<mt::EmRemoteScanCode>(23));
  tKey.set_key_count(1);
  Msg key("Ev_MT_BLL_DeviceKeyCodeNtf");
  key.Add(tKey);
  EXPECT_EQ(1u, p->HandleMsg(key.get(), 0, 0));
  const Event e = Observer::Last(2174);
  // The record is four fields of four bytes, 4 * 4 = 16. The size is asserted before the bytes are
  // read as that structure.
  ASSERT_EQ(16u, e.len1);
  const auto rec = e.As1<TMTKeyPressInfo_Api>();
  EXPECT_EQ(1, rec.bKeyType);
  EXPECT_EQ(1, rec.emKeySource);
  EXPECT_EQ(23, rec.emKeyCode);
  EXPECT_EQ(1u, rec.dwKeyCount);
  // One body is present but of the wrong type, so counting bodies alone would not be enough for
  // the handler.
  Msg wrong("Ev_MT_BLL_DeviceKeyCodeNtf");
  wrong.Add(U32(23));
  EXPECT_EQ(0u, p->HandleMsg(wrong.get(), 0, 0));
  p->Release();
}

// Follows the whole route: a message posted to the module is handed to session 1's function set,
// reaches its remote control object and comes back as an event marked with that session.
TEST_F(VcSessionTest, AKeyPressBroadcastReachesTheSessionsRemoteControl) {
  // The call returns a counted reference, which is given back by the Release below once both
  // lookups are done.
  IMtFSet* fset = MtVcTakeSessionFSet(1);
  ASSERT_NE(nullptr, fset);
  EXPECT_NE(nullptr, dynamic_cast<IMtRemoteCtrl*>(fset->FindObjectByIID(MtVcIID(emMtVcCls_RemoteCtrl))));
  EXPECT_NE(nullptr, dynamic_cast<IMtMc*>(fset->FindObjectByIID(MtVcIID(emMtVcCls_MC))));
  fset->Release();
  // Clears earlier events, so the wait below can only be met by this key press.
  Observer::Clear();
  mt::TMTKeyPressInfo tKey;
  tKey.set_key_code(static_cast<mt::EmRemoteScanCode>(23));
  Msg key("Ev_MT_BLL_DeviceKeyCodeNtf");
  key.Add(tKey);
  ToApi(key);
  ASSERT_TRUE(Observer::Wait(2174));
  EXPECT_EQ(1u, Observer::Last(2174).session);
}

}  // namespace mc
}  // namespace vctest
