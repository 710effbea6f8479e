/*
 * Shows the local camera in a small window before a meeting starts. The window loads lazily and
 * takes the controller's view as its content; once that view is loaded, the controller wires its
 * controls and opens a media stream from the devices chosen in the shared device manager. The
 * stream reports back through a delegate, on the main queue, and a ready one is handed to a feed
 * client, which then gets the view's renderer. Hiding the view closes the stream, and showing it
 * again opens a new one, while the feed client and the beauty choice last as long as the
 * controller.
 */
#include "qmwindow/qmpremeetingwindow.h"

#include <QPushButton>

#include "foundation/queue.h"
#include "qmconference/qmdevicemanager.h"
#include "qmconference/qmfeedclient.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmsdk/qmsdklogging.h"
#include "qmwindowviews_internal.h"

using qmwindow::place;

namespace {
constexpr const char* kPreviewTag = "QMPreMeetingViewController";
}  // namespace

QMPreMeetingView::QMPreMeetingView(QWidget* parent) : QMView(parent) {}

void QMPreMeetingView::setupView() {
  // Made first because Qt stacks later siblings higher: the renderer fills the whole view, and the
  // controls must lie above it.
  rendererView_ = qmwindow::makeRenderView(this);
  controlView = new QMMacControlView(this);
  controlView->setupView();
  QObject::connect(controlView->closeButton, &QPushButton::clicked, this,
                   [this] { closeButtonPressed(); });
  controlView->greyMaxView();
  cameraPopUpButton = new QComboBox(this);
  beautyButton = new uikit::PushButton(std::string(), this);
  layoutContent();
}

// A resize can arrive before setupView has made the children, hence the null test. At 640 by 480
// the controls get y = 453, the camera list y = 400 and the beauty button y = 280.
void QMPreMeetingView::layoutContent() {
  if (controlView == nullptr) return;
  const int W = width();
  const int H = height();
  place(controlView, {20, H - 27, 80, 12});
  place(rendererView_.get(), {0, 0, W, H});
  place(cameraPopUpButton, {40, H - 80, 260, 22});
  place(beautyButton, {40, H - 200, 40, 20});
}

void QMPreMeetingView::resizeEvent(QResizeEvent* event) {
  QMView::resizeEvent(event);
  layoutContent();
}

// The stream holds its delegate weakly; this one outlives neither the
// controller nor its reports.
struct QMPreMeetingViewController::StreamDelegate : qmrtc::QMRTCMediaStreamDelegate {
  explicit StreamDelegate(QMPreMeetingViewController* c) : controller(c) {}
  void rtcStream(qmrtc::QMRTCMediaStream& stream, int state, const nlohmann::json&) override {
    // The report carries its own copies and never touches the delegate, which may be gone when a
    // queued report runs. It tests the lifetime before using the controller pointer, and the weak
    // pointer keeps a waiting report from holding the stream open.
    const QMLifetimeHandle life = controller->lifetime_;
    std::weak_ptr<qmrtc::QMRTCMediaStream> weakStream = stream.shared_from_this();
    QMPreMeetingViewController* c = controller;
    auto report = [life, weakStream, c, state] {
      if (!life.alive()) return;
      if (auto s = weakStream.lock()) c->streamState(s, state);
    };
    // On the main queue the report runs at once, so a stream that turns ready inside initStream
    // reaches streamState before createLocalStream goes on.
    if (foundation::Queue::current() == &foundation::Queue::main()) {
      report();
    } else {
      foundation::Queue::main().async(report);
    }
  }
  QMPreMeetingViewController* controller;
};

QMPreMeetingViewController::QMPreMeetingViewController()
    : delegate_(std::make_shared<StreamDelegate>(this)) {}

QMPreMeetingViewController::~QMPreMeetingViewController() {
  // Ended before the preview stops, so that reports still queued, or raised by the closing itself,
  // return without reaching a half-destroyed controller.
  lifetime_.end();
  stopPreview();
}

void QMPreMeetingViewController::loadView() {
  preMeetingView_ = new QMPreMeetingView();
  preMeetingView_->resize(640, 480);
  preMeetingView_->setupView();
  setView(preMeetingView_);
}

void QMPreMeetingViewController::viewDidLoad() { setupView(); }

void QMPreMeetingViewController::setupView() {
  isOpenBeauty_ = false;
  QObject::connect(preMeetingView_->beautyButton, &QPushButton::clicked, preMeetingView_,
                   [this] { beautyButtonPressed(); });
  // Qt emits activated for a user's choice only, so filling the list in showViewWithItem does not
  // come back as a camera change.
  QObject::connect(preMeetingView_->cameraPopUpButton, QOverload<int>::of(&QComboBox::activated),
                   preMeetingView_, [this](int index) { cameraChanged(index); });
  createLocalStream();
  showViewWithItem();
}

// Without a camera the video keys are left out altogether and the stream is asked for audio alone.
nlohmann::json QMPreMeetingViewController::mediaDictionary() {
  QMDeviceManager& devices = QMDeviceManager::sharedInstance();
  nlohmann::json media = {{"audio", true}};
  if (!devices.videoDevice().empty()) {
    media["video"] = true;
    const auto& camera = devices.currntVideoInput();
    if (camera && !camera->deviceId.empty()) media["cameraId"] = camera->deviceId;
    media["vWidth"] = kVideoWidth;
    media["vHeight"] = kVideoHeight;
  }
  if (const auto& mic = devices.currentAudioInput()) media["micId"] = mic->deviceId;
  if (const auto& speaker = devices.currentAudioOutput()) media["speakerId"] = speaker->deviceId;
  return media;
}

