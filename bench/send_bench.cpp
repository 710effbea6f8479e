// Round trip of a synchronous send (NexSend) to an app that answers with a
// copy of the content: within this node, and across a loopback node (the
// process connects to itself, so both legs cross TCP).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <vector>

#include "bench_util.h"

namespace {

constexpr u16 kEchoApp = 202;
constexpr u16 kEvEcho = 1100;
constexpr size_t kMaxPayload = 4096;

class EchoIns : public CInstance {
 public:
  void InstanceEntry(CMessage* m) override {
    if (m->event == kEvEcho) SetSyncAck(m->content, m->length);
  }
};
using EchoApp = zTemplate<EchoIns, 1>;

// Lives until the platform quits; the object stays allocated to the end.
EchoApp* g_echoApp = nullptr;

bool EchoReady() {
  static const bool ready = [] {
    g_echoApp = new EchoApp();
    return g_echoApp->CreateApp("BenchEcho", kEchoApp, 100, 64, 0) == 0;
  }();
  return ready;
}

// The node of a connection from this process to its own loopback listener; 0 on failure.
u32 LoopbackNode() {
  static const u32 node = [] {
    int listen = NexCreateTcpNodeV4(htonl(INADDR_LOOPBACK), 0, TRUE, nullptr);
    if (listen < 0) return 0u;
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    if (getsockname(listen, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0u;
    return NexConnectTcpNode(htonl(INADDR_LOOPBACK), ntohs(sa.sin_port), 0, 3, 2000, nullptr, 0);
  }();
  return node;
}

void BM_NexSendRoundTrip(benchmark::State& state) {
  const u16 size = static_cast<u16>(state.range(0));
  const bool acrossNode = state.range(1) != 0;
  if (!EchoReady()) {
    state.SkipWithError("echo app not created");
    return;
  }
  const u32 node = acrossNode ? LoopbackNode() : 0;
  if (acrossNode && node == 0) {
    state.SkipWithError("loopback node not connected");
    return;
  }
  std::vector<u8> out(kMaxPayload, 0x5A);
  std::vector<u8> ack(kMaxPayload);
  std::vector<double> us;
  for (auto _ : state) {
    u16 ackLen = 0;
    const double t0 = bench::MonoNs();
    u32 rc = NexSend(MAKEIID(kEchoApp, 1), kEvEcho, out.data(), size, node, 0, 0, ack.data(),
                     static_cast<u16>(ack.size()), &ackLen, 2000);
    us.push_back((bench::MonoNs() - t0) / 1000.0);
    if (rc != 0 || ackLen != size) {
      state.SkipWithError("send failed");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["p50_us"] = bench::Percentile(&us, 50);
  state.counters["p99_us"] = bench::Percentile(&us, 99);
}

BENCHMARK(BM_NexSendRoundTrip)
    ->ArgNames({"bytes", "node"})
    ->Args({64, 0})
    ->Args({4096, 0})
    ->Args({64, 1})
    ->Args({4096, 1})
    ->UseRealTime()
    ->MinTime(0.3)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

NIMBO_BENCH_MAIN()
