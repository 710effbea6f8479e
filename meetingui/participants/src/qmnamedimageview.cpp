#include "qmparticipants/qmnamedimageview.h"

#include "qmparticipants/qmparticipantstexts.h"
#include "uikit/view.h"

QMNamedImageView::QMNamedImageView(QWidget* parent) : uikit::ImageView(parent) {}

void QMNamedImageView::setImageNamed(const std::string& name) {
  if (name == imageName_ && !image().isNull()) return;
  imageName_ = name;
  // The picture's own repaint is asked for below, with the window's.
  const bool waits = repaintsWithWindow_ && isVisible() && updatesEnabled();
  if (waits) setAttribute(Qt::WA_UpdatesDisabled, true);
  const std::string gif = QMParticipantsImageData(name, "gif");
  if (gif.empty() || !setImageData(gif)) setImage(QMParticipantsImage(name));
  if (!waits) return;
  setAttribute(Qt::WA_UpdatesDisabled, false);
  uikit::updateWithWindow(this, rect());
}
