/*
 * Holds the state of the sharing toolbar and carries out its commands. Button presses flip the
 * flags for the member, call and stop panels, updateViewSize turns those flags into frames, and
 * changed() follows the updates. Calls to members, audio opening and stop requests go through the
 * manager's meeting API, whose replies check the lifetime handle before touching the bar. Ending
 * passes through the shared QMMultiProjectorEnding, which must be bound to the current manager
 * first. setupViewWithProjectorManager supplies that manager, and most commands do little without
 * one.
 */
#include "qmmultiprojector/qmmultiprojectorviewbar.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <vector>

#include "foundation/notification.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmmultiprojector/qmmultiprojectorending.h"
#include "qmmultiprojector/qmmultiprojectorreplies.h"
#include "qmmultiprojector/qmmultiprojectortips.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmstringutils.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmwindowmanager.h"
#include "uikit/view.h"

namespace {

constexpr const char* kBarLog = QMMultiProjectorViewBar::kLog;

std::string text(const char* key) { return QMBundleText(key); }

void action(const char* name) { QMMessageMode::sharedInstance().actionLog(name); }

}  // namespace

QMMultiProjectorViewBar::QMMultiProjectorViewBar() {
  const QMLifetimeHandle life = lifetime_;
  qmnotify::observeMaybe<qmnotify::QMMultiProjectorInviteSuccess>(
      this, [this, life](const std::optional<qmnotify::InviteSuccessPayload>& invite) {
        QMOnMain(life, [this, invite] { onInviteSuccess(invite); });
      });
  qmnotify::observe<qmnotify::OpenAudioMeetingForMultiProjector>(
      this, [this, life] { QMOnMain(life, [this] { onAudioOpened(); }); });
  // This hook captures the bar without a lifetime check, so the destructor has to remove it. It
  // stops the elapsed-time clock when the ending runs.
  QMMultiProjectorEnding::shared().setEndingHook(this, [this] { stopTimer(); });
}

QMMultiProjectorViewBar::~QMMultiProjectorViewBar() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  QMMultiProjectorEnding::shared().removeEndingHook(this);
  // Ended before the timers are stopped, so a block or reply still holding a handle finds the bar
  // no longer alive.
  lifetime_.end();
  stopTimer();
  for (auto& tip : tipTimers_) tip.timer->stopTimer();
}

void QMMultiProjectorViewBar::setupViewWithProjectorManager(const Manager& manager) {
  // Compared before the assignment below, which would make both sides equal. Setting up again with
  // the same manager keeps the elapsed time running, while a different one stops it.
  if (manager_ != manager) stopTimer();
  manager_ = manager;
  QMMultiProjectorEnding::shared().bind(manager);
  // Clearing these flags lets resetViewToInit offer the call panel and show its first tip once
  // more for this setup.
  hasShowCallDialogInit_ = firstShowTips_ = callDialogIsShow_ = stopDialogIsShow_ = false;
  auto publisher = manager_ ? manager_->publisher() : nullptr;
  shareOwnText_ = publisher ? publisher->qenName() : "";
  const bool audioOpen = manager_ && manager_->multiProjector().isOpenAudioMeetingForMultiProjector;
  callButtonToolTip_ = text(audioOpen ? "MULTIPROJRECTOR_CALL_ALL_TOOLTIPS"
                                      : "MULTIPROJRECTOR_OPEN_AUDIO_TOOLTIPS");
  memberCountLabelChange(
      manager_ ? int64_t(manager_->screenReceiveOtheMembersForMultiProjector().size()) : 0);
  // The list controller is tied to one manager, so it is rebuilt only when the manager differs. A
  // repeated setup keeps the existing controller and its handlers.
  if (!memberViewController_ || memberViewController_->manager() != manager_) {
    const QMLifetimeHandle life = lifetime_;
    memberViewController_ = std::make_unique<QMMultiProjectorMemberListViewController>(
        manager_, life.guard([this](int32_t count) { memberCountLabelChange(count); }));
    memberViewController_->setInviteHandler(life.guard([this] { hiddenMemberView(); }));
    memberViewController_->setInviteShower([](const Manager& service) {
      QMWindowManager::sharedInstance()->showMultiProjectorInviteDialogWithManager(service);
    });
    memberViewController_->setConfirmShower(
        [](const std::vector<QMMultiProjectorMemberListViewController::Feed>& rooms, bool openAudio) {
          QMWindowManager* windows = QMWindowManager::sharedInstance();
          // The manager for the dialog is taken from the first feed, so an empty list or a null
          // first entry opens nothing.
          if (rooms.empty() || !rooms.front()) return;
          windows->showMultiProjectorConfirmDialogWithManager(
              rooms.front()->conferenceManager.lock(), rooms, false, true, openAudio);
        });
  }
  changed();
}

