// The audio object: the commands' envelopes, the handlers' events and
// cache, the entry points and the way its notifications arrive.
#include <cstring>
#include <functional>

#include "mtaudio.h"
#include "structmp.pb.h"
#include "vc_test_util.h"

namespace vctest {
namespace audio {

// The type name goes in front so that a body of the wrong type fails the comparison even when its
// value prints the same: TS32{value: 1} differs from TU32{value: 1}.
std::string Show(const google::protobuf::Message& m) {
  return m.GetDescriptor()->name() + "{" + m.ShortDebugString() + "}";
}

// Entries are numbered from 0, so Devs(70) ends with mic69 and a test can tell which entries
// survived a cut.
mt::TDevInfoList Devs(int n) {
  mt::TDevInfoList t;
  for (int i = 0; i < n; i++) {
    mt::TDevInfo* p = t.add_dev_list();
    p->set_dev_name("mic" + std::to_string(i));
    p->set_dev_guid("guid" + std::to_string(i));
  }
  return t;
}

// An audio object created outside any session. Handle calls its handlers directly on the test's
// thread, so the tests read the observer straight afterwards without waiting.
class StandaloneAudio {
 public:
  // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
  // allow. If creation fails, p stays null, the cast gives null and the later steps are skipped.
  StandaloneAudio() {
    IMtApiIF* p = nullptr;
    EXPECT_EQ(0u, MtVcCreateObject(MtVcClsId(emMtVcCls_Audio), &p, 0));
    aud_ = dynamic_cast<CMtAudio*>(p);
    if (aud_ != nullptr) aud_->SetNotifyCallback(&Observer::Callback);
  }
  ~StandaloneAudio() {
    if (aud_ != nullptr) aud_->Release();
  }
  CMtAudio* operator->() { return aud_; }
  u32 Handle(Msg& m) { return aud_->HandleMsg(m.get(), 0, 0); }

