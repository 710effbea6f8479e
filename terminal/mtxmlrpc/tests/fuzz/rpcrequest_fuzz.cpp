// One connection of the bounded XML-RPC server fed with the input as
// everything its client sends: header reading, limits, the structure pass,
// the library's parse and a method, until the server closes the connection
// or answered all it could.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "mtxmlrpc/mtrpcserver.h"
#include "xmlrpcpp/XmlRpcServerMethod.h"
#include "xmlrpcpp/XmlRpcValue.h"

namespace {

class EchoMethod : public XmlRpc::XmlRpcServerMethod {
 public:
  explicit EchoMethod(XmlRpc::XmlRpcServer* s) : XmlRpcServerMethod("SetData", s) {}
  void execute(XmlRpc::XmlRpcValue& params, XmlRpc::XmlRpcValue& result) override {
    result[0] = 0;
    if (params.getType() == XmlRpc::XmlRpcValue::TypeArray && params.size() > 1) result[1] = params[1];
  }
};

struct Harness {
  Harness() : method(&server) { server.EnableIntrospection(); }
  CMtRpcServer server{"FuzzRpc"};
  EchoMethod method;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* h = new Harness();
  // More than a header and a body: the server stops reading there anyway.
  if (size > MTRPC_HEADER_MAX + MTRPC_BODY_MAX + 4096) return 0;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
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
  h->server.AdoptConnection(sv[1]);
  char sink[65536];
  for (int pass = 0; pass < 64 && h->server.Connections() > 0; pass++) {
    h->server.Serve(0.001);
    while (recv(sv[0], sink, sizeof(sink), MSG_DONTWAIT) > 0) {
    }
  }
  // A connection still open waits for bytes that never come.
  h->server.shutdown();
  close(sv[0]);
  return 0;
}
