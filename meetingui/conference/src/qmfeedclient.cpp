/*
 * Derives what the conference shows about one member from its participant record, call state and
 * stream, and turns actions on that member into meeting API requests. Every request reaches the
 * API through api(), which locks the weakly held manager; without an API the request is dropped
 * with a log line. A failed member call passes its code to showCallError, which picks a dialog
 * from a table, and some dialogs lead on to robRoom. Reply blocks hold copies and weak references,
 * because the feed may be gone when they run.
 */
#include "qmconference/qmfeedclient.h"

#include <utility>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmconferenceservices.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmsdklogging.h"

namespace {

const char* const kFeedModule = "QMFeedClient";

// An absent text and an empty one count the same, so the getters below fall through to their next
// source in both cases.
bool isNotEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }
// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A member action's monitor record: level 3 (information), group 1 (action).
void monitor(nlohmann::json params) {
  QMLGXLogger::sharedInstance().commitMonitorLevel(QMLGXLogger::kLevelInfo,
                                                   QMLGXLogger::kGroupAction, params);
}

std::string text(const char* key) {
  const std::shared_ptr<QMBundle> bundle =
      QMBundleBridge::getQMBundleWithIdentifier(QMBundleBridge::kLibraryBundleIdentifier);
  // Without the library bundle a dialog gets empty labels rather than a null dereference.
  return bundle != nullptr ? bundle->localizedStringForKey(key, "") : std::string();
}

}  // namespace

// Each row holds the code, the title key, whether the member's name precedes the title, the two
// button keys and whether the first button robs the room. For a member shown as "Room A", "-20"
// gives "Room A " followed by the text of ROOM_MEETING_BUSY, with two buttons; "-16" gives the
// title text alone and one button, as its second key is null.
const QMFeedClient::CallErrorDialog QMFeedClient::kCallErrorDialogs[6] = {
    {"-20", "ROOM_MEETING_BUSY", true, "SEIZE_MEETING_ROOM", "CANCEL", true},
    {"-26", "ROOM_MPROJECTOR_BUSY", true, "SEIZE_MEETING_ROOM", "CANCEL", true},
    {"-25", "ROOM_PROJECTOR_BUSY", true, "CONFIRM_OK", nullptr, false},
    {"-16", "ROOM_IS_CALL", false, "CONFIRM_OK", nullptr, false},
    {"-17", "ROOM_IS_LOCK", false, "CONFIRM_OK", nullptr, false},
    {"-22", "ROOM_IS_NOT_AVAILABLE", false, "CONFIRM_OK", nullptr, false},
};

// A match anywhere in the id counts, in either spelling, so an id that wraps the mixing id in
// other text is recognised too.
bool QMFeedClient::isClientMixingId(const std::string& id) {
  return id.find(kClientMixingId) != std::string::npos ||
         id.find(kClientMixingIdDashed) != std::string::npos;
}

QMFeedClient::QMFeedClient() = default;

// The stream is shared and may outlive the feed, so its playing is stopped here.
QMFeedClient::~QMFeedClient() { stopAllRender(); }

void QMFeedClient::close() {
  // Both states must be read before the stream goes. For a publisher they depend on the stream's
  // tracks: a live, unmuted microphone reads true here and false after the reset, and
  // ownMediaMoved reports that difference to the manager.
  const bool audio = audioEnabled();
  const bool video = videoEnabled();
  closeStream();
  mediaStream_.reset();
  ownMediaMoved(audio, video);
  // Statistics and receive flags return to their starting values so that the next stream is not
  // judged by the last one. The mute flags, the uuid and the participant are not among the values
  // reset here.
  isWeakNet = 1;
  netScore = 4;
  noAudioCount = 0;
  noILevelCount = 0;
  packetsSent = 0;
  noAudioFlag = false;
  noILevelFlag = false;
  isLocked = false;
  isReceiveVideoByServer = true;
  isReceiveVideoByClient = false;
  projectorBySelf = false;
}

// Derived state.

