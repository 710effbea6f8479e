// One connection of the bounded XML-RPC server fed with the input as
// everything its client sends: header reading, limits, the structure pass,
// the library's parse and a method, until the server closes the connection
// or answered all it could. The store's own methods have a target of their
// own (terminal/mtdss).
#include <cstddef>
#include <cstdint>

#include "mtxmlrpc/mtrpcserver.h"
#include "rpc_feed.h"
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
  rpctest::FeedConnection(h->server, data, size);
  return 0;
}
