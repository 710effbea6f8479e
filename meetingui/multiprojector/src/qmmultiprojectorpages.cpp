/*
 * Builds the invite page and the confirmation page as fixed-size widgets, and the borderless
 * window that hosts either of them. The widgets keep no selection of their own: a click goes to
 * the page controller, and refresh() then reads the controller's state back and rebuilds the rows
 * from nothing. The invite page registers refresh() as the controller's change handler, while the
 * confirmation page calls it itself after an action that can alter its rows. Row handlers hold a
 * position in the controller's array, so rows have to be rebuilt whenever that array changes. The
 * window template creates the page once at load and refreshes it on each show.
 */
#include "qmmultiprojector/qmmultiprojectorpages.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "qmconference/qmfeedclient.h"
#include "qmmultiprojector/qmmultiprojectorreplies.h"
#include "qmmultiprojector_internal.h"
#include "qmsdk/qmparticipant.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "uikit/popover.h"

using qmmultiprojector::hex;
using qmmultiprojector::kMediumFont;
using qmmultiprojector::kRegularFont;
using qmmultiprojector::label;
using qmmultiprojector::setShown;
using qmmultiprojector::text;

namespace {

QFont regular(double size) { return QMFontUtils::fontWithName(kRegularFont, size); }

// A list in a scroll area at frame (top-left), rows stacked from the top.
QVBoxLayout* list(QWidget* parent, QRect frame, QWidget** host) {
  // The scroll area owns the rows widget, which owns the layout, so the returned pointer stays
  // valid as long as the scroll area does. Callers reach the rows widget through
  // layout->parentWidget() when they create a row.
  auto* scroll = new QScrollArea(parent);
  scroll->setGeometry(frame);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* rows = new QMView();
  rows->setBackgroundColor(uikit::Color::white());
  auto* layout = new QVBoxLayout(rows);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The stretch takes up the free space below the rows and keeps them at the top. It has to stay
  // last, so rows are inserted at an index before it and not appended.
  layout->addStretch(1);
  scroll->setWidget(rows);
  // The host is wanted only by a caller that shows and hides the whole list.
  if (host) *host = scroll;
  return layout;
}

// A pill button: a round view with a transparent titled button over it.
NXFancyButton* pill(QWidget* parent, QRect frame, const std::string& title, const char* fill,
                    double fillAlpha, const char* textColour, QMRoundView** view) {
  // The round view paints the fill and the button, its child of the same size, takes the clicks.
  // The view is handed back through the last parameter so that refresh() can fade the fill without
  // touching the button.
  auto* v = new QMRoundView(parent);
  v->setGeometry(frame);
  v->setBackgroundColor(hex(fill, fillAlpha), hex(fill, fillAlpha), 15);
  auto* b = new NXFancyButton(v);
  b->setFancyTitleWithText(title, hex(textColour), regular(14), uikit::TextAlignment::kCenter);
  b->setGeometry(0, 0, frame.width(), frame.height());
  if (view) *view = v;
  return b;
}

NXFancyButton* headerClose(QWidget* parent, int width) {
  auto* close = new NXFancyButton(parent);
  close->setImage(QMViewsImage("conf_search_page_close_normal"));
  // Leaves a gap of 14 at the right: 36 less the button's own 22.
  close->setGeometry(width - 36, 14, 22, 22);
  return close;
}

// The second line of a confirmation row by member type.
std::string confirmSecondLine(const QMParticipant& p) {
  // A missing member type counts as 0 and takes the default branch, which gives an empty line.
  switch (p.memberType.value_or(0)) {
    case 2: {
      const std::string city = p.city.value_or(std::string());
      const std::string bu = p.bu.value_or(std::string());
      // City "A" and unit "B" give "A-B". In the next line at least one of the two is empty, so
      // plain joining gives just the one that is set, without a stray dash.
      if (!city.empty() && !bu.empty()) return city + "-" + bu;
      if (!city.empty() || !bu.empty()) return city + bu;
      return text("MULTIPROJECTOR_ROOM_TIPS");
    }
    case 1: {
      const std::string dept = p.deptNameSplit().value_or(std::string());
      return dept.empty() ? text("DEPT_UNKNOW_TIPS") : dept;
    }
    case 3:
      return text(p.email && !p.email->empty() ? "EXTERNAL_MEMBER_EMAIL_TIPS" : "EXTERNAL_MEMBER_TIPS");
    default:
      return std::string();
  }
}

// Empties a list before it is filled again. A row is hidden at once because its deletion waits for
// the event loop, and without that it would stay visible over the new rows until then. It also
// leaves the layout at once, so the insert positions start again from 0.
template <class Row>
void retire(QVBoxLayout* layout, std::vector<Row*>& rows) {
  for (Row* row : rows) {
    row->hide();
    layout->removeWidget(row);
    // Later: the click being handled may be the row's own.
    row->deleteLater();
  }
  // Callers use rows.size() as the next insert position, so the vector must be empty here.
  rows.clear();
}

}  // namespace

