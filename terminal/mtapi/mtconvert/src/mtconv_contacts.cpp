// Contacts, address book and organisation records.
#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structcontacts.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

#define MTREC_PASS MTREC_PASS_TABLE
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/contacts.def"
#undef MTREC_PASS
#define MTREC_PASS MTREC_PASS_DEF
#include "mtconvert/mtrecx.h"
#include "mtconvert/rec/contacts.def"
#undef MTREC_PASS
#include "mtconvert/mtrecx.h"
