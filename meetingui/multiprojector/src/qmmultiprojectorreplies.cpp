#include "qmmultiprojector/qmmultiprojectorreplies.h"

#include <set>
#include <sstream>

#include "qmsdk/qmsdklogging.h"

namespace {
constexpr const char* kRepliesLog = "QMMultiProjectorInviteViewController";
}  // namespace

const QMRoomStatusRow kQMRoomStatuses[kQMRoomStatusCount] = {
    {"-20", "MULTIPROJECTOR_IN_MEETING", true},
    {"-26", "MULTIPROJECTOR_IN_MULTIPROJECTOR", true},
    {"-25", "MULTIPROJECTOR_IN_PROJECTOR", false},
    {"-27", "MULTIPROJECTOR_ROOM_HAS_NOT_FUNCTION", false},
};

const QMRoomStatusRow* QMRoomStatusFor(const std::optional<std::string>& code) {
  if (!code) return nullptr;
  for (const QMRoomStatusRow& row : kQMRoomStatuses)
    if (*code == row.code) return &row;
  return nullptr;
}

bool QMRoomStatusChoosable(const std::optional<std::string>& code) {
  const QMRoomStatusRow* row = QMRoomStatusFor(code);
  return !row || row->choosable;
}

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
    if (uuid == entry.end() || !uuid->is_string() || uuid->get_ref<const std::string&>().empty() ||
        code == entry.end()) {
      ++skipped;
      continue;
    }
    std::string codeText;
    if (code->is_string()) {
      codeText = code->get<std::string>();
    } else if (code->is_number_integer()) {
      codeText = std::to_string(code->get<int64_t>());
    } else {
      ++skipped;
      continue;
    }
    const std::string& id = uuid->get_ref<const std::string&>();
    if (!seen.insert(id).second) {
      ++skipped;
      continue;
    }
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

QMSearchRowTexts QMProjectionSearchRowTexts(const QMParticipant& entry, bool english) {
  return QMSearchRowTextsFor(entry, QMSearchRowKind::kSearchResult, english);
}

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

std::string QMMultiProjectorJoinUuids(const std::vector<std::string>& uuids) {
  std::string out;
  for (const std::string& uuid : uuids) {
    if (!out.empty()) out += ",";
    out += uuid;
  }
  return out;
}

