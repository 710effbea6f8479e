// The part the settings window and the background window share: a blue
// header over a white page, and the local camera preview (a render view of
// the media framework in rightView) or, without video, the placeholder
// noVideoView with its round picture.
//
// The preview is attached to the publisher at most once per conference
// service (videoIsRender); a show for another service attaches it again.
// The attach is queued on the main queue and takes the render view held when
// it runs. "AudioVideoChangeNotification" for the local publisher's video
// switches between preview and placeholder.
//
// REQUIRES: the main thread, except the notification, which may come from
// any thread.
#ifndef QMVIEWS_QMPREVIEWWINDOW_H
#define QMVIEWS_QMPREVIEWWINDOW_H

#include <QPointer>
#include <memory>
#include <string>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmsdk/qmlifetime.h"
#include "qmviews/qmview.h"
#include "qmviews/qmviewshost.h"
#include "uikit/window.h"

class QMFeedClient;

// A file of the library's bundle as a file of the file system (the bundle
// lives in the program's resources): written once per process into a
// private folder. Nothing when the bundle has no such resource.
std::optional<std::string> QMViewsResourceFile(const std::string& name, const std::string& type);

class QMPreviewWindowController : public uikit::WindowController,
                                  public qmrtc::QMRTCMediaStreamDelegate {
 public:
  using ConferenceManager = std::shared_ptr<QMConferenceManagerProtocol>;
  using RenderView = std::shared_ptr<qmrtc::QMRTCMediaVideoRenderView>;

  ~QMPreviewWindowController() override;

  const ConferenceManager& conferenceManager() const { return conferenceManager_; }
  const std::shared_ptr<QMFeedClient>& publisher() const { return publisher_; }
  const RenderView& videoView() const { return videoView_; }
  bool videoIsRender() const { return videoIsRender_; }
  void setDelegate(QMViewsHost delegate) { delegate_ = std::move(delegate); }
  const QMViewsHost& delegate() const { return delegate_; }

  QMRoundView* headerView() const { return headerView_; }
  QMRoundView* mainView() const { return mainView_; }
  uikit::View* rightView() const { return rightView_; }
  QMView* noVideoView() const { return noVideoView_; }
  QMRoundView* noVideoRoundView() const { return noVideoRoundView_; }

  // The preview's part of showing: the placeholder or the preview, and the
  // attach when it is due.
  void showPreviewState();
  void startPreview();
  // The stream's states mean nothing to these windows.
  void rtcStream(qmrtc::QMRTCMediaStream&, int, const nlohmann::json&) override {}

 protected:
  QMPreviewWindowController(uikit::Size size, ConferenceManager conferenceManager,
                            QMViewsHost delegate);
  std::unique_ptr<uikit::Window> loadWindow() override;
  // Builds the header, the page and the preview area, styles them and makes
  // the render view; rightFrame is the preview's frame in the page.
  void buildPreviewPage(uikit::Rect rightFrame);
  // A new service re-arms the attach; the publisher is taken again.
  void takeConferenceManager(const ConferenceManager& manager);
  void audioVideoChangeStatus(const std::shared_ptr<QMFeedClient>& client, bool videoAction);
  void showPreview(bool show);
  // The preview with video (attached when due), else the placeholder.
  void showPreviewFor(bool videoOn);

  ConferenceManager conferenceManager_;
  std::shared_ptr<QMFeedClient> publisher_;
  QMViewsHost delegate_;
  bool videoIsRender_ = false;

 private:
  uikit::Size size_;
  RenderView videoView_;
  QMRoundView* headerView_ = nullptr;
  QMRoundView* mainView_ = nullptr;
  uikit::View* rightView_ = nullptr;
  QMView* noVideoView_ = nullptr;
  QMRoundView* noVideoRoundView_ = nullptr;
  QMLifetime lifetime_;
};

#endif  // QMVIEWS_QMPREVIEWWINDOW_H
