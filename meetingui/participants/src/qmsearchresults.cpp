#include "qmparticipants/qmsearchresults.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmparticipants_internal.h"
#include "qmphotoloader.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmstringutils.h"
#include "qmsdk/qmutility.h"
#include "qmviews/qmviewtexts.h"

using qmparticipants::codePoints;
using qmparticipants::typeface;
using qmparticipants::hex;
using qmparticipants::nonEmpty;
using qmparticipants::kRegularFont;

// ---- Replies and row texts

std::vector<QMParticipant> QMSearchEntriesFromReply(const std::optional<nlohmann::json>& data) {
  std::vector<QMParticipant> entries;
  if (!data || !data->is_array()) {
    if (data && !data->is_null())
      QMLogWarn(QMSearchResultsViewController::kTag, "a member reply whose data is no list");
    return entries;
  }
  size_t skipped = 0;
  entries.reserve(data->size());
  for (const nlohmann::json& record : *data) {
    if (!record.is_object()) {
      ++skipped;
      continue;
    }
    entries.emplace_back(record);
  }
  if (skipped != 0)
    QMLogWarn(QMSearchResultsViewController::kTag, "%zu member records of a reply are no record",
              skipped);
  return entries;
}

namespace {

// How the two lists cut an entry's texts (display widths in characters, as
// StringUtils::stringWithAvailableWidth counts them).
struct RowRule {
  QMSearchRowKind kind;
  int64_t nameEnglish;
  int64_t nameOther;
  bool englishWidthForStaffOnly;  // the English name width for type 1 alone
  bool roomLineByCharacters;      // over roomLine: its first roomLine + 1 and "..."
  int64_t roomLine;
  int64_t deptEnglish;
  int64_t deptOther;
  bool toolTips;
};
constexpr RowRule kRowRules[] = {
    {QMSearchRowKind::kSearchResult, 13, 14, false, true, 17, 13, 16, true},
    {QMSearchRowKind::kSelected, 12, 10, true, false, 16, 12, 16, false},
};

const RowRule& ruleFor(QMSearchRowKind kind) {
  for (const RowRule& rule : kRowRules)
    if (rule.kind == kind) return rule;
  return kRowRules[0];
}

// Rows are widgets: a reply of many thousand entries shows its first ones.
constexpr size_t kMaxRows = 500;


}  // namespace

QMSearchRowTexts QMSearchRowTextsFor(const QMParticipant& entry, QMSearchRowKind kind,
                                     bool english) {
  const RowRule& rule = ruleFor(kind);
  QMSearchRowTexts texts;
  texts.badgeShown = true;
  texts.photoShown = true;
  texts.photoImage = "conf_default_avatar";
  const int64_t type = entry.memberType.value_or(0);

  const std::string name = entry.displayName().value_or(std::string());
  const bool englishWidth = english && (!rule.englishWidthForStaffOnly || type == 1);
  const int64_t nameWidth = englishWidth ? rule.nameEnglish : rule.nameOther;
  texts.name = StringUtils::stringWithAvailableWidth(name, nameWidth);
  if (rule.toolTips && codePoints(name) > static_cast<size_t>(nameWidth)) texts.nameToolTip = name;

  if (type == QMParticipant::kRoom) {
    texts.photoShown = false;
    texts.badgeShown = true;
    const std::string line = entry.city.value_or("") + "-" + entry.bu.value_or("");
    if (rule.roomLineByCharacters) {
      texts.dept = qmparticipants::cutAfter(line, static_cast<size_t>(rule.roomLine),
                                            static_cast<size_t>(rule.roomLine + 1));
      if (rule.toolTips && texts.dept != line) texts.deptToolTip = line;
    } else {
      texts.dept = StringUtils::stringWithAvailableWidth(line, rule.roomLine);
    }
  } else if (type == QMParticipant::kPerson) {
    texts.badgeShown = false;
    texts.photoShown = true;
    if (nonEmpty(entry.empId)) texts.photoEmpId = *entry.empId;
    const std::optional<std::string> dept = entry.deptNameSplit();
    if (nonEmpty(dept)) {
      const int64_t width = english ? rule.deptEnglish : rule.deptOther;
      texts.dept = StringUtils::stringWithAvailableWidth(*dept, width);
      if (rule.toolTips && codePoints(*dept) > static_cast<size_t>(width)) texts.deptToolTip = *dept;
    } else {
      texts.dept = QMParticipantsText("DEPT_UNKNOW_TIPS");
    }
  } else if (type == QMParticipant::kOutsidePerson) {
    const bool mail = nonEmpty(entry.email);
    texts.badgeShown = false;
    texts.photoShown = true;
    texts.photoImage = mail ? "conf_search_main_image" : "conf_outer_icon";
    texts.dept = QMParticipantsText(mail ? "EXTERNAL_MEMBER_EMAIL_TIPS" : "EXTERNAL_MEMBER_TIPS");
  }
  return texts;
}

