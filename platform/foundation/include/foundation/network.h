// This computer's IPv4 addresses and its default route, as the address a
// client reports for itself is chosen from them.
//
// Thread safety: reentrant.
#ifndef FOUNDATION_NETWORK_H
#define FOUNDATION_NETWORK_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ifaddrs;

namespace foundation {

// One IPv4 address of an interface list, in the list's order.
struct Ipv4Address {
  std::string name;  // of the interface
  bool up = false;
  bool loopback = false;  // flagged so, or an address of 127/8
  uint32_t address = 0;   // network byte order
};

// The IPv4 entries of a getifaddrs list (null: none).
std::vector<Ipv4Address> ipv4Addresses(const ifaddrs* list);
// The system's.
std::vector<Ipv4Address> ipv4Addresses();

// The interface of the default route in a /proc/net/route text: the route
// that is up, with destination and mask 0 and the lowest metric (the first
// listed among equals); nothing when there is none.
std::optional<std::string> defaultRouteInterface(std::string_view routeTable);

// The address, in dotted decimal, of routeInterface, else the first of an
// interface that is up and not loopback; nothing when neither has one.
std::optional<std::string> pickIpv4Address(const std::vector<Ipv4Address>& list,
                                           const std::optional<std::string>& routeInterface);

}  // namespace foundation

#endif  // FOUNDATION_NETWORK_H