void QMMultiProjectorViewBar::updateView() {
  memberViewHidden_ = true;
  dialogView_.hidden = true;
  memberMarkHidden_ = callMarkHidden_ = true;
  // Only the text goes back to zero. startNs_ is kept, so a running timer writes the true elapsed
  // time again at its next tick.
  timerText_ = "00:00:00";
  updateViewSize(true);
}

void QMMultiProjectorViewBar::updateViewSize(bool centre) {
  QMBarVisibility visible;
  visible.stopDialog = !dialogView_.hidden;
  visible.memberPanel = !memberViewHidden_;
  visible.callPanel = !callAllViewHidden_;
  // True when the room choices are shown without the persons-only dialog, which lets the frame
  // lookup tell the two call layouts apart.
  visible.callRoomViewOnly = !callAllWithRoomView_.hidden && callAllDialogView_.hidden;
  // When the lookup has no answer for this combination, the previous frames stay in use.
  if (auto frames = QMBarFramesFor(visible)) {
    frame_ = frames->bar;
    panelFrame_ = frames->panel;
    toolStripFrame_ = frames->toolStrip;
  }
  // With a reader, the calculation starts from the window's present frame; otherwise it starts
  // from the last one computed here.
  if (frameReader_) windowFrame_ = frameReader_();
  windowFrame_ = QMBarWindowFrame(centre, screen_, windowFrame_,
                                  uikit::Size{frame_.width, frame_.height},
                                  QMTopRuleDrops(version_));
  changed();
}

// A true argument hides that panel and a false one leaves it as it is, so this never opens
// anything. The button marks and the callDialogIsShow_ and stopDialogIsShow_ flags are left to the
// caller. The size is recomputed even if nothing changed.
void QMMultiProjectorViewBar::hidePanelsFor(bool member, bool call, bool stop, bool centre) {
  if (member) memberViewHidden_ = true;
  if (call) callAllViewHidden_ = true;
  if (stop) dialogView_.hidden = true;
  updateViewSize(centre);
}

void QMMultiProjectorViewBar::resetViewToInit() {
  if (!memberViewHidden_ || stopVisible()) hidePanelsFor(true, false, true, true);
  const bool sender = manager_ && manager_->isEnterMultiProjectorFromSender();
  // The automatic call panel is offered once per setup, and only to a sender whose audio was
  // opened from JS. A later reset finds the flag set and takes the other branch, which closes an
  // open call panel.
  if (sender && manager_->multiProjector().openAudioFromJSForMultiProjector &&
      !hasShowCallDialogInit_) {
    // Set even when the persons-only case below skips the press, so that case also uses up the
    // single offer.
    hasShowCallDialogInit_ = true;
    if (!manager_->multiProjector().isOnlyPersonFromEnterForMultiProjector)
      openAudioButtonPressed();
  } else if (!callAllViewHidden_) {
    hidePanelsFor(false, true, false, true);
  }
  // Also once per setup. Type 3 with the call-and-invite text needs both the persons-only entry
  // and an open audio meeting; otherwise the plain invitation tip of type 0 is shown.
  if (sender && !firstShowTips_) {
    firstShowTips_ = true;
    if (manager_->multiProjector().isOnlyPersonFromEnterForMultiProjector &&
        manager_->multiProjector().isOpenAudioMeetingForMultiProjector) {
      showTipsWithType(3, text("MULTIPROJECTOR_CALL_AND_INVITE_HAS_SENT_INIT"));
    } else {
      showTipsWithType(0, text("MULTIPROJECTOR_INVITE_HAS_SENT"));
    }
  }
}

