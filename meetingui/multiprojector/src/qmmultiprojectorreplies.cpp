/*
 * Turns service replies into data the pages can show: room states, search entries and the texts of
 * a search row. Malformed entries are skipped and counted in the log, so one bad entry doesn't
 * lose the rest of a reply. The search controller numbers its requests and lets a reply through
 * only if no later one has been accepted, then stores the entries and calls its reload callback.
 * Picking a row passes the entry on and clears the search. Two helpers split and join
 * comma-separated uuid lists.
 */
#include "qmmultiprojector/qmmultiprojectorreplies.h"

#include <set>
#include <sstream>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmstringutils.h"

namespace {
constexpr const char* kRepliesLog = "QMMultiProjectorInviteViewController";
}  // namespace

// Pairs a status code with its text key and with whether a room in that state can still be chosen.
// Codes are kept as text, the form the reply parser brings them to.
const QMRoomStatusRow kQMRoomStatuses[kQMRoomStatusCount] = {
    {"-20", "MULTIPROJECTOR_IN_MEETING", true},
    {"-26", "MULTIPROJECTOR_IN_MULTIPROJECTOR", true},
    {"-25", "MULTIPROJECTOR_IN_PROJECTOR", false},
    {"-27", "MULTIPROJECTOR_ROOM_HAS_NOT_FUNCTION", false},
};

// Returns a pointer into the static table, so the caller doesn't own it. It is null for a missing
// code and for one not in the table.
const QMRoomStatusRow* QMRoomStatusFor(const std::optional<std::string>& code) {
  if (!code) return nullptr;
  for (const QMRoomStatusRow& row : kQMRoomStatuses)
    if (*code == row.code) return &row;
  return nullptr;
}

// Only a known row marked false blocks a room: a missing or unknown code leaves it choosable.
bool QMRoomStatusChoosable(const std::optional<std::string>& code) {
  const QMRoomStatusRow* row = QMRoomStatusFor(code);
  return !row || row->choosable;
}

// Collects the rooms named in an invite reply. A missing or null reply means no busy rooms and
// isn't logged; another value that is no list is logged and also gives an empty result.
std::vector<QMBusyRoom> QMBusyRoomsFromInviteReply(const std::optional<nlohmann::json>& data) {
  std::vector<QMBusyRoom> out;
  if (!data || data->is_null()) return out;
  if (!data->is_array()) {
    QMLogWarn(kRepliesLog, "addMemberMultiScreen reply is no list");
    return out;
  }
  std::set<std::string> seen;
  size_t skipped = 0;
  for (const nlohmann::json& entry : *data) {
    if (!entry.is_object()) {
      ++skipped;
      continue;
    }
    auto uuid = entry.find("memberUUID");
    auto code = entry.find("errorCode");
    // The order of the tests matters: the text is read only once the value is known to exist and
    // to be a string.
    if (uuid == entry.end() || !uuid->is_string() || uuid->get_ref<const std::string&>().empty() ||
        code == entry.end()) {
      ++skipped;
      continue;
    }
    std::string codeText;
    // The code may come as text or as an integer: -20 and "-20" both end up as "-20", which the
    // table lookup can match.
    if (code->is_string()) {
      codeText = code->get<std::string>();
    } else if (code->is_number_integer()) {
      codeText = std::to_string(code->get<int64_t>());
    } else {
      ++skipped;
      continue;
    }
    const std::string& id = uuid->get_ref<const std::string&>();
    // The first entry for a uuid wins and later ones are skipped.
    if (!seen.insert(id).second) {
      ++skipped;
      continue;
    }
    // An unknown status is only logged; the room is still returned.
    if (!QMRoomStatusFor(codeText))
      QMLogWarn(kRepliesLog, "room %s has the unknown status %s", id.c_str(), codeText.c_str());
    out.push_back(QMBusyRoom{id, codeText});
  }
  if (skipped > 0) QMLogWarn(kRepliesLog, "addMemberMultiScreen reply: %zu entries skipped", skipped);
  return out;
}

std::vector<QMParticipant> QMProjectionSearchEntries(const std::optional<nlohmann::json>& data) {
  std::vector<QMParticipant> out;
  size_t odd = 0;
  // Keeps types 1 and 2. Type 3 is left out silently as a known type, while others, including a
  // missing type read as 0, are counted for the log.
  for (QMParticipant& entry : QMSearchEntriesFromReply(data)) {
    const int64_t type = entry.memberType.value_or(0);
    if (type == 1 || type == 2) {
      out.push_back(std::move(entry));
    } else if (type != 3) {
      ++odd;
    }
  }
  if (odd > 0) QMLogWarn(kRepliesLog, "search reply: %zu entries of unknown member type dropped", odd);
  return out;
}

