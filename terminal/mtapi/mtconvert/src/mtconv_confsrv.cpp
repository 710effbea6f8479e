// Conference-service, certificate, server-address and self-test records.
#include "mtconvengine.h"
#include "mtconvmaps.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

#define MTREC_PASS MTREC_PASS_TABLE
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/confsrv.def"
#undef MTREC_PASS
#define MTREC_PASS MTREC_PASS_DEF
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/confsrv.def"
#undef MTREC_PASS
#include "mtconvert/mtrecx.h"
