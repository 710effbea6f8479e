/*
 * Lists the machine's IPv4 addresses, finds the default route's interface in the text of a route
 * table, and chooses one address from those two results. Only the ipv4Addresses overload without a
 * parameter asks the system; the other functions work on what they are given. Addresses stay in
 * network byte order until dotted prints them.
 */
#include "foundation/network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <charconv>
#include <limits>
#include <sstream>

namespace foundation {

namespace {

// The whole of s as a number in base; nothing otherwise.
std::optional<uint64_t> number(std::string_view s, int base) {
  uint64_t v = 0;
  const char* end = s.data() + s.size();
  const std::from_chars_result r = std::from_chars(s.data(), end, v, base);
  // from_chars stops at the first character that does not fit, so the end must be reached:
  // "Destination" in base 16 reads "De" and is refused.
  if (s.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return v;
}

std::string dotted(uint32_t networkOrder) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = networkOrder;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace

std::vector<Ipv4Address> ipv4Addresses(const ifaddrs* list) {
  std::vector<Ipv4Address> out;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // getifaddrs gives a null ifa_addr for an interface without an address, so that is tested
    // before the family is read.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || i->ifa_name == nullptr)
      continue;
    Ipv4Address a;
    a.name = i->ifa_name;
    a.address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
    a.up = (i->ifa_flags & IFF_UP) != 0;
    a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0 || (ntohl(a.address) >> 24) == 127;
    out.push_back(std::move(a));
  }
  return out;
}

std::vector<Ipv4Address> ipv4Addresses() {
  ifaddrs* list = nullptr;
  // A failure looks the same to the caller as a machine without addresses.
  if (getifaddrs(&list) != 0) return {};
  std::vector<Ipv4Address> out = ipv4Addresses(list);
  freeifaddrs(list);
  return out;
}

std::optional<std::string> defaultRouteInterface(std::string_view routeTable) {
  constexpr uint64_t kRouteUp = 0x1;  // RTF_UP
  std::optional<std::string> best;
  uint64_t bestMetric = std::numeric_limits<uint64_t>::max();
  std::istringstream lines{std::string(routeTable)};
  std::string line;
  while (std::getline(lines, line)) {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the header
    // line has no numbers there.
    std::istringstream in(line);
    std::string f[8];
    size_t n = 0;
    while (n < 8 && in >> f[n]) n++;
    if (n < 8 || f[0].size() >= IFNAMSIZ) continue;
    const std::optional<uint64_t> dest = number(f[1], 16);
    const std::optional<uint64_t> flags = number(f[3], 16);
    const std::optional<uint64_t> metric = number(f[6], 10);
    const std::optional<uint64_t> mask = number(f[7], 16);
    if (!dest || !flags || !metric || !mask || *dest != 0 || *mask != 0 || (*flags & kRouteUp) == 0)
      continue;
    // The lowest metric wins and the first line wins a tie: of 600 and 100, 100 is kept. Testing
    // best as well lets a route with the largest possible metric be chosen.
    if (!best || *metric < bestMetric) {
      best = std::string(f[0]);
      bestMetric = *metric;
    }
  }
  return best;
}

std::optional<std::string> pickIpv4Address(const std::vector<Ipv4Address>& list,
                                           const std::optional<std::string>& routeInterface) {
  // The route's interface wins even if its address is marked down or loopback. If it has no
  // address in the list, the general choice below applies.
  if (routeInterface) {
    for (const Ipv4Address& a : list)
      if (a.name == *routeInterface) return dotted(a.address);
  }
  for (const Ipv4Address& a : list)
    if (a.up && !a.loopback) return dotted(a.address);
  return std::nullopt;
}

}  // namespace foundation
