// A host setting: a host name (and port), no scheme or path, read and
// written from any thread; "" (the default) for none.
#ifndef QMSDK_QMHOSTSETTING_H
#define QMSDK_QMHOSTSETTING_H

#include <mutex>
#include <string>

class QMHostSetting {
 public:
  // Letters, digits, '-', '.', ':' and brackets only.
  static bool isHostText(const std::string& text) {
    for (unsigned char c : text) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == ':' || c == '[' || c == ']';
      if (!ok) return false;
    }
    return true;
  }
  // A text that is no host text is refused (false) and the setting stays.
  bool set(const std::string& host) {
    if (!isHostText(host)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    host_ = host;
    return true;
  }
  std::string get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return host_;
  }

 private:
  mutable std::mutex mutex_;
  std::string host_;
};

#endif  // QMSDK_QMHOSTSETTING_H
