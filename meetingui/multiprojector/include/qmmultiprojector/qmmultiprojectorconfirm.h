// The share confirmation: rooms that do not receive the screen, each with a
// check box; in busy-room mode the chosen rooms are taken over, in share
// mode the screen is shared to them. Rooms are told apart by uuid; chosen
// rooms keep the order they were chosen in. A removed row is unchosen too.
//
// REQUIRES: the main thread; the meeting API answers there.
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORCONFIRM_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORCONFIRM_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMConferenceManagerProtocol;
class QMFeedClient;

class QMMultiProjectorConfirmViewController {
 public:
  using Feed = std::shared_ptr<QMFeedClient>;
  using Manager = std::shared_ptr<QMConferenceManagerProtocol>;
  static constexpr const char* kLog = "QMMultiProjectorConfirmViewController";

  explicit QMMultiProjectorConfirmViewController(Manager manager);

  // Every show binds the caller's service.
  void setConferenceManager(Manager manager) { manager_ = std::move(manager); }
  const Manager& conferenceManager() const { return manager_; }
  // Runs when the window is to close (the window manager's close).
  void setCloseHandler(std::function<void()> handler) { close_ = std::move(handler); }

  void showMultiProjectorConfirmDialogWithList(const std::vector<Feed>& list, bool selectedDefault,
                                               bool roomBusy, bool openAudio);
  bool isRoomSelected(const Feed& member) const;
  bool isAllSelected() const;
  // Whether the row's check box can be ticked.
  bool isRowEnabled(size_t row) const;
  // The status text key the row shows in busy-room mode; empty otherwise.
  std::string statusTextKey(size_t row) const;

  void roomCheckPressed(size_t row);
  void selectedAllButtonPressed();
  void deleteMemberButtonPressed(size_t row);
  void confirmButtonPressed();
  void cancelButtonPressed();
  void closeButtonPressed();

  const std::vector<Feed>& invitedArray() const { return invited_; }
  const std::vector<Feed>& selectedArray() const { return selected_; }
  bool isRoomBusy() const { return roomBusy_; }
  bool isOpenAudio() const { return openAudio_; }
  // The select-all box and the confirm button's colour follow these.
  bool selectAllTicked() const { return isAllSelected(); }
  bool confirmEnabled() const { return !selected_.empty(); }

 private:
  bool skippedBySelectAll(const Feed& member) const;
  void unchoose(const Feed& member);

  Manager manager_;
  std::function<void()> close_;
  std::vector<Feed> invited_;
  std::vector<Feed> selected_;
  bool selectedDefault_ = false;
  bool roomBusy_ = false;
  bool openAudio_ = false;
};

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORCONFIRM_H
