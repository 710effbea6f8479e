// The public copy of a meeting member that the library hands its host with
// a member status event (onMeetingUserStatusChange) and a right click on the
// member list (onRightMouseDownOnMemberList), and its call state. Made for
// one call; the library keeps no reference once the delegate call returns.
//
// Thread safety: a value; copy it across threads.
#ifndef QENMEETINGUISDK_QMSDKMEETINGUSER_H
#define QENMEETINGUISDK_QMSDKMEETINGUSER_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "QenMeetingUISDK/QMSDKExport.h"

struct QMParticipant;

// The member's call codes: mute 0 open, 1 muted, 2 speaking; online,
// ringing, vmute and hasVideo 1 for yes; extension and cellphone 1
// connected, -1 not; multiScreen 1 receiver, 2 sender. callType is carried
// from a dictionary only.
struct QMSDK_EXPORT QMSDKMeetingUserCallState {
  // Each key as an integer; missing keys, and a missing dictionary, give 0.
  static QMSDKMeetingUserCallState callStateWithDictionary(
      const std::optional<nlohmann::json>& dictionary);
  // online and multiScreen 0, every other code but callType -1.
  void reset();

  int64_t callType = 0;
  int64_t cellphone = 0;
  int64_t extension = 0;
  int64_t hasVideo = 0;
  int64_t mute = 0;
  int64_t online = 0;
  int64_t ringing = 0;
  int64_t vmute = 0;
  int64_t multiScreen = 0;
};

// Texts are absent (nullopt) where the member has none. nameEn and
// deptNameSplitEn are read-only; vorlenUUID, status, displayName and
// displayNamePinYin are set by neither reader.
class QMSDK_EXPORT QMSDKMeetingUser {
 public:
  using Text = std::optional<std::string>;
  using Number = std::optional<int64_t>;

  // name and deptNameSplit as the participant shows them now (the Latin
  // forms in an English interface); jobDesc and userAvatarUrl "".
  explicit QMSDKMeetingUser(const QMParticipant& participant);
  // A member dictionary: texts only when the value is a text, memberType and
  // roomType only when it is a number; userId comes from "empId".
  explicit QMSDKMeetingUser(const nlohmann::json& dictionary);

