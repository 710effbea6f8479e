// The small title-area views of the meeting windows, which draw their own
// title bar: the three circular window buttons (QMMacControlView), the
// meeting window's header with the centred title and the information button
// (QMHeaderView), and the after-meeting rating page (QMMeetingRateView).
//
// Frames are computed from the bottom left, as the designs give them, and
// converted once at the kit's edge.
//
// REQUIRES: the main thread for everything.
#ifndef QMWINDOW_QMMACCONTROLVIEW_H
#define QMWINDOW_QMMACCONTROLVIEW_H

#include <memory>
#include <string>

#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"

class QMConferenceManagerProtocol;
namespace webview {
class ScriptBridge;
class WebView;
}  // namespace webview

// Close, minimise and zoom. The symbols show while the pointer is over the
// row (zoom only with hoverShowMaxButton, minimise unless
// hoverHiddenMinButton) and from set-up until the pointer first leaves.
// Minimise miniaturises the kit window; the embedding view wires close and
// zoom.
class QMMacControlView : public uikit::View {
 public:
  explicit QMMacControlView(QWidget* parent = nullptr);
  void setupView();
  void minButtonPressed();

  bool hoverShowMaxButton = false;
  bool hoverHiddenMinButton = false;

  QMRoundBox* mainBox = nullptr;
  QMRoundBox* closeView = nullptr;
  QMRoundBox* minView = nullptr;
  QMRoundBox* maxView = nullptr;
  NXFancyButton* closeButton = nullptr;
  NXFancyButton* minButton = nullptr;
  NXFancyButton* maxButton = nullptr;
  uikit::ImageView* closeImageView = nullptr;
  uikit::ImageView* minImageView = nullptr;
  uikit::ImageView* maxImageView = nullptr;

  // Places the boxes (the design's frames).
  void layoutContent();
  // The zoom circle drawn as disabled ("#F1F3F5").
  void greyMaxView();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

class QMHeaderView : public QMView {
 public:
  explicit QMHeaderView(QWidget* parent = nullptr);
  void setupView();
  // The title, measured and centred, with the information button at its
  // right edge.
  void layoutContent();
  void setTitle(const std::string& title);

  uikit::Label* meetingTitle = nullptr;
  QMMacControlView* controlView = nullptr;
  NXFancyButton* meetingInfoButton = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// The rating page, 640 x 500 and centred, loaded over https only and only
// from its address's origin. The page reaches the view through the window
// member "native" (main frame of that origin only) with its one function
// "ocMethod": the text "qenmeeting-evaluate-complete" ends the meeting for
// the host (the conference service's delegate hears onMeetingFinish 9);
// any other text does nothing.
class QMMeetingRateView : public QMView {
 public:
  static constexpr const char* kEvaluateComplete = "qenmeeting-evaluate-complete";
  static constexpr int kFinishRated = 9;

  explicit QMMeetingRateView(QWidget* parent = nullptr);
  ~QMMeetingRateView() override;
  void setupView();
  void layoutContent();
  // Refused (logged) unless https.
  void loadWebViewWithUrl(const std::string& url);
  void closeButtonPressed();
  // What the page's "ocMethod" does; returns text.
  std::string status(const std::string& text);

  void setConferenceManager(std::shared_ptr<QMConferenceManagerProtocol> manager) {
    conferenceManager_ = std::move(manager);
  }

  QMMacControlView* controlView = nullptr;
  webview::WebView* rateWebView = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void windowObjectCleared();

  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager_;
  std::unique_ptr<webview::ScriptBridge> bridge_;
};

#endif  // QMWINDOW_QMMACCONTROLVIEW_H
