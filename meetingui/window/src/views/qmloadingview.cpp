#include "qmwindow/qmloadingview.h"

#include <QPushButton>

#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmmessagemode.h"
#include "qmviews/qmviewtexts.h"
#include "qmwindowviews_internal.h"

using qmwindow::hex;
using qmwindow::place;

namespace {

uikit::Label* label(QWidget* parent, const char* font, double size, const uikit::Color& color,
                    const std::string& text, uikit::TextAlignment align) {
  auto* l = new uikit::Label(text, parent);
  l->setFont(QMFontUtils::fontWithName(font, size));
  l->setTextColor(color);
  l->setTextAlignment(align);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

uikit::ImageView* picture(QWidget* parent, const char* name) {
  auto* v = new uikit::ImageView(parent);
  v->setImage(QMWindowImage(name));
  return v;
}

}  // namespace

const QMLoadingView::BannerRow QMLoadingView::kBannerRows[QMLoadingView::kBannerRowCount] = {
    {"AudioAndVideo", true, true, "MIC_AND_CAMERA_MUTE_BY_DEFAULT", 540, 349, 540, 349, 36,
     {16, 10, 14, 16}, {40, 7, 20, 20}, {70, 4, 470, 28}, {70, 4, 275, 28}},
    {"AudioOnly", true, false, "MIC_MUTE_BY_DEFAULT", 410, 250, 410, 255, 35,
     {17, 9, 14, 16}, {}, {39, 4, 368, 28}, {39, 4, 208, 28}},
    {"VideoOnly", false, true, "CAMERA_MUTE_BY_DEFAULT", 400, 250, 400, 255, 35,
     {}, {16, 7, 20, 20}, {44, 4, 358, 28}, {44, 4, 208, 28}},
};

const QMLoadingView::BannerRow* QMLoadingView::bannerRowFor(
    const std::optional<std::string>& mode) {
  if (!mode) return nullptr;
  for (const BannerRow& row : kBannerRows) {
    if (*mode == row.mode) return &row;
  }
  return nullptr;
}

QMLoadingView::QMLoadingView(QWidget* parent) : QMView(parent) {}

void QMLoadingView::setupView() {
  const auto white = hex("#FFFFFF");
  backView = picture(this, "conf_tool_loading_background");
  backView->setScaling(uikit::ImageScaling::kToFit);
  controlView = new QMMacControlView(this);
  controlView->setupView();
  QObject::connect(controlView->closeButton, &QPushButton::clicked, this,
                   [this] { closeButtonPressed(); });
  controlView->greyMaxView();

  loadingView1 = new uikit::View(this);
  loadingBigLabel = label(loadingView1, "PingFangSC-Medium", 24, white, QMViewsText("LOADING_TIPS"),
                          uikit::TextAlignment::kLeft);
  infoBigIcon = picture(loadingView1, "loading_white");
  infoBigIcon->setAnimates(true);

  loadingView2 = new uikit::View(this);
  loadingView2->setHidden(true);
  loadingSmallLabel = label(loadingView2, "PingFangSC-Regular", 16, white,
                            QMViewsText("ENTERING_VIDEO_ROOM_TIPS"), uikit::TextAlignment::kLeft);
  infoSmallIcon = picture(loadingView2, "loading_white");
  infoSmallIcon->setAnimates(true);

  loadingView3 = new uikit::View(this);
  loadingView3->setHidden(true);
  meetingTitleLabel = label(loadingView3, "PingFangSC-Medium", 24, white, std::string(),
                            uikit::TextAlignment::kCenter);
  timePasswordLabel = label(loadingView3, "PingFangSC-Regular", 16, white, std::string(),
                            uikit::TextAlignment::kCenter);
  noPersonLabel = label(loadingView3, "PingFangSC-Regular", 16, hex("#FFFFFF", 0.6),
                        QMViewsText("NO_PERSON_TIPS"), uikit::TextAlignment::kCenter);
  noPersonLabel->setHidden(true);
  avatorView = new uikit::View(loadingView3);
  avatorView->setHidden(true);
  personCountLabel = label(avatorView, "PingFangSC-Regular", 16, white, std::string(),
                           uikit::TextAlignment::kCenter);

  defautlSettingView = new QMRoundView(this);
  defautlSettingView->setBackgroundColor(hex("#66809A", 0.15), hex("#66809A", 0.15), 17.5);
  defautlSettingView->setHidden(true);
  micImageView = picture(defautlSettingView, "conf_loading_mic");
  cameraImageView = picture(defautlSettingView, "conf_loading_video");
  const auto grey = hex("#66809A");
  micSettingLabel = label(defautlSettingView, "PingFangSC-Regular", 16, grey,
                          QMViewsText("MIC_MUTE_BY_DEFAULT"), uikit::TextAlignment::kLeft);
  cameraSettingLabel = label(defautlSettingView, "PingFangSC-Regular", 16, grey,
                             QMViewsText("CAMERA_MUTE_BY_DEFAULT"), uikit::TextAlignment::kLeft);
  micAndCameraSettingLabel =
      label(defautlSettingView, "PingFangSC-Regular", 16, grey,
            QMViewsText("MIC_AND_CAMERA_MUTE_BY_DEFAULT"), uikit::TextAlignment::kLeft);
  // Each mode shows its own elements; none belongs to the banner until then.
  for (QWidget* w : {static_cast<QWidget*>(micImageView), static_cast<QWidget*>(cameraImageView),
                     static_cast<QWidget*>(micSettingLabel),
                     static_cast<QWidget*>(cameraSettingLabel),
                     static_cast<QWidget*>(micAndCameraSettingLabel)}) {
    w->setHidden(true);
  }
  layoutContent();
}

void QMLoadingView::layoutContent() {
  if (backView == nullptr || laying_) return;
  laying_ = true;
  const int W = width();
  const int H = height();
  const bool english = QMViewsIsEnglish();
  backView->setImage(QMWindowImage("conf_tool_loading_background"));
  place(backView, {0, 0, W, H});
  place(controlView, {20, H - 27, 80, 12});

  if (const BannerRow* row = bannerRowFor(defaultSettingMode)) {
    defautlSettingView->setHidden(false);
    uikit::Label* labels[3] = {micAndCameraSettingLabel, micSettingLabel, cameraSettingLabel};
    const size_t index = static_cast<size_t>(row - kBannerRows);
    for (size_t i = 0; i < 3; ++i) labels[i]->setHidden(i != index);
    micImageView->setHidden(!row->mic);
    cameraImageView->setHidden(!row->camera);
    const int width = english ? row->widthEnglish : row->widthOther;
    const int xWidth = english ? row->xWidthEnglish : row->xWidthOther;
    place(defautlSettingView, {(W - xWidth) / 2, 260, width, row->height});
    if (row->mic) place(micImageView, row->micFrame);
    if (row->camera) place(cameraImageView, row->cameraFrame);
    place(labels[index], english ? row->labelEnglish : row->labelOther);
  }

  const bool loading = loadingBigLabel->stringValue() == QMViewsText("LOADING_TIPS");
  if (loading) {
    place(loadingView1, {(W - (english ? 180 : 200)) / 2, (H - 35) / 2, 600, 600});
    place(loadingBigLabel, {70, english ? 34 : 32, 600, 40});
    place(infoBigIcon, {0, 0, 70, 100});
  } else if (english) {
    place(loadingView1, {150, (H - 35) / 2, 1000, 600});
    place(loadingBigLabel, {30, 36, 1000, 40});
    place(infoBigIcon, {0, 0, 80, 100});
  } else {
    place(loadingView1, {(W - 500) / 2, (H - 35) / 2, 600, 600});
    place(loadingBigLabel, {30, 36, 600, 40});
    place(infoBigIcon, {0, 0, 80, 100});
  }

  place(loadingView2, {(W - (english ? 220 : 160)) / 2, 106, 300, 200});
  place(infoSmallIcon, {0, 100, 40, 60});
  place(loadingSmallLabel, {english ? 45 : 40, 120, 250, 25});

  place(loadingView3, {(W - 600) / 2, H - 300, 600, 185});
  place(meetingTitleLabel, {0, 145, 600, 40});
  place(noPersonLabel, {0, 50, 600, 25});
  place(avatorView, {0, 0, 600, 92});
  place(personCountLabel, {0, 50, 600, 25});
  laying_ = false;
}

void QMLoadingView::hiddenMeetingInfoView() {
  loadingView1->setHidden(false);
  loadingView2->setHidden(true);
  loadingView3->setHidden(true);
  loadingBigLabel->setStringValue(QMViewsText("REFRESH_MEETING_TIPS"));
  layoutContent();
}

void QMLoadingView::closeButtonPressed() {
  QMMessageMode::sharedInstance().actionLog("loading-close-button");
  QMHostUtils::closeApp();
}

void QMLoadingView::paintEvent(QPaintEvent* event) {
  QMView::paintEvent(event);
  layoutContent();
}

void QMLoadingView::resizeEvent(QResizeEvent* event) {
  QMView::resizeEvent(event);
  layoutContent();
}
