/*
 * Builds the grouped member list of a multi-projector session and handles its buttons. Member and
 * audio notifications rebuild the rows on the main thread from the manager's current members, then
 * ask the view to reload. Button handlers take a row index, resolve it to a feed and either act on
 * the feed directly or prepare a popover whose handlers send the request once the user confirms.
 * Callbacks that can outlive the controller carry a copy of its lifetime handle.
 */
#include "qmmultiprojector/qmmultiprojectormemberlist.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "foundation/notification.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmutility.h"

namespace {

constexpr const char* kListLog = QMMultiProjectorMemberListViewController::kLog;

std::string listText(const char* key) { return QMBundleText(key); }

// With the text "Receiving" and n = 3 this gives "Receiving(3)".
std::string counted(const char* key, size_t n) { return listText(key) + "(" + std::to_string(n) + ")"; }

// A feed without a participant or call state counts as not muted, so the audio button would mute
// it and isCouldMuteAll would count it.
bool isMuted(const QMFeedClient& feed) {
  return feed.participant && feed.participant->callState && feed.participant->callState->mute == 1;
}

}  // namespace

// A copy of the handler is run, so a handler that replaces the dialog does not destroy the
// function it is running in. The popover is hidden afterwards even when no handler was set, which
// is how a plain cancel button works.
void QMMultiProjectorPopoverDialog::firstButtonPressed() {
  auto handler = firstButtonHandler;
  if (handler) handler();
  shown = false;
}

void QMMultiProjectorPopoverDialog::secondButtonPressed() {
  auto handler = secondButtonHandler;
  if (handler) handler();
  shown = false;
}

QMMultiProjectorMemberListViewController::QMMultiProjectorMemberListViewController(
    Manager manager, ChangeHandler change)
    : manager_(std::move(manager)), change_(std::move(change)) {
  // The observer callbacks hold this copy, so a rebuild queued on the main thread is tied to the
  // controller's lifetime and not just to its registration.
  const QMLifetimeHandle life = lifetime_;
  auto rebuild = [this, life] {
    QMOnMain(life, [this] { outlineDataModel(); });
  };
  qmnotify::observeEach<qmnotify::MeetingMemberUpdate, qmnotify::MultiScreenStartEndNotification,
                        qmnotify::OnlineOfflineChangeNotification,
                        qmnotify::OpenAudioMeetingForMultiProjector>(this, rebuild);
  // The first fill happens inside the constructor, so change_ may be called before the caller
  // holds the finished object.
  outlineDataModel();
}

QMMultiProjectorMemberListViewController::~QMMultiProjectorMemberListViewController() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  // Ended after the observers are removed, so that no new rebuild is queued; replies still on
  // their way find life.alive() false.
  lifetime_.end();
}

void QMMultiProjectorMemberListViewController::outlineDataModel() {
  rebuildOutline();
  if (reload_) reload_();
}

void QMMultiProjectorMemberListViewController::rebuildOutline() {
  ++rebuilds_;
  rows_.clear();
  firstUuids_.clear();
  // Without a manager the rows are emptied and change_ is not called. An empty member list, by
  // contrast, reports a count of 0.
  if (!manager_) return;
  const auto members = manager_->memberList();
  if (members.empty()) {
    // Cleared rather than kept, and the count follows.
    if (change_) change_(0);
    return;
  }
  std::vector<Feed> receiving;
  std::vector<Feed> others;
  size_t odd = 0;
  for (const Feed& feed : members) {
    // The publisher has a group of its own below and is left out of both lists, hence also out of
    // the count given to change_.
    if (!feed || feed->isPublisher) continue;
    // Listed as others, with no phone to call.
    const int64_t type = feed->participant ? feed->participant->memberType.value_or(0) : 0;
    // A missing participant or type becomes 0 and is counted as odd, as a type of 4 would be. The
    // count only feeds the log; the member is still listed by whether it is receiving.
    if (type < 1 || type > 3) ++odd;
    (feed->isMultiProjectorReceive() ? receiving : others).push_back(feed);
  }
  if (odd > 0) QMLogWarn(kListLog, "%zu members without a participant or a known member type", odd);
  if (change_) change_(int32_t(receiving.size()));
  // Appends a header and then its members, or nothing for an empty group. A header is marked by
  // its null feed, which heightOfRow and feedAt rely on. A publisher with two receivers and no
  // others gives five rows: header, publisher, header and two members, with two entries in
  // firstUuids_.
  auto group = [this](Group g, std::string title, const std::vector<Feed>& feeds) {
    if (feeds.empty()) return;
    rows_.push_back(Entry{g, std::move(title), nullptr});
    firstUuids_.push_back(feeds.front()->uuid);
    for (const Feed& f : feeds) rows_.push_back(Entry{std::nullopt, "", f});
  };
  if (Feed publisher = manager_->publisher())
    group(Group::kProjecting, listText("MULTIPROJECTOR_PROJECTING_LABEL"), {publisher});
  group(Group::kReceiving, counted("MULTIPROJECTOR_RECEIVING_LABEL", receiving.size()), receiving);
  group(Group::kNotReceiving, counted("MULTIPROJECTOR_NOT_RECEIVING_LABEL", others.size()), others);
}

