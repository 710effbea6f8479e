// The camera's flat entry points: each reaches exactly one method of the
// session's camera with its arguments in the method's order (a recording
// fake stands in the function set's camera entry), leaves the reference
// count as it found it, and gives 1 before the module exists, for a session
// that is not open, and with the out cell untouched.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vc_test_util.h"

namespace vctest {
namespace camentry {

// The recording methods of the fake answer with this value, so a row that expects it shows that
// the entry point handed back the method's own result and not a 0 or 1 of its own.
const u32 kFake = 5151;

// Builds a recognisable argument from its position: A<u8>(3) is 103 and a pointer at position 4 is
// 0x200400. Different positions give different values, so two swapped arguments change the
// recorded text. The numbers used here stay small enough for a u8. The pointers lead to no object,
// so these rows work only while nothing between the entry point and the fake reads through them.
template <class T>
T A(int k) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(static_cast<uintptr_t>(0x200000 + k * 0x100));
  } else {
    return static_cast<T>(100 + k);
  }
}

// Turns an argument into decimal text so that numbers and pointers can share one list of strings.
// Only the value is kept, not the type: 101 as u32 and 101 as s32 both become "101". A BOOL32 of
// 102 stays "102", so the comparison also notices a flag reduced to 1 on the way.
template <class T>
std::string Arg(T v) {
  if constexpr (std::is_pointer_v<T>) {
    return std::to_string(reinterpret_cast<uintptr_t>(v));
  } else {
    return std::to_string(static_cast<long long>(v));
  }
}

class FakeCamera : public IMtCamera {
 public:
  u32 Init(const u32*) override { return 0; }
  u32 Uninit() override { return 0; }
  u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32) override {
    return QueryOwn(MtVcIID(emMtVcCls_Camera), tIID, ppOut);
  }
  // One text per recorded call, the method's name and then its arguments with a space before each,
  // as in "CameraPresetReq 101 102 103". Tests clear it before the calls they want to judge.
  std::vector<std::string> calls;

  u32 CameraSelectCmd(u32 a, u8 b) override { return Note("CameraSelectCmd", {Arg(a), Arg(b)}); }
  u32 CameraPresetReq(u32 a, BOOL32 b, u8 c) override { return Note("CameraPresetReq", {Arg(a), Arg(b), Arg(c)}); }
  u32 CameraPantiltCmd(u32 a, s32 b, s32 c) override { return Note("CameraPantiltCmd", {Arg(a), Arg(b), Arg(c)}); }
  u32 CameraFocusCmd(u32 a, BOOL32 b, s32 c) override { return Note("CameraFocusCmd", {Arg(a), Arg(b), Arg(c)}); }
  u32 CameraAutoFocusCmd(u32 a) override { return Note("CameraAutoFocusCmd", {Arg(a)}); }
  u32 CameraZoomCmd(u32 a, BOOL32 b, s32 c) override { return Note("CameraZoomCmd", {Arg(a), Arg(b), Arg(c)}); }
  u32 CameraBrightCmd(u32 a, BOOL32 b, s32 c) override { return Note("CameraBrightCmd", {Arg(a), Arg(b), Arg(c)}); }
  u32 CameraBackLightCmd(u32 a, BOOL32 b) override { return Note("CameraBackLightCmd", {Arg(a), Arg(b)}); }
  u32 CameraUpgradeCmd(u32 a, const TMTCameraUpgrade_Api* b) override { return Note("CameraUpgradeCmd", {Arg(a), Arg(b)}); }
  u32 CameraVersionReq(u32 a) override { return Note("CameraVersionReq", {Arg(a)}); }
  u32 FeccCameraSelectCmd(const TMtId_Api* a, u8 b) override { return Note("FeccCameraSelectCmd", {Arg(a), Arg(b)}); }
  u32 FeccCameraFocusCmd(s32 a, const TMtId_Api* b, BOOL32 c, u32 d) override { return Note("FeccCameraFocusCmd", {Arg(a), Arg(b), Arg(c), Arg(d)}); }
  u32 FeccCameraAutoFocusCmd(s32 a, const TMtId_Api* b) override { return Note("FeccCameraAutoFocusCmd", {Arg(a), Arg(b)}); }
  u32 FeccCameraZoomCmd(s32 a, const TMtId_Api* b, BOOL32 c, u32 d) override { return Note("FeccCameraZoomCmd", {Arg(a), Arg(b), Arg(c), Arg(d)}); }
  u32 FeccCameraBrightCmd(s32 a, const TMtId_Api* b, BOOL32 c, u32 d) override { return Note("FeccCameraBrightCmd", {Arg(a), Arg(b), Arg(c), Arg(d)}); }
  u32 FeccCameraPresetCmd(const TMtId_Api* a, BOOL32 b, u8 c) override { return Note("FeccCameraPresetCmd", {Arg(a), Arg(b), Arg(c)}); }
  u32 FeccCameraPantiltCmd(s32 a, const TMtId_Api* b, u32 c, u32 d) override { return Note("FeccCameraPantiltCmd", {Arg(a), Arg(b), Arg(c), Arg(d)}); }
  u32 FeccVideoSourceSelCmd(s32 a, const TMtId_Api* b, u8 c) override { return Note("FeccVideoSourceSelCmd", {Arg(a), Arg(b), Arg(c)}); }
  u32 GetCameraTypeCapsetReq() override { return Note("GetCameraTypeCapsetReq", {}); }
  // The method returns nothing, so what Note gives back is dropped and the entry point has to
  // supply its own result; its row therefore expects 0 and not kFake.
  void GetCameraTypeCapset(TMTCameraTypeList_Api* a) override { Note("GetCameraTypeCapset", {Arg(a)}); }
  u32 CodecSetCameraParamCmd(const TImageParam_Api* a) override { return Note("CodecSetCameraParamCmd", {Arg(a)}); }
  u32 CodecGetCameraParamReq(s32 a) override { return Note("CodecGetCameraParamReq", {Arg(a)}); }
  u32 CodecGetDefaultCameraParamReq(s32 a) override { return Note("CodecGetDefaultCameraParamReq", {Arg(a)}); }
  u32 QueryCameraPresetPicReq(u32 a) override { return Note("QueryCameraPresetPicReq", {Arg(a)}); }
  u32 SetCameraSite(u32 a) override { return Note("SetCameraSite", {Arg(a)}); }
  // Here kFake is the site itself and not a status. The matching row looks for it in the out cell.
  u32 GetCameraSite() override { return Note("GetCameraSite", {}); }

 private:
  // Every recording method ends here, which keeps the text format in one place; Expected must
  // build the same format or no row can match.
  u32 Note(const char* name, std::vector<std::string> args) {
    std::string s = name;
    for (const std::string& a : args) s += " " + a;
    calls.push_back(s);
    return kFake;
  }
};

