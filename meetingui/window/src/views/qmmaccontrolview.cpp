/*
 * Draws the close, minimise and zoom circles, the header strip with the meeting title, and the
 * rating page held in a web view. The header and the rating view each create a control view, run
 * its setupView and place it; the control view minimises its window by itself, while the rating
 * view connects closing. Each setupView makes the children that the other methods use, so it has
 * to run first; a resize before it is harmless. Text from the rating page goes through
 * window.native and the script bridge to status, which reports a finished rating to the conference
 * delegate.
 */
#include "qmwindow/qmmaccontrolview.h"

#include <QPointer>
#include <QPushButton>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmutility.h"
#include "qmviews/qmviewtexts.h"
#include "qmwindowviews_internal.h"
#include "uikit/window.h"
#include "webview/scriptbridge.h"
#include "webview/webview.h"

using qmwindow::hex;
using qmwindow::place;

namespace {

constexpr const char* kTag = "QMMeetingRateView";

// One circle's edge colour, fill colour and symbol. The row index is shared with the box, button
// and image arrays in setupView, so the order of the rows decides which circle is which.
struct CircleRow {
  const char* line;
  const char* fill;
  const char* image;
};
// Close, minimise, zoom.
constexpr CircleRow kCircles[3] = {
    {"#E14640", "#FF6057", "conf_tool_window_close"},
    {"#DFA123", "#FFBD2E", "conf_tool_window_min"},
    {"#1DAD2B", "#28CB42", "conf_tool_window_max"},
};

// The page's "native" member: one function, ocMethod, that hands its text
// to the bridge and answers it. Defined by the view for each document of
// the allowed origin, after the bridge's page side is ready.
constexpr const char* kNativeShim =
    "(function () {"
    "  if (window.top !== window || !window.nimboBridge) return;"
    "  var bridge = window.nimboBridge;"
    "  var native = {};"
    "  native.ocMethod = function (text) {"
    "    var value = String(text);"
    "    bridge.callHandler('ocMethod', value);"
    "    return value;"
    "  };"
    "  Object.freeze(native);"
    "  Object.defineProperty(window, 'native', {value: native, writable: false,"
    "                                           configurable: false});"
    "})();";

}  // namespace

QMMacControlView::QMMacControlView(QWidget* parent) : uikit::View(parent) {}

void QMMacControlView::setupView() {
  // Cleared on each setup, so an owner that wants the zoom symbol on hover sets the flag after
  // this call, as QMHeaderView does.
  hoverShowMaxButton = false;
  mainBox = new QMRoundBox(this);
  mainBox->setLineColor(uikit::Color::clear(), 0, uikit::Color::clear(), 0);
  // Both handlers run on later pointer moves, when the loop below has filled the image members.
  // The flags are read at that moment too, so an owner may still change them after setup.
  mainBox->setMouseEnterHandler([this] {
    closeImageView->setHidden(false);
    if (hoverShowMaxButton) maxImageView->setHidden(false);
    if (!hoverHiddenMinButton) minImageView->setHidden(false);
  });
  mainBox->setMouseExitHandler([this] {
    closeImageView->setHidden(true);
    minImageView->setHidden(true);
    maxImageView->setHidden(true);
  });
  // Pointers to the members let one loop create and store the three sets; index 0 is close, 1
  // minimise and 2 zoom, as in kCircles.
  QMRoundBox** boxes[3] = {&closeView, &minView, &maxView};
  NXFancyButton** buttons[3] = {&closeButton, &minButton, &maxButton};
  uikit::ImageView** images[3] = {&closeImageView, &minImageView, &maxImageView};
  for (int i = 0; i < 3; ++i) {
    auto* box = new QMRoundBox(mainBox);
    box->setLineColor(hex(kCircles[i].line), 0.5, hex(kCircles[i].fill), 90);
    auto* button = new NXFancyButton(box);
    button->setFlat(true);
    auto* image = new uikit::ImageView(box);
    image->setImage(QMWindowImage(kCircles[i].image));
    // The symbol is drawn; the press goes to the button below it.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    *boxes[i] = box;
    *buttons[i] = button;
    *images[i] = image;
  }
  // Closing is left to the owner, which connects to closeButton once setupView has returned, as
  // QMMeetingRateView does.
  QObject::connect(minButton, &QPushButton::clicked, this, [this] { minButtonPressed(); });
  layoutContent();
}

// Uses maxView directly, so it may be called only after setupView.
void QMMacControlView::greyMaxView() {
  maxView->setLineColor(hex("#F1F3F5"), 0.5, hex("#F1F3F5"), 90);
}

void QMMacControlView::minButtonPressed() {
  if (QWidget* w = window()) w->showMinimized();
}

void QMMacControlView::layoutContent() {
  // A resize can arrive before setupView has made the children.
  if (mainBox == nullptr) return;
  place(mainBox, {0, 0, 54, height()});
  // Circles 12 wide at a step of 20 leave gaps of 8: they cover 0 to 12, 20 to 32 and 40 to 52,
  // within the 54 of mainBox.
  const int xs[3] = {0, 20, 40};
  QMRoundBox* boxes[3] = {closeView, minView, maxView};
  NXFancyButton* buttons[3] = {closeButton, minButton, maxButton};
  for (int i = 0; i < 3; ++i) {
    place(boxes[i], {xs[i], 0, 12, 12});
    place(buttons[i], {0, 0, 12, 12});
  }
  place(closeImageView, {1, 1, 10, 10});
  place(minImageView, {0, 0, 12, 12});
  place(maxImageView, {0, 0, 12, 12});
}

