// The choices behind the host details, apart from the system calls, so tests
// can hand them interface lists and route tables of other machines. They stay
// inside the library: the tests link their objects.
#ifndef RUNTIME_SRC_HOST_DETAILS_INTERNAL_H
#define RUNTIME_SRC_HOST_DETAILS_INTERNAL_H

#include <ifaddrs.h>

#include <string>

namespace qmp {
namespace host {

#define RUNTIME_INTERNAL __attribute__((visibility("hidden")))

RUNTIME_INTERNAL std::string MacFromInterfaces(const ifaddrs* list);
// routeInterface: the default route's interface, empty when there is none.
RUNTIME_INTERNAL std::string IpFromInterfaces(const ifaddrs* list,
                                              const std::string& routeInterface);
// The interface of the default route in the text of /proc/net/route (the
// lowest metric wins, the first of equals); empty when none is up.
RUNTIME_INTERNAL std::string DefaultRouteInterface(const std::string& routeTable);

#undef RUNTIME_INTERNAL

}  // namespace host
}  // namespace qmp

#endif  // RUNTIME_SRC_HOST_DETAILS_INTERNAL_H
