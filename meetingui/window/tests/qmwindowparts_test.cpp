// The meeting windows' title-area views and the loading screen on the
// offscreen kit: the window circles and their hover symbols, the header's
// centred title, the loading view's blocks, banners and refresh state, the
// close circle, and the rating page's bridge against the page host.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cloudsim/page_host.h"
#include "foundation/notification.h"
#include "foundation/queue.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"
#include "qmwindow/qmloadingview.h"
#include "qmwindow/qmmaccontrolview.h"
#include "uikit/window.h"
#include "webview/webview.h"
#include "windowtest/media_fixture.h"

namespace {

using uikit::Rect;
using windowtest::designFrame;

class Parts : public windowtest::MediaFixture {
 protected:
  // The notification centre outlives the test, and an observer registered under this fixture may
  // capture the test's locals by reference. Removing it here keeps a later notice from calling
  // into them.
  ~Parts() override { foundation::NotificationCenter::defaultCenter().removeObserver(this); }
};

TEST_F(Parts, TheCirclesShowTheirSymbolsOnHover) {
  uikit::Window window;
  window.setContentSize(uikit::Size{200, 40});
  // The window is the Qt parent and deletes the control, so the raw pointer needs no delete.
  auto* control = new QMMacControlView(&window);
  control->setGeometry(20, 10, 80, 12);
  control->setupView();
  window.makeKeyAndOrderFront();
  loop_.runUntilIdle();
  EXPECT_EQ(designFrame(control->mainBox), (Rect{0, 0, 54, 12}));
  EXPECT_EQ(designFrame(control->minView), (Rect{20, 0, 12, 12}));
  EXPECT_EQ(designFrame(control->maxView), (Rect{40, 0, 12, 12}));
  EXPECT_EQ(designFrame(control->closeImageView), (Rect{1, 1, 10, 10}));
  EXPECT_EQ(control->closeView->backgroundColor(), QMColorUtils::colorWithHex("#FF6057", 1.0));
  EXPECT_EQ(control->maxView->lineColor(), QMColorUtils::colorWithHex("#1DAD2B", 1.0));
  EXPECT_DOUBLE_EQ(control->minView->lineWidth(), 0.5);
  struct Row {
    bool showMax, hideMin;
    bool close, min, max;
  };
  // The close symbol shows in each row, the minimise symbol unless hoverHiddenMinButton is set,
  // and the maximise symbol only with hoverShowMaxButton.
  const Row rows[] = {{false, false, true, true, false},
                      {true, false, true, true, true},
                      {true, true, true, false, true}};
  for (const Row& r : rows) {
    control->hoverShowMaxButton = r.showMax;
    control->hoverHiddenMinButton = r.hideMin;
    // Leaving first hides the symbols the previous row showed, so that what is visible after
    // entering comes from this row's flags.
    control->mainBox->mouseExited();
    EXPECT_TRUE(control->closeImageView->isHidden());
    EXPECT_TRUE(control->minImageView->isHidden());
    EXPECT_TRUE(control->maxImageView->isHidden());
    control->mainBox->mouseEntered();
    EXPECT_EQ(!control->closeImageView->isHidden(), r.close);
    EXPECT_EQ(!control->minImageView->isHidden(), r.min);
    EXPECT_EQ(!control->maxImageView->isHidden(), r.max);
  }
  control->minButton->click();
  // Either the window's own flag or Qt's state bit is accepted as proof that the click reached the
  // window.
  EXPECT_TRUE(window.isMinimized() || window.windowState() & Qt::WindowMinimized);
}

TEST_F(Parts, TheHeaderCentresItsMeasuredTitle) {
  uikit::Window window;
  window.setContentSize(uikit::Size{800, 40});
  auto* header = new QMHeaderView(&window);
  header->setGeometry(0, 0, 800, 40);
  header->setupView();
  EXPECT_TRUE(header->controlView->hoverShowMaxButton);
  EXPECT_EQ(header->backgroundColor(), QMColorUtils::colorWithHex("#3D3D3D", 1.0));
  std::vector<int> widths;
  for (const char* title : {"Weekly", "A much longer weekly meeting title"}) {
    header->setTitle(title);
    const Rect t = designFrame(header->meetingTitle);
    // The text width is cut to a whole number before 14 is added. A title measuring 50.6 gives 64,
    // so it starts at (800 - 64) / 2 = 368 and the info button follows at 432.
    const int measured = static_cast<int>(widthOfStringWithFont(
                             title, QMFontUtils::fontWithName("PingFangSC-Regular", 14))) +
                         14;
    EXPECT_EQ(t.width, measured);
    EXPECT_EQ(t.x, (800 - measured) / 2);
    EXPECT_EQ(t.y, 12);
    EXPECT_EQ(designFrame(header->meetingInfoButton), (Rect{t.x + t.width, 13, 16, 14}));
    widths.push_back(t.width);
  }
  // Guards the loop above: if measuring gave the same width for both titles, its centring checks
  // would pass without proving anything.
  EXPECT_GT(widths[1], widths[0]);
  EXPECT_EQ(designFrame(header->controlView), (Rect{20, 17, 80, 12}));
  window.makeKeyAndOrderFront();
  shoot(&window, "header view");
}

// Builds a shown loading view of 1000 by 700, the size from which the frames in the tests are
// worked out.
class Loading : public Parts {
 protected:
  Loading() {
    window.setContentSize(uikit::Size{1000, 700});
    view->setGeometry(0, 0, 1000, 700);
    view->setupView();
    window.makeKeyAndOrderFront();
    loop_.runUntilIdle();
  }
  // Declared before the view, because members are initialised in this order and the view takes the
  // window as its parent.
  uikit::Window window;
  QMLoadingView* view = new QMLoadingView(&window);
};

TEST_F(Loading, StartsLoadingWithTheBigBlock) {
  EXPECT_FALSE(view->loadingView1->isHidden());
  EXPECT_TRUE(view->loadingView2->isHidden());
  EXPECT_TRUE(view->loadingView3->isHidden());
  EXPECT_TRUE(view->defautlSettingView->isHidden());
  EXPECT_EQ(view->loadingBigLabel->stringValue(), QMViewsText("LOADING_TIPS"));
  EXPECT_EQ(designFrame(view->loadingView1), (Rect{410, 332, 600, 600}));
  EXPECT_EQ(designFrame(view->loadingBigLabel), (Rect{70, 34, 600, 40}));
  EXPECT_EQ(designFrame(view->controlView), (Rect{20, 673, 80, 12}));
  // The state is read from the text: after a language switch the old
  // language's text reads as the refresh state until the label follows.
  QMBundleBridge::setLanguage(std::string("zh-Hans"));
  // The label still holds the English text, which differs from the Chinese loading text, so the
  // layout takes the refresh branch and the block lands at x 250. With the label updated, the next
  // layout puts it at 400.
  view->layoutContent();
  EXPECT_EQ(designFrame(view->loadingView1), (Rect{250, 332, 600, 600}));
  view->loadingBigLabel->setStringValue(QMViewsText("LOADING_TIPS"));
  view->layoutContent();
  EXPECT_EQ(designFrame(view->loadingView1), (Rect{400, 332, 600, 600}));
  EXPECT_EQ(designFrame(view->loadingBigLabel), (Rect{70, 32, 600, 40}));
  QMBundleBridge::setLanguage(std::string("en"));
  view->layoutContent();
  shoot(&window, "loading view");
}

TEST_F(Loading, TheBannerOfEachModeInBothLanguages) {
  EXPECT_EQ(QMLoadingView::kBannerRowCount, 3u);
  struct Row {
    const char* mode;
    const char* language;
    Rect banner;
    // A pointer to member lets each row name the label it expects, so one loop can check three
    // different labels.
    uikit::Label* QMLoadingView::*label;
    Rect labelFrame;
    bool mic, camera;
  };
  // Most banners are centred in the 1000 wide view: 540 gives (1000 - 540) / 2 = 230, and 349
  // gives 325.5, cut to 325. The two that are 250 wide sit at 372, three to the left of the
  // centre, so their frames cannot be worked out by the same formula.
  const Row rows[] = {
      {"AudioAndVideo", "en", {230, 260, 540, 36}, &QMLoadingView::micAndCameraSettingLabel,
       {70, 4, 470, 28}, true, true},
      {"AudioAndVideo", "zh-Hans", {325, 260, 349, 36}, &QMLoadingView::micAndCameraSettingLabel,
       {70, 4, 275, 28}, true, true},
      {"AudioOnly", "en", {295, 260, 410, 35}, &QMLoadingView::micSettingLabel, {39, 4, 368, 28},
       true, false},
      {"AudioOnly", "zh-Hans", {372, 260, 250, 35}, &QMLoadingView::micSettingLabel,
       {39, 4, 208, 28}, true, false},
      {"VideoOnly", "en", {300, 260, 400, 35}, &QMLoadingView::cameraSettingLabel,
       {44, 4, 358, 28}, false, true},
      {"VideoOnly", "zh-Hans", {372, 260, 250, 35}, &QMLoadingView::cameraSettingLabel,
       {44, 4, 208, 28}, false, true},
  };
  // Puts the view into its entering state by hand: the big block hidden, the two blocks with the
  // meeting's details shown.
  view->loadingView1->setHidden(true);
  view->loadingView2->setHidden(false);
  view->loadingView3->setHidden(false);
  view->meetingTitleLabel->setStringValue("Weekly planning");
  view->noPersonLabel->setHidden(false);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.mode) + " " + r.language);
    // Language and mode are both set before the layout, which picks the banner's label and frames
    // from the two together.
    QMBundleBridge::setLanguage(std::string(r.language));
    view->defaultSettingMode = std::string(r.mode);
    view->layoutContent();
    EXPECT_FALSE(view->defautlSettingView->isHidden());
    EXPECT_EQ(designFrame(view->defautlSettingView), r.banner);
    EXPECT_FALSE((view->*r.label)->isHidden());
    EXPECT_EQ(designFrame(view->*r.label), r.labelFrame);
    EXPECT_EQ(!view->micImageView->isHidden(), r.mic);
    EXPECT_EQ(!view->cameraImageView->isHidden(), r.camera);
    if (std::string(r.language) == "en") {
      // The first banner under the plain name, the others beside it.
      shoot(&window, std::string(r.mode) == "AudioAndVideo"
                         ? std::string("loading view entering")
                         : std::string("loading view entering ") + r.mode);
    }
  }
  // Nothing, or another mode, leaves the banner as it was.
  view->defaultSettingMode = std::nullopt;
  // The last row was VideoOnly, so it is that banner and its camera label that must still be
  // showing here.
  view->layoutContent();
  EXPECT_FALSE(view->defautlSettingView->isHidden());
  EXPECT_FALSE(view->cameraSettingLabel->isHidden());
  view->defaultSettingMode = std::string("Everything");
  view->layoutContent();
  EXPECT_FALSE(view->cameraSettingLabel->isHidden());
  // Centred like the banners: (1000 - 600) / 2 = 200.
  EXPECT_EQ(designFrame(view->loadingView3), (Rect{200, 400, 600, 185}));
  EXPECT_EQ(designFrame(view->meetingTitleLabel), (Rect{0, 145, 600, 40}));
  EXPECT_EQ(designFrame(view->loadingView2).y, 106);
}

