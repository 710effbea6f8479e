// The operating system's identification, os-release(5).
//
// Thread safety: reentrant.
#ifndef FOUNDATION_OS_RELEASE_H
#define FOUNDATION_OS_RELEASE_H

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// The variables of an os-release text: KEY=value lines, values bare or in
// single or double quotes (a backslash escapes the next character in double
// quotes); comments and lines of other shapes are skipped. Keys (64 bytes)
// and values (512) are bounded; at most 128 variables are taken.
std::map<std::string, std::string> parseOsRelease(std::string_view text);

// "VERSION_ID" of the os-release file at path; nothing when the file cannot
// be read (at most 64 KiB) or has no such non-empty variable.
std::optional<std::string> osReleaseVersionFrom(const std::string& path);

// The same of <root>/etc/os-release, or of <root>/usr/lib/os-release when
// the first cannot be read; root "" is the system's own.
std::optional<std::string> osReleaseVersion(const std::string& root = std::string());

}  // namespace foundation

#endif  // FOUNDATION_OS_RELEASE_H
