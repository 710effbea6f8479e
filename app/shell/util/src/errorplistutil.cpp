/*
 * Finds error texts in the property lists of the program's resource folder. A lookup turns the
 * list's name into a path, reads the whole file and takes the string under the key; login and
 * meeting codes become decimal keys and have a fallback entry. Nothing is cached, so changed files
 * take effect at the next lookup.
 */
#include "shellutil/errorplistutil.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>

#include "foundation/folders.h"
#include "foundation/log.h"

namespace shellutil {

namespace {

constexpr char kResourceFolder[] = "app/shell/util/resources/";

// Accepts a single path component only, so the joined path stays in the resource folder: "a/b" and
// ".." are refused. A NUL would end the path early once it is passed on as a C string.
bool plainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\0') return false;
  return true;
}

std::optional<std::string> textFor(const char* plist, const std::string& key, const char* fallback) {
  const std::optional<foundation::PlistDict> dict = ErrorPlistUtil::plistData(plist);
  if (!dict) return std::nullopt;
  auto textUnder = [](const foundation::PlistDict& d, const std::string& k) -> std::optional<std::string> {
    // A value of another type counts as missing, so the fallback is tried for it too.
    const foundation::PlistValue* v = foundation::plistLookup(d, k, foundation::PlistValue::Type::kString, "error texts");
    if (v == nullptr) return std::nullopt;
    return *v->string();
  };
  if (std::optional<std::string> text = textUnder(*dict, key)) return text;
  if (fallback == nullptr) return std::nullopt;
  // The file is read again for the fallback, as for any lookup.
  const std::optional<foundation::PlistDict> again = ErrorPlistUtil::plistData(plist);
  if (!again) return std::nullopt;
  return textUnder(*again, fallback);
}

std::string codeKey(uint64_t code) {
  // The largest 64-bit code has 20 digits, which fit with the closing NUL.
  char key[24];
  snprintf(key, sizeof key, "%" PRIu64, code);
  return key;
}

}  // namespace

std::optional<std::string> ErrorPlistUtil::plistFilePath(const std::string& name) {
  if (!plainName(name)) return std::nullopt;
  const std::string path = foundation::programDataPath(kResourceFolder + name + ".plist");
  struct stat st {};
  // A folder or device with the right name is refused as well; only a regular file, or a link to
  // one, passes.
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return path;
}

std::optional<foundation::PlistDict> ErrorPlistUtil::plistData(const std::string& name) {
  const std::optional<std::string> path = plistFilePath(name);
  if (!path) {
    foundation::logf(foundation::LogLevel::kWarning, "ErrorPlistUtil: no resource %s.plist",
                     plainName(name) ? name.c_str() : "(bad name)");
    return std::nullopt;
  }
  foundation::PlistResult read = foundation::readPlistDict(*path);
  if (!read.ok()) return std::nullopt;  // readPlistDict logged why
  return std::move(*read.value.dict());
}

std::optional<std::string> ErrorPlistUtil::localErrorForKey(const std::string& key) {
  return textFor(kLocalErrorPlist, key, nullptr);
}

std::optional<std::string> ErrorPlistUtil::loginErrorID(uint64_t code) {
  // A code without an entry, say 7, gets the text under "21000"; nothing comes back only when that
  // is missing too or the list cannot be read.
  return textFor(kLoginErrorPlist, codeKey(code), "21000");
}

std::optional<std::string> ErrorPlistUtil::meetingErrorID(uint64_t code) {
  return textFor(kMeetingErrorPlist, codeKey(code), "30000");
}

}  // namespace shellutil
