/*
 * Sets the start port from the process id before InitDSS, then gives the clients the port InitDSS
 * reported.
 */
#include "dss_test_util.h"

#include <unistd.h>

#include "dssinner.h"

namespace dsstest {

bool StartStore(u16* port) {
  DssSetPortVar(static_cast<u16>(30000 + (getpid() % 300) * 100));
  if (InitDSS(port) != 1) return false;
  InitDSSClient(*port);
  return true;
}

void ResetStoreSeams() { DssSetBindFilter(nullptr); }

}  // namespace dsstest
