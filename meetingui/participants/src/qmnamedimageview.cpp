#include "qmparticipants/qmnamedimageview.h"

#include "qmparticipants/qmparticipantstexts.h"

QMNamedImageView::QMNamedImageView(QWidget* parent) : uikit::ImageView(parent) {}

void QMNamedImageView::setImageNamed(const std::string& name) {
  if (name == imageName_ && !image().isNull()) return;
  imageName_ = name;
  const std::string gif = QMParticipantsImageData(name, "gif");
  if (!gif.empty() && setImageData(gif)) return;
  setImage(QMParticipantsImage(name));
}