namespace {

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. A two-byte
// letter therefore counts once.
size_t codePoints(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Cuts just before the lead byte of the next character, so a multi-byte sequence is never split.
// Text with count characters or fewer comes back whole.
std::string firstCodePoints(const std::string& text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

// The fitted text, with the whole one as tool tip when it was longer.
void fitted(const std::string& whole, int64_t width, std::string& line,
            std::optional<std::string>& toolTip) {
  line = StringUtils::stringWithAvailableWidth(whole, width);
  if (codePoints(whole) > size_t(width)) toolTip = whole;
}

}  // namespace

QMSearchRowTexts QMProjectionSearchRowTexts(const QMParticipant& entry, bool english) {
  QMSearchRowTexts row;
  fitted(entry.displayName().value_or(""), english ? 33 : 34, row.name, row.nameToolTip);
  const int64_t type = entry.memberType.value_or(0);
  if (type == 2) {
    row.photoShown = false;
    row.badgeShown = true;
    const std::string city = entry.city.value_or("");
    const std::string bu = entry.bu.value_or("");
    std::string where = !city.empty() && !bu.empty() ? city + "-" + bu : !city.empty() ? city : bu;
    if (where.empty()) {
      row.dept = QMBundleText("MULTIPROJECTOR_ROOM_TIPS");
    } else if (codePoints(where) > 17) {
      row.dept = firstCodePoints(where, 18) + "...";
      row.deptToolTip = where;
    } else {
      row.dept = where;
    }
  } else if (type == 1) {
    const std::string dept = entry.deptNameSplit().value_or("");
    if (dept.empty()) {
      row.dept = QMBundleText("DEPT_UNKNOW_TIPS");
    } else {
      fitted(dept, english ? 13 : 16, row.dept, row.deptToolTip);
    }
    // Type 1 entries are shown by employee id; types other than 1 and 2 get the default avatar
    // instead.
    row.photoEmpId = entry.empId;
  } else {
    row.photoImage = "conf_default_avatar";
  }
  return row;
}

QMMultiProjectorSearchResultViewController::QMMultiProjectorSearchResultViewController(
    std::shared_ptr<QMConferenceManagerProtocol> manager)
    : manager_(std::move(manager)) {}

QMMultiProjectorSearchResultViewController::~QMMultiProjectorSearchResultViewController() {
  // Replies still under way hold a copy of this handle and check it before they touch the
  // controller, so they do nothing once it has ended.
  lifetime_.end();
}

// Starts a search, or clears the results when the keyword is missing or empty. Both callbacks
// first check that the controller is alive and then that their request isn't outdated; the reverse
// order would read order_ of a destroyed object.
void QMMultiProjectorSearchResultViewController::searchWithKeyword(
    const std::optional<std::string>& keyword) {
  keyword_ = keyword;
  if (!keyword_ || keyword_->empty()) {
    clearRecentSearchData();
    return;
  }
  auto api = manager_ ? manager_->meetingApi() : nullptr;
  if (!api) return;
  qmnotify::post<qmnotify::StartSearch>();
  const uint64_t request = order_.nextRequest();
  const QMLifetimeHandle life = lifetime_;
  api->findUserAndRoomWithKey(
      *keyword_,
      [this, life, request](const std::optional<nlohmann::json>& data) {
        if (!life.alive() || !order_.accept(request)) return;
        results_ = QMProjectionSearchEntries(data);
        noResultShown_ = results_.empty();
        if (reload_) reload_();
      },
      [this, life, request](const std::optional<std::string>& code,
                            const std::optional<std::string>& message) {
        QMLogError(kLog, "search failed with error code : %s, %s", code.value_or("").c_str(),
                   message.value_or("").c_str());
        // An outdated failure has been logged by now but must not wipe the results of a newer
        // search.
        if (!life.alive() || !order_.accept(request)) return;
        clearRecentSearchData();
      });
}

void QMMultiProjectorSearchResultViewController::clearRecentSearchData() {
  qmnotify::post<qmnotify::EndSearch>();
  results_.clear();
  noResultShown_ = false;
  order_.clear();
  if (reload_) reload_();
}

void QMMultiProjectorSearchResultViewController::rowClicked(long row) {
  if (row < 0 || size_t(row) >= results_.size() || !click_) return;
  // A copy, because the click callback may change results_ while it still uses the entry. Clearing
  // waits until the callback is done.
  const QMParticipant entry = results_[size_t(row)];
  click_(entry);
  clearRecentSearchData();
}

// Lets a reply through only if its number is above the last one shown. If request 2 answers before
// request 1, shown_ becomes 2 and reply 1 is dropped; in sending order both pass. A second reply
// to the same request is dropped too.
bool QMSearchReplyOrder::accept(uint64_t request) {
  if (request <= shown_ || request > last_) {
    QMLogInfo(kRepliesLog, "search reply %llu dropped: a newer one is shown",
              static_cast<unsigned long long>(request));
    return false;
  }
  shown_ = request;
  return true;
}

// The uuid list of a request: entries split at ",", empty and repeated ones
// dropped (logged), joined again in their order.
std::vector<std::string> QMMultiProjectorUuidList(const std::string& joined, const char* what) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  size_t dropped = 0;
  std::stringstream in(joined);
  std::string item;
  // "a,,b,a" gives a and b with two dropped. An empty input gives no items at all, and a comma at
  // the very end adds none.
  while (std::getline(in, item, ',')) {
    if (item.empty() || !seen.insert(item).second) {
      ++dropped;
      continue;
    }
    out.push_back(item);
  }
  if (dropped > 0) QMLogWarn("QMMultiProjectorViewBar", "%s: %zu empty or repeated uuids dropped", what, dropped);
  return out;
}

// Expects entries that aren't empty, as QMMultiProjectorUuidList() returns them, since the comma
// is placed by whether out has content yet. An empty list gives an empty string.
std::string QMMultiProjectorJoinUuids(const std::vector<std::string>& uuids) {
  std::string out;
  for (const std::string& uuid : uuids) {
    if (!out.empty()) out += ",";
    out += uuid;
  }
  return out;
}

