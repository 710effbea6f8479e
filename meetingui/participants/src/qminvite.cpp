/*
 * Runs an invite pane: the user searches, picks people and rooms into invitedArray_, and confirms
 * to send them to the meeting API. The results, the chosen list and the empty state share the
 * middle of the pane, and controlTextShowAndHidden decides between them from invitedArray_ and
 * whether results are shown. A click on a search result goes through inviteMember, which adds the
 * entry or asks a question in a dialog. After the add request is answered, a delayed check asks
 * about invited rooms that are neither calling nor online, and passes failure codes to their feed
 * clients.
 */
#include "qmparticipants/qminvite.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <chrono>
#include <cstdlib>

#include "foundation/queue.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmconferenceservices.h"
#include "qmconference/qmfeedclient.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmparticipants_internal.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmstringutils.h"
#include "qmsdk/qmutility.h"
#include "qmviews/qmviewtexts.h"

using qmparticipants::hex;
using qmparticipants::nonEmpty;
using qmparticipants::kMediumFont;
using qmparticipants::kRegularFont;
using qmparticipants::typeface;

namespace {

constexpr const char* kInviteTag = "QMInviteViewController";

// Absent or empty values match nothing, so two entries that both lack an email do not count as the
// same person.
bool sameNonEmpty(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return nonEmpty(a) && nonEmpty(b) && *a == *b;
}

// A text's leading integer as a 32-bit number; 0 for none.
std::optional<int64_t> appointmentNumber(const std::optional<std::string>& id) {
  // The optional returned here holds a value on both paths: a missing id gives 0, "12ab" gives 12
  // and "abc" gives 0.
  if (!id) return int64_t{0};
  return static_cast<int64_t>(static_cast<int32_t>(std::strtoll(id->c_str(), nullptr, 10)));
}

std::string trimmed(const std::string& text) {
  return StringUtils::trim(text).value_or(std::string());
}

// The statuses that ask for a dialog, and the failure code they stand for.
struct StatusRow {
  const char* status;
  const char* code;
};
// A status outside this table produces no tip, so a new dialog case needs a row here. The
// comparison is exact and case-sensitive.
constexpr StatusRow kStatusRows[] = {
    {"inothermeeting", "-20"},
    {"share", "-25"},
};

// Staff tips of the empty state: Chinese, then English with no-break spaces
// between words (the first line of tip 2 ends in a plain blank).
constexpr const char* kChineseTips[] = {
    "邀员工默认呼叫Vornik，未接听转手机",
    "邀会议室直接搜名称进行呼叫",
};
// Labels wrap on plain blanks, so the no-break spaces keep a line whole and leave the written
// newline to decide where it splits.
constexpr const char* kEnglishTips[] = {
    "Call\u00A0staff\u00A0Vornik\u00A0first,\u00A0transfer\u00A0to \nmobile\u00A0if\u00A0missed",
    "Call\u00A0video\u00A0meeting\u00A0room\u00A0by\u00A0searching\u00A0\nname",
    "Invite\u00A0external\u00A0participants\u00A0by\u00A0phone\u00A0\nor\u00A0email",
};

}  // namespace

// ---- Plain functions

std::vector<QMRoomStatusTip> QMRoomStatusTipsFromReply(const std::optional<nlohmann::json>& data) {
  std::vector<QMRoomStatusTip> tips;
  // A missing reply and one of the wrong shape end alike: a warning and an empty list, so callers
  // can loop over the result without a check.
  if (!data || !data->is_array()) {
    QMLogWarn(kInviteTag, "a room status reply whose data is no list");
    return tips;
  }
  // Bad records are counted and reported in one warning after the loop, and do not stop the good
  // ones from being used.
  size_t skipped = 0;
  for (const nlohmann::json& record : *data) {
    if (!record.is_object()) {
      ++skipped;
      continue;
    }
    const auto id = record.find("roomId");
    const auto status = record.find("status");
    // The types are tested before the values are read, because reading a JSON number or null as a
    // string throws.
    if (id == record.end() || !id->is_string() || status == record.end() || !status->is_string()) {
      ++skipped;
      continue;
    }
    // For example, [{"roomId":"r1","status":"share"}, {"roomId":"r2","status":"idle"}, 5] gives
    // one tip, r1 with "-25". The r2 record is usable but has no row, so it is dropped without
    // being counted; the 5 is counted as skipped.
    for (const StatusRow& row : kStatusRows)
      if (status->get_ref<const std::string&>() == row.status)
        tips.push_back(QMRoomStatusTip{id->get<std::string>(), row.code});
  }
  if (skipped != 0) QMLogWarn(kInviteTag, "%zu room status records are not usable", skipped);
  return tips;
}