// ---- Invite page

QMMultiProjectorInvitePageWidget::QMMultiProjectorInvitePageWidget(
    QMMultiProjectorInviteViewController& page, QWidget* parent)
    : QMView(parent), page_(page) {
  setFixedSize(kWidth, kHeight);
  setBackgroundColor(uikit::Color::white());
  titleLabel = label(this, text("MULTIPROJECTOR_INVITE_TITLE"), kMediumFont, 16, hex("#000000"));
  titleLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  titleLabel->setGeometry(0, 12, kWidth, 26);
  closeButton = headerClose(this, kWidth);
  // Passing this as the context object drops the connection when the widget is destroyed, so the
  // lambda cannot run on a dead page.
  QObject::connect(closeButton, &QPushButton::clicked, this, [this] { page_.closeButtonPressed(); });

  auto* tipsBack = new QMView(this);
  tipsBack->setBackgroundColor(hex("#3C99D8", 0.1));
  tipsBack->setGeometry(0, 48, kWidth, 30);
  tipsLabel = label(tipsBack, text("MULTIPROJECTOR_INVITE_TIPS"), kRegularFont, 12, hex("#1F3858", 0.8));
  tipsLabel->setGeometry(20, 6, kWidth - 40, 18);

  auto* searchBox = new QMRoundBox(this);
  searchBox->setLineColor(hex("#1F3858", 0.2), 1, uikit::Color::white(), 18);
  searchBox->setGeometry(20, 90, kWidth - 40, 36);
  searchTextField = new QMSearchField(searchBox);
  searchTextField->setBordered(false);
  searchTextField->setTextColor(hex("#000000"));
  searchTextField->setPlaceholder(text("MULTIPROJECTOR_SEARCH_TIPS"));
  searchTextField->setFont(regular(12));
  searchTextField->setGeometry(16, 6, kWidth - 72, 24);
  // textChanged fires for changes made by code as well as for typing. The clear button relies on
  // that to start a search for empty text, and clearSearchText() has to block it.
  QObject::connect(searchTextField, &QLineEdit::textChanged, this,
                   [this](const QString& value) { page_.doSearch(value.toStdString()); });
  searchCloseButton = new NXFancyButton(searchBox);
  searchCloseButton->setImage(QMViewsImage("conf_search_page_close_normal"));
  searchCloseButton->setGeometry(kWidth - 40 - 30, 9, 18, 18);
  // Clearing the field clears the list too.
  QObject::connect(searchCloseButton, &QPushButton::clicked, this, [this] { searchTextField->clear(); });

  selectedLabel = label(this, std::string(), kRegularFont, 12, hex("#1F3858", 0.6));
  selectedLabel->setGeometry(20, 136, kWidth - 40, 20);
  selectedLayout_ = list(this, QRect(0, 160, kWidth, 260), nullptr);
  labelInitView = label(this, text("MULTIPROJECTOR_INVITE_EMPTY_TIPS"), kRegularFont, 12,
                        hex("#1F3858", 0.4));
  labelInitView->setGeometry(0, 270, kWidth, 20);
  static_cast<uikit::Label*>(labelInitView)->setTextAlignment(uikit::TextAlignment::kCenter);

  selectCallPhoneButton = new uikit::CheckBox(text("MULTIPROJECTOR_CALL_PHONE_LABEL"), this);
  selectCallPhoneButton->setFont(regular(12));
  selectCallPhoneButton->setGeometry(20, 436, 300, 22);
  selectCallPhoneButton->setAction([this] {
    // Reads the box's state after the click and stores it in the controller. refresh() later
    // writes the stored value back to the box.
    page_.setCallChecked(selectCallPhoneButton->state() == uikit::ControlState::kOn);
  });
  callDescButton = new NXFancyButton(this);
  callDescButton->setFancyTitleWithText("?", hex("#1F3858", 0.6), regular(12),
                                        uikit::TextAlignment::kCenter);
  callDescButton->setGeometry(324, 436, 22, 22);
  QObject::connect(callDescButton, &QPushButton::clicked, this, [this] {
    auto* desc = QMPopoverViewManager::sharedInstance()->multiProjectorCallDescViewController();
    if (!desc) return;
    // The rectangle is in the button's own coordinates, so it starts at 0, 0 and covers the whole
    // button.
    desc->currentPopover()->showRelativeToRect(
        uikit::Rect{0, 0, callDescButton->width(), callDescButton->height()}, callDescButton,
        uikit::RectEdge::kMinY);
  });

  cancelButton = pill(this, QRect(kWidth - 250, 490, 100, 32), text("CANCEL"), "#1F3858", 0.1,
                      "#1F3858", &cancelView);
  QObject::connect(cancelButton, &QPushButton::clicked, this, [this] { page_.cancelButtonPressed(); });
  confirmShareButton = pill(this, QRect(kWidth - 130, 490, 110, 32),
                            text("MULTIPROJECTOR_CONFIRM_SHARE_LABEL"), "#0079F2", 1.0, "#FFFFFF",
                            &confirmShareView);
  QObject::connect(confirmShareButton, &QPushButton::clicked, this,
                   [this] { page_.inviteToShareButtonPressed(); });

  // Over the selection: the search's list, and the one-button message.
  resultsLayout_ = list(this, QRect(20, 128, kWidth - 40, 280), &searchResultView);
  // Qt stacks siblings in order of creation, so the message box lies over the results list, and
  // both lie over the controls made before them. Creating either one earlier would put it behind
  // the selection.
  dialogView = new QMRoundBox(this);
  dialogView->setLineColor(hex("#1F3858", 0.2), 1, uikit::Color::white(), 18);
  dialogView->setGeometry(60, 200, kWidth - 120, 120);
  dialogTitle = label(dialogView, std::string(), kRegularFont, 16, hex("#000000", 0.8));
  dialogTitle->setWraps(true);
  dialogTitle->setTextAlignment(uikit::TextAlignment::kCenter);
  dialogTitle->setGeometry(16, 16, kWidth - 152, 48);
  dialogConfirmButton = new QMRoundButton(dialogView);
  dialogConfirmButton->setBorderColor(hex("#0079F2"), hex("#0079F2"), hex("#FFFFFF"), regular(12), 15,
                                      text("KNOW_TIPS"));
  // Centres the button in the card: the card is kWidth - 120 wide and the button 96, and half of
  // the difference is the left edge.
  dialogConfirmButton->setGeometry((kWidth - 120 - 96) / 2, 76, 96, 30);
  QObject::connect(dialogConfirmButton, &QPushButton::clicked, this,
                   [this] { page_.dialogConfirmButtonPressed(); });

  // The handler captures this, so the destructor has to take it back. The refresh() that follows
  // shows what the controller already holds, as the handler is only for later changes.
  page_.setChangeHandler([this] { refresh(); });
  refresh();
}

