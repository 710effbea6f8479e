#include <QImage>
#include <string>

#include "qmparticipants/qmparticipantstexts.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmwindowviews_internal.h"

// Outside any namespace, as Qt's resource registration wants.
static void registerWindowResources() { Q_INIT_RESOURCE(qmwindow_bundle); }

QImage QMWindowImage(const std::string& name) {
  static const bool registered = [] {
    registerWindowResources();
    return true;
  }();
  (void)registered;
  // The window shows the member pane's pictures too; its bundle call
  // registers them and the views' with the library's one bundle.
  const std::shared_ptr<QMBundle> bundle = QMParticipantsBundle();
  return bundle ? bundle->imageForResource(name) : QImage();
}
