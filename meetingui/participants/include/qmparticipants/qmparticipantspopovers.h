// Registers the member pane's popover contents with the popover manager:
// the member control, the host-change tips, the host control and the call
// staff. Any number of calls register once.
//
// REQUIRES: the main thread.
#ifndef QMPARTICIPANTS_QMPARTICIPANTSPOPOVERS_H
#define QMPARTICIPANTS_QMPARTICIPANTSPOPOVERS_H

void QMRegisterParticipantsPopovers();

#endif  // QMPARTICIPANTS_QMPARTICIPANTSPOPOVERS_H