int QMMultiProjectorMemberListViewController::heightOfRow(size_t row) const {
  // Only a row in range with a null feed is a header; an index past the end gets the member
  // height.
  if (row < rows_.size() && !rows_[row].feed) return kHeaderHeight;
  return kMemberHeight;
}

bool QMMultiProjectorMemberListViewController::shouldAddSplitLine(const Feed& feed) const {
  if (!feed) return true;
  // The first member of each group sits right under its header and gets no line. Headers returned
  // true above.
  return std::find(firstUuids_.begin(), firstUuids_.end(), feed->uuid) == firstUuids_.end();
}

QMMultiProjectorMemberListViewController::Feed QMMultiProjectorMemberListViewController::feedAt(
    size_t row) const {
  // Null for a header and for an index past the end, so the button handlers cover both with one
  // test.
  return row < rows_.size() ? rows_[row].feed : nullptr;
}

void QMMultiProjectorMemberListViewController::inviteMemberAudioButtonPressed(size_t row) {
  Feed feed = feedAt(row);
  if (!feed) return;
  QMMessageMode::sharedInstance().actionLog("memberlist-call-audio");
  if (!feed->participant || !manager_) return;
  const int64_t type = feed->participant->memberType.value_or(0);
  if (type == 3) return;
  // Type 1 is called on the cell phone; type 2 and unknown types use the extension. Type 3 has
  // already returned, and a missing or empty number ends the action without a request.
  const std::optional<std::string>& phone =
      type == 1 ? feed->participant->cellPhone : feed->participant->extensionPhone;
  if (!phone || phone->empty()) return;
  auto api = manager_->meetingApi();
  if (!api) return;
  // The false and true ask for a call without a screen share, in the same order as in share().
  api->shareMultiScreenMemberForMemberUuid(
      feed->uuid, int64_t(1), false, true,
      [](const std::optional<nlohmann::json>&) { QMLogInfo(kListLog, "call member audio success"); },
      [](const std::optional<std::string>&, const std::optional<std::string>&) {
        QMLogInfo(kListLog, "call member audio failed");
      });
}

// A receiving member gives kA only if both audio flags are set, otherwise kB. One not receiving
// gives kD when the meeting has audio and the member has not joined it, otherwise kC: (false,
// true, true) is kC, (false, false, true) is kD.
QMMultiProjectorMemberListViewController::ShareCase QMMultiProjectorMemberListViewController::shareCaseFor(
    bool receiving, bool memberAudio, bool meetingAudio) {
  if (receiving) return memberAudio && meetingAudio ? ShareCase::kA : ShareCase::kB;
  return meetingAudio && !memberAudio ? ShareCase::kD : ShareCase::kC;
}