 private:
  CMtAudio* aud_ = nullptr;
};

// ---- Commands ----------------------------------------------------------------------------

struct CmdRow {
  const char* name;
  // Takes the session id, so the same row can run against a live session, one without a function
  // set, and before creation.
  std::function<u32(u32)> call;
  // Expected bodies in posting order, in the format of Show; empty means the message carries none.
  std::vector<std::string> bodies;
};

// Built once and shared by SetUp and the tests, so a command added here is subscribed, checked for
// its envelope and checked for refusal. Inputs of 7 are expected as true, which shows that any
// nonzero BOOL32 is sent as a plain bool.
const std::vector<CmdRow>& CmdRows() {
  static const std::vector<CmdRow> s_rows = {
      {"Ev_MT_BLL_CodecQuiet_Cmd", [](u32 s) { return VtxMt_Quiet_Cmd(7, s); }, {"TBOOL32{value: true}"}},
      {"Ev_MT_BLL_CodecAudioEnc_Cmd", [](u32 s) { return VtxMt_AudioEnc_Cmd(0, s); }, {"TBOOL32{value: false}"}},
      {"Ev_MT_BLL_CodecMute_Cmd", [](u32 s) { return VtxMt_Mute_Cmd(7, s); }, {"TBOOL32{value: true}"}},
      {"Ev_MT_BLL_CodecGetWaveInDevList_Cmd", [](u32 s) { return VtxMt_GetWaveInDevList_Cmd(s); }, {}},
      {"Ev_MT_BLL_CodecGetCurWaveInDev_Cmd", [](u32 s) { return VtxMt_GetCurWaveInDev_Cmd(s); }, {}},
      {"Ev_MT_BLL_CodecGetWaveOutDevList_Cmd", [](u32 s) { return VtxMt_GetWaveOutDevList_Cmd(s); }, {}},
      {"Ev_MT_BLL_CodecGetCurWaveOutDev_Cmd", [](u32 s) { return VtxMt_GetCurWaveOutDev_Cmd(s); }, {}},
      {"Ev_MT_BLL_CodecSetWaveInDev_Cmd",
       [](u32 s) {
         TDevInfo_Api t{};
         std::strcpy(t.achDevName, "usb mic");
         std::strcpy(t.achDevGuid, "g-1");
         return VtxMt_SetWaveInDev_Cmd(&t, s);
       },
       {"TDevInfo{dev_name: \"usb mic\" dev_guid: \"g-1\"}"}},
      {"Ev_MT_BLL_CodecSetWaveOutDev_Cmd",
       [](u32 s) {
         // The braces zero the record, so the guid not filled in here is empty text. It is still
         // expected in the body as a field that is set.
         TDevInfo_Api t{};
         std::strcpy(t.achDevName, "spk");
         return VtxMt_SetWaveOutDev_Cmd(&t, s);
       },
       {"TDevInfo{dev_name: \"spk\" dev_guid: \"\"}"}},
      {"Ev_MT_BLL_CodecGetAudOutVol_Req", [](u32 s) { return VtxMt_GetAudOutVol_Req(-1, 2, s); },
       {"TS32{value: -1}", "TS32{value: 2}"}},
      {"Ev_MT_BLL_CodecLocalSoundPlay_Cmd", [](u32 s) { return VtxMt_LocalSoundPlay_Cmd(1, 2, 7, s); },
       {"TS32{value: 1}", "TS32{value: 2}", "TBOOL32{value: true}"}},
      {"Ev_MT_BLL_CodecGetLocalSoundPlayState_Req", [](u32 s) { return VtxMt_GetLocalSoundPlayState_Req(3, 4, s); },
       {"TS32{value: 3}", "TS32{value: 4}"}},
      {"Ev_MT_BLL_DeviceDMicUpgrade_Cmd", [](u32 s) { return VtxMt_DeviceDMicUpgrade_Cmd(5, "/tmp/none/dmic.bin", s); },
       {"TS32{value: 5}", "TString{value: \"/tmp/none/dmic.bin\"}"}},
      {"Ev_MT_BLL_DeviceDMicVersion_Req", [](u32 s) { return VtxMt_DeviceDMicVersion_Req(6, s); }, {"TS32{value: 6}"}},
      {"Ev_MT_BLL_DeviceWMicUpgrade_Cmd", [](u32 s) { return VtxMt_DeviceWMicUpgrade_Cmd(-7, "w.bin", s); },
       {"TS32{value: -7}", "TString{value: \"w.bin\"}"}},
      {"Ev_MT_BLL_DeviceWMicVersion_Req", [](u32 s) { return VtxMt_DeviceWMicVersion_Req(8, s); }, {"TS32{value: 8}"}},
  };
  return s_rows;
}

class AudioTest : public VcSessionTest {
 protected:
  void SetUp() override {
    VcSessionTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so it has to be asked for here
    // before service() is used.
    if (HasFatalFailure()) return;
    std::vector<std::string> names;
    for (const CmdRow& r : CmdRows()) names.push_back(r.name);
    // The names are subscribed before any test posts; the zero counts further down mean something
    // only for names the service listens to.
    service().Subscribe(names);
  }
};

TEST_F(AudioTest, EachCommandPostsItsNameAndBodiesInOrder) {
  for (const CmdRow& r : CmdRows()) {
    SCOPED_TRACE(r.name);
    // Drops the previous row's messages, so the count of one below belongs to this row alone.
    service().Clear();
    EXPECT_EQ(0u, r.call(1));
    // The command returns once it has posted, so arrival is waited for. This and the size check
    // are ASSERTs because got[0] must exist.
    ASSERT_TRUE(service().Wait(r.name));
    const std::vector<Got> got = service().Named(r.name);
    ASSERT_EQ(1u, got.size());
    std::vector<std::string> bodies;
    for (const auto& b : got[0].bodies) bodies.push_back(Show(*b));
    EXPECT_EQ(r.bodies, bodies);
  }
}

TEST_F(AudioTest, NullRecordsAndTextsGiveOneAndPostNothingAndTheEncoderLogs) {
  LogLines lines;
  EXPECT_EQ(1u, VtxMt_SetWaveInDev_Cmd(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_SetWaveOutDev_Cmd(nullptr, 1));
  EXPECT_EQ(1u, VtxMt_DeviceDMicUpgrade_Cmd(1, nullptr, 1));
  EXPECT_EQ(1u, VtxMt_DeviceWMicUpgrade_Cmd(1, nullptr, 1));
  EXPECT_EQ(0u, VtxMt_AudioEnc_Cmd(5, 1));
  // The log shows the caller's raw 5, not the bool that is sent.
  EXPECT_TRUE(lines.Has("[CMtAudio::AudioEnc_Cmd] bOn: 5 "));
  // A message that should not come cannot be waited for by name. Without settling first, the zero
  // counts could pass before a stray one arrived.
  service().Settle();
  EXPECT_EQ(0u, service().Count("Ev_MT_BLL_CodecSetWaveInDev_Cmd"));
  EXPECT_EQ(0u, service().Count("Ev_MT_BLL_DeviceDMicUpgrade_Cmd"));
}

TEST_F(AudioTest, AMuteEchoIsCachedAndTheGetterFollowsIt) {
  // 9 is a marker neither state can produce: a successful getter must overwrite it with 0, and a
  // refused one must leave it alone.
  BOOL32 cell = 9;
  EXPECT_EQ(0u, VtxMt_GetMuteState(&cell, 1));
  EXPECT_EQ(0, cell);
  cell = 9;
  EXPECT_EQ(1u, VtxMt_GetMuteState(&cell, 2));
  EXPECT_EQ(9, cell);
  EXPECT_EQ(10200003u, VtxMt_GetMuteState(nullptr, 1));
  Msg on("Ev_MT_BLL_CodecMute_Ntf");
  on.Add(Bool(true));
  ToApi(on);
  const Event e = Observer::Last(2154);
  EXPECT_EQ(4u, e.len1);
  EXPECT_EQ(1, e.As1<BOOL32>());
  EXPECT_TRUE(e.null2);
  EXPECT_EQ(0u, VtxMt_GetMuteState(&cell, 1));
  EXPECT_EQ(1, cell);
  // The second echo proves that the cache follows each message and does not just stay on after the
  // first true.
  Msg off("Ev_MT_BLL_CodecMute_Ntf");
  off.Add(Bool(false));
  ToApi(off);
  EXPECT_EQ(0u, VtxMt_GetMuteState(&cell, 1));
  EXPECT_EQ(0, cell);
}

TEST_F(AudioTest, AMicrophoneUpgradeBroadcastWithoutSessionReachesTheSession) {
  Observer::Clear();
  Msg m("Ev_MT_BLL_DeviceDMicUpgrade_Ntf");
  // The number is sent as U32 here and as S32 in the handler table below; the upgrade handler has
  // to take both.
  m.Add(U32(3)).Add(Bool(true));
  ToApi(m);  // a broadcast name: no session string
  ASSERT_TRUE(Observer::Wait(2182));
  const Event e = Observer::Last(2182);
  EXPECT_EQ(1u, e.session);
  EXPECT_EQ(3u, e.As1<u32>());
  EXPECT_EQ(1, e.As2<BOOL32>());
}

// ---- Handlers ----------------------------------------------------------------------------

struct HRow {
  const char* what;
  const char* name;
  std::function<void(Msg&)> fill;
  // Expected result of HandleMsg: 1 when the bodies were accepted, 0 when one was missing or
  // mistyped.
  u32 handled;
  u32 event;  // 0: none
  // Expected byte lengths of the event's two payloads; 0 where there is no second one.
  u32 len1, len2;
};

// Three-value events are expected as one block of 12 bytes, 3 times 4, and a version text as its
// characters only: "1.0" gives 3, with no terminator. The third volume body must be U32; the same
// number as S32 is refused.
TEST(AudioHandlers, RaiseTheirEventsAndIgnoreMissingOrMistypedBodies) {
  const std::vector<HRow> kRows = {
      {"mute", "Ev_MT_BLL_CodecMute_Ntf", [](Msg& m) { m.Add(Bool(true)); }, 1, 2154, 4, 0},
      {"quiet", "Ev_MT_BLL_CodecQuiet_Ntf", [](Msg& m) { m.Add(Bool(true)); }, 1, 2155, 4, 0},
      {"quiet without body", "Ev_MT_BLL_CodecQuiet_Ntf", [](Msg&) {}, 0, 0, 0, 0},
      {"quiet mistyped", "Ev_MT_BLL_CodecQuiet_Ntf", [](Msg& m) { m.Add(U32(1)); }, 0, 0, 0, 0},
      {"wave-in list", "Ev_MT_BLL_CodecWaveInDevList_Ntf", [](Msg& m) { m.Add(Devs(2)); }, 1, 2156,
       sizeof(TDevInfoList_Api), 0},
      {"wave-out list", "Ev_MT_BLL_CodecWaveOutDevList_Ntf", [](Msg& m) { m.Add(Devs(1)); }, 1, 2157,
       sizeof(TDevInfoList_Api), 0},
      {"capture change", "Ev_MT_BLL_CodecAudCapDevChange_Ntf", [](Msg& m) { m.Add(Devs(1)).Add(Devs(2)); }, 1, 2176,
       sizeof(TDevInfoList_Api), sizeof(TDevInfoList_Api)},
      {"capture change with one body", "Ev_MT_BLL_CodecAudCapDevChange_Ntf", [](Msg& m) { m.Add(Devs(1)); }, 0, 0, 0,
       0},
      {"current wave-in", "Ev_MT_BLL_CodecCurWaveInDev_Ntf", [](Msg& m) { m.Add(Devs(1).dev_list(0)); }, 1, 2158,
       sizeof(TDevInfo_Api), 0},
      {"current wave-out", "Ev_MT_BLL_CodecCurWaveOutDev_Ntf", [](Msg& m) { m.Add(Devs(1).dev_list(0)); }, 1, 2159,
       sizeof(TDevInfo_Api), 0},
      {"dmic upgrade", "Ev_MT_BLL_DeviceDMicUpgrade_Ntf", [](Msg& m) { m.Add(S32(2)).Add(Bool(false)); }, 1, 2182, 4,
       4},
      {"wmic upgrade", "Ev_MT_BLL_DeviceWMicUpgrade_Ntf", [](Msg& m) { m.Add(U32(2)).Add(Bool(true)); }, 1, 2184, 4, 4},
      {"wmic upgrade value mistyped", "Ev_MT_BLL_DeviceWMicUpgrade_Ntf", [](Msg& m) { m.Add(Str("2")).Add(Bool(true)); },
       0, 0, 0, 0},
      {"wmic version", "Ev_MT_BLL_DeviceWMicVersion_Rsp", [](Msg& m) { m.Add(U32(4)).Add(Str("1.0")); }, 1, 2185, 4, 3},
      {"output volume", "Ev_MT_BLL_CodecGetAudOutVol_Rsp", [](Msg& m) { m.Add(S32(-1)).Add(S32(2)).Add(U32(30)); }, 1,
       2160, 12, 0},
      {"output volume third mistyped", "Ev_MT_BLL_CodecGetAudOutVol_Rsp",
       [](Msg& m) { m.Add(S32(-1)).Add(S32(2)).Add(S32(30)); }, 0, 0, 0, 0},
      {"local sound", "Ev_MT_BLL_CodecLocalSoundPlay_Ntf", [](Msg& m) { m.Add(S32(1)).Add(S32(2)).Add(Bool(true)); }, 1,
       2209, 12, 0},
      {"local sound state", "Ev_MT_BLL_CodecGetLocalSoundPlayState_Rsp",
       [](Msg& m) { m.Add(S32(1)).Add(S32(2)).Add(Bool(false)); }, 1, 2210, 12, 0},
      {"local sound short", "Ev_MT_BLL_CodecLocalSoundPlay_Ntf", [](Msg& m) { m.Add(S32(1)).Add(S32(2)); }, 0, 0, 0, 0},
  };
  for (const HRow& r : kRows) {
    SCOPED_TRACE(r.what);
    // A new object for each row, so no cached state carries over from the row before.
    StandaloneAudio aud;
    Observer::Clear();
    Msg m(r.name);
    r.fill(m);
    EXPECT_EQ(r.handled, aud.Handle(m));
    const std::vector<Event> all = Observer::All();
    if (r.event == 0) {
      EXPECT_TRUE(all.empty());
      // Matters for the quiet rows: a refused message must not change the cache, even when the
      // mistyped body holds a 1.
      EXPECT_EQ(0, aud->GetQuietState());
      // all is empty here, so the checks on all[0] must be skipped.
      continue;
    }
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(r.event, all[0].id);
    EXPECT_EQ(r.len1, all[0].len1);
    EXPECT_EQ(r.len2, all[0].len2);
  }
}

TEST(AudioHandlers, PayloadsCarryTheirValuesInBodyOrder) {
  StandaloneAudio aud;
  Observer::Clear();
  Msg vol("Ev_MT_BLL_CodecGetAudOutVol_Rsp");
  vol.Add(S32(-1)).Add(S32(2)).Add(U32(30));
  aud.Handle(vol);
  const std::string v = Observer::Last(2160).data1;
  const s32 kVol[3] = {-1, 2, 30};
  // The length is given because the bytes contain zeros; without it the text would end after five
  // bytes, behind the -1 and the low byte of the 2 on a little-endian machine.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kVol), 12), v);
  Msg snd("Ev_MT_BLL_CodecLocalSoundPlay_Ntf");
  snd.Add(S32(4)).Add(S32(5)).Add(Bool(true));
  aud.Handle(snd);
  // The bool true takes a full 4-byte cell with the value 1.
  const s32 kSnd[3] = {4, 5, 1};
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kSnd), 12), Observer::Last(2209).data1);
}

