/*
 * Finds texts, files and pictures in resource bundles, either folders under the program data root
 * or the library bundle compiled in as Qt resources. Each lookup goes by the current language,
 * chosen by a setter or taken from the system. A bundle remembers tables, texts, paths and
 * pictures, misses included, under keys that contain the language, so a change of language needs
 * no clearing, but a file added after a miss is not noticed by that bundle.
 */
#include "qmsdk/qmbundlebridge.h"

#include <sys/stat.h>

#include <QFile>
#include <QLocale>
#include <atomic>

#include "foundation/folders.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmsdklogging.h"
#include "uikit/image_view.h"

// Outside any namespace, as Qt's resource registration wants.
static void registerLibraryResources() { Q_INIT_RESOURCE(qmsdk_bundle); }

namespace {

constexpr const char* kBundleModule = "QMBundleBridge";
constexpr const char* kDefaultLanguage = "en";
// 1,048,576 bytes; a file of exactly this size is still read.
constexpr qint64 kMaxTableBytes = 1 << 20;

struct Language {
  std::mutex mutex;
  // Empty means that the system's language decides.
  std::optional<std::string> chosen;
};

Language& languageSetting() {
  static auto* l = new Language();
  return *l;
}

// Goes through QFile because the library bundle's paths start with ":/", which only Qt can open.
bool exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }

