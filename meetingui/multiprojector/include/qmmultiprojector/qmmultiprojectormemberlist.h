// The sharing bar's member panel: everybody in the projection in three
// groups (the sender, who receives, who does not), each with a counted
// header, and per member the call, add/stop and microphone actions, plus
// mute all. Every add/stop and mute all asks first in the confirmation
// dialog; a busy room in an invite's reply opens the share confirmation.
//
// An empty member list clears the outline and reports 0 receiving, so no
// stale rows or counts stay.
//
// REQUIRES: the main thread; notifications from other threads hop there.
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORMEMBERLIST_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORMEMBERLIST_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qmsdk/qmlifetime.h"
#include "uikit/geometry.h"

class QMConferenceManagerProtocol;
class QMFeedClient;

// The confirmation popover's content: two buttons that call their handler,
// then close it.
struct QMMultiProjectorPopoverDialog {
  std::string title;
  std::string desc;
  std::string firstButtonTitle;
  std::string secondButtonTitle;
  std::function<void()> firstButtonHandler;
  std::function<void()> secondButtonHandler;
  bool shown = false;
  void firstButtonPressed();
  void secondButtonPressed();
};

class QMMultiProjectorMemberListViewController {
 public:
  using Feed = std::shared_ptr<QMFeedClient>;
  using Manager = std::shared_ptr<QMConferenceManagerProtocol>;
  using ChangeHandler = std::function<void(int32_t receiving)>;
  using ConfirmShower = std::function<void(const std::vector<Feed>& rooms, bool openAudio)>;
  static constexpr const char* kLog = "QMMultiProjectorMemberListViewController";
  static constexpr int kHeaderHeight = 32;
  static constexpr int kMemberHeight = 64;

  enum class Group { kProjecting, kReceiving, kNotReceiving };
  struct Entry {
    // A header when feed is null.
    std::optional<Group> header;
    std::string title;
    Feed feed;
  };
  // The add/stop button's four dialogs.
  enum class ShareCase { kA, kB, kC, kD };

  QMMultiProjectorMemberListViewController(Manager manager, ChangeHandler change);
  ~QMMultiProjectorMemberListViewController();
  QMMultiProjectorMemberListViewController(const QMMultiProjectorMemberListViewController&) = delete;
  QMMultiProjectorMemberListViewController& operator=(const QMMultiProjectorMemberListViewController&) =
      delete;

  void setConfirmShower(ConfirmShower shower) { confirm_ = std::move(shower); }
  // The add button: invite runs first, then the shower opens the invite page.
  void setInviteHandler(std::function<void()> invite) { invite_ = std::move(invite); }
  void setInviteShower(std::function<void(const Manager&)> shower) { inviteShower_ = std::move(shower); }
  void addMemberButtonPressed();
  // Runs after every rebuild of the outline (the panel's view reloads).
  void setReloadHandler(std::function<void()> handler) { reload_ = std::move(handler); }

  void outlineDataModel();
  const std::vector<Entry>& listWithAllTag() const { return rows_; }
  int heightOfRow(size_t row) const;
  bool shouldAddSplitLine(const Feed& feed) const;

  // Row actions; rows out of range or holding a header do nothing.
  void inviteMemberAudioButtonPressed(size_t row);
  void addOrDeleteShareButtonPressed(size_t row);
  void audioButtonPressed(size_t row);
  void hangupButtonPressed(size_t row);
  static ShareCase shareCaseFor(bool receiving, bool memberAudio, bool meetingAudio);

  // The panel's.
  bool isCouldMuteAll() const;
  void muteAllButtonPressed();
  void muteAllInternal();
  // The list's frame in the panel: above the 50-point bottom bar with the
  // audio meeting open.
  uikit::Rect memberViewFrame() const;
  bool bottomBarShown() const;

  const Manager& manager() const { return manager_; }
  QMMultiProjectorPopoverDialog& dialog() { return dialog_; }
  int rebuilds() const { return rebuilds_; }

 private:
  Feed feedAt(size_t row) const;
  void rebuildOutline();
  void share(const Feed& feed, int64_t type, bool enableShare, bool enableCall, bool invite,
             bool openAudio, bool resetRinging);

  Manager manager_;
  ChangeHandler change_;
  ConfirmShower confirm_;
  std::function<void()> invite_;
  std::function<void(const Manager&)> inviteShower_;
  std::function<void()> reload_;
  std::vector<Entry> rows_;
  // The first member of each group.
  std::vector<std::string> firstUuids_;
  QMMultiProjectorPopoverDialog dialog_;
  int rebuilds_ = 0;
  QMLifetime lifetime_;
};

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORMEMBERLIST_H
