// Records and callback types shared by the HTTP stack and its request API.
#ifndef HTTP_STACK_LOHTTPDEFS_H
#define HTTP_STACK_LOHTTPDEFS_H

#include <cstdint>

// Ends every request of the stack exactly once.
//   result: 0 reply complete (or never sent: status 0), -1 connection closed or
//           request dropped/refused, 1 reply did not parse, 2 bytes after the
//           reply, 3 body could not be decompressed.
//   body/headers: valid only during the call (the stack frees them afterwards);
//           both are followed by a NUL byte that is not counted in the length.
// Runs without the stack lock, one callback at a time, in the order the
// requests ended: on the stack's network thread or on the thread that called
// into the stack. It should return quickly (the next callbacks wait for it);
// it may add new requests.
// The return value is ignored.
typedef int (*loHttpCompletionCallback)(int result, int64_t status, const char* body,
                                        uint64_t bodyLen, const char* headers,
                                        uint64_t headersLen, void* context);

// Why a request ended; a completion callback asks with loHttpEndCause (lohttp.h).
enum ELoHttpEnd : int32_t {
  kLoHttpEndReply = 0,          // a reply came: its result and status say the rest
  kLoHttpEndNoConnection = 1,   // refused, unreachable, not connected within the time-out,
                                // a name that did not resolve, no socket free
  kLoHttpEndCertUntrusted = 2,  // the server's certificate did not verify (issuer, dates ...)
  kLoHttpEndCertWrongHost = 3,  // the certificate is for another host
  kLoHttpEndTls = 4,            // the TLS handshake failed otherwise
  kLoHttpEndClosed = 5,         // the connection ended before the reply was complete
  kLoHttpEndIdle = 6,           // the server sent nothing for the idle time-out
  kLoHttpEndCancelled = 7,      // loHttpCancel, loHttpCloseAll or the stack's end
  kLoHttpEndRefused = 8,        // the stack would not take or write the request
  kLoHttpEndBadReply = 9,       // the reply did not parse, ran on or did not inflate
};

// HTTP Digest state of one caller. Every field is NUL-terminated within its size.
struct TLoHttpDigest {
  char username[65];
  char realm[65];
  char nonce[193];
  char uri[1025];
  char cnonce[65];  // caller puts 16 random bytes here; GenerateResponse turns them into hex
  char algorithm[17];
  char qop[9];
  char opaque[257];
  char nc[9];
  char response[65];
  char stale;  // 1 when the challenge said stale=true
  char scheme[16];  // "Digest" or "Digest_SM3"
};

struct TLoHttpCookie {
  char name[64];
  char value[256];
};

// One cookie path of a caller's store. An empty path marks a free entry, an
// empty name a free slot. `host` is empty for cookies saved without a host
// (those are sent to every host); otherwise the entry belongs to that host.
struct TLoHttpCookieEntry {
  char path[64];
  TLoHttpCookie cookies[4];
  char host[256];
};

// Process-wide proxy settings: type 1 sends every request through the SOCKS5
// proxy below; any other type connects directly.
struct TLoHttpProxy {
  int32_t type;
  char host[256];
  uint16_t port;
  char username[256];
  char password[256];
};

#endif  // HTTP_STACK_LOHTTPDEFS_H
