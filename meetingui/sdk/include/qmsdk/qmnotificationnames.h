// The names of the meeting library's notifications on the process-wide
// notification centre, one constant per name. The texts are the system's
// own (misspellings included): hosts post and observe some of them by text
// through QMUISDKNotificationCenter, so a text never changes. Library code
// and its tests post and observe by these constants only, so that a typo is
// a compile error instead of a post nobody hears. They stand in a namespace
// of their own: a few match enumerators elsewhere (kUnmuteRequest,
// kGetAppointmentDetail), which would shadow them at global scope.
#ifndef QMSDK_QMNOTIFICATIONNAMES_H
#define QMSDK_QMNOTIFICATIONNAMES_H

namespace qmnotify {

// Posted by the SDK: the meeting APIs' reachability and QMHostUtils::closeApp.
inline constexpr char kNetWorkAvaliable[] = "NetWorkAvaliable";
inline constexpr char kNetWorkUnAvaliable[] = "NetWorkUnAvaliable";
inline constexpr char kQMHostUtilsCloseAppNotify[] = "QMHostUtilsCloseAppNotify";

// Posted by the conference registry when its member list changes.
inline constexpr char kMeetingMemberUpdate[] = "MeetingMemberUpdate";
inline constexpr char kMeetingMemberRemoveAll[] = "MeetingMemberRemoveAll";

// Posted by the device manager when the device list changes.
inline constexpr char kDeviceChange[] = "DEVICE_CHANGE";

// Posted by the conference service: members' states from the signalling.
inline constexpr char kAudioVideoChangeNotification[] = "AudioVideoChangeNotification";
inline constexpr char kOnlineOfflineChangeNotification[] = "OnlineOfflineChangeNotification";
inline constexpr char kRingChangeNotification[] = "RingChangeNotification";
inline constexpr char kSpeakingChangeNotification[] = "SpeakingChangeNotification";
inline constexpr char kSelfCellPhoneEnter[] = "SelfCellPhoneEnter";
inline constexpr char kSelfCellPhoneLeave[] = "SelfCellPhoneLeave";
inline constexpr char kToastMessageIncoming[] = "ToastMessageIncoming";

// Posted by the conference service: the meeting's rights, host and events.
inline constexpr char kMeetingMasterUpdate[] = "MeetingMasterUpdate";
inline constexpr char kMeetingPermissionRequest[] = "MeetingPermissionRequest";
inline constexpr char kUnmuteRequest[] = "UnmuteRequest";
inline constexpr char kUpdateMeetingLockFlag[] = "UpdateMeetingLockFlag";
inline constexpr char kRecvChatPlainTextMessage[] = "RecvChatPlainTextMessage";
inline constexpr char kGetConferenceMember[] = "GetConferenceMember";
inline constexpr char kGetAppointmentDetail[] = "GetAppointmentDetail";
inline constexpr char kGetAppointmentRateUrl[] = "GetAppointmentRateUrl";
inline constexpr char kMeetingNoteSummaryStart[] = "MeetingNoteSummaryStart";
inline constexpr char kMeetingNoteSummaryStop[] = "MeetingNoteSummaryStop";
inline constexpr char kMultiScreenRejectNotification[] = "MultiScreenRejectNotification";
inline constexpr char kMultiScreenStartEndNotification[] = "MultiScreenStartEndNotification";
inline constexpr char kOpenAudioMeetingForMultiProjector[] = "OpenAudioMeetingForMultiProjector";
inline constexpr char kQMConferenceIsMasterChange[] = "QMConferenceIsMasterChange";
inline constexpr char kQMConferencePropertyChange[] = "QMConferencePropertyChange";

// Posted by the conference service: the media's and the share's events.
inline constexpr char kReceiveVideoChangeNotification[] = "ReceiveVideoChangeNotification";
inline constexpr char kMeetingMemberNetStatusUpdate[] = "MeetingMemberNetStatusUpdate";
inline constexpr char kChangeVideoDevice[] = "ChangeVideoDevice";
inline constexpr char kRingToneDetected[] = "RingToneDetected";
inline constexpr char kWhistlingNoise[] = "WhistlingNoise";
inline constexpr char kStopShareAlready[] = "STOP_SHARE_ALREADY";
inline constexpr char kStopShareRobAlready[] = "STOP_SHARE_ROB_ALREADY";
inline constexpr char kSelfWeakCloseVideo[] = "SELF_WEAK_CLOSE_VIDEO";

// Posted by the common views: settings, notes, the full-screen bar and the
// share notice (the multi-projection bar posts STOP_SHARE_INTERNAL too).
inline constexpr char kBeautyChange[] = "BeautyChange";
inline constexpr char kFullScreenShowAndHiddenPressed[] = "FullScreenShowAndHiddenPressed";
inline constexpr char kStopShareInternal[] = "STOP_SHARE_INTERNAL";
inline constexpr char kStartMeetingNoteBySelf[] = "StartMeetingNoteBySelf";
inline constexpr char kStopMeetingNote[] = "StopMeetingNote";
inline constexpr char kStopMeetingNoteAtion[] = "StopMeetingNoteAtion";
inline constexpr char kMeetingNoteTranslateOpen[] = "MeetingNoteTranslateOpen";

// Posted by the member pane (and the multi-projection search).
inline constexpr char kStartSearch[] = "StartSearch";
inline constexpr char kEndSearch[] = "EndSearch";
inline constexpr char kLockMember[] = "lockMember";
inline constexpr char kMuteAllByMeetingPrivilegePanel[] = "MuteAllByMeetingPrivilegePanel";

// Posted by the meeting window: its frame, its layout, its hub and big view.
inline constexpr char kWindowDidChangeMove[] = "windowDidChangeMove";
inline constexpr char kWindowDidChangeScreen[] = "windowDidChangeScreen";
inline constexpr char kWindowDidMiniaturize[] = "windowDidMiniaturize";
inline constexpr char kWindowDidDeMiniaturize[] = "windowDidDeMiniaturize";
inline constexpr char kHubAndRightViewsShow[] = "hubAndRightViewsShow";
inline constexpr char kHubAndRightViewsHidden[] = "hubAndRightViewsHidden";
inline constexpr char kViewDidEnterScreenMode[] = "viewDidEnterScreenMode";
inline constexpr char kLockClickMember[] = "LockClickMember";
inline constexpr char kUnlockMember[] = "UnlockMember";
inline constexpr char kShowRatePage[] = "ShowRatePage";
inline constexpr char kShowWebChatView[] = "ShowWebChatView";
inline constexpr char kShowCaptionView[] = "ShowCaptionView";

// Posted by the multi-projection's hub and invitation.
inline constexpr char kDesktopSharing[] = "DesktopSharing";
inline constexpr char kMultiProjectorViewerChange[] = "MultiProjectorViewerChange";
inline constexpr char kQMMultiProjectorInviteSuccess[] = "QMMultiProjectorInviteSuccess";

// Posted by the host (SystemWillSleep also by the display-power listener).
inline constexpr char kStopShareFromJS[] = "StopShareFromJS";
inline constexpr char kSystemWillSleep[] = "SystemWillSleep";

// Observed by the library, posted from outside it.
inline constexpr char kQueryProjectorStatus[] = "QueryProjectorStatus";
inline constexpr char kWindowDidBecomeKey[] = "windowDidBecomeKey";
inline constexpr char kLiveLayoutPiPMode[] = "liveLayoutPiPMode";
inline constexpr char kLiveLayoutCellMode[] = "liveLayoutCellMode";
inline constexpr char kHangupMemberFromSmallView[] = "hangupMemberFromSmallView";

}  // namespace qmnotify

#endif  // QMSDK_QMNOTIFICATIONNAMES_H