// The controller is held by reference and may outlive the widget. Without this reset it would call
// refresh() on a destroyed page.
QMMultiProjectorInvitePageWidget::~QMMultiProjectorInvitePageWidget() { page_.setChangeHandler({}); }

// Fills either list of the invite page: the invited members with a delete button, or the search
// results with a click area over the whole row. The old rows are retired first, and each new row
// captures its index i, which is valid only for the array as it is now.
void QMMultiProjectorInvitePageWidget::rebuild(QVBoxLayout* layout,
                                               std::vector<QMSearchResultCellView*>& rows,
                                               bool selected) {
  retire(layout, rows);
  const bool english = qmmultiprojector::english();
  const std::vector<QMParticipant>& entries =
      selected ? page_.invitedArray() : page_.searchResultsViewController().searchFirstResultsArray();
  for (size_t i = 0; i < entries.size(); ++i) {
    auto* row = new QMSearchResultCellView(layout->parentWidget());
    row->apply(selected ? QMSearchRowTextsFor(entries[i], QMSearchRowKind::kSelected, english)
                        : QMProjectionSearchRowTexts(entries[i], english));
    row->setPersonInfo(entries[i]);
    if (row->checkBox) row->checkBox->hide();
    if (row->deleteButton) {
      row->deleteButton->setVisible(selected);
      if (selected)
        QObject::connect(row->deleteButton, &QPushButton::clicked, this,
                         [this, i] { page_.deleteFromSelectedArray(i); });
    }
    if (!selected) {
      // A transparent button makes the whole row clickable. Its size is larger than a row on
      // purpose: Qt clips a child to its parent, so it covers the row whatever the row's real size
      // is.
      auto* pick = new QPushButton(row);
      pick->setFlat(true);
      pick->setGeometry(0, 0, 2000, 200);
      pick->setStyleSheet("background: transparent; border: none;");
      QObject::connect(pick, &QPushButton::clicked, this, [this, i] {
        // The controller clears its results during this call and that may rebuild the list,
        // retiring the row whose click is being handled. The index is therefore used first, and
        // nothing after it touches the row.
        page_.searchResultsViewController().rowClicked(long(i));
        clearSearchText();
      });
    }
    // rows.size() is the number of rows placed so far, so the new row lands just before the
    // stretch. The third row goes in at index 2 and the stretch moves to 3.
    layout->insertWidget(int(rows.size()), row);
    rows.push_back(row);
  }
}

