// Fixtures of the video-conference module's tests, on the API core's test
// helpers: the platform with dispatch, the base API with session 1, the
// module created, a scripted service on the bus and the recording observer.
#ifndef MTVIDEOCONFAPI_TESTS_VC_TEST_UTIL_H
#define MTVIDEOCONFAPI_TESTS_VC_TEST_UTIL_H

#include <set>

#include "api_test_util.h"
#include "mtconf.h"
#include "mtvcinner.h"
#include "mtvcstate.h"
#include "mtvideoconfapi/mtvideoconfapi.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace vctest {

using apitest::Event;
using apitest::Got;
using apitest::LogLines;
using apitest::Msg;
using apitest::Observer;
using apitest::Peer;

// Bodies of the common schema types.
inline mt::TU16 U16(u32 v) {
  mt::TU16 t;
  t.set_value(v);
  return t;
}
inline mt::TU32 U32(u32 v) {
  mt::TU32 t;
  t.set_value(v);
  return t;
}
inline mt::TS32 S32(s32 v) {
  mt::TS32 t;
  t.set_value(v);
  return t;
}
inline mt::TBOOL32 Bool(bool v) {
  mt::TBOOL32 t;
  t.set_value(v);
  return t;
}
inline mt::TString Str(const std::string& v) {
  mt::TString t;
  t.set_value(v);
  return t;
}
inline mt::TMtId Id(u32 mcu, u32 ter) {
  mt::TMtId t;
  t.set_mcu_id(mcu);
  t.set_ter_id(ter);
  return t;
}

// A conference object straight from the factory, its reference released at
// the end; the observer is the recording one. No route unless given one.
class StandaloneConf {
 public:
  StandaloneConf() {
    IMtApiIF* p = nullptr;
    EXPECT_EQ(0u, MtVcCreateObject(MtVcClsId(emMtVcCls_Conf), &p, 0));
    conf_ = dynamic_cast<CMtConf*>(p);
    if (conf_ != nullptr) conf_->SetNotifyCallback(&Observer::Callback);
  }
  ~StandaloneConf() {
    if (conf_ != nullptr) conf_->Release();
  }
  CMtConf* operator->() { return conf_; }
  CMtConf* get() { return conf_; }
  // Handles a message as the session's task would.
  u32 Handle(Msg& m) { return conf_->HandleMsg(m.get(), 0, 0); }
  TMtConfCacheCopy Cache() {
    TMtConfCacheCopy c;
    conf_->CopyCache(&c);
    return c;
  }

 private:
  CMtConf* conf_ = nullptr;
};

// Session 1 open and the module created; a service peer on the bus.
class VcSessionTest : public apitest::SessionTest {
 protected:
  void SetUp() override {
    apitest::SessionTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0u, VtxMt_VCCreateInstance());
    // The session's subscription is at dispatch before the test posts.
    ASSERT_TRUE(disptest::WaitSubscribers("Ev_MT_BLL_Conf_RegResult_Ntf", 1));
  }
  void TearDown() override {
    if (VtxMt_VCIsCreated()) {
      EXPECT_EQ(0u, VtxMt_VCDestoryInstance());
    }
    apitest::SessionTest::TearDown();
  }
  // Posts as the service: broadcast names by subscription, the others to
  // session 1 by its session string; then waits until the API handled it.
  void ToApi(Msg& m) {
    static const std::set<std::string> s_setSubs = [] {
      std::vector<std::string> v = MtVcSubsNames();
      return std::set<std::string>(v.begin(), v.end());
    }();
    if (s_setSubs.count((*m).GetMsgId()) == 0) (*m).SetSessionId(apitest::ApiSession(1));
    Notify(m);
  }
  // Session 1's conference object, borrowed for the test.
  static CMtConf* Conf() {
    IMtFSet* pcFSet = MtVcTakeSessionFSet(1);
    if (pcFSet == nullptr) return nullptr;
    IMtApiIF* pcObj = pcFSet->FindObjectByIID(MtVcIID(emMtVcCls_Conf));
    pcFSet->Release();
    return dynamic_cast<CMtConf*>(pcObj);
  }
};

}  // namespace vctest

#endif  // MTVIDEOCONFAPI_TESTS_VC_TEST_UTIL_H
