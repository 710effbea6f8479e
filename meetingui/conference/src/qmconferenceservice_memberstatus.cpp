// What each member status message changes, and the two balances that space
// out online/offline and speaking notifications to one every 2.0 s.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "datetime/datetime.h"
#include "foundation/notification.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmconference/qmsdkmeetinguser.h"
#include "qmconferenceservice_signalling.h"
#include "qmrtc/qmrtcmediaconnection.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmtimer.h"

namespace {

using Feed = QMConferenceService::Feed;
constexpr const char* kMemberStatusLog = qmsignalling::kSignallingLog;

// In seconds. It is both the timers' period and the age at which dueNow lets a message through, so
// changing it keeps the two in step.
constexpr double kBalanceInterval = 2.0;

// Member status events of the host's onMeetingUserStatusChange.
enum UserEvent : int64_t {
  // The host receives these numbers through onMeetingUserStatusChange, so a value must not be
  // changed or reused.
  kEventOnline = 0,
  kEventOffline = 1,
  kEventAudioMute = 2,
  kEventAudioUnMute = 3,
  kEventVideoMute = 4,
  kEventVideoUnMute = 5,
  kEventSpeaking = 6,
  kEventStopTalking = 7,
  kEventFloorChange = 8,
};

// TakeoverWhen a message's call state replaces the member's.
enum class TakeoverWhen { kAlways, kWhileNotOnline, kWhileNoPhoneLeg, kNever };
enum class TakeoverKind { kOnline, kOffline, kAudio, kVideo };
// One rule for each kind of message: the condition under which its call state is taken, given
// separately for Vorlen and MCU meetings.
struct TakeoverRow {
  TakeoverKind kind;
  TakeoverWhen vorlen;
  TakeoverWhen mcu;
  bool keepsMultiScreen;  // the server never sends it
};
// In a Vorlen meeting the message's state always wins. In an MCU meeting an online message must
// not overwrite a member who is already online, nor an offline one a member still on the phone.
// Audio is kNever there because takeOverAudio changes just the mute.
constexpr TakeoverRow kTakeover[] = {
    {TakeoverKind::kOnline, TakeoverWhen::kAlways, TakeoverWhen::kWhileNotOnline, true},
    {TakeoverKind::kOffline, TakeoverWhen::kAlways, TakeoverWhen::kWhileNoPhoneLeg, true},
    {TakeoverKind::kAudio, TakeoverWhen::kAlways, TakeoverWhen::kNever, true},
    {TakeoverKind::kVideo, TakeoverWhen::kAlways, TakeoverWhen::kAlways, false},
};

// Read in place: every member event's body has one, and a copy of it is a
// copy of its map.
std::optional<QMCallState> bodyCallState(const nlohmann::json& body) {
  if (!body.is_object()) return std::nullopt;
  const auto value = body.find("callState");
  if (value == body.end() || !value->is_object()) return std::nullopt;
  return QMCallState(*value);
}

// Makes an empty call state on first use, so a handler can set a single field. The participant is
// used without a test, so the member must have passed memberUsable.
QMCallState& callStateOf(const Feed& member) {
  if (!member->participant->callState) member->participant->callState.emplace();
  return *member->participant->callState;
}

// Takes the body's call state over by the table; nothing without one.
void takeOver(const QMConferenceService& s, const Feed& member, const nlohmann::json& body,
              TakeoverKind kind) {
  const std::optional<QMCallState> state = bodyCallState(body);
  if (!state) return;
  for (const TakeoverRow& row : kTakeover) {
    if (row.kind != kind) continue;
    bool take = false;
    // The meeting's type chooses the column, and the member's present state then decides. Nothing
    // has been written yet, so isOnline() still answers for the time before this message.
    switch (s.isVorlenMeeting() ? row.vorlen : row.mcu) {
      case TakeoverWhen::kAlways:
        take = true;
        break;
      case TakeoverWhen::kWhileNotOnline:
        take = !member->isOnline();
        break;
      case TakeoverWhen::kWhileNoPhoneLeg:
        take = !member->isExtensionAndCellPhoneOnline();
        break;
      case TakeoverWhen::kNever:
        break;
    }
    if (!take) return;
    QMCallState next = *state;
    // With conference mode 1 the member's own multiScreen outlives the replacement: a member at 2
    // who gets an online message stays at 2 while every other field comes from the message. Video
    // rows let the message's value through.
    if (row.keepsMultiScreen && s.conferenceMode() == 1 && member->participant->callState) {
      next.multiScreen = member->participant->callState->multiScreen;
    }
    member->participant->callState = next;
    return;
  }
}

// An MCU meeting keeps its call state and only follows the mute.
void takeOverAudio(const QMConferenceService& s, const Feed& member, const nlohmann::json& body,
                   bool muted) {
  if (s.isVorlenMeeting()) {
    takeOver(s, member, body, TakeoverKind::kAudio);
    return;
  }
  const std::optional<QMCallState> state = bodyCallState(body);
  // Only the mute is written, and only if the message itself says the member is online. An unmute
  // writes 0, which also ends the 2 that stands for speaking.
  if (state && state->online == 1) callStateOf(member).mute = muted ? 1 : 0;
}

bool isSelfFeed(const QMConferenceService& s, const Feed& member) {
  const Feed self = s.publisher();
  // Compared by uuid and not by pointer, so another feed object for the same member still counts
  // as the user. Without a publisher nobody does.
  return self && member && self->uuid == member->uuid;
}

// A member handler's member: a feed with its member record.
bool memberUsable(const Feed& member, const char* what) {
  // The member handlers call this first and then use member->participant freely, so a new handler
  // has to do the same.
  if (member && member->participant) return true;
  QMLogInfo(kMemberStatusLog, "%s for no member", what);
  return false;
}

// The body's telephone leg: its "callType" when it names this number.
std::optional<int64_t> phoneLeg(const nlohmann::json& body, const std::optional<std::string>& own,
                                int64_t type) {
  // Own number known, callType equal to type, and callNumber exactly that number: all three must
  // hold. The callers pass 1 with the cell phone and 0 with the extension, so a call from another
  // number marks neither.
  if (!own || !body.contains("callType")) return std::nullopt;
  if (QM_integerForKey(body, "callType") != type) return std::nullopt;
  const auto number = QM_stringForKey(body, "callNumber");
  if (!number || *number != *own) return std::nullopt;
  return type;
}

void userStatus(const QMConferenceService& s, const Feed& member, int64_t event) {
  if (const auto delegate = s.delegate()) {
    delegate->onMeetingUserStatusChange(std::make_shared<QMSDKMeetingUser>(*member->participant),
                                        event);
  }
}

std::shared_ptr<QMTimer> balanceTimer(QMConferenceService& s, void (QMConferenceService::*tick)()) {
  // The service owns the timer, so the timer's block may hold the service only weakly; a strong
  // pointer would keep both alive for good. A tick after the service has gone does nothing.
  std::weak_ptr<QMConferenceService> weak = s.weak_from_this();
  auto timer = std::make_shared<QMTimer>(kBalanceInterval, true, [weak, tick] {
    if (auto self = weak.lock()) ((*self).*tick)();
  });
  timer->startTimer();
  return timer;
}

// Due at once: no notification yet, or the last one is more than the
// interval ago and nothing waits.
bool dueNow(const std::optional<datetime::Date>& last, bool waiting, datetime::Date now) {
  // The first message goes at once. One 1.5 s after the last has to wait; one 3.0 s after goes
  // only if nothing is queued, so a newcomer cannot overtake those already waiting.
  return !last || (now - *last > kBalanceInterval && !waiting);
}

}  // namespace

