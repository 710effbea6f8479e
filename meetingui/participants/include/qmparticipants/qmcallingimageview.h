// The animated "calling" picture of a member's small video view while that
// member is being rung. It runs exactly while the view is visible: each
// animation ticks every 0.03 s on a serial queue of its own labelled
// "callImageThread" (the platform's clock), shows "calling_ani_<n>" for n
// 0 to 29 and round again (one cycle is 0.9 s), and sets each picture on the
// main queue; a missing frame keeps the picture shown.
//
// Hiding cancels the animation: it stops at its next tick, at most 0.03 s
// later, and a cancelled animation touches neither the counter nor the
// picture, so a stop followed at once by a start leaves the new one
// unaffected. Showing a visible view starts nothing new.
//
// REQUIRES: the main thread for everything.
#ifndef QMPARTICIPANTS_QMCALLINGIMAGEVIEW_H
#define QMPARTICIPANTS_QMCALLINGIMAGEVIEW_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "qmparticipants/qmnamedimageview.h"

class QMCallingImageView : public QMNamedImageView {
 public:
  static constexpr std::chrono::milliseconds kFrameInterval{30};
  static constexpr int kFrameCount = 30;
  static constexpr const char* kQueueLabel = "callImageThread";

  // Hidden, so stopped.
  explicit QMCallingImageView(QWidget* parent = nullptr);
  ~QMCallingImageView() override;

  // Applies the value, then stops (hidden) or starts (shown) the animation.
  void setVisible(bool visible) override;
  void startShow();
  void stopShow();

  bool isAnimating() const { return animation_ != nullptr; }
  // The label of the running animation's queue; empty when stopped.
  std::string animationQueueLabel() const;
  // Animations started since creation.
  uint64_t animationsStarted() const { return started_; }
  // Frames set on the main queue since creation.
  uint64_t framesShown() const { return shown_; }

 private:
  struct Animation;
  void showFrame(const std::string& name);

  std::shared_ptr<Animation> animation_;
  uint64_t started_ = 0;
  uint64_t shown_ = 0;
};

#endif  // QMPARTICIPANTS_QMCALLINGIMAGEVIEW_H
