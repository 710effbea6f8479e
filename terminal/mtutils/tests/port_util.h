// Real loopback sockets for the port tests.
#ifndef MTUTILS_TESTS_PORT_UTIL_H
#define MTUTILS_TESTS_PORT_UTIL_H

#include <unistd.h>

#include <cstdint>

#include "nimbotest/loopback.h"

// A socket bound to an address and port (0: the system picks), optionally listening.
using nimbotest::TestSocket;

// A port the system just handed out on every address and that is free again
// (0 on failure).
inline uint16_t FreePort(int type) { return nimbotest::FreePort(type, "0.0.0.0"); }

// True when a TCP connection to the address and port succeeds.
inline bool ConnectTcp(const char* ip, uint16_t port) {
  const int fd = nimbotest::TcpConnect(port, ip);
  if (fd < 0) return false;
  close(fd);
  return true;
}

#endif  // MTUTILS_TESTS_PORT_UTIL_H
