/*
 * Fills an image view with a feed's avatar by passing on empId and memberType; without a
 * participant, memberType stays as QMAvatorMember initialises it.
 */
#include "qmconference/qmfeedavatar.h"

QMAvatorMember QMAvatorMemberOfClient(const QMFeedClient& client) {
  QMAvatorMember member;
  member.empId = client.empId();
  if (client.participant != nullptr) member.memberType = client.participant->memberType.value_or(0);
  return member;
}

void loadAvatorImage(uikit::ImageView& view, const QMFeedClient& client) {
  QMAvatorImageUtils::loadAvatorImage(view, QMAvatorMemberOfClient(client));
}
