// The lower stack of a benchmark program on a fresh temporary root: the
// roots, the message library, the platform, the data share and dispatch.
#ifndef MTDISPATCH_BENCH_BENCH_BUS_H
#define MTDISPATCH_BENCH_BENCH_BUS_H

#include <stdlib.h>

#include <string>

#include "mtdispatch/mtdispatch.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "nex/nex.h"

namespace benchbus {

// Root "/tmp/nimbo-<name>-XXXXXX"; false when a step fails.
inline bool Start(const char* pchName) {
  std::string strRoot = std::string("/tmp/nimbo-") + pchName + "-XXXXXX";
  if (mkdtemp(&strRoot[0]) == nullptr) return false;
  MtSetRootDir(strRoot.c_str(), 0);
  MtSetRootDir(strRoot.c_str(), 1);
  InitMtMsgLib();
  TNexInitParam tInit;
  NexInitParamSetDefault(&tInit);
  if (!NexInitEx(&tInit)) return false;
  u16 wPort = MTDSS_FIRST_PORT;
  if (InitDSS(&wPort) != 1) return false;
  InitDSSClient(wPort);
  return MtDispatchStart(nullptr) != 0;
}

}  // namespace benchbus

#endif  // MTDISPATCH_BENCH_BENCH_BUS_H
