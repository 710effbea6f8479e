#include "qmsdk/qmhostutils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <QPainter>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "foundation/network.h"
#include "foundation/os_release.h"
#include "foundation/queue.h"
#include "foundation/value.h"
#include "process/spawn.h"
#include "qmhostfacts.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmhostapplication.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmstringutils.h"
#include "qmsdk/qmutility.h"

namespace {

constexpr const char* kHostModule = "QMHostUtils";
// Output past this is read and dropped, so the program never blocks on us.
constexpr size_t kMaxCommandOutput = 16u << 20;

struct Root {
  std::mutex mutex;
  std::string path;
};

Root& root() {
  static auto* r = new Root();
  return *r;
}

// A file or folder name that stays inside the folder it is looked up in.
bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::optional<std::string> hardwareAddress(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.size() != 17) return std::nullopt;
  bool zero = true;
  for (size_t i = 0; i < text.size(); ++i) {
    char& c = text[i];
    if (i % 3 == 2) {
      if (c != ':') return std::nullopt;
      continue;
    }
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    if (c != '0') zero = false;
  }
  if (zero) return std::nullopt;
  return text;
}

bool isEmojiSequence(const icu::UnicodeString& s, int32_t start, int32_t length) {
  const char16_t u = s.charAt(start);
  if (u >= 0xD800 && u <= 0xDBFF && length >= 2) {
    const char16_t low = s.charAt(start + 1);
    const uint32_t cp = 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) +
                        (static_cast<uint32_t>(low) - 0xDC00);
    return cp >= 0x1D000 && cp <= 0x1F9C0;
  }
  if (length >= 2) {
    const char16_t second = s.charAt(start + 1);
    return second == 0x20E3 || second == 0xD83C || second == 0xFE0F;
  }
  struct Range {
    char16_t from, to;
  };
  static constexpr Range kRanges[] = {
      {0x2100, 0x27FF}, {0x2B05, 0x2B07}, {0x3297, 0x3299}, {0x2934, 0x2934}, {0x2935, 0x2935},
      {0x2B1B, 0x2B1B}, {0x2B1C, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x303D, 0x303D},
      {0x3030, 0x3030}, {0x00A9, 0x00A9}, {0x00AE, 0x00AE},
  };
  for (const Range& r : kRanges)
    if (u >= r.from && u <= r.to) return true;
  return false;
}

}  // namespace

void QMHostUtils::setRootPath(const std::string& path) {
  Root& r = root();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.path = path;
}

std::string QMHostUtils::rootPath() {
  Root& r = root();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.path;
}

std::string QMHostUtils::ipAddress() {
  return foundation::pickIpv4Address(foundation::ipv4Addresses(), qmhost::defaultRouteInterface())
      .value_or("127.0.0.1");
}

std::string QMHostUtils::appVersion() {
  return QMHostApplication::version().value_or(QMHostApplication::libraryVersion());
}

std::string QMHostUtils::osVersion() {
  return std::string("Linux ") + " " +
         foundation::osReleaseVersion(rootPath()).value_or(std::string());
}

int QMHostUtils::systemBatteryLevel() {
  const std::string folder = "/sys/class/power_supply";
  std::vector<std::string> names;
  if (DIR* d = opendir((rootPath() + folder).c_str())) {
    while (dirent* e = readdir(d))
      if (isPlainName(e->d_name)) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::optional<std::string> type =
        qmhost::readRootedFile(folder + "/" + name + "/type", 256);
    if (!type || type->rfind("Battery", 0) != 0) continue;
    const std::optional<std::string> capacity =
        qmhost::readRootedFile(folder + "/" + name + "/capacity", 256);
    const std::optional<uint64_t> level = capacity ? qmhost::parseNumber(*capacity) : std::nullopt;
    if (level && *level <= 100) return static_cast<int>(*level);
    QMLogWarn(kHostModule, "battery %s gives no capacity from 0 to 100", name.c_str());
  }
  return 100;
}

std::optional<std::string> QMHostUtils::wiFiInterface() {
  const std::optional<std::string> name =
      qmhost::primaryInterface(qmhost::defaultRouteInterface(), foundation::ipv4Addresses());
  if (!name || !isPlainName(*name)) return std::nullopt;
  const std::optional<std::string> text =
      qmhost::readRootedFile("/sys/class/net/" + *name + "/address", 256);
  if (!text) return std::nullopt;
  return hardwareAddress(*text);
}

std::optional<std::string> QMHostUtils::convertToJsonData(const nlohmann::json& object) {
  return QM_compressedJSONString(object);
}