namespace qmsignalling {

foundation::UserInfo userInfoOf(const nlohmann::json& dictionary) {
  foundation::UserInfo info;
  if (!dictionary.is_object()) return info;
  for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
    std::optional<foundation::Value> value;
    if (it->is_string()) {
      value = foundation::Value::text(it->get<std::string>());
    } else if (it->is_boolean()) {
      value = foundation::Value::int8(it->get<bool>() ? 1 : 0);
    } else if (it->is_number_integer()) {
      value = foundation::Value::int64(it->get<int64_t>());
    } else {
      // Fractions, nulls, arrays and objects have no type of their own here and travel as text, so
      // a receiver gets 1.5 as a string. Booleans arrive as the numbers 1 and 0.
      value = foundation::Value::text(qmsignalling::compactText(*it));
    }
    if (value) info.emplace(it.key(), *value);
  }
  return info;
}

}  // namespace qmsignalling

void QMConferenceService::handleRingMessage(const nlohmann::json&, const Feed& member) {
  if (!memberUsable(member, "ring")) return;
  callStateOf(member).ringing = 1;
  // In a projection a new ring means the member is being called again, so an earlier reject code
  // no longer holds.
  if (conferenceMode_ == 1 && member->multiProjectRejectCode > 0) {
    member->multiProjectRejectCode = 0;
  }
  displayClientAutomatically();
  qmnotify::post<qmnotify::RingChangeNotification>({member}, this);
}

