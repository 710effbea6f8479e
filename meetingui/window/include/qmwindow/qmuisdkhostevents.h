// What the library sends the host, as data: the internal error and finish
// codes that reach the host and the public codes they become, the member
// events it forwards, the action ids of onInMeetingButtonClicked, and the
// question every caller of an optional delegate method asks first.
//
// Thread safety: constant tables and pure functions; QMUISDKRespondsTo is
// as thread-safe as the host's respondsToSelector.
#ifndef QMWINDOW_QMUISDKHOSTEVENTS_H
#define QMWINDOW_QMUISDKHOSTEVENTS_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "QenMeetingUISDK/QenMeetingUISDK.h"

// YES when there is a delegate and it answers the optional method. Callers
// ask before preparing the call, so a host that answers none gets nothing.
bool QMUISDKRespondsTo(const std::shared_ptr<QMUISDKMeetingEventDelegate>& delegate,
                       QMUISDKMeetingEventSelector selector);

// An internal error code of the service or the views and the public code of
// onError. Codes without a row (0, 1, 3, above 11, negative) are not sent.
struct QMUISDKErrorRow {
  int64_t internalCode;
  int64_t publicCode;
};
inline constexpr QMUISDKErrorRow kQMUISDKErrorRows[] = {
    {2, 0}, {5, 1}, {4, 2}, {9, 3}, {7, 4}, {10, 5}, {6, 6}, {11, 7}, {8, 8},
};
// The row of the internal code; null when the host is not told.
const QMUISDKErrorRow* QMUISDKErrorFor(int64_t internalCode);

// An internal finish code and the public code of onMeetingFinish, with the
// reason text the finish always carries (null: none). Codes without a row
// (1, 2, 3, 6, 7, above 10, negative) are not sent.
struct QMUISDKFinishRow {
  int64_t internalCode;
  int64_t publicCode;
  const char* reason;
};
inline constexpr QMUISDKFinishRow kQMUISDKFinishRows[] = {
    {0, 0, nullptr},  // left from the tool hub
    {5, 1, nullptr},  // removed from the meeting
    {8, 2, nullptr},  // ended the meeting for everyone
    {4, 3, "Other client join the meeting with same userId"},
    {9, 4, nullptr},  // the rating page completed
    {10, 5, "nil"},   // going to sleep: the three-letter text, not a missing reason
};
// The row of the internal code; null when the host is not told.
const QMUISDKFinishRow* QMUISDKFinishFor(int64_t internalCode);

// The member events onMeetingUserStatusChange carries; any other value is
// dropped before the host.
struct QMUISDKUserStatusRow {
  int64_t event;
  const char* meaning;
};
inline constexpr QMUISDKUserStatusRow kQMUISDKUserStatusRows[] = {
    {0, "came online"},        {1, "went offline"},      {2, "microphone muted"},
    {3, "microphone unmuted"}, {4, "camera turned off"}, {5, "camera turned on"},
    {6, "started speaking"},   {7, "stopped speaking"},  {8, "took the floor"},
};
// The row of the event; null when it is dropped.
const QMUISDKUserStatusRow* QMUISDKUserStatusFor(int64_t event);

// The controls whose presses reach the host, by sending view.
enum class QMUISDKAction {
  // tool hub
  kHubMute,
  kHubVideoMute,
  kHubSpeaker,
  kHubEmoji,
  kHubChat,
  kHubShare,
  kHubLeave,
  kHubSettings,
  kHubMeetingInfo,
  kHubPhoneEnter,
  kHubMore,
  kHubMeetingNote,
  // small video tile
  kSmallViewClick,
  kSmallViewMute,
  // member side panel
  kMainViewView,
  kMainViewList,
  kMainViewInvite,
  // layout view controller
  kHeaderClose,
  kMainViewMeetingInfo,
  kMainViewFullScreen,  // entering and leaving full screen
  kMainViewLock,        // locking and unlocking a member to the main view
  // meeting settings popover
  kSettingBeautyOff,
  kSettingBeautyOn,
  kSettingOpen,
  // settings window
  kSettingTestSpeak,
  kSettingSwitchCamera,
  kSettingSwitchMic,
  kSettingSwitchSpeak,
  // reaction popover
  kEmojiApplaud,
  kEmojiHandsUp,
  kEmojiLike,
  kEmojiOk,
  kEmojiAgree,
  // invite page
  kInviteCopy,
  // meeting information panel
  kInfoCode,
  kInfoShare,
  kInfoUrl,
  kInfoPwd,
  // member list
  kListHangup,
  kListMute,
  kListMuteAll,
  kMemberListCallAll,
  kMemberListCall,  // the staff call and the phone call
  // web chat
  kChatSend,
};

