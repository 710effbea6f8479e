// Virtual meeting room, enterprise directory and push-service records.
#include "mtconvengine.h"
#include "mtconvmaps.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structrest.pb.h"

namespace {

// 0 stands in for anything outside 1 to 6, so 9 gives 0 while 6 stays 6.
constexpr TMtValueMap MtMapVConfAccountTypeIn = MtMapInRange<1, 6, 0>;

// Unlike the inward map, 0 passes unchanged here and the fallback is 1, so 7 gives 1, not 0.
constexpr TMtValueMap MtMapVConfAccountTypeOut = MtMapInRange<0, 6, 1>;  // else emAddrE164

constexpr TMtValueMap MtMapVConfProtocol = MtMapInRange<1, 4, 0>;

constexpr TMtValueMap MtMapVConfBusy = MtMapIfEquals<1, 1, 0>;  // emVConf_Busy

constexpr TMtValueMap MtMapVConfMaxJoinMt = MtMapInRange<1, 3, 0>;

}  // namespace

#define MTCONV_FAMILY "mtconvert/rec/vroom.def"
#include "mtconvtables.inc"
#include "mtconvoverloads.inc"
