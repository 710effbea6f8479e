// Small utilities of the web SDK: URL encoding and decoding into malloc'd
// texts, replace-all, the default OAuth consumer credentials, readers of
// name=value replies, the short-link finder, event objects and threads.
//
// Thread safety: all functions may be called from any thread; the settings
// (consumer credentials, short-link prefix) are guarded by a lock.
#ifndef HTTPLIB_LOHTTPUTIL_H
#define HTTPLIB_LOHTTPUTIL_H

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// length <= 0 means strlen(text). *out = new malloc'd text (the caller frees
// it); returns its length. 0 (and *out untouched) for a null or empty text.
// Encoding keeps ASCII letters, digits and ! ' ( ) * - . _ ~, writes a space
// "%20" and every other byte "%XX".
int loHttpUrlEncode(char** out, const char* text, int length);
// "%XX" gives that byte ("%" with two characters that are not hex digits is
// copied as it is), "+" stays. -1 and nothing written when a "%" is not
// followed by two more characters.
int loHttpUrlDecode(char** out, const char* text, int length);
// Encode or decode, then GBK to wide into a malloc'd wchar_t text; returns its
// length in elements, 0 or -1 as above.
int loHttpUrlEncodeWide(wchar_t** out, const char* text, int length);
int loHttpUrlDecodeWide(wchar_t** out, const char* text, int length);

// Copy of text with every `from` replaced by `to` (inserted texts are not
// searched again); an empty or null from returns the copy unchanged.
std::string loHttpReplaceAll(const std::string& text, const std::string& from,
                             const std::string& to);

// Default OAuth consumer credentials used when a request sets none. They are
// settings (empty until set); never log them.
std::string loHttpDefaultConsumerKey();
std::string loHttpDefaultConsumerSecret();
void loHttpSetDefaultConsumer(const char* key, const char* secret);  // null leaves a value

// ---- readers of replies made of name=value items -----------------------------------

// For the next item of the text at *cursor: skips spaces, *item = its start,
// *equals = its first "=", *separator = the next separatorChar after that (or
// null); *cursor moves past the separator (null at the end). -1 when the text
// is empty or has no "=".
int loHttpNextItem(const char** cursor, const char** item, const char** equals,
                   const char** separator, char separatorChar);
// Copies [value, end) (to the end of the text when end is null) into dst of
// dstSize bytes, cut to dstSize-1 and terminated. -1 for a null or empty value,
// value not before end, or no room.
int loHttpCopyItemValue(char* dst, size_t dstSize, const char* value, const char* end);
// Items separated by "&"; keys starting with "oauth_token_secret",
// "oauth_token" and "user_id" (ASCII case ignored) fill the buffers that are
// not null (each `size` bytes, values cut). 1 when a token or secret was
// copied, else 0.
int loHttpParseTokenReply(const char* reply, char* token, char* secret, char* userId, size_t size);
// Keys starting with "request" and "error_code", and the key "error"; -1.
int loHttpParseErrorReply(const char* reply, char* request, char* error, char* errorCode,
                          size_t size);

// The short-link prefix (scheme and host) of the micro-blog service; a
// setting, empty until set (then no link is ever found).
void loHttpSetShortLinkPrefix(const char* prefix);
// First link with the prefix in [text, end): *linkStart at the prefix, *code
// at the first character after it, *linkEnd at the first space, byte >= 128
// or end after it. -1 when text is not before end, or there is no link.
int loHttpFindShortLink(const char* text, const char* end, const char** linkStart,
                        const char** linkEnd, const char** code);

// ---- threads -------------------------------------------------------------------------

// An event: waiters wake on the next signal. Allocated with malloc by its
// owner, made ready with loEventInit, released with loEventDestroy.
struct TLoEvent {
  std::mutex mutex;
  std::condition_variable cond;
  uint64_t signals;
  std::atomic<uint64_t> passes;  // waits' reads of the clock, for tests to follow
};

// Initialises a recursive mutex.
void initialize_critical_section(pthread_mutex_t* mutex);
void loEventInit(TLoEvent* event);
int loEventDestroy(TLoEvent* event);  // destroys and frees: 1, or 0 for null
int loEventSignal(TLoEvent* event);   // wakes every waiter: 1, or 0 for null
int loEventIsValid(const TLoEvent* event);
// Waits for a signal after the call: without limit for -1, else at most that
// many milliseconds of the replaceable clock. -1 on time-out, else 0 (also
// for null).
int loEventWait(TLoEvent* event, int milliseconds);
// realloc, or malloc for a null block.
void* loRealloc(void* block, size_t size);

// Parses "<root><hello>&gt;&lt;</hello></root>" and reads the text of "hello"
// twice; 0 when both reads gave "><", else -1.
int loHttpXmlSelfTest();

#endif  // HTTPLIB_LOHTTPUTIL_H
