// Server address, sign-in and network interface records.
#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structnet.pb.h"

#define MTCONV_FAMILY "mtconvert/rec/server.def"
#include "mtconvtables.inc"
#include "mtconvoverloads.inc"
