// Small helpers of the HTTP client: its log, URL decoding, ASCII text
// helpers, threads, file size, dotted-quad printing and a text-keyed multi-map.
#ifndef HTTP_STACK_LOHTTPINNER_H
#define HTTP_STACK_LOHTTPINNER_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

// Receives one finished log line (NUL-terminated). Called on any thread of the
// stack, often with the stack lock held: it must be quick and must not call
// back into the HTTP stack.
typedef void (*SdkLogHook)(const char* line);

// Installs the hook (a later call replaces it; null removes it).
void SetSdkLogHook(SdkLogHook hook);
void loHttpSetLogHook(SdkLogHook hook);
// One line "[YYYY-MM-DD hh:mm:ss] " + message (cut to 8191 characters) to the
// hook, local time of the replaceable wall clock. Without a hook nothing is
// formatted. Never log secrets through it.
void SdkLogPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Whether a hook is installed: a line that takes work to build is built only then.
bool SdkLogOn();

// Byte spelled by two hexadecimal digits (invalid digits count as 0).
char GetCharFromUrl(char hi, char lo);
// Decodes %XX (either case) into out, which must hold strlen(in)+1 bytes; "+"
// and a "%" without two hex digits are copied unchanged. Returns out.
char* GetStringFromUrl(char* out, const char* in);
// 0..15 for a hexadecimal digit, -1 otherwise.
int loHexDigitValue(char c);

// ASCII case-insensitive comparison: -1, 0 or 1. Null sorts before any text.
int loStrCaseCmp(const char* a, const char* b);
int loStrNCaseCmp(const char* a, const char* b, size_t n);
// Removes spaces, tabs, CR and LF at both ends, in place; returns s.
char* loStrTrim(char* s);
std::string loStrTrim(const std::string& s);
// A-Z to a-z in place; returns s.
char* loStrLower(char* s);

// Starts a thread running entry(arg); stack size 0 = default. The thread is
// named name (cut to 15 bytes; null: "loThread"). Returns a handle or null.
// loThreadJoin waits for it and frees the handle, returning the thread's
// result.
typedef void* (*loThreadEntry)(void* arg);
void* loThreadStart(loThreadEntry entry, void* arg, size_t stackSize, const char* name = nullptr);
void* loThreadJoin(void* handle);

// Size of a readable file, or -1.
int64_t loFileSize(const char* path);

// "%d.%d.%d.%d" of an IPv4 address in network order; returns buf.
char* loIpToStr(char* buf, size_t size, uint32_t ipNetOrder);

// Ordered multi-map keyed by NUL-terminated texts (byte order; a missing key
// sorts first). Entries with equal keys keep their insertion order.
class CStrMultiMap {
 public:
  struct Entry {
    void* value;
    int32_t extra;
  };
  using Map = std::multimap<std::string, Entry>;
  using Range = std::pair<Map::const_iterator, Map::const_iterator>;

  void Add(const char* key, void* value, int32_t extra);
  size_t Count(const char* key) const;
  Range Find(const char* key) const;
  const Map& Items() const { return m_map; }

 private:
  Map m_map;  // the null key is stored as an empty text, which sorts first
};

#endif  // HTTP_STACK_LOHTTPINNER_H
