// Bytes a server sends after the upgrade, through the library's frame reader
// and the client's reassembly, on a fresh link per input. Whatever they are,
// the link ends once the server's side of the stream does, and only whole
// texts that are UTF-8 reach the receive callback.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nimbotest/eventually.h"
#include "raw_ws_peer.h"
#include "websocket/wsswrapper.h"

namespace {

constexpr int kWaitMs = 30000;

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    const uint8_t c = p[i];
    size_t more = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      i++;
      continue;
    } else if (c >= 0xc2 && c <= 0xdf) {
      more = 1;
      cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      more = 2;
      cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      more = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (n - i - 1 < more) return false;
    for (size_t k = 1; k <= more; k++) {
      if ((p[i + k] & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3f);
    }
    if ((more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10ffff ||
        (cp >= 0xd800 && cp <= 0xdfff))
      return false;
    i += more + 1;
  }
  return true;
}

std::atomic<int> g_results{0};
std::atomic<bool> g_connected{false};
std::atomic<int> g_closed{0};

struct Harness {
  wsstest::RawWsPeer peer;
  CWSSClient client{[](const char* p, int n) {
                      if (n < 0 || !IsUtf8(reinterpret_cast<const uint8_t*>(p), static_cast<size_t>(n))) {
                        std::fprintf(stderr, "a text that is not UTF-8 reached the callback\n");
                        std::abort();
                      }
                    },
                    [] { g_closed++; }};
  CWSSContext* ctx = nullptr;
};

Harness* g_harness = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WssRouteLibraryLog([](int, const char*) {});
  g_harness = new Harness;
  TWSSContextParam p;
  std::memset(&p, 0, sizeof(p));
  p.m_nGid = p.m_nUid = -1;
  p.m_nTimeoutSec = 5;
  g_harness->ctx = g_harness->client.createContext(p, 4096, 4096);
  if (g_harness->ctx == nullptr || g_harness->peer.port() == 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = *g_harness;
  const int results = g_results.load();
  const int closed = g_closed.load();
  auto result = [](bool ok) {
    g_connected = ok;
    g_results++;
  };
  if (!h.client.connect(h.ctx, h.peer.Url(), "", result, 0)) std::abort();
  if (!h.peer.AcceptUpgrade(kWaitMs)) std::abort();
  if (!nimbotest::Eventually([&] { return g_results.load() != results; }, kWaitMs) || !g_connected.load()) std::abort();
  h.peer.Send(std::string(reinterpret_cast<const char*>(data), size));  // the client may have left already
  h.peer.EndOutput();
  if (!h.peer.AwaitEnd(kWaitMs).bEnded) std::abort();  // the link outlived the stream
  if (!nimbotest::Eventually([&] { return g_closed.load() != closed; }, kWaitMs)) std::abort();
  h.peer.Drop();
  return 0;
}
