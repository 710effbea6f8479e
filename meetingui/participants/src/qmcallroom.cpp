#include "qmparticipants/qmcallroom.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/notification.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmparticipants_internal.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmutility.h"

using qmparticipants::typeface;
using qmparticipants::hex;
using qmparticipants::kRegularFont;

namespace {

constexpr int kRowHeight = 56;

}  // namespace

// ---- Row

QMCallRoomCellView::QMCallRoomCellView(QWidget* parent) : QMAVRowView(parent) {
  setFixedHeight(kRowHeight);
  avatorView = qmparticipants::roomBadge(this, &roomTips);
  name = qmparticipants::rowLabel(this, uikit::Color{0.2, 0.2, 0.2, 1.0}, 14,
                                  uikit::Rect{60, 8, 220, 20});
  deptLabel = qmparticipants::rowLabel(this, hex("#000000", 0.6), 12, uikit::Rect{60, 30, 220, 18});
  offMeetingLabel =
      qmparticipants::rowLabel(this, hex("#000000", 0.6), 12, uikit::Rect{290, 18, 60, 20});
  offMeetingLabel->setStringValue(QMParticipantsText("OFFLINE_TIPS"));
  checkBox = new uikit::CheckBox(std::string(), this);
  checkBox->setFrame(uikit::Rect{360, 18, 22, 22});
  setBackgroundColor(uikit::Color::white());
}

std::string QMCallRoomCellView::secondLine(const QMFeedClient& room) {
  std::string city, bu;
  if (room.participant) {
    city = room.participant->city.value_or(std::string());
    bu = room.participant->bu.value_or(std::string());
  }
  return qmparticipants::cutAfter(city + "-" + bu, 19, 20);
}

void QMCallRoomCellView::fill(const std::shared_ptr<QMFeedClient>& room, bool ticked) {
  client = room;
  checkBox->setState(ticked ? uikit::ControlState::kOn : uikit::ControlState::kOff);
  name->setStringValue(room ? room->display() : std::string());
  deptLabel->setStringValue(room ? secondLine(*room) : std::string());
  mouseExited();
}

void QMCallRoomCellView::mouseEntered() { setBackgroundColor(hex("#F1F3F5")); }
void QMCallRoomCellView::mouseExited() { setBackgroundColor(uikit::Color::white()); }

// ---- List

QMCallRoomViewController::QMCallRoomViewController() {
  auto reload = [this, life = lifetime_.handle()] {
    QMOnMain(life, [this] { reloadData(); });
  };
  qmnotify::observe<qmnotify::MeetingMemberUpdate>(this, reload);
  qmnotify::observe<qmnotify::OnlineOfflineChangeNotification>(this, reload);
}

QMCallRoomViewController::~QMCallRoomViewController() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void QMCallRoomViewController::loadView() {
  auto* root = new QMView();
  const uikit::Size size = preferredContentSize();
  root->resize(size.width, size.height);
  root->setBackgroundColor(uikit::Color::white());
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 16);
  layout->setSpacing(8);

  auto* header = new QMView(root);
  header->setBackgroundColor(hex("#177EE6"));
  header->setFixedHeight(48);
  auto* title = new uikit::Label(QMParticipantsText("CALL_ROOM_TITLE"), header);
  title->setTextColor(uikit::Color::white());
  title->setFont(typeface(kRegularFont, 16));
  title->setFrame(uikit::Rect{16, 12, 300, 24});
  auto* close = new NXFancyButton(header);
  close->setFancyTitleWithText("×", uikit::Color::white(), typeface(kRegularFont, 16));
  close->setGeometry(360, 12, 24, 24);
  QObject::connect(close, &QPushButton::clicked, [this] { closeButtonPressed(); });
  layout->addWidget(header);

  auto* desc = new uikit::Label(QMParticipantsText("CALL_ROOM_DESC"), root);
  desc->setTextColor(hex("#142533"));
  desc->setFont(typeface(kRegularFont, 14));
  desc->setContentsMargins(16, 0, 16, 0);
  layout->addWidget(desc);

  // A check box draws its box at its own left edge: the row's margin indents it.
  auto* selectAllRow = new QWidget(root);
  auto* selectAllLayout = new QHBoxLayout(selectAllRow);
  selectAllLayout->setContentsMargins(16, 0, 16, 0);
  selectAllButton_ = new uikit::CheckBox(QMParticipantsText("SELECT_ALL_TIPS"), selectAllRow);
  selectAllButton_->setFont(typeface(kRegularFont, 12));
  selectAllButton_->setAction([this] { selectAllButtonPressed(); });
  selectAllLayout->addWidget(selectAllButton_);
  layout->addWidget(selectAllRow);

  auto* scroll = new QScrollArea(root);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  rowsHost_ = new QMView();
  static_cast<QMView*>(rowsHost_)->setBackgroundColor(uikit::Color::white());
  rowsLayout_ = new QVBoxLayout(rowsHost_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  rowsLayout_->addStretch(1);
  scroll->setWidget(rowsHost_);
  layout->addWidget(scroll, 1);

  auto* callRow = new QHBoxLayout();
  callView_ = new QMRoundView(root);
  callView_->setFixedSize(160, 30);
  callButton_ = new NXFancyButton(callView_);
  callButton_->setFancyTitleWithText(QMParticipantsText("CALL_ROOM_CALL"), uikit::Color::white(),
                                     typeface(kRegularFont, 14), uikit::TextAlignment::kCenter);
  callButton_->setGeometry(0, 0, 160, 30);
  QObject::connect(callButton_, &QPushButton::clicked, [this] { callButtonPressed(); });
  callRow->addStretch(1);
  callRow->addWidget(callView_);
  callRow->addStretch(1);
  layout->addLayout(callRow);
  setView(root);
}

