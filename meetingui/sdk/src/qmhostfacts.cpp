#include "qmhostfacts.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <charconv>
#include <limits>

#include "foundation/files.h"
#include "qmsdk/qmhostutils.h"

namespace qmhost {

namespace {

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) at++;
    size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') end++;
    if (end > at) out.push_back(line.substr(at, end - at));
    at = end;
  }
  return out;
}

template <class Fn>
void eachLine(std::string_view text, Fn&& fn) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    fn(text.substr(at, end - at));
    at = end + 1;
  }
}

std::optional<uint64_t> hexNumber(std::string_view s) {
  uint64_t v = 0;
  const char* end = s.data() + s.size();
  const std::from_chars_result r = std::from_chars(s.data(), end, v, 16);
  if (s.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return v;
}

bool isLoopbackAddress(uint32_t networkOrder) { return (ntohl(networkOrder) >> 24) == 127; }

std::string dotted(uint32_t networkOrder) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = networkOrder;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace

std::vector<InterfaceAddress> interfaceAddresses() {
  std::vector<InterfaceAddress> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || i->ifa_name == nullptr)
      continue;
    InterfaceAddress a;
    a.name = i->ifa_name;
    a.up = (i->ifa_flags & IFF_UP) != 0;
    a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    a.ipv4 = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
    out.push_back(std::move(a));
  }
  freeifaddrs(list);
  return out;
}

std::optional<std::string> defaultRouteInterface(std::string_view routeText) {
  constexpr uint64_t kRouteUp = 0x1;  // RTF_UP
  std::optional<std::string> best;
  uint64_t bestMetric = std::numeric_limits<uint64_t>::max();
  eachLine(routeText, [&](std::string_view line) {
    const std::vector<std::string_view> f = fields(line);
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    if (f.size() < 8 || f[0] == "Iface") return;
    const std::optional<uint64_t> dest = hexNumber(f[1]);
    const std::optional<uint64_t> flags = hexNumber(f[3]);
    const std::optional<uint64_t> metric = parseNumber(f[6]);
    const std::optional<uint64_t> mask = hexNumber(f[7]);
    if (!dest || !flags || !metric || !mask || *dest != 0 || *mask != 0 || (*flags & kRouteUp) == 0)
      return;
    if (!best || *metric < bestMetric) {
      best = std::string(f[0]);
      bestMetric = *metric;
    }
  });
  return best;
}

std::string pickIpAddress(const std::vector<InterfaceAddress>& list,
                          const std::optional<std::string>& routeInterface) {
  if (routeInterface) {
    for (const InterfaceAddress& a : list)
      if (a.name == *routeInterface) return dotted(a.ipv4);
  }
  for (const InterfaceAddress& a : list)
    if (a.up && !a.loopback && !isLoopbackAddress(a.ipv4)) return dotted(a.ipv4);
  return "127.0.0.1";
}

std::optional<std::string> readRootedFile(const std::string& path, size_t limit) {
  std::string text;
  if (foundation::readFileLimited(QMHostUtils::rootPath() + path, limit, &text) !=
      foundation::FileStatus::kOk)
    return std::nullopt;
  return text;
}

std::optional<std::string> defaultRouteInterface() {
  const std::optional<std::string> route = readRootedFile("/proc/net/route", 1u << 20);
  if (!route) return std::nullopt;
  return defaultRouteInterface(*route);
}

std::vector<CpuTicks> parseProcStat(std::string_view text) {
  constexpr size_t kMaxProcessors = 8192;
  std::vector<CpuTicks> out;
  eachLine(text, [&](std::string_view line) {
    if (out.size() >= kMaxProcessors) return;
    const std::vector<std::string_view> f = fields(line);
    if (f.size() < 5 || f[0].size() < 4 || f[0].substr(0, 3) != "cpu" ||
        !parseNumber(f[0].substr(3)))
      return;
    const std::optional<uint64_t> user = parseNumber(f[1]), nice = parseNumber(f[2]),
                                  system = parseNumber(f[3]), idle = parseNumber(f[4]);
    if (!user || !nice || !system || !idle) return;
    out.push_back(CpuTicks{*user, *nice, *system, *idle});
  });
  return out;
}

std::optional<uint64_t> parseNumber(std::string_view text) {
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace qmhost
