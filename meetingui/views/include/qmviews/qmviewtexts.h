// The views' texts and pictures from the library's bundle
// ("quenta.QenMeetingUISDK"): the views keep their texts in a table of their
// own ("QMViews"), so a key missing there is read from the bundle's default
// table; a key in neither reads as the empty text.
//
// Thread safety: any thread.
#ifndef QMVIEWS_QMVIEWTEXTS_H
#define QMVIEWS_QMVIEWTEXTS_H

#include <QImage>
#include <memory>
#include <string>

class QMBundle;

// The library's bundle, with the views' resources registered.
std::shared_ptr<QMBundle> QMViewsBundle();
std::string QMViewsText(const std::string& key);
// Null when the bundle has no such picture.
QImage QMViewsImage(const std::string& name);
// The interface counts as English when the text of "Language" is "english".
bool QMViewsIsEnglish();

// A translation used as a format with one text argument: "%@" and "%1$@"
// take the argument, "%%" is one "%". A placeholder for any later argument
// ("%2$@", a second "%@") has none and reads as the empty text; a format
// without placeholder is returned as it is.
std::string QMFormatWithArgument(const std::string& format, const std::string& argument);

#endif  // QMVIEWS_QMVIEWTEXTS_H
