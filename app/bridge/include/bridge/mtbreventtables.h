// The event tables of the bridge's controllers: one row per event id, in
// each controller's registration order. Constant data; read from any thread.
#ifndef BRIDGE_MTBREVENTTABLES_H
#define BRIDGE_MTBREVENTTABLES_H

#include "bridge/mtapimsghandler.h"

const TMtBrEventTable& MtBrLoginEvents();
const TMtBrEventTable& MtBrContactEvents();
const TMtBrEventTable& MtBrOrganizationEvents();
const TMtBrEventTable& MtBrCameraEvents();
const TMtBrEventTable& MtBrCallInfoEvents();
const TMtBrEventTable& MtBrAudioEvents();
const TMtBrEventTable& MtBrServiceEvents();
const TMtBrEventTable& MtBrConfEvents();
const TMtBrEventTable& MtBrMeetingEvents();
const TMtBrEventTable& MtBrConfigEvents();
// Callbacks of the configuration table: a key's change id and answer id share one.
u32 MtBrConfigCallbackNum();

#endif  // BRIDGE_MTBREVENTTABLES_H
