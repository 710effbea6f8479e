// The meeting library as a host program sees it; the one header a host
// includes. A host opens one QMUISDKMeetingMainWindow per meeting with two
// dictionaries, the interface options (keys QMUISDKGuiConfig*) and the
// meeting credentials (keys QMUISDKMeetingConfig* or QMSDKMeetingConfig*,
// the same texts), and an event delegate, then calls joinMeeting. From then
// on the library reports only through the delegate.
//
// Dictionaries are nlohmann::json objects; null stands for a missing
// dictionary. A key holding a value of the wrong type is read by fixed rules
// (a text key gives nothing, a flag NO, a number 0), never by throwing.
#ifndef QENMEETINGUISDK_QENMEETINGUISDK_H
#define QENMEETINGUISDK_QENMEETINGUISDK_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "QenMeetingUISDK/QMSDKExport.h"
#include "QenMeetingUISDK/QMSDKMeetingUser.h"

namespace uikit {
class Window;
}
class QMUISDKMeetingWindow;
class QMUISDKPreMeetingWindow;
class QMSDKMeetingConfigInternal;
class QMUISDKGuiConfigInternal;

// The library's version: the project version 1 and its framework version text.
QMSDK_EXTERN_C QMSDK_EXPORT const double QenMeetingUISDKVersionNumber;
QMSDK_EXTERN_C QMSDK_EXPORT const unsigned char QenMeetingUISDKVersionString[];
// The version the conference service reports to the meeting servers.
inline constexpr const char* QMSDKVersion = "1.1.0";

// Keys of the interface options.
inline constexpr const char* QMUISDKGuiConfigAppLogo = "appLogo";
inline constexpr const char* QMUISDKGuiConfigLogoBanner = "logoBanner";
inline constexpr const char* QMUISDKGuiConfigMeetingTopic = "meetingTopic";
inline constexpr const char* QMUISDKGuiConfigMeetingPassword = "meetingPassword";
inline constexpr const char* QMUISDKGuiConfigMeetingTime = "meetingTime";
inline constexpr const char* QMUISDKGuiConfigMeetingCode = "meetingCode";
inline constexpr const char* QMUISDKGuiConfigMeetingUrl = "meetingUrl";
inline constexpr const char* QMUISDKGuiConfigMeetingShareInfo = "meetingShareInfo";
inline constexpr const char* QMUISDKGuiConfigMeetingRateUrl = "meetingRateUrl";
inline constexpr const char* QMUISDKGuiConfigInviteMember = "inviteMember";

// Keys of the meeting credentials and media options.
inline constexpr const char* QMUISDKMeetingConfigClientAppId = "clientAppId";
// A text holding a JSON object.
inline constexpr const char* QMUISDKMeetingConfigLgxInfo = "lgxInfo";
inline constexpr const char* QMUISDKMeetingConfigMeetingUUID = "meetingUUID";
inline constexpr const char* QMUISDKMeetingConfigMemberUUID = "memberUUID";
inline constexpr const char* QMUISDKMeetingConfigMeetingToken = "meetingToken";
inline constexpr const char* QMUISDKMeetingConfigMeetingDomain = "meetingDomain";
inline constexpr const char* QMUISDKMeetingConfigMuteAudio = "muteAudio";
inline constexpr const char* QMUISDKMeetingConfigSpeakerEnabled = "speakerEnabled";
inline constexpr const char* QMUISDKMeetingConfigMuteVideo = "muteVideo";
inline constexpr const char* QMUISDKMeetingConfigAudioOnly = "audioOnly";
inline constexpr const char* QMUISDKMeetingConfigAllowNoMic = "allowNoMic";
inline constexpr const char* QMUISDKMeetingConfigUserId = "userId";
inline constexpr const char* QMUISDKMeetingConfigUserName = "userName";
inline constexpr const char* QMUISDKMeetingConfigBeautyEnabled = "beautyEnabled";
inline constexpr const char* QMUISDKMeetingConfigShowBackgroundBlurModule =
    "showBackgroundBlurModule";
inline constexpr const char* QMUISDKMeetingConfigBackgroundBlurEnabled = "backgroundBlurEnabled";
// -1 no background effect, 0 blur, 1 to 6 one of the built-in pictures.
inline constexpr const char* QMUISDKMeetingConfigBackgroundBlurType = "backgroundBlurType";
inline constexpr const char* QMUISDKMeetingConfigMainSpeakingDetectEnabled =
    "mainSpeakingDetectEnabled";
inline constexpr const char* QMUISDKMeetingConfigUsingSDKChatModule = "usingSDKChatModule";
// The host's interface language ("zh-Hans" or "en"; "zh..." and "en..."
// count as these): the meeting window, its alerts and settings speak it.
// Missing: the system's language.
inline constexpr const char* QMUISDKMeetingConfigLanguage = "language";

