// The interface options as the library reads them: the texts the meeting
// window shows and whether the host runs the invitation. Read once by the
// entry and shared by reference with the window controller and its views.
//
// Reading rules: a text key gives its value when that is a text, else
// nothing; "inviteMember" gives a number's truth, NO when absent and NO for
// any other value.
//
// Thread safety: every accessor may be called from any thread; setters only
// store the value.
#ifndef QMWINDOW_QMUISDKGUICONFIGINTERNAL_H
#define QMWINDOW_QMUISDKGUICONFIGINTERNAL_H

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "qmsdk/qmconfigfields.h"

struct QMUISDKGuiConfigFields {
  std::optional<std::string> appLogo;
  std::optional<std::string> logoBanner;
  std::optional<std::string> meetingTopic;
  std::optional<std::string> meetingTime;
  std::optional<std::string> meetingCode;
  std::optional<std::string> meetingPassword;
  std::optional<std::string> meetingUrl;
  std::optional<std::string> meetingShareInfo;
  std::optional<std::string> meetingRateUrl;
  bool meetingInviteMember = false;
};

class QMUISDKGuiConfigInternal : public QMConfigFields<QMUISDKGuiConfigFields> {
 public:
  using Fields = QMUISDKGuiConfigFields;

  QMUISDKGuiConfigInternal() = default;
  // The dictionary read by the rules above; null (or any non-dictionary)
  // reads as the empty dictionary.
  explicit QMUISDKGuiConfigInternal(const nlohmann::json& dic);

  // One line naming every field; meetingPassword shows masked, long texts cut.
  std::string description() const;

  std::optional<std::string> appLogo() const { return get(&Fields::appLogo); }
  void setAppLogo(std::optional<std::string> v) { set(&Fields::appLogo, std::move(v)); }
  std::optional<std::string> logoBanner() const { return get(&Fields::logoBanner); }
  void setLogoBanner(std::optional<std::string> v) { set(&Fields::logoBanner, std::move(v)); }
  std::optional<std::string> meetingTopic() const { return get(&Fields::meetingTopic); }
  void setMeetingTopic(std::optional<std::string> v) { set(&Fields::meetingTopic, std::move(v)); }
  std::optional<std::string> meetingTime() const { return get(&Fields::meetingTime); }
  void setMeetingTime(std::optional<std::string> v) { set(&Fields::meetingTime, std::move(v)); }
  std::optional<std::string> meetingCode() const { return get(&Fields::meetingCode); }
  void setMeetingCode(std::optional<std::string> v) { set(&Fields::meetingCode, std::move(v)); }
  std::optional<std::string> meetingPassword() const { return get(&Fields::meetingPassword); }
  void setMeetingPassword(std::optional<std::string> v) {
    set(&Fields::meetingPassword, std::move(v));
  }
  std::optional<std::string> meetingUrl() const { return get(&Fields::meetingUrl); }
  void setMeetingUrl(std::optional<std::string> v) { set(&Fields::meetingUrl, std::move(v)); }
  std::optional<std::string> meetingShareInfo() const { return get(&Fields::meetingShareInfo); }
  void setMeetingShareInfo(std::optional<std::string> v) {
    set(&Fields::meetingShareInfo, std::move(v));
  }
  std::optional<std::string> meetingRateUrl() const { return get(&Fields::meetingRateUrl); }
  void setMeetingRateUrl(std::optional<std::string> v) {
    set(&Fields::meetingRateUrl, std::move(v));
  }
  bool meetingInviteMember() const { return get(&Fields::meetingInviteMember); }
  void setMeetingInviteMember(bool v) { set(&Fields::meetingInviteMember, v); }
};

#endif  // QMWINDOW_QMUISDKGUICONFIGINTERNAL_H
