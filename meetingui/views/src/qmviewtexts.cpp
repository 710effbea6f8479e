/*
 * Finds the views' texts and images in the library bundle and fills one argument into a text.
 * Lookups go through the bundle getter, whose first call registers the Qt resources before it asks
 * for the bundle.
 */
#include "qmviews/qmviewtexts.h"

#include "qmsdk/qmbundlebridge.h"

// Outside any namespace, as Qt's resource registration wants.
static void registerViewsResources() { Q_INIT_RESOURCE(qmviews_bundle); }

namespace {
constexpr const char* kViewsTable = "QMViews";
}  // namespace

std::shared_ptr<QMBundle> QMViewsBundle() {
  static const bool registered = [] {
    registerViewsResources();
    return true;
  }();
  (void)registered;
  return QMBundleBridge::getQMBundleWithIdentifier(QMBundleBridge::kLibraryBundleIdentifier);
}

std::string QMViewsText(const std::string& key) {
  const std::shared_ptr<QMBundle> bundle = QMViewsBundle();
  if (!bundle) return std::string();
  // The views' own table comes first; the bundle's general lookup serves just the keys that table
  // lacks.
  if (std::optional<std::string> text = bundle->textForKey(key, kViewsTable)) return *text;
  return bundle->localizedStringForKey(key, "");
}

QImage QMViewsImage(const std::string& name) {
  const std::shared_ptr<QMBundle> bundle = QMViewsBundle();
  return bundle ? bundle->imageForResource(name) : QImage();
}

bool QMViewsIsEnglish() { return QMViewsText("Language") == "english"; }

// With "Bo", "%@ of %2$@, %1$@ 5%%" gives "Bo of , Bo 5%". A second "%@" adds nothing, as there is
// one argument.
std::string QMFormatWithArgument(const std::string& format, const std::string& argument) {
  std::string out;
  out.reserve(format.size() + argument.size());
  bool sequentialUsed = false;
  for (size_t i = 0; i < format.size(); ++i) {
    // A "%" at the very end has no partner and is copied as it is.
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    const char next = format[i + 1];
    if (next == '%') {
      out += '%';
      ++i;
    } else if (next == '@') {
      if (!sequentialUsed) out += argument;
      sequentialUsed = true;
      ++i;
    } else {
      // "%<n>$@": the argument for 1, nothing for any other position.
      size_t j = i + 1;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j;
      if (j > i + 1 && j + 1 < format.size() && format[j] == '$' && format[j + 1] == '@') {
        if (format.compare(i + 1, j - i - 1, "1") == 0) out += argument;
        // Stops on the "@"; the loop's own step then moves past it.
        i = j + 1;
      } else {
        out += format[i];
      }
    }
  }
  return out;
}
