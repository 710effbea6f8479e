/*
 * Checks name lookup, address printing, the choice of the local address, the configured DNS server
 * and the reachability questions. Ranking and choosing run on fixed tables, so their results do
 * not depend on the machine's interfaces. The local address and the DNS server do come from the
 * machine and are compared with a second way of reading them. Addresses travel as 32-bit values in
 * network byte order, the form inet_addr returns. The reachability tests install a fake probe,
 * which is global while the fake lives.
 */
#include "shellutil/netutil.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "shellutil/networkstatesutil.h"
#include "shellutiltest/fake_reachability.h"

namespace shellutil {
namespace {

// Names that fail before any query leaves the machine: an empty label, a
// label over 63 bytes, a NUL inside.
const std::string kNeverResolves[] = {"", "bad..name", std::string(64, 'a') + ".example",
                                      std::string("local\0host", 10)};

// Dotted text needs no lookup, so the expected value is plain inet_addr. A failed lookup shows as
// 0 in the numeric form and as nullopt in the text form, and both must fail for the same names.
TEST(NetUtil, DottedTextResolvesToItselfAndBadNamesToZero) {
  EXPECT_EQ(NetUtil::dnsQueryAndReturnIp("10.1.2.3"), inet_addr("10.1.2.3"));
  EXPECT_EQ(NetUtil::dnsQueryAndReturnIp("127.0.0.1"), inet_addr("127.0.0.1"));
  EXPECT_EQ(NetUtil::dnsQueryAndReturnCharIp("10.1.2.3"), std::optional<std::string>("10.1.2.3"));
  for (const std::string& name : kNeverResolves) {
    EXPECT_EQ(NetUtil::dnsQueryAndReturnIp(name), 0u) << name;
    EXPECT_EQ(NetUtil::dnsQueryAndReturnCharIp(name), std::nullopt) << name;
  }
}

TEST(NetUtil, LocalhostResolvesThroughTheHostsFile) {
  EXPECT_EQ(NetUtil::dnsQueryAndReturnIp("localhost"), inet_addr("127.0.0.1"));
}

// The lowest byte is the first number: 0x04030201 has 01 lowest and prints as 1.2.3.4. Zero and
// all ones are printed like other values, not treated as errors.
TEST(NetUtil, AddressValuesPrintLowestByteFirst) {
  const struct {
    uint32_t value;
    const char* text;
  } kRows[] = {
      {inet_addr("10.1.2.3"), "10.1.2.3"},
      {0, "0.0.0.0"},
      {0xffffffffu, "255.255.255.255"},
      {0x04030201u, "1.2.3.4"},
  };
  for (const auto& row : kRows) EXPECT_EQ(NetUtil::getIpStringFromValue(row.value), row.text);
}

// A higher rank is preferred and 0 means not to be used. The prefix alone is not enough: "ppp0"
// ranks 4 but "ppp" and "pppx" rank 0, and "br0" ranks 3 while the container bridge "br-1a2b3c"
// ranks 0.
TEST(NetUtil, InterfacesRankByTheirLinuxNames) {
  const struct {
    const char* name;
    int rank;
  } kRows[] = {
      {"ppp0", 4},   {"ppp12", 4},   {"tun0", 4},      {"br0", 3},        {"bridge0", 3},
      {"eth0", 2},   {"enp3s0", 2},  {"eno1", 2},      {"ens33", 2},      {"wlan0", 2},
      {"wlp2s0", 2}, {"wwan0", 1},   {"wwp0s20u4", 1}, {"lo", 0},         {"docker0", 0},
      {"br-1a2b3c", 0}, {"virbr0", 0}, {"tap0", 0},    {"ppp", 0},        {"pppx", 0},
      {"en", 0},     {"", 0},        {"veth12ab", 0},
  };
  for (const auto& row : kRows) EXPECT_EQ(NetUtil::interfaceRank(row.name), row.rank) << row.name;
}

// Builds an interface that is up and has an IPv4 address; the two flags stand for these in that
// order.
InterfaceAddress up(const char* name, const char* address) {
  return InterfaceAddress{name, true, true, inet_addr(address)};
}

TEST(NetUtil, TheHighestRankedInterfaceThatIsUpGivesTheLocalAddress) {
  // Both unusable links have names of rank 4, above eth0 with 2. When the list still yields eth0,
  // they were skipped and not merely outranked.
  InterfaceAddress down = up("ppp0", "10.8.0.9");
  down.up = false;
  InterfaceAddress noIpv4{"tun0", true, false, 0};
  const struct {
    const char* what;
    std::vector<InterfaceAddress> list;
    const char* address;
  } kRows[] = {
      {"VPN beside Ethernet", {up("lo", "127.0.0.1"), up("eth0", "192.168.1.20"), up("ppp0", "10.8.0.2")},
       "10.8.0.2"},
      {"only loopback", {up("lo", "127.0.0.1")}, "error"},
      {"nothing", {}, "error"},
      {"equal ranks: the first listed", {up("wlan0", "192.168.1.30"), up("eth0", "192.168.1.20")},
       "192.168.1.30"},
      {"a later higher rank replaces", {up("wwan0", "10.64.0.5"), up("eth0", "192.168.1.20")}, "192.168.1.20"},
      {"a bridge above Ethernet", {up("eth0", "192.168.1.20"), up("br0", "192.168.1.21")}, "192.168.1.21"},
      {"down and IPv4-less links are skipped", {down, noIpv4, up("eth0", "192.168.1.20")}, "192.168.1.20"},
      {"container bridges are skipped", {up("docker0", "172.17.0.1"), up("br-1a2b", "172.18.0.1")}, "error"},
  };
  // A later interface replaces the chosen one only with a strictly higher rank, so wlan0 listed
  // before eth0 wins at 2 against 2. "error" is the answer when no usable interface ranks above 0.
  for (const auto& row : kRows) EXPECT_EQ(NetUtil::pickLocalAddress(row.list), row.address) << row.what;
}

// The machine may have no usable interface, so both outcomes are accepted, but the text and the
// numeric form must agree on which one it is.
TEST(NetUtil, TheLocalValueIsTheLocalAddressOrAllOnes) {
  const std::string text = NetUtil::getLocalIPAddress();
  if (text == "error") {
    EXPECT_EQ(NetUtil::getLocalIPValue(), 0xffffffffu);
  } else {
    in_addr parsed{};
    ASSERT_EQ(inet_pton(AF_INET, text.c_str(), &parsed), 1) << text;
    EXPECT_EQ(NetUtil::getLocalIPValue(), parsed.s_addr);
  }
}

// The first IPv4 "nameserver" line of the configuration, read here by hand.
TEST(NetUtil, TheDnsServerIsTheFirstIpv4NameServerConfigured) {
  std::ifstream conf("/etc/resolv.conf");
  uint32_t first = 0;
  // Reading stops at the first address found. An IPv6 server fails inet_pton with AF_INET, so the
  // search passes on to the next line.
  for (std::string line; first == 0 && std::getline(conf, line);) {
    std::istringstream words(line);
    std::string key, value;
    in_addr a{};
    if (words >> key >> value && key == "nameserver" && inet_pton(AF_INET, value.c_str(), &a) == 1) first = a.s_addr;
  }
  // A machine without an IPv4 server gives nothing to compare with, so the test is skipped there.
  if (first == 0) GTEST_SKIP() << "no IPv4 name server configured";
  EXPECT_EQ(NetUtil::getDNSIp(), first);
}

TEST(NetworkStatesUtil, EachQuestionAsksTheProbeOnce) {
  const struct {
    int32_t status;
    bool network;
    bool wifi;
  } kRows[] = {{0, false, false}, {1, true, true}, {2, true, false}};
  shellutiltest::FakeReachability fake;
  for (const auto& row : kRows) {
    fake.set(row.status);
    // The fake keeps counting across the rows, so the count is taken afresh for each. Two
    // questions must add exactly two: an answer reused from the first would add one.
    const int before = fake.asked();
    EXPECT_EQ(NetworkStatesUtil::isEnableNetwork(), row.network) << row.status;
    EXPECT_EQ(NetworkStatesUtil::isEnableWifi(), row.wifi) << row.status;
    EXPECT_EQ(fake.asked(), before + 2);
  }
}

TEST(NetworkStatesUtil, WithoutAProbeTheNetworkCountsAsReachable) {
  {
    // The "not reachable" answer shows that the fake is in force; leaving the scope puts back the
    // probe that was there before, here none.
    shellutiltest::FakeReachability fake(0);
    EXPECT_FALSE(NetworkStatesUtil::isEnableNetwork());
  }
  EXPECT_TRUE(NetworkStatesUtil::isEnableNetwork());
  EXPECT_TRUE(NetworkStatesUtil::isEnableWifi());
}

}  // namespace
}  // namespace shellutil
