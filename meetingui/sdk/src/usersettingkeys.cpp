// The key table of the user settings: key, type, what an absent key reads
// as, and whether that default is stored when first read.
#include "qmsdk/userpersistentdata.h"

namespace {

using S = QMSetting;
using T = QMSettingType;
using D = QMSettingDefault;

constexpr QMSettingRow kRows[] = {
    {S::kWorkId, "KEY_WORK_ID", T::kSecureText, D::kEmptyText, false},
    {S::kAccessToken, "KEY_ACCESS_TOKEN", T::kSecret, D::kNothing, false},
    {S::kSysUmid, "KEY_SYS_UMID", T::kText, D::kNothing, false},
    {S::kUserEmpType, "KEY_USER_EMPTYPE", T::kText, D::kNothing, false},
    {S::kPipeName, "KEY_PIPE_NAME", T::kText, D::kNothing, false},
    {S::kVornikTrack, "KEY_VORNIK_TRACK_ID", T::kText, D::kNothing, false},
    {S::kMeetingNoteUrl, "KEY_MEETING_NOTE_URL", T::kText, D::kNothing, false},
    {S::kQenNames, "KEY_QENMEETING_EXTERNAL_NICKNAME", T::kText, D::kNothing, false},
    {S::kDeviceVideoInput, "KEY_DEV_VIDEOINPUT", T::kText, D::kNothing, false},
    {S::kDeviceAudioOutput, "KEY_DEV_AUDIOOUTPUT", T::kText, D::kNothing, false},
    {S::kDeviceAudioInput, "KEY_DEV_AUDIOINPUT", T::kText, D::kNothing, false},
    {S::kEnableAecDump, "KEY_ENABLE_AEC_DUMP", T::kBool, D::kNo, false},
    {S::kEnableBeautyFlag, "KEY_ENABLE_BEAUTY_FLAG_1", T::kBool, D::kStaffFlag, true},
    {S::kEnterAudioEnable, "KEY_ENTER_AUDIO_ENABLE", T::kBool, D::kNo, true},
    {S::kEnterVideoEnable, "KEY_ENTER_VIDEO_ENABLE", T::kBool, D::kNo, true},
    {S::kNewVersionTips, "KEY_NEW_VERSION_TIPS", T::kMarker, D::kNo, false},
    {S::kNewMeetingNoteTips, "KEY_NEW_MEETING_NOTE_TIPS", T::kMarker, D::kNo, false},
    {S::kSupportVideoBeauty, "KEY_SUPPORT_VIDEO_BEAUTY", T::kMarker, D::kNo, false},
    {S::kMissedCall, "KEY_MISSED_CALL", T::kInteger, D::kZero, false},
    {S::kUnreadMessage, "KEY_UNREAD_MESSAGE", T::kInteger, D::kZero, false},
    {S::kClientMeetingInfoList, "KEY_CLIENT_MEETING_INO_LIST", T::kRecords, D::kNothing, false},
};

// Rows stand in the order of QMSetting, so a setting is its own index.
constexpr bool inOrder() {
  for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i)
    if (static_cast<size_t>(kRows[i].setting) != i) return false;
  return true;
}
static_assert(inOrder(), "the key table follows QMSetting");

}  // namespace

const QMSettingRow* QMSettingRows(size_t* count) {
  *count = sizeof kRows / sizeof kRows[0];
  return kRows;
}

const QMSettingRow& QMSettingRowOf(QMSetting setting) {
  return kRows[static_cast<size_t>(setting)];
}
