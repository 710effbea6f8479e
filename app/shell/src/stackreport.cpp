#include "stackreport.h"

#include <cstdio>

#include "mtsysctrl/mtsysctrl.h"

void PrintStackStart(uint32_t result) {
  if (!MtSysIsStarted())
    printf("stack: did not start (step %u)\n", result);
  else if (result != emMtSysStart_Ok)
    printf("stack: start step %u failed; see the log folder's log/mtlog.txt\n", result);
  else
    printf("stack: started\n");
  printf("stack: data-share store on 127.0.0.1:%u, port allocator on 127.0.0.1:%u\n", MtSysCtrlDssPort(),
         MtSysCtrlRpcPort());
}