void QMConferenceService::handleOnlineMessage(const nlohmann::json& body, const Feed& member) {
  if (!memberUsable(member, "online")) return;
  const bool self = isSelfFeed(*this, member);
  // Has to be asked before takeOver below, which may make the member online; after it a newcomer
  // could no longer be told from a member who was here already.
  if (!member->isOnline() && !self) services().generateMemberOnlineMessage(member);

  if (const std::optional<QMCallState> state = bodyCallState(body)) {
    // The old value is read before it is replaced, so the message marks a change: going from 0 to
    // 1 announces the phone, while a repeated 1 says nothing.
    const int64_t oldCellphone =
        member->participant->callState ? member->participant->callState->cellphone : 0;
    if (self && oldCellphone != 1 && state->cellphone == 1) {
      services().generateMeetingCellPhoneOnlineMessage(member);
    }
    takeOver(*this, member, body, TakeoverKind::kOnline);
  }

  QMParticipant& p = *member->participant;
  if (conferenceMode_ == 1 && p.callState) {
    const QMCallState& now = *p.callState;
    if ((p.memberType == QMParticipant::kRoom && now.online == 1 && now.extension == 1) ||
        (p.memberType == QMParticipant::kPerson && now.online == 1 && now.cellphone == 1)) {
      qmnotify::post<qmnotify::OnlineOfflineChangeNotification>({Feeds{member}}, this);
    }
  }

  if (!isVorlenMeeting_) {
    // An MCU meeting may have kept its old call state above, so a telephone leg is marked from the
    // body's number instead. A member from outside counts as being on an extension whatever the
    // number.
    if (phoneLeg(body, p.cellPhone, 1)) {
      member->isCellPhoneEnter = true;
      callStateOf(member).cellphone = 1;
    } else if (phoneLeg(body, p.extensionPhone, 0)) {
      member->isExtensionEnter = true;
      callStateOf(member).extension = 1;
    }
    if (p.memberType == QMParticipant::kOutsidePerson) member->isExtensionEnter = true;
  }

  if (p.callState && p.callState->online == 1) {
    const QMCallState& now = *p.callState;
    if (self) {
      // Online before the local stream is ready: the server hears the
      // entry's mutes now, and the choices stay for the stream to take on
      // (a new stream sends whatever its feed said before).
      const bool streamed = member->mediaStream() != nullptr && member->mediaStream()->isLocal();
      if (stage_.isMuteInitStage) member->muteAudio(true, true);
      // With the local stream there, the choice is used up; without it the flag stays for
      // handleStreamState to apply. The server is told only if the feed is muted at this moment,
      // so a user who has unmuted since is not muted again.
      if (audioVideo_.isEnterRoomAudioShouldMute) {
        if (streamed) changeAudioVideo([&](auto& st) { st.isEnterRoomAudioShouldMute = false; });
        if (!member->audioEnabled()) member->muteAudio(true, true);
      }
      if (audioVideo_.isEnterRoomVideoShouldMute) {
        if (streamed) changeAudioVideo([&](auto& st) { st.isEnterRoomVideoShouldMute = false; });
        if (!member->videoEnabled()) member->muteVideo(true, true);
      }
    } else {
      if (isVorlenMeeting_) {
        // In a Vorlen meeting a member without video counts as muted whatever vmute says; with
        // hasVideo 1 and vmute 0 the video is on. An MCU meeting goes by vmute alone.
        member->muteVideo(now.hasVideo == 1 ? now.vmute != 0 : true, false);
      } else {
        member->muteVideo(now.vmute != 0, false);
      }
      // Only 1 mutes; 2, the value for speaking, leaves the audio on.
      member->muteAudio(now.mute == 1, false);
      changeStage([&](auto& st) { st.isOnlyPersonEnterRoom = false; });
    }
  }

  // Happens once: masterInMeeting_ keeps a repeated online message from changing the view again.
  // With displayingClient_ cleared, displayClientAutomatically below chooses afresh now that the
  // master is here.
  if (meetingConfig_->isMeetingHostOpen() && memberIsMaster(member->uuid) && !masterInMeeting_) {
    masterInMeeting_ = true;
    displayingClient_ = nullptr;
  }

  checkExtensionAndCellPhoneOnlineStatus();
  displayClientAutomatically();
  userStatus(*this, member, kEventOnline);
  qmnotify::post<qmnotify::OnlineOfflineChangeNotification>({Feeds{member}}, this);
}

