// The stack behind the API for the end-to-end tests.
#ifndef MTBASEAPI_TESTS_E2E_STACK_E2E_UTIL_H
#define MTBASEAPI_TESTS_E2E_STACK_E2E_UTIL_H

#include <string>

#include "nex/nexclock.h"

namespace e2e {

constexpr unsigned short kRestAppId = 121;
// MtSysStart with the REST application the program links in system
// control's table; 0 when every step started.
int StartStack(nex::ManualClock& clock);
void StopStack();
// Starts of the stand-in REST application (0 with the real one).
int RestStarts();
void ResetRestStarts();
// System control's table as text, one "alias:state:keep-alive state" per
// entry.
std::string ServiceTable();

}  // namespace e2e

#endif  // MTBASEAPI_TESTS_E2E_STACK_E2E_UTIL_H
