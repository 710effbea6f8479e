// Role ports in random mode on a machine with 2,000 sockets open.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "mtport/mtport.h"
#include "port.pb.h"
#include "structcfg.pb.h"

namespace {

const char* const kRoles[] = {
    "PORTS_H323TcpPortRange", "PORTS_H323NonStandCallingPort", "PORTS_RecvAud0", "PORTS_RecvVid0",
    "PORTS_RecvAssVid",       "PORTS_RecvAssAud",              "PORTS_RecvFecc", "PORTS_SendFecc",
    "PORTS_BFCP",             "PORTS_SendAud0",                "PORTS_SendVid0", "PORTS_SendAssVid",
    "PORTS_SendAssAud",       "PORTS_H323PXY",                 "PORTS_DisplayToRecvAss",
};

// 1,000 listening TCP and 1,000 UDP sockets on loopback, held for the run.
class OpenSockets {
 public:
  explicit OpenSockets(int n) {
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < static_cast<rlim_t>(n + 256)) {
      rl.rlim_cur = rl.rlim_max < static_cast<rlim_t>(n + 256) ? rl.rlim_max : n + 256;
      setrlimit(RLIMIT_NOFILE, &rl);
    }
    for (int i = 0; i < n; i++) {
      const bool tcp = i % 2 == 0;
      const int fd = socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
      if (fd < 0) break;
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || (tcp && listen(fd, 1) != 0)) {
        close(fd);
        break;
      }
      fds_.push_back(fd);
    }
  }
  ~OpenSockets() {
    for (int fd : fds_) close(fd);
  }
  size_t size() const { return fds_.size(); }

 private:
  std::vector<int> fds_;
};

void BM_AllRolePortsRandomMode(benchmark::State& state) {
  OpenSockets sockets(2000);
  state.counters["sockets"] = static_cast<double>(sockets.size());
  mtPortGetPort(1, 60010, 60040);
  for (auto _ : state) {
    for (const char* role : kRoles) {
      mt::port::TPort p;
      benchmark::DoNotOptimize(mtPortGetRolePort(role, &p));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sizeof(kRoles) / sizeof(kRoles[0])));
}
BENCHMARK(BM_AllRolePortsRandomMode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
