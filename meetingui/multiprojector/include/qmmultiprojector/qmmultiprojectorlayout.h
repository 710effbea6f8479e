// The multi-projector window's rules that need no widget: the renderer's
// rectangle, the header's title, the leave reasons' dialog titles, the
// busy-room reply, the hub's button groups, the window's fixed frames and
// the endings' monitor records. Frames are (x, y, width, height) with the
// origin at the bottom left; uikit::rectFromBottomLeft converts them once.
//
// Thread safety: plain functions and constant tables, any thread, except
// QMApplyRoomStatuses, which writes feeds and so runs where the feeds live.
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORLAYOUT_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORLAYOUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "uikit/geometry.h"

class QMConferenceManagerProtocol;
class QMFeedClient;

// ---- The window's fixed frames.
inline constexpr uikit::Rect kQMMultiProjectorNormalFrame{196, 240, 1056, 720};
inline constexpr uikit::Rect kQMMultiProjectorVideoFrame{0, 82, 1056, 594};
inline constexpr int kQMMultiProjectorCornerRadius = 20;
inline constexpr double kQMMultiProjectorHubHideDelay = 1.0;
inline constexpr double kQMMultiProjectorHideAfterShare = 1.0;
inline constexpr double kQMProjectionViewHideDelay = 2.0;
inline constexpr double kQMMultiProjectorDialogClose = 20.0;

// The origin that centres window on screen (the whole screen, not its
// visible part). Not clamped: a window larger than the screen gets a
// negative origin.
uikit::Point QMMultiProjectorCentredOrigin(uikit::Rect screen, uikit::Size window);

// ---- The renderer's rectangle for a video of w × h in a view of W × H.
struct QMVideoRendererFrame {
  // nullopt: no video to show (a 0 or negative side with the other not 0),
  // the renderer is hidden.
  std::optional<uikit::Rect> frame;
  bool isVideo16With9 = true;
};
// 16:9 (compared in single precision) and 0 × 0 take the view's 16:9 band;
// other shapes are centred at full height (narrower) or full width (wider).
QMVideoRendererFrame QMVideoRendererFrameFor(double w, double h, double W, double H);

// ---- The header's title. listeners: the audio members with this computer.
struct QMTitleRow {
  bool audioOpen;
  bool shared;
  int listeners;  // 1: more than 0, 0: none, -1: any
  bool withName;  // the meeting's name; else the waiting text
  bool withAudioText;
};
inline constexpr size_t kQMTitleRowCount = 6;
extern const QMTitleRow kQMTitleRows[kQMTitleRowCount];
// name: the appointment's name, nullopt before it arrived (counts as empty).
std::string QMMultiProjectorTitle(bool audioOpen, bool shared, size_t listeners,
                                  const std::optional<std::string>& name,
                                  const std::string& waitText, const std::string& audioText);

// ---- The leave reasons' dialog titles.
struct QMMultiProjectorLeaveReasonRow {
  int64_t reason;
  const char* titleKey;        // while another member (or nobody) shares
  const char* sharingTitleKey; // while this computer shares
};
inline constexpr size_t kQMLeaveReasonCount = 6;
extern const QMMultiProjectorLeaveReasonRow kQMLeaveReasons[kQMLeaveReasonCount];
// The key of reason's title; nullopt (an empty title) for reasons 5 to 9
// and for reasons outside 0 to 10, which are logged.
std::optional<std::string> QMLeaveReasonTitleKey(int64_t reason, bool sharing);

// ---- The busy-room check's reply: entries with "memberUUID" and "status".
struct QMRoomStatusEntry {
  std::string memberUUID;
  std::string status;
};
// The list's entries in order; entries that are no dictionary, lack a
// non-empty "memberUUID" text or a "status" (a whole number is read as its
// text) are skipped and logged, as are repeated uuids. No list gives none.
std::vector<QMRoomStatusEntry> QMRoomStatusEntriesFromReply(const std::optional<nlohmann::json>& data);
// Gives each known feed its status and returns those feeds in order;
// entries naming no feed are logged and skipped.
std::vector<std::shared_ptr<QMFeedClient>> QMApplyRoomStatuses(
    const QMConferenceManagerProtocol& manager, const std::vector<QMRoomStatusEntry>& entries);

// ---- The members that stop receiving at an ending: their uuids joined by ",".
std::string QMMultiProjectorMemberList(const std::vector<std::shared_ptr<QMFeedClient>>& feeds);

// ---- The hub's button groups, every one 82 high at y 0.
struct QMHubFrames {
  std::optional<uikit::Rect> exitGroup;  // nullopt: hidden
  uikit::Rect shareGroup;
  uikit::Rect fullScreenGroup;
  uikit::Rect fullScreenRound;
  uikit::Rect fullScreenLabel;
  uikit::Rect moreButton;
  uikit::Rect memberButton;
  uikit::Rect memberCountLabel;
  uikit::Rect topLine;  // height 0.4 drawn as 1
};
QMHubFrames QMHubFramesFor(int W, int H, bool audioOpen, bool english);

// ---- The endings' monitor records (level 3).
enum class QMProjectionEndRecord {
  kHostStop,
  kSleepSharing,
  kSleepWatching,
  kByOtherSharing,
  kByOtherWatching,
  kCloseButton,
};
struct QMProjectionEndRecordRow {
  QMProjectionEndRecord which;
  int64_t group;
  const char* params;  // the JSON object of the record's params
};
inline constexpr size_t kQMProjectionEndRecordCount = 6;
extern const QMProjectionEndRecordRow kQMProjectionEndRecords[kQMProjectionEndRecordCount];
const QMProjectionEndRecordRow& QMProjectionEndRecordFor(QMProjectionEndRecord which);

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORLAYOUT_H
