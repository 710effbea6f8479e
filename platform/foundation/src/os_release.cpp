/*
 * Gets the system's version from an os-release file: the text is read up to a size limit, split
 * into KEY=value lines, and VERSION_ID is looked up. A line that breaks the rules is skipped
 * without spoiling the others.
 */
#include "foundation/os_release.h"

#include <cctype>

#include "foundation/files.h"

namespace foundation {

namespace {
constexpr size_t kOsReleaseMax = 64 * 1024;
constexpr size_t kKeyMax = 64;
constexpr size_t kValueMax = 512;
constexpr size_t kVariablesMax = 128;
}  // namespace

// A repeated key keeps its last accepted value. Reading stops once 128 different keys are held.
std::map<std::string, std::string> parseOsRelease(std::string_view text) {
  std::map<std::string, std::string> vars;
  size_t at = 0;
  while (at < text.size() && vars.size() < kVariablesMax) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // For a last line without a newline this lies past the end, which ends the loop.
    at = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0 || eq > kKeyMax) continue;
    const std::string_view key = line.substr(0, eq);
    bool keyOk = true;
    for (char c : key)
      if (!(isupper(static_cast<unsigned char>(c)) || isdigit(static_cast<unsigned char>(c)) ||
            c == '_'))
        keyOk = false;
    if (!keyOk) continue;
    std::string_view raw = line.substr(eq + 1);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r'))
      raw.remove_suffix(1);
    std::string value;
    bool ok = true;
    if (!raw.empty() && (raw.front() == '"' || raw.front() == '\'')) {
      const char quote = raw.front();
      size_t i = 1;
      bool closed = false;
      for (; i < raw.size(); i++) {
        char c = raw[i];
        if (c == quote) {
          closed = true;
          break;
        }
        // Within double quotes a backslash makes the next character literal, so \" does not close
        // the value; within single quotes it is an ordinary character.
        if (quote == '"' && c == '\\' && i + 1 < raw.size()) c = raw[++i];
        value += c;
      }
      // The closing quote must be the last character: "12" has 4 characters and closes at index 3,
      // while "12"x is refused.
      ok = closed && i + 1 == raw.size();
    } else {
      for (char c : raw)
        if (c == ' ' || c == '"' || c == '\'' || c == '\\') ok = false;
      value = std::string(raw);
    }
    if (!ok || value.size() > kValueMax) continue;
    vars[std::string(key)] = value;
  }
  return vars;
}

std::optional<std::string> osReleaseVersionFrom(const std::string& path) {
  std::string text;
  if (readFileLimited(path, kOsReleaseMax, &text) != FileStatus::kOk) return std::nullopt;
  const auto vars = parseOsRelease(text);
  auto it = vars.find("VERSION_ID");
  // An empty version counts as none.
  if (it == vars.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

// The first readable file decides, even when it has no version.
std::optional<std::string> osReleaseVersion(const std::string& root) {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::string text;
    if (readFileLimited(root + path, kOsReleaseMax, &text) == FileStatus::kOk)
      return osReleaseVersionFrom(root + path);
  }
  return std::nullopt;
}

}  // namespace foundation