// ---- Row

QMSearchResultCellView::QMSearchResultCellView(QWidget* parent) : QMAVRowView(parent) {
  setFixedHeight(56);
  avatar = new uikit::ImageView(this);
  avatar->setFrame(uikit::Rect{16, 12, 32, 32});
  avatorView = qmparticipants::roomBadge(this, &roomTips);
  name = qmparticipants::rowLabel(this, uikit::Color{0.2, 0.2, 0.2, 1.0}, 14,
                                  uikit::Rect{60, 8, 180, 20});
  deptLabel = qmparticipants::rowLabel(this, hex("#000000", 0.6), 12, uikit::Rect{60, 30, 180, 18});
  inMeetingLabel =
      qmparticipants::rowLabel(this, hex("#000000", 0.6), 12, uikit::Rect{200, 18, 60, 18});
  roomBusyStatusLabel =
      qmparticipants::rowLabel(this, hex("#177EE6"), 12, uikit::Rect{200, 18, 60, 18});
  roomBusyStatusLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  checkBox = new uikit::CheckBox(std::string(), this);
  checkBox->setFrame(uikit::Rect{260, 18, 20, 20});
  checkBox->setHidden(true);
  deleteButton = new QPushButton(QString::fromUtf8("×"), this);
  deleteButton->setGeometry(250, 16, 24, 24);
  deleteButton->setFlat(true);
  deleteButton->setHidden(true);
  splitLine = new QMRoundBox(this);
  splitLine->setLineColor(hex("#1F3858", 0.1), 1, hex("#D8D8D8", 0.1), 0);
  splitLine->setFrame(uikit::Rect{16, 55, 268, 1});
  mouseExited();
}

void QMSearchResultCellView::apply(const QMSearchRowTexts& texts) {
  avatar->setHidden(!texts.photoShown);
  avatorView->setHidden(!texts.badgeShown);
  if (texts.photoImage) avatar->setImage(QMParticipantsImage(*texts.photoImage));
  if (texts.photoEmpId) qmparticipants::loadStaffPhoto(*avatar, *texts.photoEmpId);
  name->setStringValue(texts.name);
  name->setToolTip(texts.nameToolTip ? QString::fromStdString(*texts.nameToolTip) : QString());
  deptLabel->setStringValue(texts.dept);
  deptLabel->setToolTip(texts.deptToolTip ? QString::fromStdString(*texts.deptToolTip) : QString());
  mouseExited();
}

void QMSearchResultCellView::mouseEntered() { setBackgroundColor(hex("#0079F2", 0.06)); }
void QMSearchResultCellView::mouseExited() { setBackgroundColor(uikit::Color::white()); }

void QMSearchResultCellView::mousePressEvent(QMouseEvent* event) {
  QMAVRowView::mousePressEvent(event);
  setBackgroundColor(hex("#E5E7EB"));
  if (clicked) clicked();
}

// ---- Field

QMSearchField::QMSearchField(QWidget* parent) : uikit::TextField(parent) {}

