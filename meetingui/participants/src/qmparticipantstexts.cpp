#include "qmparticipants/qmparticipantstexts.h"

#include <QFile>

#include "qmsdk/qmbundlebridge.h"
#include "qmviews/qmviewtexts.h"

// Outside any namespace, as Qt's resource registration wants.
static void registerParticipantsResources() { Q_INIT_RESOURCE(qmparticipants_bundle); }

namespace {
constexpr const char* kParticipantsTable = "QMParticipants";
}  // namespace

std::shared_ptr<QMBundle> QMParticipantsBundle() {
  static const bool registered = [] {
    registerParticipantsResources();
    return true;
  }();
  (void)registered;
  // The views register theirs with their bundle.
  return QMViewsBundle();
}

std::string QMParticipantsText(const std::string& key) {
  const std::shared_ptr<QMBundle> bundle = QMParticipantsBundle();
  if (!bundle) return std::string();
  if (std::optional<std::string> text = bundle->textForKey(key, kParticipantsTable)) return *text;
  return QMViewsText(key);
}

QImage QMParticipantsImage(const std::string& name) {
  const std::shared_ptr<QMBundle> bundle = QMParticipantsBundle();
  return bundle ? bundle->imageForResource(name) : QImage();
}

std::string QMParticipantsImageData(const std::string& name, const std::string& type) {
  const std::shared_ptr<QMBundle> bundle = QMParticipantsBundle();
  if (!bundle) return std::string();
  const std::optional<std::string> path = bundle->pathForResource(name, type);
  if (!path) return std::string();
  QFile file(QString::fromStdString(*path));
  if (!file.open(QIODevice::ReadOnly)) return std::string();
  return file.readAll().toStdString();
}
