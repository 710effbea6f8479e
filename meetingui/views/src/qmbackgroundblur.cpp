/*
 * Shows a grid of eight background choices below a preview and applies the one that is clicked. A
 * click updates the meeting config, passes the choice to the publisher's media stream, moves the
 * selection border and then tells the host. For blur and pictures the previous choice is noted
 * first, so that a refusal by the stream can be undone and the host is not told. The window
 * controller owns the grid's controller and places its view in the page. The table of background
 * types ties the parts together, as its row order is also the order of the items, images and
 * buttons.
 */
#include "qmviews/qmbackgroundblur.h"

#include <QMouseEvent>

#include "qmauxviews_internal.h"
#include "qmconference/qmfeedclient.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews_internal.h"

using qmrtc::kRTCVideoBlurModeBlur;
using qmrtc::kRTCVideoBlurModePicture;

// A row's index is its type plus one, so type 3 sits at index 4. Rows 0 and 1 must stay the ones
// for none and blur, because loadView and viewDidLoad put the two captions on items 0 and 1. The
// last column names the picture file; where it is null, backgroundPictureClicked ignores the type.
const QMBackgroundTypeRow kQMBackgroundTypeRows[kQMBackgroundTypeCount] = {
    {-1, "custom1", "background_item_pic_0", false, kRTCVideoBlurModePicture, nullptr},
    {0, "custom2", "background_item_pic_1", true, kRTCVideoBlurModeBlur, nullptr},
    {1, "custom3", "background_item_pic_2", true, kRTCVideoBlurModePicture, "background_1"},
    {2, "custom4", "background_item_pic_3", true, kRTCVideoBlurModePicture, "background_2"},
    {3, "custom5", "background_item_pic_4", true, kRTCVideoBlurModePicture, "background_3"},
    {4, "custom6", "background_item_pic_5", true, kRTCVideoBlurModePicture, "background_4"},
    {5, "custom7", "background_item_pic_6", true, kRTCVideoBlurModePicture, "background_5"},
    {6, "custom8", "background_item_pic_7", true, kRTCVideoBlurModePicture, "background_6"},
};

