// What the projection reads from the meeting API: the invitation's list of
// rooms that cannot receive, the directory search's entries and row texts,
// and uuid lists. Each bad entry gets a defined result and a log line.
//
// Thread safety: plain functions, any thread.
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORREPLIES_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORREPLIES_H

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "qmparticipants/qmsearchresults.h"
#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmparticipant.h"

// ---- Room statuses: which can be taken over, and the text they show.
struct QMRoomStatusRow {
  const char* code;
  const char* textKey;
  bool choosable;
};
inline constexpr size_t kQMRoomStatusCount = 4;
extern const QMRoomStatusRow kQMRoomStatuses[kQMRoomStatusCount];
// The row of a code; null for an unknown one.
const QMRoomStatusRow* QMRoomStatusFor(const std::optional<std::string>& code);
// Unknown and missing codes can be chosen.
bool QMRoomStatusChoosable(const std::optional<std::string>& code);

// ---- The invitation's reply: rooms that cannot receive.
struct QMBusyRoom {
  std::string memberUUID;
  std::string errorCode;
};
// The list's entries in order. Entries that are no dictionary or lack a
// "memberUUID" or "errorCode" text (a whole-number code is read as its text)
// are skipped, as are empty and repeated uuids; unknown codes are kept. Each
// is logged. data that is no list gives none.
std::vector<QMBusyRoom> QMBusyRoomsFromInviteReply(const std::optional<nlohmann::json>& data);

// ---- The search's reply: people (1) and rooms (2) in reply order; phone
// members (3) are dropped, other types dropped and logged.
std::vector<QMParticipant> QMProjectionSearchEntries(const std::optional<nlohmann::json>& data);
// A row of the projection's search list: the name fitted to 33 (English) or
// 34; a room's location from city and business unit, cut after 18
// characters when longer than 17; a person's department fitted to 13 or 16.
// A cut text carries the whole one as tool tip.
QMSearchRowTexts QMProjectionSearchRowTexts(const QMParticipant& entry, bool english);

// Numbers search requests so that a reply older than the newest one shown
// (or than the last clear) is dropped.
class QMSearchReplyOrder {
 public:
  uint64_t nextRequest() { return ++last_; }
  // True when the reply of request may be shown; it becomes the newest.
  bool accept(uint64_t request);
  void clear() { shown_ = last_; }
  uint64_t lastRequest() const { return last_; }

 private:
  uint64_t last_ = 0;
  uint64_t shown_ = 0;
};

// The projection's search list: a keyword's entries through the meeting
// API, the newest reply shown, a click handing its entry to the owner.
// Posts "StartSearch" before each request and "EndSearch" at each clear.
class QMConferenceManagerProtocol;
class QMMultiProjectorSearchResultViewController {
 public:
  using ClickBlock = std::function<void(const QMParticipant&)>;
  static constexpr const char* kLog = "QMMultiProjectorSearchResultViewController";

  explicit QMMultiProjectorSearchResultViewController(
      std::shared_ptr<QMConferenceManagerProtocol> manager);
  ~QMMultiProjectorSearchResultViewController();

  void setConferenceManager(std::shared_ptr<QMConferenceManagerProtocol> manager) {
    manager_ = std::move(manager);
  }
  void setClickBlock(ClickBlock block) { click_ = std::move(block); }
  // Runs after the list changed (a reply shown, a clear).
  void setReloadHandler(std::function<void()> handler) { reload_ = std::move(handler); }
  void searchWithKeyword(const std::optional<std::string>& keyword);
  void clearRecentSearchData();
  void rowClicked(long row);

  const std::vector<QMParticipant>& searchFirstResultsArray() const { return results_; }
  bool isNoResultShown() const { return noResultShown_; }

 private:
  std::shared_ptr<QMConferenceManagerProtocol> manager_;
  ClickBlock click_;
  std::function<void()> reload_;
  std::optional<std::string> keyword_;
  std::vector<QMParticipant> results_;
  bool noResultShown_ = false;
  QMSearchReplyOrder order_;
  QMLifetime lifetime_;
};

// ---- uuid lists of requests: split at ",", empty and repeated entries
// dropped (logged under what), joined with "," in their order.
std::vector<std::string> QMMultiProjectorUuidList(const std::string& joined, const char* what);
std::string QMMultiProjectorJoinUuids(const std::vector<std::string>& uuids);

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORREPLIES_H