void QMConferenceService::handleOfflineMessage(const nlohmann::json& body, const Feed& member) {
  if (!memberUsable(member, "offline")) return;
  // Read before the call state changes, so that a second offline message for a member already gone
  // produces no second notice at the end.
  const bool wasOnline = member->isOnline();
  takeOver(*this, member, body, TakeoverKind::kOffline);
  QMParticipant& p = *member->participant;
  const bool self = isSelfFeed(*this, member);

  if (self) {
    if (!member->isOnline()) {
      // When the user's own member reads as offline, handling ends here: the feed is not closed
      // and the host is not told. Only a projection passes it on to its views.
      if (conferenceMode_ == 1)
        qmnotify::post<qmnotify::OnlineOfflineChangeNotification>({Feeds{member}}, this);
      return;
    }
    const auto number = QM_stringForKey(body, "callNumber");
    // The user is still online, but the telephone has left. p.cellPhone is tested before the
    // numbers are compared, so two absent numbers do not count as a match.
    if (QM_stringForKey(body, "memberSource") == std::optional<std::string>("FreeSWITCH") &&
        p.cellPhone && number == p.cellPhone) {
      callStateOf(member).cellphone = -1;
      member->muteAudio(true, true);
      services().generateMeetingCellPhoneOfflineMessage(member);
      qmnotify::post<qmnotify::SelfCellPhoneLeave>(this);
    }
  }

  if (!isVorlenMeeting_) {
    QMLogInfo(kMemberStatusLog, "offline: %s", qmsignalling::compactText(body).c_str());
    if (phoneLeg(body, p.cellPhone, 1)) {
      member->isCellPhoneEnter = false;
      // A leg that has left is marked -1, where the online handler writes 1.
      callStateOf(member).cellphone = -1;
      services().generateMeetingCellPhoneOfflineMessage(member);
      if (self) {
        member->muteAudio(true, true);
        qmnotify::post<qmnotify::SelfCellPhoneLeave>(this);
      }
    } else if (phoneLeg(body, p.extensionPhone, 0)) {
      member->isExtensionEnter = false;
      callStateOf(member).extension = -1;
    }
    if (p.memberType == QMParticipant::kOutsidePerson) member->isExtensionEnter = false;
  }

  // Asked again after the legs were updated, because a member who dropped one way of joining may
  // still be present by another; then the feed stays open and no notice is made.
  if (!member->isOnline()) {
    closeClient(member);
    if (wasOnline) services().generateMemberOfflineMessage(member);
  }
  displayClientAutomatically();
  userStatus(*this, member, kEventOffline);
  // Sent through the balance, unlike the online notification, so many members leaving together
  // reach the views one at a time.
  offlineMessageBalance(member);
}

void QMConferenceService::handleAudioMuteMessage(const nlohmann::json& body, const Feed& member) {
  if (!memberUsable(member, "audio mute")) return;
  takeOverAudio(*this, member, body, true);
  // Changed only if the feed does not agree yet. The second argument is false because the news
  // came from the server and need not be sent back to it.
  if (member->audioEnabled()) member->muteAudio(true, false);
  services().generateAudioMuteMessage(member);
  qmnotify::post<qmnotify::AudioVideoChangeNotification>({member, true, false}, this);
  userStatus(*this, member, kEventAudioMute);
}

