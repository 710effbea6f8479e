// What the invitation, call-room and information views register with the
// managers below them: the call-room window's maker with the window manager,
// the information and phone-join popovers' with the popover manager.
//
// REQUIRES: the main thread, before the first show (a meeting window calls
// it when it is made; calling it again is harmless).
#ifndef QMPARTICIPANTS_QMPARTICIPANTS_H
#define QMPARTICIPANTS_QMPARTICIPANTS_H

void QMParticipantsRegister();

#endif  // QMPARTICIPANTS_QMPARTICIPANTS_H
