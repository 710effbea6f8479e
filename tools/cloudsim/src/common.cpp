#include "cloudsim/common.h"

#include <arpa/inet.h>

#include <cstring>

#include "net.h"

namespace cloudsim {

std::optional<std::string> FindHeader(const Headers& headers, const std::string& name) {
  for (const auto& h : headers) {
    if (detail::EqualsNoCase(h.name, name)) return h.value;
  }
  return std::nullopt;
}

size_t CountHeader(const Headers& headers, const std::string& name) {
  size_t n = 0;
  for (const auto& h : headers) {
    if (detail::EqualsNoCase(h.name, name)) ++n;
  }
  return n;
}

void Gate::Open() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    open_ = true;
  }
  cv_.notify_all();
}

bool Gate::IsOpen() const {
  std::lock_guard<std::mutex> lock(mu_);
  return open_;
}

bool Gate::WaitOpen(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, timeout, [this] { return open_; });
}

uint64_t SteadyClockMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

bool IsLoopbackHost(const std::string& host) {
  if (detail::EqualsNoCase(host, "localhost")) return true;
  std::string h = host;
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, h.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, h.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

}  // namespace cloudsim
