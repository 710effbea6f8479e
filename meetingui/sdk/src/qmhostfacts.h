// The readings behind QMHostUtils and QMDeviceInfoUtils, apart from the
// system so that tests give them the lists and file contents.
#ifndef QMSDK_QMHOSTFACTS_H
#define QMSDK_QMHOSTFACTS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmhost {

// One IPv4 address of the interface list, in the system's order.
struct InterfaceAddress {
  std::string name;
  bool up = false;
  bool loopback = false;
  uint32_t ipv4 = 0;  // network byte order
};

// The system's list (getifaddrs), IPv4 entries only.
std::vector<InterfaceAddress> interfaceAddresses();

// The interface of the default route in a /proc/net/route text: the route
// that is up with destination and mask 0 and the lowest metric, the first
// listed among equals.
std::optional<std::string> defaultRouteInterface(std::string_view routeText);

// The address of routeInterface, else the first of an interface that is up
// and not loopback (no 127.x address either), else "127.0.0.1".
std::string pickIpAddress(const std::vector<InterfaceAddress>& list,
                          const std::optional<std::string>& routeInterface);

// A file under the root path: its content, at most limit bytes; nothing when
// it cannot be read.
std::optional<std::string> readRootedFile(const std::string& path, size_t limit = 64 * 1024);

// The default route's interface as the root's /proc/net/route gives it.
std::optional<std::string> defaultRouteInterface();

struct CpuTicks {
  uint64_t user = 0;
  uint64_t nice = 0;
  uint64_t system = 0;
  uint64_t idle = 0;
};
// The per-processor "cpuN" lines of a /proc/stat text, in order; lines of
// another shape are skipped.
std::vector<CpuTicks> parseProcStat(std::string_view text);

// A decimal number at the start of a file's text (blanks and a line break
// after it allowed); nothing otherwise.
std::optional<uint64_t> parseNumber(std::string_view text);

}  // namespace qmhost

#endif  // QMSDK_QMHOSTFACTS_H
