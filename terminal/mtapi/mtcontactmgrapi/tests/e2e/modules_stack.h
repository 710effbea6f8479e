// The stack behind the API for the modules' end-to-end test: the whole
// terminal stack in this process (MtSysStart on a temporary root and the
// manual clock) and its configuration for the access-point fake. Kept in a
// file of its own: system control's terminal record and the API's converter
// records share a name, so no file may see both.
#ifndef MTCONTACTMGRAPI_TESTS_E2E_MODULES_STACK_H
#define MTCONTACTMGRAPI_TESTS_E2E_MODULES_STACK_H

#include <cstdint>
#include <string>

#include "nex/nexclock.h"

namespace modstack {

// Roots under `dir` (which exists), then MtSysStart with the clock running
// through the start's waits; 0 when every step started.
int StartStack(const std::string& dir, nex::ManualClock& clock);
void StopStack();
// One access point on 127.0.0.1 with this HTTPS port, as the configuration
// service keeps it; false when it was not stored.
bool ConfigureAps(uint16_t httpsPort);
// "rest" runs and has subscribed its requests.
bool RestReady();
// Somebody on the bus has subscribed the name.
bool Subscribed(const std::string& name);

}  // namespace modstack

#endif  // MTCONTACTMGRAPI_TESTS_E2E_MODULES_STACK_H
