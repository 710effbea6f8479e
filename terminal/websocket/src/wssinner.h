// Private pieces shared by the wrapper's sources.
#ifndef WEBSOCKET_SRC_WSSINNER_H
#define WEBSOCKET_SRC_WSSINNER_H

#include <libwebsockets.h>

#include <cstddef>

#include "websocket/wsswrapper.h"

#define WSS_WRAPPER_VERSION "wsswrapper-1.0"

namespace wssinner {

// The library callback of "nex-protocol": finds the context and its factory.
int ProtocolCallback(lws* pWsi, enum lws_callback_reasons eReason, void* pUser, void* pIn,
                     size_t nLen);

// A server connection's per-connection memory: the object's address (null
// until built) and room for the object.
struct TSlot {
  CWSSConn* pcConn;
};
constexpr size_t kSlotHeader = 16;
inline size_t SlotSize(const CWSSConn::TFactory& t) { return kSlotHeader + t.m_nSize; }

// The connection object of pWsi; null for a server connection not built yet.
CWSSConn* ConnOf(CWSSContext* pcContext, lws* pWsi, void* pUser);

void RegCommandOnce();

}  // namespace wssinner

#endif  // WEBSOCKET_SRC_WSSINNER_H
