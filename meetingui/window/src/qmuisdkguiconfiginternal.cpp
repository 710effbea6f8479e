#include "qmwindow/qmuisdkguiconfiginternal.h"

#include <iterator>

#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "qmconfigreader.h"
#include "qmconfigtables.h"

namespace {

using G = QMUISDKGuiConfigFields;
using GK = QMConfigKind;

// In the order the dictionary is read.
constexpr QMConfigRow<G> kGuiConfigRows[] = {
    {QMUISDKGuiConfigAppLogo, "appLogo", GK::kString, &G::appLogo},
    {QMUISDKGuiConfigLogoBanner, "logoBanner", GK::kString, &G::logoBanner},
    {QMUISDKGuiConfigMeetingTopic, "meetingTopic", GK::kString, &G::meetingTopic},
    {QMUISDKGuiConfigMeetingTime, "meetingTime", GK::kString, &G::meetingTime},
    {QMUISDKGuiConfigMeetingCode, "meetingCode", GK::kString, &G::meetingCode},
    {QMUISDKGuiConfigMeetingPassword, "meetingPassword", GK::kString, &G::meetingPassword},
    {QMUISDKGuiConfigMeetingUrl, "meetingUrl", GK::kString, &G::meetingUrl},
    {QMUISDKGuiConfigMeetingShareInfo, "meetingShareInfo", GK::kString, &G::meetingShareInfo},
    {QMUISDKGuiConfigMeetingRateUrl, "meetingRateUrl", GK::kString, &G::meetingRateUrl},
    {QMUISDKGuiConfigInviteMember, "meetingInviteMember", GK::kBoolean, &G::meetingInviteMember, 0},
};
static_assert(QMConfigRowsAgree(kGuiConfigRows));

}  // namespace

QMConfigTable<QMUISDKGuiConfigFields> QMUISDKGuiConfigTable() {
  return {kGuiConfigRows, std::size(kGuiConfigRows)};
}

QMUISDKGuiConfigInternal::QMUISDKGuiConfigInternal(const nlohmann::json& dic)
    : QMConfigFields(QMConfigRead(dic, QMUISDKGuiConfigTable(), "QMUISDKGuiConfigInternal")) {}

std::string QMUISDKGuiConfigInternal::description() const {
  return QMConfigDescribe("QMUISDKGuiConfigInternal", snapshot(), QMUISDKGuiConfigTable());
}