std::optional<nlohmann::json> QMHostUtils::dictionaryWithJsonString(QMStringRef text) {
  if (!text.present()) return std::nullopt;
  std::optional<nlohmann::json> object = QM_JSONObject(text.text());
  if (!object)
    QMLogWarn(kHostModule, "json解析失败：a text of %zu bytes holds no JSON object or array",
              text.text().size());
  return object;
}

std::optional<std::string> QMHostUtils::objectToJson(const std::optional<nlohmann::json>& object) {
  if (!object) return std::nullopt;
  std::optional<std::string> text = QM_compressedJSONString(*object);
  if (text && text->empty()) return std::nullopt;
  return text;
}

QRect QMHostUtils::resizeCrop(QSize sourceSize, QSize size) {
  const int w = sourceSize.width(), h = sourceSize.height();
  if (w <= 0 || h <= 0 || size.width() <= 0 || size.height() <= 0) return QRect();
  const float rw = static_cast<float>(size.width()) / static_cast<float>(w);
  const float rh = static_cast<float>(size.height()) / static_cast<float>(h);
  int cw = w, ch = h;
  if (rh >= rw)
    cw = std::min(w, static_cast<int>(std::floor(static_cast<float>(size.width()) / rh)));
  else
    ch = std::min(h, static_cast<int>(std::floor(static_cast<float>(size.height()) / rw)));
  const int x = static_cast<int>(std::floor((w - cw) * 0.5));
  const int y = static_cast<int>(std::floor((h - ch) * 0.5));
  return QRect(x, y, cw, ch);
}

QImage QMHostUtils::resizeImage(const QImage& image, QSize size) {
  const QRect crop = resizeCrop(image.size(), size);
  if (image.isNull() || crop.isEmpty()) return QImage();
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.setOpacity(1.0);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(QPoint(0, 0), size), image, crop);
  painter.end();
  return out;
}

void QMHostUtils::closeApp() {
  removeDockItem(QMHostApplication::applicationId());
  QMPerformBlockOnMainThread([] {
    qmnotify::post<qmnotify::QMHostUtilsCloseAppNotify>();
  });
}

void QMHostUtils::removeDockItem(const std::string&) {}

std::optional<std::string> QMHostUtils::runCommand(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
  QMLogInfo(kHostModule, "run command: %s", line.c_str());
  if (argv.empty() || argv[0].empty()) return std::nullopt;
  const std::string path =
      argv[0].find('/') != std::string::npos ? argv[0] : process::findProgram(argv[0]);
  if (path.empty()) {
    QMLogWarn(kHostModule, "run command: %s is not found along PATH", argv[0].c_str());
    return std::nullopt;
  }
  std::vector<std::vector<char>> storage;
  std::vector<char*> args;
  for (const std::string& a : argv) {
    storage.emplace_back(a.begin(), a.end());
    storage.back().push_back('\0');
  }
  for (std::vector<char>& a : storage) args.push_back(a.data());
  args.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    QMLogError(kHostModule, "run command: no pipe (%s)", strerror(errno));
    return std::nullopt;
  }
  process::SpawnOptions options;
  options.standardOutput = fds[1];
  pid_t pid = -1;
  const int rc = process::spawn(path.c_str(), args.data(), nullptr, &pid, options);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    QMLogWarn(kHostModule, "run command: %s does not start (%s)", path.c_str(), strerror(rc));
    return std::nullopt;
  }
  std::string out;
  bool cut = false;
  {
    foundation::BlockingRegion wait;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      const size_t room = kMaxCommandOutput - std::min(kMaxCommandOutput, out.size());
      if (static_cast<size_t>(n) > room) cut = true;
      out.append(buffer, std::min(room, static_cast<size_t>(n)));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (cut) QMLogWarn(kHostModule, "run command: output past %zu bytes dropped", kMaxCommandOutput);
  if (!foundation::isValidUtf8(out)) {
    QMLogWarn(kHostModule, "run command: the output of %s is not UTF-8", path.c_str());
    return std::nullopt;
  }
  return out;
}

bool QMHostUtils::isWhiteSpaceString(QMStringRef text) {
  const std::optional<std::string> trimmed = StringUtils::trim(text);
  return !trimmed || trimmed->empty();
}

bool QMHostUtils::isPositiveInteger(QMStringRef text) {
  if (!text.present() || text.text().empty()) return false;
  for (char c : text.text())
    if (c < '0' || c > '9') return false;
  return true;
}

bool QMHostUtils::isEmojiCharacter(QMStringRef text) {
  if (!text.present() || text.text().empty()) return false;
  const icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(
      text.text().data(), static_cast<int32_t>(std::min<size_t>(text.text().size(), INT32_MAX))));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) return false;
  it->setText(s);
  for (int32_t start = it->first(), end = it->next(); end != icu::BreakIterator::DONE;
       start = end, end = it->next())
    if (isEmojiSequence(s, start, end - start)) return true;
  return false;
}