// Entries of different types, or with no type, are never the same, even if their ids agree. People
// are compared by empId and rooms by roomId.
bool QMIsSameInvitee(const QMParticipant& a, const QMParticipant& b) {
  if (!a.memberType || !b.memberType || *a.memberType != *b.memberType) return false;
  switch (*a.memberType) {
    case QMParticipant::kPerson:
      return a.empId == b.empId;
    case QMParticipant::kRoom:
      return a.roomId == b.roomId;
    case QMParticipant::kOutsidePerson:
      // One shared contact is enough for outside people: the same cellPhone with two different
      // emails still means the same invitee. Values are compared within one field only, so a
      // cellPhone equal to the other's extensionPhone does not match.
      return sameNonEmpty(a.email, b.email) || sameNonEmpty(a.cellPhone, b.cellPhone) ||
             sameNonEmpty(a.extensionPhone, b.extensionPhone);
    default:
      return false;
  }
}

// ---- The pane

QMInviteViewController::QMInviteViewController(std::shared_ptr<QMConferenceManagerProtocol> manager,
                                               CancelHandler cancelHandler)
    : conferenceManager_(std::move(manager)),
      cancelHandler_(std::move(cancelHandler)),
      searchResultsViewController_(
          std::make_unique<QMSearchResultsViewController>(conferenceManager_)) {
  // The results controller was built from the member conferenceManager_, since the parameter had
  // already been moved from; this needs conferenceManager_ to be declared first in the class. The
  // block may hold a plain this because the controller belongs to this object.
  searchResultsViewController_->setClickBlock(
      [this](const QMParticipant& entry) { inviteMember(entry); });
}

QMInviteViewController::~QMInviteViewController() = default;

namespace {

uikit::Label* tipLabel(const std::string& text, QWidget* parent) {
  auto* label = new uikit::Label(text, parent);
  label->setTextColor(hex("#1F3858", 0.4));
  label->setFont(typeface(kRegularFont, 12));
  label->setWordWrap(true);
  return label;
}

// Passes presses on the pane to a callback after the base class has handled them. Qt hands a press
// up to the parent only when the child ignores it, so a press that a button or text field accepts
// does not arrive here.
class PaneView : public QMView {
 public:
  std::function<void()> pressed;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    QMView::mousePressEvent(event);
    if (pressed) pressed();
  }
};

}  // namespace

