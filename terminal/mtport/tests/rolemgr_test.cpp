// Role ports (CPortMgr): the fixed table and the random pools.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fake_tables.h"
#include "mtport/mtport.h"
#include "port.pb.h"
#include "port_util.h"
#include "structcfg.pb.h"

namespace {

// One expected answer in fixed mode. A count of 0 still comes with a start there: the role reports
// where its ports would have begun.
struct Want {
  const char* role;
  u32 tcpStart, tcpCount, udpStart, udpCount;
};

// The starts are running sums over the table. Two TCP ranges of 10 from base 60010 put the later
// roles at 60030, and PORTS_H323PXY with 40 UDP ports at 60054 puts PORTS_DisplayToRecvAss at
// 60094.
TEST(RolePorts, FixedModeOffsetsFromTheTable) {
  ASSERT_TRUE(mtPortGetPort(0, 60010, 60040));
  const Want rows[] = {
      {"PORTS_H323TcpPortRange", 60010, 10, 60040, 0},
      {"PORTS_H323NonStandCallingPort", 60020, 10, 60040, 0},
      {"PORTS_RecvAud0", 60030, 0, 60040, 2},
      {"PORTS_RecvAssAud", 60030, 0, 60046, 0},
      {"PORTS_RecvFecc", 60030, 0, 60046, 1},
      {"PORTS_SendFecc", 60030, 0, 60047, 0},
      {"PORTS_BFCP", 60030, 0, 60047, 1},
      {"PORTS_SendAssAud", 60030, 0, 60054, 0},
      {"PORTS_H323PXY", 60030, 0, 60054, 40},
      {"PORTS_DisplayToRecvAss", 60030, 0, 60094, 2},
  };
  for (const Want& w : rows) {
    // Asking twice shows that a fixed-mode answer uses nothing up: the second call must return the
    // same numbers.
    for (int again = 0; again < 2; again++) {
      mt::port::TPort p;
      ASSERT_TRUE(mtPortGetRolePort(w.role, &p)) << w.role;
      EXPECT_EQ(p.tcp_start(), w.tcpStart) << w.role;
      EXPECT_EQ(p.tcp_count(), w.tcpCount) << w.role;
      EXPECT_EQ(p.udp_start(), w.udpStart) << w.role;
      EXPECT_EQ(p.udp_count(), w.udpCount) << w.role;
    }
  }
  mt::port::TPort p;
  EXPECT_FALSE(mtPortGetRolePort("PORTS_Unknown", &p));
  EXPECT_FALSE(mtPortGetRolePort(nullptr, &p));

  // Near the top of the port space the TCP range no longer fits.
  ASSERT_TRUE(mtPortGetPort(0, 65530, 60040));
  // The range would run from 65530 to 65539, past 65535.
  EXPECT_FALSE(mtPortGetRolePort("PORTS_H323TcpPortRange", &p));
  ASSERT_TRUE(mtPortGetPort(0, 60010, 65500));
  // This role sits 14 above the UDP base, so it would need 65514 to 65553. PORTS_RecvAud0 at
  // offset 0 needs just 65500 and 65501 and still succeeds.
  EXPECT_FALSE(mtPortGetRolePort("PORTS_H323PXY", &p));
  EXPECT_TRUE(mtPortGetRolePort("PORTS_RecvAud0", &p));
}

TEST(RolePorts, RandomModeDrawsFromThePoolsAndGivesBack) {
  // The pools keep what they handed out for the process: each run of the
  // test draws from ports no run before it touched.
  static u16 s_runs = 0;
  const u16 base = static_cast<u16>(40000 + 1000 * s_runs++);
  FakeTables t;
  t.Write("udp", {base + 100u, base + 101u});
  t.Write("udp6", {base + 103u});
  t.Write("tcp", {base + 0u});
  ASSERT_TRUE(mtPortGetPort(1, base, static_cast<u16>(base + 100)));
  CPortMgr* m = CPortMgr::GetInstance();

  mt::port::TPort a;
  ASSERT_TRUE(mtPortGetRolePort("PORTS_RecvAud0", &a));
  // +102 is free, but its neighbour +103 is held over IPv6, so two ports in a row first fit at
  // +104.
  EXPECT_EQ(a.udp_start(), base + 104u);  // +100/+101 and +103 are taken on the machine
  EXPECT_EQ(a.udp_count(), 2u);
  // Unlike fixed mode, a protocol without ports leaves its start unset here.
  EXPECT_FALSE(a.has_tcp_start());
  EXPECT_EQ(a.tcp_count(), 0u);
  mt::port::TPort b;
  ASSERT_TRUE(mtPortGetRolePort("PORTS_RecvAud0", &b));
  EXPECT_NE(b.udp_start(), a.udp_start());
  // The second call for the same role drew new ports and gave the first ones back, so the start of
  // a has left the pool while that of b is in it.
  EXPECT_FALSE(m->IsPoolPort(FALSE, static_cast<u16>(a.udp_start())));
  EXPECT_TRUE(m->IsPoolPort(FALSE, static_cast<u16>(b.udp_start())));

  mt::port::TPort tcp;
  ASSERT_TRUE(mtPortGetRolePort("PORTS_H323TcpPortRange", &tcp));
  EXPECT_EQ(tcp.tcp_start(), base + 1u);
  EXPECT_EQ(tcp.tcp_count(), 10u);
  EXPECT_FALSE(tcp.has_udp_start());

  mt::port::TPort none;
  ASSERT_TRUE(mtPortGetRolePort("PORTS_SendFecc", &none));
  EXPECT_FALSE(none.has_tcp_start());
  EXPECT_FALSE(none.has_udp_start());
  EXPECT_EQ(none.udp_count(), 0u);

  // Every role at once: no two share a port.
  std::set<u32> udp;
  // PORTS_RecvAud0 is left out because b still holds its ports. insert().second turns false on a
  // port already seen, which exposes an overlap between two roles.
  for (const char* role : {"PORTS_RecvVid0", "PORTS_RecvAssVid", "PORTS_RecvFecc", "PORTS_BFCP", "PORTS_SendAud0",
                           "PORTS_SendVid0", "PORTS_SendAssVid", "PORTS_H323PXY", "PORTS_DisplayToRecvAss"}) {
    mt::port::TPort p;
    ASSERT_TRUE(mtPortGetRolePort(role, &p)) << role;
    for (u32 i = 0; i < p.udp_count(); i++) EXPECT_TRUE(udp.insert(p.udp_start() + i).second) << role;
  }
  for (u32 i = 0; i < b.udp_count(); i++) EXPECT_EQ(udp.count(b.udp_start() + i), 0u);
}

TEST(RolePorts, RandomModeFailsCleanlyWhenThePoolRunsOut) {
  FakeTables t;
  ASSERT_TRUE(mtPortGetPort(1, 65530, 65500));
  mt::port::TPort p;
  EXPECT_FALSE(mtPortGetRolePort("PORTS_H323TcpPortRange", &p));  // 10 ports above 65530 do not exist
  EXPECT_FALSE(mtPortGetRolePort("PORTS_H323PXY", &p));           // 40 above 65500 do not either
  // A draw that fails must leave no part of its range recorded.
  EXPECT_FALSE(CPortMgr::GetInstance()->IsPoolPort(TRUE, 65530));
  EXPECT_TRUE(mtPortGetRolePort("PORTS_DisplayToRecvAss", &p));
  // The port manager is one instance for the process, so fixed mode is put back for the tests that
  // follow.
  mtPortGetPort(0, 60010, 60040);
}

TEST(RolePorts, WithoutTablesTheProbesDecide) {
  FakeTables t(false);
  TestSocket held(SOCK_DGRAM, "127.0.0.1", 0);
  ASSERT_TRUE(held.ok());
  // The UDP base is the very port that held occupies. With no table to name it as taken, the
  // allocator has to find out by itself and move on.
  ASSERT_TRUE(mtPortGetPort(1, 60010, held.port()));
  mt::port::TPort p;
  ASSERT_TRUE(mtPortGetRolePort("PORTS_RecvFecc", &p));
  EXPECT_NE(p.udp_start(), held.port());
  mtPortGetPort(0, 60010, 60040);
}

}  // namespace
