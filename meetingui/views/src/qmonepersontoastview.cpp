#include "qmviews/qmonepersontoastview.h"

#include <QFontMetrics>
#include <QPointer>
#include <QPushButton>

#include "qmconference/qmconferenceitemmodel.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmtoastmanager.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews_internal.h"
#include "uikit/clipboard.h"

using qmviews::hex;
using qmviews::placeFromBottomLeft;

// The frames are those of the forms the texts were sized for; this system's
// row of the alone case is the one of every system from 10.13 on but 10.15.
const QMOnePersonToastView::LayoutRow
    QMOnePersonToastView::kLayoutRows[QMOnePersonToastView::kLayoutRowCount] = {
        {false, true, {40, 13, 270, 18}, {271, 11, 100, 18}, {346, 13, 300, 18},
         {576, 11, 130, 18}, {706, 13, 100, 18}},
        {false, false, {40, 13, 160, 18}, {176, 11, 80, 18}, {244, 13, 150, 18},
         {367, 11, 60, 18}, {426, 13, 100, 18}},
        {true, true, {40, 13, 270, 18}, {291, 11, 140, 18}, {426, 13, 30, 18},
         {451, 11, 130, 18}, {576, 13, 150, 18}},
        {true, false, {40, 13, 170, 18}, {180, 11, 120, 18}, {296, 13, 30, 18},
         {324, 11, 60, 18}, {384, 13, 100, 18}},
};

const QMOnePersonToastView::LayoutRow& QMOnePersonToastView::layoutRowFor(bool isOneMember,
                                                                          bool english) {
  for (const LayoutRow& row : kLayoutRows) {
    if (row.isOneMember == isOneMember && row.english == english) return row;
  }
  return kLayoutRows[0];
}

QMOnePersonToastView::QMOnePersonToastView(QWidget* parent) : QMView(parent) {}

