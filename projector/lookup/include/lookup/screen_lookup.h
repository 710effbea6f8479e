// The two HTTPS lookups that turn a projection code into a box address:
// an account token from the platform's digest-token service (answering its
// HTTP Digest challenge once), then the device record of the code. Every
// outcome goes to one process-wide result callback:
//   kind 0  the 401 challenge, as a TLoHttpDigest (length kDigestStateSize),
//           while no answer was sent
//   kind 1  the token reply's body (200 with a body)
//   kind 2  the device reply's body (200 with a body)
//   kind 6  (null, 0): any other outcome of either request, a second 401,
//           a URL that does not fit its buffer, a host that cannot be a
//           server ("", "0.0.0.0"), a code that is no path segment
// The texts are valid only during the call.
//
// Credentials (the consumer key, the Digest password, the account token and
// the token reply's body) are never printed.
//
// Thread safety: the request functions from any thread, one lookup at a
// time; the callback runs on the HTTP client's network thread (or, for a
// refused request, on the caller's thread). The retry flag is atomic.
#ifndef LOOKUP_SCREEN_LOOKUP_H
#define LOOKUP_SCREEN_LOOKUP_H

#include <cstdint>
#include <string>

#include "http_stack/lohttpdefs.h"

enum : int {
  kLookupTokenDigest = 0,
  kLookupTokenRsp = 1,
  kLookupDeviceIp = 2,
  kLookupTokenError = 6,
};
constexpr int kDigestStateSize = static_cast<int>(sizeof(TLoHttpDigest));
// URL and parameter texts are built in buffers of this size.
constexpr size_t kLookupTextMax = 257;
// Longest projection code sent.
constexpr size_t kScreenCodeMax = 16;

typedef void (*ThrowScreenResultCallbackFn)(int kind, const char* data, int length);
// Null until set; set before the first request.
void SetThrowScreenResultCallback(ThrowScreenResultCallbackFn callback);

// Values a deployment changes; never printed.
struct LookupSettings {
  // Consumer key of the token request and the Digest user name.
  std::string consumerKey = "flintora";
  std::string digestPassword = "90571364";
};
LookupSettings GetLookupSettings();
void SetLookupSettings(const LookupSettings& settings);

// A code that goes into the device path as one segment: 1 to kScreenCodeMax
// bytes, neither "." nor "..".
bool IsUsableScreenCode(const std::string& code);

void GetDigetstTokenCmd(const char* host, int port);
// digest: the state kind 0 delivered (the caller's copy; filled here).
void CalcDigestTokenRsp(const char* host, int port, TLoHttpDigest* digest, int nonceCount);

class CRestService {
 public:
  static void GetDeviceIpByScreenCode(const char* host, int port, const char* token,
                                      const char* code);
};

// Completion callbacks handed to the HTTP client (loHttpCompletionCallback).
int CallBack_ThrowScreen(int result, int64_t status, const char* body, uint64_t bodyLen,
                         const char* headers, uint64_t headersLen, void* context);
int CallBack_GetIpByScreenCode(int result, int64_t status, const char* body, uint64_t bodyLen,
                               const char* headers, uint64_t headersLen, void* context);

// The HTTP client's log hook: "pchbuf=<line>" on standard output.
void LookupLogHook(const char* text);

// 1 from the Digest answer's sending until its reply came.
int DigestRetryFlag();
void ResetDigestRetryFlagForTest();

#endif  // LOOKUP_SCREEN_LOOKUP_H