// Builds the whole widget tree and fills the member pointers that the other methods use. Children
// are parented to the root, which owns them. Starting visibility is left to viewDidLoad.
void QMInviteViewController::loadView() {
  auto* root = new PaneView();
  root->pressed = [this] { paneMouseDown(); };
  root->setBackgroundColor(uikit::Color::white());
  const uikit::Size size = preferredContentSize();
  root->resize(size.width, size.height);
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(8);

  auto* title = new uikit::Label(QMParticipantsText("INVITE_TITLE"), root);
  title->setTextColor(hex("#000000", 0.8));
  title->setFont(typeface(kMediumFont, 14));
  layout->addWidget(title);

  auto* box = new QMRoundBox(root);
  box->setLineColor(hex("#1577DA"), 1, uikit::Color::white(), 4);
  box->setFixedHeight(32);
  auto* boxLayout = new QHBoxLayout(box);
  boxLayout->setContentsMargins(6, 2, 6, 2);
  searchField_ = QMSearchField::initSearchFieldWithDelegate(this, box);
  searchField_->setBordered(false);
  searchField_->setPlaceholder(QMParticipantsText("SEARCH_HELP_TIPS"));
  searchField_->setFont(typeface(kRegularFont, 12));
  searchField_->setTextColor(uikit::Color::black());
  QObject::connect(searchField_, &QLineEdit::returnPressed, [this] { doSearch(); });
  // Return starts a search; typing alone does not, except that blanking the field resets the pane.
  // Qt sends textEdited for edits by the user and not for setText.
  QObject::connect(searchField_, &QLineEdit::textEdited, [this](const QString& text) {
    if (text.trimmed().isEmpty()) doSearch();
  });
  boxLayout->addWidget(searchField_, 1);
  clearButton_ = new QPushButton(QString::fromUtf8("×"), box);
  clearButton_->setFlat(true);
  clearButton_->setFixedSize(20, 20);
  QObject::connect(clearButton_, &QPushButton::clicked, [this] { searchCloseButtonPressed(); });
  boxLayout->addWidget(clearButton_);
  layout->addWidget(box);

  // Stays empty until showSearchResultsView puts the results view into its layout.
  resultsContainer_ = new QWidget(root);
  auto* resultsLayout = new QVBoxLayout(resultsContainer_);
  resultsLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(resultsContainer_, 1);

  emptyState_ = new QWidget(root);
  auto* tips = new QVBoxLayout(emptyState_);
  tips->addWidget(tipLabel(QMParticipantsText("INVITE_TIPS"), emptyState_));
  // Both languages are built here and viewDidLoad hides one set, so a tip added to either list
  // needs no further code.
  for (const char* text : kChineseTips) chineseTips_.push_back(tipLabel(text, emptyState_));
  chineseTips_.push_back(tipLabel(QMParticipantsText("SEARCH_EXTERNAL_TIPS"), emptyState_));
  for (const char* text : kEnglishTips) englishTips_.push_back(tipLabel(text, emptyState_));
  for (uikit::Label* l : chineseTips_) tips->addWidget(l);
  for (uikit::Label* l : englishTips_) tips->addWidget(l);
  tips->addStretch(1);
  layout->addWidget(emptyState_, 1);

  auto* scroll = new QScrollArea(root);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* host = new QMView();
  host->setBackgroundColor(uikit::Color::white());
  selectionLayout_ = new QVBoxLayout(host);
  selectionLayout_->setContentsMargins(0, 0, 0, 0);
  selectionLayout_->setSpacing(0);
  // The trailing stretch keeps the rows at the top. reloadSelection inserts each row by index
  // ahead of it, where appending would put rows below the gap.
  selectionLayout_->addStretch(1);
  scroll->setWidget(host);
  selectionList_ = scroll;
  layout->addWidget(scroll, 1);

  countLabel_ = new uikit::Label(std::string(), root);
  countLabel_->setFont(typeface(kRegularFont, 12));
  countLabel_->setTextColor(hex("#1F3858", 0.6));
  layout->addWidget(countLabel_);

  auto* buttons = new QHBoxLayout();
  // The confirm button fills this rounded area exactly, so the two sizes must change together. The
  // area is what gets hidden and recoloured.
  confirmArea_ = new QMRoundView(root);
  confirmArea_->setFixedSize(120, 26);
  confirmButton_ = new QMRoundButton(confirmArea_);
  confirmButton_->setGeometry(0, 0, 120, 26);
  confirmButton_->setBorderColor(hex("#177EE6"), hex("#177EE6"), uikit::Color::white(),
                                 typeface(kRegularFont, 12), 13, QMParticipantsText("COMFIRM_ADD"));
  QObject::connect(confirmButton_, &QPushButton::clicked, [this] { comfirmAddButtonPressed(); });
  cancelButton_ = new QMRoundButton(root);
  cancelButton_->setFixedSize(80, 26);
  cancelButton_->setBorderColor(hex("#1F3858", 0.2), uikit::Color::white(), uikit::Color::black(),
                                typeface(kRegularFont, 12), 13, QMParticipantsText("CANCEL"));
  QObject::connect(cancelButton_, &QPushButton::clicked, [this] { cancelButtonPressed(); });
  buttons->addStretch(1);
  buttons->addWidget(cancelButton_);
  buttons->addWidget(confirmArea_);
  layout->addLayout(buttons);
  setView(root);
}

