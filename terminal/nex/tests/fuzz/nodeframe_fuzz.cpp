// Bytes a peer sends to a listen node: message frames (the 39-byte header,
// body and alias) or, on a node accepted as raw, raw frames. The first byte
// picks the listener; the rest goes out on a fresh connection, which is then
// closed, and the run waits until the platform has freed the node again.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "nex/nex.h"
#include "nexlog/nexlog_internal.h"
#include "nimbotest/loopback.h"

namespace {

int AcceptAsRaw(u32, u16* app, u32, u16) {
  *app = 4000;
  return 1;
}

u32 NodesInUse() {
  u32 n = 0;
  for (u32 i = 1; i <= NexNodeMaxGet(); i++) n += NexNodeIsUsed(i) ? 1 : 0;
  return n;
}

struct Platform {
  u16 port[2] = {0, 0};
  Platform() {
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    p.dwMaxNodes = 8;
    if (!NexInitEx(&p)) abort();
    NexNodeRawFrameMaxSet(64 * 1024);
    for (int i = 0; i < 2; i++) {
      const int fd = NexCreateTcpNodeV4(htonl(INADDR_LOOPBACK), 0, TRUE, i ? &AcceptAsRaw : nullptr);
      if (fd < 0) abort();
      port[i] = nimbotest::BoundPort(fd);
    }
  }
};

Platform* g_platform = nullptr;

}  // namespace

// The platform starts before the first input, so that what its start queues
// is not counted against an input by the leak check.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_platform = new Platform;
  NexLogDrain(5000);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Platform* platform = g_platform;
  if (size < 1) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(platform->port[data[0] & 1]);
  // Every input is a connection the node closes first, so each leaves a
  // closed pair waiting on the node's side: thousands of inputs a second use
  // up the local ports for a while, and a loaded machine may refuse or
  // interrupt a connect now and then. Try again, 60000 times at most (a
  // listener that is gone fails the run then).
  int fd = -1;
  int err = 0;
  for (int tries = 0; fd < 0 && tries < 60000; tries++) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) abort();
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) break;
    err = errno;
    close(fd);
    fd = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (fd < 0) {
    fprintf(stderr, "no connection to the listen node: %s\n", strerror(err));
    abort();
  }
  size_t off = 1;
  while (off < size) {
    const ssize_t n = send(fd, data + off, size - off, MSG_NOSIGNAL);
    if (n <= 0) break;  // the node dropped us: a frame over the limit or a bad header
    off += static_cast<size_t>(n);
  }
  shutdown(fd, SHUT_WR);
  // The platform frees the node once it has read the end of the stream.
  char sink[256];
  while (recv(fd, sink, sizeof(sink), 0) > 0) {
  }
  close(fd);
  for (int i = 0; i < 5000 && NodesInUse() != 0; i++)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  if (NodesInUse() != 0) abort();  // a node leaked
  // Log lines of this input are queued as block addresses in a pipe, which the
  // leak checker cannot see: let the log task take them first.
  NexLogDrain(5000);
  return 0;
}