void QMMultiProjectorViewBar::startTimer() {
  // Starting while already running begins again from zero, because stopTimer clears startNs_ and
  // the next line takes a new reading.
  if (shareTimer_) stopTimer();
  if (!startNs_) startNs_ = nex::CurrentClock().MonotonicNs();
  shareTimer_ =
      std::make_unique<QMTimer>(1.0, true, lifetime_.guard([this] { showIncrTimerLabel(); }));
  shareTimer_->startTimer();
}

void QMMultiProjectorViewBar::stopTimer() {
  if (!shareTimer_) return;
  shareTimer_->stopTimer();
  // Kept until the next start: this may run inside the timer's own block.
  retiredTimer_ = std::move(shareTimer_);
  startNs_.reset();
}

void QMMultiProjectorViewBar::showIncrTimerLabel() {
  if (!startNs_) return;
  const uint64_t now = nex::CurrentClock().MonotonicNs();
  // Elapsed time comes from the monotonic clock and not from counting ticks, so late ticks add no
  // drift. A difference of 65,000,000,000 ns gives 65.0 seconds.
  const double t = double(now - *startNs_) / 1e9;
  timerText_ = QMStringWithTimeInterval(t);
  ++ticks_;
  changed();
}

void QMMultiProjectorViewBar::memberCountLabelChange(int64_t count) {
  QMLogInfo(kBarLog, "member count %d", int(count));
  memberCountText_ = std::to_string(count);
  changed();
}

void QMMultiProjectorViewBar::openMemberViewButtonPressed() {
  action("sharebar-member-button");
  // The other two panels are closed before this one is toggled, so the member list is not shown
  // together with them.
  if (stopVisible() || !callAllViewHidden_) hidePanelsFor(false, true, true, false);
  if (memberViewHidden_) {
    memberViewHidden_ = false;
    memberMarkHidden_ = false;
    if (memberViewController_) memberViewController_->outlineDataModel();
  } else {
    memberViewHidden_ = true;
    memberMarkHidden_ = true;
  }
  callMarkHidden_ = true;
  dialogView_.hidden = true;
  // Without this, the next press on the call or stop button would count as a closing press.
  callDialogIsShow_ = stopDialogIsShow_ = false;
  updateViewSize(false);
}

// Also serves as the invite handler of the member list, so choosing to invite folds the list away.
void QMMultiProjectorViewBar::hiddenMemberView() {
  memberViewHidden_ = memberMarkHidden_ = true;
  updateViewSize(false);
}

