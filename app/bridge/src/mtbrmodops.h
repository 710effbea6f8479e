// The operations of the terminal API modules linked into the bridge.
#ifndef BRIDGE_SRC_MTBRMODOPS_H
#define BRIDGE_SRC_MTBRMODOPS_H

// Fills the table's empty entries with the meeting- and contact-management
// modules' create and is-created functions and the entry points they build;
// entries already installed stay.
void MtBrInstallModuleOps();

struct TMtBridgeOps;
// The same for the diagnosis module, the call records, the organisation
// directory and the meeting module's templates and conferences.
void MtBrFillModuleOps(TMtBridgeOps& t);

#endif  // BRIDGE_SRC_MTBRMODOPS_H