struct Row {
  const char* method;
  // Takes the session number as its only parameter, so the same rows serve an open session, one
  // that is not open, and the time before the module exists.
  std::function<u32(u32)> call;
  u32 expected;
  std::vector<std::string> args;  // in the method's order
};

using P = const TMtId_Api*;

// The table is built on first use and shared by the tests. Where the entry point and the method
// order their arguments differently, args follows the method: VtxMt_FeccCameraFocusCmd passes 101,
// 102, 103 and the terminal pointer last, but the expected text is "FeccCameraFocusCmd 101 2098176
// 102 103", with the pointer second. The GetCameraSite row folds its out cell into the result: 0
// when the cell received kFake, 99 when success left another value, 98 when a failure changed the
// cell, otherwise the failure code.
const std::vector<Row>& Rows() {
  static const std::vector<Row> s_rows = {
    {"CameraPresetReq", [](u32 s) { return VtxMt_CameraPresetReq(A<u32>(1), A<BOOL32>(2), A<u8>(3), s); }, kFake, {Arg(A<u32>(1)), Arg(A<BOOL32>(2)), Arg(A<u8>(3))}},
    {"CameraPantiltCmd", [](u32 s) { return VtxMt_CameraPantiltCmd(A<u32>(1), A<s32>(2), A<s32>(3), s); }, kFake, {Arg(A<u32>(1)), Arg(A<s32>(2)), Arg(A<s32>(3))}},
    {"CameraFocusCmd", [](u32 s) { return VtxMt_CameraFocusCmd(A<u32>(1), A<BOOL32>(2), A<s32>(3), s); }, kFake, {Arg(A<u32>(1)), Arg(A<BOOL32>(2)), Arg(A<s32>(3))}},
    {"CameraAutoFocusCmd", [](u32 s) { return VtxMt_CameraAutoFocusCmd(A<u32>(1), s); }, kFake, {Arg(A<u32>(1))}},
    {"CameraZoomCmd", [](u32 s) { return VtxMt_CameraZoomCmd(A<u32>(1), A<BOOL32>(2), A<s32>(3), s); }, kFake, {Arg(A<u32>(1)), Arg(A<BOOL32>(2)), Arg(A<s32>(3))}},
    {"CameraBrightCmd", [](u32 s) { return VtxMt_CameraBrightCmd(A<u32>(1), A<BOOL32>(2), A<s32>(3), s); }, kFake, {Arg(A<u32>(1)), Arg(A<BOOL32>(2)), Arg(A<s32>(3))}},
    {"CameraBackLightCmd", [](u32 s) { return VtxMt_CameraBackLightCmd(A<u32>(1), A<BOOL32>(2), s); }, kFake, {Arg(A<u32>(1)), Arg(A<BOOL32>(2))}},
    {"CameraUpgradeCmd", [](u32 s) { return VtxMt_CameraUpgradeCmd(A<u32>(1), A<const TMTCameraUpgrade_Api*>(2), s); }, kFake, {Arg(A<u32>(1)), Arg(A<const TMTCameraUpgrade_Api*>(2))}},
    {"CameraVersionReq", [](u32 s) { return VtxMt_CameraVersionReq(A<u32>(1), s); }, kFake, {Arg(A<u32>(1))}},
    {"FeccCameraFocusCmd", [](u32 s) { return VtxMt_FeccCameraFocusCmd(A<s32>(1), A<BOOL32>(2), A<u32>(3), A<P>(4), s); }, kFake, {Arg(A<s32>(1)), Arg(A<P>(4)), Arg(A<BOOL32>(2)), Arg(A<u32>(3))}},
    {"FeccCameraAutoFocusCmd", [](u32 s) { return VtxMt_FeccCameraAutoFocusCmd(A<s32>(1), A<P>(2), s); }, kFake, {Arg(A<s32>(1)), Arg(A<P>(2))}},
    {"FeccCameraZoomCmd", [](u32 s) { return VtxMt_FeccCameraZoomCmd(A<s32>(1), A<BOOL32>(2), A<u32>(3), A<P>(4), s); }, kFake, {Arg(A<s32>(1)), Arg(A<P>(4)), Arg(A<BOOL32>(2)), Arg(A<u32>(3))}},
    {"FeccCameraBrightCmd", [](u32 s) { return VtxMt_FeccCameraBrightCmd(A<s32>(1), A<BOOL32>(2), A<u32>(3), A<P>(4), s); }, kFake, {Arg(A<s32>(1)), Arg(A<P>(4)), Arg(A<BOOL32>(2)), Arg(A<u32>(3))}},
    {"FeccCameraPresetCmd", [](u32 s) { return VtxMt_FeccCameraPresetCmd(A<BOOL32>(1), A<u8>(2), A<P>(3), s); }, kFake, {Arg(A<P>(3)), Arg(A<BOOL32>(1)), Arg(A<u8>(2))}},
    {"FeccCameraPantiltCmd", [](u32 s) { return VtxMt_FeccCameraPantiltCmd(A<s32>(1), A<u32>(2), A<u32>(3), A<P>(4), s); }, kFake, {Arg(A<s32>(1)), Arg(A<P>(4)), Arg(A<u32>(2)), Arg(A<u32>(3))}},
    {"FeccVideoSourceSelCmd", [](u32 s) { return VtxMt_FeccVideoSourceSelCmd(A<s32>(1), A<u8>(2), A<P>(3), s); }, kFake, {Arg(A<s32>(1)), Arg(A<P>(3)), Arg(A<u8>(2))}},
    {"GetCameraTypeCapsetReq", [](u32 s) { return VtxMt_GetCameraTypeCapsetReq(s); }, kFake, {}},
    {"GetCameraTypeCapset", [](u32 s) { return VtxMt_GetCameraTypeCapset(A<TMTCameraTypeList_Api*>(1), s); }, 0u, {Arg(A<TMTCameraTypeList_Api*>(1))}},
    {"CodecSetCameraParamCmd", [](u32 s) { return VtxMt_CodecSetCameraParamCmd(A<const TImageParam_Api*>(1), s); }, kFake, {Arg(A<const TImageParam_Api*>(1))}},
    {"CodecGetCameraParamReq", [](u32 s) { return VtxMt_CodecGetCameraParamReq(A<s32>(1), s); }, kFake, {Arg(A<s32>(1))}},
    {"CodecGetDefaultCameraParamReq", [](u32 s) { return VtxMt_CodecGetDefaultCameraParamReq(A<s32>(1), s); }, kFake, {Arg(A<s32>(1))}},
    {"QueryCameraPresetPicReq", [](u32 s) { return VtxMt_QueryCameraPresetPicReq(A<u32>(1), s); }, kFake, {Arg(A<u32>(1))}},
    {"SetCameraSite", [](u32 s) { return VtxMt_SetCameraSite(A<u32>(1), s); }, kFake, {Arg(A<u32>(1))}},
    {"GetCameraSite", [](u32 s) -> u32 { u32 cell = 7; const u32 r = VtxMt_GetCameraSite(&cell, s); return r != 0 ? (cell == 7 ? r : 98u) : cell == kFake ? 0u : 99u; }, 0u, {}},
  };
  return s_rows;
}

