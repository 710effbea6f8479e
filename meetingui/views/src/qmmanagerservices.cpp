/*
 * Gives the rest of the program one object through which to raise toasts, dialogs, notices,
 * interaction bubbles and subtitles. Each method passes its arguments on unchanged and makes no
 * decision of its own. The toast and window managers are fixed at construction, while the
 * interaction and note managers are the shared ones, looked up at each call.
 */
#include "qmviews/qmmanagerservices.h"

#include "qmsdk/qmsdklogging.h"
#include "qmviews/qminteraction.h"
#include "qmviews/qmpageview.h"
#include "qmviews/qmtoastmanager.h"
#include "qmviews/qmwindowmanager.h"
#include "qmviews_internal.h"

// A null argument selects the shared manager. The methods below use both pointers without a test,
// so they have to stay valid for as long as this object is used.
QMManagerServices::QMManagerServices(QMToastManager* toasts, QMWindowManager* windows)
    : toasts_(toasts ? toasts : QMToastManager::sharedInstance()),
      windows_(windows ? windows : QMWindowManager::sharedInstance()) {}

// Several neighbouring parameters have the same type, three colours in a row among them, so a
// swapped pair would still compile. The order has to stay the same here and in the call below.
void QMManagerServices::showToastDialogWithTitle(
    const std::string& title, const std::optional<std::string>& desc,
    const std::optional<std::string>& firstButtonText,
    const std::optional<uikit::Color>& firstButtonBgColor,
    const std::optional<std::string>& secondButtonText,
    const std::optional<uikit::Color>& secondBorderColor,
    const std::optional<uikit::Color>& secondButtonBgColor,
    const std::optional<uikit::Color>& secondButtonTextColor, bool showThirdButton,
    Block firstBlock, Block secondBlock, Block thirdBlock) {
  // The blocks were taken by value and aren't needed here again, so they are moved on instead of
  // copied.
  toasts_->showToastDialogWithTitle(title, desc, firstButtonText, firstButtonBgColor,
                                    secondButtonText, secondBorderColor, secondButtonBgColor,
                                    secondButtonTextColor, showThirdButton, std::move(firstBlock),
                                    std::move(secondBlock), std::move(thirdBlock));
}

// The type goes through unchecked; what an unknown number means is left to the toast manager.
void QMManagerServices::showPermanentMessageWithType(int64_t type) {
  toasts_->showPermanentMessageWithType(type);
}
void QMManagerServices::closePermanentMessageWithType(int64_t type) {
  toasts_->closePermanentMessageWithType(type);
}
// Like the other feed methods, this passes the reference on and keeps nothing itself.
void QMManagerServices::generateScreenShareMessage(const Feed& feed) {
  toasts_->generateScreenShareMessage(feed);
}
void QMManagerServices::generateStopShareMessage(const Feed& feed) {
  toasts_->generateStopShareMessage(feed);
}
void QMManagerServices::generateSpeakerMuteMessage(const Feed& feed) {
  toasts_->generateSpeakerMuteMessage(feed);
}
void QMManagerServices::generateSpeakerUnMuteMessage(const Feed& feed) {
  toasts_->generateSpeakerUnMuteMessage(feed);
}
void QMManagerServices::generateEscMessage(const Feed& feed) { toasts_->generateEscMessage(feed); }
void QMManagerServices::generateMeetingMasterChange(const Feed& feed) {
  toasts_->generateMeetingMasterChange(feed);
}
void QMManagerServices::generateMemberOnlineMessage(const Feed& feed) {
  toasts_->generateMemberOnlineMessage(feed);
}
void QMManagerServices::generateMemberOfflineMessage(const Feed& feed) {
  toasts_->generateMemberOfflineMessage(feed);
}
void QMManagerServices::generateAudioMuteMessage(const Feed& feed) {
  toasts_->generateAudioMuteMessage(feed);
}
void QMManagerServices::generateAudioUnMuteMessage(const Feed& feed) {
  toasts_->generateAudioUnMuteMessage(feed);
}
void QMManagerServices::generateMeetingCellPhoneOnlineMessage(const Feed& feed) {
  toasts_->generateMeetingCellPhoneOnlineMessage(feed);
}
void QMManagerServices::generateMeetingCellPhoneOfflineMessage(const Feed& feed) {
  toasts_->generateMeetingCellPhoneOfflineMessage(feed);
}
void QMManagerServices::generateCustomMessage(const std::string& text) {
  toasts_->generateCustomMessage(text);
}
// Both arguments are feeds, so the compiler wouldn't notice if they were exchanged: the publisher
// comes first, the main feed second.
void QMManagerServices::checkWeakTipsForPublisher(const Feed& publisher, const Feed& mainFeed) {
  toasts_->checkWeakTipsForPublisher(publisher, mainFeed);
}
void QMManagerServices::showEnterNameDialogWithCompletionHandler(Block completion) {
  windows_->showEnterNameDialogWithCompletionHandler(std::move(completion));
}
void QMManagerServices::showShareNotifyWindowWithDisplayName(const std::string& name) {
  windows_->showShareNotifyWindowWithDisplayName(name);
}
void QMManagerServices::closeShareNotifyWindow() { windows_->closeShareNotifyWindow(); }
void QMManagerServices::showScreenRecordingDialog() { windows_->showScreenRecordingDialog(); }
// Goes to the shared manager whatever was given to the constructor. It may be called off the main
// thread, as that manager locks its list and passes the drawing to the main thread.
void QMManagerServices::pushInteractionMessage(const QMInteractionMessage& message) {
  QMInteractionManager::sharedInstance()->pushInteractionMessage(message);
}
void QMManagerServices::pushSubTitle(const nlohmann::json& subTitle) {
  QMMeetingNoteManager::sharedInstance().pushSubTitle(subTitle);
}
// Takes a weak pointer, so this call by itself doesn't keep the conference manager alive.
void QMManagerServices::showCallRoomDialogWithConferenceManager(
    const std::weak_ptr<QMConferenceManagerProtocol>& manager) {
  windows_->showCallRoomDialogWithConferenceManager(manager);
}
