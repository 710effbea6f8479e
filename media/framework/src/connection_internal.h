// What the media connection's own tests reach: the receiver of the inner
// connection's events, so every row of the event table can be raised.
#ifndef QMRTC_SRC_CONNECTION_INTERNAL_H
#define QMRTC_SRC_CONNECTION_INTERNAL_H

#include "qmrtc/qmrtcmediaconnection.h"
#include "rtcmedia/media_connection.h"

namespace qmrtc {

struct QMRTCMediaConnectionAccess {
  static QMRTCMediaSdk::QMRTCMediaConnectionEventCallback* innerEvents(QMRTCMediaConnection& c);
  static QMRTCMediaSdk::QMRTCMediaConnection* inner(QMRTCMediaConnection& c);
};

}  // namespace qmrtc

#endif  // QMRTC_SRC_CONNECTION_INTERNAL_H
