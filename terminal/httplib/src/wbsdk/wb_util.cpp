#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "foundation/percent_encoding.h"
#include "httplib/loHttpUtil.h"
#include "httplib/loTextConv.h"
#include "nex/nexclock.h"

namespace {

char* MallocCopy(const std::string& s) {
  char* p = static_cast<char*>(malloc(s.size() + 1));
  if (p == nullptr) return nullptr;
  memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return p;
}

uint64_t TextLength(const char* text, int length) {
  return length > 0 ? static_cast<uint64_t>(length) : strlen(text);
}

wchar_t* MallocWide(const std::wstring& s) {
  wchar_t* p = static_cast<wchar_t*>(malloc((s.size() + 1) * sizeof(wchar_t)));
  if (p == nullptr) return nullptr;
  wmemcpy(p, s.data(), s.size());
  p[s.size()] = L'\0';
  return p;
}

struct TUtilSettings {
  std::mutex mutex;
  std::string consumerKey;
  std::string consumerSecret;
  std::string shortLinkPrefix;
};

TUtilSettings& Settings() {
  static TUtilSettings* s = new TUtilSettings;  // outlives every static user
  return *s;
}

}  // namespace

int loHttpUrlEncode(char** out, const char* text, int length) {
  if (out == nullptr || text == nullptr) return 0;
  const uint64_t len = TextLength(text, length);
  if (len == 0) return 0;
  const std::string s = foundation::percentEncode(std::string_view(text, len), kUrlKeptMarks);
  char* p = MallocCopy(s);
  if (p == nullptr) return 0;
  *out = p;
  return static_cast<int>(s.size());
}

int loHttpUrlDecode(char** out, const char* text, int length) {
  if (out == nullptr || text == nullptr) return 0;
  const uint64_t len = TextLength(text, length);
  if (len == 0) return 0;
  std::string s;
  if (UrlDecode(&s, text, len) != 0) return -1;
  char* p = MallocCopy(s);
  if (p == nullptr) return 0;
  *out = p;
  return static_cast<int>(s.size());
}

int loHttpUrlEncodeWide(wchar_t** out, const char* text, int length) {
  if (out == nullptr || text == nullptr) return 0;
  const uint64_t len = TextLength(text, length);
  if (len == 0) return 0;
  std::wstring w;
  UrlEncodeWide(&w, text, len);
  wchar_t* p = MallocWide(w);
  if (p == nullptr) return 0;
  *out = p;
  return static_cast<int>(w.size());
}

int loHttpUrlDecodeWide(wchar_t** out, const char* text, int length) {
  if (out == nullptr || text == nullptr) return 0;
  const uint64_t len = TextLength(text, length);
  if (len == 0) return 0;
  std::wstring w;
  if (UrlDecodeWide(&w, text, len) != 0) return -1;
  wchar_t* p = MallocWide(w);
  if (p == nullptr) return 0;
  *out = p;
  return static_cast<int>(w.size());
}