// Toggles the call panel. The first press finds callDialogIsShow_ false, opens the panel and goes
// on to the audio step; the second finds it true, hides the panel and returns early.
void QMMultiProjectorViewBar::openAudioButtonPressed() {
  action("sharebar-open-audio-button");
  if (!memberViewHidden_ || stopVisible()) hidePanelsFor(true, false, true, false);
  memberMarkHidden_ = true;
  stopDialogIsShow_ = false;
  const bool onlyPersons = manager_ && manager_->isOnlyPersonCallNotOnlineForMultiProjector();
  // Exactly one of the two call views is visible. This is decided before updateViewSize runs
  // below, because the frame depends on which one it is.
  callAllDialogView_.hidden = !onlyPersons;
  callAllWithRoomView_.hidden = onlyPersons;
  bool opened = false;
  if (callDialogIsShow_) {
    callDialogIsShow_ = false;
    if (!callAllViewHidden_) hidePanelsFor(false, true, false, false);
    callMarkHidden_ = true;
  } else {
    callDialogIsShow_ = true;
    opened = true;
    if (callAllViewHidden_) {
      callAllViewHidden_ = false;
      updateViewSize(false);
    }
    callMarkHidden_ = false;
  }
  changed();
  // A press that closes the panel asks for nothing.
  if (!opened || !manager_) return;
  // With audio already open the choices appear at once. Otherwise the audio meeting is requested
  // first and the choices are filled in by the success reply; a failure is only logged.
  if (manager_->multiProjector().isOpenAudioMeetingForMultiProjector) {
    showCallAllDialog();
    return;
  }
  auto api = manager_->meetingApi();
  if (!api) {
    QMLogWarn(kBarLog, "open audio meeting failed");
    return;
  }
  const QMLifetimeHandle life = lifetime_;
  // Weak: the API keeps its handlers, and the service keeps the API.
  std::weak_ptr<QMConferenceManagerProtocol> weakManager = manager_;
  api->openAudioForMultiProjector(
      manager_->appointmentId(),
      [this, life, weakManager](const std::optional<nlohmann::json>&) {
        Manager manager = weakManager.lock();
        // The reply may come after the bar or the service has gone, and both are needed from here
        // on.
        if (!life.alive() || !manager) return;
        manager->multiProjectorAudioMeetingOpened();
        showCallAllDialog();
      },
      [](const std::optional<std::string>&, const std::optional<std::string>&) {
        QMLogInfo(kBarLog, "open audio meeting failed");
      });
}

void QMMultiProjectorViewBar::showCallAllDialog() {
  // Every handler closes the panel the same way.
  auto closing = [this](const char* name) {
    action(name);
    callDialogIsShow_ = false;
    callMarkHidden_ = true;
  };
  // Cancelling also shows a tip of type 4. The persons-only dialog uses this handler for its last
  // two actions, the room dialog for its third.
  auto cancel = [this, closing] {
    closing("dialog-call-cancel");
    hidePanelsFor(false, true, false, false);
    showTipsWithType(4, text("MULTIPROJECTOR_CALL_IN_MEMBER_LIST_TIPS"));
  };
  const bool onlyPersons = manager_ && manager_->isOnlyPersonCallNotOnlineForMultiProjector();
  if (onlyPersons) {
    // The persons-only dialog has a single way to go ahead, which calls with withSelf set to true.
    callAllDialogView_.showDialogWithTitle(
        text("MULTIPROJECTOR_CALL_ALL_WITH_PERSON"), text("MULTIPROJECTOR_CALL_ALL_WITH_PERSON_DESC"),
        text("MULTIPROJECTOR_CALL_ALL_CONFIRM"), std::nullopt, std::nullopt, text("CANCEL"),
        std::nullopt, std::nullopt,
        [this, closing] {
          closing("dialog-call-other");
          callAllMember(true);
          hidePanelsFor(false, true, false, false);
        },
        cancel, cancel);
    changed();
    return;
  }
  callAllWithRoomView_.hidden = false;
  callAllDialogView_.hidden = true;
  // The first choice calls with withSelf false and the second with true. Both end with the call
  // panel hidden and the size recomputed.
  callAllWithRoomView_.showDialogWithFirstButtonHandler(
      [this, closing] {
        closing("dialog-call-other");
        callAllMember(false);
        hidePanelsFor(false, true, false, false);
      },
      [this, closing] {
        closing("dialog-call-all");
        callAllViewHidden_ = true;
        callAllMember(true);
        updateViewSize(false);
      },
      cancel);
  changed();
}

