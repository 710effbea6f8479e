// The call-room window: the meeting's rooms that are neither online nor
// ringing, each with a check box (all ticked when the window shows), and a
// call button that calls every ticked room and closes the window.
//
// The rows are never stored: every query asks the conference service for
// offlineRooms, so a room leaves the list once it rings or comes online. A
// ticked room that left the list stays ticked and is still called.
//
// The window manager (qmviews/qmwindowmanager.h) owns the window controller;
// QMParticipantsRegister (qmparticipants/qmparticipants.h) gives it the
// maker. Each show hands the controller the showing meeting's service and
// ticks all of its rooms afresh.
//
// REQUIRES: the main thread for everything. The member notifications the
// service posts from its own queues are moved to the main thread here.
#ifndef QMPARTICIPANTS_QMCALLROOM_H
#define QMPARTICIPANTS_QMCALLROOM_H

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "qmparticipants/qmavrowview.h"
#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmroundviews.h"
#include "qmviews/qmview.h"
#include "qmviews/qmwindowmanager.h"
#include "uikit/controls.h"
#include "uikit/view_controller.h"

class QMFeedClient;
class QMConferenceManagerProtocol;
class QVBoxLayout;

// One room of the list.
class QMCallRoomCellView : public QMAVRowView {
 public:
  static constexpr const char* kIdentifier = "QMCallRoomCellView";
  explicit QMCallRoomCellView(QWidget* parent = nullptr);

  // The room's texts and tick; the hover colour reset.
  void fill(const std::shared_ptr<QMFeedClient>& room, bool ticked);
  // "<city>-<bu>", over 19 characters its first 20 and "...".
  static std::string secondLine(const QMFeedClient& room);

  void mouseEntered() override;
  void mouseExited() override;

  QMRoundView* avatorView = nullptr;
  uikit::Label* roomTips = nullptr;
  uikit::Label* name = nullptr;
  uikit::Label* deptLabel = nullptr;
  uikit::CheckBox* checkBox = nullptr;
  uikit::Label* offMeetingLabel = nullptr;
  std::shared_ptr<QMFeedClient> client;
};

class QMCallRoomViewController : public uikit::ViewController {
 public:
  using Feed = std::shared_ptr<QMFeedClient>;
  static constexpr const char* kCallColour = "#4990E6";

  QMCallRoomViewController();
  ~QMCallRoomViewController() override;

  // Stores the service (weakly) and reloads the list.
  void setConferenceManager(const std::weak_ptr<QMConferenceManagerProtocol>& manager);

  // The rows: the service's offline rooms, asked now.
  std::vector<Feed> rooms() const;
  size_t numberOfRowsInTableView() const { return rooms().size(); }
  // The row's view as the list shows it; null for a row that is not there.
  QMCallRoomCellView* cellForRow(size_t row) const;

  // Toggles the room of that row; a row beyond the list only refreshes the
  // select-all state.
  void roomCheckPressed(long row);
  // All ticked: none; otherwise every listed room not ticked is appended.
  void selectAllButtonPressed();
  // makeConferenceCall to every ticked room, in selection order; then, with
  // any ticked, the window closes. The selection is kept.
  void callButtonPressed();
  void closeButtonPressed();

  bool isRoomSelected(const Feed& room) const;
  // At least one room is listed and each is ticked.
  bool isAllSelected() const;
  // The select-all box and the call area's colour, from the selection.
  void chechSelectedAll();
  const std::vector<Feed>& selectedArray() const { return selectedArray_; }
  // The select-all box; the call area's fill (opaque, or at 50 % when
  // nothing is ticked).
  uikit::CheckBox* selectAllButton() const { return selectAllButton_; }
  QMColor callAreaColor() const { return callView_ ? callView_->backgroundColor() : QMColor(); }
  NXFancyButton* callButton() const { return callButton_; }

  // Empties the selection, then ticks every listed room.
  void tickAllListed();
  // Rebuilds the rows from the service.
  void reloadData();

  uikit::Size preferredContentSize() const override { return uikit::Size{400, 420}; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void reloadRow(size_t row);
  void fillRow(QMCallRoomCellView* cell, size_t row, const std::vector<Feed>& rooms);

  std::weak_ptr<QMConferenceManagerProtocol> conferenceManager_;
  std::vector<Feed> selectedArray_;
  QWidget* rowsHost_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  std::vector<QMCallRoomCellView*> cells_;
  uikit::CheckBox* selectAllButton_ = nullptr;
  QMRoundView* callView_ = nullptr;
  NXFancyButton* callButton_ = nullptr;
  QMLifetime lifetime_;
};

class QMCallRoomWindowController : public QMWindowManager::CallRoomWindowController {
 public:
  QMCallRoomWindowController(const std::string& nibName,
                             const std::weak_ptr<QMConferenceManagerProtocol>& manager);
  ~QMCallRoomWindowController() override;

  void setupView() override;
  void showWithConferenceManager(const QMWindowManager::CallRoomManager& manager) override;
  QMCallRoomViewController* callRoomViewController() const { return callRoomViewController_.get(); }

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;

 private:
  std::unique_ptr<QMCallRoomViewController> callRoomViewController_;
  std::weak_ptr<QMConferenceManagerProtocol> conferenceManager_;
};

#endif  // QMPARTICIPANTS_QMCALLROOM_H
