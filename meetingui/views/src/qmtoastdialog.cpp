/*
 * Shows message dialogs one after another in a single reused window, and a separate card with a
 * passing tip. showToastDialog puts a request on screen at once, or queues it while isShowDialog_
 * is set. A button press runs its handler and hiddenView, which closes the window and then lets
 * checkDialogArray bring up the next request. showInternal fills the same view anew each time, so
 * everything left from the previous dialog has to be overwritten there. When the network returns,
 * the dialog about its loss goes away without a press.
 */
#include "qmviews/qmtoastdialog.h"

#include <QResizeEvent>

#include "foundation/notification.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "qmviews_internal.h"

namespace {

using qmviews::hex;
using qmviews::kRegularFont;
using qmviews::placeFromBottomLeft;

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

// Counts characters in UTF-8 by skipping continuation bytes, which have the form 10xxxxxx. A
// two-byte letter followed by a three-byte one gives 2, where size() gives 5.
size_t codePoints(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// A label of the cards: not editable, not selectable, plain text.
uikit::Label* cardLabel(QWidget* parent, double points, uikit::Color color) {
  auto* label = new uikit::Label(std::string(), parent);
  label->setFont(QMFontUtils::fontWithName(kRegularFont, points));
  label->setTextColor(color);
  label->setWraps(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  return label;
}

}  // namespace

// ---- The dialog's card

QMToastDialogView::QMToastDialogView(QWidget* parent) : QMRoundView(parent) {
  resize(kWidth, kHeight);
}

void QMToastDialogView::setupView() {
  setBackgroundColor(hex("#FFFFFF", 1), hex("#FFFFFF", 1), 10);
  infoImageView_ = new uikit::ImageView(this);
  infoImageView_->setImage(QMViewsImage("conf_dialog_warn"));
  title_ = cardLabel(this, 16, hex("#000000", 0.8));
  // Named, so a host's test drive can read what the dialog says.
  title_->setObjectName("dialogTitle");
  desc_ = cardLabel(this, 12, hex("#000000", 0.4));
  firstButton_ = new QMRoundButton(this);
  secondButton_ = new QMRoundButton(this);
  thirdButton_ = new QMRoundButton(this);
  // Named, so a host's test drive can answer a dialog it cannot reach.
  firstButton_->setObjectName("firstButton");
  secondButton_->setObjectName("secondButton");
  thirdButton_->setObjectName("thirdButton");
  QObject::connect(firstButton_, &QPushButton::clicked, this, [this] { firstButtonPressed(); });
  QObject::connect(secondButton_, &QPushButton::clicked, this, [this] { secondButtonPressed(); });
  QObject::connect(thirdButton_, &QPushButton::clicked, this, [this] { thirdButtonPressed(); });
  changeViewLayout();
}

// Picks a smaller font for a title that would not fit its frame. With a description the title has
// a single line, and outside English 16 characters bring it down to 13 while 15 keep 16. Without
// one it has a tall frame, and only English texts of 81 characters or more go down to 12.
double QMToastDialogView::titleFontSize(const std::string& title, bool hasDescription,
                                        bool english) {
  const size_t length = codePoints(title);
  if (!hasDescription) return english && length >= 81 ? 12 : 16;
  return !english && length >= 16 ? 13 : 16;
}

void QMToastDialogView::changeViewLayout() {
  if (!title_) return;
  // isHidden() reads the flag set on the label itself. isVisible() would be false for as long as
  // the window is not shown, and the layout would be wrong on the first show.
  const bool hasDescription = !desc_->isHidden();
  placeFromBottomLeft(infoImageView_, {24, 105, 24, 24});
  // Above a description, which ends at 52 + 50 = 102, the title gets one line from 110. Alone it
  // takes the height from 50 to 134 and can wrap.
  placeFromBottomLeft(title_, hasDescription ? uikit::Rect{61, 110, 290, 25} : uikit::Rect{61, 50, 242, 84});
  placeFromBottomLeft(desc_, {61, 52, 262, 50});
  placeFromBottomLeft(firstButton_, {229, 20, 72, 28});
  placeFromBottomLeft(secondButton_, {144, 20, 72, 28});
  placeFromBottomLeft(thirdButton_, {60, 20, 72, 28});
  title_->setFont(QMFontUtils::fontWithName(
      kRegularFont, titleFontSize(title_->stringValue(), hasDescription, QMViewsIsEnglish())));
}

void QMToastDialogView::resizeEvent(QResizeEvent* event) {
  QMRoundView::resizeEvent(event);
  changeViewLayout();
}

void QMToastDialogView::hiddenView() {
  // The block may run after the view is gone, which the QPointer notices.
  QMPerformBlockOnMainThread([self = QPointer<QMToastDialogView>(this)] {
    if (!self) return;
    // Closing comes first: hiddenHandler may put the next dialog into the same window, and a close
    // after that would take it off the screen again.
    if (self->closeHandler) self->closeHandler();
    if (self->hiddenHandler) {
      // Called through a copy, so the running closure survives if the member is replaced
      // meanwhile.
      const QMHandler handler = self->hiddenHandler;
      handler();
    }
  });
}

void QMToastDialogView::firstButtonPressed() {
  const QMHandler handler = firstHandler;
  // Runs while the dialog still counts as shown, so a dialog requested from here joins the queue
  // and hiddenView then brings up the next one. The other two buttons hide first and call their
  // handler afterwards.
  if (handler) handler();
  hiddenView();
}

// The closure is taken before the next dialog replaces it.
void QMToastDialogView::secondButtonPressed() {
  const QMHandler handler = secondHandler;
  hiddenView();
  if (handler) handler();
}

void QMToastDialogView::thirdButtonPressed() {
  const QMHandler handler = thirdHandler;
  hiddenView();
  if (handler) handler();
}

// Clicks the visible button that bears the cancel text, so Escape takes the same path as the
// mouse. The text decides because cancel can be any of the three; without such a button Escape
// does nothing.
void QMToastDialogView::cancelByEscape() {
  for (QMRoundButton* b : {thirdButton_, secondButton_, firstButton_}) {
    if (b != nullptr && !b->isHidden() && b->titleText() == QMViewsText("CANCEL")) {
      b->click();
      return;
    }
  }
}

// ---- The dialog's window

QMToastDialogWindowController::QMToastDialogWindowController(const std::string& nibName,
                                                             uikit::Window* parentWindow,
                                                             QMWindowManager& windows)
    : windows_(windows), parentWindow_(parentWindow) {
  (void)nibName;  // the window is built in code
  qmnotify::observe<qmnotify::NetWorkAvaliable>(this, [this] {
    // Posted on the main thread; a post from elsewhere is handed over.
    QMOnMain(lifetime_, [this] { netWorkAvaliable(); });
  });
}

QMToastDialogWindowController::~QMToastDialogWindowController() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

std::unique_ptr<uikit::Window> QMToastDialogWindowController::loadWindow() {
  auto window = std::make_unique<uikit::Window>(
      uikit::Size{QMToastDialogView::kWidth, QMToastDialogView::kHeight});
  window->setBorderless(true);
  window->setBackgroundColor(uikit::Color::clear());
  window->setEscapeHandler([this] {
    // The view is asked for at each press because the window exists before showInternal makes the
    // view.
    if (QMToastDialogView* view = toastDialogView()) view->cancelByEscape();
  });
  return window;
}

void QMToastDialogWindowController::showToastDialog(QMToastDialogRequest request) {
  // Requests are added at the back and taken from the front, so they appear in the order they
  // came.
  if (isShowDialog_) {
    if (!request.title) request.title = std::string();
    toastDialogArray_.push_back(std::move(request));
    return;
  }
  isShowDialog_ = true;
  showInternal(std::move(request));
}

void QMToastDialogWindowController::checkDialogArray() {
  // Cleared before the test, so that with an empty queue the next request is shown at once instead
  // of waiting for a press that will not come.
  isShowDialog_ = false;
  if (toastDialogArray_.empty()) return;
  QMToastDialogRequest next = std::move(toastDialogArray_.front());
  toastDialogArray_.pop_front();
  isShowDialog_ = true;
  showInternal(std::move(next));
}

void QMToastDialogWindowController::netWorkAvaliable() {
  // Set only by showInternal when it shows the no-network text, so other dialogs are left for the
  // user to answer.
  if (!currentNetToastTitle_) return;
  // A waiting dialog simply takes over the open window, and showInternal renews the title mark.
  // Only with an empty queue are the flags reset here and the window closed. No button handler is
  // called on either path.
  if (!toastDialogArray_.empty()) {
    checkDialogArray();
    return;
  }
  isShowDialog_ = false;
  currentNetToastTitle_.reset();
  window()->close();
}

void QMToastDialogWindowController::showInternal(QMToastDialogRequest r) {
  uikit::Window* win = window();
  // Built once, at the first dialog; the two handlers set here stay for all later ones, unlike the
  // button handlers below.
  if (!toastDialogView_) {
    toastDialogView_ = new QMToastDialogView(win);
    toastDialogView_->setupView();
    toastDialogView_->setGeometry(0, 0, QMToastDialogView::kWidth, QMToastDialogView::kHeight);
    toastDialogView_->hiddenHandler = [this] { checkDialogArray(); };
    toastDialogView_->closeHandler = [this] { windows_.closeToastDialog(); };
  }
  QMToastDialogView* view = toastDialogView_;

  if (uikit::Window* parent = windows_.parentWindow()) {
    parent->addChildWindow(win);
    // Half of the width and height left over goes on each side: a parent 100 wider than the dialog
    // puts it 50 from the parent's left edge. Without a parent it goes to a fixed place.
    const uikit::Rect p = QMWindowManager::windowFrame(parent);
    QMWindowManager::setWindowOrigin(
        win, {p.x + (p.width - QMToastDialogView::kWidth) / 2,
              p.y + (p.height - QMToastDialogView::kHeight) / 2});
  } else {
    QMWindowManager::setWindowOrigin(win, {100, 100});
  }

  const std::string title = r.title.value_or(std::string());
  view->title()->setStringValue(title);
  view->title()->setHidden(title.empty());
  // The request carries no kind, so the no-network dialog is recognised by its title in the
  // current language. Any other title clears the mark.
  const std::string netTitle = QMViewsText("NO_NETWEAK_TIPS");
  if (!title.empty() && title == netTitle)
    currentNetToastTitle_ = netTitle;
  else
    currentNetToastTitle_.reset();

  view->desc()->setStringValue(r.desc.value_or(std::string()));
  view->desc()->setHidden(!present(r.desc));

  // A dialog without buttons could never be answered and would hold every
  // later one back.
  if (!present(r.firstButtonText) && !present(r.secondButtonText) && !r.showThirdButton) {
    QMLogInfo(qmviews::kModule, "a dialog without buttons gets the confirm button");
    // Written into the request before the code below reads it, so the added button is styled and
    // shown like one that was asked for.
    r.firstButtonText = QMViewsText("CONFIRM");
  }
  const QFont font = QMFontUtils::fontWithName(kRegularFont, 12);
  if (present(r.firstButtonText)) {
    const uikit::Color bg = r.firstButtonBgColor.value_or(hex("#177EE6", 1));
    view->firstButton()->setBorderColor(bg, bg, hex("#FFFFFF", 1), font, 14, *r.firstButtonText);
  }
  // Set either way for each dialog, since the button may still be shown or hidden from the one
  // before.
  view->firstButton()->setHidden(!present(r.firstButtonText));
  if (present(r.secondButtonText)) {
    view->secondButton()->setBorderColor(r.secondBorderColor.value_or(hex("#1F3858", 0.3)),
                                         r.secondButtonBgColor.value_or(hex("#FFFFFF", 1)),
                                         r.secondButtonTextColor.value_or(hex("#1F3858", 0.6)),
                                         font, 14, *r.secondButtonText);
  }
  view->secondButton()->setHidden(!present(r.secondButtonText));
  if (r.showThirdButton) {
    view->thirdButton()->setBorderColor(hex("#1F3858", 0.3), hex("#FFFFFF", 1),
                                        hex("#1F3858", 0.6), font, 14, QMViewsText("CANCEL"));
  }
  view->thirdButton()->setHidden(!r.showThirdButton);

  // All three are replaced, also by empty ones, so no button can run a closure of the previous
  // dialog.
  view->firstHandler = std::move(r.firstBlock);
  view->secondHandler = std::move(r.secondBlock);
  view->thirdHandler = std::move(r.thirdBlock);
  // Comes after the texts and hidden flags, because it picks the title's frame and font from them.
  view->changeViewLayout();
  view->update();
  // A dialog taken from the waiting list comes back on screen here.
  win->makeKeyAndOrderFront();
}

// ---- The phone call-in tip

QMToastTipsView::QMToastTipsView(QWidget* parent) : QMRoundView(parent) {}

void QMToastTipsView::setupView() {
  setBackgroundColor(hex("#FFFFFF", 1), hex("#FFFFFF", 1), 10);
  infoImageView_ = new uikit::ImageView(this);
  infoImageView_->setImage(QMViewsImage("conf_dialog_success"));
  title_ = cardLabel(this, 16, hex("#000000", 0.8));
  title_->setStringValue(QMViewsText("MEMBER_MAX_CALL_CELLPHONE"));
}

void QMToastTipsView::resizeEvent(QResizeEvent* event) {
  QMRoundView::resizeEvent(event);
  // A resize before setupView finds no children to place.
  if (!title_) return;
  placeFromBottomLeft(infoImageView_, {24, 54, 24, 24});
  placeFromBottomLeft(title_, {61, 10, 242, 74});
}

QMToastTipsWindowController::QMToastTipsWindowController(const std::string& nibName) {
  (void)nibName;  // the window is built in code
}

std::unique_ptr<uikit::Window> QMToastTipsWindowController::loadWindow() {
  return std::make_unique<uikit::Window>(uikit::Size{kWidth, kHeight});
}

void QMToastTipsWindowController::windowDidLoad() { setupView(); }

void QMToastTipsWindowController::setupView() {
  uikit::Window* win = window();
  // Each call makes a new view, so this belongs to windowDidLoad, which calls it once the window
  // is loaded.
  toastTipsView_ = new QMToastTipsView(win);
  toastTipsView_->setupView();
  win->setBorderless(true);
  win->setBackgroundColor(uikit::Color::clear());
  // A passing tip: the keyboard stays where it was.
  win->setTakesKeyboard(false);
  // setupView of the view places nothing itself; the resize event that follows from this size does
  // it, so the children have to exist by then.
  toastTipsView_->setGeometry(0, 0, kWidth, kHeight);
}
