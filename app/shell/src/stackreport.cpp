/*
 * Reports one of three outcomes, testing the controller's started state before the step code in
 * result.
 */
#include "stackreport.h"

#include "mtsysctrl/mtsysctrl.h"
#include "shellmodel/personout.h"

void PrintStackStart(uint32_t result) {
  if (!MtSysIsStarted())
    PersonPrintf("stack: did not start (step %u)\n", result);
  else if (result != emMtSysStart_Ok)
    PersonPrintf("stack: start step %u failed; see the log folder's log/mtlog.txt\n", result);
  else
    PersonPrintf("stack: started\n");
  // Printed after a failed start too, so this line alone doesn't show a running stack.
  PersonPrintf("stack: data-share store on 127.0.0.1:%u, port allocator on 127.0.0.1:%u\n", MtSysCtrlDssPort(),
         MtSysCtrlRpcPort());
}