void QMPreMeetingViewController::createLocalStream() {
  // Kept only while it opens: the controller holds it once it reports ready.
  opening_ = qmrtc::QMRTCMediaStream::initWithMediaDictionary(mediaDictionary(), delegate_);
  // A report may arrive during initStream, so this second reference keeps the stream alive
  // throughout, and the comparison afterwards clears opening_ only if it still holds this same
  // stream.
  std::shared_ptr<qmrtc::QMRTCMediaStream> stream = opening_;
  stream->initStream();
  if (opening_ == stream) opening_.reset();
}

void QMPreMeetingViewController::showViewWithItem() {
  QComboBox* list = preMeetingView_->cameraPopUpButton;
  list->clear();
  QMDeviceManager& devices = QMDeviceManager::sharedInstance();
  // Rows follow the order of videoDevice(), because cameraChanged uses the row number as an index
  // into that list.
  for (const auto& camera : devices.videoDevice()) {
    list->addItem(QString::fromStdString(camera.deviceName));
  }
  if (const auto& current = devices.currntVideoInput()) {
    // findText gives -1 for a name that is not listed, which leaves the box with nothing selected.
    list->setCurrentIndex(list->findText(QString::fromStdString(current->deviceName)));
  }
}

// Only state 0 of a real stream counts as ready. The client gets the stream before startPreview is
// queued to add the renderer, and a beauty choice made earlier is applied here to each new stream.
void QMPreMeetingViewController::streamState(
    const std::shared_ptr<qmrtc::QMRTCMediaStream>& stream, int state) {
  if (state != 0 || stream == nullptr || stream->isFakeStream()) return;
  localMediaStream_ = stream;
  if (localClient_ == nullptr) localClient_ = std::make_shared<QMFeedClient>();
  localClient_->setMediaStream(stream);
  // A refused beautifier is off: the flag says what the camera does.
  if (isOpenBeauty_ && !stream->setBeautyFlag(true)) isOpenBeauty_ = false;
  QMQueueOnMain(lifetime_, [this] { startPreview(); });
}

void QMPreMeetingViewController::startPreview() {
  if (localClient_ && preMeetingView_) localClient_->addRenderer(preMeetingView_->rendererView());
}

// Takes the renderer off before the stream closes, then detaches the stream from the client.
// Clearing localMediaStream_ at the end is what lets viewWillAppear open another.
void QMPreMeetingViewController::stopPreview() {
  if (localClient_ && preMeetingView_) localClient_->removeRenderer(preMeetingView_->rendererView());
  if (localMediaStream_) localMediaStream_->close();
  if (localClient_) localClient_->setMediaStream(nullptr);
  localMediaStream_.reset();
}

void QMPreMeetingViewController::viewWillAppear() {
  if (localMediaStream_ == nullptr && preMeetingView_ != nullptr) createLocalStream();
}

void QMPreMeetingViewController::viewWillDisappear() {
  QMLogInfo(kPreviewTag, "preview hidden: its stream closes");
  stopPreview();
}

void QMPreMeetingViewController::beautyButtonPressed() {
  isOpenBeauty_ = !isOpenBeauty_;
  // With no stream yet, the flag only records the wish and streamState applies it later. A refusal
  // matters only when turning on: false becomes true, is refused, and returns to false.
  if (localMediaStream_ && !localMediaStream_->setBeautyFlag(isOpenBeauty_) && isOpenBeauty_) {
    QMLogWarn(kPreviewTag, "the beautifier was refused: it stays off");
    isOpenBeauty_ = false;
  }
}

void QMPreMeetingViewController::cameraChanged(int index) {
  const auto cameras = QMDeviceManager::sharedInstance().videoDevice();
  // The devices are read afresh, so the list may have shrunk since the box was filled: with two
  // cameras left, index 2 is ignored. An empty box's -1 stops here too.
  if (index < 0 || static_cast<size_t>(index) >= cameras.size()) return;
  QMDeviceManager::sharedInstance().setCurrntVideoInput(cameras[static_cast<size_t>(index)]);
}

QMUISDKPreMeetingWindow::QMUISDKPreMeetingWindow()
    : controller_(std::make_unique<QMPreMeetingViewController>()) {}

QMUISDKPreMeetingWindow::~QMUISDKPreMeetingWindow() {
  // The window goes first: its view belongs to the controller.
  if (isWindowLoaded()) window()->hide();
}

std::unique_ptr<uikit::Window> QMUISDKPreMeetingWindow::loadWindow() {
  return std::make_unique<uikit::Window>(uikit::Size{640, 480});
}

void QMUISDKPreMeetingWindow::windowDidLoad() {
  uikit::Window* w = window();
  w->setBackgroundColor(uikit::Color::white());
  for (auto button : {uikit::TitleBarButton::kClose, uikit::TitleBarButton::kMinimize,
                      uikit::TitleBarButton::kZoom}) {
    w->setTitleBarButtonHidden(button, true);
  }
  // The window gets a plain pointer; controller_ keeps the ownership.
  w->setContentViewController(controller_.get());
}
