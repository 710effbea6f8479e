// The member list's action bar (mute all or call all): an icon, a title and
// a clickable area over the whole bar; its look follows the pointer and
// whether the action is available.
//
// REQUIRES: the main thread for everything.
#ifndef QMPARTICIPANTS_QMALLACTIONVIEW_H
#define QMPARTICIPANTS_QMALLACTIONVIEW_H

#include "qmparticipants/qmnamedimageview.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"

class QMAllActionView : public QMView {
 public:
  explicit QMAllActionView(QWidget* parent = nullptr);

  // The title's look and availability as loaded.
  void awakeFromNib();
  // A new hover area over the bounds, and the look for where the pointer is now.
  void updateTrackingAreas();
  void createTrackingArea();
  void mouseEntered() override;
  void mouseExited() override;
  // The owner's answer to a click.
  void pressed();

  NXFancyButton* actionButton() const { return actionButton_; }
  QMNamedImageView* imageView() const { return imageView_; }
  uikit::Label* actionLabel() const { return actionLabel_; }
  bool isMute() const { return isMute_; }
  void setIsMute(bool isMute) { isMute_ = isMute; }
  bool isActionEnabled() const { return isActionEnabled_; }
  void setIsActionEnabled(bool enabled) { isActionEnabled_ = enabled; }
  // The title's colour as last set.
  uikit::Color labelColor() const { return labelColor_; }
  void setLabelColor(uikit::Color color);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void unavailableLook();

  NXFancyButton* actionButton_;
  QMNamedImageView* imageView_;
  uikit::Label* actionLabel_;
  uikit::TrackingArea* area_ = nullptr;
  bool isMute_ = false;
  bool isActionEnabled_ = true;
  uikit::Color labelColor_;
};

#endif  // QMPARTICIPANTS_QMALLACTIONVIEW_H