// Repeats the format of FakeCamera::Note, so a change to the separator or the order has to be made
// in both.
std::string Expected(const Row& r) {
  std::string s = r.method;
  for (const std::string& a : r.args) s += " " + a;
  return s;
}

class CameraEntriesTest : public VcSessionTest {
 protected:
  void SetUp() override {
    VcSessionTest::SetUp();
    // A failed ASSERT in the base set-up leaves only that function, so without this check the code
    // below would run on a session that was never made ready.
    if (HasFatalFailure()) return;
    fset_ = MtVcTakeSessionFSet(1);
    ASSERT_NE(nullptr, fset_);
    fake_ = new FakeCamera;
    fake_->AddRef();
    // The table is handed out as const, but the entry points look the camera up in this very
    // table, so the cast lets the fake take its place there. The entry's address is kept in
    // entry_, which holds only as long as the vector is not resized during the test.
    for (auto& e : const_cast<std::vector<IMtFSet::TMtObjEntry>&>(fset_->GetObjTable())) {
      if (e.tIID == MtVcIID(emMtVcCls_Camera)) {
        entry_ = &e;
        // The pointers are exchanged without touching either reference count; the real camera's
        // pointer is kept so that TearDown can put back exactly what was there.
        real_ = e.pcObj;
        e.pcObj = fake_;
      }
    }
    ASSERT_NE(nullptr, entry_);
  }
  void TearDown() override {
    // Has to come before the releases: the entry lives inside the function set, and the base
    // tear-down must find the real camera in it again. The null checks matter because gtest runs
    // TearDown even when SetUp stopped early.
    if (entry_ != nullptr) entry_->pcObj = real_;
    if (fake_ != nullptr) fake_->Release();
    if (fset_ != nullptr) fset_->Release();
    VcSessionTest::TearDown();
  }
  IMtFSet* fset_ = nullptr;
  IMtFSet::TMtObjEntry* entry_ = nullptr;
  IMtApiIF* real_ = nullptr;
  FakeCamera* fake_ = nullptr;
};