// The same keys under their second name, and two that only this family has.
inline constexpr const char* QMSDKMeetingConfigClientAppId = QMUISDKMeetingConfigClientAppId;
inline constexpr const char* QMSDKMeetingConfigLgxInfo = QMUISDKMeetingConfigLgxInfo;
inline constexpr const char* QMSDKMeetingConfigMeetingUUID = QMUISDKMeetingConfigMeetingUUID;
inline constexpr const char* QMSDKMeetingConfigMemberUUID = QMUISDKMeetingConfigMemberUUID;
inline constexpr const char* QMSDKMeetingConfigMeetingToken = QMUISDKMeetingConfigMeetingToken;
inline constexpr const char* QMSDKMeetingConfigMeetingDomain = QMUISDKMeetingConfigMeetingDomain;
inline constexpr const char* QMSDKMeetingConfigMuteAudio = QMUISDKMeetingConfigMuteAudio;
inline constexpr const char* QMSDKMeetingConfigSpeakerEnabled = QMUISDKMeetingConfigSpeakerEnabled;
inline constexpr const char* QMSDKMeetingConfigMuteVideo = QMUISDKMeetingConfigMuteVideo;
inline constexpr const char* QMSDKMeetingConfigAudioOnly = QMUISDKMeetingConfigAudioOnly;
inline constexpr const char* QMSDKMeetingConfigAllowNoMic = QMUISDKMeetingConfigAllowNoMic;
inline constexpr const char* QMSDKMeetingConfigUserId = QMUISDKMeetingConfigUserId;
inline constexpr const char* QMSDKMeetingConfigUserName = QMUISDKMeetingConfigUserName;
inline constexpr const char* QMSDKMeetingConfigBeautyEnabled = QMUISDKMeetingConfigBeautyEnabled;
inline constexpr const char* QMSDKMeetingConfigShowBackgroundBlurModule =
    QMUISDKMeetingConfigShowBackgroundBlurModule;
inline constexpr const char* QMSDKMeetingConfigBackgroundBlurEnabled =
    QMUISDKMeetingConfigBackgroundBlurEnabled;
inline constexpr const char* QMSDKMeetingConfigBackgroundBlurType =
    QMUISDKMeetingConfigBackgroundBlurType;
inline constexpr const char* QMSDKMeetingConfigMainSpeakingDetectEnabled =
    QMUISDKMeetingConfigMainSpeakingDetectEnabled;
inline constexpr const char* QMSDKMeetingConfigUsingSDKChatModule =
    QMUISDKMeetingConfigUsingSDKChatModule;
inline constexpr const char* QMSDKMeetingConfigLanguage = QMUISDKMeetingConfigLanguage;
// YES for a user of the meeting service's own organisation.
inline constexpr const char* QMSDKMeetingConfigQenInternal = "qenInternal";
// Accepted and never read.
inline constexpr const char* QMSDKMeetingWebRTCLogEnabled = "webRTCLogEnabled";

// The optional methods of QMUISDKMeetingEventDelegate, as respondsToSelector
// names them.
enum class QMUISDKMeetingEventSelector {
  kOnMeetingUserStatusChange,
  kOnInMeetingButtonClicked,
  kOnInviteClicked,
  kOnChatButtonClicked,
  kOnRightMouseDownOnMemberList,
  kOnBackgroundBlurSelected,
};

// What the library tells the host. The three pure methods are always
// called; an optional one only when respondsToSelector answers YES for it,
// so a host overrides an optional method together with its answer there.
// The library holds the delegate by shared ownership for as long as any of
// its objects reports to it, and never waits for it.
//
// Threads: calls arrive on several threads (given per method); a host that
// updates its windows from them hops to its main queue itself.
//
// Public error codes of onError: 0 invalid credentials (from joinMeeting) or
// a refused meeting token; 1 meeting information or meeting server out of
// reach; 2 microphone or camera permission refused; 3 no speaker, microphone
// or camera; 4 media signalling registration or reconnection failed; 5
// meeting room full; 6 entering timed out; 7 network lost before entering;
// 8 ICE failed while the media connection was rebuilt.
// Public finish codes of onMeetingFinish: 0 the user left; 1 the user was
// removed; 2 the user ended the meeting for everyone; 3 the same user joined
// from another client; 4 the rating page completed; 5 the computer is going
// to sleep (reason "nil", a text).
// Events of onMeetingUserStatusChange: 0 online, 1 offline, 2 microphone
// muted, 3 unmuted, 4 camera off, 5 on, 6 started speaking, 7 stopped, 8
// took the floor.
class QMSDK_EXPORT QMUISDKMeetingEventDelegate {
 public:
  virtual ~QMUISDKMeetingEventDelegate();

  // The media connection joined; on the media framework's event thread.
  virtual void onMeetingJoined() = 0;
  // The meeting ended; on the thread of the event, after the window's
  // closing has started.
  virtual void onMeetingFinish(int64_t code, const std::optional<std::string>& reason) = 0;
  // A failure; for invalid credentials on the caller of joinMeeting,
  // otherwise on the thread of the event, before the window closes.
  virtual void onError(int64_t code, const std::optional<std::string>& reason) = 0;

