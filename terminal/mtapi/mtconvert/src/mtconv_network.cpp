// Network records.
#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structcfg.pb.h"
#include "structnet.pb.h"

#define MTREC_PASS MTREC_PASS_TABLE
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/network.def"
#undef MTREC_PASS
#define MTREC_PASS MTREC_PASS_DEF
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/network.def"
#undef MTREC_PASS
#include "mtconvert/mtrecx.h"

BOOL32 CConvertTool::Proto2Struct(const mt::TMobileDataWorkMode* ptMsg, BOOL32* pbEnable) {
  if (ptMsg == nullptr || pbEnable == nullptr) {
    return 0;
  }
  *pbEnable = ptMsg->enable() ? 1 : 0;
  return 1;
}

BOOL32 CConvertTool::Struct2Proto(const BOOL32* pbEnable, mt::TMobileDataWorkMode* ptMsg) {
  if (ptMsg == nullptr || pbEnable == nullptr) {
    return 0;
  }
  ptMsg->set_enable(*pbEnable != 0);
  return 1;
}

BOOL32 CConvertTool::Struct2Proto(const char* pchDnsName, mt::TDNSNameToIpInfo* ptMsg) {
  if (ptMsg == nullptr || pchDnsName == nullptr) {
    return 0;
  }
  ptMsg->set_dns_name(pchDnsName);
  return 1;
}
