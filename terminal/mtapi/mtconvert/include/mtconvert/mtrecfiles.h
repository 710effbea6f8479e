// The record files in dependency order (a record only nests records given
// before it). Read once per pass of mtrecx.h; no include guard.
#include "mtconvert/rec/base.def"
#include "mtconvert/rec/meeting.def"
#include "mtconvert/rec/template.def"
#include "mtconvert/rec/cfg.def"
#include "mtconvert/rec/imbase.def"
#include "mtconvert/rec/im.def"
#include "mtconvert/rec/syscfg.def"
#include "mtconvert/rec/server.def"
#include "mtconvert/rec/contacts.def"
#include "mtconvert/rec/channel.def"
#include "mtconvert/rec/network.def"
#include "mtconvert/rec/device.def"