  // YES when the host answers the optional method; NO unless overridden.
  virtual bool respondsToSelector(QMUISDKMeetingEventSelector selector) const;

  // A member's status changed; on the signalling message thread.
  virtual void onMeetingUserStatusChange(const std::shared_ptr<QMSDKMeetingUser>& /*user*/,
                                         int64_t /*event*/) {}
  // A control of the meeting window was pressed (its action id); on the
  // library's I/O queue ("hub-meetingNote-button" on the main thread).
  virtual void onInMeetingButtonClicked(const std::string& /*actionId*/) {}
  // The host is to invite people itself; on the main thread.
  virtual void onInviteClicked() {}
  // The host runs the chat (usingSDKChatModule NO); on the main thread.
  virtual void onChatButtonClicked() {}
  // A right click on a member of the member list; on the library's I/O queue.
  virtual void onRightMouseDownOnMemberList(const std::shared_ptr<QMSDKMeetingUser>& /*user*/) {}
  // The background effect chosen (as backgroundBlurType); on the main thread.
  virtual void onBackgroundBlurSelected(int64_t /*type*/) {}
};

// The entry of one meeting. A plain object, not a window. The host calls it
// from its main thread, where the meeting window is made; it is not safe to
// call from two threads at once.
class QMSDK_EXPORT QMUISDKMeetingMainWindow {
 public:
  // Reads both dictionaries (null: every default), copies the interface
  // options' meetingCode into the meeting configuration, takes the
  // configuration's language as the library's and keeps the delegate.
  // Never fails.
  QMUISDKMeetingMainWindow(const nlohmann::json& uiConfig, const nlohmann::json& meetingConfig,
                           std::shared_ptr<QMUISDKMeetingEventDelegate> delegate);
  // Releases the meeting window controller first.
  ~QMUISDKMeetingMainWindow();
  QMUISDKMeetingMainWindow(const QMUISDKMeetingMainWindow&) = delete;
  QMUISDKMeetingMainWindow& operator=(const QMUISDKMeetingMainWindow&) = delete;

  // Checks the credentials in this order, the first failing one winning:
  // meetingUUID, then userId or memberUUID (one is enough), then
  // meetingToken; a missing or empty one is reported at once, on this
  // thread, as onError 0 with "非法参数: 会议ID为空", "非法参数：用户ID为空" or
  // "非法参数：会议Token为空", and nothing is opened. Otherwise opens the
  // meeting.
  void joinMeeting();

  // The meeting window; null before a meeting is opened.
  uikit::Window* getMeetingMainWindow() const;

  std::shared_ptr<QMUISDKMeetingWindow> meetingWindow() const;
  void setMeetingWindow(std::shared_ptr<QMUISDKMeetingWindow> meetingWindow);
  // A slot the library neither fills nor reads.
  std::shared_ptr<QMUISDKPreMeetingWindow> preMeetingWindow() const;
  void setPreMeetingWindow(std::shared_ptr<QMUISDKPreMeetingWindow> preMeetingWindow);
  std::shared_ptr<QMUISDKMeetingEventDelegate> delegate() const;
  void setDelegate(std::shared_ptr<QMUISDKMeetingEventDelegate> delegate);

 private:
  friend class QMUISDKMeetingMainWindowInternal;

  std::shared_ptr<QMSDKMeetingConfigInternal> meetingConfig_;
  std::shared_ptr<QMUISDKGuiConfigInternal> guiConfig_;
  std::shared_ptr<QMUISDKMeetingWindow> meetingWindow_;
  std::shared_ptr<QMUISDKPreMeetingWindow> preMeetingWindow_;
  std::shared_ptr<QMUISDKMeetingEventDelegate> delegate_;
};

// The library's notifications as a host posts and hears them: by name, with
// no object and no user information. A host posts "StopShareFromJS" (end a
// multi-projection) and "SystemWillSleep"; it observes
// "QMHostUtilsCloseAppNotify", which the library posts on the main thread
// when a multi-projection has ended.
//
// Thread safety: any thread. A handler runs on the posting thread; once
// removeObserver returns, the owner's handlers are not running and are never
// called again.
class QMSDK_EXPORT QMUISDKNotificationCenter {
 public:
  // Runs the handlers observing name; returns how many ran.
  static size_t post(const std::string& name);
  // One handler per owner and name: adding again replaces it. False (and a
  // log line) for a null owner, an empty name or an empty handler.
  static bool addObserver(const void* owner, const std::string& name, std::function<void()> handler);
  // Every handler of owner.
  static void removeObserver(const void* owner);

  QMUISDKNotificationCenter() = delete;
};

#endif  // QENMEETINGUISDK_QENMEETINGUISDK_H
