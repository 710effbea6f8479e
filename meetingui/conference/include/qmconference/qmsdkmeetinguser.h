// The member record the library hands its host (a public header), with the
// participant it is made from.
#ifndef QMCONFERENCE_QMSDKMEETINGUSER_H
#define QMCONFERENCE_QMSDKMEETINGUSER_H

#include "QenMeetingUISDK/QMSDKMeetingUser.h"
#include "qmsdk/qmparticipant.h"

#endif  // QMCONFERENCE_QMSDKMEETINGUSER_H
