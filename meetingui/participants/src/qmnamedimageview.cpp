#include "qmparticipants/qmnamedimageview.h"

#include <map>

#include "qmparticipants/qmparticipantstexts.h"
#include "qmsdk/qmbundlebridge.h"

namespace {

// A row's pictures flip with every pushed mute; looking for a "<name>.gif"
// that is not there costs a few file look-ups each time, so what the bundle
// holds under a name is read once per language (main thread only).
const std::string& gifData(const std::string& name) {
  static std::map<std::string, std::string> known;
  const std::string key = QMBundleBridge::language() + "/" + name;
  auto it = known.find(key);
  if (it == known.end()) it = known.emplace(key, QMParticipantsImageData(name, "gif")).first;
  return it->second;
}

}  // namespace

QMNamedImageView::QMNamedImageView(QWidget* parent) : uikit::ImageView(parent) {}

void QMNamedImageView::setImageNamed(const std::string& name) {
  if (name == imageName_ && !image().isNull()) return;
  imageName_ = name;
  const std::string& gif = gifData(name);
  if (!gif.empty() && setImageData(gif)) return;
  setImage(QMParticipantsImage(name));
}