// An action, its id, and whether it is sent on the main thread (at once)
// rather than on the library's I/O queue.
struct QMUISDKActionRow {
  QMUISDKAction action;
  const char* id;
  bool onMainThread;
};
inline constexpr QMUISDKActionRow kQMUISDKActionRows[] = {
    {QMUISDKAction::kHubMute, "hub-mute-button", false},
    {QMUISDKAction::kHubVideoMute, "hub-video-mute-button", false},
    {QMUISDKAction::kHubSpeaker, "hub-speaker-button", false},
    {QMUISDKAction::kHubEmoji, "hub-emoji-button", false},
    {QMUISDKAction::kHubChat, "hub-chat-button", false},
    {QMUISDKAction::kHubShare, "hub-share-button", false},
    {QMUISDKAction::kHubLeave, "hub-leave-button", false},
    {QMUISDKAction::kHubSettings, "hub-settings-button", false},
    {QMUISDKAction::kHubMeetingInfo, "hub-meeting-info-button", false},
    {QMUISDKAction::kHubPhoneEnter, "hub-phone-enter-button", false},
    {QMUISDKAction::kHubMore, "hub-more-button", false},
    {QMUISDKAction::kHubMeetingNote, "hub-meetingNote-button", true},
    {QMUISDKAction::kSmallViewClick, "smallview-click-button", false},
    {QMUISDKAction::kSmallViewMute, "smallview-mute-button", false},
    {QMUISDKAction::kMainViewView, "mainview-view-button", false},
    {QMUISDKAction::kMainViewList, "mainview-list-button", false},
    {QMUISDKAction::kMainViewInvite, "mainview-invite-button", false},
    {QMUISDKAction::kHeaderClose, "header-close-button", false},
    {QMUISDKAction::kMainViewMeetingInfo, "mainview-meetinginfo-button", false},
    {QMUISDKAction::kMainViewFullScreen, "mainview-fullscreen-button", false},
    {QMUISDKAction::kMainViewLock, "mainview-lock-button", false},
    {QMUISDKAction::kSettingBeautyOff, "setting-beauty-off-button", false},
    {QMUISDKAction::kSettingBeautyOn, "setting-beauty-on-button", false},
    {QMUISDKAction::kSettingOpen, "setting-open-button", false},
    {QMUISDKAction::kSettingTestSpeak, "setting-test-speak-button", false},
    {QMUISDKAction::kSettingSwitchCamera, "setting-switch-camera-button", false},
    {QMUISDKAction::kSettingSwitchMic, "setting-switch-mic-button", false},
    {QMUISDKAction::kSettingSwitchSpeak, "setting-switch-speak-button", false},
    {QMUISDKAction::kEmojiApplaud, "emoji-applaud-button", false},
    {QMUISDKAction::kEmojiHandsUp, "emoji-handsup-button", false},
    {QMUISDKAction::kEmojiLike, "emoji-like-button", false},
    {QMUISDKAction::kEmojiOk, "emoji-ok-button", false},
    {QMUISDKAction::kEmojiAgree, "emoji-agree-button", false},
    {QMUISDKAction::kInviteCopy, "invite-copy-button", false},
    {QMUISDKAction::kInfoCode, "info-code-button", false},
    {QMUISDKAction::kInfoShare, "info-share-button", false},
    {QMUISDKAction::kInfoUrl, "info-url-button", false},
    {QMUISDKAction::kInfoPwd, "info-pwd-button", false},
    {QMUISDKAction::kListHangup, "list-hangup-button", false},
    {QMUISDKAction::kListMute, "list-mute-button", false},
    {QMUISDKAction::kListMuteAll, "list-mute-all-button", false},
    {QMUISDKAction::kMemberListCallAll, "memberlist-call-all-button", false},
    {QMUISDKAction::kMemberListCall, "memberlist-call-button", false},
    {QMUISDKAction::kChatSend, "chat-send-button", false},
};

// The row of an action (the table is in the enumeration's order) and its
// id; null for a value outside the enumeration.
const QMUISDKActionRow* QMUISDKActionFor(QMUISDKAction action);
const char* QMUISDKActionId(QMUISDKAction action);

#endif  // QMWINDOW_QMUISDKHOSTEVENTS_H
