// The media-switch and port RPC on loopback against its in-process floor.
//
// PairsInProcess / PairsOverRpc: 1000 allocations of one UDP port pair and
// their frees, on the allocator called directly and through the call side's
// server and client (RPC_AllocFreePortPair, RPC_FreeUsedPort). Both read
// the system's port tables on every allocation. "rpc_cost" is the RPC's
// time over the direct calls' (1 = no cost of its own).
//
// InitSingleBind / InitNineTaken: InitRpcServer with its first port free,
// and with the first 9 ports of its steps held by other sockets, so that it
// binds on the tenth attempt (a fixed step of 1 replaces the random one).
// Only the start is timed, not the stop. "bind_cost" is the second's time
// over the first's.
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench_util.h"
#include "mtport/mtport.h"
#include "mtport/mtrpcclient.h"
#include "mtport/mtswitchrpc.h"
#include "nimbotest/loopback.h"
#include "structcfg.pb.h"

namespace {

constexpr int kPairs = 1000;
constexpr u16 kTcpBase = 42000;
constexpr u16 kUdpBase = 44000;

int ReadCfg(mt::TMTPortCfg* ptCfg) {
  ptCfg->set_is_used(false);
  ptCfg->set_tcp_base_port(kTcpBase);
  ptCfg->set_udp_base_port(kUdpBase);
  return 0;
}

u32 StepOfOne(u32) { return 1; }

mt::TMTPortPairAllocReqInfo OnePair() {
  mt::TMTPortPairAllocReqInfo req;
  req.set_is_tcp_port(false);
  req.set_port_pair_num(1);
  req.set_describe("bench");
  return req;
}

// A first port with n + 1 free ports after it; 0 when none was found.
u16 FreeRun(int n) {
  for (int attempt = 0; attempt < 50; attempt++) {
    const u16 first = nimbotest::FreePort(SOCK_STREAM);
    if (first == 0 || first > 65535 - n - 1) continue;
    bool all = true;
    for (int i = 0; i <= n && all; i++)
      all = nimbotest::TestSocket(SOCK_STREAM, "127.0.0.1", static_cast<u16>(first + i), true).ok();
    if (all) return first;
  }
  return 0;
}

void BM_PairsInProcess(benchmark::State& state) {
  mtPortSetBasePort(0, kTcpBase, kUdpBase);
  const mt::TMTPortPairAllocReqInfo req = OnePair();
  for (auto _ : state) {
    for (int i = 0; i < kPairs; i++) {
      mt::TMTPortPairAllocRspInfo rsp;
      if (!mtPortAllocPortPair(&req, &rsp)) {
        state.SkipWithError("the allocator failed");
        return;
      }
      mtPortFreePortPair(&rsp);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
}

void BM_PairsOverRpc(benchmark::State& state) {
  InitRpcServerSetPortCfgReader(&ReadCfg);
  MtRpcServerSetFirstPort(MTRPC_SERVER_FIRST_PORT);
  u16 port = 0;
  if (!InitRpcServer(&port)) {
    state.SkipWithError("the server did not start");
    return;
  }
  InitRpcClient(port);
  const mt::TMTPortPairAllocReqInfo req = OnePair();
  for (auto _ : state) {
    for (int i = 0; i < kPairs; i++) {
      mt::TMTPortPairAllocRspInfo rsp;
      if (RPC_AllocFreePortPair(req, &rsp) != MTRPC_OK || RPC_FreeUsedPort(rsp) != MTRPC_OK) {
        state.SkipWithError("a call failed");
        QuitRpcServer();
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
  QuitRpcServer();
}

// One start after `taken` held ports, timed alone; stopped untimed.
void InitAfterTaken(benchmark::State& state, int taken) {
  InitRpcServerSetPortCfgReader(&ReadCfg);
  MtRpcServerSetPortStep(&StepOfOne);
  const u16 first = FreeRun(taken);
  if (first == 0) {
    state.SkipWithError("no free run of ports");
    return;
  }
  std::vector<std::unique_ptr<nimbotest::TestSocket>> held;
  for (int i = 0; i < taken; i++)
    held.emplace_back(
        new nimbotest::TestSocket(SOCK_STREAM, "127.0.0.1", static_cast<u16>(first + i), true));
  for (auto _ : state) {
    MtRpcServerSetFirstPort(first);
    u16 port = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const BOOL32 ok = InitRpcServer(&port);
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    QuitRpcServer();
    if (!ok || port != first + taken) {
      state.SkipWithError("the server did not bind the expected port");
      break;
    }
  }
  MtRpcServerSetPortStep(nullptr);
}

void BM_InitSingleBind(benchmark::State& state) { InitAfterTaken(state, 0); }
void BM_InitNineTaken(benchmark::State& state) { InitAfterTaken(state, 9); }

// Registration order is run order: references first.
BENCHMARK(BM_PairsInProcess)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairsOverRpc)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitSingleBind)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InitNineTaken)->UseManualTime()->Unit(benchmark::kMicrosecond);

const bool g_ratios = [] {
  bench::AddRatio("BM_PairsOverRpc", "BM_PairsInProcess", "rpc_cost", "real_time");
  bench::AddRatio("BM_InitNineTaken", "BM_InitSingleBind", "bind_cost", "real_time");
  return true;
}();

}  // namespace

NIMBO_BENCH_MAIN()
