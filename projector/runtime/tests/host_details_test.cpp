/*
 * Tests how the host's IP address, MAC address, default route and OS description are found. The
 * selection functions take their input as arguments, so the tests feed them invented interface
 * lists and route tables and do not depend on the machine's network. Only the last test asks the
 * running system.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/utsname.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host_details_internal.h"
#include "runtime/host_details.h"

namespace {

// An interface list as getifaddrs gives it, built from short descriptions.
class FakeInterfaces {
 public:
  // The kind decides which other fields count: ip is read for kIpv4 alone and hatype for kLink
  // alone.
  struct Entry {
    const char* name;
    enum { kNone, kIpv4, kIpv6, kLink } kind;
    const char* ip;          // kIpv4
    unsigned short hatype;   // kLink
    bool loopback;
  };
  explicit FakeInterfaces(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      nodes_.emplace_back();
      ifaddrs& node = nodes_.back();
      std::memset(&node, 0, sizeof(node));
      // The name is not copied, so the entry's text must outlive the list; the tests pass string
      // literals.
      node.ifa_name = const_cast<char*>(e.name);
      node.ifa_flags = IFF_UP | (e.loopback ? IFF_LOOPBACK : 0);
      addrs_.emplace_back();
      sockaddr_storage& a = addrs_.back();
      std::memset(&a, 0, sizeof(a));
      if (e.kind == Entry::kIpv4) {
        auto* in = reinterpret_cast<sockaddr_in*>(&a);
        in->sin_family = AF_INET;
        inet_pton(AF_INET, e.ip, &in->sin_addr);
      } else if (e.kind == Entry::kIpv6) {
        reinterpret_cast<sockaddr_in6*>(&a)->sin6_family = AF_INET6;
      } else if (e.kind == Entry::kLink) {
        auto* ll = reinterpret_cast<sockaddr_ll*>(&a);
        ll->sll_family = AF_PACKET;
        ll->sll_hatype = e.hatype;
        ll->sll_halen = 6;
        // The last byte is the entry's position in the list, counted from 1, so an expected
        // address tells which entry was picked.
        const unsigned char mac[6] = {0x02, 0x42, 0xac, 0x11, 0x00, static_cast<unsigned char>(nodes_.size())};
        std::memcpy(ll->sll_addr, mac, 6);
      }
      // An interface without an address has a null ifa_addr in a real list too, so the code under
      // test must check it before reading the family.
      node.ifa_addr = e.kind == Entry::kNone ? nullptr : reinterpret_cast<sockaddr*>(&a);
    }
    // Written as i + 1 < size because size - 1 would wrap round on an empty list. The last node's
    // ifa_next stays null from the memset and ends the list.
    for (size_t i = 0; i + 1 < nodes_.size(); i++) nodes_[i].ifa_next = &nodes_[i + 1];
  }
  const ifaddrs* list() const { return nodes_.empty() ? nullptr : &nodes_.front(); }

 private:
  std::deque<ifaddrs> nodes_;  // stable addresses
  std::deque<sockaddr_storage> addrs_;
};

using E = FakeInterfaces::Entry;

TEST(HostDetails, TheIpAddressIsTheDefaultRoutesElseTheFirstNotLoopback) {
  // The order matters: docker0 is the first entry that is not loopback, so it is the fallback. The
  // route's interface eth0 starts with an entry without address and an IPv6 one, which must be
  // passed over to reach 192.168.1.20.
  const std::vector<E> machine = {
      {"lo", E::kIpv4, "127.0.0.1", 0, true},   {"docker0", E::kIpv4, "172.17.0.1", 0, false},
      {"eth0", E::kNone, nullptr, 0, false},     {"eth0", E::kIpv6, nullptr, 0, false},
      {"eth0", E::kIpv4, "192.168.1.20", 0, false}, {"eth0", E::kIpv4, "192.168.1.21", 0, false},
      {"wlan0", E::kIpv4, "10.0.0.7", 0, false},
  };
  struct Case {
    const char* what;
    std::vector<E> interfaces;
    std::string route;
    std::string expected;
  };
  const Case cases[] = {
      {"the default route's interface, its first address", machine, "eth0", "192.168.1.20"},
      {"another default route", machine, "wlan0", "10.0.0.7"},
      {"no default route: the first not loopback", machine, "", "172.17.0.1"},
      {"a route interface without IPv4", machine, "tun0", "172.17.0.1"},
      {"only loopback", {{"lo", E::kIpv4, "127.0.0.1", 0, true}}, "", qmp::kNoIpAddress},
      {"a 127 address not marked loopback", {{"lo2", E::kIpv4, "127.0.1.1", 0, false}}, "",
       qmp::kNoIpAddress},
      {"no IPv4 at all", {{"eth0", E::kIpv6, nullptr, 0, false}}, "eth0", qmp::kNoIpAddress},
      {"no list", {}, "eth0", qmp::kNoIpAddress},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeInterfaces fake(c.interfaces);
    EXPECT_EQ(qmp::host::IpFromInterfaces(fake.list(), c.route), c.expected);
  }
  EXPECT_STREQ(qmp::kNoIpAddress, "Unable to get IP Address");
}

TEST(HostDetails, TheMacAddressIsTheFirstEthernetTypeInterfaces) {
  FakeInterfaces machine({{"lo", E::kLink, nullptr, ARPHRD_LOOPBACK, true},
                          {"eth0", E::kIpv4, "192.168.1.20", 0, false},
                          {"wlan0", E::kLink, nullptr, ARPHRD_ETHER, false},
                          {"eth1", E::kLink, nullptr, ARPHRD_ETHER, false}});
  // The ending 03 is wlan0, the third entry. The first entry also carries a link address but has
  // the loopback type, and eth1 would have given 04.
  EXPECT_EQ(qmp::host::MacFromInterfaces(machine.list()), "02:42:ac:11:00:03");
  FakeInterfaces noEthernet({{"lo", E::kLink, nullptr, ARPHRD_LOOPBACK, true},
                             {"tun0", E::kLink, nullptr, ARPHRD_NONE, false}});
  EXPECT_EQ(qmp::host::MacFromInterfaces(noEthernet.list()), "");
  EXPECT_EQ(qmp::host::MacFromInterfaces(nullptr), "");
}

TEST(HostDetails, TheDefaultRouteIsTheUpOneOfLowestMetricInTheRouteTable) {
  const std::string head =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  struct Case {
    const char* what;
    std::string table;
    std::string expected;
  };
  // A default route has destination 00000000 and the lowest bit set in its flags, so 0003 counts
  // and 0002 does not, even with metric 0. At equal metric the earlier line wins: eth0 before
  // usb0, both at 100. Among the odd lines, one has too few fields, one has flags that are no hex
  // number and one has a 40-character name. They are skipped although two of them have a lower
  // metric than eth2.
  const Case cases[] = {
      {"one default", head +
                          "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                          "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
       "eth0"},
      {"lowest metric wins", head +
                                 "wlan0\t00000000\t0100000A\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                                 "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                                 "usb0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
       "eth0"},
      {"a default that is down", head + "eth0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n",
       ""},
      {"no default", head + "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n", ""},
      {"cut and odd lines", head + "eth0\t00000000\t0101A8C0\n" +
                                "eth1 00000000 0 zz 0 0 1 00000000\n" +
                                std::string(40, 'x') + " 00000000 0 1 0 0 1 00000000\n" +
                                "eth2 00000000 0 1 0 0 5 00000000\n",
       "eth2"},
      {"header only", head, ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qmp::host::DefaultRouteInterface(c.table), c.expected);
  }
}

TEST(HostDetails, TheOsDescriptionJoinsNameReleaseAndMachine) {
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  // The expected text comes from uname at run time, since release and machine differ from host to
  // host.
  EXPECT_EQ(qmp::GetOsDescription(), std::string("Linux_") + u.release + "_" + u.machine);
  // Just not empty: the address depends on the machine, and without one the function still returns
  // a text.
  EXPECT_FALSE(qmp::GetIPAddress().empty());
}

}  // namespace
