/*
 * Collects members and rooms to invite to a projection and sends them to the server in one
 * request. Search results feed the picks, each pick is checked for duplicates, presence and the
 * member limit, and a change handler tells the view to redraw. Sending closes the view without
 * waiting for the reply; rooms named in that reply are passed on for confirmation.
 */
#include "qmmultiprojector/qmmultiprojectorinvite.h"

#include <utility>

#include "foundation/notification.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmmultiprojector/qmmultiprojectorreplies.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmstringutils.h"
#include "qmsdk/qmutility.h"

namespace {
constexpr const char* kInviteLog = QMMultiProjectorInviteViewController::kLog;
}  // namespace

QMMultiProjectorInviteViewController::QMMultiProjectorInviteViewController(Manager manager)
    : manager_(std::move(manager)) {
  searchResults_.setConferenceManager(manager_);
  searchResults_.setClickBlock([this](const QMParticipant& entry) { inviteMember(entry); });
  // Notification and server replies can arrive late, so they carry this handle along with the raw
  // this pointer.
  const QMLifetimeHandle life = lifetime_;
  qmnotify::observe<qmnotify::OpenAudioMeetingForMultiProjector>(this, [this, life] {
    QMOnMain(life, [this] {
      // An audio meeting that opens while the view is up shows the call option and ticks it, just
      // as updateView() does when one is already open.
      callOptionShown_ = true;
      callChecked_ = true;
      changed();
    });
  });
}

QMMultiProjectorInviteViewController::~QMMultiProjectorInviteViewController() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  // From here life.alive() is false, which makes an invite reply that is still on its way return
  // before it touches members.
  lifetime_.end();
}

// Starts a fresh selection: earlier picks and the message are dropped. With no audio meeting
// callChecked_ keeps its old value, which does no harm as sending also checks that the meeting is
// open.
void QMMultiProjectorInviteViewController::updateView() {
  const bool open = manager_ && manager_->multiProjector().isOpenAudioMeetingForMultiProjector;
  callOptionShown_ = open;
  if (open) callChecked_ = true;
  invited_.clear();
  message_.reset();
  changed();
}

void QMMultiProjectorInviteViewController::setChangeHandler(std::function<void()> handler) {
  changed_ = std::move(handler);
  // Search reloads go through changed() too, so one handler covers both picks and results.
  searchResults_.setReloadHandler([this] { changed(); });
}

// Type 1 is matched by empId and type 2 by roomId, so equal ids of different types stay distinct.
// An entry of another type never matches, and two entries of one type that both lack the id count
// as the same.
bool QMMultiProjectorInviteViewController::isParticipantExistsInArray(
    const QMParticipant& entry) const {
  const int64_t type = entry.memberType.value_or(0);
  for (const QMParticipant& p : invited_) {
    if (p.memberType.value_or(0) != type) continue;
    if (type == 1 && p.empId == entry.empId) return true;
    if (type == 2 && p.roomId == entry.roomId) return true;
  }
  return false;
}

QMMultiProjectorInviteViewController::Pick QMMultiProjectorInviteViewController::inviteMember(
    const QMParticipant& entry) {
  const Pick pick = pickMember(entry);
  changed();
  return pick;
}

// The order of the checks decides the answer: a pick already made is reported without a message,
// then presence in the meeting, then the limit. The message is cleared first so that an old one
// does not stay after a successful pick.
QMMultiProjectorInviteViewController::Pick QMMultiProjectorInviteViewController::pickMember(
    const QMParticipant& entry) {
  message_.reset();
  if (isParticipantExistsInArray(entry)) return Pick::kAlreadySelected;
  if (manager_ && manager_->isParticipantExists(entry)) {
    message_ = "MULTIPROJECTOR_IN_PARTICIPANT_LIST";
    return Pick::kInMeeting;
  }
  size_t count = invited_.size();
  if (manager_)
    count += manager_->participantsWithOnline(true).size() + manager_->participantsWithOnline(false).size();
  // Tested before adding, with present members, online or not, counted beside the picks. At one
  // below kMemberLimit a pick still goes in, and the next is refused.
  if (count >= kMemberLimit) {
    message_ = "MULTIPROJECTOR_MEMBER_MAX_TIPS";
    return Pick::kLimit;
  }
  invited_.push_back(entry);
  return Pick::kAdded;
}