void QMMacControlView::resizeEvent(QResizeEvent* event) {
  uikit::View::resizeEvent(event);
  layoutContent();
}

QMHeaderView::QMHeaderView(QWidget* parent) : QMView(parent) {}

void QMHeaderView::setupView() {
  setBackgroundColor(hex("#3D3D3D"));
  meetingTitle = new uikit::Label(std::string(), this);
  meetingTitle->setTextAlignment(uikit::TextAlignment::kCenter);
  meetingTitle->setFont(QMFontUtils::fontWithName("PingFangSC-Regular", 14));
  meetingTitle->setTextColor(hex("#FFFFFF"));
  meetingTitle->setTextInteractionFlags(Qt::NoTextInteraction);
  controlView = new QMMacControlView(this);
  controlView->setupView();
  const std::string version = QMHostUtils::osVersion();
  QMLogInfo("QMHeaderView", "operating system version %s", version.c_str());
  controlView->hoverShowMaxButton = true;
  meetingInfoButton = new NXFancyButton(this);
  meetingInfoButton->setFlat(true);
  meetingInfoButton->setImage(QMWindowImage("conf_tool_meetinginfo_header"));
  layoutContent();
}

void QMHeaderView::setTitle(const std::string& title) {
  meetingTitle->setStringValue(title);
  // The label's width and the info button's position both follow the text, so a new title needs a
  // new layout.
  layoutContent();
}

void QMHeaderView::layoutContent() {
  if (meetingTitle == nullptr) return;
  place(controlView, {20, 17, 80, 12});
  // The font must be the one set on the label, or the measured width would not fit the drawn text.
  // A title measuring 120.6 gives 120 + 14 = 134; in a header 1000 wide it starts at 433 and the
  // info button at 567. Only the title is centred; the button hangs on its right end.
  const int titleWidth = static_cast<int>(widthOfStringWithFont(
                             meetingTitle->stringValue(),
                             QMFontUtils::fontWithName("PingFangSC-Regular", 14))) +
                         14;
  const int x = (width() - titleWidth) / 2;
  place(meetingTitle, {x, 12, titleWidth, 23});
  place(meetingInfoButton, {x + titleWidth, 13, 16, 14});
}

void QMHeaderView::resizeEvent(QResizeEvent* event) {
  QMView::resizeEvent(event);
  layoutContent();
}

QMMeetingRateView::QMMeetingRateView(QWidget* parent) : QMView(parent) {}

QMMeetingRateView::~QMMeetingRateView() = default;

void QMMeetingRateView::setupView() {
  setBackgroundColor(hex("#9FCAFA"));
  controlView = new QMMacControlView(this);
  controlView->setupView();
  QObject::connect(controlView->closeButton, &QPushButton::clicked, this,
                   [this] { closeButtonPressed(); });
  controlView->greyMaxView();
  rateWebView = new webview::WebView(this);
  rateWebView->setWindowObjectClearedHandler([this] { windowObjectCleared(); });
  // The handler is registered during setup, before loadWebViewWithUrl can bring in a page, so the
  // page's first ocMethod call already finds status.
  bridge_ = webview::ScriptBridge::bridgeForWebView(rateWebView);
  bridge_->registerHandler("ocMethod", [this](const std::string& text) { status(text); });
  layoutContent();
}

void QMMeetingRateView::windowObjectCleared() {
  QMLogInfo(kTag, "webview:didClearWindowObject");
  // Only the allowed origin's main frame gets here.
  rateWebView->runJavaScript(kNativeShim);
}

void QMMeetingRateView::loadWebViewWithUrl(const std::string& url) {
  QMLogInfo(kTag, "load webview with url: %s", url.c_str());
  // Tested before anything is queued: an address without an https origin never reaches the web
  // view, and whatever it showed before stays.
  if (!webview::httpsOriginOf(url)) {
    QMLogWarn(kTag, "rating page refused: not an https address");
    return;
  }
  // The load may run after this call has returned, so it holds the view weakly and does nothing
  // once the view is gone.
  QPointer<QMMeetingRateView> weak(this);
  QMPerformBlockOnMainThread([weak, url] {
    if (weak && weak->rateWebView) weak->rateWebView->loadRequest(url);
  });
}

void QMMeetingRateView::closeButtonPressed() {
  if (QWidget* w = window()) w->close();
}

// Hands the text back unchanged in every case. Only kEvaluateComplete has an effect, and only
// while a conference manager and its delegate exist.
std::string QMMeetingRateView::status(const std::string& text) {
  if (text == kEvaluateComplete && conferenceManager_) {
    if (auto delegate = conferenceManager_->delegate()) {
      delegate->onMeetingFinish(kFinishRated, std::nullopt);
    }
  }
  return text;
}

void QMMeetingRateView::layoutContent() {
  if (controlView == nullptr) return;
  place(controlView, {20, height() - 27, 80, 12});
  // The page keeps its size of 640 by 500 and is centred: a view 800 wide puts it at x = 80. A
  // narrower view gives a negative x, so both sides are cut equally.
  place(rateWebView, {(width() - 640) / 2, (height() - 500) / 2, 640, 500});
}

void QMMeetingRateView::resizeEvent(QResizeEvent* event) {
  QMView::resizeEvent(event);
  layoutContent();
}