void QMOnePersonToastView::setupView() {
  isOneMember_ = true;
  setBackgroundColor(hex("#000000", 0.8));
  infoImageView = new uikit::ImageView(this);
  infoImageView->setImage(QMViewsImage("conf_feedback_notifaction"));
  auto label = [this](const char* key) {
    auto* l = new uikit::Label(QMViewsText(key), this);
    l->setFont(QMFontUtils::fontWithName("PingFangSC-Regular", 12));
    l->setTextColor(hex("#FFFFFF", 1.0));
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
  };
  auto button = [this](void (QMOnePersonToastView::*action)()) {
    auto* b = new NXFancyButton(this);
    b->setFlat(true);
    QObject::connect(b, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
    return b;
  };
  text1 = label("TEXT_1_LABEL");
  addMemberButton = button(&QMOnePersonToastView::addMemberButtonPressed);
  addMemberButton->setFancyTitleWithText(QMViewsText("TEXT_2_LABEL"), hex("#1793E6", 1.0),
                                         QMFontUtils::fontWithName("PingFangSC-Medium", 12));
  text2 = label("TEXT_3_LABEL");
  passwordCopyButton = button(&QMOnePersonToastView::copyButtonPressed);
  passwordCopyButton->setFancyTitleWithText(QMViewsText("TEXT_4_LABEL"), hex("#1793E6", 1.0),
                                            QMFontUtils::fontWithName("PingFangSC-Regular", 12));
  text3 = label("TEXT_5_LABEL");
  text_qenmeetingPc = label("TEXT_5_LABEL");
  text_qenmeetingPc->setHidden(true);
  closeButton = button(&QMOnePersonToastView::closeButtonPressed);
  closeButton->setImage(QMViewsImage("conf_search_page_close_normal"));
  layoutContent();
}

void QMOnePersonToastView::updateTextContext(bool isOneMember) {
  const bool staff = QMClientConfigManager::sharedInstance().isStaff();
  const auto blue = hex("#1793E6", 1.0);
  if (staff) {
    text1->setStringValue(QMViewsText(isOneMember ? "TEXT_1_LABEL" : "TEXT_6_LABEL"));
    addMemberButton->setFancyTitleWithText(QMViewsText(isOneMember ? "TEXT_2_LABEL" : "TEXT_7_LABEL"),
                                           blue, QMFontUtils::fontWithName("PingFangSC-Medium", 12));
    text2->setStringValue(QMViewsText(isOneMember ? "TEXT_3_LABEL" : "TEXT_8_LABEL"));
    passwordCopyButton->setFancyTitleWithText(QMViewsText("TEXT_4_LABEL"), blue,
                                              QMFontUtils::fontWithName("PingFangSC-Regular", 12));
    text3->setStringValue(QMViewsText(isOneMember ? "TEXT_5_LABEL" : "TEXT_9_LABEL"));
    return;
  }
  if (isOneMember) return;
  // Nothing shows these again: once seen, the sentence stays.
  text_qenmeetingPc->setStringValue(QMViewsText("TEXT_EXTERNAL_QENMEETING_PC"));
  text_qenmeetingPc->setHidden(false);
  for (QWidget* w : {static_cast<QWidget*>(text1), static_cast<QWidget*>(addMemberButton),
                     static_cast<QWidget*>(text2), static_cast<QWidget*>(passwordCopyButton),
                     static_cast<QWidget*>(text3)}) {
    w->setHidden(true);
  }
}

void QMOnePersonToastView::layoutContent() {
  if (infoImageView == nullptr) return;
  const int W = width();
  placeFromBottomLeft(infoImageView, {17, 12, 14, 14});
  placeFromBottomLeft(text_qenmeetingPc, {40, 13, 900, 18});
  placeFromBottomLeft(closeButton, {W - 28, 13, 16, 16});
  const bool english = QMViewsIsEnglish();
  const LayoutRow& row = layoutRowFor(isOneMember_, english);
  // The rows' frames were sized for other texts in another font: they give
  // each element its line and the sentence its start, and each element is
  // as wide as its text, so no two run together and none leaves a gap.
  const int gap = english ? QFontMetrics(text1->font()).horizontalAdvance(QLatin1Char(' ')) : 2;
  const struct {
    QWidget* element;
    const uikit::Rect& frame;
    int width;
  } sentence[] = {
      {text1, row.text1, text1->sizeHint().width()},
      {addMemberButton, row.addMember, addMemberButton->titleWidth()},
      {text2, row.text2, text2->sizeHint().width()},
      {passwordCopyButton, row.copy, passwordCopyButton->titleWidth()},
      {text3, row.text3, text3->sizeHint().width()},
  };
  int x = row.text1.x;
  for (const auto& part : sentence) {
    placeFromBottomLeft(part.element, {x, part.frame.y, part.width, part.frame.height});
    x += part.width + gap;
  }
}

void QMOnePersonToastView::resizeEvent(QResizeEvent* event) {
  QMView::resizeEvent(event);
  layoutContent();
}

void QMOnePersonToastView::showToastWithMeetingInfo(
    std::shared_ptr<QMConferenceItemModel> meetingInfo, bool isOneMember,
    QMHandler addMemberHandle) {
  isOneMember_ = isOneMember;
  updateTextContext(isOneMember);
  layoutContent();
  setHidden(false);
  addMemberBlock_ = std::move(addMemberHandle);
  meetingInfo_ = std::move(meetingInfo);
}

void QMOnePersonToastView::hiddenToastView() {
  QPointer<QMOnePersonToastView> weak(this);
  QMOnMain(lifetime_, [weak] {
    if (weak) weak->setHidden(true);
  });
}

void QMOnePersonToastView::addMemberButtonPressed() {
  if (addMemberBlock_) addMemberBlock_();
  hiddenToastView();
}

void QMOnePersonToastView::closeButtonPressed() { hiddenToastView(); }

void QMOnePersonToastView::copyButtonPressed() {
  if (meetingInfo_ && meetingInfo_->password) uikit::setClipboardText(*meetingInfo_->password);
  QMToastManager* toasts = toasts_ ? toasts_ : QMToastManager::sharedInstance();
  toasts->pushToastMessage(std::make_shared<QMToastMessage>(
      nullptr, 16, 3, hex("#000000", 0.8), hex("#FFFFFF", 1.0), QImage(),
      QMViewsText("PASSWORD_COPY_TOAST"), std::nullopt));
  hiddenToastView();
}
