#include "bridge/mtbridgeops.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "bridge/mtbridgepost.h"

namespace {

enum EmOp : u32 {
#define MTBR_OP(name, missing, params, args) emOp_##name,
#include "bridge/mtbridgeops.def"
#undef MTBR_OP
  emOpNum
};

std::mutex g_mtxOps;
std::shared_ptr<const TMtBridgeOps> g_ptOps = std::make_shared<const TMtBridgeOps>();
std::atomic<bool> g_abLogged[emOpNum];

std::shared_ptr<const TMtBridgeOps> Ops() {
  std::lock_guard<std::mutex> lock(g_mtxOps);
  return g_ptOps;
}

u32 Missing(EmOp emOp, const char* pchName, u32 dwResult) {
  if (!g_abLogged[emOp].exchange(true)) {
    MtBrConsole("[bridge] %s is not installed, result %u\n", pchName, dwResult);
  }
  return dwResult;
}

}  // namespace

void MtBrSetOps(const TMtBridgeOps* ptOps) {
  auto ptNew = ptOps != nullptr ? std::make_shared<const TMtBridgeOps>(*ptOps)
                                : std::make_shared<const TMtBridgeOps>();
  std::lock_guard<std::mutex> lock(g_mtxOps);
  g_ptOps = std::move(ptNew);
  // A table installed anew (each start installs its own) names what it lacks again.
  for (std::atomic<bool>& bLogged : g_abLogged) bLogged.store(false);
}

TMtBridgeOps MtBrGetOps() { return *Ops(); }

u32 MtBrOpNum() { return emOpNum; }

const char* MtBrOpName(u32 dwIndex) {
  static const char* const s_apchNames[] = {
#define MTBR_OP(name, missing, params, args) #name,
#include "bridge/mtbridgeops.def"
#undef MTBR_OP
  };
  return dwIndex < emOpNum ? s_apchNames[dwIndex] : nullptr;
}

namespace mtbrops {
#define MTBR_OP(name, missing, params, args)                                 \
  u32 name params {                                                          \
    const std::shared_ptr<const TMtBridgeOps> ptOps = Ops();                 \
    if (ptOps->pf_##name == nullptr) return Missing(emOp_##name, #name, missing); \
    return ptOps->pf_##name args;                                            \
  }
#include "bridge/mtbridgeops.def"
#undef MTBR_OP
}  // namespace mtbrops