// Empties the field without the controller hearing of it. The blocker lasts until the function
// returns; without it textChanged would call doSearch() with empty text, even from inside
// refresh().
void QMMultiProjectorInvitePageWidget::clearSearchText() {
  // The list is cleared already; the field follows without a new search.
  const QSignalBlocker quiet(searchTextField);
  searchTextField->clear();
}

// Brings the whole page in line with the controller. Both lists are rebuilt first, because the
// visibility of the results list is decided from the rows just made.
void QMMultiProjectorInvitePageWidget::refresh() {
  rebuild(resultsLayout_, resultRows_, false);
  rebuild(selectedLayout_, selectedRows_, true);
  setShown(searchResultView, !resultRows_.empty());
  selectedLabel->setStringValue(page_.selectedTitle());
  setShown(labelInitView, page_.invitedArray().empty());
  setShown(dialogView, page_.message().has_value());
  // The message is a text key and is looked up here. With no message the title is emptied along
  // with hiding the box.
  dialogTitle->setStringValue(page_.message() ? text(page_.message()->c_str()) : std::string());
  setShown(selectCallPhoneButton, page_.callOptionShown());
  setShown(callDescButton, page_.callOptionShown());
  selectCallPhoneButton->setState(page_.callChecked() ? uikit::ControlState::kOn
                                                      : uikit::ControlState::kOff);
  // With nobody invited the button is drawn at half strength. Only the look changes here: the
  // button still passes its click to the controller.
  const double alpha = page_.invitedArray().empty() ? 0.5 : 1.0;
  confirmShareView->setBackgroundColor(hex("#0079F2", alpha), hex("#0079F2", alpha), 15);
  // The message takes the results' place: the search text goes with them.
  if (page_.message()) clearSearchText();
  update();
}

// ---- Confirmation

