// Host lookups and the local address.
//
// IPv4 address values are 32-bit numbers in network byte order: the first
// octet of the dotted text is the lowest byte, as inet_addr gives them.
//
// Thread safety: no state; every function may be called from any thread.
// The lookups block the calling thread for as long as the resolver takes,
// so the main queue never calls them.
#ifndef SHELLUTIL_NETUTIL_H
#define SHELLUTIL_NETUTIL_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shellutil {

// One entry of the interface list, as the address pick looks at it.
struct InterfaceAddress {
  std::string name;
  bool up = false;
  bool hasIpv4 = false;
  uint32_t ipv4 = 0;  // network byte order; meaningful with hasIpv4
};

class NetUtil {
 public:
  // The first IPv4 address of host (dotted text resolves to itself without
  // a lookup), 0 when nothing is found, for an empty name or one holding a
  // NUL byte. Logs "NetUtil dnsQueryAndReturnIp:%s" and "...:%u", or
  // "NetUtil dnsQueryAndReturnIp: failed".
  static uint32_t dnsQueryAndReturnIp(const std::string& host);
  // The same lookup as dotted text; nothing when it fails. The text is the
  // caller's own.
  static std::optional<std::string> dnsQueryAndReturnCharIp(const std::string& host);

  // The first IPv4 name server of the resolver configuration, 0 when the
  // configuration cannot be read or lists none.
  static uint32_t getDNSIp();

  // The dotted IPv4 address of the preferred interface that is up, "error"
  // when there is none (see pickLocalAddress).
  static std::string getLocalIPAddress();
  // inet_addr of getLocalIPAddress: all ones for "error". Logs
  // "getLocalIPValue:%s".
  static uint32_t getLocalIPValue();

  // "%u.%u.%u.%u" of the four bytes, lowest first.
  static std::string getIpStringFromValue(uint32_t value);

  // The rank of an interface by its Linux name: point-to-point and tunnel
  // links (pppN, tunN) 4, bridges (brN, bridgeN) 3, Ethernet and wireless
  // (ethN, en*, wl*) 2, mobile broadband (ww*) 1; 0 for anything else, which
  // is never picked: loopback, and the machine-local bridges that container
  // and virtual-machine tools make (docker0, br-<id>, virbr0).
  static int interfaceRank(std::string_view name);
  // Among the entries that are up, carry IPv4 and rank above 0, the address
  // of the highest rank; among equal ranks the first listed. "error" when
  // none qualifies.
  static std::string pickLocalAddress(const std::vector<InterfaceAddress>& interfaces);
};

}  // namespace shellutil

#endif  // SHELLUTIL_NETUTIL_H
