// The whole terminal stack in this process for the diagnosis module's
// end-to-end test. Kept in a file of its own: system control's terminal
// record and the API's converter records share a name.
#ifndef MTDIAGNOSEAPI_TESTS_E2E_DIAG_STACK_H
#define MTDIAGNOSEAPI_TESTS_E2E_DIAG_STACK_H

#include <string>

#include "nex/nexclock.h"

namespace diagstack {

// Roots under `dir` ("cfg" and "state", which exist), then MtSysStart with
// the clock running through the start's waits; 0 when every step started.
int StartStack(const std::string& dir, nex::ManualClock& clock);
void StopStack();
// Somebody on the bus has subscribed the name.
bool Subscribed(const std::string& name);

}  // namespace diagstack

#endif  // MTDIAGNOSEAPI_TESTS_E2E_DIAG_STACK_H
