// Opening web pages and mail drafts in the desktop's handlers.
//
// The opener in use is process-wide and replaceable (tests install a
// recording fake). The desktop opener takes only http, https and mailto
// addresses without spaces or control characters, and hands the address as
// one argument to xdg-open, started directly (no shell) in a session of its
// own, detached from the program, with no signal blocked or ignored and none
// of the program's descriptors (process/spawn.h); it does not wait for the
// page to open.
//
// Thread safety: open and setUrlOpener may be called from any thread; the
// caller of setUrlOpener keeps the opener alive until it is replaced.
#ifndef FOUNDATION_URL_OPENER_H
#define FOUNDATION_URL_OPENER_H

#include <string>

namespace foundation {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // True when the address was handed on.
  virtual bool open(const std::string& url) = 0;
};

// True for an address the desktop opener accepts.
bool isOpenableUrl(const std::string& url);

// The desktop's handler (xdg-open).
UrlOpener& desktopUrlOpener();

// The opener in use; never null.
UrlOpener& urlOpener();
// Installs an opener; nullptr restores the desktop one.
void setUrlOpener(UrlOpener* opener);

// urlOpener().open(url), refusing (false and a log line) what
// isOpenableUrl does not accept.
bool openUrl(const std::string& url);

}  // namespace foundation

#endif  // FOUNDATION_URL_OPENER_H