void QMConferenceService::handleAudioUnMuteMessage(const nlohmann::json& body, const Feed& member) {
  if (!memberUsable(member, "audio unmute")) return;
  takeOverAudio(*this, member, body, false);
  if (!member->audioEnabled()) member->muteAudio(false, false);
  services().generateAudioUnMuteMessage(member);
  // The user's own unmute also ends the mutes kept from entry; otherwise handleStreamState would
  // mute a stream that becomes ready later.
  if (isSelfFeed(*this, member)) {
    changeStage([&](auto& st) { st.isMuteInitStage = false; });
    changeAudioVideo([&](auto& st) { st.isEnterRoomAudioShouldMute = false; });
  }
  qmnotify::post<qmnotify::AudioVideoChangeNotification>({member, true, false}, this);
  userStatus(*this, member, kEventAudioUnMute);
}

void QMConferenceService::handleVideoMuteMessage(const nlohmann::json& body, const Feed& member) {
  if (!memberUsable(member, "video mute")) return;
  takeOver(*this, member, body, TakeoverKind::kVideo);
  // The user's own camera is not switched from here; for the user only the call state and the
  // notifications change.
  if (!isSelfFeed(*this, member) && member->videoEnabled()) member->muteVideo(true, false);
  qmnotify::post<qmnotify::AudioVideoChangeNotification>({member, false, true}, this);
  userStatus(*this, member, kEventVideoMute);
}

void QMConferenceService::handleVideoUnMuteMessage(const nlohmann::json& body, const Feed& member) {
  if (!memberUsable(member, "video unmute")) return;
  takeOver(*this, member, body, TakeoverKind::kVideo);
  const bool self = isSelfFeed(*this, member);
  if (!self && !member->videoEnabled()) member->muteVideo(false, false);
  if (self) changeAudioVideo([&](auto& st) { st.isEnterRoomVideoShouldMute = false; });
  // Only the member on display, and only with media attached, has the video asked for; for others
  // the unmute changes no reception here.
  if (displayingClient_ && displayingClient_->uuid == member->uuid && member->hasRTCMedia()) {
    receiveVideoOf(member);
  }
  qmnotify::post<qmnotify::AudioVideoChangeNotification>({member, false, true}, this);
  userStatus(*this, member, kEventVideoUnMute);
}

void QMConferenceService::handleSpeakingMessage(const nlohmann::json&, const Feed& member) {
  if (!memberUsable(member, "speaking")) return;
  userStatus(*this, member, kEventSpeaking);
  // 2 stands for speaking, and handleStopTalkingMessage depends on it to know that a start came
  // before.
  callStateOf(member).mute = 2;
  talkingMessageBalance(member, true);
}

void QMConferenceService::handleStopTalkingMessage(const nlohmann::json&, const Feed& member) {
  if (!memberUsable(member, "stop talking")) return;
  userStatus(*this, member, kEventStopTalking);
  QMCallState& state = callStateOf(member);
  // A stop without a start, or after a mute has replaced the 2, leaves the mute as it is and
  // queues nothing. The host has been told by then in any case.
  if (state.mute != 2) return;
  state.mute = 0;
  talkingMessageBalance(member, false);
}

void QMConferenceService::handleFloorChangeMessage(const nlohmann::json&, const Feed& member) {
  if (!memberUsable(member, "floor change")) return;
  // When the user takes the floor, floorChangeFeed_ keeps the last other member who had it.
  if (!isSelfFeed(*this, member)) floorChangeFeed_ = member;
  displayClientAutomatically();
  userStatus(*this, member, kEventFloorChange);
}

void QMConferenceService::handleKickMemberMessage(const nlohmann::json&, const Feed& member) {
  if (!memberUsable(member, "removal")) return;
  // Only the user's own removal hangs up here, and not if the user is already leaving, which would
  // end the meeting a second time.
  if (!isSelfFeed(*this, member) || stage_.isLeavingRoomBySelf) return;
  hangupWithReason(0);
  qmnotify::post<qmnotify::OnlineOfflineChangeNotification>({Feeds{member}}, this);
}