  const Text& uuid() const { return uuid_; }
  void setUuid(Text v) { uuid_ = std::move(v); }
  const Text& name() const { return name_; }
  void setName(Text v) { name_ = std::move(v); }
  const Text& nameEn() const { return nameEn_; }
  const Text& cellPhone() const { return cellPhone_; }
  void setCellPhone(Text v) { cellPhone_ = std::move(v); }
  const Text& deptName() const { return deptName_; }
  void setDeptName(Text v) { deptName_ = std::move(v); }
  const Text& deptNameEn() const { return deptNameEn_; }
  void setDeptNameEn(Text v) { deptNameEn_ = std::move(v); }
  const Text& deptNameSplit() const { return deptNameSplit_; }
  void setDeptNameSplit(Text v) { deptNameSplit_ = std::move(v); }
  const Text& deptNameEnSplit() const { return deptNameEnSplit_; }
  void setDeptNameEnSplit(Text v) { deptNameEnSplit_ = std::move(v); }
  const Text& deptNameSplitEn() const { return deptNameSplitEn_; }
  const Text& email() const { return email_; }
  void setEmail(Text v) { email_ = std::move(v); }
  const Text& userId() const { return userId_; }
  void setUserId(Text v) { userId_ = std::move(v); }
  const Text& empId() const { return empId_; }
  void setEmpId(Text v) { empId_ = std::move(v); }
  const Text& extensionPhone() const { return extensionPhone_; }
  void setExtensionPhone(Text v) { extensionPhone_ = std::move(v); }
  int64_t memberType() const { return memberType_; }
  void setMemberType(int64_t v) { memberType_ = v; }
  int64_t roomType() const { return roomType_; }
  void setRoomType(int64_t v) { roomType_ = v; }
  const Text& screenCode() const { return screenCode_; }
  void setScreenCode(Text v) { screenCode_ = std::move(v); }
  const Text& roomId() const { return roomId_; }
  void setRoomId(Text v) { roomId_ = std::move(v); }
  const Text& roomName() const { return roomName_; }
  void setRoomName(Text v) { roomName_ = std::move(v); }
  const Text& jobDesc() const { return jobDesc_; }
  void setJobDesc(Text v) { jobDesc_ = std::move(v); }
  const Text& userAvatarUrl() const { return userAvatarUrl_; }
  void setUserAvatarUrl(Text v) { userAvatarUrl_ = std::move(v); }
  const QMSDKMeetingUserCallState& callState() const { return callState_; }
  void setCallState(const QMSDKMeetingUserCallState& v) { callState_ = v; }
  const Number& appointmentId() const { return appointmentId_; }
  void setAppointmentId(Number v) { appointmentId_ = std::move(v); }
  const Number& joinType() const { return joinType_; }
  void setJoinType(Number v) { joinType_ = std::move(v); }
  const Number& memberId() const { return memberId_; }
  void setMemberId(Number v) { memberId_ = std::move(v); }
  const Text& aliasName() const { return aliasName_; }
  void setAliasName(Text v) { aliasName_ = std::move(v); }
  const Text& aliasNamePinYin() const { return aliasNamePinYin_; }
  void setAliasNamePinYin(Text v) { aliasNamePinYin_ = std::move(v); }
  const Text& lastName() const { return lastName_; }
  void setLastName(Text v) { lastName_ = std::move(v); }
  const Text& lastNamePinYin() const { return lastNamePinYin_; }
  void setLastNamePinYin(Text v) { lastNamePinYin_ = std::move(v); }
  const Text& bu() const { return bu_; }
  void setBu(Text v) { bu_ = std::move(v); }
  const Text& building() const { return building_; }
  void setBuilding(Text v) { building_ = std::move(v); }
  const Text& floor() const { return floor_; }
  void setFloor(Text v) { floor_ = std::move(v); }
  const Text& jobName() const { return jobName_; }
  void setJobName(Text v) { jobName_ = std::move(v); }
  const Text& city() const { return city_; }
  void setCity(Text v) { city_ = std::move(v); }
  const Text& country() const { return country_; }
  void setCountry(Text v) { country_ = std::move(v); }
  const Text& vorlenUUID() const { return vorlenUUID_; }
  void setVorlenUUID(Text v) { vorlenUUID_ = std::move(v); }
  const Text& status() const { return status_; }
  void setStatus(Text v) { status_ = std::move(v); }
  const Text& displayName() const { return displayName_; }
  void setDisplayName(Text v) { displayName_ = std::move(v); }
  const Text& displayNamePinYin() const { return displayNamePinYin_; }
  void setDisplayNamePinYin(Text v) { displayNamePinYin_ = std::move(v); }

 private:
  friend struct QMSDKMeetingUserFields;

  Text uuid_;
  Text name_;
  Text nameEn_;
  Text cellPhone_;
  Text deptName_;
  Text deptNameEn_;
  Text deptNameSplit_;
  Text deptNameEnSplit_;
  Text deptNameSplitEn_;
  Text email_;
  Text userId_;
  Text empId_;
  Text extensionPhone_;
  int64_t memberType_ = 0;
  int64_t roomType_ = 0;
  Text screenCode_;
  Text roomId_;
  Text roomName_;
  Text jobDesc_;
  Text userAvatarUrl_;
  QMSDKMeetingUserCallState callState_;
  Number appointmentId_;
  Number joinType_;
  Number memberId_;
  Text aliasName_;
  Text aliasNamePinYin_;
  Text lastName_;
  Text lastNamePinYin_;
  Text bu_;
  Text building_;
  Text floor_;
  Text jobName_;
  Text city_;
  Text country_;
  Text vorlenUUID_;
  Text status_;
  Text displayName_;
  Text displayNamePinYin_;
};

#endif  // QENMEETINGUISDK_QMSDKMEETINGUSER_H