const QMCallState* QMFeedClient::callState() const {
  // The pointer leads into the participant's own optional, so it is valid only while that
  // participant and its call state stay in place. Null covers both a missing participant and a
  // missing state.
  return participant != nullptr && participant->callState ? &*participant->callState : nullptr;
}

bool QMFeedClient::isFreeSwitchFeed() const { return uuid == kFreeSwitchId; }

bool QMFeedClient::isClientMixingFeed() const { return isClientMixingId(uuid); }

std::string QMFeedClient::participantUUID() const {
  if (!isShareScreen()) return uuid;
  std::string owner = uuid;
  const std::string prefix = kShareIdPrefix;
  // The search goes on from the index just erased, so a prefix that follows at once is found too:
  // with P for the prefix, "PPabc" becomes "Pabc" and then "abc". A share known only by its mtype
  // has no prefix to lose and keeps its uuid.
  for (size_t at = owner.find(prefix); at != std::string::npos; at = owner.find(prefix, at)) {
    owner.erase(at, prefix.size());
  }
  return owner;
}

// The type or the uuid alone is enough, since either may be the one that marks the feed as a
// share.
bool QMFeedClient::isShareScreen() const {
  return mtype == "screen" || startsWith(uuid, kShareIdPrefix) || mtype == kContentId ||
         uuid == kContentId;
}

// The participant's name wins over the feed's own display_, which serves only when the participant
// has no name to give.
std::string QMFeedClient::display() const {
  if (participant != nullptr) {
    std::optional<std::string> name = participant->displayName();
    if (isNotEmpty(name)) return *name;
  }
  return isNotEmpty(display_) ? *display_ : std::string();
}

// The order is the reverse of display(): the feed's own value comes first and the participant's is
// the fallback.
std::string QMFeedClient::empId() const {
  if (isNotEmpty(empId_)) return *empId_;
  if (participant != nullptr && isNotEmpty(participant->empId)) return *participant->empId;
  return std::string();
}

std::string QMFeedClient::qenName() const {
  if (participant != nullptr) {
    if (isNotEmpty(participant->aliasName)) return *participant->aliasName;
    if (isNotEmpty(participant->lastName)) return *participant->lastName;
  }
  return display();
}

bool QMFeedClient::isOnline() const {
  // A share has no need of a call state to count as online, so this test comes before the state is
  // looked up.
  if (isShareScreen()) return true;
  const QMCallState* s = callState();
  return s != nullptr && s->online == 1;
}

bool QMFeedClient::isCalling() const {
  const QMCallState* s = callState();
  return s != nullptr && s->ringing == 1;
}

bool QMFeedClient::isSpeaking() const {
  const QMCallState* s = callState();
  // Speaking is a value of the same field that shownMute reports, so a member cannot be speaking
  // and muted at once: 2 is speaking and 1 is muted.
  return s != nullptr && s->mute == 2;
}

bool QMFeedClient::isExtensionAndCellPhoneOnline() const {
  const QMCallState* s = callState();
  return s != nullptr && s->online == 1 && s->extension == 1 && s->cellphone == 1;
}

bool QMFeedClient::isMeetingRoom() const {
  return participant != nullptr && participant->memberType == QMParticipant::kRoom;
}

// isMeetingRoom() must stay on the left: it is what proves the participant non-null before
// roomType is read.
bool QMFeedClient::isCisioRoom() const { return isMeetingRoom() && participant->roomType == 1; }

bool QMFeedClient::isMultiProjectorAudioOpen() const {
  const QMCallState* s = callState();
  if (s == nullptr || s->online != 1) return false;
  // A non-null call state implies a participant, so no further check is needed. The leg that
  // counts depends on the member: a person online by extension alone gives false, while a room in
  // the same state gives true.
  if (participant->memberType == QMParticipant::kPerson) return s->cellphone == 1;
  if (participant->memberType == QMParticipant::kRoom) return s->extension == 1;
  return false;
}