void QMConferenceService::handleAddMemberMessage(const nlohmann::json& body) {
  nlohmann::json members = nlohmann::json::array();
  for (const char* key : {"memberList", "roomList"}) {
    const auto list = QM_objectForKey(body, key, std::nullopt, QMValueClass::kArray);
    if (!list) continue;
    // People and rooms are joined into one array, so addParticipants runs once for the whole
    // message, and not at all when both lists are empty or absent.
    for (const nlohmann::json& entry : *list) members.push_back(entry);
  }
  if (!members.empty()) addParticipants(members);
}

void QMConferenceService::handleDelMemberMessage(const nlohmann::json& body) {
  const auto list = QM_objectForKey(body, "memberList", std::nullopt, QMValueClass::kArray);
  if (list) {
    for (const nlohmann::json& entry : *list) {
      if (!entry.is_object()) continue;
      const Feed feed = clientWithUUID(QM_stringForKey(entry, "memberUUID"));
      if (!feed) continue;
      // Worked out before the feed is removed, since the hangup must come after the removal. The
      // loop then goes on, so members listed after the user are removed too.
      const bool self = isSelfFeed(*this, feed);
      removeClient(feed);
      if (self) hangupWithReason(0);
    }
  }
  displayClientAutomatically();
}

void QMConferenceService::handleDelConferenceMessage() { hangupWithReason(0); }

void QMConferenceService::handleMeetingSummaryMessage(const nlohmann::json& body,
                                                      const Feed& member) {
  QMLogInfo(kMemberStatusLog, "subtitle: %s", qmsignalling::compactText(body).c_str());
  if (!memberUsable(member, "subtitle")) return;
  const QMParticipant& p = *member->participant;
  nlohmann::json line = nlohmann::json::object();
  const std::string display = member->display();
  if (!display.empty()) line["displayName"] = display;
  const std::string empId = member->empId();
  if (!empId.empty()) line["empId"] = empId;
  // A member without a type is passed on as a person from outside.
  line["memberType"] = p.memberType.value_or(QMParticipant::kOutsidePerson);
  if (p.appointmentId) line["appointId"] = *p.appointmentId;
  if (p.memberUUID && !p.memberUUID->empty()) line["memberUUID"] = *p.memberUUID;
  for (const char* key :
       {"asrLanguage", "asrTranslateText", "asrText", "asrTimeStamp", "asrSentenceId"}) {
    const auto it = body.find(key);
    // Subtitle fields that are absent or null are left out of the line, so its reader must not
    // count on all five.
    if (it != body.end() && !it->is_null()) line[key] = *it;
  }
  services().pushSubTitle(line);
}

void QMConferenceService::handleTipsMessage(const nlohmann::json& tips) {
  QMLogInfo(kMemberStatusLog, "tips: %s", qmsignalling::compactText(tips).c_str());
  // A tip with error code 5003 is logged but shows no toast; other tips reach the toast as their
  // whole JSON text.
  if (tips.is_object() && tips.contains("errorCode") &&
      QM_integerForKey(tips, "errorCode") == 5003) {
    return;
  }
  qmnotify::post<qmnotify::ToastMessageIncoming>({qmsignalling::compactText(tips)}, this);
}

// While the user is on the phone, the computer's microphone is muted. It runs at each online
// message, whoever it is about, so observers of SelfCellPhoneEnter must bear repeats.
void QMConferenceService::checkExtensionAndCellPhoneOnlineStatus() {
  if (!publisher_ || !publisher_->isExtensionAndCellPhoneOnline()) return;
  if (publisher_->audioEnabled()) publisher_->muteAudio(true, false);
  qmnotify::post<qmnotify::SelfCellPhoneEnter>(this);
}

// With nothing sent before, a message at 0.0 s goes out at once. Two more at 0.5 s and 0.6 s wait;
// the timer starts at 0.5 s, and its ticks at about 2.5 s and 4.5 s send them in order of arrival.
void QMConferenceService::offlineMessageBalance(const Feed& feed) {
  const datetime::Date now = datetime::now();
  if (dueNow(offlineMessageNotificationTime_, !offlineMessageCacheArray_.empty(), now)) {
    offlineMessageNotificationTime_ = now;
    qmnotify::post<qmnotify::OnlineOfflineChangeNotification>({Feeds{feed}}, this);
    return;
  }
  // Started just for the first one waiting. Restarting it for each newcomer would begin the period
  // again and put off those in the queue.
  if (offlineMessageCacheArray_.empty()) startOfflineMessageCheckTimer();
  offlineMessageCacheArray_.push_back(feed);
}

