// The invite pane of the meeting window's side panel: a search over the
// company directory (the results list of qmsearchresults.h), the recent
// meeting contacts, a selection of people, rooms and external contacts, and
// a confirm that adds the selection to the running meeting through the
// meeting API. Two seconds after a successful invitation it asks for the
// status of the invited rooms that are neither ringing nor online and offers
// the dialog of a room that is busy elsewhere or projecting.
//
// The meeting and its members never reach 60: an entry that would make
// online + offline members + selection 60 or more is refused with a dialog.
//
// Delays run on the platform's clock (nex::CurrentClock) on the main queue.
// For users who are not internal the meeting API sends none of these
// requests and never answers; confirm then only closes the pane.
//
// REQUIRES: the main thread for everything.
#ifndef QMPARTICIPANTS_QMINVITE_H
#define QMPARTICIPANTS_QMINVITE_H

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "qmparticipants/qmsearchresults.h"
#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmparticipant.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmroundviews.h"
#include "uikit/controls.h"
#include "uikit/view_controller.h"

class QMConferenceManagerProtocol;
class QVBoxLayout;

// A room's status of a room-status reply that asks for a dialog: the code
// meetingRoomCallError takes ("-20" in another meeting, "-25" projecting).
struct QMRoomStatusTip {
  std::string roomId;
  std::string code;
};
// The tips of a reply, in reply order. Data that is no list, records that
// are no dictionary or lack a text "roomId" or "status" are skipped (logged
// once per reply); other statuses ask for nothing.
std::vector<QMRoomStatusTip> QMRoomStatusTipsFromReply(const std::optional<nlohmann::json>& data);

// Two entries stand for the same invitee (the selection's duplicate test).
bool QMIsSameInvitee(const QMParticipant& a, const QMParticipant& b);

class QMInviteViewController : public uikit::ViewController, public QMSearchFieldDelegate {
 public:
  using CancelHandler = std::function<void()>;
  static constexpr size_t kMemberLimit = 60;
  static constexpr double kRoomStatusDelay = 2.0;
  static constexpr double kCallStatusResetDelay = 5.0;

  QMInviteViewController(std::shared_ptr<QMConferenceManagerProtocol> manager,
                         CancelHandler cancelHandler);
  ~QMInviteViewController() override;

  // The search field's action: the trimmed text searched, or (empty) the
  // recent contacts while nothing is selected.
  void doSearch();
  void searchFieldClicked(QMSearchField& field) override;
  void searchFieldDidEndSearching() { hideSearchResultsView(); }
  void searchCloseButtonPressed();
  // A press on the pane outside its controls: hides a recent-contacts list.
  void paneMouseDown();
  void showRecentMeetingContact();

  void inviteMember(const QMParticipant& entry);
  bool isParticipantExistsInArray(const QMParticipant& entry) const;
  void deleteFromSelectedArrayButtonPressed(long row);
  void comfirmAddButtonPressed();
  void cancelButtonPressed() { hiddenInviteView(); }
  void hideSearchResultsView();
  void showSearchResultsView();
  void controlTextShowAndHidden();
  void showSelectedNumberText();

  // The telemetry record of an invitation: "value" "invite" and, when some
  // entry has a display name, "to" = the names joined with ",".
  static nlohmann::json inviteRecord(const std::vector<QMParticipant>& invited);
  // Where the call status goes (1 after an invitation, -1 five seconds
  // later); by default the conference service's setMemberCallStatus.
  using CallStatusSink = std::function<void(int32_t)>;
  void setCallStatusSink(CallStatusSink sink) { callStatusSink_ = std::move(sink); }

  // The follow-ups of a successful invitation.
  void findRoomStatus(const std::vector<std::string>& roomIds);
  void roomStatusTipsForMessageBox(const std::optional<nlohmann::json>& data);

  const std::vector<QMParticipant>& invitedArray() const { return invitedArray_; }
  QMSearchResultsViewController* searchResultsViewController() const {
    return searchResultsViewController_.get();
  }
  QMSearchField* searchField() const { return searchField_; }
  uikit::Label* countLabel() const { return countLabel_; }
  QMColor confirmAreaColor() const { return confirmArea_ ? confirmArea_->backgroundColor() : QMColor(); }
  bool isSearchResultsShown() const;
  bool isEmptyStateShown() const;
  bool isClearButtonShown() const;
  QMSearchResultCellView* selectedCellForRow(size_t row) const;

  uikit::Size preferredContentSize() const override { return uikit::Size{300, 560}; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void hiddenInviteView();
  void setMemberCallStatus(int32_t status);
  void showDialog(const std::string& title, const std::string& first,
                  std::function<void()> firstBlock, const std::optional<std::string>& second);
  void clearResults();
  void reloadSelection();

  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager_;
  CancelHandler cancelHandler_;
  CallStatusSink callStatusSink_;
  std::unique_ptr<QMSearchResultsViewController> searchResultsViewController_;
  std::vector<QMParticipant> invitedArray_;

  QMSearchField* searchField_ = nullptr;
  QPushButton* clearButton_ = nullptr;
  QWidget* resultsContainer_ = nullptr;
  bool resultsEmbedded_ = false;
  QWidget* selectionList_ = nullptr;
  QVBoxLayout* selectionLayout_ = nullptr;
  std::vector<QMSearchResultCellView*> selectedCells_;
  QWidget* emptyState_ = nullptr;
  std::vector<uikit::Label*> chineseTips_;
  std::vector<uikit::Label*> englishTips_;
  uikit::Label* countLabel_ = nullptr;
  QMRoundView* confirmArea_ = nullptr;
  QMRoundButton* confirmButton_ = nullptr;
  QMRoundButton* cancelButton_ = nullptr;
  QMLifetime lifetime_;
};

#endif  // QMPARTICIPANTS_QMINVITE_H
