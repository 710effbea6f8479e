// The fake remote terminal as the API core's tests run it: one account, and
// an answer to every request of the remote data share's table (the image
// values -5, the IPQoS record of RmtTerminalQos, the rest the types'
// defaults). remote_test.cpp declares the terminal's test.
#ifndef MTBASEAPI_TESTS_REMOTE_TERMINAL_H
#define MTBASEAPI_TESTS_REMOTE_TERMINAL_H

#include <string>

#include "api_test_util.h"
#include "mtbaseapi/mtrmtdatashare.h"
#include "remoteterm/fake_terminal.h"
#include "structcfg.pb.h"

namespace apitest {

inline constexpr char kTermUser[] = "alice";
inline constexpr char kTermPassword[] = "secret-Pw-9";

inline mt::TMTIPQoS RmtTerminalQos() {
  mt::TMTIPQoS q;
  q.set_qos_type(static_cast<mt::EmQoS>(1));
  q.set_tos_type(static_cast<mt::EmTOS>(1));
  return q;
}

inline void ConfigureRmtTerminal(remoteterm::TTerminalCfg* ptCfg) {
  ptCfg->strUser = kTermUser;
  ptCfg->strPassword = kTermPassword;
  ptCfg->dwMaxNodes = APITEST_MAX_NODES;
  for (u32 i = 0; i < MtRmtDsMsgCount(); i++) {
    const TMtRmtDsMsgRow* r = MtRmtDsMsgAt(i);
    for (u32 n = 0; n < r->dwNameNum; n++) {
      const std::string rsp = r->apchName[n];
      const size_t at = rsp.rfind("_Rsp");
      if (at == std::string::npos || at + 4 != rsp.size()) continue;
      remoteterm::TAnswer a;
      a.strRsp = rsp;
      a.strReq = rsp.substr(0, at) + "_Req";
      a.strBody = r->pchBody;
      a.nBodies = r->emPost == emRmtDsPostBuffer ? 4 : 1;
      ptCfg->vecAnswers.push_back(a);
    }
  }
  ptCfg->mapValues["mt.TMTIPQoS"] = RmtTerminalQos().SerializeAsString();
  mt::TS32 img;
  img.set_value(-5);
  ptCfg->mapValues["Ev_MT_BLL_GetVidImgParam_Rsp"] = img.SerializeAsString();
}

}  // namespace apitest

#endif  // MTBASEAPI_TESTS_REMOTE_TERMINAL_H
