// Network records.
#include <cstdint>

#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structcfg.pb.h"
#include "structnet.pb.h"

#define MTCONV_FAMILY "mtconvert/rec/network.def"
#include "mtconvtables.inc"
#include "mtconvoverloads.inc"

BOOL32 CConvertTool::Proto2Struct(const mt::TMobileDataWorkMode* ptMsg, BOOL32* pbEnable) {
  return MtConvValueP2S(ptMsg, "enable", emMtMemberBool, pbEnable);
}

BOOL32 CConvertTool::Struct2Proto(const BOOL32* pbEnable, mt::TMobileDataWorkMode* ptMsg) {
  return MtConvValueS2P(pbEnable, emMtMemberBool, ptMsg, "enable");
}

BOOL32 CConvertTool::Struct2Proto(const char* pchDnsName, mt::TDNSNameToIpInfo* ptMsg) {
  return MtConvTextS2P(pchDnsName, SIZE_MAX, ptMsg, "dns_name");
}
