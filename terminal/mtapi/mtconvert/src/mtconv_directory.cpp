// Platform directory, monitoring, push and conference template records.
#include "mtconvengine.h"
#include "mtconvmaps.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structrest.pb.h"

#define MTREC_PASS MTREC_PASS_TABLE
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/directory.def"
#undef MTREC_PASS
#define MTREC_PASS MTREC_PASS_DEF
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/directory.def"
#undef MTREC_PASS
#include "mtconvert/mtrecx.h"
