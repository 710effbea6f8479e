// The tables of the two configuration objects, for their tests.
#ifndef QMWINDOW_SRC_QMCONFIGTABLES_H
#define QMWINDOW_SRC_QMCONFIGTABLES_H

#include "qmconfigreader.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"

QMConfigTable<QMSDKMeetingConfigFields> QMSDKMeetingConfigTable();
QMConfigTable<QMUISDKGuiConfigFields> QMUISDKGuiConfigTable();

#endif  // QMWINDOW_SRC_QMCONFIGTABLES_H