QMSearchField* QMSearchField::initSearchFieldWithDelegate(QMSearchFieldDelegate* delegate,
                                                          QWidget* parent) {
  auto* field = new QMSearchField(parent);
  field->searchDelegate = delegate;
  return field;
}

uikit::Rect QMSearchField::rectForSearchButtonWhenCentered(uikit::Rect rect) {
  rect.width = std::max(rect.width, 160);
  return rect;
}

uikit::Rect QMSearchField::rectForSearchTextWhenCentered(uikit::Rect rect) {
  rect.x = 0;
  rect.width = std::max(rect.width, 160);
  return rect;
}

void QMSearchField::mousePressEvent(QMouseEvent* event) {
  QMLogInfo("QMSearchField", "Search Mouse Down");
  if (searchDelegate) searchDelegate->searchFieldClicked(*this);
  uikit::TextField::mousePressEvent(event);
}

// ---- List

QMSearchResultsViewController::QMSearchResultsViewController(
    std::shared_ptr<QMConferenceManagerProtocol> manager)
    : conferenceManager_(std::move(manager)) {}

QMSearchResultsViewController::~QMSearchResultsViewController() = default;

void QMSearchResultsViewController::loadView() {
  auto* root = new QMView();
  root->setBackgroundColor(uikit::Color::white());
  const uikit::Size size = preferredContentSize();
  root->resize(size.width, size.height);
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 8, 0, 0);
  resultLabelDesc_ = new uikit::Label(std::string(), root);
  resultLabelDesc_->setFont(typeface(kRegularFont, 12));
  resultLabelDesc_->setTextColor(hex("#1F3858", 0.6));
  resultLabelDesc_->setTextInteractionFlags(Qt::NoTextInteraction);
  resultLabelDesc_->setContentsMargins(16, 0, 0, 0);
  layout->addWidget(resultLabelDesc_);
  noResultLabel_ = new uikit::Label(QMParticipantsText("SEARCH_NO_RESULT"), root);
  noResultLabel_->setFont(typeface(kRegularFont, 12));
  noResultLabel_->setTextColor(hex("#1F3858"));
  noResultLabel_->setTextAlignment(uikit::TextAlignment::kCenter);
  noResultLabel_->setHidden(true);
  layout->addWidget(noResultLabel_);
  auto* scroll = new QScrollArea(root);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* host = new QMView();
  host->setBackgroundColor(uikit::Color::white());
  rowsHost_ = host;
  rowsLayout_ = new QVBoxLayout(rowsHost_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  rowsLayout_->addStretch(1);
  scroll->setWidget(rowsHost_);
  layout->addWidget(scroll, 1);
  setView(root);
}

std::string QMSearchResultsViewController::heading() const {
  return resultLabelDesc_ ? resultLabelDesc_->stringValue() : std::string();
}

bool QMSearchResultsViewController::isNoResultShown() const {
  return qmparticipants::shown(noResultLabel_);
}

void QMSearchResultsViewController::showRecentContacts() {
  view();
  resultLabelDesc_->setStringValue(QMParticipantsText("SEARCH_RECENT_MEETING_CONTACT"));
  const std::shared_ptr<QMSDKMeetingApiProtocol> api =
      conferenceManager_ ? conferenceManager_->meetingApi() : nullptr;
  if (!api) return;
  auto blocks = nextRequest("get meeting contact");
  api->getMeetingContactWithSuccessBlock(std::move(blocks.first), std::move(blocks.second));
}

std::pair<QMSDKApiSuccessBlock, QMSDKApiFailureBlock> QMSearchResultsViewController::nextRequest(
    const char* what) {
  const uint64_t request = ++lastRequest_;
  const QMLifetimeHandle life = lifetime_;
  return {[this, life, request](const std::optional<nlohmann::json>& data) {
            QMOnMain(life, [this, request, data] { replied(request, data); });
          },
          [this, life, request, what](const std::optional<std::string>& code,
                                      const std::optional<std::string>& message) {
            QMOnMain(life, [this, request, what, code, message] {
              failed(request, what, code, message);
            });
          }};
}