// Sets the starting state: nothing chosen, no results, tips in one language. The results container
// is hidden before the last call because controlTextShowAndHidden reads its visibility.
void QMInviteViewController::viewDidLoad() {
  uikit::ViewController::viewDidLoad();
  const bool english = QMViewsIsEnglish();
  for (uikit::Label* l : englishTips_) l->setHidden(!english);
  for (uikit::Label* l : chineseTips_) l->setHidden(english);
  invitedArray_.clear();
  confirmArea_->setHidden(true);
  cancelButton_->setHidden(true);
  clearButton_->setHidden(true);
  resultsContainer_->setHidden(true);
  controlTextShowAndHidden();
}

bool QMInviteViewController::isSearchResultsShown() const {
  return qmparticipants::shown(resultsContainer_);
}
bool QMInviteViewController::isEmptyStateShown() const {
  return qmparticipants::shown(emptyState_);
}
bool QMInviteViewController::isClearButtonShown() const {
  return qmparticipants::shown(clearButton_);
}

void QMInviteViewController::clearResults() { searchResultsViewController_->clearRecentSearchData(); }

void QMInviteViewController::doSearch() {
  // Called for its effect, not its result: the widget pointers below are set in loadView, so the
  // view has to exist first. Other methods here begin the same way.
  view();
  const std::string text = trimmed(searchField_->stringValue());
  // Blanks alone count as no keyword. The pane then goes back to its resting state: recent
  // contacts if nobody is chosen, otherwise the chosen list stays in sight.
  if (text.empty()) {
    hideSearchResultsView();
    clearButton_->setHidden(true);
    clearResults();
    if (invitedArray_.empty()) showRecentMeetingContact();
    return;
  }
  clearButton_->setHidden(false);
  searchResultsViewController_->searchWithKeyword(text);
  showSearchResultsView();
}

void QMInviteViewController::searchFieldClicked(QMSearchField& field) {
  // Clicking into a blank field opens the recent contacts even when people are already chosen,
  // unlike doSearch. A field with text keeps what is on screen.
  if (trimmed(field.stringValue()).empty()) showRecentMeetingContact();
}

// A press on the pane closes the recent contacts but leaves keyword results open. The two are told
// apart only by the heading text, so the heading set for recent contacts must stay equal to this
// string.
void QMInviteViewController::paneMouseDown() {
  if (!isSearchResultsShown()) return;
  if (searchResultsViewController_->heading() != QMParticipantsText("SEARCH_RECENT_MEETING_CONTACT"))
    return;
  hideSearchResultsView();
  clearButton_->setHidden(true);
  clearResults();
}

// Ends a search from the clear button and leaves the pane as a blank search would; the chosen
// entries are kept.
void QMInviteViewController::searchCloseButtonPressed() {
  hideSearchResultsView();
  clearButton_->setHidden(true);
  clearResults();
  if (invitedArray_.empty()) showRecentMeetingContact();
}

void QMInviteViewController::showRecentMeetingContact() {
  searchResultsViewController_->showRecentContacts();
  showSearchResultsView();
}

// Gives the middle of the pane to the results by hiding the chosen list, the empty state and the
// count. hideSearchResultsView is the counterpart.
void QMInviteViewController::showSearchResultsView() {
  view();
  uikit::View* results = searchResultsViewController_->view();
  // The view is added to the layout once; later calls only show it again.
  if (!resultsEmbedded_) {
    resultsContainer_->layout()->addWidget(results);
    resultsEmbedded_ = true;
  }
  results->setHidden(false);
  results->setFocus();
  resultsContainer_->setHidden(false);
  selectionList_->setHidden(true);
  emptyState_->setHidden(true);
  countLabel_->setHidden(true);
}

