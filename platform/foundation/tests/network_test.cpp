// The address pick over interface lists and route tables of other machines.
#include "foundation/network.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <cstring>
#include <deque>

namespace {

// Put in front of each table below, so the rows there give only the routes. The fields follow this
// order, with addresses, flags and masks in hexadecimal.
constexpr char kRouteHead[] =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(Network, DefaultRouteIsTheUpZeroRouteWithTheLowestMetric) {
  const struct {
    std::string routes;
    std::optional<std::string> iface;
  } kRows[] = {
      {"eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n", std::nullopt},
      {"eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", "eth0"},
      {"wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
       "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
       "usb0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
       "eth0"},
      {"tun0\t00000000\t00000000\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"  // not up
       "eth1\t00000000\t0100A8C0\t0003\t0\t0\t5\t00000000\t0\t0\t0\n",
       "eth1"},
      {"eth0\t00000000\t0101A8C0\n"  // cut
       "eth1 00000000 0 zz 0 0 1 00000000\n" +
           std::string(IFNAMSIZ, 'x') + " 00000000 0 1 0 0 1 00000000\n" +
           "eth2 00000000 0 1 0 0 -1 00000000\n"
           "eth3 00000000 0 1 0 0 7 00000000",  // no line break at the end
       "eth3"},
      {"garbage line\n\t\t\n", std::nullopt},
  };
  // In the damaged table each line before eth3 fails in its own way: too few fields, flags that
  // are not hexadecimal, a name of IFNAMSIZ characters, which leaves no room for the ending NUL,
  // and a negative metric. Reading must go on past them to eth3.
  for (const auto& r : kRows)
    EXPECT_EQ(foundation::defaultRouteInterface(kRouteHead + r.routes), r.iface) << r.routes;
  EXPECT_EQ(foundation::defaultRouteInterface(""), std::nullopt);
}

// Builds one list entry. Here loopback follows from the name "lo" alone, and ip must be a valid
// dotted address, since the result of inet_pton is not looked at.
foundation::Ipv4Address address(const char* name, const char* ip, bool up = true) {
  foundation::Ipv4Address a;
  a.name = name;
  a.up = up;
  a.loopback = std::string(name) == "lo";
  inet_pton(AF_INET, ip, &a.address);
  return a;
}

TEST(Network, TheDefaultRoutesInterfaceWinsThenTheFirstUpNonLoopbackOne) {
  const auto lo = address("lo", "127.0.0.1");
  const auto eth0 = address("eth0", "10.0.0.5");
  const auto wlan0 = address("wlan0", "192.168.1.7");
  const auto docker0 = address("docker0", "172.17.0.1");
  const auto down = address("eth1", "10.9.9.9", false);
  // The route's interface is a preference, not a condition: ppp0 has no entry in its list, so the
  // choice falls back to eth0. Loopback and down entries are passed over even when nothing else is
  // left.
  const struct {
    std::vector<foundation::Ipv4Address> list;
    std::optional<std::string> route;
    std::optional<std::string> ip;
  } kRows[] = {
      {{lo, eth0, wlan0, docker0}, std::string("wlan0"), "192.168.1.7"},
      {{lo, eth0, wlan0, docker0}, std::nullopt, "10.0.0.5"},  // not the last one listed
      {{lo, eth0, docker0}, std::string("ppp0"), "10.0.0.5"},  // the route's has none
      {{lo, down, wlan0}, std::nullopt, "192.168.1.7"},
      {{lo, down}, std::nullopt, std::nullopt},
      {{}, std::string("eth0"), std::nullopt},
  };
  for (const auto& r : kRows)
    EXPECT_EQ(foundation::pickIpv4Address(r.list, r.route), r.ip) << r.ip.value_or("-");
}

TEST(Network, ListsKeepIpv4EntriesWithTheirFlagsAndTell127AsLoopback) {
  struct Entry {
    const char* name;
    int family;  // 0: no address
    const char* ip;
    unsigned flags;
  };
  const Entry kEntries[] = {
      {"lo", AF_INET, "127.0.0.1", IFF_UP | IFF_LOOPBACK},
      {"eth0", 0, nullptr, IFF_UP},
      {"eth0", AF_INET6, nullptr, IFF_UP},
      {"eth0", AF_INET, "192.168.1.20", IFF_UP},
      {"dummy0", AF_INET, "127.0.1.1", IFF_UP},
      {"eth1", AF_INET, "10.9.9.9", 0},
  };
  // Deques, because emplace_back leaves references and pointers to earlier elements valid; the
  // nodes point into both containers.
  std::deque<ifaddrs> nodes;
  std::deque<sockaddr_storage> addrs;
  for (const Entry& e : kEntries) {
    ifaddrs& node = nodes.emplace_back();
    std::memset(&node, 0, sizeof node);
    node.ifa_name = const_cast<char*>(e.name);
    node.ifa_flags = e.flags;
    sockaddr_storage& a = addrs.emplace_back();
    std::memset(&a, 0, sizeof a);
    a.ss_family = static_cast<sa_family_t>(e.family);
    if (e.family == AF_INET)
      inet_pton(AF_INET, e.ip, &reinterpret_cast<sockaddr_in*>(&a)->sin_addr);
    node.ifa_addr = e.family == 0 ? nullptr : reinterpret_cast<sockaddr*>(&a);
  }
  // The last node keeps the null ifa_next from memset, which ends the list.
  for (size_t i = 0; i + 1 < nodes.size(); i++) nodes[i].ifa_next = &nodes[i + 1];

  const std::vector<foundation::Ipv4Address> list = foundation::ipv4Addresses(&nodes.front());
  // Fatal, because the loop below indexes kWant, which has four rows, by positions in list.
  ASSERT_EQ(list.size(), 4u);
  const struct {
    const char* name;
    bool up, loopback;
  } kWant[] = {
      {"lo", true, true}, {"eth0", true, false}, {"dummy0", true, true}, {"eth1", false, false}};
  for (size_t i = 0; i < list.size(); i++) {
    EXPECT_EQ(list[i].name, kWant[i].name);
    EXPECT_EQ(list[i].up, kWant[i].up) << kWant[i].name;
    EXPECT_EQ(list[i].loopback, kWant[i].loopback) << kWant[i].name;
  }
  EXPECT_EQ(foundation::pickIpv4Address(list, std::nullopt), "192.168.1.20");
  EXPECT_TRUE(foundation::ipv4Addresses(nullptr).empty());
}

}  // namespace