TEST_F(Loading, TheRefreshStateAndANarrowView) {
  view->infoBigIcon->clear();
  view->infoSmallIcon->clear();
  view->hiddenMeetingInfoView();
  EXPECT_EQ(view->loadingBigLabel->stringValue(), QMViewsText("REFRESH_MEETING_TIPS"));
  EXPECT_FALSE(view->loadingView1->isHidden());
  EXPECT_TRUE(view->loadingView2->isHidden());
  // The refresh block's width depends on the language, 1000 in English and 600 in Chinese, and its
  // x moves with it, from 150 to 250.
  EXPECT_EQ(designFrame(view->loadingView1), (Rect{150, 332, 1000, 600}));
  EXPECT_EQ(designFrame(view->infoBigIcon), (Rect{0, 0, 80, 100}));
  shoot(&window, "loading view refresh");
  QMBundleBridge::setLanguage(std::string("zh-Hans"));
  view->layoutContent();
  EXPECT_EQ(designFrame(view->loadingView1), (Rect{250, 332, 600, 600}));
  // Narrower than its blocks: negative offsets, nothing clamped.
  view->setGeometry(0, 0, 300, 200);
  view->layoutContent();
  // (300 - 600) / 2 = -150. The big block in its Chinese refresh state lies 50 to the right of the
  // centred position, at -100 here just as at 250 in the wide view.
  EXPECT_EQ(designFrame(view->loadingView3).x, -150);
  EXPECT_EQ(designFrame(view->loadingView1).x, -100);
  // The time and password text is filled but the layout never places it.
  view->timePasswordLabel->setGeometry(1, 2, 3, 4);
  view->timePasswordLabel->setStringValue("10:00 - 11:00");
  view->setGeometry(0, 0, 1000, 700);
  view->layoutContent();
  // Compared with frameOf, as the frame was set directly with setGeometry and has to come back
  // unchanged after a full layout.
  EXPECT_EQ(uikit::frameOf(view->timePasswordLabel), (Rect{1, 2, 3, 4}));
}

