// Conference-service, certificate, server-address and self-test records.
#include "mtconvengine.h"
#include "mtconvmaps.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

#define MTCONV_FAMILY "mtconvert/rec/confsrv.def"
#include "mtconvtables.inc"
#include "mtconvoverloads.inc"
