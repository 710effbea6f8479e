// The invite page's selection and its request: picks from the search into
// a list (no repeats, nobody already in the meeting, at most 200 together
// with the meeting's members), the member records sent with the invite, and
// the reply's rooms that cannot receive, handed to the share confirmation.
//
// REQUIRES: the main thread; the meeting API answers there.
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORINVITE_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORINVITE_H

#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "qmmultiprojector/qmmultiprojectorreplies.h"
#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmparticipant.h"

class QMConferenceManagerProtocol;
class QMFeedClient;

class QMMultiProjectorInviteViewController {
 public:
  using Manager = std::shared_ptr<QMConferenceManagerProtocol>;
  using Feed = std::shared_ptr<QMFeedClient>;
  static constexpr const char* kLog = "QMMultiProjectorInviteViewController";
  static constexpr size_t kMemberLimit = 200;

  enum class Pick { kAdded, kAlreadySelected, kInMeeting, kLimit };
  // Opens the confirmation: the rooms, nothing chosen, busy-room mode, the
  // audio flag.
  using ConfirmShower = std::function<void(const std::vector<Feed>& rooms, bool openAudio)>;

  explicit QMMultiProjectorInviteViewController(Manager manager);
  ~QMMultiProjectorInviteViewController();
  QMMultiProjectorInviteViewController(const QMMultiProjectorInviteViewController&) = delete;
  QMMultiProjectorInviteViewController& operator=(const QMMultiProjectorInviteViewController&) = delete;

  void setConferenceManager(Manager manager) {
    manager_ = manager;
    searchResults_.setConferenceManager(std::move(manager));
  }
  // The search field's text, trimmed: empty clears the results.
  void doSearch(const std::optional<std::string>& text);
  // Its click picks the entry.
  QMMultiProjectorSearchResultViewController& searchResultsViewController() { return searchResults_; }
  const Manager& conferenceManager() const { return manager_; }
  void setConfirmShower(ConfirmShower shower) { confirm_ = std::move(shower); }
  void setCloseHandler(std::function<void()> handler) { close_ = std::move(handler); }
  // Runs after the selection, the message or the call option changed, and
  // after the search's list did (the page's view redraws).
  void setChangeHandler(std::function<void()> handler);

  // Before every show: the call option, an empty selection.
  void updateView();
  Pick inviteMember(const QMParticipant& entry);
  bool isParticipantExistsInArray(const QMParticipant& entry) const;
  void deleteFromSelectedArray(size_t row);
  void inviteToShareButtonPressed();
  // Both close the window.
  void closeButtonPressed() {
    if (close_) close_();
  }
  void cancelButtonPressed() { closeButtonPressed(); }
  // Acknowledges the in-page message.
  void dialogConfirmButtonPressed() {
    message_.reset();
    changed();
  }
  void notRecvMember(const std::optional<nlohmann::json>& list, bool openAudio);

  // The record sent for one entry; none for a type other than 1 and 2.
  static std::optional<nlohmann::json> memberRecord(const QMParticipant& entry);

  const std::vector<QMParticipant>& invitedArray() const { return invited_; }
  bool callOptionShown() const { return callOptionShown_; }
  bool callChecked() const { return callChecked_; }
  void setCallChecked(bool checked) { callChecked_ = checked; }
  // The in-page message's key, when one shows.
  const std::optional<std::string>& message() const { return message_; }
  // "SELECTED_TIPS" in "%@：" and the count.
  std::string selectedTitle() const;

 private:
  Pick pickMember(const QMParticipant& entry);
  Manager manager_;
  ConfirmShower confirm_;
  std::function<void()> close_;
  std::function<void()> changed_;
  void changed() {
    if (changed_) changed_();
  }
  std::vector<QMParticipant> invited_;
  bool callOptionShown_ = false;
  bool callChecked_ = false;
  std::optional<std::string> message_;
  QMMultiProjectorSearchResultViewController searchResults_{nullptr};
  QMLifetime lifetime_;
};

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORINVITE_H
