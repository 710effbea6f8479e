// The video-on-demand object: the commands' envelopes, the handlers' events
// and cache, the login's secrets and the entry points.
#include <cstring>
#include <functional>

#include "mtvod.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "vc_test_util.h"

namespace vctest {
namespace vod {

// Tests the video-on-demand object from both ends. One table drives the entry points and compares
// what arrives on the bus as text, made here in the form "TU32{value: 7}"; a second table feeds
// messages straight into a standalone object and checks the result, the event id and the block
// sizes seen by Observer. Separate tests follow the login's result and secrets, the cut of long
// lists and the cached play status. Observer is shared static state and is cleared before events
// are provoked.
std::string Show(const google::protobuf::Message& m) {
  return m.GetDescriptor()->name() + "{" + m.ShortDebugString() + "}";
}

// Owns one reference to a factory-made object, released in the destructor. Handlers run in the
// calling thread through Handle, so their events can be read as soon as it returns, without
// waiting.
class StandaloneVod {
 public:
  StandaloneVod() {
    IMtApiIF* p = nullptr;
    EXPECT_EQ(0u, MtVcCreateObject(MtVcClsId(emMtVcCls_Vod), &p, 0));
    // The factory hands out the base interface, while HandleMsg and GetVODStatus are called on the
    // concrete class. A failed cast leaves null, which the constructor and destructor check for.
    vod_ = dynamic_cast<CMtVod*>(p);
    if (vod_ != nullptr) vod_->SetNotifyCallback(&Observer::Callback);
  }
  ~StandaloneVod() {
    if (vod_ != nullptr) vod_->Release();
  }
  CMtVod* operator->() { return vod_; }
  u32 Handle(Msg& m) { return vod_->HandleMsg(m.get(), 0, 0); }