// withSelf is passed on to the manager's query for members who are offline in audio. Having no
// manager, no uuids or no API ends the method quietly, with no request and no tip.
void QMMultiProjectorViewBar::callAllMember(bool withSelf) {
  if (!manager_) return;
  const std::vector<std::string> list = QMMultiProjectorUuidList(
      manager_->audioOfflineUuidsForMultiProjectorWithSelf(withSelf), "call all");
  if (list.empty()) return;
  auto api = manager_->meetingApi();
  if (!api) return;
  // Taken now because the reply arrives later. Three requested uuids put "3" between the two
  // halves of the tip, whatever the member list looks like by then.
  const int count = int(list.size());
  const QMLifetimeHandle life = lifetime_;
  api->shareMultiScreenMemberForMemberUuid(
      QMMultiProjectorJoinUuids(list), int64_t(1), false, true,
      [this, life, count](const std::optional<nlohmann::json>&) {
        QMLogInfo(kBarLog, "call All Member Success");
        if (!life.alive()) return;
        showTipsWithType(1, text("MULTIPROJECTOR_CALL_HAS_SENT_FIRST") + std::to_string(count) +
                                text("MULTIPROJECTOR_CALL_HAS_SENT_Second"));
      },
      [](const std::optional<std::string>&, const std::optional<std::string>&) {
        QMLogInfo(kBarLog, "call All Member Failed");
      });
}

void QMMultiProjectorViewBar::showTipsWithType(int64_t type, const std::string& message) {
  // Recorded before display, so the last tip is known even when no popover can be shown.
  lastTip_ = Tip{type, message};
  ++tipsShown_;
  // A supplied tipShower_ replaces the popover entirely, but the hide timer below is still
  // started.
  if (tipShower_) {
    tipShower_(type, message);
  } else {
    auto* tips = dynamic_cast<QMMultiProjectorTipsViewController*>(
        QMPopoverViewManager::sharedInstance()->multiProjectorTipsViewController());
    if (tips) {
      // The controller reads its message while its view loads, so the text is handed over before
      // the popover is shown.
      tips->showMultiProjectorTipsWithMessage(message, type);
      if (tipsAnchor_) {
        tips->currentPopover()->showRelativeToRect(
            uikit::Rect{0, 0, tipsAnchor_->width(), tipsAnchor_->height()}, tipsAnchor_,
            uikit::RectEdge::kMinY);
      }
    }
  }
  // Timers that fired are dropped here, never inside their own block.
  tipTimers_.erase(std::remove_if(tipTimers_.begin(), tipTimers_.end(),
                                  [](const TipTimer& t) { return *t.fired; }),
                   tipTimers_.end());
  const QMLifetimeHandle life = lifetime_;
  // Shared between the block and the list entry, so a later call can recognise a finished timer
  // and erase it.
  auto fired = std::make_shared<bool>(false);
  auto timer = std::make_unique<QMTimer>(kTipsSeconds, false, [this, life, fired] {
    *fired = true;
    if (life.alive()) hiddenTips();
  });
  timer->startTimer();
  tipTimers_.push_back(TipTimer{std::move(timer), fired});
}

void QMMultiProjectorViewBar::hiddenTips() {
  ++tipsHidden_;
  QMPopoverViewManager::sharedInstance()->closeMultiProjectorTipsHover();
}

void QMMultiProjectorViewBar::onInviteSuccess(
    const std::optional<qmnotify::InviteSuccessPayload>& invite) {
  // A notice without a payload shows nothing. A payload lacking withAudio is logged and then
  // treated as false, giving the plain invitation tip.
  if (!invite) return;
  const std::optional<bool> withAudio = invite->withAudio;
  if (!withAudio) {
    QMLogWarn(kBarLog, "invitation notice without a boolean withAudio");
  }
  if (withAudio.value_or(false)) {
    showTipsWithType(2, text("MULTIPROJECTOR_CALL_AND_INVITE_HAS_SENT"));
  } else {
    showTipsWithType(0, text("MULTIPROJECTOR_INVITE_HAS_SENT"));
  }
}

void QMMultiProjectorViewBar::onAudioOpened() {
  // The button now calls members instead of opening audio, so its tooltip changes without a new
  // setup.
  callButtonToolTip_ = text("MULTIPROJRECTOR_CALL_ALL_TOOLTIPS");
  changed();
}

// ---- Stopping, pausing and ending.

