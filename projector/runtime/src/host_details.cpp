#include "runtime/host_details.h"

#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <optional>

#include "foundation/network.h"
#include "host_details_internal.h"

namespace qmp {

const char kNoIpAddress[] = "Unable to get IP Address";

namespace host {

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
  return foundation::pickIpv4Address(
             foundation::ipv4Addresses(list),
             routeInterface.empty() ? std::nullopt : std::optional<std::string>(routeInterface))
      .value_or(kNoIpAddress);
}

std::string DefaultRouteInterface(const std::string& routeTable) {
  return foundation::defaultRouteInterface(routeTable).value_or(std::string());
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
