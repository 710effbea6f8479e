// Every schema message the base module's objects send or read.
#ifndef MTBASEAPI_SRC_MTAPIPB_H
#define MTBASEAPI_SRC_MTAPIPB_H

#include "enum.pb.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structdcs.pb.h"
#include "structdevice.pb.h"
#include "structim.pb.h"
#include "structmp.pb.h"
#include "structnet.pb.h"
#include "structrest.pb.h"

#endif  // MTBASEAPI_SRC_MTAPIPB_H
