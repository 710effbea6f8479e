// The readings behind QMHostUtils and QMDeviceInfoUtils, apart from the
// system so that tests give them the lists and file contents.
#ifndef QMSDK_QMHOSTFACTS_H
#define QMSDK_QMHOSTFACTS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/network.h"

namespace qmhost {

// A file under the root path: its content, at most limit bytes; nothing when
// it cannot be read.
std::optional<std::string> readRootedFile(const std::string& path, size_t limit = 64 * 1024);

// The default route's interface as the root's /proc/net/route gives it.
std::optional<std::string> defaultRouteInterface();

// The primary interface: routeInterface when given, else the first of the
// list that is up, not loopback and has an address.
std::optional<std::string> primaryInterface(const std::optional<std::string>& routeInterface,
                                            const std::vector<foundation::Ipv4Address>& list);

// The first "cpu MHz" line of a /proc/cpuinfo text in hertz; nothing when
// there is none or it holds no positive number.
std::optional<uint64_t> parseCpuinfoHz(std::string_view text);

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
