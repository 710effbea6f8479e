#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "http_stack/lohttpinner.h"
#include "nex/nexclock.h"

namespace {

std::atomic<SdkLogHook> g_logHook{nullptr};

bool IsTrimChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void SetSdkLogHook(SdkLogHook hook) { g_logHook.store(hook, std::memory_order_release); }

void loHttpSetLogHook(SdkLogHook hook) { SetSdkLogHook(hook); }

bool SdkLogOn() { return g_logHook.load(std::memory_order_acquire) != nullptr; }

void SdkLogPrintf(const char* fmt, ...) {
  SdkLogHook hook = g_logHook.load(std::memory_order_acquire);
  if (hook == nullptr) return;
  int64_t now = nex::WallSeconds();
  if (now < 0) now = 0;
  time_t t = static_cast<time_t>(now);
  struct tm tmv {};
  unsigned year = 1900, mon = 1, day = 0, hour = 0, min = 0, sec = 0;
  if (localtime_r(&t, &tmv) != nullptr) {
    year = static_cast<unsigned>(tmv.tm_year + 1900);
    mon = static_cast<unsigned>(tmv.tm_mon + 1);
    day = static_cast<unsigned>(tmv.tm_mday);
    hour = static_cast<unsigned>(tmv.tm_hour);
    min = static_cast<unsigned>(tmv.tm_min);
    sec = static_cast<unsigned>(tmv.tm_sec);
  }
  char buf[8192];  // snprintf and vsnprintf terminate it
  int n = snprintf(buf, sizeof(buf), "[%04u-%02u-%02u %02u:%02u:%02u] ", year, mon, day, hour,
                   min, sec);
  if (n < 0 || n >= static_cast<int>(sizeof(buf))) n = 0;
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf + n, sizeof(buf) - static_cast<size_t>(n), fmt, ap);
  va_end(ap);
  hook(buf);
}

int loHexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char GetCharFromUrl(char hi, char lo) {
  int h = loHexDigitValue(hi);
  int l = loHexDigitValue(lo);
  if (h < 0) h = 0;
  if (l < 0) l = 0;
  return static_cast<char>((h << 4) | l);
}

char* GetStringFromUrl(char* out, const char* in) {
  if (out == nullptr) return out;
  if (in == nullptr) {
    out[0] = '\0';
    return out;
  }
  size_t o = 0;
  for (size_t i = 0; in[i] != '\0'; ++i) {
    // a "%" without two hex digits is kept as it is
    if (in[i] == '%' && loHexDigitValue(in[i + 1]) >= 0 && loHexDigitValue(in[i + 2]) >= 0) {
      out[o++] = GetCharFromUrl(in[i + 1], in[i + 2]);
      i += 2;
    } else {
      out[o++] = in[i];
    }
  }
  out[o] = '\0';
  return out;
}

int loStrCaseCmp(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(Lower(*a));
    unsigned char cb = static_cast<unsigned char>(Lower(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

int loStrNCaseCmp(const char* a, const char* b, size_t n) {
  if (n == 0) return 0;
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(Lower(a[i]));
    unsigned char cb = static_cast<unsigned char>(Lower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

char* loStrTrim(char* s) {
  if (s == nullptr) return s;
  size_t len = strlen(s);
  size_t b = 0;
  while (b < len && IsTrimChar(s[b])) ++b;
  size_t e = len;
  while (e > b && IsTrimChar(s[e - 1])) --e;
  if (b > 0) memmove(s, s + b, e - b);
  s[e - b] = '\0';
  return s;
}

std::string loStrTrim(const std::string& s) {
  size_t b = 0;
  while (b < s.size() && IsTrimChar(s[b])) ++b;
  size_t e = s.size();
  while (e > b && IsTrimChar(s[e - 1])) --e;
  return s.substr(b, e - b);
}

char* loStrLower(char* s) {
  if (s == nullptr) return s;
  for (char* p = s; *p != '\0'; ++p) *p = Lower(*p);
  return s;
}

namespace {
struct ThreadStart {
  loThreadEntry entry;
  void* arg;
  char name[16];
};
void* ThreadTrampoline(void* p) {
  ThreadStart s = *static_cast<ThreadStart*>(p);
  delete static_cast<ThreadStart*>(p);
  pthread_setname_np(pthread_self(), s.name);
  return s.entry(s.arg);
}
}  // namespace

void* loThreadStart(loThreadEntry entry, void* arg, size_t stackSize, const char* name) {
  if (entry == nullptr) return nullptr;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return nullptr;
  if (stackSize != 0) pthread_attr_setstacksize(&attr, stackSize);
  auto* handle = new pthread_t;
  auto* start = new ThreadStart{entry, arg, {}};
  snprintf(start->name, sizeof(start->name), "%s", name != nullptr && name[0] != '\0' ? name : "loThread");
  int rc = pthread_create(handle, &attr, ThreadTrampoline, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete start;
    delete handle;
    return nullptr;
  }
  return handle;
}

void* loThreadJoin(void* handle) {
  if (handle == nullptr) return nullptr;
  auto* t = static_cast<pthread_t*>(handle);
  void* result = nullptr;
  if (pthread_join(*t, &result) != 0) result = nullptr;
  delete t;
  return result;
}

int64_t loFileSize(const char* path) {
  if (path == nullptr) return -1;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  int64_t size = -1;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) size = static_cast<int64_t>(st.st_size);
  close(fd);
  return size;
}

char* loIpToStr(char* buf, size_t size, uint32_t ipNetOrder) {
  if (buf == nullptr || size == 0) return buf;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&ipNetOrder);
  snprintf(buf, size, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  return buf;
}

void CStrMultiMap::Add(const char* key, void* value, int32_t extra) {
  try {
    // upper bound of equal keys: after the entries already there
    m_map.insert(m_map.upper_bound(key ? key : ""), {key ? key : "", Entry{value, extra}});
  } catch (...) {
  }
}

size_t CStrMultiMap::Count(const char* key) const { return m_map.count(key ? key : ""); }

CStrMultiMap::Range CStrMultiMap::Find(const char* key) const {
  return m_map.equal_range(key ? key : "");
}