// Drops the results and the typed keyword, then lets the chosen list or the empty state return.
// The container must be hidden before controlTextShowAndHidden runs, or that method would still
// see results and keep both hidden.
void QMInviteViewController::hideSearchResultsView() {
  view();
  clearResults();
  searchResultsViewController_->view()->setHidden(true);
  resultsContainer_->setHidden(true);
  searchField_->setStringValue(std::string());
  clearButton_->setHidden(true);
  countLabel_->setHidden(false);
  controlTextShowAndHidden();
}

bool QMInviteViewController::isParticipantExistsInArray(const QMParticipant& entry) const {
  for (const QMParticipant& chosen : invitedArray_)
    if (QMIsSameInvitee(chosen, entry)) return true;
  return false;
}

// Does nothing without a manager, as the dialog service comes from it. Callers pass no second text
// when there is nothing to decide, and an empty block when the first button needs no action.
void QMInviteViewController::showDialog(const std::string& title, const std::string& first,
                                        std::function<void()> firstBlock,
                                        const std::optional<std::string>& second) {
  if (!conferenceManager_) return;
  conferenceManager_->services().showToastDialogWithTitle(
      title, std::nullopt, first, std::nullopt, second, std::nullopt, std::nullopt, std::nullopt,
      false, std::move(firstBlock), {}, {});
}

// Checks in order: already chosen, already known to the meeting, room left under the limit. Each
// outcome, a dialog included, ends by closing the results.
void QMInviteViewController::inviteMember(const QMParticipant& entry) {
  if (isParticipantExistsInArray(entry)) {
    // Already chosen: nothing.
  } else if (std::shared_ptr<QMFeedClient> member =
                 conferenceManager_ ? conferenceManager_->isParticipantExists(entry) : nullptr) {
    if (member->isOnline()) {
      showDialog(member->display() + QMParticipantsText("PARTICIPANT_IN_ONLONE_TIPS"),
                 QMParticipantsText("CONFIRM_OK"), {}, std::nullopt);
    } else {
      // The dialog may stay open longer than the member exists. A weak pointer does not keep the
      // member alive, and the call is skipped if it has gone.
      std::weak_ptr<QMFeedClient> weak = member;
      showDialog(member->display() + QMParticipantsText("PARTICIPANT_IN_OFFLINE_TIPS"),
                 QMParticipantsText("CONFIRM_YES"),
                 [weak] {
                   if (auto f = weak.lock()) f->makeConferenceCall();
                 },
                 QMParticipantsText("CONFIRM_NO"));
    }
  } else {
    // The limit covers the chosen entries plus members both online and offline. With 3 chosen, 5
    // online and 2 offline the sum is 10, and the entry is added only if 10 is below kMemberLimit.
    // Without a manager only the chosen entries count.
    size_t members = invitedArray_.size();
    if (conferenceManager_) {
      members += conferenceManager_->participantsWithOnline(true).size();
      members += conferenceManager_->participantsWithOnline(false).size();
    }
    if (members < kMemberLimit) {
      invitedArray_.push_back(entry);
    } else {
      showDialog(QMParticipantsText("MEMBER_MAX_TIPS"), QMParticipantsText("CONFIRM_OK"), {},
                 std::nullopt);
    }
  }
  hideSearchResultsView();
}

void QMInviteViewController::deleteFromSelectedArrayButtonPressed(long row) {
  // Rows out of range are ignored, including the -1 that a cell's delete button sends when its
  // cell is no longer listed.
  if (row < 0 || static_cast<size_t>(row) >= invitedArray_.size()) return;
  invitedArray_.erase(invitedArray_.begin() + row);
  controlTextShowAndHidden();
}