bool QMFeedClient::isMultiProjectorSender() const {
  const QMCallState* s = callState();
  // The local flag or the server's state is enough by itself; multiScreen is 2 for the sender and
  // 1 for a receiver.
  return isMultiScreenSender || (s != nullptr && s->multiScreen == 2);
}

bool QMFeedClient::isMultiProjectorReceive() const {
  const QMCallState* s = callState();
  return isMultiScreenReceive || (s != nullptr && s->multiScreen == 1);
}

bool QMFeedClient::isMultiProjectorAccept() const { return isMultiScreenAccept; }

bool QMFeedClient::audioEnabled() const {
  // A publisher needs a track as well as a clear mute flag, so without a stream it reads as off
  // even when unmuted. Other feeds answer from the flag alone.
  return isPublisher ? streamEnables("audio") : !audioMuted_;
}

bool QMFeedClient::videoEnabled() const {
  return isPublisher ? streamEnables("video") : !videoMuted_;
}

// For the publisher the local microphone overrides the server. Microphone off gives 1 whatever the
// server says; microphone on with server 1 gives 0, and with server 2 gives 2. Other members and
// shares show the server's value, or 0 without a call state.
int64_t QMFeedClient::shownMute() const {
  const QMCallState* s = callState();
  const int64_t server = s != nullptr ? s->mute : 0;
  if (!isPublisher || isShareScreen()) return server;
  bool on = audioEnabled();
  if (const auto manager = conferenceManager.lock();
      manager && manager->publisher().get() == this) {
    // When this feed is the manager's current publisher, the manager's microphone state replaces
    // the one derived from the stream.
    on = manager->localMedia().microphoneOn;
  }
  if (!on) return 1;
  return server == 2 ? 2 : 0;
}

// Member actions.

QMSDKMeetingApiProtocol* QMFeedClient::api(std::shared_ptr<QMSDKMeetingApiProtocol>& keep) const {
  // The returned raw pointer is kept alive by keep alone, so the caller must hold keep until it
  // has finished with the pointer.
  if (const std::shared_ptr<QMConferenceManagerProtocol> manager = conferenceManager.lock()) {
    keep = manager->meetingApi();
  }
  if (keep == nullptr) QMLogInfo(kFeedModule, "no meeting API for feed %s", uuid.c_str());
  return keep.get();
}

void QMFeedClient::muteAudio(bool muted, bool toServer) {
  setAudioMuted(muted);
  const QMCallState* s = callState();
  // The local mute has already been applied; a member who is not online gets no request. Passing
  // this test also proves the participant non-null for the lines below.
  if (!toServer || s == nullptr || s->online != 1) return;
  monitor({{"value", muted ? "mute" : "unmute"}, {"to", display()}});
  std::shared_ptr<QMSDKMeetingApiProtocol> keep;
  if (QMSDKMeetingApiProtocol* a = api(keep)) {
    a->muteMemberWithAppointment(participant.get(), muted, {}, {});
  }
}

void QMFeedClient::muteVideo(bool muted, bool toServer) {
  setVideoMuted(muted);
  // Unlike muteAudio, this asks only for a participant, so the request goes out for a member who
  // is not online as well.
  if (!toServer || participant == nullptr) return;
  monitor({{"value", muted ? "muteVideo" : "unmuteVideo"}, {"to", display()}});
  std::shared_ptr<QMSDKMeetingApiProtocol> keep;
  if (QMSDKMeetingApiProtocol* a = api(keep)) {
    a->vmuteMemberWithAppointment(participant.get(), muted, {}, {});
  }
}

// Sends the request without touching the feed's own mute flag or stream, which muteAudio would
// change.
void QMFeedClient::unmuteCellPhoneWhenExtensionCellphoneBothOnline() {
  monitor({{"value", "unmute"}, {"to", display()}});
  std::shared_ptr<QMSDKMeetingApiProtocol> keep;
  if (QMSDKMeetingApiProtocol* a = api(keep)) {
    a->muteMemberWithAppointment(participant.get(), false, {}, {});
  }
}