TEST_F(CameraEntriesTest, EachEntryPointCallsItsOneMethodInTheMethodsOrder) {
  // A row lost from the table would otherwise pass unnoticed, as the loop checks only the rows it
  // finds.
  EXPECT_EQ(24u, Rows().size());
  for (const Row& r : Rows()) {
    SCOPED_TRACE(r.method);
    fake_->calls.clear();
    // Read before the call and compared after it, so an entry point that takes a reference to the
    // camera and does not give it back fails in its own row.
    const s32 nRefs = fake_->GetRefCount();
    EXPECT_EQ(r.expected, r.call(1));
    EXPECT_EQ(nRefs, fake_->GetRefCount());
    // Stops the test before calls[0] is read from an empty vector, and also rejects an entry point
    // that calls the camera twice.
    ASSERT_EQ(1u, fake_->calls.size());
    EXPECT_EQ(Expected(r), fake_->calls[0]);
  }
}

TEST_F(CameraEntriesTest, ASessionThatIsNotOpenGivesOneAndCallsNothing) {
  fake_->calls.clear();
  // The fixture works with session 1, so 2 has no function set. For the GetCameraSite row a result
  // of 1 also proves that the cell still held 7, since a changed cell would have given 98.
  for (const Row& r : Rows()) EXPECT_EQ(1u, r.call(2)) << r.method;
  EXPECT_TRUE(fake_->calls.empty());
  // With an open session a null out pointer has its own code, different from the 1 for a missing
  // session, and the camera is not reached.
  EXPECT_EQ(10200003u, VtxMt_GetCameraSite(nullptr, 1));
  EXPECT_EQ(10200003u, VtxMt_GetCameraTypeCapset(nullptr, 1));
  EXPECT_TRUE(fake_->calls.empty());
}

// Derives from the plain session fixture and not from VcSessionTest, because these calls must run
// before the module is created.
class CameraEntriesBeforeCreateTest : public apitest::SessionTest {};

TEST_F(CameraEntriesBeforeCreateTest, EveryEntryPointGivesOne) {
  // Without this precondition a 1 could come from a created module whose session is closed, which
  // is a different case.
  ASSERT_FALSE(VtxMt_VCIsCreated());
  for (const Row& r : Rows()) EXPECT_EQ(1u, r.call(1)) << r.method;
}

}  // namespace camentry
}  // namespace vctest
