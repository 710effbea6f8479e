// Questions about the computer and the running application, on Linux:
// addresses, versions, the battery, JSON texts, a picture crop, closing the
// meeting window, a command runner and a few text tests.
//
// Files are read under the root path (setRootPath, "" for the system's own),
// so a test can hand over /proc, /sys and /etc contents of its own. Each
// answer falls back as it says instead of reporting an error.
//
// Thread safety: every operation may be called from any thread; closeApp
// posts on the main thread, runCommand blocks until the program's output
// ends.
#ifndef QMSDK_QMHOSTUTILS_H
#define QMSDK_QMHOSTUTILS_H

#include <QImage>
#include <QRect>
#include <QSize>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "qmsdk/qmnotificationnames.h"
#include "qmsdk/qmstringref.h"

class QMHostUtils {
 public:
  // Where /proc, /sys and /etc are read; "" (the default) is the system.
  static void setRootPath(const std::string& root);
  static std::string rootPath();

  // The IPv4 address of the interface the default route leaves by, else the
  // first address of an interface that is up and not loopback, else
  // "127.0.0.1".
  static std::string ipAddress();
  // The host's version (QMHostApplication), the library's own when unset.
  static std::string appVersion();
  // "Linux " and the os-release VERSION_ID joined by a blank (so two blanks
  // follow "Linux"); "" for the version when there is none.
  static std::string osVersion();
  // The capacity (0 to 100) of the first battery of
  // /sys/class/power_supply, 100 without one.
  static int systemBatteryLevel();
  // The hardware address of the primary interface (the default route's,
  // else the first that is up, not loopback and has an IPv4 address) as six
  // lower-case hexadecimal pairs joined by ':'; nothing without such an
  // interface or an address (an all-zero one included).
  static std::optional<std::string> wiFiInterface();

  // Compact JSON (blanks inside strings kept); nothing, with a log line,
  // when the object cannot be written (a text that is not UTF-8, nesting
  // too deep).
  static std::optional<std::string> convertToJsonData(const nlohmann::json& object);
  // The object or array the text holds; nothing for nothing and, logged
  // "json解析失败：...", for a text that is no JSON object or array.
  static std::optional<nlohmann::json> dictionaryWithJsonString(QMStringRef text);
  // Compact JSON; nothing for nothing or what cannot be written.
  static std::optional<std::string> objectToJson(const std::optional<nlohmann::json>& object);

  // A new picture of exactly size, filled from the middle of image: the
  // largest part of the source with the target's proportions, centred.
  // A null picture or size gives a null picture.
  static QImage resizeImage(const QImage& image, QSize size);
  // The part of a source of sourceSize that resizeImage draws from.
  static QRect resizeCrop(QSize sourceSize, QSize size);

  // Posts kQMHostUtilsCloseAppNotify, without object or user info, on the
  // main thread (at once when on it), which the meeting window answers by
  // closing.
  static void closeApp();
  // There is no dock to clean on Linux: nothing happens.
  static void removeDockItem(const std::string& applicationName);
  // Runs argv[0] (looked up along PATH when it holds no '/') with argv as
  // its arguments, no shell between; logs "run command: ..." first, waits for
  // the end of its standard output and returns it. Nothing when the program
  // cannot start or its output is not UTF-8.
  static std::optional<std::string> runCommand(const std::vector<std::string>& argv);

  // YES when nothing is left once white space and line breaks are trimmed.
  static bool isWhiteSpaceString(QMStringRef text);
  // YES when the whole text is ASCII digits, at least one.
  static bool isPositiveInteger(QMStringRef text);
  // YES when any composed character is an emoji by the platform's old rule
  // on its first UTF-16 units.
  static bool isEmojiCharacter(QMStringRef text);

  QMHostUtils() = delete;
};

#endif  // QMSDK_QMHOSTUTILS_H