void QMFeedClient::ummuteRequestWithSuccessBlock(QMSDKApiSuccessBlock successBlock,
                                                 QMSDKApiFailureBlock failureBlock) {
  std::shared_ptr<QMSDKMeetingApiProtocol> keep;
  if (QMSDKMeetingApiProtocol* a = api(keep)) {
    a->unmuteRequestWithAppointment(participant.get(), std::move(successBlock),
                                    std::move(failureBlock));
  }
}

namespace {

// The hang-up's record and request, with the legs to end.
void hangUp(const QMFeedClient& feed, QMSDKMeetingApiProtocol* a, const char* type) {
  // The pointer may be null, since callers pass on the result of api() unchecked. The record is
  // committed in either case and only the request is left out.
  monitor({{"value", "hangupInConference"}, {"callee", feed.display()}});
  if (a != nullptr) a->hangUpMeetingMemberWithAppointment(feed.participant.get(), type, {}, {});
}

}  // namespace

void QMFeedClient::hangupConferenceCall() {
  std::shared_ptr<QMSDKMeetingApiProtocol> keep;
  hangUp(*this, api(keep), "Vorlen,FreeSWITCH");
}

// Ends the FreeSWITCH leg alone, where hangupConferenceCall names Vorlen as well.
void QMFeedClient::hangupConferenceCellCall() {
  std::shared_ptr<QMSDKMeetingApiProtocol> keep;
  hangUp(*this, api(keep), "FreeSWITCH");
}

void QMFeedClient::hangupMcuConferenceCall() {
  // "ALL" stays for a member who is not online or who has extension and cell phone both online.
  // With a single leg, isCellPhoneEnter chooses which one to name.
  const char* type = "ALL";
  if (isOnline() && !isExtensionAndCellPhoneOnline()) {
    type = isCellPhoneEnter ? "McuTelephone" : "McuExtension";
  }
  std::shared_ptr<QMSDKMeetingApiProtocol> keep;
  hangUp(*this, api(keep), type);
}

void QMFeedClient::callMemberInternalWithNumber(const std::string& number, const std::string& type,
                                                QMSDKApiSuccessBlock successBlock,
                                                QMSDKApiFailureBlock failBlock) {
  // Checked before the record is committed, so an attempt without a number or type leaves no trace
  // in the monitor.
  if (number.empty() || type.empty()) return;
  const std::string name = display();
  monitor({{"value", "callInConference"}, {"callee", name}, {"calleeNumber", number}});
  std::shared_ptr<QMSDKMeetingApiProtocol> keep;
  QMSDKMeetingApiProtocol* a = api(keep);
  if (a == nullptr) return;
  // The replies arrive on the meeting API's queue: they read only what was
  // captured here, never the feed's own state.
  std::weak_ptr<QMFeedClient> self = weak_from_this();
  // Both references are weak, so a pending call keeps neither the feed nor the manager alive.
  std::weak_ptr<QMConferenceManagerProtocol> manager = conferenceManager;
  a->callMeetingMemberWithAppointment(
      participant.get(), number, type,
      [name, successBlock = std::move(successBlock)](const std::optional<nlohmann::json>& data) {
        QMLogInfo(kFeedModule, "callmeeting member %s success", name.c_str());
        if (successBlock) successBlock(data);
      },
      [self, manager, name, failBlock = std::move(failBlock)](
          const std::optional<std::string>& code, const std::optional<std::string>& message) {
        QMLogInfo(kFeedModule, "call meeting member failed with %s",
                  message.value_or("(null)").c_str());
        // The dialog is asked for before the caller's block runs. A missing code becomes an empty
        // text, which matches no row of the table and so shows nothing.
        showCallError(manager, self, code.value_or(""), name);
        if (failBlock) failBlock(code, message);
      });
}

void QMFeedClient::makeCellPhoneCallWithSuccessBlock(QMSDKApiSuccessBlock successBlock,
                                                     QMSDKApiFailureBlock failureBlock) {
  // A member without a cell phone number fails at once, before this method returns, with an empty
  // code and message.
  if (participant == nullptr || !isNotEmpty(participant->cellPhone)) {
    if (failureBlock) failureBlock(std::string(), std::string());
    return;
  }
  callMemberInternalWithNumber(*participant->cellPhone, "cellphone", std::move(successBlock),
                               std::move(failureBlock));
}

