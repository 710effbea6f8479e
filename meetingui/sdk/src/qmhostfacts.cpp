/*
 * Reads system files below the root that QMHostUtils gives and parses the processor and network
 * figures in them. readRootedFile does the reading, while the parsers work on text alone and touch
 * no file. Input that does not fit is skipped or gives an empty optional, without a log line.
 */
#include "qmhostfacts.h"

#include <limits>

#include "foundation/files.h"
#include "foundation/network.h"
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
    // A run of blanks counts as one separator, and blanks at the end add no empty field.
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
    // A last line without a newline is still passed on, and a final newline adds no empty line.
    // The callback cannot stop the loop, so the parsers return early on lines they no longer need.
    if (end == std::string_view::npos) end = text.size();
    fn(text.substr(at, end - at));
    at = end + 1;
  }
}

}  // namespace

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
  return foundation::defaultRouteInterface(*route);
}

std::optional<std::string> primaryInterface(const std::optional<std::string>& routeInterface,
                                            const std::vector<foundation::Ipv4Address>& list) {
  if (routeInterface) return routeInterface;
  // Without a default route, the first address that is up and not loopback names the interface, so
  // the order of the list matters.
  for (const foundation::Ipv4Address& a : list)
    if (a.up && !a.loopback) return a.name;
  return std::nullopt;
}

std::optional<uint64_t> parseCpuinfoHz(std::string_view text) {
  std::optional<uint64_t> hz;
  bool seen = false;
  eachLine(text, [&](std::string_view line) {
    if (seen) return;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view key = line.substr(0, colon);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    if (key != "cpu MHz") return;
    // Set before the value is examined: if the first figure is bad, the result is empty rather
    // than another processor's clock.
    seen = true;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    const size_t dot = value.find('.');
    const std::optional<uint64_t> whole = parseNumber(value.substr(0, dot));
    // The limit of 1000000 MHz keeps the multiplication to hertz well within 64 bits.
    if (!whole || *whole == 0 || *whole > 1000000) return;
    // Up to six decimals of MHz are whole hertz.
    uint64_t fraction = 0, scale = 1000000;
    if (dot != std::string_view::npos) {
      for (const char c : value.substr(dot + 1)) {
        if (c < '0' || c > '9') {
          if (c == ' ' || c == '\r') break;
          return;
        }
        if (scale > 1) {
          // For "2893.437" the digits add 400000, 30000 and 7000, which gives 2893437000 hertz.
          // Digits after the sixth are checked but add nothing.
          scale /= 10;
          fraction += static_cast<uint64_t>(c - '0') * scale;
        }
      }
    }
    hz = *whole * 1000000 + fraction;
  });
  return hz;
}

std::vector<CpuTicks> parseProcStat(std::string_view text) {
  constexpr size_t kMaxProcessors = 8192;
  std::vector<CpuTicks> out;
  eachLine(text, [&](std::string_view line) {
    if (out.size() >= kMaxProcessors) return;
    const std::vector<std::string_view> f = fields(line);
    // A number must follow "cpu" in the name, which leaves out the line that totals all
    // processors.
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
  // Twenty digits are enough for the largest 64-bit value, 18446744073709551615.
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests for overflow before v * 10 + d is computed. After 1844674407370955161 a last digit of
    // 5 is accepted and 6 is refused.
    if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace qmhost
