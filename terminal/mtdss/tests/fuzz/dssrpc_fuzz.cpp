// The store's own methods behind the bounded server: the input is everything
// one client sends, so "SetData", "GetData" and "DelData" see the keys,
// values, capacities and wrong types a peer may give. The store starts empty
// for each input that left a key behind.
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "dssinner.h"
#include "dssstore.h"
#include "mtxmlrpc/mtrpcserver.h"
#include "rpc_feed.h"

namespace {

struct Harness {
  Harness() {
    methods.AddTo(&server);
    server.EnableIntrospection();
  }
  CMtRpcServer server{"FuzzDss"};
  CDssRpcMethods methods;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* h = new Harness();
  {
    std::lock_guard<std::mutex> g(DssStoreLock());
    if (DssStorePtr() == nullptr) DssStorePtr() = new CDssStore();
  }
  rpctest::FeedConnection(h->server, data, size);
  std::lock_guard<std::mutex> g(DssStoreLock());
  if (DssStorePtr()->KeyCount() > 0) {
    delete DssStorePtr();
    DssStorePtr() = nullptr;
  }
  return 0;
}