void QMMultiProjectorViewBar::stopShareButtonPressed() {
  action("sharebar-stop-share-button");
  // Takes a snapshot of the viewers at the moment of the press, skipping null feeds. Uuids a and b
  // are joined as "a,b", and endShare later sends its stop request to this stored list.
  std::string joined;
  if (manager_) {
    for (const auto& feed : manager_->participantsWithMultiProjectorViewerList()) {
      if (!feed) continue;
      if (!joined.empty()) joined += ",";
      joined += feed->uuid;
    }
  }
  viewerUuids_ = QMMultiProjectorJoinUuids(QMMultiProjectorUuidList(joined, "viewer list"));
  if (!memberViewHidden_ || !callAllViewHidden_) hidePanelsFor(true, true, false, false);
  callDialogIsShow_ = false;
  callMarkHidden_ = memberMarkHidden_ = true;
  const bool wasShown = stopDialogIsShow_;
  stopDialogIsShow_ = !wasShown;
  // After the press, hidden should equal wasShown. On a first press wasShown is false and the
  // dialog hidden, so it is revealed and the size updated; if the dialog is already in the wanted
  // state, no resize is needed.
  if (dialogView_.hidden != wasShown) {
    dialogView_.hidden = wasShown;
    updateViewSize(false);
  }
  // Needs both an open audio meeting and at least one member online in it, counting oneself. The
  // result selects the wording and is captured for endShare, so the action matches the text the
  // user saw.
  const bool withAudio = manager_ &&
                         manager_->multiProjector().isOpenAudioMeetingForMultiProjector &&
                         !manager_->audioOnlineMembersForMultiProjectorWithSelf(true).empty();
  const uikit::Color white = QMColorUtils::colorWithHex("#FFFFFF", 1.0);
  // The three handlers at the end stand for ending, pausing and cancelling, in that order.
  dialogView_.showDialogWithTitle(
      text("MULTIPROJECTOR_STOP_PROJECTOR"),
      text(withAudio ? "MULTIPROJECTOR_STOP_PROJECTOR_DESC"
                     : "MULTIPROJECTOR_STOP_PROJECTOR_NO_DESC_AUDIO"),
      text(withAudio ? "MULTIPROJECTOR_STOP_PROJECTOR_AND_CALL" : "MULTIPROJECTOR_STOP_PROJECTOR_BUTTON"),
      QMColorUtils::colorWithHex("#F04631", 1.0), white, text("MULTIPROJECTOR_STOP_PROJECTOR_INTER"),
      QMColorUtils::colorWithHex("#0079F2", 1.0), white, [this, withAudio] { endShare(withAudio); },
      [this] { pauseShare(); },
      [this] {
        action("dialog-stop-share-cancel");
        stopDialogIsShow_ = false;
        dialogView_.hidden = true;
        updateViewSize(false);
      });
  changed();
}

void QMMultiProjectorViewBar::sendUsageReport(const char* failureLine) {
  auto api = manager_ ? manager_->meetingApi() : nullptr;
  if (!api) return;
  // Copied into a string so the failure handler owns its text when the reply comes later. Neither
  // handler uses the bar, so no lifetime check is needed.
  const std::string failure = failureLine;
  api->notifyItMonitorForMultiProjectorWithType(
      "2", manager_->multiProjector().projectId, manager_->appointmentId(), "1",
      [](const std::optional<nlohmann::json>&) {
        QMLogInfo(kBarLog, "notify itmonitor projector end success");
      },
      [failure](const std::optional<std::string>&, const std::optional<std::string>&) {
        QMLogInfo(kBarLog, "%s", failure.c_str());
      });
}

// Used for ending and for pausing, with desc telling them apart. The logger entry is written even
// when the usage report is skipped for lack of an API.
void QMMultiProjectorViewBar::stopShareToLgx(bool stopAll) {
  sendUsageReport("notify itmonitor projector end failed");
  QMLGXLogger::sharedInstance().commitMonitorLevel(
      3, 1, {{"value", "projectEnd"}, {"reason", "userClick"}, {"desc", stopAll ? "stopAll" : "pause"}});
}