void QMMultiProjectorMemberListViewController::share(const Feed& feed, int64_t type,
                                                     bool enableShare, bool enableCall, bool invite,
                                                     bool openAudio, bool resetRinging) {
  auto api = manager_ ? manager_->meetingApi() : nullptr;
  if (!api) return;
  const QMLifetimeHandle life = lifetime_;
  api->shareMultiScreenMemberForMemberUuid(
      feed->uuid, type, enableShare, enableCall,
      [this, life, feed, invite, openAudio,
       resetRinging](const std::optional<nlohmann::json>& data) {
        // Hangups ignore the reply's content. This branch touches only the feed, which the
        // callback keeps, so it needs no lifetime check.
        if (!invite) {
          QMLogInfo(kListLog, "hangup share screen and audio meeting");
          if (resetRinging && feed->participant && feed->participant->callState)
            feed->participant->callState->ringing = 0;
          return;
        }
        // A missing, non-array or empty reply means the invitation went through; only a first
        // entry with an errorCode reports a problem.
        if (!data || !data->is_array() || data->empty()) {
          QMLogInfo(kListLog, "invite member success");
          return;
        }
        const nlohmann::json& first = data->front();
        if (!first.is_object() || !first.contains("errorCode")) return;
        const nlohmann::json& code = first["errorCode"];
        std::string text;
        // The code may arrive as text or as an integer and is stored as text in both cases, so 12
        // and "12" end up equal.
        if (code.is_string()) {
          text = code.get<std::string>();
        } else if (code.is_number_integer()) {
          text = std::to_string(code.get<int64_t>());
        } else {
          QMLogWarn(kListLog, "invite reply with an unreadable errorCode");
          return;
        }
        // confirm_ belongs to the controller, so the reply stops here if the controller has gone.
        // The status is put on the feed before confirm_ receives it.
        if (!life.alive()) return;
        feed->roomBusyStatusForMultiProjector = text;
        if (confirm_) confirm_({feed}, openAudio);
      },
      [invite](const std::optional<std::string>&, const std::optional<std::string>&) {
        QMLogInfo(kListLog, "%s",
                  invite ? "invite member failed" : "hangup share screen and audio meeting failed");
      });
}

void QMMultiProjectorMemberListViewController::addOrDeleteShareButtonPressed(size_t row) {
  Feed feed = feedAt(row);
  if (!feed) return;
  QMMessageMode::sharedInstance().actionLog("memberlist-call-or-hangup-share");
  if (!manager_) return;
  // These values choose the dialog's wording as of the button press. The invite handlers read the
  // audio state again, since it can change while the dialog is open.
  const bool receiving = feed->isMultiProjectorReceive();
  const bool memberAudio = feed->isMultiProjectorAudioOpen();
  const bool meetingAudio = manager_->multiProjector().isOpenAudioMeetingForMultiProjector;
  const bool person = feed->participant && feed->participant->memberType.value_or(0) == 1;
  QMMultiProjectorPopoverDialog d;
  Manager manager = manager_;
  switch (shareCaseFor(receiving, memberAudio, meetingAudio)) {
    case ShareCase::kA:
      d.title = listText("MULTIPROJECTOR_KICK_MEMBER_TITLE_OPEN_AUDIO");
      d.desc = listText(person ? "MULTIPROJECTOR_KICK_MEMBER_DSCE_PERSON_OPEN_AUDIO"
                               : "MULTIPROJECTOR_KICK_MEMBER_DSCE_ROOM_OPEN_AUDIO");
      d.firstButtonTitle = listText("MULTIPROJECTOR_CONFIRM_KICK");
      d.secondButtonTitle = listText("CANCEL");
      // Removes share and call together, as this member is in the audio meeting. No second handler
      // is set, so cancelling just hides the dialog.
      d.firstButtonHandler = [this, feed] { share(feed, 2, true, true, false, false, false); };
      break;
    case ShareCase::kB: {
      d.title = listText("MULTIPROJECTOR_KICK_MEMBER_TITLE");
      d.desc = listText(person ? "MULTIPROJECTOR_KICK_MEMBER_DSCE_PERSON" : "MULTIPROJECTOR_KICK_MEMBER_DSCE_ROOM");
      d.firstButtonTitle = listText("MULTIPROJECTOR_CONFIRM_KICK");
      d.secondButtonTitle = listText("CANCEL");
      // Fixed when the dialog is built. For a member still being called, the hangup also covers
      // the call and clears ringing after a successful reply; otherwise only the share ends.
      const bool calling = feed->isCalling();
      d.firstButtonHandler = [this, feed, calling] {
        share(feed, 2, true, calling, false, false, calling);
      };
      break;
    }
    case ShareCase::kC:
    case ShareCase::kD: {
      // This is the condition that shareCaseFor uses for kD, so it separates kD from kC within the
      // shared branch.
      if (meetingAudio && !memberAudio) {
        d.title = listText("MULTIPROJECTOR_INVITE_MEMBER_TITLE_OPEN_AUDIO");
        d.desc = listText(person ? "MULTIPROJECTOR_INVITE_MEMBER_DESC_PERSON_OPEN_AUDIO"
                                 : "MULTIPROJECTOR_INVITE_MEMBER_DESC_ROOM_OPEN_AUDIO");
        d.firstButtonTitle = listText("MULTIPROJECTOR_INVITE_PROJECT_AND_PHONE_OPEN_AUDIO");
        d.secondButtonTitle = listText("MULTIPROJECTOR_INVITE_PROJECT_OPEN_AUDIO");
      } else {
        d.title = listText(person ? "MULTIPROJECTOR_INVITE_MEMBER_TITLE_PERSOM"
                                  : "MULTIPROJECTOR_INVITE_MEMBER_TITLE_ROOM");
        d.desc = listText(person ? "MULTIPROJECTOR_INVITE_MEMBER_DESC_PERSON"
                                 : "MULTIPROJECTOR_INVITE_MEMBER_DESC_ROOM");
        d.firstButtonTitle = listText("MULTIPROJECTOR_INVITE_PROJECT");
        d.secondButtonTitle = listText("CANCEL");
      }
      d.firstButtonHandler = [this, feed, manager] {
        // Read again on confirmation: if audio was off when the dialog opened and is on now, the
        // member is called too, unless already in the audio meeting.
        const bool audio = manager->multiProjector().isOpenAudioMeetingForMultiProjector;
        share(feed, 1, true, audio && !feed->isMultiProjectorAudioOpen(), true, audio, false);
      };
      // Both cases share one second handler, and the button's title tells them apart: a cancel
      // title does nothing, the other invites to the projection without a call. The title is
      // copied because d is moved away below.
      const std::string second = d.secondButtonTitle;
      d.secondButtonHandler = [this, feed, second] {
        if (second == listText("CANCEL")) return;
        share(feed, 1, true, false, true, false, false);
      };
      break;
    }
  }
  d.shown = true;
  // Replaces an earlier dialog as a whole, so none of its handlers carry over.
  dialog_ = std::move(d);
}

