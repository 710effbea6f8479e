#include "qmparticipants/qmcallingimageview.h"

#include <atomic>

#include "foundation/queue.h"
#include "foundation/timer.h"
#include "qmparticipants/qmparticipantstexts.h"

struct QMCallingImageView::Animation {
  std::shared_ptr<foundation::Queue> queue;
  std::atomic<bool> cancelled{false};
  // Only the animation's queue advances it.
  int num = 0;
  // Main thread only: the view, cleared when it goes.
  QMCallingImageView* view = nullptr;
};

QMCallingImageView::QMCallingImageView(QWidget* parent) : QMNamedImageView(parent) { hide(); }

QMCallingImageView::~QMCallingImageView() {
  if (animation_) animation_->view = nullptr;
  stopShow();
}

void QMCallingImageView::setVisible(bool visible) {
  QMNamedImageView::setVisible(visible);
  if (visible)
    startShow();
  else
    stopShow();
}

std::string QMCallingImageView::animationQueueLabel() const {
  return animation_ ? animation_->queue->label() : std::string();
}

void QMCallingImageView::startShow() {
  if (animation_) return;
  auto animation = std::make_shared<Animation>();
  animation->queue = foundation::Queue::makeSerial(kQueueLabel);
  animation->view = this;
  animation_ = animation;
  ++started_;
  // The timer keeps itself, and through its block the animation and its
  // queue, until the animation's own tick invalidates it.
  foundation::Timer::schedule(*animation->queue, kFrameInterval, true,
                              [animation](foundation::Timer& timer) {
                                if (animation->cancelled.load()) {
                                  timer.invalidate();
                                  return;
                                }
                                const std::string name =
                                    "calling_ani_" + std::to_string(animation->num);
                                animation->num = animation->num < kFrameCount - 1
                                                     ? animation->num + 1
                                                     : 0;
                                foundation::Queue::main().async([animation, name] {
                                  if (animation->cancelled.load() || animation->view == nullptr)
                                    return;
                                  animation->view->showFrame(name);
                                });
                              },
                              kQueueLabel);
}

void QMCallingImageView::stopShow() {
  if (!animation_) return;
  animation_->cancelled.store(true);
  animation_->view = nullptr;
  animation_.reset();
}

void QMCallingImageView::showFrame(const std::string& name) {
  ++shown_;
  if (QMParticipantsImage(name).isNull()) return;
  setImageNamed(name);
}
