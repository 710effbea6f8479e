// Feeds bytes to one connection of a bounded XML-RPC server, as everything
// its client sends, and serves until the server closes it or has answered
// all it could. The fuzz targets of the servers stand on it.
#ifndef MTXMLRPC_TESTS_RPC_FEED_H
#define MTXMLRPC_TESTS_RPC_FEED_H

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "mtxmlrpc/mtrpcserver.h"

namespace rpctest {

// Inputs longer than a header and a body are skipped: the server stops
// reading there anyway.
inline void FeedConnection(CMtRpcServer& server, const uint8_t* data, size_t size) {
  if (size > MTRPC_HEADER_MAX + MTRPC_BODY_MAX + 4096) return;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
  int buf = 1 << 20;
  setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &buf, sizeof(buf));
  setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &buf, sizeof(buf));
  size_t off = 0;
  while (off < size) {
    const ssize_t n = send(sv[0], data + off, size - off, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
  shutdown(sv[0], SHUT_WR);
  server.AdoptConnection(sv[1]);
  char sink[65536];
  for (int pass = 0; pass < 64 && server.Connections() > 0; pass++) {
    server.Serve(0.001);
    while (recv(sv[0], sink, sizeof(sink), MSG_DONTWAIT) > 0) {
    }
  }
  // A connection still open waits for bytes that never come.
  server.shutdown();
  close(sv[0]);
}

}  // namespace rpctest

#endif  // MTXMLRPC_TESTS_RPC_FEED_H