void QMSearchResultsViewController::searchWithKeyword(const std::optional<std::string>& keyword) {
  view();
  searchKeyword_ = keyword;
  resultLabelDesc_->setStringValue(QMParticipantsText("SEARCH_RESULT"));
  search();
}

void QMSearchResultsViewController::search() {
  if (StringUtils::isEmpty(searchKeyword_)) {
    clearRecentSearchData();
    return;
  }
  qmnotify::post<qmnotify::StartSearch>();
  const std::shared_ptr<QMSDKMeetingApiProtocol> api =
      conferenceManager_ ? conferenceManager_->meetingApi() : nullptr;
  if (!api) return;
  auto blocks = nextRequest("search");
  api->findMemberWithKeywords(*searchKeyword_, std::move(blocks.first), std::move(blocks.second));
}

bool QMSearchResultsViewController::current(uint64_t request, const char* what) const {
  if (request > shownRequest_) return true;
  QMLogInfo(kTag, "%s reply %llu dropped: the list shows a newer one", what,
            static_cast<unsigned long long>(request));
  return false;
}

void QMSearchResultsViewController::replied(uint64_t request,
                                            const std::optional<nlohmann::json>& data) {
  if (!current(request, "member")) return;
  shownRequest_ = request;
  searchFirstResultsArray_ = QMSearchEntriesFromReply(data);
  showResult();
}

void QMSearchResultsViewController::failed(uint64_t request, const char* what,
                                           const std::optional<std::string>& code,
                                           const std::optional<std::string>& message) {
  if (!current(request, what)) return;
  shownRequest_ = request;
  QMLogError(kTag, "%s failed with error code : %s, %s", what,
             code.value_or("(null)").c_str(), message.value_or("(null)").c_str());
  clearRecentSearchData();
}

void QMSearchResultsViewController::showResult() {
  QMOnMain(lifetime_, [this] {
    view();
    noResultLabel_->setHidden(!searchFirstResultsArray_.empty());
    reloadData();
  });
}

void QMSearchResultsViewController::clearRecentSearchData() {
  qmnotify::post<qmnotify::EndSearch>();
  // Whatever is still on its way answers a list the user no longer sees.
  shownRequest_ = lastRequest_;
  searchFirstResultsArray_.clear();
  if (!isViewLoaded()) return;
  reloadData();
  noResultLabel_->setHidden(true);
}

void QMSearchResultsViewController::rowClicked(long row) {
  if (row < 0 || static_cast<size_t>(row) >= searchFirstResultsArray_.size() || !clickBlock_)
    return;
  const QMParticipant entry = searchFirstResultsArray_[static_cast<size_t>(row)];
  clickBlock_(entry);
  clearRecentSearchData();
}

QMSearchResultCellView* QMSearchResultsViewController::cellForRow(size_t row) const {
  return row < cells_.size() ? cells_[row] : nullptr;
}

void QMSearchResultsViewController::reloadData() {
  for (QMSearchResultCellView* cell : cells_) qmparticipants::retire(cell);
  cells_.clear();
  const bool english = QMViewsIsEnglish();
  const size_t shown = std::min(searchFirstResultsArray_.size(), kMaxRows);
  if (shown < searchFirstResultsArray_.size())
    QMLogWarn(kTag, "%zu entries; the first %zu are shown", searchFirstResultsArray_.size(), shown);
  for (size_t row = 0; row < shown; ++row) {
    auto* cell = new QMSearchResultCellView(rowsHost_);
    const QMParticipant& entry = searchFirstResultsArray_[row];
    cell->apply(QMSearchRowTextsFor(entry, QMSearchRowKind::kSearchResult, english));
    cell->setPersonInfo(entry);
    cell->clicked = [this, row] { rowClicked(static_cast<long>(row)); };
    rowsLayout_->insertWidget(static_cast<int>(row), cell);
    cells_.push_back(cell);
  }
}
