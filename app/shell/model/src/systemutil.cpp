/*
 * Answers the shell's questions about the system: the screen-recording check is constantly true,
 * opening the privacy page only writes a log line, and the version calls forward to the os-release
 * readers in foundation.
 */
#include "shellmodel/systemutil.h"

#include "foundation/os_release.h"
#include "shellmodel/shelllog.h"

bool PrivacyUtil::screeningRecordPermissionCheck() {
  ShellLog("screeningRecordPermissionCheck: X11 grants every client the screen, YES");
  return true;
}

void PrivacyUtil::openSystemPrivacySetting() {
  ShellLog("openSystemPrivacySetting: the desktop has no screen-recording permission page; nothing opened");
}

std::map<std::string, std::string> MacSystemUtil::parseOsRelease(std::string_view text) {
  return foundation::parseOsRelease(text);
}

std::optional<std::string> MacSystemUtil::systemVersionFrom(const std::string& path) {
  return foundation::osReleaseVersionFrom(path);
}

std::optional<std::string> MacSystemUtil::systemVersion() { return foundation::osReleaseVersion(); }