 private:
  CMtVod* vod_ = nullptr;
};

// Stream ids count up from base: Play(1, 3, 10) has the streams 10, 11 and 12, and Play(4, 0, 0)
// has none.
mt::TVodPlayInfo Play(u32 id, int streams, u32 base) {
  mt::TVodPlayInfo t;
  t.set_play_url("rtsp://vod/" + std::to_string(id));
  t.set_vod_id(id);
  for (int i = 0; i < streams; i++) t.add_stream_info()->set_stream_id(base + static_cast<u32>(i));
  return t;
}

// ---- Commands ----------------------------------------------------------------------------

struct CmdRow {
  const char* name;
  // Calls the entry point with fixed arguments; the parameter is the session, so the same row also
  // serves the tests with an unopened session or no module.
  std::function<u32(u32)> call;
  // Expected bodies in message order, in the text form of Show.
  std::vector<std::string> bodies;
};

// Shared by the fixture, which subscribes to the names, and by the tests that run the calls. A new
// row is therefore subscribed, posted and checked for refusal without further code.
const std::vector<CmdRow>& CmdRows() {
  // Some arguments probe the width and sign of the body: 0x1FF goes out as TU8 255 because just
  // the low eight bits remain, 200 stays 200 in a TU8, and the speed -2 keeps its sign in a TS8.
  static const std::vector<CmdRow> s_rows = {
      {"Ev_MT_BLL_VrsLogin_Cmd",
       [](u32 s) {
         TVrsLoginInfo_Api t{};
         // Appears in the expected text in decimal: 0x0100000A is 16777216 + 10 = 16777226.
         t.dwIp = 0x0100000A;
         std::strcpy(t.achUserName, "alice");
         std::strcpy(t.achPassword, "pw-s3cret");
         return VtxMt_VrsLoginCmd(&t, s);
       },
       {"TVrsLoginInfo{ip: 16777226 username: \"alice\" password: \"pw-s3cret\"}"}},
      {"Ev_MT_BLL_VrsGetFolderInfo_Cmd", [](u32 s) { return VtxMt_VrsGetFolderInfoCmd(-3, s); }, {"TS32{value: -3}"}},
      {"Ev_MT_BLL_VrsGetPrgsInfo_Cmd",
       [](u32 s) {
         TVodGetPrgsReq_Api t{};
         t.dwFolderId = 4;
         return VtxMt_VrsGetPrgsInfoCmd(&t, s);
       },
       {}},  // the body's text is checked below
      {"Ev_MT_BLL_VrsGetRoomListInfo_Cmd", [](u32 s) { return VtxMt_VrsGetRoomListInfoCmd(s); }, {}},
      {"Ev_MT_BLL_VrsGetReserveRoomListInfo_Cmd", [](u32 s) { return VtxMt_VrsGetReserveRoomListInfoCmd(s); }, {}},
      {"Ev_MT_BLL_VODPlay_Cmd", [](u32 s) { return VtxMt_VODPlayCmd("rtsp://vod/1", s); },
       {"TString{value: \"rtsp://vod/1\"}"}},
      {"Ev_MT_BLL_GetRunVODInfo_Req", [](u32 s) { return VtxMt_GetRunVODInfoReq(s); }, {}},
      {"Ev_MT_BLL_GetVODInfo_Req", [](u32 s) { return VtxMt_GetVODInfoReq(7, s); }, {"TU32{value: 7}"}},
      {"Ev_MT_BLL_VODOver_Cmd", [](u32 s) { return VtxMt_VODOverCmd(7, s); }, {"TU32{value: 7}"}},
      {"Ev_MT_BLL_VODPause_Cmd", [](u32 s) { return VtxMt_VODPauseCmd(7, s); }, {"TU32{value: 7}"}},
      {"Ev_MT_BLL_VODResume_Cmd", [](u32 s) { return VtxMt_VODResumeCmd(7, s); }, {"TU32{value: 7}"}},
      {"Ev_MT_BLL_VODChangeSpeed_Cmd", [](u32 s) { return VtxMt_VODChangeSpeedCmd(7, -2, s); },
       {"TU32{value: 7}", "TS8{value: -2}"}},
      {"Ev_MT_BLL_VODChangeProcess_Cmd", [](u32 s) { return VtxMt_VODChangeProcessCmd(7, 900, s); },
       {"TU32{value: 7}", "TU32{value: 900}"}},
      {"Ev_MT_BLL_VODStreamPlay_Cmd", [](u32 s) { return VtxMt_VODStreamPlayCmd(7, 0x1FF, s); },
       {"TU32{value: 7}", "TU8{value: 255}"}},
      {"Ev_MT_BLL_GetVODStreamInfo_Req", [](u32 s) { return VtxMt_GetVODStreamInfoReq(7, 200, s); },
       {"TU32{value: 7}", "TU8{value: 200}"}},
      {"Ev_MT_BLL_VODStreamOver_Cmd", [](u32 s) { return VtxMt_VODStreamOverCmd(7, 1, s); },
       {"TU32{value: 7}", "TU8{value: 1}"}},
  };
  return s_rows;
}

class VodTest : public VcSessionTest {
 protected:
  void SetUp() override {
    VcSessionTest::SetUp();
    // A fatal failure in the base SetUp ends that function but not this one, so it has to be asked
    // for before service() is used.
    if (HasFatalFailure()) return;
    std::vector<std::string> names;
    for (const CmdRow& r : CmdRows()) names.push_back(r.name);
    service().Subscribe(names);
  }
};

TEST_F(VodTest, EachCommandPostsItsNameAndBodiesInOrderAndNoLogShowsThePassword) {
  // Created before the first command, so that the log lines of the login call are among those
  // searched at the end.
  LogLines lines;
  for (const CmdRow& r : CmdRows()) {
    SCOPED_TRACE(r.name);
    // Drops the messages of earlier rows, so the count of one below belongs to this call.
    service().Clear();
    EXPECT_EQ(0u, r.call(1));
    // The command reaches the service through the bus, so its arrival is awaited before the bodies
    // are read.
    ASSERT_TRUE(service().Wait(r.name));
    const std::vector<Got> got = service().Named(r.name);
    ASSERT_EQ(1u, got.size());
    std::vector<std::string> bodies;
    for (const auto& b : got[0].bodies) bodies.push_back(Show(*b));
    // This row's expected list is empty in the table although the message has one body; the folder
    // id 4 set in the call is compared through the typed body instead.
    if (std::string(r.name) == "Ev_MT_BLL_VrsGetPrgsInfo_Cmd") {
      ASSERT_EQ(1u, bodies.size());
      EXPECT_EQ(4u, got[0].Body<mt::TVrsGetPrgsReq>(0)->folderid());
      continue;
    }
    EXPECT_EQ(r.bodies, bodies);
  }
  // The bus message does carry the password in its body, as the login row expects; the log must
  // not.
  for (const auto& l : lines.All()) EXPECT_EQ(std::string::npos, l.text.find("pw-s3cret")) << l.text;
}

TEST_F(VodTest, NullArgumentsGiveOneAndPostNothing) {
  EXPECT_EQ(1u, VtxMt_VrsLoginCmd(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_VrsGetPrgsInfoCmd(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_VODPlayCmd(nullptr, 1));
  // The status getter posts no command and reports null with 10200003, unlike the commands, which
  // give 1.
  EXPECT_EQ(10200003u, VtxMt_GetVODStatus(nullptr, 1));
  // The fixture opens session 1, so session 2 makes valid arguments fail with 1 too.
  for (const CmdRow& r : CmdRows()) EXPECT_EQ(1u, r.call(2)) << r.name;
  // A count of zero says something only after a stray message has had time to arrive, hence the
  // settling before the counts.
  service().Settle();
  for (const CmdRow& r : CmdRows()) EXPECT_EQ(0u, service().Count(r.name)) << r.name;
}

// Derives from the API core's fixture rather than VcSessionTest, whose SetUp would create the
// module. Session 1 is thus open while the module is absent.
class VodBeforeCreateTest : public apitest::SessionTest {};

TEST_F(VodBeforeCreateTest, EveryEntryPointGivesOne) {
  // Fatal, because with the module created the calls below would test something else.
  ASSERT_FALSE(VtxMt_VCIsCreated());
  for (const CmdRow& r : CmdRows()) EXPECT_EQ(1u, r.call(1)) << r.name;
}

// ---- Handlers ----------------------------------------------------------------------------

struct HRow {
  const char* what;
  const char* name;
  std::function<void(Msg&)> fill;
  // Result of HandleMsg with the recording observer left in place: 1 in the rows that raise an
  // event, 0 in those that are ignored.
  u32 handled;
  u32 event;  // 0: none
  // Sizes in bytes of the event's first and second data block.
  u32 len1, len2;
};

TEST(VodHandlers, RaiseTheirEventsAndIgnoreMissingOrMistypedBodies) {
  mt::TVrsGetPrgsReq tReq;
  tReq.set_folderid(9);
  mt::TStreamInfo tStream;
  tStream.set_stream_id(5);
  // The event's layout need not follow the message's. In "info" the play record comes first in the
  // message but second in the event, behind the 4-byte value. "stream play" puts its first value
  // in one block and the other two together in the next, 4 and 8 bytes. The programme rows pack
  // value, record and request into a single block. A missing or mistyped body gives 0 and no
  // event.
  const std::vector<HRow> kRows = {
      {"logout", "Ev_MT_BLL_VrsLogout_Ntf", [](Msg& m) { m.Add(U32(2)); }, 1, 2127, 4, 0},
      {"logout mistyped", "Ev_MT_BLL_VrsLogout_Ntf", [](Msg& m) { m.Add(Str("2")); }, 0, 0, 0, 0},
      {"folders", "Ev_MT_BLL_VrsGetFolderInfo_Ntf", [](Msg& m) { m.Add(U32(1)).Add(mt::TVrsFoldersInfo()); }, 1, 2128,
       4, sizeof(TVodFoldersInfo_Api)},
      {"folders fin", "Ev_MT_BLL_VrsGetFolderInfo_Fin_Ntf", [](Msg&) {}, 1, 2129, 0, 0},
      {"programmes", "Ev_MT_BLL_VrsGetPrgsInfo_Ntf",
       [tReq](Msg& m) { m.Add(U32(1)).Add(mt::TVrsPrgsBaseInfo()).Add(tReq); }, 1, 2130,
       static_cast<u32>(4 + sizeof(TVodPrgsBaseInfo_Api) + sizeof(TVodGetPrgsReq_Api)), 0},
      {"programmes without request", "Ev_MT_BLL_VrsGetPrgsInfo_Ntf",
       [](Msg& m) { m.Add(U32(1)).Add(mt::TVrsPrgsBaseInfo()); }, 0, 0, 0, 0},
      {"programme details", "Ev_MT_BLL_VrsGetPrgsDetailInfo_Ntf",
       [tReq](Msg& m) { m.Add(U32(1)).Add(mt::TVrsPrgsDetailInfo()).Add(tReq); }, 1, 2131,
       static_cast<u32>(4 + sizeof(TVodPrgsDetailInfo_Api) + sizeof(TVodGetPrgsReq_Api)), 0},
      {"programmes fin", "Ev_MT_BLL_VrsGetPrgsInfo_Fin_Ntf", [](Msg&) {}, 1, 2132, 0, 0},
      {"rooms", "Ev_MT_BLL_VrsGetRoomListInfo_Ntf", [](Msg& m) { m.Add(U32(1)).Add(mt::TVrsRoomsState()); }, 1, 2133,
       4, sizeof(TVodRoomsState_Api)},
      {"rooms fin", "Ev_MT_BLL_VrsGetRoomListInfo_Fin_Ntf", [](Msg&) {}, 1, 2134, 0, 0},
      {"reserved rooms", "Ev_MT_BLL_VrsGetReserveRoomListInfo_Ntf",
       [](Msg& m) { m.Add(U32(1)).Add(mt::TVrsRoomsCfg()); }, 1, 2135, 4, sizeof(TVodRoomsCfg_Api)},
      {"reserved rooms fin", "Ev_MT_BLL_VrsGetReserveRoomListInfo_Fin_Ntf", [](Msg&) {}, 1, 2136, 0, 0},
      {"play", "Ev_MT_BLL_VODPlay_Ntf", [](Msg& m) { m.Add(Str("rtsp://a")).Add(U32(3)); }, 1, 2137, 4, 8},
      {"status", "Ev_MT_BLL_VODStatus_Ntf", [](Msg& m) { m.Add(Play(1, 1, 10)); }, 1, 2138, sizeof(TVodPlayInfo_Api),
       0},
      {"running", "Ev_MT_BLL_GetRunVODInfo_Rsp", [](Msg& m) { m.Add(mt::TMultiVodPlayInfo()); }, 1, 2139,
       sizeof(TMultiVodPlayInfo_Api), 0},
      {"info", "Ev_MT_BLL_GetVODInfo_Rsp", [](Msg& m) { m.Add(Play(4, 0, 0)).Add(U32(0)); }, 1, 2140, 4,
       sizeof(TVodPlayInfo_Api)},
      {"info with one body", "Ev_MT_BLL_GetVODInfo_Rsp", [](Msg& m) { m.Add(Play(4, 0, 0)); }, 0, 0, 0, 0},
      {"over", "Ev_MT_BLL_VODOver_Ntf", [](Msg& m) { m.Add(U32(1)).Add(S32(2)); }, 1, 2141, 4, 4},
      {"pause", "Ev_MT_BLL_VODPause_Ntf", [](Msg& m) { m.Add(U32(1)).Add(U32(2)); }, 1, 2142, 4, 4},
      {"resume", "Ev_MT_BLL_VODResume_Ntf", [](Msg& m) { m.Add(U32(1)).Add(U32(2)); }, 1, 2143, 4, 4},
      {"speed", "Ev_MT_BLL_VODChangeSpeed_Ntf", [](Msg& m) { m.Add(U32(1)).Add(U32(2)); }, 1, 2144, 4, 4},
      {"process", "Ev_MT_BLL_VODChangeProcess_Ntf", [](Msg& m) { m.Add(U32(1)).Add(U32(2)); }, 1, 2145, 4, 4},
      {"process short", "Ev_MT_BLL_VODChangeProcess_Ntf", [](Msg& m) { m.Add(U32(1)); }, 0, 0, 0, 0},
      {"stream play", "Ev_MT_BLL_VODStreamPlay_Ntf", [](Msg& m) { m.Add(U32(1)).Add(U32(2)).Add(U32(3)); }, 1, 2146,
       4, 8},
      {"stream status", "Ev_MT_BLL_VODStreamStatus_Ntf", [tStream](Msg& m) { m.Add(U32(1)).Add(tStream); }, 1, 2147,
       4, sizeof(TStreamInfo_Api)},
      {"stream status without stream", "Ev_MT_BLL_VODStreamStatus_Ntf", [](Msg& m) { m.Add(U32(1)); }, 0, 0, 0, 0},
      {"stream info", "Ev_MT_BLL_GetVODStreamInfo_Rsp",
       [tStream](Msg& m) { m.Add(U32(1)).Add(tStream).Add(U32(3)); }, 1, 2148, 4, sizeof(TMTVodStreamInfo_Api)},
      {"stream over", "Ev_MT_BLL_VODStreamOver_Ntf", [](Msg& m) { m.Add(U32(1)).Add(U32(2)).Add(U32(3)); }, 1, 2149, 4,
       8},
  };
  for (const HRow& r : kRows) {
    SCOPED_TRACE(r.what);
    // A new object for each row, so nothing cached by an earlier message can influence the next.
    StandaloneVod v;
    Observer::Clear();
    Msg m(r.name);
    r.fill(m);
    EXPECT_EQ(r.handled, v.Handle(m));
    const std::vector<Event> all = Observer::All();
    if (r.event == 0) {
      EXPECT_TRUE(all.empty());
      continue;
    }
    // Fatal, since the checks below read the first element.
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(r.event, all[0].id);
    EXPECT_EQ(r.len1, all[0].len1);
    EXPECT_EQ(r.len2, all[0].len2);
  }
}

TEST(VodHandlers, ALoginReportsItsResultAndOnSuccessTheRightsAndTheCutToken) {
  StandaloneVod v;
  Observer::Clear();
  mt::TMtVrsUserInfo tUser;
  tUser.set_rightmask(6);
  // Six characters longer than the 64 that are kept, so the cut can be seen.
  tUser.set_token(std::string(70, 't'));
  tUser.set_userdomainstid("dom");
  Msg bad("Ev_MT_BLL_VrsLogin_Ntf");
  bad.Add(U32(5)).Add(tUser);
  EXPECT_EQ(1u, v.Handle(bad));
  // One event in all: with the result 5 the rights and the token in the second body are not passed
  // on.
  ASSERT_EQ(1u, Observer::All().size());
  EXPECT_EQ(5u, Observer::Last(2125).As1<u32>());

  // Without this the failed login's 2125 would still be recorded beside the one of the successful
  // login.
  Observer::Clear();
  LogLines lines;
  // Switched on around the handling alone, so that what the login handler prints is among the
  // captured lines.
  lcprintfon();
  Msg ok("Ev_MT_BLL_VrsLogin_Ntf");
  ok.Add(U32(0)).Add(tUser);
  EXPECT_EQ(1u, v.Handle(ok));
  lcprintfoff();
  EXPECT_EQ(0u, Observer::Last(2125).As1<u32>());
  EXPECT_EQ(6, Observer::Last(2126).As1<s32>());
  const auto info = Observer::Last(2213).As1<TMTVrsUserInfo_Api>();
  // The comparison reads the array up to its terminator, so it holds for exactly 64 characters
  // followed by a zero byte.
  EXPECT_EQ(std::string(64, 't'), info.achToken);
  EXPECT_STREQ("dom", info.achUserDomainId);
  // The user id was not set in the message, so the field stays an empty text.
  EXPECT_EQ('\0', info.achUserId[0]);
  // The cut is logged by its sizes, 64 against 70; the second line below is the report for an
  // empty source with a 32-byte target.
  EXPECT_TRUE(lines.Has("SAFE_MEMCPY dwDstSize(64) < dwSrcSize(70)"));
  EXPECT_TRUE(lines.Has("SAFE_MEMCPY Invalid Param(pDst:set,dwDstSize:32,pSrc:set,dwSrcSize:0)"));
  // Eight characters of the token in a row are enough to fail, so printing a part of it is caught
  // as well as printing it whole.
  for (const auto& l : lines.All()) EXPECT_EQ(std::string::npos, l.text.find("tttttttt")) << l.text;
}

TEST(VodHandlers, FoldersAreCutTo50AndTheStatusKeepsStreamsBeyondTheNewCount) {
  StandaloneVod v;
  Observer::Clear();
  mt::TVrsFoldersInfo tFolders;
  // Ten entries more than the event's record reports, with ids from 0 to 59.
  for (int i = 0; i < 60; i++) tFolders.add_folderinfo()->set_folderid(static_cast<u32>(i));
  Msg f("Ev_MT_BLL_VrsGetFolderInfo_Ntf");
  f.Add(U32(1)).Add(tFolders);
  EXPECT_EQ(1u, v.Handle(f));
  // Kept on the heap, as the record with its array of folders may be large for a stack frame.
  std::unique_ptr<TVodFoldersInfo_Api> out(new TVodFoldersInfo_Api());
  const Event e = Observer::Last(2128);
  // Fatal on a wrong size, because the memcpy below reads sizeof *out bytes from the recorded
  // block.
  ASSERT_EQ(sizeof *out, e.data2.size());
  std::memcpy(out.get(), e.data2.data(), sizeof *out);
  EXPECT_EQ(50u, out->dwFolderInfoNum);
  Msg fin("Ev_MT_BLL_VrsGetFolderInfo_Fin_Ntf");
  EXPECT_EQ(1u, v.Handle(fin));
  // The closing message has no body, and its event passes null for both data pointers; an observer
  // has to go by the event id before it reads any data.
  EXPECT_TRUE(Observer::Last(2129).null1);
  EXPECT_TRUE(Observer::Last(2129).null2);

  std::unique_ptr<TVodPlayInfo_Api> st(new TVodPlayInfo_Api());
  v->GetVODStatus(st.get());
  // Before the first status message the cached record reports no streams.
  EXPECT_EQ(0, st->byStreamInfoNum);
  Msg three("Ev_MT_BLL_VODStatus_Ntf");
  three.Add(Play(1, 3, 10));
  Msg one("Ev_MT_BLL_VODStatus_Ntf");
  one.Add(Play(1, 1, 20));
  // The order matters: the longer status fills slots 0 to 2 with 10, 11 and 12, then the shorter
  // one overwrites slot 0 with 20 and sets the count to 1.
  v.Handle(three);
  v.Handle(one);
  v->GetVODStatus(st.get());
  EXPECT_EQ(1, st->byStreamInfoNum);
  EXPECT_EQ(20u, st->atStreamInfo[0].dwStreamId);
  // Slots 1 and 2 still hold 11 and 12 from the first status. Readers must therefore stop at
  // byStreamInfoNum and not take a nonzero id behind it for a current stream.
  EXPECT_EQ(11u, st->atStreamInfo[1].dwStreamId);
  EXPECT_EQ(12u, st->atStreamInfo[2].dwStreamId);
}

}  // namespace vod
}  // namespace vctest
