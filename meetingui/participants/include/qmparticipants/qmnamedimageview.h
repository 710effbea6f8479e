// An image view that shows a picture of the library's bundle by name and
// remembers the name, so the look can be read back as the design gives it.
// "<name>.gif" is played when the bundle has one (setAnimates decides);
// otherwise "<name>.png" shows still.
//
// REQUIRES: the main thread for everything.
#ifndef QMPARTICIPANTS_QMNAMEDIMAGEVIEW_H
#define QMPARTICIPANTS_QMNAMEDIMAGEVIEW_H

#include <string>

#include "uikit/image_view.h"

class QMNamedImageView : public uikit::ImageView {
 public:
  explicit QMNamedImageView(QWidget* parent = nullptr);
  // Loads the picture again only when the name changes.
  void setImageNamed(const std::string& name);
  const std::string& imageName() const { return imageName_; }
  // A new picture repaints with the window's next repaint (uikit's
  // updateWithWindow): a row's icon beside the meeting's video shares the
  // pass of its next frame.
  void setRepaintsWithWindow(bool with) { repaintsWithWindow_ = with; }

 private:
  std::string imageName_;
  bool repaintsWithWindow_ = false;
};

#endif  // QMPARTICIPANTS_QMNAMEDIMAGEVIEW_H