std::optional<std::string> readAll(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  if (file.size() > kMaxTableBytes) {
    QMLogWarn(kBundleModule, "%s is larger than %lld bytes; not read", path.c_str(),
              static_cast<long long>(kMaxTableBytes));
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

QMBundle::QMBundle(std::string identifier, std::string path)
    : identifier_(std::move(identifier)), path_(std::move(path)) {}

// The returned reference outlives the lock: a filled table is not changed or removed afterwards,
// and it sits behind its own pointer, so adding other tables does not move it.
const QMBundle::Table& QMBundle::table(const std::string& language, const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::unique_ptr<const Table>& slot = tables_[language + "/" + name];
  if (slot) return *slot;
  // Stored even when the file is missing or malformed, so an empty table stands for it and neither
  // the read nor the warning is repeated.
  auto table = std::make_unique<Table>();
  const std::string path = path_ + "/" + language + ".lproj/" + name + ".json";
  if (const std::optional<std::string> text = readAll(path)) {
    const std::optional<nlohmann::json> object = QM_JSONObject(*text);
    if (!object || !object->is_object()) {
      QMLogWarn(kBundleModule, "%s is no table of texts", path.c_str());
    } else {
      for (auto it = object->begin(); it != object->end(); ++it) {
        if (it.value().is_string())
          (*table)[it.key()] = it.value().get<std::string>();
        else
          QMLogWarn(kBundleModule, "%s: \"%s\" is no text", path.c_str(), it.key().c_str());
      }
    }
  }
  slot = std::move(table);
  return *slot;
}

// Looks in the current language first, then in English, and returns nullopt when neither table has
// the key. A key present with an empty text counts as found.
std::optional<std::string> QMBundle::textForKey(const std::string& key,
                                                const std::string& tableName) const {
  const std::string language = QMBundleBridge::language();
  // Views read the same few texts on every member's change: each read of
  // the tables is a walk of two of them for each language.
  std::string memo = language;
  memo += '/';
  memo += tableName.empty() ? "Localizable" : tableName;
  memo += '/';
  memo += key;
  {
    // The lock ends with this block because table() takes the same mutex, which is not recursive;
    // holding it across the loop below would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = texts_.find(memo);
    if (it != texts_.end()) return it->second;
  }
  const std::string name = tableName.empty() ? "Localizable" : tableName;
  std::optional<std::string> found;
  for (const std::string& lang : {language, std::string(kDefaultLanguage)}) {
    const Table& t = table(lang, name);
    auto it = t.find(key);
    if (it != t.end()) {
      found = it->second;
      break;
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Two threads may both have missed and searched; emplace keeps the first entry. A nullopt is
  // stored as well, so an unknown key is searched for once per language and table.
  texts_.emplace(std::move(memo), found);
  return found;
}

std::string QMBundle::localizedStringForKey(const std::string& key, const std::string& value,
                                            const std::string& tableName) const {
  std::optional<std::string> text = textForKey(key, tableName);
  return text ? std::move(*text) : value;
}

std::optional<std::string> QMBundle::pathForResource(const std::string& name,
                                                     const std::string& type) const {
  // Refuses names that could climb out of the bundle's folder; the test is broad, so "a..b" is
  // refused too.
  if (name.empty() || name.find("..") != std::string::npos) return std::nullopt;
  const std::string file = type.empty() ? name : name + "." + type;
  const std::string language = QMBundleBridge::language();
  // Views ask for the same few files over and over, most often for one
  // that is not there (a picture's animated form): each miss is three
  // file look-ups.
  const std::string key = language + "/" + file;
  {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = paths_.find(key);
    if (it != paths_.end()) return it->second;
  }
  std::optional<std::string> found;
  // The first folder that holds the file wins: for "a.png" in "en" that is the root, then images,
  // then en.lproj. Unlike texts, files have no fallback to English.
  for (const std::string& folder : {path_, path_ + "/images", path_ + "/" + language + ".lproj"}) {
    const std::string candidate = folder + "/" + file;
    if (exists(candidate)) {
      found = candidate;
      break;
    }
  }
  std::lock_guard<std::mutex> g(mutex_);
  return paths_.emplace(key, std::move(found)).first->second;
}

QImage QMBundle::imageForResource(const std::string& name) const {
  // Views set the same few pictures over and over (each tile, row and
  // button state); an SVG drawn anew each time costs the main thread.
  const std::string key = QMBundleBridge::language() + "/" + name;
  {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = images_.find(key);
    if (it != images_.end()) return it->second;
  }
  // Called without the lock, since loadImage takes it again through pathForResource. A null image
  // is remembered like any other.
  QImage image = loadImage(name);
  std::lock_guard<std::mutex> g(mutex_);
  return images_.emplace(key, std::move(image)).first->second;
}

QImage QMBundle::loadImage(const std::string& name) const {
  // A name with a dot is first tried as a full file name, and after a miss still gets the endings:
  // "a.b" is sought as a.b, a.b.png and a.b.svg. A plain "icon" starts at icon.png, so a PNG goes
  // before an SVG of the same name.
  std::optional<std::string> path =
      name.find('.') != std::string::npos ? pathForResource(name, "") : std::nullopt;
  if (!path) path = pathForResource(name, "png");
  // The library's own pictures are drawn as vectors (SVG sources).
  if (!path) path = pathForResource(name, "svg");
  if (!path) return QImage();
  QImage image = uikit::pictureFromFile(*path);
  if (image.isNull()) QMLogWarn(kBundleModule, "%s holds no picture", path->c_str());
  return image;
}

// Each call makes a new bundle with empty caches, so callers that look things up often should keep
// the one they got. Returns null unless the name leads to an existing folder under the root.
std::shared_ptr<QMBundle> QMBundleBridge::getQMBundleWithName(const std::string& name) {
  const std::string root = foundation::programDataRoot();
  if (root.empty() || name.empty() || name.find("..") != std::string::npos) return nullptr;
  const std::string path = root + "/" + name;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  return std::make_shared<QMBundle>(name, path);
}

std::shared_ptr<QMBundle> QMBundleBridge::getQMBundleWithIdentifier(const std::string& identifier) {
  // Built once, on the first call with whatever identifier, and thread-safe as a static local. The
  // resources must be registered before a lookup reads from the bundle.
  static const std::shared_ptr<QMBundle> library = [] {
    registerLibraryResources();
    auto bundle = std::make_shared<QMBundle>(kLibraryBundleIdentifier,
                                             std::string(":/") + kLibraryBundleIdentifier);
    // The lookup holds its own reference to the bundle and yields an empty string for a key
    // without text.
    QMSetBundleTextLookup(
        [bundle](const std::string& key) { return bundle->localizedStringForKey(key, ""); });
    return bundle;
  }();
  if (identifier == kLibraryBundleIdentifier) return library;
  return nullptr;
}

std::optional<std::string> QMBundleBridge::getResourceWithBundle(const QMBundle& bundle,
                                                                 const std::string& name,
                                                                 const std::string& type) {
  return bundle.pathForResource(name, type);
}

void QMBundleBridge::setLanguage(const std::optional<std::string>& language) {
  Language& l = languageSetting();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.chosen = language;
}

// Compares only the beginning: "zh-TW" selects zh-Hans and "en-GB" selects en. For "fr" it returns
// false and the earlier choice stays.
bool QMBundleBridge::setHostLanguage(const std::string& language) {
  if (language.rfind("zh", 0) == 0) {
    setLanguage(std::string("zh-Hans"));
  } else if (language.rfind("en", 0) == 0) {
    setLanguage(std::string(kDefaultLanguage));
  } else {
    return false;
  }
  return true;
}

std::string QMBundleBridge::language() {
  {
    Language& l = languageSetting();
    std::lock_guard<std::mutex> lock(l.mutex);
    // Returns a copy made under the lock, so a concurrent setLanguage cannot change it in the
    // caller's hands.
    if (l.chosen) return *l.chosen;
  }
  return QLocale::system().language() == QLocale::Chinese ? "zh-Hans" : kDefaultLanguage;
}