QMMultiProjectorConfirmRowView::QMMultiProjectorConfirmRowView(QWidget* parent) : QMView(parent) {
  // The fixed height lets the layout stack rows evenly, and the positions below count on it.
  // Texts, states and handlers are set by the confirmation page's refresh().
  setFixedHeight(56);
  setBackgroundColor(uikit::Color::white());
  checkBox = new uikit::CheckBox(std::string(), this);
  checkBox->setGeometry(20, 17, 22, 22);
  name = label(this, std::string(), kRegularFont, 14, hex("#000000", 0.8));
  name->setGeometry(52, 8, 200, 20);
  desc = label(this, std::string(), kRegularFont, 12, hex("#000000", 0.4));
  desc->setGeometry(52, 30, 200, 18);
  statusLabel = label(this, std::string(), kRegularFont, 12, hex("#F04631"));
  statusLabel->setGeometry(256, 18, 90, 20);
  deleteButton = new NXFancyButton(this);
  deleteButton->setImage(QMViewsImage("conf_search_page_close_normal"));
  deleteButton->setGeometry(356, 17, 22, 22);
}

QMMultiProjectorConfirmPageWidget::QMMultiProjectorConfirmPageWidget(
    QMMultiProjectorConfirmViewController& page, QWidget* parent)
    : QMView(parent), page_(page) {
  setFixedSize(kWidth, kHeight);
  setBackgroundColor(uikit::Color::white());
  titleLabel = label(this, std::string(), kMediumFont, 16, hex("#000000"));
  titleLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  titleLabel->setGeometry(0, 12, kWidth, 26);
  closeButton = headerClose(this, kWidth);
  QObject::connect(closeButton, &QPushButton::clicked, this, [this] { page_.closeButtonPressed(); });
  auto* tipsBack = new QMView(this);
  tipsBack->setBackgroundColor(hex("#3C99D8", 0.1));
  tipsBack->setGeometry(0, 48, kWidth, 30);
  tipsLabel = label(tipsBack, std::string(), kRegularFont, 12, hex("#1F3858", 0.8));
  tipsLabel->setGeometry(20, 6, kWidth - 40, 18);
  selectAllButton = new uikit::CheckBox(text("SELECT_ALL_TIPS"), this);
  selectAllButton->setFont(regular(12));
  selectAllButton->setGeometry(20, 88, 200, 22);
  // The controller decides what the click means, and refresh() then sets this box and the row
  // boxes from its answer. The box therefore shows selectAllTicked() and not merely the toggled
  // state.
  selectAllButton->setAction([this] {
    page_.selectedAllButtonPressed();
    refresh();
  });
  rowsLayout_ = list(this, QRect(0, 116, kWidth, 270), nullptr);
  cancelShareView = nullptr;
  cancelButton = pill(this, QRect(kWidth - 250, 404, 100, 32), text("CANCEL"), "#1F3858", 0.1,
                      "#1F3858", &cancelShareView);
  QObject::connect(cancelButton, &QPushButton::clicked, this, [this] { page_.cancelButtonPressed(); });
  confirmShareButton = pill(this, QRect(kWidth - 130, 404, 110, 32),
                            text("MULTIPROJECTOR_CONFIRM_SHARE_LABEL"), "#0079F2", 1.0, "#FFFFFF",
                            &confirmShareView);
  QObject::connect(confirmShareButton, &QPushButton::clicked, this, [this] {
    page_.confirmButtonPressed();
    refresh();
  });
  refresh();
}

