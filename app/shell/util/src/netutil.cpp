/*
 * Resolves host names, reads the resolver's name server and picks this machine's own IPv4 address.
 * Addresses are passed around as 32-bit values in network byte order and become dotted text for
 * logs and callers. The local address is found in two steps: getLocalIPAddress collects the
 * system's interfaces, and pickLocalAddress chooses among them by name without any system call, so
 * the choice can be tried on a made-up list.
 */
#include "shellutil/netutil.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

#include "foundation/log.h"

namespace shellutil {

namespace {

using foundation::LogLevel;
using foundation::logf;

// The first IPv4 address of host in network byte order.
std::optional<uint32_t> lookUp(const std::string& host) {
  // getaddrinfo reads a C string, so a name with an embedded NUL would be looked up as the shorter
  // name before it.
  if (host.empty() || host.find('\0') != std::string::npos) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  std::optional<uint32_t> address;
  for (const addrinfo* p = found; p != nullptr; p = p->ai_next) {
    if (p->ai_family == AF_INET && p->ai_addr != nullptr && p->ai_addrlen >= sizeof(sockaddr_in)) {
      address = reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
      break;
    }
  }
  freeaddrinfo(found);
  return address;
}

std::string dotted(uint32_t value) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = value;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

// What may follow a name's prefix: a number (ppp0, br1) or any suffix of the
// predictable names (enp3s0, wlp2s0, wwp0s20f0u6).
enum class Rest { kNumber, kAny };
struct RankRow {
  std::string_view prefix;
  Rest rest;
  int rank;
};
// The higher rank wins in pickLocalAddress; equal ranks are settled by the order of the
// interfaces, not of these rows.
constexpr RankRow kRanks[] = {
    {"ppp", Rest::kNumber, 4}, {"tun", Rest::kNumber, 4},
    {"br", Rest::kNumber, 3},  {"bridge", Rest::kNumber, 3},
    {"eth", Rest::kNumber, 2}, {"en", Rest::kAny, 2}, {"wl", Rest::kAny, 2},
    {"ww", Rest::kAny, 1},
};

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

uint32_t NetUtil::dnsQueryAndReturnIp(const std::string& host) {
  const std::optional<uint32_t> address = lookUp(host);
  if (!address) {
    foundation::log(LogLevel::kInfo, "NetUtil dnsQueryAndReturnIp: failed");
    return 0;
  }
  const std::string text = dotted(*address);
  logf(LogLevel::kInfo, "NetUtil dnsQueryAndReturnIp:%s", text.c_str());
  // inet_addr yields network byte order again, so this is the looked-up address unchanged.
  const uint32_t value = inet_addr(text.c_str());
  logf(LogLevel::kInfo, "NetUtil dnsQueryAndReturnIp:%u", value);
  return value;
}

std::optional<std::string> NetUtil::dnsQueryAndReturnCharIp(const std::string& host) {
  const std::optional<uint32_t> address = lookUp(host);
  if (!address) return std::nullopt;
  std::string text = dotted(*address);
  logf(LogLevel::kInfo, "NetUtil dnsQueryAndReturnCharIp:%s", text.c_str());
  logf(LogLevel::kInfo, "NetUtil dnsQueryAndReturnCharIp:%u", inet_addr(text.c_str()));
  return text;
}

uint32_t NetUtil::getDNSIp() {
  // The resolver state is large; it lives on the heap, not on a small stack.
  auto state = std::make_unique<struct __res_state>();
  memset(state.get(), 0, sizeof(struct __res_state));
  // After a failed start there is nothing to close; after a successful one res_nclose must run to
  // release what the state holds.
  if (res_ninit(state.get()) != 0) return 0;
  uint32_t address = 0;
  // Takes the first IPv4 server and skips entries of other families; 0 when there is none. MAXNS
  // is the size of the address array.
  for (int i = 0; i < state->nscount && i < MAXNS; ++i) {
    if (state->nsaddr_list[i].sin_family == AF_INET) {
      address = state->nsaddr_list[i].sin_addr.s_addr;
      break;
    }
  }
  res_nclose(state.get());
  return address;
}

int NetUtil::interfaceRank(std::string_view name) {
  for (const RankRow& row : kRanks) {
    // Something must follow the prefix, so a bare "eth" does not match.
    if (name.size() <= row.prefix.size() || name.substr(0, row.prefix.size()) != row.prefix) continue;
    const std::string_view rest = name.substr(row.prefix.size());
    // A failed number test goes on to the next row: "bridge0" fails "br" because "idge0" is no
    // number, then matches "bridge" and gets 3. "tunl0" fails "tun" and ends with 0.
    if (row.rest == Rest::kAny || allDigits(rest)) return row.rank;
  }
  return 0;
}

std::string NetUtil::pickLocalAddress(const std::vector<InterfaceAddress>& interfaces) {
  std::string address = "error";
  int best = 0;
  for (const InterfaceAddress& i : interfaces) {
    if (!i.up || !i.hasIpv4) continue;
    const int rank = interfaceRank(i.name);
    // Starting from 0, unranked names such as "lo" are never chosen. The strict comparison keeps
    // the first of equals: of eth0 and wlan0, both 2, the earlier stays, until a ppp0 with 4
    // replaces it.
    if (rank > best) {
      best = rank;
      address = dotted(i.ipv4);
    }
  }
  return address;
}

std::string NetUtil::getLocalIPAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "error";
  std::vector<InterfaceAddress> interfaces;
  for (const ifaddrs* p = list; p != nullptr; p = p->ifa_next) {
    // The system lists one entry per address, and an entry may have no address at all. An
    // interface with two IPv4 addresses gives two entries, of which the first counts.
    if (p->ifa_name == nullptr || p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET) continue;
    InterfaceAddress entry;
    entry.name = p->ifa_name;
    entry.up = (p->ifa_flags & IFF_UP) != 0;
    entry.hasIpv4 = true;
    entry.ipv4 = reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr;
    interfaces.push_back(std::move(entry));
  }
  freeifaddrs(list);
  return pickLocalAddress(interfaces);
}

uint32_t NetUtil::getLocalIPValue() {
  const std::string text = getLocalIPAddress();
  logf(LogLevel::kInfo, "getLocalIPValue:%s", text.c_str());
  // Without a local address the text is "error", for which inet_addr returns INADDR_NONE
  // (0xffffffff), not 0.
  return inet_addr(text.c_str());
}

std::string NetUtil::getIpStringFromValue(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "%u.%u.%u.%u", value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff,
           (value >> 24) & 0xff);
  return text;
}

}  // namespace shellutil