void QMMultiProjectorInviteViewController::doSearch(const std::optional<std::string>& text) {
  const std::optional<std::string> keyword = StringUtils::trim(text);
  // Blank input clears the results instead of searching for an empty keyword.
  if (!keyword || keyword->empty()) {
    searchResults_.clearRecentSearchData();
    return;
  }
  searchResults_.searchWithKeyword(keyword);
}

void QMMultiProjectorInviteViewController::deleteFromSelectedArray(size_t row) {
  // A row past the end is ignored, and the view is still told to redraw.
  if (row < invited_.size()) invited_.erase(invited_.begin() + long(row));
  changed();
}

// Missing fields go out as empty strings, so every record of a type has the same keys. Types other
// than 1 and 2 give nullopt and are left out of the request.
std::optional<nlohmann::json> QMMultiProjectorInviteViewController::memberRecord(
    const QMParticipant& entry) {
  const int64_t type = entry.memberType.value_or(0);
  if (type == 1) return nlohmann::json{{"memberType", 1}, {"empId", entry.empId.value_or("")}};
  if (type == 2) {
    return nlohmann::json{{"memberType", 2},
                          {"roomId", entry.roomId.value_or("")},
                          {"screenCode", entry.screenCode.value_or("")},
                          {"extensionPhone", entry.extensionPhone.value_or("")},
                          {"roomName", entry.roomName.value_or("")},
                          {"city", entry.city.value_or("")},
                          {"bu", entry.bu.value_or("")}};
  }
  return std::nullopt;
}

std::string QMMultiProjectorInviteViewController::selectedTitle() const {
  return QMBundleText("SELECTED_TIPS") + "\xEF\xBC\x9A" + std::to_string(invited_.size());
}

void QMMultiProjectorInviteViewController::inviteToShareButtonPressed() {
  if (invited_.empty() || !manager_) return;
  nlohmann::json records = nlohmann::json::array();
  for (const QMParticipant& entry : invited_)
    if (auto record = memberRecord(entry)) records.push_back(*record);
  // Taken once before the request, so the reply uses the choice that was sent even if the option
  // has changed since.
  const bool withAudio =
      manager_->multiProjector().isOpenAudioMeetingForMultiProjector && callChecked_;
  auto api = manager_->meetingApi();
  if (api) {
    const QMLifetimeHandle life = lifetime_;
    api->addMemberMultiScreenAppointmentId(
        manager_->appointmentId(), withAudio, records,
        [this, life, withAudio](const std::optional<nlohmann::json>& data) {
          QMLogInfo(kInviteLog, "addMemberMultiScreen call success");
          // The view has been told to close by now and may be destroyed; the log line above uses
          // no member and can run regardless.
          if (!life.alive()) return;
          // A non-empty list in a successful reply names rooms that did not receive the invite.
          // The success notification is posted either way.
          const bool listed = data && data->is_array() && !data->empty();
          if (listed) {
            notRecvMember(data, withAudio);
          } else {
            QMLogInfo(kInviteLog, "invite member success");
          }
          qmnotify::post<qmnotify::QMMultiProjectorInviteSuccess>({withAudio}, this);
        },
        [](const std::optional<std::string>& code, const std::optional<std::string>& message) {
          (void)code;
          QMLogInfo(kInviteLog, "addMemberMultiScreen call failed with %s", message.value_or("").c_str());
        });
  }
  // Runs at once, also when there is no api to call.
  if (close_) close_();
}

void QMMultiProjectorInviteViewController::notRecvMember(const std::optional<nlohmann::json>& list,
                                                         bool openAudio) {
  if (!manager_) return;
  std::vector<Feed> rooms;
  for (const QMBusyRoom& busy : QMBusyRoomsFromInviteReply(list)) {
    Feed member = manager_->clientWithUUID(busy.memberUUID);
    // Members the manager does not know are passed over. For the others the error code is written
    // to the feed itself, so whoever shares that feed sees it, and confirm_ is called only if a
    // room is left.
    if (!member) continue;
    member->roomBusyStatusForMultiProjector = busy.errorCode;
    rooms.push_back(member);
  }
  if (!rooms.empty() && confirm_) confirm_(rooms, openAudio);
}
