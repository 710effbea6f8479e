// The host details' choices among interfaces and routes, apart from the
// system calls (host_details.cpp makes them).
#include <linux/if_packet.h>
#include <net/if_arp.h>

#include <cstdio>
#include <optional>

#include "foundation/network.h"
#include "host_details_internal.h"
#include "runtime/host_details.h"

namespace qmp {

namespace host {

std::string MacFromInterfaces(const ifaddrs* list) {
  for (const ifaddrs* e = list; e != nullptr; e = e->ifa_next) {
    // ifa_addr may be null, and an interface has one entry per address family; the hardware
    // address is in the AF_PACKET one.
    if (e->ifa_addr == nullptr || e->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(e->ifa_addr);
    // Loopback has another hardware type, so it drops out here; the length must be 6 because six
    // bytes are printed.
    if (ll->sll_hatype != ARPHRD_ETHER || ll->sll_halen != 6) continue;
    // Twelve hex digits, five colons and the closing NUL make 18.
    char text[18];
    std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", ll->sll_addr[0],
                  ll->sll_addr[1], ll->sll_addr[2], ll->sll_addr[3], ll->sll_addr[4],
                  ll->sll_addr[5]);
    return text;
  }
  return std::string();
}

std::string IpFromInterfaces(const ifaddrs* list, const std::string& routeInterface) {
  // An empty name is turned into nullopt, so it is not taken for an interface's name.
  return foundation::pickIpv4Address(
             foundation::ipv4Addresses(list),
             routeInterface.empty() ? std::nullopt : std::optional<std::string>(routeInterface))
      .value_or(kNoIpAddress);
}

std::string DefaultRouteInterface(const std::string& routeTable) {
  // No route becomes the empty text that IpFromInterfaces reads as none.
  return foundation::defaultRouteInterface(routeTable).value_or(std::string());
}

}  // namespace host

}  // namespace qmp