void QMFeedClient::makeConferenceCellCall() {
  const std::string phone =
      participant != nullptr ? participant->cellPhone.value_or("") : std::string();
  makeCellPhoneCallWithSuccessBlock(
      [phone](const std::optional<nlohmann::json>&) {
        QMLogInfo(kFeedModule, "call cell %s success", phone.c_str());
      },
      [phone](const std::optional<std::string>&, const std::optional<std::string>&) {
        QMLogInfo(kFeedModule, "call cell %s failed", phone.c_str());
      });
}

void QMFeedClient::makeConferenceCall() {
  if (participant == nullptr) return;
  // The extension is preferred, and the cell phone is used only when no extension is known. It is
  // a choice made beforehand, not a second try after a failed call.
  if (isNotEmpty(participant->extensionPhone)) {
    callMemberInternalWithNumber(*participant->extensionPhone, "extension", {}, {});
  } else if (isNotEmpty(participant->cellPhone)) {
    callMemberInternalWithNumber(*participant->cellPhone, "cellphone", {}, {});
  }
}

void QMFeedClient::robRoom() {
  std::shared_ptr<QMSDKMeetingApiProtocol> keep;
  QMSDKMeetingApiProtocol* a = api(keep);
  if (a == nullptr) return;
  const std::string name = display();
  const std::optional<int64_t> appointment =
      participant != nullptr ? participant->appointmentId : std::nullopt;
  const std::optional<std::string> member =
      participant != nullptr ? participant->memberUUID : std::nullopt;
  a->robRoomWithAppointment(
      appointment, member,
      [name](const std::optional<nlohmann::json>&) {
        QMLogInfo(kFeedModule, "rob Room Success");
        // Recorded only after the server has agreed, whereas the mute, hang-up and call records
        // are committed before their requests.
        monitor({{"value", "robMeetingRoom"}, {"roomName", name}});
      },
      [](const std::optional<std::string>&, const std::optional<std::string>&) {
        QMLogInfo(kFeedModule, "rob Room failed");
      });
}

void QMFeedClient::meetingRoomCallError(const std::string& code) {
  showCallError(conferenceManager, weak_from_this(), code, display());
}

// Runs without a feed instance, because a reply may arrive after the feed has gone; the name is
// therefore passed in as a copy, and the feed is needed again only if the first button is pressed.
void QMFeedClient::showCallError(const std::weak_ptr<QMConferenceManagerProtocol>& managerRef,
                                 const std::weak_ptr<QMFeedClient>& self, const std::string& code,
                                 const std::string& name) {
  const CallErrorDialog* row = nullptr;
  for (const CallErrorDialog& d : kCallErrorDialogs) {
    // Codes are compared as text, and each appears once in the table, so at most one row matches.
    if (code == d.code) row = &d;
  }
  if (row == nullptr) return;
  const std::shared_ptr<QMConferenceManagerProtocol> manager = managerRef.lock();
  if (manager == nullptr) return;
  const std::string title =
      row->titleNamesMember ? name + " " + text(row->titleKey) : text(row->titleKey);
  // Stays empty for rows whose first button does not rob the room.
  QMConferenceServices::Block first;
  if (row->firstButtonRobsRoom) {
    // The dialog may outlive the feed; pressing then does nothing.
    first = [self] {
      if (const std::shared_ptr<QMFeedClient> feed = self.lock()) feed->robRoom();
    };
  }
  const std::optional<std::string> second =
      row->secondButtonKey != nullptr ? std::optional<std::string>(text(row->secondButtonKey))
                                      : std::nullopt;
  manager->services().showToastDialogWithTitle(title, std::nullopt, text(row->firstButtonKey),
                                               std::nullopt, second, std::nullopt, std::nullopt,
                                               std::nullopt, false, std::move(first), {}, {});
}