TEST_F(Loading, TheCloseCirclePostsTheCloseAppNotice) {
  int closes = 0;
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, qmnotify::kQMHostUtilsCloseAppNotify,
      [&](const foundation::Notification&) { ++closes; });
  // The sink runs on the message work queue and not on the test's thread, so the list it fills is
  // locked.
  std::mutex mutex;
  std::vector<std::string> buttons;
  QMMessageMode::setMessageSink([&](const std::string& text) {
    // With the last argument false, a text that is not JSON gives a discarded value instead of an
    // exception; it is not an object, so the next line drops it.
    const auto message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_object() || message.value("path", "") != "/qenmeeting/action") return;
    std::lock_guard<std::mutex> lock(mutex);
    buttons.push_back(message["body"].value("btn", ""));
  });
  view->controlView->closeButton->click();
  loop_.runUntilIdle();
  EXPECT_EQ(closes, 1);
  // Waits for the message queued by the click to reach the sink. Without this the list could still
  // be empty when it is compared.
  QMMessageMode::sharedInstance().workQueue().sync([] {});
  // The sink refers to locals of this test, so it is taken out before they go out of scope, and
  // only after the queue has been drained.
  QMMessageMode::setMessageSink(nullptr);
  EXPECT_EQ(buttons, (std::vector<std::string>{"loading-close-button"}));
}

