// The export marks of the library's own code: those of the public headers.
#ifndef QMSDK_QMEXPORT_H
#define QMSDK_QMEXPORT_H

#include "QenMeetingUISDK/QMSDKExport.h"

#endif  // QMSDK_QMEXPORT_H
