// Contacts, address book and organisation records.
#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "structcontacts.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

#define MTCONV_FAMILY "mtconvert/rec/contacts.def"
#include "mtconvtables.inc"
#include "mtconvoverloads.inc"
