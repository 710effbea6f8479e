// The library's own texts by key, as its resource bundle
// ("quenta.QenMeetingUISDK") holds them. The bundle installs its lookup when
// it loads; until then, and for a key without text, every key reads as the
// empty text.
//
// Thread safety: any thread; a lookup is called outside the library's locks
// and must not install another.
#ifndef QMSDK_QMBUNDLETEXT_H
#define QMSDK_QMBUNDLETEXT_H

#include <functional>
#include <string>

using QMBundleTextLookup = std::function<std::string(const std::string& key)>;

// Installs lookup (an empty one removes it); returns the previous one.
QMBundleTextLookup QMSetBundleTextLookup(QMBundleTextLookup lookup);
std::string QMBundleText(const std::string& key);

#endif  // QMSDK_QMBUNDLETEXT_H
