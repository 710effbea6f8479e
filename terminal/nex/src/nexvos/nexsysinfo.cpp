// Processor, memory and disk figures, the console's feature and adapter dumps
// and the character helpers.
#include <sys/statvfs.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "nex/nexvos.h"
#include "nexvos/nexvos_internal.h"

namespace {

std::atomic<SEMHANDLE> g_hCpuInfoLock{nullptr};
std::mutex g_cpuFallbackMu;  // until the platform start creates the lock
std::mutex g_pathMu;
std::string g_cpuStatPath = "/proc/stat";
std::string g_memInfoPath = "/proc/meminfo";

// Sample state, under the processor-information lock.
bool g_bSampled = false;
u32 g_dwLastSampleTick = 0;
u64 g_qwLastTotal = 0;
u64 g_qwLastIdle = 0;
u8 g_byIdle = 100;

// Counters, read by NexCpuShow without the lock.
std::atomic<u32> g_dwNexGetCpuNum{0};
std::atomic<u32> g_dwNexGetCpuSuccessNum{0};
std::atomic<u32> g_dwNexGetCpuFailedNum{0};
std::atomic<u32> g_dwNexGetCpuReturnLittleInterval{0};
std::atomic<u32> g_dwMinIdleCpu{100};
std::atomic<u32> g_dwMaxIdleCpu{0};

std::string PathOf(const std::string& path) {
  std::lock_guard<std::mutex> g(g_pathMu);
  return path;
}

BOOL32 CpuSample(u8* pbyIdle) {
  g_dwNexGetCpuNum++;
  u32 now = NexTickGet();
  if (g_bSampled && static_cast<u32>(now - g_dwLastSampleTick) <= 299) {
    *pbyIdle = g_byIdle;
    g_dwNexGetCpuReturnLittleInterval++;
    NexVosLevelPrint(255, "NexGetCpuInfo in short time interval , reserved IdleCpu percent : %d!\n",
                   g_byIdle);
    return TRUE;
  }
  std::string path = PathOf(g_cpuStatPath);
  FILE* f = fopen(path.c_str(), "r");
  if (f == nullptr) {
    g_dwNexGetCpuFailedNum++;
    NexVosLevelPrint(1, "Nex : NexGetCpuInfo fopen /proc/stat failed! errno : %d\n", errno);
    return FALSE;
  }
  char line[257];
  unsigned long long v[4] = {0, 0, 0, 0};
  bool found = false;
  while (fgets(line, sizeof(line), f) != nullptr) {
    if (sscanf(line, "cpu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3]) >= 1) {
      found = true;
      break;
    }
  }
  fclose(f);
  if (!found) {
    g_dwNexGetCpuFailedNum++;
    NexVosLevelPrint(1, "Nex : NexGetCpuInfo sscanf cpu stat failed!\n");
    return FALSE;
  }
  u64 total = v[0] + v[1] + v[2] + v[3];
  u64 idle = v[3];
  u64 prevIdle = g_qwLastIdle;
  u64 prevTotal = g_qwLastTotal;
  if (!g_bSampled) {
    g_bSampled = true;
  } else if (total != prevTotal) {
    g_byIdle = static_cast<u8>((idle - prevIdle) * 100 / (total - prevTotal));
  }
  *pbyIdle = g_byIdle;
  g_qwLastTotal = total;
  g_qwLastIdle = idle;
  g_dwNexGetCpuSuccessNum++;
  if (g_byIdle < g_dwMinIdleCpu.load()) g_dwMinIdleCpu = g_byIdle;
  if (g_byIdle > g_dwMaxIdleCpu.load()) g_dwMaxIdleCpu = g_byIdle;
  NexVosLevelPrint(255,
                 "NexGetCpuInfo : byIdleTimePrev(%llu) dwCurrentIdleTick(%llu) dwLastIdleTick(%d) "
                 "dwCurrentTotalTick(%llu) dwLastTotalTick(%llu)!\n",
                 static_cast<unsigned long long>(g_byIdle), static_cast<unsigned long long>(idle),
                 static_cast<int>(prevIdle), static_cast<unsigned long long>(total),
                 static_cast<unsigned long long>(prevTotal));
  g_dwLastSampleTick = now;
  return TRUE;
}

}  // namespace

BOOL32 NexGetCpuInfo(u8* pbyIdlePercent) {
  if (pbyIdlePercent == nullptr) return FALSE;
  SEMHANDLE lock = g_hCpuInfoLock.load();
  if (lock != nullptr) {
    NexSemTake(lock);
    BOOL32 ok = CpuSample(pbyIdlePercent);
    NexSemGive(lock);
    return ok;
  }
  std::lock_guard<std::mutex> g(g_cpuFallbackMu);
  return CpuSample(pbyIdlePercent);
}

BOOL32 NexCpuInfoLockCreate() {
  if (g_hCpuInfoLock.load() != nullptr) return TRUE;
  SEMHANDLE sem = nullptr;
  if (!NexSemBCreate(&sem)) return FALSE;
  SEMHANDLE expected = nullptr;
  if (!g_hCpuInfoLock.compare_exchange_strong(expected, sem)) NexSemDelete(sem);
  return TRUE;
}

BOOL32 NexCpuInfoLockDelete() {
  SEMHANDLE lock = g_hCpuInfoLock.exchange(nullptr);
  return lock != nullptr ? NexSemDelete(lock) : TRUE;
}

void NexCpuStatPathSet(const char* pchPath) {
  std::lock_guard<std::mutex> g(g_pathMu);
  g_cpuStatPath = pchPath != nullptr ? pchPath : "/proc/stat";
}

void NexMemInfoPathSet(const char* pchPath) {
  std::lock_guard<std::mutex> g(g_pathMu);
  g_memInfoPath = pchPath != nullptr ? pchPath : "/proc/meminfo";
}

void NexCpuCountersGet(TNexCpuCounters* ptCounters) {
  if (ptCounters == nullptr) return;
  ptCounters->dwCalls = g_dwNexGetCpuNum.load();
  ptCounters->dwSuccess = g_dwNexGetCpuSuccessNum.load();
  ptCounters->dwFailed = g_dwNexGetCpuFailedNum.load();
  ptCounters->dwShortInterval = g_dwNexGetCpuReturnLittleInterval.load();
  ptCounters->dwMinIdle = g_dwMinIdleCpu.load();
  ptCounters->dwMaxIdle = g_dwMaxIdleCpu.load();
}

void NexCpuStateReset() {
  std::lock_guard<std::mutex> g(g_cpuFallbackMu);
  g_bSampled = false;
  g_dwLastSampleTick = 0;
  g_qwLastTotal = 0;
  g_qwLastIdle = 0;
  g_byIdle = 100;
  g_dwNexGetCpuNum = 0;
  g_dwNexGetCpuSuccessNum = 0;
  g_dwNexGetCpuFailedNum = 0;
  g_dwNexGetCpuReturnLittleInterval = 0;
  g_dwMinIdleCpu = 100;
  g_dwMaxIdleCpu = 0;
}

BOOL32 NexGetMemInfo(TNexMemInfo* ptInfo) {
  if (ptInfo == nullptr) return FALSE;
  std::string path = PathOf(g_memInfoPath);
  FILE* f = fopen(path.c_str(), "r");
  if (f == nullptr) return FALSE;
  char line[256];
  unsigned long long total = 0, freeKb = 0;
  bool haveTotal = false, haveFree = false;
  while (fgets(line, sizeof(line), f) != nullptr) {
    if (sscanf(line, "MemTotal: %llu kB", &total) == 1) {
      haveTotal = true;
      break;
    }
  }
  if (!haveTotal) {
    fclose(f);
    return FALSE;
  }
  rewind(f);
  while (fgets(line, sizeof(line), f) != nullptr) {
    if (sscanf(line, "MemFree: %llu kB", &freeKb) == 1) {
      haveFree = true;
      break;
    }
  }
  fclose(f);
  if (!haveFree) {
    memset(ptInfo, 0, sizeof(*ptInfo));
    return FALSE;
  }
  ptInfo->qwTotalKB = total;
  ptInfo->qwUsedKB = total - freeKb;
  ptInfo->qwFreeKB = freeKb;
  return TRUE;
}

BOOL32 NexGetDiskInfo(const char* pchPath, TNexDiskInfo* ptInfo) {
  if (pchPath == nullptr || ptInfo == nullptr) return FALSE;
  size_t len = strnlen(pchPath, 256);
  if (len == 0 || len > 255) return FALSE;
  struct statvfs st {};
  if (statvfs(pchPath, &st) != 0) return FALSE;
  u64 bs = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
  ptInfo->qwTotalMB = static_cast<u32>((bs * st.f_blocks) >> 20);
  ptInfo->qwUsedMB = static_cast<u32>((bs * (st.f_blocks - st.f_bfree)) >> 20);
  ptInfo->qwAvailMB = static_cast<u32>((bs * st.f_bavail) >> 20);
  return TRUE;
}

BOOL32 NexIsDigit(u32 dwChar) { return dwChar >= '0' && dwChar <= '9'; }

BOOL32 NexIsHexDigit(u32 dwChar) {
  return NexIsDigit(dwChar) || (dwChar >= 'A' && dwChar <= 'F') || (dwChar >= 'a' && dwChar <= 'f');
}

u32 NexStrCopy(char* pchDst, const char* pchSrc, u32 dwSize) {
  if (pchSrc == nullptr) return 0;
  const size_t len = strlen(pchSrc);
  NexStrCopyN(pchDst, pchSrc, len, dwSize);
  return static_cast<u32>(len);
}

size_t NexStrCopyN(char* pchDst, const char* pchSrc, size_t len, u32 dwSize) {
  if (pchDst == nullptr || dwSize == 0) return len;
  const size_t n = len < dwSize - 1 ? len : dwSize - 1;
  if (n != 0) memcpy(pchDst, pchSrc, n);
  pchDst[n] = '\0';
  return len;
}

char* NexGetFileBaseName(char* pchPath) {
  if (pchPath == nullptr) return nullptr;
  char* base = strrchr(pchPath, '\\');
  base = base != nullptr ? base + 1 : pchPath;
  char* dot = strchr(base, '.');
  if (dot != nullptr) *dot = '\0';
  return base;
}
