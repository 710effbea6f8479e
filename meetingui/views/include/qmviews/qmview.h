// The meeting windows' flat and rounded backgrounds: plain, with hover and
// press colours, a bordered box that reports entry and exit, and the
// room, search and dialog backings.
//
// A missing colour (nothing) draws white unless said otherwise. Every
// setBackgroundColor stores the colour and asks for a redraw
// (setNeedsDisplay) only when the colour differs from the current one.
// The hover views follow the pointer with a kit tracking area, which also
// refreshes their look when they move or resize under a still pointer.
//
// REQUIRES: the main thread for everything.
#ifndef QMVIEWS_QMVIEW_H
#define QMVIEWS_QMVIEW_H

#include <functional>
#include <optional>

#include "uikit/geometry.h"
#include "uikit/tracking.h"
#include "uikit/view.h"

using QMColor = std::optional<uikit::Color>;
using QMHandler = std::function<void()>;

// The shared part of the meeting views: the redraw request, the pointer's
// entry and exit (nothing here; for subclasses), and the tracking area.
class QMBaseView : public uikit::View {
 public:
  explicit QMBaseView(QWidget* parent = nullptr, bool tracksPointer = false,
                      bool tracksMoves = false);

  // Called by the tracking area, and by anyone who wants the look of a
  // pointer inside or outside.
  virtual void mouseEntered() {}
  virtual void mouseExited() {}
  // Null for a view that does not track the pointer.
  uikit::TrackingArea* trackingArea() const { return tracking_; }

 protected:
  // Asks for the view to be drawn again.
  virtual void setNeedsDisplay() { update(); }
  // Stores value in field; redraws when it changed.
  void storeColor(QMColor& field, const QMColor& value);

 private:
  uikit::TrackingArea* tracking_ = nullptr;
};

class QMView : public QMBaseView {
 public:
  explicit QMView(QWidget* parent = nullptr);
  void setBackgroundColor(const QMColor& color) { storeColor(backgroundColor_, color); }
  const QMColor& backgroundColor() const { return backgroundColor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QMColor backgroundColor_;
};

class QMRoundView : public QMBaseView {
 public:
  explicit QMRoundView(QWidget* parent = nullptr);

  // Background (nothing: white), remembered as the colour an exit restores;
  // hover colour (nothing: the background); radius.
  void setBackgroundColor(const QMColor& background, const QMColor& hover, double radius);
  // The same, and the pressed colour.
  void setBackgroundColor(const QMColor& background, const QMColor& hover, const QMColor& click,
                          double radius);
  void setBackgroundColor(const QMColor& color) { storeColor(backgroundColor_, color); }
  // Shows the pressed colour, when one is set.
  void mouseClick();

  const QMColor& backgroundColor() const { return backgroundColor_; }
  const QMColor& hoverColor() const { return hoverColor_; }
  const QMColor& downColor() const { return downColor_; }
  void setHoverColor(const QMColor& color) { hoverColor_ = color; }
  void setDownColor(const QMColor& color) { downColor_ = color; }
  double radius() const { return radius_; }
  void setRadius(double radius);

  void mouseEntered() override;
  void mouseExited() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The press shows the pressed colour and goes no further.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QMColor backgroundColor_;
  QMColor hoverColor_;
  QMColor downColor_;
  QMColor restoreColor_;
  double radius_ = 0;
};

class QMRoundBox : public QMBaseView {
 public:
  explicit QMRoundBox(QWidget* parent = nullptr);

  // Drawn with the four at the next redraw. A missing line colour strokes
  // the border in the fill colour; a width of 0 strokes it 2.0 wide.
  void setLineColor(const QMColor& lineColor, double lineWidth, const QMColor& backgroundColor,
                    double radius);
  const QMColor& lineColor() const { return lineColor_; }
  const QMColor& backgroundColor() const { return backgroundColor_; }
  double lineWidth() const { return lineWidth_; }
  double radius() const { return radius_; }
  // The width the border is stroked with.
  double strokeWidth() const { return lineWidth_ == 0 ? 2.0 : lineWidth_; }

  void setMouseEnterHandler(QMHandler handler) { mouseEnterHandler_ = std::move(handler); }
  void setMouseExitHandler(QMHandler handler) { mouseExitHandler_ = std::move(handler); }
  void mouseEntered() override;
  void mouseExited() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QMColor lineColor_;
  QMColor backgroundColor_;
  double radius_ = 0;
  double lineWidth_ = 0;
  QMHandler mouseEnterHandler_;
  QMHandler mouseExitHandler_;
};

// The rounded, filled backing of the room rows.
class QMRoomBackView : public QMBaseView {
 public:
  explicit QMRoomBackView(QWidget* parent = nullptr);
  // Nothing means white.
  void setBackgroundColor(const QMColor& color, double radius);
  void setBackgroundColor(const QMColor& color) { storeColor(backgroundColor_, color); }
  const QMColor& backgroundColor() const { return backgroundColor_; }
  double radius() const { return radius_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QMColor backgroundColor_;
  double radius_ = 0;
};

// A class of its own that the interface files name; it draws as
// QMRoomBackView.
class QMRoonBackView : public QMRoomBackView {
 public:
  using QMRoomBackView::QMRoomBackView;
};

// White, rounded by 5.
class QMSearchBackView : public QMBaseView {
 public:
  using QMBaseView::QMBaseView;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The frame's rectangle (its origin and size taken in the view's own
// coordinates) cleared, then filled rounded by 5 in red.
class QMDialogView : public QMBaseView {
 public:
  using QMBaseView::QMBaseView;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

#endif  // QMVIEWS_QMVIEW_H