void QMMultiProjectorMemberListViewController::audioButtonPressed(size_t row) {
  Feed feed = feedAt(row);
  if (!feed) return;
  QMMessageMode::sharedInstance().actionLog("memberlist-audio-mute-unmute");
  feed->muteAudio(!isMuted(*feed), true);
}

void QMMultiProjectorMemberListViewController::hangupButtonPressed(size_t row) {
  if (Feed feed = feedAt(row)) feed->hangupConferenceCellCall();
}

bool QMMultiProjectorMemberListViewController::isCouldMuteAll() const {
  if (!manager_) return false;
  for (const Feed& feed : manager_->audioOnlineMembersForMultiProjectorWithSelf(false))
    if (feed && !feed->isPublisher && !isMuted(*feed)) return true;
  return false;
}

void QMMultiProjectorMemberListViewController::muteAllButtonPressed() {
  QMMessageMode::sharedInstance().actionLog("memberlist-audio-mute-all");
  if (!isCouldMuteAll()) return;
  QMMultiProjectorPopoverDialog d;
  d.title = listText("MULTIPROJECTOR_MUTE_ALL_TITLE");
  d.desc = listText("MULTIPROJECTOR_MUTE_ALL_DESC");
  d.firstButtonTitle = listText("MULTIPROJECTOR_CONFIRM_MUTE_ALL");
  d.secondButtonTitle = listText("CANCEL");
  // Muting waits for confirmation and then fetches the audio members again, so people who joined
  // while the dialog was open are included.
  d.firstButtonHandler = [this] { muteAllInternal(); };
  d.shown = true;
  dialog_ = std::move(d);
}

void QMMultiProjectorMemberListViewController::muteAllInternal() {
  QMLGXLogger::sharedInstance().commitMonitorLevel(3, 1, {{"value", "muteAll"}});
  if (!manager_) return;
  for (const Feed& feed : manager_->audioOnlineMembersForMultiProjectorWithSelf(false))
    if (feed) feed->muteAudio(true, true);
}

void QMMultiProjectorMemberListViewController::addMemberButtonPressed() {
  QMMessageMode::sharedInstance().actionLog("memberlist-add-member");
  if (invite_) invite_();
  if (inviteShower_) inviteShower_(manager_);
}

bool QMMultiProjectorMemberListViewController::bottomBarShown() const {
  return manager_ && manager_->multiProjector().isOpenAudioMeetingForMultiProjector;
}

uikit::Rect QMMultiProjectorMemberListViewController::memberViewFrame() const {
  // With the bar shown the list gives up 50 points of height to it: 319 + 50 = 369, so the total
  // stays the same.
  return bottomBarShown() ? uikit::Rect{0, 50, 360, 319} : uikit::Rect{0, 0, 360, 369};
}
