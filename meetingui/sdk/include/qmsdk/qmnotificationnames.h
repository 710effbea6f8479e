// The bare texts of the meeting library's notifications, one constant per
// row of qmnotifications.def (kAudioVideoChangeNotification for the row
// AudioVideoChangeNotification), for code that speaks to the notification
// centre by text: a host's side of a test, or a site not yet on the typed
// functions of qmnotifications.h. They stand in a namespace of their own: a
// few match enumerators elsewhere (kUnmuteRequest, kGetAppointmentDetail),
// which would shadow them at global scope.
#ifndef QMSDK_QMNOTIFICATIONNAMES_H
#define QMSDK_QMNOTIFICATIONNAMES_H

namespace qmnotify {

#define QM_NOTIFICATION(tag, text, payload, delivery) inline constexpr char k##tag[] = text;
#include "qmsdk/qmnotifications.def"
#undef QM_NOTIFICATION

}  // namespace qmnotify

#endif  // QMSDK_QMNOTIFICATIONNAMES_H