void QMMultiProjectorViewBar::endShare(bool withAudio) {
  action("dialog-stop-share-end");
  if (!manager_) return;
  // One usage report for the end: stopShareToLgx sends it.
  if (withAudio) {
    manager_->beginMultiScreenEnding();
    stopShareToLgx(true);
  } else {
    stopShareToLgx(true);
    manager_->beginMultiScreenEnding();
  }
  auto api = manager_->meetingApi();
  // With nobody to notify, or no way to do it, the ending goes ahead at once.
  if (!StringUtils::isNotEmpty(viewerUuids_) || !api) {
    finishEnd();
    return;
  }
  const QMLifetimeHandle life = lifetime_;
  // Success and failure both lead to finishEnd, so a failed stop request does not keep the share
  // open. Only the logged line differs.
  auto finish = [this, life](const char* line) {
    QMLogInfo(kBarLog, "%s", line);
    if (life.alive()) finishEnd();
  };
  api->shareMultiScreenMemberForMemberUuid(
      viewerUuids_, int64_t(2), true, withAudio,
      [finish](const std::optional<nlohmann::json>&) {
        finish("stop share for mutliProjector success");
      },
      [finish](const std::optional<std::string>&, const std::optional<std::string>&) {
        finish("stop share for mutliProjector failed");
      });
}

void QMMultiProjectorViewBar::finishEnd() {
  // Checked again because this can run from a late reply, after setup may have replaced the
  // manager with null.
  if (!manager_) return;
  // endShare has already made this call, so the manager receives it twice on that path.
  manager_->beginMultiScreenEnding();
  // Anyone who did not enter as the sender leaves and closes without the delay. A sender first
  // reports the work status and then closes after kCloseDelaySeconds.
  if (!manager_->isEnterMultiProjectorFromSender()) {
    leaveRoom(true);
    return;
  }
  QMMessageMode::sharedInstance().notifyWorkStatus(kEndWorkStatus);
  QMMultiProjectorEnding& ending = QMMultiProjectorEnding::shared();
  ending.bind(manager_);
  ending.leaveAndCloseAfter(kCloseDelaySeconds);
}

void QMMultiProjectorViewBar::pauseShare() {
  stopDialogIsShow_ = false;
  action("dialog-stop-share-pause");
  stopShareToLgx(false);
  // Posted before the API check, so listeners inside the application hear of the pause even when
  // the meeting cannot be told.
  qmnotify::post<qmnotify::StopShareInternal>();
  auto api = manager_ ? manager_->meetingApi() : nullptr;
  if (!api) return;
  auto publisher = manager_->publisher();
  // Without a publisher the uuid is passed as nullopt, and the request is still sent. Its outcome
  // is only logged.
  api->notifyMultiScreenWithAppointmentId(
      manager_->appointmentId(), publisher ? std::optional<std::string>(publisher->uuid) : std::nullopt,
      int64_t(6),
      [](const std::optional<nlohmann::json>&) {
        QMLogInfo(kBarLog, "notify multiscreen stop share success");
      },
      [](const std::optional<std::string>&, const std::optional<std::string>&) {
        QMLogInfo(kBarLog, "notify multiscreen stop share failed");
      });
}

void QMMultiProjectorViewBar::leaveRoom(bool close) {
  QMMultiProjectorEnding& ending = QMMultiProjectorEnding::shared();
  // The ending object is shared, so it is bound again here to act for this bar's manager.
  ending.bind(manager_);
  if (close) {
    ending.leaveAndClose();
  } else {
    ending.leaveOnce();
  }
}

void QMMultiProjectorViewBar::closeAbusolate() {
  QMMultiProjectorEnding& ending = QMMultiProjectorEnding::shared();
  ending.bind(manager_);
  // Goes straight to closing, without the leave step that leaveRoom asks for.
  ending.closeNow();
}
