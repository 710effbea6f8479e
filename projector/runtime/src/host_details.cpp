/*
 * Makes the system calls behind the host details and hands their results to the choosers in
 * host::, keeping the interface list alive until the chooser has returned its own string.
 */
#include "runtime/host_details.h"

#include <sys/utsname.h>

#include <fstream>

#include "host_details_internal.h"

namespace qmp {

const char kNoIpAddress[] = "Unable to get IP Address";

namespace {

// The list, released on every path.
class Interfaces {
 public:
  Interfaces() {
    // After a failure the list is null, which the MAC search walks as an empty one.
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
  // Files under /proc report no size, so a fixed buffer is filled and then cut to the bytes read;
  // routes past 64 KiB go unseen, and an unopened file gives an empty text.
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
