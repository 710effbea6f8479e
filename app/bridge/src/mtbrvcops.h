// The operations of the video-conference module linked into the bridge.
#ifndef BRIDGE_SRC_MTBRVCOPS_H
#define BRIDGE_SRC_MTBRVCOPS_H

// Fills the table's empty entries with the video-conference module's create,
// destroy and is-created functions and the conference, camera, monitor,
// audio and video-on-demand entry points it builds; entries already installed stay.
void MtBrInstallVcOps();

#endif  // BRIDGE_SRC_MTBRVCOPS_H
