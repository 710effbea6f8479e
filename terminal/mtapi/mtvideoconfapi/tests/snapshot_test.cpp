// The snapshot object: the requests' envelopes (a recording post stands in
// for the bus), the eleven answers, and the object through its session's
// function set.
#include <cstring>
#include <functional>

#include "mtsnapshot.h"
#include "structmp.pb.h"
#include "vc_test_util.h"

namespace vctest {
namespace snap {

// Tests the snapshot object from three sides. Requests go to an overridden post that turns each
// message into text for comparison; answers are fed straight into HandleMsg and judged by the
// events that reach Observer; the last test goes through session 1 and the bus. Observer is static
// and shared, so tests clear it before they provoke the events they read.
class RecordingSnapShot : public CMtSnapShot {
 public:
  RecordingSnapShot() {
    Init(nullptr);
    SetNotifyCallback(&Observer::Callback);
  }
  // Builds text such as "Ev_MT_BLL_CodecSnapshot_Req TS32{value: 1} TS32{value: -2}": the name,
  // then the type and fields of each body in message order. The 0 returned tells the request that
  // its post succeeded.
  u32 PostMsgToDispatch(CMtMsg& cMsg) override {
    std::string s = cMsg.GetMsgId();
    for (u32 i = 0; i < cMsg.GetBodyNum(); i++) {
      const google::protobuf::Message* b = cMsg.GetBody(i);
      s += " " + b->GetDescriptor()->name() + "{" + b->ShortDebugString() + "}";
    }
    posted.push_back(s);
    return 0;
  }
  std::vector<std::string> posted;
};

// File("a") gives the path "/snap/a" and the name "a"; other fields of the record stay unset.
mt::TSnapshotFileInfo File(const std::string& name) {
  mt::TSnapshotFileInfo t;
  t.set_file_path("/snap/" + name);
  t.set_file_name(name);
  return t;
}

TEST(SnapShotRequests, PostTheirNamesAndBodies) {
  RecordingSnapShot s;
  TSnapshotFileInfo_Api tFile{};
  std::strcpy(tFile.achFilePath, "/snap/a.jpg");
  std::strcpy(tFile.achFileName, "a.jpg");
  EXPECT_EQ(0u, s.CodecSnapshotReq(1, -2));
  EXPECT_EQ(0u, s.CodecFtpJpegCmd(3, 4));
  EXPECT_EQ(0u, s.CodecSnapshotQueryFileListReq());
  EXPECT_EQ(0u, s.CodecSnapshotDelOneFileReq(&tFile));
  EXPECT_EQ(0u, s.CodecSnapshotDelAllFileReq());
  EXPECT_EQ(0u, s.CodecSnapshotExportOneFileReq(&tFile, "/media/usb"));
  EXPECT_EQ(0u, s.CodecSnapshotExportAllFileReq("/media/usb"));
  // Fatal on a wrong count, because the checks below index posted up to 6.
  ASSERT_EQ(7u, s.posted.size());
  EXPECT_EQ("Ev_MT_BLL_CodecSnapshot_Req TS32{value: 1} TS32{value: -2}", s.posted[0]);
  EXPECT_EQ("Ev_MT_BLL_CodecFtpJpeg_Cmd TS32{value: 3} TS32{value: 4}", s.posted[1]);
  EXPECT_EQ("Ev_MT_BLL_CodecSnapshotQueryFileList_Req", s.posted[2]);
  // Must match at position 0 but has no closing brace: the name and the two texts are fixed, while
  // further fields of the record may follow them.
  EXPECT_EQ(0u, s.posted[3].find("Ev_MT_BLL_CodecSnapshotDelOneFile_Req TSnapshotFileInfo{file_path: \"/snap/a.jpg\" "
                                 "file_name: \"a.jpg\""));
  EXPECT_EQ("Ev_MT_BLL_CodecSnapshotDelAllFile_Req", s.posted[4]);
  EXPECT_NE(std::string::npos, s.posted[5].find("TString{value: \"/media/usb\"}"));
  EXPECT_EQ("Ev_MT_BLL_CodecSnapshotExportAllFile_Req TString{value: \"/media/usb\"}", s.posted[6]);
  // Null records and texts are refused.
  EXPECT_EQ(10200003u, s.CodecSnapshotDelOneFileReq(nullptr));
  EXPECT_EQ(10200003u, s.CodecSnapshotExportOneFileReq(&tFile, nullptr));
  EXPECT_EQ(10200003u, s.CodecSnapshotExportAllFileReq(nullptr));
  // Still seven, so the three refused calls returned their code without posting anything.
  EXPECT_EQ(7u, s.posted.size());
}

struct HRow {
  const char* what;
  const char* name;
  std::function<void(Msg&)> fill;
  u32 handled;  // the observer answers 0
  u32 event;    // 0: none
  // Sizes in bytes of the event's two data blocks, 0 for a block that carries nothing.
  u32 len1, len2;
};

TEST(SnapShotAnswers, RaiseTheirEventsAndRefuseMissingOrMistypedBodies) {
  const u32 kFileLen = sizeof(TSnapshotFileInfo_Api);
  // A result and a file travel as one block, hence 4 + kFileLen; the three values of "ftp" make 3
  // * 4 = 12. The list answer is split instead, one byte first and the list second. In the
  // mistyped rows a body has the right number but the wrong signedness (U32 for S32 or the
  // reverse), which is enough to drop the message: no event, result 0.
  const std::vector<HRow> kRows = {
      {"ftp", "Ev_MT_BLL_CodecFtpJpeg_Ntf", [](Msg& m) { m.Add(S32(1)).Add(S32(2)).Add(Bool(true)); }, 0, 2162, 12, 0},
      {"ftp mistyped", "Ev_MT_BLL_CodecFtpJpeg_Ntf", [](Msg& m) { m.Add(U32(1)).Add(S32(2)).Add(Bool(true)); }, 0, 0,
       0, 0},
      {"snapshot", "Ev_MT_BLL_CodecSnapshot_Rsp", [](Msg& m) { m.Add(U32(0)).Add(File("a")); }, 0, 2161,
       4 + kFileLen, 0},
      {"snapshot notification", "Ev_MT_BLL_CodecSnapshot_Ntf", [](Msg& m) { m.Add(File("a")); }, 0, 2163, kFileLen, 0},
      {"list", "Ev_MT_BLL_CodecSnapshotQueryFileList_Rsp",
       [](Msg& m) { m.Add(mt::TU8()).Add(mt::TSnapshotFileList()); }, 0, 2164, 1, sizeof(TSnapshotFileList_Api)},
      {"deletion refused", "Ev_MT_BLL_CodecSnapshotDelOneFile_Rsp", [](Msg& m) { m.Add(Bool(false)).Add(File("b")); },
       0, 2165, 4 + kFileLen, 0},
      {"deleted", "Ev_MT_BLL_CodecSnapshotDelOneFile_Ntf", [](Msg& m) { m.Add(File("b")); }, 0, 2166, kFileLen, 0},
      {"delete all", "Ev_MT_BLL_CodecSnapshotDelAllFile_Rsp", [](Msg& m) { m.Add(Bool(true)); }, 0, 2167, 4, 0},
      {"all deleted", "Ev_MT_BLL_CodecSnapshotDelAllFile_Ntf", [](Msg&) {}, 0, 2168, 0, 0},
      {"export one", "Ev_MT_BLL_CodecSnapshotExportOneFile_Rsp", [](Msg& m) { m.Add(U32(1)).Add(File("c")); }, 0,
       2169, 4 + kFileLen, 0},
      {"export all", "Ev_MT_BLL_CodecSnapshotExportAllFile_Rsp", [](Msg& m) { m.Add(U32(1)); }, 0, 2170, 4, 0},
      {"progress", "Ev_MT_BLL_CodecSnapshotExportProgress_Ntf", [](Msg& m) { m.Add(U32(40)); }, 1, 2171, 4, 0},
      {"progress mistyped", "Ev_MT_BLL_CodecSnapshotExportProgress_Ntf", [](Msg& m) { m.Add(S32(40)); }, 0, 0, 0, 0},
      {"snapshot without file", "Ev_MT_BLL_CodecSnapshot_Rsp", [](Msg& m) { m.Add(U32(0)); }, 0, 0, 0, 0},
  };
  Observer::SetHook(nullptr);
  for (const HRow& r : kRows) {
    SCOPED_TRACE(r.what);
    RecordingSnapShot s;
    // An observer that answers 0: rows 1 to 10 hand its answer on.
    s.SetNotifyCallback([](u32 id, const void* p1, const void* p2, u32 l1, u32 l2, u32 ses) -> u32 {
      Observer::Callback(id, p1, p2, l1, l2, ses);
      return 0;
    });
    // Events of the previous row would otherwise break the count of exactly one below.
    Observer::Clear();
    Msg m(r.name);
    r.fill(m);
    EXPECT_EQ(r.handled, s.HandleMsg(m.get(), 0, 0));
    const std::vector<Event> all = Observer::All();
    if (r.event == 0) {
      EXPECT_TRUE(all.empty());
      continue;
    }
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(r.event, all[0].id);
    EXPECT_EQ(r.len1, all[0].len1);
    EXPECT_EQ(r.len2, all[0].len2);
  }
}

TEST(SnapShotAnswers, AListOf200Gives128AndAFalseDeletionCarriesZeroAndTheFile) {
  RecordingSnapShot s;
  Observer::Clear();
  mt::TSnapshotFileList tList;
  // Names run from f0 to f199, so a kept entry shows which position it came from.
  for (int i = 0; i < 200; i++) *tList.add_file_list() = File("f" + std::to_string(i));
  Msg m("Ev_MT_BLL_CodecSnapshotQueryFileList_Rsp");
  m.Add(mt::TU8()).Add(tList);
  s.HandleMsg(m.get(), 0, 0);
  const Event e = Observer::Last(2164);
  std::unique_ptr<TSnapshotFileList_Api> out(new TSnapshotFileList_Api());
  // The size is checked first and fatally, since the memcpy below reads that many bytes from the
  // recorded block.
  ASSERT_EQ(sizeof *out, e.data2.size());
  std::memcpy(out.get(), e.data2.data(), sizeof *out);
  EXPECT_EQ(128, out->byFileListNum);
  // The last slot holds f127: the first 128 entries are kept in order and the remaining 72 are
  // dropped.
  EXPECT_STREQ("f127", out->atFileList[127].achFileName);

  Msg d("Ev_MT_BLL_CodecSnapshotDelOneFile_Rsp");
  d.Add(Bool(false)).Add(File("gone.jpg"));
  s.HandleMsg(d.get(), 0, 0);
  const Event de = Observer::Last(2165);
  EXPECT_EQ(0u, de.As1<u32>());
  TSnapshotFileInfo_Api f{};
  // The file record starts right behind the 4-byte result in the same block, hence the offset of
  // 4.
  std::memcpy(&f, de.data1.data() + 4, sizeof f);
  EXPECT_STREQ("gone.jpg", f.achFileName);
}

TEST_F(VcSessionTest, TheSnapshotObjectIsReachedThroughTheFunctionSet) {
  IMtFSet* fset = MtVcTakeSessionFSet(1);
  ASSERT_NE(nullptr, fset);
  IMtSnapShot* snap = MtApiQuery<IMtSnapShot>(fset, MtVcIID(emMtVcCls_SnapShot));
  ASSERT_NE(nullptr, snap);
  // Subscribed before the request is made, so the service is a receiver when the message reaches
  // the bus.
  service().Subscribe({"Ev_MT_BLL_CodecSnapshot_Req"});
  EXPECT_EQ(0u, snap->CodecSnapshotReq(1, 0));
  EXPECT_TRUE(service().Wait("Ev_MT_BLL_CodecSnapshot_Req"));
  // Gives back the references taken above, first the object's and then the function set's. The
  // notification below is still delivered, as the test needs neither pointer for it.
  snap->Release();
  fset->Release();
  Observer::Clear();
  Msg m("Ev_MT_BLL_CodecSnapshot_Ntf");
  m.Add(File("x.jpg"));
  ToApi(m);
  ASSERT_TRUE(Observer::Wait(2163));
  // The event has to name the session it came through, which the directly built objects above
  // cannot show.
  EXPECT_EQ(1u, Observer::Last(2163).session);
}

}  // namespace snap
}  // namespace vctest