TEST(AudioHandlers, DeviceListsAreCutTo64AndTheVersionTo32) {
  StandaloneAudio aud;
  Observer::Clear();
  std::unique_ptr<TDevInfoList_Api> out(new TDevInfoList_Api());
  aud->GetWaveInDevList(out.get());
  EXPECT_EQ(0, out->byDevListNum);
  Msg in("Ev_MT_BLL_CodecWaveInDevList_Ntf");
  in.Add(Devs(70));
  // A list that is too long is still handled, not refused. Of 70 entries, 0 to 63 are kept, so the
  // last is mic63 and the tail is what gets dropped.
  EXPECT_EQ(1u, aud.Handle(in));
  aud->GetWaveInDevList(out.get());
  EXPECT_EQ(64, out->byDevListNum);
  EXPECT_STREQ("mic63", out->atDevList[63].achDevName);
  const Event e = Observer::Last(2156);
  // Must hold before the memcpy, which reads a whole record from the event's bytes. The copy
  // overwrites what the getter gave, so the next check looks at the event's own list.
  ASSERT_EQ(sizeof(TDevInfoList_Api), e.data1.size());
  std::memcpy(out.get(), e.data1.data(), sizeof *out);
  EXPECT_EQ(64, out->byDevListNum);
  // The capture list must not show up in the playback list; each has its own cache.
  aud->GetWaveOutDevList(out.get());
  EXPECT_EQ(0, out->byDevListNum);

  Msg ver("Ev_MT_BLL_DeviceDMicVersion_Rsp");
  // 40 characters go in and 32 come out, with the event's length giving the cut size.
  ver.Add(U32(11)).Add(Str(std::string(40, 'd')));
  EXPECT_EQ(1u, aud.Handle(ver));
  const Event ve = Observer::Last(2183);
  EXPECT_EQ(11u, ve.As1<u32>());
  EXPECT_EQ(32u, ve.len2);
  EXPECT_EQ(std::string(32, 'd'), ve.data2);
}

