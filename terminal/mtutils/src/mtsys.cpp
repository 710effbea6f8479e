// Files, processes, clocks and random values.
#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "mtutils/mtutils.h"
#include "nex/nexclock.h"
#include "nex/nexvos.h"
#include "process/spawn.h"

namespace {

// Fills the buffer from the kernel's generator; OpenSSL's when that fails.
void RandomBytes(void* pBuf, size_t len) {
  u8* p = static_cast<u8*>(pBuf);
  size_t got = 0;
  while (got < len) {
    const ssize_t n = getrandom(p + got, len - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (got < len && RAND_bytes(p + got, static_cast<int>(len - got)) != 1) {
    // Neither generator answered; a value still has to be returned. The clock
    // keeps successive values apart, the callers' contract needs no more.
    const u64 t = nex::CurrentClock().MonotonicNs();
    for (size_t i = got; i < len; i++) p[i] = static_cast<u8>(t >> (8 * (i % 8)));
  }
}

// Uniform in 0..n-1 (n >= 1), without modulo bias.
u32 UniformBelow(u32 n) {
  const u32 limit = 0xFFFFFFFFu - (0xFFFFFFFFu % n);
  u32 v;
  do {
    RandomBytes(&v, sizeof(v));
  } while (v >= limit);
  return v % n;
}

std::atomic<u32> g_dwLastRandom{0};

u32 MakeDirOne(const char* pchPath, u32 dwMode) {
  if (pchPath == nullptr || pchPath[0] == '\0') return 1;
  if (MtIsDirExist(pchPath)) return MtUtilsErrCode(MTUTILS_ERR_EXIST);
  if (mkdir(pchPath, static_cast<mode_t>(dwMode)) == 0) return 0;
  return errno == EEXIST ? MtUtilsErrCode(MTUTILS_ERR_EXIST) : 1;
}

}  // namespace

extern "C" {

// ---- Files and processes ----------------------------------------------------

u32 MtGetCurDir(char* pchBuf, u32 dwSize) {
  if (pchBuf == nullptr || dwSize == 0) return 1;
  return getcwd(pchBuf, dwSize) != nullptr ? 0 : 1;
}

u32 MtMakeDir(const char* pchPath) { return MakeDirOne(pchPath, MTUTILS_DIR_MODE); }

u32 MtMakeDirs(const char* pchPath) { return MtMakeDirsEx(pchPath, MTUTILS_DIR_MODE); }

u32 MtMakeDirsEx(const char* pchPath, u32 dwMode) {
  if (pchPath == nullptr) return MtUtilsErrCode(MTUTILS_ERR_FILE);
  const size_t len = strnlen(pchPath, MTUTILS_MAX_PATH + 1);
  if (len > MTUTILS_MAX_PATH) return MtUtilsErrCode(MTUTILS_ERR_FILE);
  // Room for the closing "/" even on a path of the full length.
  char work[MTUTILS_MAX_PATH + 2];
  memcpy(work, pchPath, len);
  work[len] = '\0';
  if (len == 0 || work[len - 1] != '/') {
    work[len] = '/';
    work[len + 1] = '\0';
  }
  size_t start = 1;
  if (work[0] == '.' && work[1] == '/') start = 2;
  for (size_t i = start; work[i] != '\0'; i++) {
    if (work[i] != '/') continue;
    const char keep = work[i + 1];
    work[i + 1] = '\0';
    if (!MtIsDirExist(work)) {
      const u32 rc = MakeDirOne(work, dwMode);
      if (rc != 0 && rc != MtUtilsErrCode(MTUTILS_ERR_EXIST)) return MtUtilsErrCode(MTUTILS_ERR_FILE);
    }
    work[i + 1] = keep;
  }
  return 0;
}

BOOL32 MtIsDirExist(const char* pchPath) {
  struct stat st;
  return (pchPath != nullptr && stat(pchPath, &st) == 0) ? TRUE : FALSE;
}

BOOL32 MtIsFileExist(const char* pchPath) { return MtIsDirExist(pchPath); }

u32 MtCreateFile(const char* pchPath) {
  if (pchPath == nullptr || pchPath[0] == '\0') return MtUtilsErrCode(MTUTILS_ERR_FILE);
  if (MtIsFileExist(pchPath)) return MtUtilsErrCode(MTUTILS_ERR_EXIST);
  // O_EXCL: a file created by someone else meanwhile is not truncated.
  const int fd = open(pchPath, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    return errno == EEXIST ? MtUtilsErrCode(MTUTILS_ERR_EXIST) : MtUtilsErrCode(MTUTILS_ERR_FILE);
  }
  close(fd);
  return 0;
}

u32 MtRenameFile(const char* pchFrom, const char* pchTo) {
  if (pchFrom == nullptr || pchTo == nullptr) return 1;
  return rename(pchFrom, pchTo) == 0 ? 0 : 1;
}

u32 MtRemoveFile(const char* pchPath) {
  if (pchPath == nullptr) return 1;
  return remove(pchPath) == 0 ? 0 : 1;
}

u32 MtChmodFile(const char* pchPath, BOOL32 bNoAccess) {
  if (pchPath == nullptr) return 1;
  return chmod(pchPath, bNoAccess ? 0 : 0755) == 0 ? 0 : 1;
}

BOOL32 MtCloseFile(void* pIgnored, int nFd) {
  (void)pIgnored;
  if (nFd < 0) return FALSE;
  return close(nFd) == 0 ? TRUE : FALSE;
}

u32 MtGetFileSize(const char* pchPath, u32* pdwSize) {
  if (pchPath == nullptr || pdwSize == nullptr) return 1;
  FILE* f = fopen(pchPath, "r");
  if (f == nullptr) return 1;
  off_t size = -1;
  if (fseeko(f, 0, SEEK_END) == 0) size = ftello(f);
  fclose(f);
  if (size < 0 || static_cast<u64>(size) > 0xFFFFFFFFull) return 1;
  *pdwSize = static_cast<u32>(size);
  return 0;
}

u32 MtStartProcess(const char* pchImage, const char* pchArg, u32* pdwPid) {
  if (pchImage == nullptr || pchImage[0] == '\0') return MtUtilsErrCode(MTUTILS_ERR_ARG);
  char* argv[2] = {const_cast<char*>(pchArg != nullptr ? pchArg : pchImage), nullptr};
  char* envp[1] = {nullptr};
  pid_t pid = 0;
  // The image itself, never a shell; an image that cannot be started is the
  // spawn's result.
  if (process::spawn(pchImage, argv, envp, &pid) != 0) return 1;
  if (pdwPid != nullptr) *pdwPid = static_cast<u32>(pid);
  return 0;
}

// ---- Clocks and identifiers --------------------------------------------------------

u32 MtGetTick() { return NexTickGet(); }

void MtGetLocalTime(TMtLocalTime* ptTime) {
  if (ptTime == nullptr) return;
  const s64 ns = nex::CurrentClock().WallNs();
  s64 sec = ns / 1000000000;
  s64 rem = ns % 1000000000;
  if (rem < 0) {
    rem += 1000000000;
    sec -= 1;
  }
  const time_t t = static_cast<time_t>(sec);
  struct tm tmv;
  if (localtime_r(&t, &tmv) == nullptr) return;
  ptTime->nYear = tmv.tm_year + 1900;
  ptTime->nMonth = tmv.tm_mon + 1;
  ptTime->nDay = tmv.tm_mday;
  ptTime->nHour = tmv.tm_hour;
  ptTime->nMinute = tmv.tm_min;
  ptTime->nSecond = tmv.tm_sec;
  ptTime->nMilliSecond = static_cast<s32>((rem / 1000) / 1000);
}

namespace {
// Field 0 or 1 of "/proc/uptime", whole seconds; 0 when unreadable.
u32 ReadUptimeField(int nField) {
  FILE* f = fopen("/proc/uptime", "r");
  if (f == nullptr) return 0;
  double v[2] = {0, 0};
  const int n = fscanf(f, "%lf %lf", &v[0], &v[1]);
  fclose(f);
  if (n <= nField || !(v[nField] >= 0) || v[nField] > 4294967295.0) return 0;
  return static_cast<u32>(v[nField]);
}
}  // namespace

u32 MtGetUpTime() { return ReadUptimeField(0); }
u32 MtGetIdleTime() { return ReadUptimeField(1); }

u32 MtGetThreadId() { return static_cast<u32>(syscall(SYS_gettid)); }

s32 MtGetLastError() { return errno; }

BOOL32 MtIsLittleEndian() { return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? TRUE : FALSE; }

// ---- Random values --------------------------------------------------------------------

u32 MtGetRandom(u32 dwRange) {
  if (dwRange < 2) {
    g_dwLastRandom.store(0);
    return 0;
  }
  u32 last = g_dwLastRandom.load();
  for (;;) {
    // One draw from the values other than the last one, when it is in range.
    u32 v;
    if (last < dwRange) {
      v = UniformBelow(dwRange - 1);
      if (v >= last) v++;
    } else {
      v = UniformBelow(dwRange);
    }
    if (g_dwLastRandom.compare_exchange_weak(last, v)) return v;
  }
}

u32 MtGetRandomGuid(char* pchOut) {
  return MtGetRandomGuidFrom(pchOut, [](u8* p, size_t n) {
    RandomBytes(p, n);
    return 1;
  });
}

u32 MtGetRandomGuidFrom(char* pchOut, int (*pfBytes)(u8* pbyBuf, size_t nLen)) {
  if (pchOut == nullptr || pfBytes == nullptr) return MtUtilsErrCode(MTUTILS_ERR_ARG);
  // Index 0 is the digit 1, index 9 the digit 0.
  static const char kDigits[] = "1234567890abcdef";
  u8 pool[64];
  size_t used = sizeof(pool);
  u32 prev = 16;
  for (int i = 0; i < 34; i++) {
    const u32 choices = prev < 16 ? 15 : 16;
    u32 v;
    for (;;) {
      if (used == sizeof(pool)) {
        if (pfBytes(pool, sizeof(pool)) != 1) return MtUtilsErrCode(MTUTILS_ERR_ARG);
        used = 0;
      }
      const u8 b = pool[used++];
      // 240 is the largest multiple of both 15 and 16 below 256.
      if (b < 240) {
        v = b % choices;
        break;
      }
    }
    if (prev < 16 && v >= prev) v++;
    pchOut[i] = kDigits[v];
    prev = v;
  }
  return 0;
}

}  // extern "C"
