// Platform directory, monitoring, push and conference template records.
#include "mtconvengine.h"
#include "mtconvmaps.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structrest.pb.h"

#define MTCONV_FAMILY "mtconvert/rec/directory.def"
#include "mtconvtables.inc"
#include "mtconvoverloads.inc"