// Brings the pane in line with invitedArray_, so it must run after each change to that array. It
// also rebuilds the rows and the count.
void QMInviteViewController::controlTextShowAndHidden() {
  view();
  const bool any = !invitedArray_.empty();
  selectionList_->setHidden(!any);
  confirmArea_->setHidden(!any);
  cancelButton_->setHidden(!any);
  emptyState_->setHidden(any);
  // Results win over both other views: with two people chosen and results open, the buttons show
  // but the list stays hidden until the results close.
  if (isSearchResultsShown()) {
    selectionList_->setHidden(true);
    emptyState_->setHidden(true);
  }
  reloadSelection();
  showSelectedNumberText();
}

void QMInviteViewController::showSelectedNumberText() {
  view();
  countLabel_->setStringValue(QMParticipantsText("SELECTED_TIPS") + "(" +
                              std::to_string(invitedArray_.size()) + ")");
  // The confirm area turns pale when nothing is chosen and strong blue from the first entry on.
  const char* colour = invitedArray_.empty() ? "#B2D6FB" : "#0179F2";
  confirmArea_->setBackgroundColor(hex(colour), hex(colour), 13);
}

QMSearchResultCellView* QMInviteViewController::selectedCellForRow(size_t row) const {
  return row < selectedCells_.size() ? selectedCells_[row] : nullptr;
}

// Rebuilds every row from invitedArray_, so selectedCells_ and the array share the same indexes. A
// delete click leads here while that button's signal is still running, which is why cells go
// through retire and not a direct delete.
void QMInviteViewController::reloadSelection() {
  for (QMSearchResultCellView* cell : selectedCells_) qmparticipants::retire(cell);
  selectedCells_.clear();
  const bool english = QMViewsIsEnglish();
  QWidget* host = selectionLayout_->parentWidget();
  for (size_t row = 0; row < invitedArray_.size(); ++row) {
    auto* cell = new QMSearchResultCellView(host);
    cell->apply(QMSearchRowTextsFor(invitedArray_[row], QMSearchRowKind::kSelected, english));
    cell->setPersonInfo(invitedArray_[row]);
    cell->deleteButton->setHidden(false);
    // The row is looked up from the cell at click time, since an index captured now would be wrong
    // once an earlier row is removed.
    QObject::connect(cell->deleteButton, &QPushButton::clicked, [this, cell] {
      const auto at = std::find(selectedCells_.begin(), selectedCells_.end(), cell);
      deleteFromSelectedArrayButtonPressed(
          at == selectedCells_.end() ? -1 : static_cast<long>(at - selectedCells_.begin()));
    });
    selectionLayout_->insertWidget(static_cast<int>(row), cell);
    selectedCells_.push_back(cell);
  }
}

// Sends the chosen entries and closes the pane at once, without waiting for the answer. What the
// later steps need is copied first, because hiddenInviteView empties invitedArray_.
void QMInviteViewController::comfirmAddButtonPressed() {
  if (invitedArray_.empty()) return;
  view();
  confirmButton_->setBorderColor(hex("#1577DA"), hex("#1577DA"), uikit::Color::white(),
                                 typeface(kRegularFont, 12), 13, QMParticipantsText("COMFIRM_ADD"));
  QMMessageMode::sharedInstance().actionLog("invite-add-button");

  // Only rooms get the later status check. An entry without a type is read as 0 here.
  std::vector<std::string> roomIds;
  for (const QMParticipant& entry : invitedArray_)
    if (entry.memberType.value_or(0) == QMParticipant::kRoom)
      roomIds.push_back(entry.roomId.value_or(std::string()));
  QMLGXLogger::sharedInstance().commitMonitorLevel(
      QMLGXLogger::kLevelInfo, QMLGXLogger::kGroupAction, inviteRecord(invitedArray_));

  if (const std::shared_ptr<QMSDKMeetingApiProtocol> api =
          conferenceManager_ ? conferenceManager_->meetingApi() : nullptr) {
    // The callbacks hold a raw this and can fire after the pane has gone, so this handle travels
    // with each of them into QMOnMain and guard.
    const QMLifetimeHandle life = lifetime_;
    api->addMeetingMemberWithAppointment(
        appointmentNumber(conferenceManager_->appointmentId()), invitedArray_,
        [this, life, roomIds](const std::optional<nlohmann::json>&) {
          // The reply's content is not looked at. Its arrival sets the call status to 1 and starts
          // two timers: one for the room check, one that sets the status back to -1. Delays are in
          // seconds, so 1.5 would become 1500 milliseconds.
          QMOnMain(life, [this, life, roomIds] {
            foundation::Queue::main().after(
                std::chrono::milliseconds(static_cast<int>(kRoomStatusDelay * 1000)),
                life.guard([this, roomIds] { findRoomStatus(roomIds); }));
            setMemberCallStatus(1);
            foundation::Queue::main().after(
                std::chrono::milliseconds(static_cast<int>(kCallStatusResetDelay * 1000)),
                life.guard([this] { setMemberCallStatus(-1); }));
          });
        },
        {});
  }
  hiddenInviteView();
}

