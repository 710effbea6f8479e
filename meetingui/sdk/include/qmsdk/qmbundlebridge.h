// Resource bundles: the library's own ("quenta.QenMeetingUISDK", compiled
// into the library as Qt resources: string tables in English and Chinese and
// its pictures) and bundles in folders of the program's data.
//
// A bundle is a folder of "<name>.<type>" files, with "images/" for
// pictures and "<language>.lproj/<table>.json" string tables (a JSON object
// of texts by key). Texts come from the table of the language in use ("en"
// or "zh-Hans": the system's, or setLanguage's), else from the English one.
// The library's bundle installs its texts as the library's text lookup
// (qmsdk/qmbundletext.h) when it is first obtained.
//
// Thread safety: any thread; a bundle does not change once loaded.
#ifndef QMSDK_QMBUNDLEBRIDGE_H
#define QMSDK_QMBUNDLEBRIDGE_H

#include <QImage>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

class QMBundle {
 public:
  // A bundle over the folder at path (a Qt resource path such as
  // ":/name" too); its identifier names it.
  QMBundle(std::string identifier, std::string path);

  const std::string& bundleIdentifier() const { return identifier_; }
  const std::string& resourcePath() const { return path_; }

  // The text of key in table ("" or nothing: "Localizable"); value when the
  // tables hold none.
  std::string localizedStringForKey(const std::string& key, const std::string& value,
                                    const std::string& table = std::string()) const;
  // The same, nothing when the tables hold none.
  std::optional<std::string> textForKey(const std::string& key,
                                        const std::string& table = std::string()) const;
  // The picture "<name>.png" (or name as given, with its extension); null
  // when there is none. Read once per language and kept: a bundle's files
  // do not change while the program runs. Any thread.
  QImage imageForResource(const std::string& name) const;
  // The path of "<name>.<type>" in the bundle, its images/ or the language
  // folder in use; nothing when there is none.
  std::optional<std::string> pathForResource(const std::string& name,
                                             const std::string& type) const;

 private:
  using Table = std::map<std::string, std::string>;
  // The table of one language, read once.
  const Table& table(const std::string& language, const std::string& name) const;
  QImage loadImage(const std::string& name) const;

  const std::string identifier_;
  const std::string path_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::unique_ptr<const Table>> tables_;  // by "<language>/<table>"
  mutable std::map<std::string, QImage> images_;                        // by "<language>/<name>"
  mutable std::map<std::string, std::optional<std::string>> paths_;    // by "<language>/<file>"
  // by "<language>/<table>/<key>"
  mutable std::unordered_map<std::string, std::optional<std::string>> texts_;
};

class QMBundleBridge {
 public:
  static constexpr const char* kLibraryBundleIdentifier = "quenta.QenMeetingUISDK";

  // The bundle in the folder name under the program's data root; nothing
  // when there is no such folder.
  static std::shared_ptr<QMBundle> getQMBundleWithName(const std::string& name);
  // The loaded bundle with that identifier: the library's own; nothing for
  // any other.
  static std::shared_ptr<QMBundle> getQMBundleWithIdentifier(const std::string& identifier);
  static std::optional<std::string> getResourceWithBundle(const QMBundle& bundle,
                                                          const std::string& name,
                                                          const std::string& type);

  // The language of the texts: "en" or "zh-Hans"; nothing follows the
  // system's language (Chinese: "zh-Hans", else "en").
  static void setLanguage(const std::optional<std::string>& language);
  static std::string language();
  // A host's interface language: "zh..." is "zh-Hans", "en..." is "en";
  // false, and nothing changes, for any other.
  static bool setHostLanguage(const std::string& language);

  QMBundleBridge() = delete;
};

#endif  // QMSDK_QMBUNDLEBRIDGE_H
