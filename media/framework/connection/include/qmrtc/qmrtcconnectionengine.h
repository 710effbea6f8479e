// The program's media engine: the media framework's classes over the media
// connection layer (namespace QMRTCMediaSdk, media/connection), its
// provider, streams, device list and TLS websocket. The meeting library
// installs it when it loads; a test program that needs real media or a real
// websocket installs it itself.
#ifndef QMRTC_QMRTCCONNECTIONENGINE_H
#define QMRTC_QMRTCCONNECTIONENGINE_H

#include <memory>

#include "qmrtc/qmrtcmediaengine.h"

namespace qmrtc {

// A new engine over the connection layer (the layer's own objects are
// shared by all of them).
std::shared_ptr<QMRTCMediaEngine> makeConnectionEngine();

// Installs the connection engine unless it is installed already; any
// thread.
void installConnectionEngine();

}  // namespace qmrtc

#endif  // QMRTC_QMRTCCONNECTIONENGINE_H
