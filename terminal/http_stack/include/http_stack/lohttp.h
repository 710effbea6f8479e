// The request API of the HTTP client: one call sends an HTTP or HTTPS request
// and the reply arrives later through a completion callback on the stack's
// network thread. Also the parameter texts, digest challenges and cookies.
//
// Thread safety: every function may be called from any thread. Cookie stores
// and digest states are the caller's: the stack reads them only during
// loHttpRequest and takes no lock on them, so callers serialise their updates.
#ifndef HTTP_STACK_LOHTTP_H
#define HTTP_STACK_LOHTTP_H

#include <cstdint>
#include <mutex>
#include <string>

#include "http_stack/lohttpdefs.h"
#include "http_stack/lohttpinner.h"

// Starts the HTTP stack (its network thread) once per process; later
// calls change nothing. loHttpRequest starts it too when needed.
void loHttpInit();

// Sends one request. url: absolute http:// or https:// URL; params: the
// parameter text (query for GET, form body for POST; null = empty); isPost 0 or
// 1; callback required; cookies/digest may be null.
// Returns 0 when the request was handed to the stack: the callback then runs
// exactly once (with result -1 when the stack had to drop it). Returns -1 when
// refused (bad arguments, a URL with spaces or control bytes, CR or LF in a
// header value): no callback follows.
int loHttpRequest(const char* url, const char* params, int isPost,
                  loHttpCompletionCallback callback, void* context,
                  const TLoHttpCookieEntry* cookies, uint64_t cookieCount,
                  const TLoHttpDigest* digest);

// Appends "name=value" (with "&" before it when the text is not empty),
// percent-encoded, to the NUL-terminated text in buffer. 0, or -1 when an
// argument is null, capacity is 0 or below the text length, or the pair does
// not fit (the part that fitted stays, without a new terminator).
int loHttpAppendParam(char* buffer, uint64_t capacity, const char* name, const char* value);
int loHttpAppendParamInt(char* buffer, uint64_t capacity, const char* name, int32_t value);

// Closes every connection; each request still queued completes with result -1
// on the calling thread before the call returns. Does nothing before the stack
// exists.
void loHttpCloseAll();

// Ends every request sent with this context that has not completed: a queued
// one leaves its queue, the one in flight closes its connection (what waits
// behind it goes out on a new one). Each completes with result -1 and
// kLoHttpEndCancelled on the calling thread before the call returns; the
// number ended, 0 when none was found (also before the stack exists).
int loHttpCancel(void* context);

// Inside a completion callback, on its thread: why its request ended, and
// that as a line for a log (the certificate check's own reason added; never
// a URL, header or body). Elsewhere kLoHttpEndReply and "".
ELoHttpEnd loHttpEndCause();
const char* loHttpEndText();
// The words of a cause alone ("no connection to the server" ...).
const char* loHttpEndName(int32_t cause);

const char* loHttpGetVersion();    // "1.0.0.2"
const char* loHttpGetBuildTime();  // "%s %s" of the build date and time
// Logs the proxy settings (never the password) and every transfer.
void loHttpDumpState();

// Called by the handle layer with the header block of each of its replies.
typedef void (*loHttpHeaderHook)(int64_t status, const char* headers, uint64_t headersLen,
                                 void* userData);
void loHttpSetHeaderHook(loHttpHeaderHook hook);
loHttpHeaderHook loHttpGetHeaderHook();

// The library's process-wide settings object.
struct TLoHttpSettings {
  std::recursive_mutex mutex;  // guards proxy
  TLoHttpProxy proxy;
  char buildTime[128];
};
TLoHttpSettings& loHttpSettings();
// Replaces / copies the proxy record as a whole, under the settings mutex.
void loHttpSetProxy(const TLoHttpProxy* proxy);
void loHttpGetProxy(TLoHttpProxy* out);

// TLS trust: the system store plus this PEM file of CA certificates.
void loHttpSetCaFile(const char* path);

// ---- digest authentication ------------------------------------------------------

// Reads a challenge of a 401 reply into digest. 1 when one was found, 0
// otherwise (digest untouched).
// - headers: the header block, NUL-terminated; at most length bytes are
//   looked at.
// - The challenge is the first header line that begins with prefix (e.g.
//   "WWW-Authenticate: Digest"), ASCII case ignored; the prefix inside
//   another header's value does not count. The prefix need not end the
//   scheme word: "WWW-Authenticate: Digest" also opens a "Digest_MD5" or a
//   "Digest_SM3" line, and the rest of the word is no parameter.
// - Only that line is read, as name=value pairs between commas and blanks
//   (blanks around "=" allowed, empty list items skipped); a value is a
//   quoted text (a backslash takes the next character, an unclosed quote
//   runs to the end of the line) or runs up to a blank or a comma. A bare
//   word (no "=") after at least one pair is the scheme word of the next
//   challenge on that line: reading stops there. A bare word before the
//   first pair is skipped.
// - realm, qop, algorithm, nonce and opaque (names compared exactly) are
//   copied, cut to their field; stale sets 1 for exactly "true", 0 for
//   anything else; other names are ignored. A name given twice: the later
//   value stands.
// No lock; digest is the caller's.
int loHttpParseDigestChallenge(const char* headers, uint64_t length, const char* prefix,
                               TLoHttpDigest* digest);

// What makes a challenge unusable for a signed retry; a server that sends
// one would refuse any answer to it.
enum : uint32_t {
  kLoHttpDigestNoRealm = 1u << 0,
  kLoHttpDigestNoNonce = 1u << 1,            // absent or empty
  kLoHttpDigestRepeated = 1u << 2,           // a known name given twice
  kLoHttpDigestCut = 1u << 3,                // a value longer than its field
  kLoHttpDigestUnknownAlgorithm = 1u << 4,   // none of MD5, SHA-256, SM3 (or absent)
};
// loHttpParseDigestChallenge that also sets *faults (may be null) to the
// bits above of the challenge it read, 0 when it found none.
int loHttpParseDigestChallengeEx(const char* headers, uint64_t length, const char* prefix,
                                 TLoHttpDigest* digest, uint32_t* faults);
// The faults as a text for a log line ("no realm, no nonce"); no value of
// the challenge goes into it.
std::string loHttpDigestFaultText(uint32_t faults);
// The response itself is computed by CHttpTransfer::GenerateResponse (httpstack.h).

// ---- cookies ---------------------------------------------------------------------

// Saves the Set-Cookie lines of a NUL-terminated header block into the store,
// by host (when given) and path. An empty value, Max-Age=0 or an Expires date
// in the past deletes the cookie. Over-long fields are cut; cookies that find
// no free entry or slot are dropped.
void loHttpSaveCookies(TLoHttpCookieEntry* store, uint64_t count, const char* headers,
                       const char* host = nullptr);
// Texts of 512 bytes each; 0 once count are filled, -1 when the block ends first.
int loHttpGetAuthCookies(const char* headers, char (*out)[512], int count);
// sue and sup hold 512 bytes each; 0 once both were seen, -1 otherwise.
int loHttpFindSsoCookies(const char* headers, char* sue, char* sup);

#endif  // HTTP_STACK_LOHTTP_H