// The rate view against the page host's rating page over TLS of the test CA.
class Rate : public Parts {
 protected:
  // One minute for steps that wait on a real page. The waits end as soon as their condition holds,
  // so this is only the limit for a failure.
  static constexpr int kPageMs = 60000;
  Rate() {
    // Set before any page is loaded, since the page host's certificate comes from the test's own
    // CA. It is a static setting, which the destructor puts back.
    webview::WebView::setTrustedCaFile(ca_.ca_file());
    window.setContentSize(uikit::Size{800, 600});
    view->setGeometry(0, 0, 800, 600);
    view->setupView();
    view->setConferenceManager(service_);
    // Completes the chain the tests follow: the page calls the view, the view ends the meeting on
    // the service, and the service tells this delegate.
    service_->setDelegate(delegate_);
    window.makeKeyAndOrderFront();
  }
  ~Rate() override { webview::WebView::setTrustedCaFile(""); }

  // Keeps code and reason of each finish at the same index, so the number of entries is the number
  // of times the meeting was ended.
  class Finishes : public QMSDKMeetingEventDelegate {
   public:
    void onMeetingFinish(int64_t code, const std::optional<std::string>& reason) override {
      codes.push_back(code);
      reasons.push_back(reason);
    }
    std::vector<int64_t> codes;
    std::vector<std::optional<std::string>> reasons;
  };

  // Runs the script and waits for its answer as JSON text, so a string comes back with its quotes.
  // The script is placed inside a call and must be a single expression: hence the comma form for
  // the click and the function around the try block. If no answer comes in time, a text that is
  // not JSON is returned.
  std::string evaluate(const std::string& script) {
    std::optional<std::string> out;
    view->rateWebView->runJavaScript("JSON.stringify(" + script + ")",
                                     [&out](const std::string& v) { out = v; });
    loop_.runUntil([&] { return out.has_value(); }, kPageMs);
    return out.value_or("<no answer>");
  }
  bool loaded() {
    // The page counts as ready once the native object is there, as the tests call through it. The
    // expected value carries quotes because evaluate() answers in JSON.
    return loop_.runUntil([&] { return evaluate("typeof window.native") == "\"object\""; },
                          kPageMs);
  }

