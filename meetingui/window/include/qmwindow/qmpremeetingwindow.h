// A preview window in which users see their own camera before a meeting,
// choose the camera and switch the beauty filter. No flow of the library
// opens it; a host that wants a preview makes and shows it.
//
// The controller opens a local stream of the media dictionary below from the
// shared device manager's current devices; the picture is attached once the
// stream reports state 0 (a real stream, not the stand-in of a failed one).
// The camera choice goes to the device manager (and through it to a running
// meeting); the preview stream is not made again, so its picture keeps
// coming from the camera it was opened with. The stream is closed and the
// picture detached when the view goes away (the window hides or closes), and
// opened again when it shows again.
//
// REQUIRES: the main thread for everything; the stream's report may come
// from elsewhere and hops to the main queue.
#ifndef QMWINDOW_QMPREMEETINGWINDOW_H
#define QMWINDOW_QMPREMEETINGWINDOW_H

#include <QComboBox>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "qmrtc/qmrtcmediastream.h"
#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "qmwindow/qmmaccontrolview.h"
#include "uikit/view_controller.h"
#include "uikit/window.h"

class QMFeedClient;
namespace qmrtc {
class QMRTCMediaVideoRenderView;
}

class QMPreMeetingView : public QMView {
 public:
  using RenderView = std::shared_ptr<qmrtc::QMRTCMediaVideoRenderView>;
  explicit QMPreMeetingView(QWidget* parent = nullptr);
  void setupView();
  void layoutContent();
  // The close circle's action: nothing (closing is the host's).
  void closeButtonPressed() {}

  QMMacControlView* controlView = nullptr;
  const RenderView& rendererView() const { return rendererView_; }
  QComboBox* cameraPopUpButton = nullptr;
  uikit::PushButton* beautyButton = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  RenderView rendererView_;
};

class QMPreMeetingViewController : public uikit::ViewController {
 public:
  static constexpr int kVideoWidth = 1280;
  static constexpr int kVideoHeight = 720;

  QMPreMeetingViewController();
  ~QMPreMeetingViewController() override;

  // The dictionary the stream is opened with, from the device manager now.
  static nlohmann::json mediaDictionary();

  void beautyButtonPressed();
  // The pop-up's selection; out of range or none: nothing.
  void cameraChanged(int index);

  QMPreMeetingView* preMeetingView() const { return preMeetingView_; }
  const std::shared_ptr<qmrtc::QMRTCMediaStream>& localMediaStream() const {
    return localMediaStream_;
  }
  const std::shared_ptr<QMFeedClient>& localClient() const { return localClient_; }
  bool isOpenBeauty() const { return isOpenBeauty_; }
  // The stream's report (any thread).
  void streamState(const std::shared_ptr<qmrtc::QMRTCMediaStream>& stream, int state);

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;
  void viewWillDisappear() override;

 private:
  struct StreamDelegate;
  void setupView();
  void createLocalStream();
  void showViewWithItem();
  void startPreview();
  void stopPreview();

  QMPreMeetingView* preMeetingView_ = nullptr;
  std::shared_ptr<StreamDelegate> delegate_;
  std::shared_ptr<qmrtc::QMRTCMediaStream> opening_;
  std::shared_ptr<qmrtc::QMRTCMediaStream> localMediaStream_;
  std::shared_ptr<QMFeedClient> localClient_;
  bool isOpenBeauty_ = false;
  QMLifetime lifetime_;
};

class QMUISDKPreMeetingWindow : public uikit::WindowController {
 public:
  QMUISDKPreMeetingWindow();
  ~QMUISDKPreMeetingWindow() override;
  QMPreMeetingViewController* preMeetingViewController() const { return controller_.get(); }

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;
  void windowDidLoad() override;

 private:
  std::unique_ptr<QMPreMeetingViewController> controller_;
};

#endif  // QMWINDOW_QMPREMEETINGWINDOW_H
