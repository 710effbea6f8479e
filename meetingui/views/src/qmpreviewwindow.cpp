/*
 * Supplies bundle resources as real files and runs a window page that previews the publisher's
 * video. takeConferenceManager picks the publisher, buildPreviewPage lays out the video area and a
 * placeholder over the same frame, and showPreviewFor switches between them. Video changes arrive
 * as notifications, are moved to the main thread and lead to the same switch. videoIsRender_
 * records that the render view has been attached, so this is done once until the manager changes.
 */
#include "qmviews/qmpreviewwindow.h"

#include <QFile>
#include <QTemporaryDir>
#include <mutex>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmutility.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews_internal.h"

std::optional<std::string> QMViewsResourceFile(const std::string& name, const std::string& type) {
  static std::mutex mu;
  static QTemporaryDir* folder = nullptr;
  const std::shared_ptr<QMBundle> bundle = QMViewsBundle();
  if (!bundle) return std::nullopt;
  const std::optional<std::string> inBundle = bundle->pathForResource(name, type);
  if (!inBundle) {
    QMLogWarn(qmviews::kModule, "the bundle has no %s.%s", name.c_str(), type.c_str());
    return std::nullopt;
  }
  // A path starting with ":/" is a Qt resource, readable through Qt but not a file on disk, so it
  // is copied out; another path is returned as it is.
  if (inBundle->rfind(":/", 0) != 0) return inBundle;
  // Covers the folder's creation and the copy, so a second thread asking for the same file waits
  // until it is complete.
  std::lock_guard<std::mutex> lock(mu);
  if (!folder) folder = new QTemporaryDir();  // kept for the process; removed at its end
  if (!folder->isValid()) {
    QMLogWarn(qmviews::kModule, "no private folder for the bundle's files");
    return std::nullopt;
  }
  const QString target = folder->filePath(QString::fromStdString(name + "." + type));
  // QFile::copy refuses to overwrite, so a copy made earlier is looked for first and reused.
  if (!QFile::exists(target) && !QFile::copy(QString::fromStdString(*inBundle), target)) {
    QMLogWarn(qmviews::kModule, "could not write %s.%s", name.c_str(), type.c_str());
    return std::nullopt;
  }
  return target.toStdString();
}

QMPreviewWindowController::QMPreviewWindowController(uikit::Size size,
                                                     ConferenceManager conferenceManager,
                                                     QMViewsHost delegate)
    : conferenceManager_(std::move(conferenceManager)),
      delegate_(std::move(delegate)),
      size_(size) {
  qmnotify::observe<qmnotify::AudioVideoChangeNotification>(
      this, [this, life = lifetime_.handle()](const qmnotify::MemberMediaPayload& p) {
        if (!p.videoAction) return;
        std::shared_ptr<QMFeedClient> client = p.client;
        if (!client) return;
        QMQueueOnMain(life, [this, client] { audioVideoChangeStatus(client, true); });
      });
}

QMPreviewWindowController::~QMPreviewWindowController() {
  // New notifications are stopped first, then the blocks already queued under lifetime_, which use
  // a bare this.
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  lifetime_.end();
  // The render view goes with its window; the shared handle must not
  // delete it again.
  videoView_.reset();
}

std::unique_ptr<uikit::Window> QMPreviewWindowController::loadWindow() {
  auto window = std::make_unique<uikit::Window>(size_);
  // A settings window, not a modal one.
  window->setClosesOnEscape(true);
  return window;
}

void QMPreviewWindowController::buildPreviewPage(uikit::Rect rightFrame) {
  uikit::Window* win = window();
  const int w = size_.width;
  headerView_ = new QMRoundView(win);
  headerView_->setGeometry(0, 0, w, 44);
  headerView_->setBackgroundColor(qmviews::hex("#177EE6", 1), qmviews::hex("#177EE6", 1), 0);
  mainView_ = new QMRoundView(win);
  mainView_->setGeometry(0, 44, w, size_.height - 44);
  mainView_->setBackgroundColor(uikit::Color::white(), uikit::Color::white(), 3);
  rightView_ = new uikit::View(mainView_);
  uikit::setFrame(rightView_, rightFrame);
  noVideoView_ = new QMView(mainView_);
  uikit::setFrame(noVideoView_, rightFrame);
  noVideoView_->setBackgroundColor(qmviews::hex("#9FCAFA", 1));
  noVideoRoundView_ = new QMRoundView(noVideoView_);
  // The circle is at most 180 across and leaves at least 10 on either side of the shorter
  // dimension: a 320 by 180 frame gives d = 160, placed at (80, 10).
  const int d = std::min(180, std::min(rightFrame.width, rightFrame.height) - 20);
  noVideoRoundView_->setGeometry((rightFrame.width - d) / 2, (rightFrame.height - d) / 2, d, d);
  const uikit::Color round = uikit::Color::rgb255(69, 152, 234, 1);
  noVideoRoundView_->setBackgroundColor(round, round, d / 2.0);
  // Made at the size of rightView, as the page's first build gives it.
  auto* raw = new qmrtc::QMRTCMediaVideoRenderView(rightView_);
  raw->setGeometry(0, 0, rightFrame.width, rightFrame.height);
  raw->setObjectName("previewVideo");
  // Both rightView_ and the shared handle can delete the render view. The QPointer turns null when
  // the widget goes with its parent, and the handle's deleter then does nothing.
  QPointer<qmrtc::QMRTCMediaVideoRenderView> guard(raw);
  videoView_ = RenderView(raw, [guard](qmrtc::QMRTCMediaVideoRenderView*) { delete guard.data(); });
}

void QMPreviewWindowController::takeConferenceManager(const ConferenceManager& manager) {
  if (manager != conferenceManager_) {
    // Clearing the flag lets the renderer be added to the new manager's publisher; passing the
    // same manager again keeps the flag, so it isn't added twice.
    videoIsRender_ = false;
    conferenceManager_ = manager;
  }
  publisher_ = conferenceManager_ ? conferenceManager_->publisher() : nullptr;
}

void QMPreviewWindowController::showPreview(bool show) {
  if (!noVideoView_) return;
  noVideoView_->setHidden(show);
  rightView_->setHidden(!show);
}

void QMPreviewWindowController::showPreviewState() {
  showPreviewFor(publisher_ && publisher_->videoEnabled());
}

void QMPreviewWindowController::showPreviewFor(bool videoOn) {
  showPreview(videoOn);
  // Without RTC media the flag stays false, so a later call tries again. It is set before the
  // block is queued, so a second call in between doesn't queue another.
  if (videoOn && !videoIsRender_ && publisher_ && publisher_->hasRTCMedia()) {
    videoIsRender_ = true;
    startPreview();
  }
}

void QMPreviewWindowController::startPreview() {
  QMQueueOnMain(lifetime_, [this] {
    // Checked again, as the publisher may have been replaced or cleared since the block was
    // queued.
    if (!publisher_) return;
    publisher_->addRenderer(videoView_);
  });
}

void QMPreviewWindowController::audioVideoChangeStatus(const std::shared_ptr<QMFeedClient>& client,
                                                       bool videoAction) {
  if (!videoAction || !client || !client->isPublisher) return;
  showPreviewFor(client->videoEnabled());
}