  cloudsim::TestCa ca_;
  // Takes its certificates from ca_, so it has to stay declared after it.
  cloudsim::PageHost host_{ca_};
  std::shared_ptr<Finishes> delegate_ = std::make_shared<Finishes>();
  uikit::Window window;
  QMMeetingRateView* view = new QMMeetingRateView(&window);
};

TEST_F(Rate, ThePageEndsTheMeetingOnlyWithTheCompletionText) {
  // Centred in the 800 by 600 view: (800 - 640) / 2 = 80 and (600 - 500) / 2 = 50.
  EXPECT_EQ(designFrame(view->rateWebView), (Rect{80, 50, 640, 500}));
  view->loadWebViewWithUrl(host_.Url(cloudsim::PageHost::kRatePath));
  ASSERT_TRUE(loaded());
  EXPECT_EQ(evaluate("window.rateSend('something else')"), "true");
  EXPECT_EQ(evaluate("window.rateSend({toString: function () { return 'x'; }})"), "true");
  EXPECT_EQ(evaluate("window.rateSend(null)"), "true");
  // The bridge turns each argument into text and answers with that text, so the object arrives as
  // its toString() result and null as the word null. None of the three is the completion text.
  EXPECT_EQ(evaluate("window.nimboAnswers"), "[\"something else\",\"x\",\"null\"]");
  // The page's own button sends the completion.
  EXPECT_EQ(evaluate("(document.getElementById('done').click(), true)"), "true");
  ASSERT_TRUE(loop_.runUntil([&] { return delegate_->codes.size() == 1; }, kPageMs));
  // A single code after four sends shows that the first three did not end the meeting.
  EXPECT_EQ(delegate_->codes, (std::vector<int64_t>{9}));
  EXPECT_EQ(delegate_->reasons[0], std::nullopt);
  // The native member cannot be replaced by the page.
  EXPECT_EQ(evaluate("(function () { try { window.native = 1; } catch (e) {} "
                     "return typeof window.native.ocMethod; })()"),
            "\"function\"");
  shoot(&window, "rate view");
  // Without the service the completion does nothing.
  view->setConferenceManager(nullptr);
  // The call still answers with its argument; only the step that ends the meeting is left out, so
  // the number of codes stays at 1.
  EXPECT_EQ(view->status(QMMeetingRateView::kEvaluateComplete), QMMeetingRateView::kEvaluateComplete);
  EXPECT_EQ(delegate_->codes.size(), 1u);
}

TEST_F(Rate, OnlyHttpsPagesLoad) {
  view->loadWebViewWithUrl("http://127.0.0.1:1/rate.html");
  loop_.runUntilIdle();
  // The allowed origin is set when a page is accepted for loading, so its absence shows that the
  // plain http address was turned down before any request.
  EXPECT_FALSE(view->rateWebView->allowedOrigin().has_value());
  view->loadWebViewWithUrl(host_.Url(cloudsim::PageHost::kRatePath));
  ASSERT_TRUE(loaded());
  // The origin leaves out the path, so the rating page and the host's root give the same one.
  EXPECT_EQ(view->rateWebView->allowedOrigin(), webview::httpsOriginOf(host_.Url("/")));
}

TEST_F(Rate, ASmallViewCentresThePageAtNegativeOffsets) {
  view->setGeometry(0, 0, 400, 300);
  view->layoutContent();
  // (400 - 640) / 2 = -120 and (300 - 500) / 2 = -100: the page keeps its size and is cut off
  // evenly on both sides.
  EXPECT_EQ(designFrame(view->rateWebView), (Rect{-120, -100, 640, 500}));
  // The circles keep their distance from the edge: y is the view's height less 27, here 300 - 27 =
  // 273, as 673 is in the loading view of height 700.
  EXPECT_EQ(designFrame(view->controlView), (Rect{20, 273, 80, 12}));
}

}  // namespace
