// Error codes to texts for the user, from the property lists shipped with the
// program: "ELoginError" (login codes, fallback "21000"), "MeetingError"
// (meeting codes, fallback "30000") and "LocalError" (free keys, no
// fallback). They are program data (foundation::programDataPath), in
// app/shell/util/resources/<name>.plist.
//
// Every lookup reads its file again; nothing is cached, and each call works
// on the dictionary it read itself.
//
// Thread safety: callable from any thread.
#ifndef SHELLUTIL_ERRORPLISTUTIL_H
#define SHELLUTIL_ERRORPLISTUTIL_H

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/plist.h"

namespace shellutil {

inline constexpr char kLoginErrorPlist[] = "ELoginError";
inline constexpr char kMeetingErrorPlist[] = "MeetingError";
inline constexpr char kLocalErrorPlist[] = "LocalError";

class ErrorPlistUtil {
 public:
  // The path of the resource <name>.plist; nothing when there is no such
  // file or name is not a plain file name.
  static std::optional<std::string> plistFilePath(const std::string& name);
  // Its dictionary; nothing when the file is missing, not a property list
  // or not a dictionary (with a log line).
  static std::optional<foundation::PlistDict> plistData(const std::string& name);

  // The text under key in "LocalError"; nothing when absent or not a text.
  static std::optional<std::string> localErrorForKey(const std::string& key);
  // The text for the code ("%lu") in "ELoginError", else the one under
  // "21000"; nothing when neither is there.
  static std::optional<std::string> loginErrorID(uint64_t code);
  // The same in "MeetingError" with the fallback "30000".
  static std::optional<std::string> meetingErrorID(uint64_t code);
};

}  // namespace shellutil

#endif  // SHELLUTIL_ERRORPLISTUTIL_H
