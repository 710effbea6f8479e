// What tests and benchmarks of the store's users read of its server; no
// part of the store's interface for services.
#ifndef MTDSS_MTDSSTESTING_H
#define MTDSS_MTDSSTESTING_H

#include "nex/nextypes.h"

// Requests the server has seen since the process started.
u64 DssRpcRequestCount();
// Processor time the server task has run since it started, in nanoseconds;
// 0 while no task serves. Read from outside the task: serving pays nothing
// for it. Any task.
u64 DssRpcServerTaskCpuNs();

#endif  // MTDSS_MTDSSTESTING_H
