// The record files in dependency order (a record only nests records given
// before it). Read once per pass of mtrecx.h; no include guard.
#include "mtconvert/rec/base.def"
#include "mtconvert/rec/meeting.def"
#include "mtconvert/rec/template.def"
#include "mtconvert/rec/cfg.def"
