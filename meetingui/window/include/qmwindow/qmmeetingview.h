// The base of the views that show one feed of the meeting: the main video
// view (QMMeetingBigView) and the small tiles (QMMeetingSmallView). The
// binding controllers keep both through this class: they set the feed and
// the name, switch between video and avatar, read the render view, refresh
// the network state and ask the render view's frame for a video size,
// without knowing the kind.
//
// The base paints its background colour (white without one) and redraws
// only when the colour changes. It creates none of the subviews: each
// subclass fills the slots it uses; the others stay null.
//
// REQUIRES: the main thread for everything.
#ifndef QMWINDOW_QMMEETINGVIEW_H
#define QMWINDOW_QMMEETINGVIEW_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "qmviews/qmroundviews.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"

class QMFeedClient;
namespace qmrtc {
class QMRTCMediaVideoRenderView;
}

class QMMeetingView : public QMBaseView {
 public:
  using Feed = std::shared_ptr<QMFeedClient>;
  using RenderView = std::shared_ptr<qmrtc::QMRTCMediaVideoRenderView>;

  // tracksMoves: the tracking area also reports pointer movement.
  explicit QMMeetingView(QWidget* parent = nullptr, bool tracksMoves = false);
  ~QMMeetingView() override;

  bool isBigView() const { return isBigView_; }
  void setIsBigView(bool big) { isBigView_ = big; }

  // Redraws only when color differs from the current one.
  void setBackgroundColor(const QMColor& color) { storeColor(backgroundColor_, color); }
  const QMColor& backgroundColor() const { return backgroundColor_; }

  virtual const Feed& client() const { return client_; }
  virtual void setClient(Feed client) { client_ = std::move(client); }
  // Nothing in the base.
  virtual void setName(const std::optional<std::string>& /*name*/) {}
  virtual void changeVideoAndImage(bool /*showVideo*/) {}
  // Both kinds answer these.
  virtual void checkNetStatus() = 0;
  // The render view's frame (origin at the bottom left) for a video size.
  virtual uikit::Rect layoutVideoRenderView(uikit::Size videoSize) = 0;

  // Reads where the pointer is and calls mouseEntered or mouseExited at
  // once.
  void createTrackingArea();

  // The slots. The render view is owned by this view (a child widget); the
  // shared handle is what the feeds play into and goes with the view.
  const RenderView& rendererView() const { return rendererView_; }
  NXRoundImageView* avatarImageView = nullptr;
  uikit::Label* nameLabel = nullptr;
  uikit::ImageView* unusualImageView = nullptr;
  uikit::Label* unusualLabel = nullptr;
  QMRoomBackView* avatarNameView = nullptr;
  QMRoomBackView* shareBackView = nullptr;
  uikit::ImageView* shareImageView = nullptr;
  uikit::Label* roomLabel = nullptr;
  uikit::Label* timerLabel = nullptr;
  uikit::ImageView* speakerStatusImageView = nullptr;
  uikit::ImageView* beautyStatusImageView = nullptr;
  uikit::ImageView* networkStatusImageView = nullptr;

  // Redraw requests so far, the draws done and the layouts those draws ran
  // (tests).
  int redrawCount() const { return redraws_; }
  int paintCount() const { return paints_; }
  int drawLayoutCount() const { return layouts_; }
  // Asks for a redraw that lays the subviews out again.
  void setNeedsDisplay() override;

 protected:
  // Fills the dirty rectangle with the background colour, white without one,
  // then lays out when the draw is the view's own: the first after a show,
  // or one setNeedsDisplay asked for (a resize lays out at once). A child's
  // repaint over the view draws it without moving the subviews.
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  virtual void layoutSubviews() {}
  // The network icon's picture and tool tip for a score.
  void showNetScore(int64_t netScore);
  // The beauty icon shows for the own feed only, when the meeting allows
  // the filter and the user is staff or the meeting not internal.
  static bool beautyShownFor(const QMFeedClient* feed);
  // Makes the render view as a child of this view.
  void createRendererView();
  // A plain label: no bezel, no background, not editable or selectable.
  uikit::Label* plainLabel(QWidget* parent, const std::string& font, double size,
                           const uikit::Color& color, const std::string& text = std::string());
  // Places child (frame from the bottom left of its parent) in the kit's
  // coordinates.
  static void place(QWidget* child, const uikit::Rect& frame);

  Feed client_;

 private:
  bool isBigView_ = false;
  QMColor backgroundColor_;
  RenderView rendererView_;
  int redraws_ = 0;
  int paints_ = 0;
  int layouts_ = 0;
  bool layoutPending_ = true;
};

#endif  // QMWINDOW_QMMEETINGVIEW_H
