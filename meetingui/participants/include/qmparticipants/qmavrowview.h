// The table row base of the member row, the directory-search row and the
// call-room row: a fill colour, a hover area that keeps the subclass's
// mouseEntered and mouseExited in step with the pointer (also when the row
// is hidden, shown, or moved into or out of a window), and a calling
// animation on two image views.
//
// The two animations share one timer and one frame counter: starting one
// stops the other. The timer ticks every 0.5 s on the main queue, on the
// platform's clock, and shows "meeting_calling_<n>" with n running 1, 2, 3,
// 0, 1 ...
//
// REQUIRES: the main thread for everything.
#ifndef QMPARTICIPANTS_QMAVROWVIEW_H
#define QMPARTICIPANTS_QMAVROWVIEW_H

#include <cstdint>
#include <memory>

#include "qmparticipants/qmnamedimageview.h"
#include "qmviews/qmview.h"
#include "uikit/tracking.h"
#include "uikit/view.h"

class QMTimer;

class QMAVRowView : public uikit::View {
 public:
  static constexpr double kCallingFrameInterval = 0.5;

  explicit QMAVRowView(QWidget* parent = nullptr);
  ~QMAVRowView() override;

  // Hides both calling image views. A subclass that takes its place calls
  // it itself when it wants the same.
  virtual void awakeFromNib();

  // The looks with the pointer inside and outside; nothing here.
  virtual void mouseEntered() {}
  virtual void mouseExited() {}

  // NO without a window or while hidden; else whether the pointer lies in
  // the row's visible part.
  bool mouseInView() const;
  // Brings the look in step with the pointer and replaces the hover area by
  // one over the current bounds.
  void updateTrackingAreas();
  void createTrackingArea();
  uikit::TrackingArea* trackingArea() const { return trackingArea_; }

  // Nothing draws white; a redraw only when the colour changes.
  void setBackgroundColor(const QMColor& color);
  const QMColor& backgroundColor() const { return backgroundColor_; }

  void startCallingProgress();
  void startCallingMobileProgress();
  void animateCallingImage();
  void animateCallingMobileImage();
  void endCallingProgress();
  void endCallingMobileProgress();
  bool isCallingAnimationRunning() const;

  QMNamedImageView* callingProgress() const { return callingProgress_; }
  QMNamedImageView* callingMobileProgress() const { return callingMobileProgress_; }
  int32_t callingProgressValue() const { return callingProgressValue_; }

 protected:
  virtual void viewDidHide();
  virtual void viewDidUnhide();
  virtual void viewDidMoveToWindow();
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void startAnimation(QMNamedImageView* view);
  void animate(QMNamedImageView* view);
  void endAnimation(QMNamedImageView* view);
  void updateOpaque();

  uikit::TrackingArea* trackingArea_ = nullptr;
  QMColor backgroundColor_;
  QMNamedImageView* callingProgress_;
  QMNamedImageView* callingMobileProgress_;
  std::unique_ptr<QMTimer> repeatingTimer_;
  int32_t callingProgressValue_ = 0;
};

#endif  // QMPARTICIPANTS_QMAVROWVIEW_H