// Finds the row by its type value, not by index. An unknown type, such as a stored value of 9,
// gives null, and both callers then leave the selection as it is.
const QMBackgroundTypeRow* QMBackgroundTypeFor(int64_t type) {
  for (const QMBackgroundTypeRow& row : kQMBackgroundTypeRows) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

namespace {

using qmviews::hex;
using qmviews::kRegularFont;

constexpr int kGridWidth = 560;
constexpr int kGridHeight = 140;

// A caption that reports clicks, as the item's own button would.
class ClickLabel : public uikit::Label {
 public:
  ClickLabel(const std::string& text, QWidget* parent, std::function<void()> click)
      : uikit::Label(text, parent), click_(std::move(click)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (click_) click_();
    // Accepting the press stops it from travelling on to the parent widget.
    event->accept();
  }

 private:
  std::function<void()> click_;
};

}  // namespace

// ---- The grid

QMBackgroundBlurCollectionViewController::QMBackgroundBlurCollectionViewController(
    std::shared_ptr<QMConferenceManagerProtocol> conferenceManager)
    : conferenceManager_(std::move(conferenceManager)) {}

void QMBackgroundBlurCollectionViewController::loadView() {
  auto* root = new uikit::View();
  root->resize(kGridWidth, kGridHeight);
  // Created before the items, the border lies beneath them. It is 6 larger than an item both ways,
  // so a rim of 3 shows on each side.
  itemBorder_ = new uikit::ImageView(root);
  itemBorder_->setScaling(uikit::ImageScaling::kToFit);
  itemBorder_->setImage(QMViewsImage("background_item_border"));
  itemBorder_->resize(kItemWidth + 6, kItemHeight + 6);
  // Four items to a row, the first row being the upper one. For k = 5 the column is 1 and the row
  // 1, so the item goes to x 20 + 138 = 158, 12 above the bottom edge.
  for (int k = 0; k < static_cast<int>(kQMBackgroundTypeCount); ++k) {
    auto* item = new QMRoundView(root);
    item->setObjectName(kQMBackgroundTypeRows[k].item);
    const int column = k % 4;
    const int row = k / 4;
    qmviews::placeFromBottomLeft(item,
                                 {20 + column * 138, row == 0 ? 78 : 12, kItemWidth, kItemHeight});
    auto* picture = new uikit::ImageView(item);
    picture->setScaling(uikit::ImageScaling::kToFit);
    picture->setGeometry(0, 0, kItemWidth, kItemHeight);
    // Drawn above the item's button, the picture must not take the click
    // that the button answers.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* button = new NXFancyButton(item);
    button->setGeometry(0, 0, kItemWidth, kItemHeight);
    const int64_t type = kQMBackgroundTypeRows[k].type;
    // The root view is the connection's context, so the connection ends with the view. The type is
    // captured by value; -1 and 0 have handlers of their own and the others go to the picture
    // handler.
    QObject::connect(button, &QPushButton::clicked, root, [this, type] {
      if (type == -1) {
        backgroundNoneClicked();
      } else if (type == 0) {
        backgroundBlurClicked();
      } else {
        backgroundPictureClicked(static_cast<int>(type));
      }
    });
    // The three lists grow together, so one index finds an item, its image and its button, and
    // also the matching table row.
    items_.push_back(item);
    images_.push_back(picture);
    buttons_.push_back(button);
  }
  // The captions cover their whole item and lie above its button, so they take the press
  // themselves and call the same handler as the button would.
  noneLabel_ = new ClickLabel(std::string(), items_[0], [this] { backgroundNoneClicked(); });
  blurLabel_ = new ClickLabel(std::string(), items_[1], [this] { backgroundBlurClicked(); });
  for (uikit::Label* label : {noneLabel_, blurLabel_}) {
    label->setTextAlignment(uikit::TextAlignment::kCenter);
    label->setGeometry(0, 0, kItemWidth, kItemHeight);
  }
  setView(root);
}

void QMBackgroundBlurCollectionViewController::viewDidLoad() {
  uikit::ViewController::viewDidLoad();
  const QFont font = QMFontUtils::fontWithName(kRegularFont, 12);
  buttons_[0]->setFancyTitleWithText("None", hex("#FFFFFF", 1), font);
  buttons_[1]->setFancyTitleWithText("Blur", hex("#FFFFFF", 1), font);
  noneLabel_->setStringValue(QMViewsText("BACKGROUND_BLUR_ITEM_LABEL_NONE"));
  blurLabel_->setStringValue(QMViewsText("BACKGROUND_BLUR_ITEM_LABEL_BLUR"));
  for (uikit::Label* label : {noneLabel_, blurLabel_}) {
    label->setFont(font);
    label->setTextColor(hex("#FFFFFF", 1));
  }
  // The images were created before the buttons and so start out beneath them; raise() brings them
  // to the front. That would also cover the captions, which is why the two labels are raised after
  // this loop.
  for (size_t k = 0; k < items_.size(); ++k) {
    buttons_[k]->setBackgroundColor(uikit::Color::white(), 0);
    images_[k]->setImage(QMViewsImage(kQMBackgroundTypeRows[k].thumbnail));
    images_[k]->raise();
  }
  noneLabel_->raise();
  blurLabel_->raise();
  const std::shared_ptr<QMSDKMeetingConfigInternal> c = config();
  // Blur that is switched off, or a missing config, selects the first item whatever type is
  // stored. The items must already exist here, since the border is placed from their frames.
  selectBackgroundType(c && c->backgroundBlurEnabled() ? c->backgroundBlurType() : -1);
}

QMRoundView* QMBackgroundBlurCollectionViewController::item(int k) {
  // Asks for the view first, because the lists are filled in loadView. The argument counts from 1:
  // item(3) is items_[2], whose type is 1. Outside 1 to 8 the answer is null. button() and image()
  // follow the same rule.
  view();
  return k >= 1 && k <= 8 ? items_[static_cast<size_t>(k - 1)] : nullptr;
}
NXFancyButton* QMBackgroundBlurCollectionViewController::button(int k) {
  view();
  return k >= 1 && k <= 8 ? buttons_[static_cast<size_t>(k - 1)] : nullptr;
}
uikit::ImageView* QMBackgroundBlurCollectionViewController::image(int k) {
  view();
  return k >= 1 && k <= 8 ? images_[static_cast<size_t>(k - 1)] : nullptr;
}
uikit::ImageView* QMBackgroundBlurCollectionViewController::itemBorder() {
  view();
  return itemBorder_;
}

std::shared_ptr<QMSDKMeetingConfigInternal> QMBackgroundBlurCollectionViewController::config()
    const {
  return conferenceManager_ ? conferenceManager_->meetingConfig() : nullptr;
}

void QMBackgroundBlurCollectionViewController::selectBackgroundType(int64_t type) {
  const QMBackgroundTypeRow* row = QMBackgroundTypeFor(type);
  if (!row) return;
  // The row's distance from the start of the table is the item's index: type 3 gives 4, the fifth
  // item.
  const uikit::Rect f = uikit::frameOf(items_[static_cast<size_t>(row - kQMBackgroundTypeRows)]);
  // 3 points out on every side: the origin 3 up and left in the kit's
  // coordinates is the design's 3 left and down.
  uikit::setFrame(itemBorder_, {f.x - 3, f.y - 3, f.width + 6, f.height + 6});
}

void QMBackgroundBlurCollectionViewController::tellHost(int64_t type) {
  if (delegate_ && delegate_->answersBackgroundBlurSelected())
    delegate_->onBackgroundBlurSelected(type);
}

void QMBackgroundBlurCollectionViewController::tellStream(bool enabled, int mode,
                                                          const std::optional<std::string>& path) {
  const std::shared_ptr<QMFeedClient> publisher =
      conferenceManager_ ? conferenceManager_->publisher() : nullptr;
  // Without a publisher or a stream there is nothing to refuse, so refused_ stays as it was and
  // the choice remains in the config.
  if (!publisher || !publisher->mediaStream()) return;
  // A refusal reaches the person as the service's notice; the click undoes.
  if (!publisher->mediaStream()->setBackgroundBlur(enabled, mode, path)) refused_ = true;
}

QMBackgroundBlurCollectionViewController::Choice QMBackgroundBlurCollectionViewController::choice()
    const {
  const std::shared_ptr<QMSDKMeetingConfigInternal> c = config();
  if (!c) return {};
  return {c->backgroundBlurEnabled(), c->backgroundBlurType()};
}

// Puts back the config and the border from before the click if the stream refused. Say picture 2
// was on and picture 4 is clicked: the config and border go to 4, the stream refuses, and both
// return to 2. The caller must stop when this returns true, so that the host never hears of 4. The
// flag is cleared here, so one refusal is undone once.
bool QMBackgroundBlurCollectionViewController::undoneIfRefused(const Choice& before) {
  if (!refused_) return false;
  refused_ = false;
  if (const auto c = config()) {
    c->setBackgroundBlurEnabled(before.enabled);
    c->setBackgroundBlurType(before.type);
  }
  selectBackgroundType(before.enabled ? before.type : -1);
  return true;
}

void QMBackgroundBlurCollectionViewController::stopBackgroundBlur() {
  const std::shared_ptr<QMSDKMeetingConfigInternal> c = config();
  if (c && c->backgroundBlurEnabled()) {
    c->setBackgroundBlurEnabled(false);
    c->setBackgroundBlurType(-1);
    QMViewsCommitAction({{"value", "backgroundBlur"}, {"status", "close"}, {"stage", "setting"}});
  }
  // Told even when the blur was already off or there is no config, and after the flag was cleared,
  // because the value passed is read back from the config.
  tellStream(c && c->backgroundBlurEnabled(), kRTCVideoBlurModePicture, std::nullopt);
}

// Switches the blur on in the config if it was off; if it was on, only a change is logged. The
// type is not written here, that is left to the click handlers.
void QMBackgroundBlurCollectionViewController::enableOrChange() {
  const std::shared_ptr<QMSDKMeetingConfigInternal> c = config();
  if (c && c->backgroundBlurEnabled()) {
    QMViewsCommitAction({{"value", "backgroundBlur"}, {"stage", "change"}});
    return;
  }
  if (c) c->setBackgroundBlurEnabled(true);
  QMViewsCommitAction({{"value", "backgroundBlur"}, {"status", "open"}, {"stage", "setting"}});
}

void QMBackgroundBlurCollectionViewController::setBackgroundBlur() {
  enableOrChange();
  tellStream(true, kRTCVideoBlurModeBlur, std::nullopt);
}

void QMBackgroundBlurCollectionViewController::selectBackground(
    const std::optional<std::string>& path) {
  enableOrChange();
  tellStream(true, kRTCVideoBlurModePicture, path);
}

// Turning the background off has no undo: refused_ is not looked at afterwards, and the host is
// told in any case.
void QMBackgroundBlurCollectionViewController::backgroundNoneClicked() {
  refused_ = false;
  stopBackgroundBlur();
  // stopBackgroundBlur resets the type only if the blur was on, so it is written here for the
  // other case too.
  if (const auto c = config()) c->setBackgroundBlurType(-1);
  selectBackgroundType(-1);
  tellHost(-1);
}

void QMBackgroundBlurCollectionViewController::backgroundBlurClicked() {
  // Must be taken before setBackgroundBlur, which already switches the config on. A later copy
  // would hold the new state and there would be nothing to go back to.
  const Choice before = choice();
  refused_ = false;
  setBackgroundBlur();
  if (undoneIfRefused(before)) return;
  if (const auto c = config()) c->setBackgroundBlurType(0);
  selectBackgroundType(0);
  tellHost(0);
}

void QMBackgroundBlurCollectionViewController::backgroundPictureClicked(int n) {
  const QMBackgroundTypeRow* row = QMBackgroundTypeFor(n);
  // Types -1 and 0 have no picture, so they end here along with unknown numbers, before the config
  // is touched.
  if (!row || !row->picture) return;
  const Choice before = choice();
  refused_ = false;
  // Unlike the blur handler, this one writes the type and moves the border before asking the
  // stream. undoneIfRefused therefore has both to restore.
  if (const auto c = config()) c->setBackgroundBlurType(n);
  selectBackgroundType(n);
  selectBackground(QMViewsResourceFile(row->picture, "jpg"));
  if (undoneIfRefused(before)) return;
  tellHost(n);
}

// ---- The window

QMBackgroundBlurWindowController::QMBackgroundBlurWindowController(
    const std::string& /*nibName*/, ConferenceManager conferenceManager, QMViewsHost delegate)
    : QMPreviewWindowController(uikit::Size{kWidth, kHeight}, conferenceManager, delegate),
      collection_(std::make_unique<QMBackgroundBlurCollectionViewController>(conferenceManager)) {
  // The base class was given the delegate before this body runs, so the parameter can be moved
  // from here.
  collection_->setDelegate(std::move(delegate));
}

QMBackgroundBlurWindowController::~QMBackgroundBlurWindowController() {
  // The grid's view goes with its controller, before the window.
  if (collection_ && collection_->isViewLoaded()) collection_->view()->setParent(nullptr);
}

void QMBackgroundBlurWindowController::windowDidLoad() {
  buildPreviewPage(uikit::Rect{160, 48, 320, 180});
  uikit::Window* win = window();
  win->setTitle(QMViewsText("MEETING_SETTING_BACKGROUND_SETTING"));
  uikit::Label* title =
      qmviews::plainLabel(headerView(), QMViewsText("MEETING_SETTING_BACKGROUND_SETTING"),
                          kRegularFont, 16, hex("#FFFFFF", 1));
  uikit::setFrame(title, {20, 10, 300, 24});
  QWidget* page = mainView();
  const uikit::Color text = hex("#1F3858", 0.6);
  previewTextLabel_ = qmviews::plainLabel(page, QMViewsText("BACKGROUND_BLUR_PREVIEW_LABEL"),
                                          kRegularFont, 12, text);
  uikit::setFrame(previewTextLabel_, {160, 20, 320, 20});
  backgroundBlurTextLabel_ = qmviews::plainLabel(page, QMViewsText("BACKGROUND_BLUR_CHOOSE_LABEL"),
                                                 kRegularFont, 16, text);
  uikit::setFrame(backgroundBlurTextLabel_, {40, 236, 400, 24});
  collectionView_ = new uikit::View(page);
  uikit::setFrame(collectionView_, {40, 266, kGridWidth, kGridHeight});
  // Asking for the view builds the grid. Its controller still owns it, although it becomes a child
  // of this page; the destructor detaches it again for that reason.
  uikit::View* grid = collection_->view();
  grid->setParent(collectionView_);
  grid->setGeometry(0, 0, kGridWidth, kGridHeight);
  // QWidget::setParent hides the widget it moves, so the grid has to be shown again.
  grid->show();
}

void QMBackgroundBlurWindowController::setupView() {
  window();
  showViewWithItem();
}

void QMBackgroundBlurWindowController::showBackgroundBlurWithClient(
    const ConferenceManager& manager) {
  takeConferenceManager(manager);
  showViewWithItem();
}