void QMCallRoomViewController::viewDidLoad() {
  uikit::ViewController::viewDidLoad();
  selectAllButtonPressed();
}

void QMCallRoomViewController::setConferenceManager(
    const std::weak_ptr<QMConferenceManagerProtocol>& manager) {
  conferenceManager_ = manager;
  QMOnMain(lifetime_, [this] { reloadData(); });
}

std::vector<QMCallRoomViewController::Feed> QMCallRoomViewController::rooms() const {
  if (auto manager = conferenceManager_.lock()) return manager->offlineRooms();
  return {};
}

bool QMCallRoomViewController::isRoomSelected(const Feed& room) const {
  if (!room) return false;
  return std::any_of(selectedArray_.begin(), selectedArray_.end(),
                     [&](const Feed& f) { return f && f->uuid == room->uuid; });
}

bool QMCallRoomViewController::isAllSelected() const {
  const std::vector<Feed> listed = rooms();
  if (listed.empty()) return false;
  return std::all_of(listed.begin(), listed.end(),
                     [&](const Feed& f) { return isRoomSelected(f); });
}

void QMCallRoomViewController::chechSelectedAll() {
  if (!isViewLoaded()) return;
  const bool all = isAllSelected();
  selectAllButton_->setState(all ? uikit::ControlState::kOn : uikit::ControlState::kOff);
  const double alpha = selectedArray_.empty() ? 0.5 : 1.0;
  callView_->setBackgroundColor(hex(kCallColour, alpha), hex(kCallColour, alpha), 15);
}

void QMCallRoomViewController::roomCheckPressed(long row) {
  const std::vector<Feed> listed = rooms();
  if (row >= 0 && static_cast<size_t>(row) < listed.size()) {
    const Feed& room = listed[static_cast<size_t>(row)];
    if (isRoomSelected(room)) {
      selectedArray_.erase(std::remove_if(selectedArray_.begin(), selectedArray_.end(),
                                          [&](const Feed& f) { return f && f->uuid == room->uuid; }),
                           selectedArray_.end());
    } else {
      selectedArray_.push_back(room);
    }
    reloadRow(static_cast<size_t>(row));
  }
  chechSelectedAll();
}

void QMCallRoomViewController::selectAllButtonPressed() {
  if (isAllSelected()) {
    selectedArray_.clear();
  } else {
    for (const Feed& room : rooms())
      if (!isRoomSelected(room)) selectedArray_.push_back(room);
  }
  reloadData();
}

void QMCallRoomViewController::tickAllListed() {
  selectedArray_.clear();
  selectAllButtonPressed();
}

void QMCallRoomViewController::callButtonPressed() {
  // A copy: a call's dialog may come back here before the loop ends.
  const std::vector<Feed> calling = selectedArray_;
  for (const Feed& room : calling)
    if (room) room->makeConferenceCall();
  if (!calling.empty()) closeButtonPressed();
}

void QMCallRoomViewController::closeButtonPressed() {
  QMWindowManager::sharedInstance()->closeCallRoomWindow();
}

QMCallRoomCellView* QMCallRoomViewController::cellForRow(size_t row) const {
  return row < cells_.size() ? cells_[row] : nullptr;
}

void QMCallRoomViewController::fillRow(QMCallRoomCellView* cell, size_t row,
                                       const std::vector<Feed>& listed) {
  cell->fill(listed[row], isRoomSelected(listed[row]));
  cell->checkBox->setAction([this, cell] {
    // The row the box stands in now, as the table would find it.
    const auto at = std::find(cells_.begin(), cells_.end(), cell);
    roomCheckPressed(at == cells_.end() ? -1 : static_cast<long>(at - cells_.begin()));
  });
}

void QMCallRoomViewController::reloadData() {
  if (!isViewLoaded()) return;  // loading ticks and fills the rows itself
  const std::vector<Feed> listed = rooms();
  for (QMCallRoomCellView* cell : cells_) qmparticipants::retire(cell);
  cells_.clear();
  for (size_t row = 0; row < listed.size(); ++row) {
    auto* cell = new QMCallRoomCellView(rowsHost_);
    fillRow(cell, row, listed);
    rowsLayout_->insertWidget(static_cast<int>(row), cell);
    cells_.push_back(cell);
  }
  chechSelectedAll();
}

void QMCallRoomViewController::reloadRow(size_t row) {
  const std::vector<Feed> listed = rooms();
  if (row < cells_.size() && row < listed.size()) fillRow(cells_[row], row, listed);
}

// ---- Window

QMCallRoomWindowController::QMCallRoomWindowController(
    const std::string& /*nibName*/, const std::weak_ptr<QMConferenceManagerProtocol>& manager)
    : callRoomViewController_(std::make_unique<QMCallRoomViewController>()),
      conferenceManager_(manager) {
  callRoomViewController_->setConferenceManager(manager);
}

QMCallRoomWindowController::~QMCallRoomWindowController() = default;

std::unique_ptr<uikit::Window> QMCallRoomWindowController::loadWindow() {
  auto window = std::make_unique<uikit::Window>(callRoomViewController_->preferredContentSize());
  window->setContentViewController(callRoomViewController_.get());
  return window;
}

void QMCallRoomWindowController::setupView() {
  uikit::Window* w = window();
  w->setBorderless(true);
  w->setBackgroundColor(uikit::Color::clear());
  w->setContentViewController(callRoomViewController_.get());
}

void QMCallRoomWindowController::showWithConferenceManager(
    const QMWindowManager::CallRoomManager& manager) {
  conferenceManager_ = manager;
  callRoomViewController_->setConferenceManager(manager);
  callRoomViewController_->tickAllListed();
}
