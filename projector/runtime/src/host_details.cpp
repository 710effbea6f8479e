#include "runtime/host_details.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "host_details_internal.h"

namespace qmp {

const char kNoIpAddress[] = "Unable to get IP Address";

namespace host {
namespace {

bool IsIpv4(const ifaddrs* entry) {
  return entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET;
}

bool IsLoopback(const ifaddrs* entry) {
  if (entry->ifa_flags & IFF_LOOPBACK) return true;
  const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
  return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
}

std::string Dotted(const ifaddrs* entry) {
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
  if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text)) == nullptr) return std::string();
  return text;
}

}  // namespace

std::string MacFromInterfaces(const ifaddrs* list) {
  for (const ifaddrs* e = list; e != nullptr; e = e->ifa_next) {
    if (e->ifa_addr == nullptr || e->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(e->ifa_addr);
    if (ll->sll_hatype != ARPHRD_ETHER || ll->sll_halen != 6) continue;
    char text[18];
    std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", ll->sll_addr[0],
                  ll->sll_addr[1], ll->sll_addr[2], ll->sll_addr[3], ll->sll_addr[4],
                  ll->sll_addr[5]);
    return text;
  }
  return std::string();
}

std::string IpFromInterfaces(const ifaddrs* list, const std::string& routeInterface) {
  if (!routeInterface.empty()) {
    for (const ifaddrs* e = list; e != nullptr; e = e->ifa_next) {
      if (!IsIpv4(e) || e->ifa_name == nullptr || routeInterface != e->ifa_name) continue;
      const std::string ip = Dotted(e);
      if (!ip.empty()) return ip;
    }
  }
  for (const ifaddrs* e = list; e != nullptr; e = e->ifa_next) {
    if (!IsIpv4(e) || IsLoopback(e)) continue;
    const std::string ip = Dotted(e);
    if (!ip.empty()) return ip;
  }
  return kNoIpAddress;
}

std::string DefaultRouteInterface(const std::string& routeTable) {
  constexpr unsigned long kRouteUp = 0x1;
  std::istringstream lines(routeTable);
  std::string line, best;
  unsigned long bestMetric = std::numeric_limits<unsigned long>::max();
  bool header = true;
  while (std::getline(lines, line)) {
    if (header) {  // "Iface Destination Gateway Flags ..."
      header = false;
      continue;
    }
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string field;
    while (f.size() < 8 && fields >> field) f.push_back(field);
    if (f.size() < 8 || f[0].size() >= IFNAMSIZ) continue;
    char* end = nullptr;
    const unsigned long flags = std::strtoul(f[3].c_str(), &end, 16);
    if (*end != '\0') continue;
    const unsigned long metric = std::strtoul(f[6].c_str(), &end, 10);
    if (*end != '\0') continue;
    if (f[1] != "00000000" || f[7] != "00000000" || !(flags & kRouteUp)) continue;
    if (best.empty() || metric < bestMetric) {
      best = f[0];
      bestMetric = metric;
    }
  }
  return best;
}

}  // namespace host

namespace {

// The list, released on every path.
class Interfaces {
 public:
  Interfaces() {
    if (getifaddrs(&list_) != 0) list_ = nullptr;
  }
  ~Interfaces() {
    if (list_ != nullptr) freeifaddrs(list_);
  }
  Interfaces(const Interfaces&) = delete;
  Interfaces& operator=(const Interfaces&) = delete;
  const ifaddrs* get() const { return list_; }

 private:
  ifaddrs* list_ = nullptr;
};

std::string RouteTable() {
  constexpr size_t kMaxBytes = 64 * 1024;
  std::ifstream in("/proc/net/route");
  std::string text(kMaxBytes, '\0');
  in.read(&text[0], static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

}  // namespace

std::string GetOsDescription() {
  utsname u{};
  if (uname(&u) != 0) return std::string();
  return std::string(u.sysname) + "_" + u.release + "_" + u.machine;
}

std::string GetMacAddress() {
  Interfaces interfaces;
  return host::MacFromInterfaces(interfaces.get());
}

std::string GetIPAddress() {
  Interfaces interfaces;
  return host::IpFromInterfaces(interfaces.get(), host::DefaultRouteInterface(RouteTable()));
}

}  // namespace qmp