// Rebuilds all rows from the controller, then sets the select-all box and the confirm button. It
// can run from within a row's own handler, which works because retire() defers the deletion of the
// old row.
void QMMultiProjectorConfirmPageWidget::refresh() {
  retire(rowsLayout_, rows_);
  titleLabel->setStringValue(text("MULTIPROJECTOR_INVITE_TITLE"));
  tipsLabel->setStringValue(text("MULTIPROJECTOR_SHARE_NO_RECV"));
  const auto& listed = page_.invitedArray();
  for (size_t i = 0; i < listed.size(); ++i) {
    auto* row = new QMMultiProjectorConfirmRowView(rowsLayout_->parentWidget());
    // An entry can be null. It still gets a row, with empty texts, so that row i keeps matching
    // index i in the controller.
    const auto& member = listed[i];
    row->name->setStringValue(member ? member->display() : std::string());
    const QMParticipant* p = member ? member->participant.get() : nullptr;
    row->desc->setStringValue(p ? confirmSecondLine(*p) : std::string());
    const std::string status = page_.statusTextKey(i);
    row->statusLabel->setStringValue(status.empty() ? std::string() : text(status.c_str()));
    row->checkBox->setEnabled(page_.isRowEnabled(i));
    row->checkBox->setState(page_.isRoomSelected(member) ? uikit::ControlState::kOn
                                                         : uikit::ControlState::kOff);
    // The index is captured by value and is good until the next refresh(), which follows each
    // check or deletion at once. Deleting row 1 moves row 2 to index 1, and the new row's handler
    // is made with that index.
    row->checkBox->setAction([this, i] {
      page_.roomCheckPressed(i);
      refresh();
    });
    QObject::connect(row->deleteButton, &QPushButton::clicked, this, [this, i] {
      page_.deleteMemberButtonPressed(i);
      refresh();
    });
    rowsLayout_->insertWidget(int(rows_.size()), row);
    rows_.push_back(row);
  }
  selectAllButton->setState(page_.selectAllTicked() ? uikit::ControlState::kOn
                                                    : uikit::ControlState::kOff);
  // Full strength when the controller allows confirming, half when it doesn't.
  const double alpha = page_.confirmEnabled() ? 1.0 : 0.5;
  confirmShareView->setBackgroundColor(hex("#0079F2", alpha), hex("#0079F2", alpha), 15);
  update();
}

// ---- Windows

template <class Page, class Widget>
std::unique_ptr<uikit::Window> QMMultiProjectorPageWindowController<Page, Widget>::loadWindow() {
  // The window has the page's own size, so the page placed at 0, 0 covers it exactly.
  return std::make_unique<uikit::Window>(uikit::Size{Widget::kWidth, Widget::kHeight});
}

// Sets the window up once. The page is created with the window as its parent, so the window
// deletes it. The window's own background is clear and the visible surface is the page's.
template <class Page, class Widget>
void QMMultiProjectorPageWindowController<Page, Widget>::windowDidLoad() {
  uikit::Window* win = window();
  view_ = new Widget(page_, win);
  view_->move(0, 0);
  win->setBorderless(true);
  win->setBackgroundColor(uikit::Color::clear());
  // Qt hides a visible window when its flags change, so this belongs here, before show().
  win->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  win->setMovableByWindowBackground(true);
  // Escape is the page's close button.
  win->setEscapeHandler([this] { page_.closeButtonPressed(); });
  // Centred once; later shows keep the place the user left it at.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // The screen's own origin is added because it need not be 0, 0 with several screens. On a
    // screen 1920 wide at x = 0, a page 400 wide would start at (1920 - 400) / 2 = 760.
    const QRect s = screen->geometry();
    win->setGeometry(s.x() + (s.width() - Widget::kWidth) / 2, s.y() + (s.height() - Widget::kHeight) / 2,
                     Widget::kWidth, Widget::kHeight);
  }
}

// Refreshes before showing, so that state changed while the window was hidden is never seen stale.
// raise() brings the window forward when it was already open behind others.
template <class Page, class Widget>
void QMMultiProjectorPageWindowController<Page, Widget>::show() {
  pageView()->refresh();
  window()->show();
  window()->raise();
}

// The template's methods are defined in this source file, so other sources can link only to the
// instances named here. A further page type needs its own line.
template class QMMultiProjectorPageWindowController<QMMultiProjectorInviteViewController,
                                                    QMMultiProjectorInvitePageWidget>;
template class QMMultiProjectorPageWindowController<QMMultiProjectorConfirmViewController,
                                                    QMMultiProjectorConfirmPageWidget>;
