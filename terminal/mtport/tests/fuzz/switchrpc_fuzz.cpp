// The media-switch and port methods behind the bounded server, fed an
// XML-RPC parameter list from the input: its first line names the method
// (a name that is none of the thirteen picks one by its first byte), the
// rest goes between <params> and </params> of one call. Whatever the
// parameters, a switch method answers 1 or a fault (anything else aborts),
// and the port methods give the allocator only what parses.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mtport/mtport.h"
#include "mtport/mtportrpc.h"
#include "mtport/mtswitchrpc.h"
#include "mtxmlrpc/mtrpcserver.h"
#include "rpc_test_util.h"

namespace {

// The nine switch methods first.
const char* const kMethods[] = {
    "AddSwitch",     "RemoveSwitch",         "AddSrcSwitch",        "RemoveSrcSwitch",
    "AddDump",       "RemoveDump",           "AddMany2OneSwitch",   "RemoveMany2OneSwitch",
    "SpecifyFwdSrc", "AllocFreePortSection", "FreeUsedPortSection", "AllocFreePort",
    "FreeUsedPort",
};
constexpr size_t kSwitchCount = 9;
constexpr size_t kMethodCount = sizeof(kMethods) / sizeof(kMethods[0]);

struct Harness {
  Harness() {
    // Bases apart from the ports of a machine's services.
    mtPortSetBasePort(0, 30000, 35000);
    server.EnableIntrospection();
  }
  CMtRpcServer server{"FuzzSwitch"};
  CMtPortRpcMethods port{&server};
  CMtSwitchRpcMethods sw{&server};
};

// What the server writes back to the request, served until it closes the
// connection or has answered.
std::string Exchange(CMtRpcServer& server, const std::string& request) {
  std::string answer;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return answer;
  int buf = 1 << 20;
  setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &buf, sizeof(buf));
  setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &buf, sizeof(buf));
  size_t off = 0;
  while (off < request.size()) {
    const ssize_t n =
        send(sv[0], request.data() + off, request.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
  shutdown(sv[0], SHUT_WR);
  server.AdoptConnection(sv[1]);
  char chunk[65536];
  for (int pass = 0; pass < 64 && server.Connections() > 0; pass++) {
    server.Serve(0.001);
    ssize_t n;
    while ((n = recv(sv[0], chunk, sizeof(chunk), MSG_DONTWAIT)) > 0)
      answer.append(chunk, static_cast<size_t>(n));
  }
  server.shutdown();
  close(sv[0]);
  return answer;
}

bool IsSwitch(const std::string& method) {
  for (size_t i = 0; i < kSwitchCount; i++) {
    if (method == kMethods[i]) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* h = new Harness();
  if (size == 0 || size > MTRPC_BODY_MAX) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t eol = input.find('\n');
  std::string method = input.substr(0, eol);
  bool known = false;
  for (const char* m : kMethods) known = known || method == m;
  if (!known) method = kMethods[static_cast<uint8_t>(input[0]) % kMethodCount];
  const std::string params = eol == std::string::npos ? std::string() : input.substr(eol + 1);
  const std::string request = rpctest::Post(rpctest::CallXml(method, params));
  const std::string answer = Exchange(h->server, request);
  // A refusal at the HTTP level, a fault, or the method's own answer.
  const bool refused = answer.empty() || answer.rfind("HTTP/1.1 200", 0) != 0 ||
                       answer.find("<fault>") != std::string::npos;
  if (!refused && IsSwitch(method) && answer.find("<i4>1</i4>") == std::string::npos) abort();
  return 0;
}
