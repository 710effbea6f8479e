// Listen nodes on loopback and the nodes in use, for the node tests and the
// libraries above (target nex_testsupport).
#ifndef NEX_TESTS_NODE_NODE_LISTEN_H
#define NEX_TESTS_NODE_NODE_LISTEN_H

#include <arpa/inet.h>
#include <netinet/in.h>

#include <vector>

#include "nex/nex.h"
#include "nimbotest/eventually.h"
#include "nimbotest/loopback.h"

namespace nodetest {

// A listen node on 127.0.0.1 with a free port; the port, 0 on failure.
inline u16 ListenLoopback(NexNodeAcceptCB cb = nullptr) {
  const int fd = NexCreateTcpNodeV4(htonl(INADDR_LOOPBACK), 0, TRUE, cb);
  return fd < 0 ? 0 : nimbotest::BoundPort(fd);
}

inline std::vector<u32> NodesInUse() {
  std::vector<u32> v;
  for (u32 n = 1; n <= NexNodeMaxGet(); n++)
    if (NexNodeIsUsed(n)) v.push_back(n);
  return v;
}

// The first node in use that is not in before (the newest accepted
// connection's), 0 when none came within the time.
inline u32 WaitNewNode(const std::vector<u32>& before, int timeoutMs = 5000) {
  u32 found = 0;
  nimbotest::Eventually(
      [&] {
        for (u32 n : NodesInUse()) {
          bool old = false;
          for (u32 b : before) old = old || b == n;
          if (!old) {
            found = n;
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  return found;
}

}  // namespace nodetest

#endif  // NEX_TESTS_NODE_NODE_LISTEN_H