// ---- Entry points ------------------------------------------------------------------------

TEST_F(AudioTest, EntryPointsAnswerOneForASessionWithoutFunctionSetAndPostNothing) {
  for (const CmdRow& r : CmdRows()) EXPECT_EQ(1u, r.call(2)) << r.name;
  std::unique_ptr<TDevInfoList_Api> out(new TDevInfoList_Api());
  // 7 marks the record as untouched: the refused call on session 2 must leave it, while session 1
  // overwrites it with its empty list.
  out->byDevListNum = 7;
  EXPECT_EQ(1u, VtxMt_GetWaveOutDevList(out.get(), 2));
  EXPECT_EQ(7, out->byDevListNum);
  EXPECT_EQ(0u, VtxMt_GetWaveOutDevList(out.get(), 1));
  EXPECT_EQ(0, out->byDevListNum);
  BOOL32 cell = 5;
  EXPECT_EQ(1u, VtxMt_GetQuietState(&cell, 2));
  EXPECT_EQ(5, cell);
  service().Settle();
  for (const CmdRow& r : CmdRows()) EXPECT_EQ(0u, service().Count(r.name)) << r.name;
}

// Starts from the plain session fixture, so the conference object has not been created when the
// entry points are called.
class AudioBeforeCreateTest : public apitest::SessionTest {};

TEST_F(AudioBeforeCreateTest, EveryEntryPointGivesOne) {
  // Checks the premise first; with the object already created, the answers below would prove
  // nothing.
  ASSERT_FALSE(VtxMt_VCIsCreated());
  // Session 1 is the id that works in AudioTest, so the 1 returned here comes from the missing
  // creation and not from the id.
  for (const CmdRow& r : CmdRows()) EXPECT_EQ(1u, r.call(1)) << r.name;
  BOOL32 cell = 4;
  EXPECT_EQ(1u, VtxMt_GetMuteState(&cell, 1));
  EXPECT_EQ(4, cell);
}

}  // namespace audio
}  // namespace vctest