// Builds the log record. Names are joined by commas and an unnamed entry keeps its place: "Ann",
// none, "Bo" gives "Ann,,Bo". If no entry has a name, "to" is left out.
nlohmann::json QMInviteViewController::inviteRecord(const std::vector<QMParticipant>& invited) {
  nlohmann::json params = {{"value", "invite"}};
  std::string to;
  bool named = false;
  for (size_t i = 0; i < invited.size(); ++i) {
    const std::string name = invited[i].displayName().value_or(std::string());
    named = named || !name.empty();
    to += (i == 0 ? "" : ",") + name;
  }
  if (named) params["to"] = to;
  return params;
}

// A sink, when set, takes the status in place of the manager; the two are never both told.
void QMInviteViewController::setMemberCallStatus(int32_t status) {
  if (callStatusSink_) {
    callStatusSink_(status);
    return;
  }
  if (conferenceManager_) conferenceManager_->setMemberCallStatus(status);
}

// Empties the array first so that the refresh shows the empty state. The cancel handler is called
// after a confirmed invite too, and comes last, when the pane has been reset.
void QMInviteViewController::hiddenInviteView() {
  invitedArray_.clear();
  hideSearchResultsView();
  controlTextShowAndHidden();
  if (cancelHandler_) cancelHandler_();
}

// Asks about the rooms that did not pick up. Rooms are found by roomId but sent by empId: with A
// online, B having empId 7 and C having empId 9, the request carries "7,9".
void QMInviteViewController::findRoomStatus(const std::vector<std::string>& roomIds) {
  if (!conferenceManager_) return;
  std::string rooms;
  for (const std::string& id : roomIds) {
    const std::shared_ptr<QMFeedClient> room = conferenceManager_->clientWithRoomId(id);
    if (!room || room->isCalling() || room->isOnline()) continue;
    const std::string empId =
        room->participant ? room->participant->empId.value_or(std::string()) : std::string();
    rooms += (rooms.empty() ? "" : ",") + empId;
  }
  // With nobody left to ask about, no request is made.
  if (rooms.empty()) return;
  const std::shared_ptr<QMSDKMeetingApiProtocol> api = conferenceManager_->meetingApi();
  if (!api) return;
  const QMLifetimeHandle life = lifetime_;
  api->getMeetingRoomStatusWithAppointment(
      appointmentNumber(conferenceManager_->appointmentId()), rooms,
      [this, life](const std::optional<nlohmann::json>& data) {
        QMOnMain(life, [this, data] { roomStatusTipsForMessageBox(data); });
      },
      {});
}

void QMInviteViewController::roomStatusTipsForMessageBox(const std::optional<nlohmann::json>& data) {
  if (!conferenceManager_) return;
  for (const QMRoomStatusTip& tip : QMRoomStatusTipsFromReply(data)) {
    const std::shared_ptr<QMFeedClient> room = conferenceManager_->clientWithRoomId(tip.roomId);
    // The state is tested again because a room may have joined, or be ringing once more, while the
    // request was under way; such a room gets no error.
    if (room && !room->isCalling() && !room->isOnline()) room->meetingRoomCallError(tip.code);
  }
}