void QMConferenceService::startOfflineMessageCheckTimer() {
  stopOfflineMessageCheckTimer();
  offlineMessageCheckTimer_ = balanceTimer(*this, &QMConferenceService::checkOfflineState);
}

void QMConferenceService::stopOfflineMessageCheckTimer() {
  if (offlineMessageCheckTimer_) offlineMessageCheckTimer_->stopTimer();
  offlineMessageCheckTimer_.reset();
}

void QMConferenceService::checkOfflineState() {
  ++offlineChecksRun_;
  if (!offlineMessageCacheArray_.empty()) {
    const Feed feed = offlineMessageCacheArray_.front();
    offlineMessageCacheArray_.erase(offlineMessageCacheArray_.begin());
    // A message sent by the timer counts as the last one too, so one that arrives right after it
    // waits its turn.
    offlineMessageNotificationTime_ = datetime::now();
    qmnotify::post<qmnotify::OnlineOfflineChangeNotification>({Feeds{feed}}, this);
  }
  // Stopped as soon as the queue is empty, so no timer runs while nobody waits.
  if (offlineMessageCacheArray_.empty()) stopOfflineMessageCheckTimer();
}

// Works like the offline balance, but a member waits at most once: the array keeps the order, and
// the dictionary tells by uuid who is in it. Both must change together.
void QMConferenceService::talkingMessageBalance(const Feed& feed, bool isTalking) {
  const datetime::Date now = datetime::now();
  if (dueNow(talkingMessageNotificationTime_, !talkingMessageCacheArray_.empty(), now)) {
    talkingMessageNotificationTime_ = now;
    qmnotify::post<qmnotify::SpeakingChangeNotification>({feed}, this);
    return;
  }
  if (talkingMessageCacheArray_.empty()) startTalkingMessageCheckTimer();
  const auto waiting = talkingMessageCacheDic_.find(feed->uuid);
  // A start from a member already waiting adds nothing. For example, a start queued at 0.5 s and a
  // stop at 1.0 s remove each other, and neither is sent. The notification carries just the feed,
  // so its reader sees the state at sending.
  if (waiting == talkingMessageCacheDic_.end()) {
    talkingMessageCacheDic_[feed->uuid] = feed;
    talkingMessageCacheArray_.push_back(feed);
  } else if (!isTalking) {
    // A start and a stop inside one window cancel out.
    for (auto it = talkingMessageCacheArray_.begin(); it != talkingMessageCacheArray_.end(); ++it) {
      if ((*it)->uuid == feed->uuid) {
        talkingMessageCacheArray_.erase(it);
        break;
      }
    }
    talkingMessageCacheDic_.erase(waiting);
  }
}

void QMConferenceService::startTalkingMessageCheckTimer() {
  stopTalkingMessageCheckTimer();
  talkingMessageCheckTimer_ = balanceTimer(*this, &QMConferenceService::checkTalkingState);
}

void QMConferenceService::stopTalkingMessageCheckTimer() {
  if (talkingMessageCheckTimer_) talkingMessageCheckTimer_->stopTimer();
  talkingMessageCheckTimer_.reset();
}

void QMConferenceService::checkTalkingState() {
  ++talkingChecksRun_;
  // The queue may be empty here when a stop has cancelled the last start while the timer ran on;
  // the tick then sends nothing and just stops the timer.
  if (!talkingMessageCacheArray_.empty()) {
    const Feed feed = talkingMessageCacheArray_.front();
    talkingMessageCacheArray_.erase(talkingMessageCacheArray_.begin());
    // Left in the dictionary, the member would look as if still waiting, and a later start would
    // not be queued.
    talkingMessageCacheDic_.erase(feed->uuid);
    talkingMessageNotificationTime_ = datetime::now();
    qmnotify::post<qmnotify::SpeakingChangeNotification>({feed}, this);
  }
  if (talkingMessageCacheArray_.empty()) stopTalkingMessageCheckTimer();
}
