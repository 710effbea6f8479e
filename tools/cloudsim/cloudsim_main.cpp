// Starts the HTTPS fake with a fresh test CA and prints where it listens:
//   port=<port>
//   ca_file=<path of the CA certificate to trust>
//   signalling_port=<port of the conference signalling fake (wss)>
//   aps_port=<port>   with --aps: the access-point fake, account "demo" with
//                     the password of $CLOUDSIM_APS_PASSWORD ("demo" unset)
// then serves until SIGINT or SIGTERM.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include "cloudsim/cloudsim.h"
#include "cloudsim/platform.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
  bool platform = false;  // --platform: the platform fake too, on its own port
  bool aps = false;       // --aps: the access-point fake too
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--platform") == 0) {
      platform = true;
      continue;
    }
    if (std::strcmp(argv[i], "--aps") == 0) {
      aps = true;
      continue;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("usage: cloudsim [--platform] [--aps]\n  starts the HTTPS fake on 127.0.0.1 with a fresh test CA,\n"
                  "  prints port=<port> and ca_file=<path>, serves until SIGINT/SIGTERM\n");
      return 0;
    }
    std::fprintf(stderr, "cloudsim: unknown argument %s\n", argv[i]);
    return 2;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  try {
    cloudsim::TestCa ca;
    cloudsim::ServerOptions options = cloudsim::ServerOptions::Https(ca);
    options.safety.lifetime = std::chrono::milliseconds(0);  // until signalled
    cloudsim::HttpServer server(options);
    server.Route("GET", "/", cloudsim::Response::Text(200, "cloudsim\n"));
    cloudsim::SignallingOptions signalling_options;
    signalling_options.safety.lifetime = std::chrono::milliseconds(0);
    cloudsim::SignallingServer signalling(&ca, signalling_options);
    std::printf("port=%u\nca_file=%s\n", static_cast<unsigned>(server.port()),
                ca.ca_file().c_str());
    std::unique_ptr<cloudsim::PlatformFake> platform_fake;
    if (platform) {
      cloudsim::PlatformOptions po;
      po.safety.lifetime = std::chrono::milliseconds(0);
      platform_fake.reset(new cloudsim::PlatformFake(&ca, po));
      std::printf("platform_port=%u\n", static_cast<unsigned>(platform_fake->port()));
      // One account store: the signalling fake registers the platform's token.
      cloudsim::PlatformFake* issued = platform_fake.get();
      signalling.SetTokenCheck([issued](const std::string& t) { return t == issued->Token(); });
    }
    std::printf("signalling_port=%u\n", static_cast<unsigned>(signalling.port()));
    std::unique_ptr<cloudsim::ApsServer> aps_server;
    if (aps) {
      cloudsim::ApsOptions o;
      o.accounts = std::make_shared<cloudsim::AccountStore>();
      const char* pwd = std::getenv("CLOUDSIM_APS_PASSWORD");
      o.accounts->Add({"demo", pwd != nullptr ? pwd : "demo", "0512000000001", "demo@example.com",
                       "demo", "", ""});
      o.server.safety.lifetime = std::chrono::milliseconds(0);
      aps_server = std::make_unique<cloudsim::ApsServer>(ca, o);
      std::printf("aps_port=%u\n", static_cast<unsigned>(aps_server->port()));
    }
    std::fflush(stdout);
    while (g_stop == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cloudsim: %s\n", e.what());
    return 1;
  }
  return 0;
}
