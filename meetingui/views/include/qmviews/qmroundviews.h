// The circular picture, the circular name badge and the popover's colour
// views.
//
// REQUIRES: the main thread for everything.
#ifndef QMVIEWS_QMROUNDVIEWS_H
#define QMVIEWS_QMROUNDVIEWS_H

#include <optional>
#include <string>

#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"

// With a picture: the picture drawn into the bounds, clipped to the circle.
// Without: the circle's border ("#FFFFFF" at 0.4) when it is on.
class NXRoundImageView : public uikit::ImageView {
 public:
  explicit NXRoundImageView(QWidget* parent = nullptr);
  void showBorderWithWidth(double width);
  bool isBorderShown() const { return borderShown_; }
  double borderWidth() const { return borderWidth_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The backing drawn without a picture: circle and border.
  void applyLayer();
  bool borderShown_ = false;
  double borderWidth_ = 0;
};

// A name's short form on a filled circle ("#1F3858" at 0.6), in white
// PingFangSC-Regular 10: up to 2 characters whole; a longer Latin name
// (letters, digits, blanks and ",().-") whole up to 8 characters, else its
// first 9; any other of 3 or more its first 3. Plain text, never markup.
class QMNameAvatorView : public QMBaseView {
 public:
  explicit QMNameAvatorView(QWidget* parent = nullptr);

  // Nothing shows the empty text.
  void setAvatorName(const std::optional<std::string>& name);
  // The badge text a name gets.
  static std::string avatorText(const std::optional<std::string>& name);

  uikit::Label* name() const { return name_; }
  void setBackgroundColor(const QMColor& color) { storeColor(backgroundColor_, color); }
  const QMColor& backgroundColor() const { return backgroundColor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The text's frame is given from the badge's bottom left.
  void resizeEvent(QResizeEvent* event) override;

 private:
  uikit::Label* name_;
  QMColor backgroundColor_;
};

// Fills its bounds with its colour, white without one: QMView's drawing.
class QMPopoverBackgroundView : public QMView {
 public:
  using QMView::QMView;
};

// The root view of a coloured popover: when it comes into a popover it puts
// a QMPopoverBackgroundView of its colour behind everything in the
// popover's frame view, filling it and following its size, so the whole
// popover, its arrow included, shows that colour. One background view per
// frame view, however often the popover shows.
class QMPopoverRootView : public QMBaseView {
 public:
  explicit QMPopoverRootView(QWidget* parent = nullptr);
  void setBackgroundColor(const QMColor& color) { backgroundColor_ = color; }
  const QMColor& backgroundColor() const { return backgroundColor_; }
  // The background view this root view put into its popover, or null.
  QMPopoverBackgroundView* backgroundView() const { return background_; }

  void viewDidMoveToWindow();

 protected:
  bool event(QEvent* event) override;

 private:
  QMColor backgroundColor_;
  QPointer<QWidget> frame_;
  QPointer<QMPopoverBackgroundView> background_;
};

#endif  // QMVIEWS_QMROUNDVIEWS_H
