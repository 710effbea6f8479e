// The screen that covers the meeting window while a meeting is entered and
// again while the room is refreshed: the background picture, the window
// circles, block 1 (the big indicator and text), block 2 (entering the
// room), block 3 (title and attendance) and the banner of what is muted on
// entry ("AudioAndVideo", "AudioOnly", "VideoOnly"; any other mode leaves
// the banner as it is).
//
// Passive: the layout view controller writes into the subviews and sets
// defaultSettingMode, then lays out (layoutContent). The close circle logs
// "loading-close-button" and closes the application through the host
// utilities' notice.
//
// REQUIRES: the main thread for everything.
#ifndef QMWINDOW_QMLOADINGVIEW_H
#define QMWINDOW_QMLOADINGVIEW_H

#include <cstddef>
#include <optional>
#include <string>

#include "qmviews/qmview.h"
#include "qmwindow/qmmaccontrolview.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"

class QMLoadingView : public QMView {
 public:
  explicit QMLoadingView(QWidget* parent = nullptr);
  void setupView();
  // Recomputes every frame (the design's, from the bottom left).
  void layoutContent();
  // The refresh state: block 1 with "REFRESH_MEETING_TIPS", blocks 2 and 3
  // hidden.
  void hiddenMeetingInfoView();
  void closeButtonPressed();

  std::optional<std::string> defaultSettingMode;

  // One banner per mode: its elements' frames in English and otherwise.
  struct BannerRow {
    const char* mode;
    bool mic, camera;
    const char* labelKey;
    int widthEnglish, widthOther;
    int xWidthEnglish, xWidthOther;  // x = (W - this) / 2
    int height;
    uikit::Rect micFrame, cameraFrame;
    uikit::Rect labelEnglish, labelOther;
  };
  static constexpr size_t kBannerRowCount = 3;
  static const BannerRow kBannerRows[kBannerRowCount];
  // The row of a mode; null for any other.
  static const BannerRow* bannerRowFor(const std::optional<std::string>& mode);

  QMMacControlView* controlView = nullptr;
  uikit::ImageView* backView = nullptr;
  uikit::View* loadingView1 = nullptr;
  uikit::ImageView* infoBigIcon = nullptr;
  uikit::Label* loadingBigLabel = nullptr;
  uikit::View* loadingView2 = nullptr;
  uikit::ImageView* infoSmallIcon = nullptr;
  uikit::Label* loadingSmallLabel = nullptr;
  uikit::View* loadingView3 = nullptr;
  uikit::Label* meetingTitleLabel = nullptr;
  // Filled by the controller; the layout gives it no frame.
  uikit::Label* timePasswordLabel = nullptr;
  uikit::Label* noPersonLabel = nullptr;
  uikit::View* avatorView = nullptr;
  uikit::Label* personCountLabel = nullptr;
  uikit::ImageView* micImageView = nullptr;
  uikit::ImageView* cameraImageView = nullptr;
  QMRoundView* defautlSettingView = nullptr;
  uikit::Label* micSettingLabel = nullptr;
  uikit::Label* cameraSettingLabel = nullptr;
  uikit::Label* micAndCameraSettingLabel = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool laying_ = false;
};

#endif  // QMWINDOW_QMLOADINGVIEW_H