std::string loHttpReplaceAll(const std::string& text, const std::string& from,
                             const std::string& to) {
  if (from.empty()) return text;
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    const size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out += to;
    pos = hit + from.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

std::string loHttpDefaultConsumerKey() {
  std::lock_guard<std::mutex> g(Settings().mutex);
  return Settings().consumerKey;
}

std::string loHttpDefaultConsumerSecret() {
  std::lock_guard<std::mutex> g(Settings().mutex);
  return Settings().consumerSecret;
}

void loHttpSetDefaultConsumer(const char* key, const char* secret) {
  std::lock_guard<std::mutex> g(Settings().mutex);
  if (key != nullptr) Settings().consumerKey = key;
  if (secret != nullptr) Settings().consumerSecret = secret;
}

// ---- reply readers ------------------------------------------------------------------------

int loHttpNextItem(const char** cursor, const char** item, const char** equals,
                   const char** separator, char separatorChar) {
  if (cursor == nullptr || *cursor == nullptr) return -1;
  const char* p = *cursor;
  while (*p == ' ') ++p;
  if (*p == '\0') return -1;
  const char* eq = strchr(p, '=');
  if (eq == nullptr) return -1;
  const char* sep = strchr(eq, separatorChar);
  if (item != nullptr) *item = p;
  if (equals != nullptr) *equals = eq;
  if (separator != nullptr) *separator = sep;
  *cursor = sep != nullptr ? sep + 1 : nullptr;
  return 0;
}

int loHttpCopyItemValue(char* dst, size_t dstSize, const char* value, const char* end) {
  if (dst == nullptr || dstSize == 0 || value == nullptr || *value == '\0') return -1;
  size_t n;
  if (end == nullptr) {
    n = strlen(value);
  } else {
    if (end <= value) return -1;
    n = strnlen(value, static_cast<size_t>(end - value));
  }
  if (n > dstSize - 1) n = dstSize - 1;
  memcpy(dst, value, n);
  dst[n] = '\0';
  return 0;
}

namespace {

bool KeyStarts(const char* item, const char* equals, const char* key) {
  const size_t n = strlen(key);
  return static_cast<size_t>(equals - item) >= n && strncasecmp(item, key, n) == 0;
}

template <typename F>
void ForEachItem(const char* reply, F visit) {
  const char* cursor = reply;
  const char* item = nullptr;
  const char* eq = nullptr;
  const char* sep = nullptr;
  while (cursor != nullptr && loHttpNextItem(&cursor, &item, &eq, &sep, '&') == 0)
    visit(item, eq, sep);
}

}  // namespace

int loHttpParseTokenReply(const char* reply, char* token, char* secret, char* userId,
                          size_t size) {
  if (reply == nullptr) return 0;
  int copied = 0;
  ForEachItem(reply, [&](const char* item, const char* eq, const char* sep) {
    // the secret's key starts with the token's key, so it is tested first
    if (KeyStarts(item, eq, "oauth_token_secret")) {
      if (secret != nullptr && loHttpCopyItemValue(secret, size, eq + 1, sep) == 0) copied = 1;
    } else if (KeyStarts(item, eq, "oauth_token")) {
      if (token != nullptr && loHttpCopyItemValue(token, size, eq + 1, sep) == 0) copied = 1;
    } else if (KeyStarts(item, eq, "user_id")) {
      if (userId != nullptr) loHttpCopyItemValue(userId, size, eq + 1, sep);
    }
  });
  return copied;
}

int loHttpParseErrorReply(const char* reply, char* request, char* error, char* errorCode,
                          size_t size) {
  if (reply == nullptr) return -1;
  ForEachItem(reply, [&](const char* item, const char* eq, const char* sep) {
    if (KeyStarts(item, eq, "request")) {
      if (request != nullptr) loHttpCopyItemValue(request, size, eq + 1, sep);
    } else if (KeyStarts(item, eq, "error_code")) {
      if (errorCode != nullptr) loHttpCopyItemValue(errorCode, size, eq + 1, sep);
    } else if (eq - item == 5 && strncasecmp(item, "error", 5) == 0) {
      if (error != nullptr) loHttpCopyItemValue(error, size, eq + 1, sep);
    }
  });
  return -1;
}

void loHttpSetShortLinkPrefix(const char* prefix) {
  std::lock_guard<std::mutex> g(Settings().mutex);
  Settings().shortLinkPrefix = prefix != nullptr ? prefix : "";
}

int loHttpFindShortLink(const char* text, const char* end, const char** linkStart,
                        const char** linkEnd, const char** code) {
  if (text == nullptr || end == nullptr || text >= end) return -1;
  std::string prefix;
  {
    std::lock_guard<std::mutex> g(Settings().mutex);
    prefix = Settings().shortLinkPrefix;
  }
  if (prefix.empty()) return -1;
  const std::string hay(text, static_cast<size_t>(end - text));
  const size_t at = hay.find(prefix);
  if (at == std::string::npos) return -1;
  const char* start = text + at;
  const char* c = start + prefix.size();
  const char* e = c;
  while (e < end && *e != ' ' && static_cast<unsigned char>(*e) < 128) ++e;
  if (linkStart != nullptr) *linkStart = start;
  if (code != nullptr) *code = c;
  if (linkEnd != nullptr) *linkEnd = e;
  return 0;
}

// ---- threads ---------------------------------------------------------------------------

void initialize_critical_section(pthread_mutex_t* mutex) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

void loEventInit(TLoEvent* event) {
  if (event == nullptr) return;
  new (&event->mutex) std::mutex();
  new (&event->cond) std::condition_variable();
  event->signals = 0;
  new (&event->passes) std::atomic<uint64_t>(0);
}

int loEventDestroy(TLoEvent* event) {
  if (event == nullptr) return 0;
  event->cond.~condition_variable();
  event->mutex.~mutex();
  free(event);
  return 1;
}

int loEventSignal(TLoEvent* event) {
  if (event == nullptr) return 0;
  std::lock_guard<std::mutex> g(event->mutex);
  ++event->signals;
  event->cond.notify_all();
  return 1;
}

int loEventIsValid(const TLoEvent* event) { return event != nullptr ? 1 : 0; }

int loEventWait(TLoEvent* event, int milliseconds) {
  if (event == nullptr) return 0;
  std::unique_lock<std::mutex> g(event->mutex);
  const uint64_t seen = event->signals;
  const uint64_t start = nex::MonotonicMs();
  // Short real waits, the time-out decided by the replaceable clock.
  for (;;) {
    if (event->signals != seen) return 0;
    const bool late = milliseconds >= 0 && nex::MonotonicMs() - start >= static_cast<uint64_t>(milliseconds);
    event->passes++;
    if (late) return -1;
    event->cond.wait_for(g, std::chrono::milliseconds(10));
  }
}

void* loRealloc(void* block, size_t size) {
  return block == nullptr ? malloc(size) : realloc(block, size);
}
