/*
 * Supplies the projector window with frames, titles, leave reasons and log records, and turns
 * server replies into member statuses. Layout, titles and reasons are computed from arguments and
 * constant tables, with no state kept between calls. Room statuses take two steps: the reply is
 * first parsed into checked entries, then these are applied to the manager's feeds.
 */
#include "qmmultiprojector/qmmultiprojectorlayout.h"

#include <cmath>
#include <limits>
#include <set>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmsdk/qmsdklogging.h"

namespace {
constexpr const char* kLayoutLog = "QMMultiProjectorLayoutViewController";

// trunc toward zero, held inside int: a 2^31 side must not wrap.
int truncInt(double v) {
  // NaN and infinity become 0, since converting them to int is undefined.
  if (!std::isfinite(v)) return 0;
  const double t = std::trunc(v);
  if (t >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (t <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(t);
}
}  // namespace

// Halves are cut toward zero: a 1000 x 701 window on a 1440 x 900 screen at the origin lands at x
// 220 and y 99.
uikit::Point QMMultiProjectorCentredOrigin(uikit::Rect screen, uikit::Size window) {
  return uikit::Point{screen.x + truncInt((screen.width - window.width) * 0.5),
                      screen.y + truncInt((screen.height - window.height) * 0.5)};
}

// Fits a w x h video into a W x H view. A size of 0 x 0 means not known yet and is framed as 16:9;
// 1280 x 800 then gives a height of 720 at y 40.
QMVideoRendererFrame QMVideoRendererFrameFor(double w, double h, double W, double H) {
  QMVideoRendererFrame out;
  const bool none = w == 0 && h == 0;
  // Written as !(w > 0) so that NaN is rejected along with zero and negative sizes.
  if (!none && (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))) {
    // One side 0 or below: no picture to frame, and no division by it.
    QMLogWarn(kLayoutLog, "video size %g x %g shows no video", w, h);
    return out;
  }
  const double r = none ? 0 : w / h;
  // Compared as float, so tiny rounding differences in the ratio still count as 16:9.
  if (none || static_cast<float>(r) == static_cast<float>(16.0 / 9.0)) {
    const int h169 = truncInt(W * 9 * 0.0625);
    out.frame = uikit::Rect{0, truncInt((H - h169) * 0.5), truncInt(W), h169};
    return out;
  }
  out.isVideo16With9 = false;
  int vw = 0;
  int vh = 0;
  // The video's ratio decides which side is filled. A square video in 1280 x 720 takes the full
  // height and becomes 720 x 720 at x 280; a 2:1 video takes the full width and becomes 1280 x 640
  // at y 40.
  if (r < 16.0 / 9.0) {
    vh = truncInt(H);
    vw = truncInt(r * vh);
  } else {
    vw = truncInt(W);
    vh = truncInt(vw / r);
  }
  out.frame = uikit::Rect{truncInt((vw - W) * -0.5), truncInt((H - vh) * 0.5), vw, vh};
  return out;
}

const QMTitleRow kQMTitleRows[kQMTitleRowCount] = {
    {true, true, 1, true, true},    {true, false, 1, false, true},
    {true, true, 0, true, false},   {true, false, 0, false, false},
    {false, true, -1, true, false}, {false, false, -1, false, false},
};

std::string QMMultiProjectorTitle(bool audioOpen, bool shared, size_t listeners,
                                  const std::optional<std::string>& name,
                                  const std::string& waitText, const std::string& audioText) {
  // The table knows just two cases, nobody listening or somebody, so any count above zero becomes
  // 1.
  const int heard = listeners > 0 ? 1 : 0;
  for (const QMTitleRow& row : kQMTitleRows) {
    if (row.audioOpen != audioOpen || row.shared != shared) continue;
    // A negative value in the row matches any number of listeners, as used where the audio meeting
    // is closed.
    if (row.listeners >= 0 && row.listeners != heard) continue;
    const std::string first = row.withName ? name.value_or("") : waitText;
    return row.withAudioText ? first + "(" + audioText + ")" : first;
  }
  return {};
}

const QMMultiProjectorLeaveReasonRow kQMLeaveReasons[kQMLeaveReasonCount] = {
    {0, "MULTIPROJECTOR_BY_KICK_TOAST_DIALOG", "MULTIPROJECTOR_BY_KICK_TOAST_DIALOG_MASTER"},
    {1, "LEAVE_MULTIPROJECTOR_BY_OTHER_CLIENT", "LEAVE_MULTIPROJECTOR_BY_OTHER_CLIENT"},
    {2, "LEAVE_ROOM_BY_SIGNAL_REGISTER_FAILED", "LEAVE_ROOM_BY_SIGNAL_REGISTER_FAILED"},
    {3, "NO_NETWEAK_TIPS", "NO_NETWEAK_TIPS"},
    {4, "SYSTEM_WILL_SLEEP_TIPS", "SYSTEM_WILL_SLEEP_TIPS"},
    {10, "ENTER_ROOM_FAILED", "ENTER_ROOM_FAILED"},
};

// Values outside 0 to 10 are logged as unknown. Values 5 to 9 lie inside the range but have no
// row, so they give no title and no warning.
std::optional<std::string> QMLeaveReasonTitleKey(int64_t reason, bool sharing) {
  if (reason < 0 || reason > 10) {
    QMLogWarn(kLayoutLog, "leave reason %lld is unknown: no title", static_cast<long long>(reason));
    return std::nullopt;
  }
  for (const QMMultiProjectorLeaveReasonRow& row : kQMLeaveReasons)
    if (row.reason == reason) return std::string(sharing ? row.sharingTitleKey : row.titleKey);
  return std::nullopt;
}

// One bad entry does not spoil the reply: it is skipped and counted, and the total is logged once
// at the end. A missing or null reply is simply an empty list, without a warning.
std::vector<QMRoomStatusEntry> QMRoomStatusEntriesFromReply(const std::optional<nlohmann::json>& data) {
  std::vector<QMRoomStatusEntry> out;
  if (!data || data->is_null()) return out;
  if (!data->is_array()) {
    QMLogWarn(kLayoutLog, "getStartMultiScreenRoomStatus reply is no list");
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
    auto status = entry.find("status");
    if (uuid == entry.end() || !uuid->is_string() || uuid->get_ref<const std::string&>().empty() ||
        status == entry.end()) {
      ++skipped;
      continue;
    }
    std::string text;
    if (status->is_string()) {
      text = status->get<std::string>();
    } else if (status->is_number_integer()) {
      // Integer statuses become text, so 3 and "3" give the same entry. Other kinds, such as a
      // fraction or a boolean, are skipped.
      text = std::to_string(status->get<int64_t>());
    } else {
      ++skipped;
      continue;
    }
    const std::string& id = uuid->get_ref<const std::string&>();
    // For a repeated uuid the first valid entry wins. An entry dropped earlier for a bad status
    // does not block a later one with the same uuid.
    if (!seen.insert(id).second) {
      ++skipped;
      continue;
    }
    out.push_back(QMRoomStatusEntry{id, text});
  }
  if (skipped > 0)
    QMLogWarn(kLayoutLog, "getStartMultiScreenRoomStatus reply: %zu entries skipped", skipped);
  return out;
}

// Changes the manager's feeds in place although the manager is const, and returns the ones it
// found in the order of the entries.
std::vector<std::shared_ptr<QMFeedClient>> QMApplyRoomStatuses(
    const QMConferenceManagerProtocol& manager, const std::vector<QMRoomStatusEntry>& entries) {
  std::vector<std::shared_ptr<QMFeedClient>> out;
  for (const QMRoomStatusEntry& entry : entries) {
    auto feed = manager.clientWithUUID(entry.memberUUID);
    if (!feed) {
      QMLogWarn(kLayoutLog, "room status for unknown member %s", entry.memberUUID.c_str());
      continue;
    }
    feed->roomBusyStatusForMultiProjector = entry.status;
    out.push_back(std::move(feed));
  }
  return out;
}

// Null feeds are left out without leaving a stray comma; two feeds with uuids a and b give "a,b".
std::string QMMultiProjectorMemberList(const std::vector<std::shared_ptr<QMFeedClient>>& feeds) {
  std::string out;
  for (const auto& feed : feeds) {
    if (!feed) continue;
    if (!out.empty()) out += ",";
    out += feed->uuid;
  }
  return out;
}

QMHubFrames QMHubFramesFor(int W, int H, bool audioOpen, bool english) {
  constexpr int kGroup = 52;
  constexpr int kGap = 40;
  constexpr int kHigh = 82;
  // English text needs a wider full screen group, 90 instead of 52.
  const int F = english ? 90 : kGroup;
  QMHubFrames out;
  if (audioOpen) {
    // With W 1000 and the narrow group, share, exit and full screen start at 382, 474 and 566:
    // each is 52 wide with 40 between them.
    out.exitGroup = uikit::Rect{truncInt((W - kGroup) / 2.0), 0, kGroup, kHigh};
    out.shareGroup = uikit::Rect{truncInt((W - kGroup) / 2.0 - kGap - kGroup), 0, kGroup, kHigh};
    out.fullScreenGroup = uikit::Rect{truncInt((W - F) / 2.0 + kGap + kGroup), 0, F, kHigh};
  } else {
    // Without the exit group the two others are centred as a pair: W 1000 gives 428 and 520 for
    // the narrow group.
    out.shareGroup = uikit::Rect{truncInt((W - kGroup - kGap - kGroup) / 2.0), 0, kGroup, kHigh};
    out.fullScreenGroup =
        uikit::Rect{truncInt((W - kGroup - kGap - F) / 2.0 + kGroup + kGap), 0, F, kHigh};
  }
  // The 40 wide round is centred in its group, and in English moved 2 to the left: x is 6 in the
  // narrow group and 23 in the wide one.
  out.fullScreenRound = uikit::Rect{(F - 40) / 2 + (english ? -2 : 0), 30, 40, 40};
  out.fullScreenLabel = uikit::Rect{0, 12, F, 18};
  out.moreButton = uikit::Rect{W - 62, 33, 24, 20};
  out.memberButton = uikit::Rect{W - 121, 33, 20, 20};
  out.memberCountLabel = uikit::Rect{W - 103, 40, 50, 18};
  out.topLine = uikit::Rect{0, H - 1, W, 1};
  return out;
}

const QMProjectionEndRecordRow kQMProjectionEndRecords[kQMProjectionEndRecordCount] = {
    {QMProjectionEndRecord::kHostStop, 1,
     R"({"value":"projectEnd","reason":"userClick","desc":"stopAll"})"},
    {QMProjectionEndRecord::kSleepSharing, 2,
     R"({"value":"projectEnd","desc":"stopAll","reason":"systemSuspend"})"},
    {QMProjectionEndRecord::kSleepWatching, 2,
     R"({"value":"projectWatchEnd","reason":"systemSuspend"})"},
    {QMProjectionEndRecord::kByOtherSharing, 2,
     R"({"value":"projectEnd","desc":"stopAll","reason":"byOther"})"},
    {QMProjectionEndRecord::kByOtherWatching, 2, R"({"value":"projectWatchEnd","reason":"byOther"})"},
    {QMProjectionEndRecord::kCloseButton, 1,
     R"({"value":"projectWatchEnd","cause":"User Click Leave"})"},
};

const QMProjectionEndRecordRow& QMProjectionEndRecordFor(QMProjectionEndRecord which) {
  for (const QMProjectionEndRecordRow& row : kQMProjectionEndRecords)
    if (row.which == which) return row;
  // An unlisted value gets the first row, so callers always receive a valid reference; moving rows
  // changes this fallback.
  return kQMProjectionEndRecords[0];
}
