// Questions about the system: the screen-recording permission, the privacy
// settings shortcut and the system version of crash reports.
//
// On Linux under X11 any client may read the screen, so the permission
// check answers YES, and there is no settings page to open.
//
// Thread safety: reentrant.
#ifndef SHELLMODEL_SYSTEMUTIL_H
#define SHELLMODEL_SYSTEMUTIL_H

#include <map>
#include <optional>
#include <string>
#include <string_view>

class PrivacyUtil {
 public:
  static bool screeningRecordPermissionCheck();
  static void openSystemPrivacySetting();
};

class MacSystemUtil {
 public:
  // "VERSION_ID" of /etc/os-release (/usr/lib/os-release when that is
  // missing); nothing when neither file or the key is there.
  static std::optional<std::string> systemVersion();
  static std::optional<std::string> systemVersionFrom(const std::string& path);
  // The variables of an os-release text: KEY=value lines, values bare or in
  // single or double quotes (a backslash escapes the next character in
  // double quotes); comments and lines of other shapes are skipped. Keys and
  // values are bounded; at most 128 variables are taken.
  static std::map<std::string, std::string> parseOsRelease(std::string_view text);
};

#endif  // SHELLMODEL_SYSTEMUTIL_H
