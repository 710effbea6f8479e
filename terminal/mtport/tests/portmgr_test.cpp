// Free port pairs and runs (CMtPortMgr) over stand-in system tables.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "fake_tables.h"
#include "mtport/mtport.h"
#include "port.pb.h"
#include "structcfg.pb.h"

namespace {

using Pairs = std::vector<std::pair<u32, u32>>;

// Checks which ports the allocator hands out when the tests choose what the system tables contain.
// The fixture builds the requests, keeps each successful response and frees them all in TearDown,
// because the manager is a single instance whose records outlive a test. Expected numbers follow
// from the bases set first, the ports in the tables and what earlier calls in the same test
// recorded.
Pairs PairsOf(const mt::TMTPortPairAllocRspInfo& rsp) {
  Pairs v;
  for (const auto& p : rsp.port_pair()) v.emplace_back(p.port_one(), p.port_two());
  return v;
}

// A null describe leaves the field unset, which a test later tells apart through has_describe.
mt::TMTPortPairAllocReqInfo PairReq(bool tcp, u32 n, const char* describe = nullptr) {
  mt::TMTPortPairAllocReqInfo req;
  req.set_is_tcp_port(tcp);
  req.set_port_pair_num(n);
  if (describe != nullptr) req.set_describe(describe);
  return req;
}

mt::TMTPortRangeAllocReqInfo RangeReq(bool tcp, u32 n, bool even) {
  mt::TMTPortRangeAllocReqInfo req;
  req.set_is_tcp_port(tcp);
  req.set_port_num(n);
  if (even) req.set_is_from_even_bgning(true);
  return req;
}

// Frees what a test allocated, so that later tests in the process start clean.
class PortMgr : public testing::Test {
 protected:
  // An entry the test freed itself is freed again here. Resetting the bases also ends random mode.
  void TearDown() override {
    for (auto& r : pairs_) mtPortFreePortPair(&r);
    for (auto& r : ranges_) mtPortFreePortRange(&r);
    mtPortSetBasePort(0, MTPORT_TCP_BASE_DEFAULT, MTPORT_UDP_BASE_DEFAULT);
  }
  // A refusal must leave the response not ok and without pairs; the caller then sees an empty
  // list.
  Pairs Alloc(bool tcp, u32 n, const char* describe = nullptr) {
    mt::TMTPortPairAllocRspInfo rsp;
    const auto req = PairReq(tcp, n, describe);
    if (!mtPortAllocPortPair(&req, &rsp)) {
      EXPECT_FALSE(rsp.is_ok());
      EXPECT_EQ(rsp.port_pair_size(), 0);
      return {};
    }
    EXPECT_TRUE(rsp.is_ok());
    pairs_.push_back(rsp);
    return PairsOf(rsp);
  }
  // A refusal comes back as {0, 0} and is not kept, so indexes into ranges_ count successes only.
  std::pair<u32, u32> Range(bool tcp, u32 n, bool even) {
    mt::TMTPortRangeAllocRspInfo rsp;
    const auto req = RangeReq(tcp, n, even);
    if (!MTPORT::mtAllocFreePortRange(&req, &rsp)) {
      EXPECT_FALSE(rsp.is_ok());
      return {0, 0};
    }
    ranges_.push_back(rsp);
    return {rsp.start_port(), rsp.end_port()};
  }
  std::vector<mt::TMTPortPairAllocRspInfo> pairs_;
  std::vector<mt::TMTPortRangeAllocRspInfo> ranges_;
};

TEST_F(PortMgr, PairsSkipPortsOfEitherProtocolAndFamily) {
  FakeTables t;
  t.Write("tcp", {20004});
  t.Write("udp", {20009});
  t.Write("tcp6", {20010});
  mtPortSetBasePort(0, 20000, 20100);
  const Pairs first = Alloc(true, 4, "call 1");
  // 20004 rules out 20004/20005, 20009 rules out 20008/20009 and 20010 rules out 20010/20011,
  // whichever table holds them.
  EXPECT_EQ(first, (Pairs{{20000, 20001}, {20002, 20003}, {20006, 20007}, {20012, 20013}}));
  EXPECT_TRUE(pairs_.back().port_pair(0).has_describe());
  EXPECT_EQ(pairs_.back().port_pair(0).describe(), "call 1");
  EXPECT_TRUE(CMtPortMgr::GetInstance()->IsRecordedPort(20013));

  // Recorded pairs are skipped; freed ones come back.
  EXPECT_EQ(Alloc(true, 2), (Pairs{{20014, 20015}, {20016, 20017}}));
  mtPortFreePortPair(&pairs_[0]);
  EXPECT_FALSE(CMtPortMgr::GetInstance()->IsRecordedPort(20000));
  EXPECT_EQ(Alloc(true, 1), (Pairs{{20000, 20001}}));
  EXPECT_FALSE(pairs_.back().port_pair(0).has_describe());

  // UDP pairs search from the UDP base.
  EXPECT_EQ(Alloc(false, 1), (Pairs{{20100, 20101}}));
}

TEST_F(PortMgr, PairCountsAreCappedBeforeTheyCanWrap) {
  FakeTables t;
  mtPortSetBasePort(0, 21000, 21100);
  // Fifty pairs are 100 ports, the size of one window and the most a call may ask for.
  const Pairs fifty = Alloc(true, 50);
  ASSERT_EQ(fifty.size(), 50u);
  std::set<u32> seen;
  for (const auto& p : fifty) {
    EXPECT_EQ(p.second, p.first + 1);
    EXPECT_EQ((p.first - 21000) % 100 % 2, 0u);  // never split across windows
    EXPECT_TRUE(seen.insert(p.first).second && seen.insert(p.second).second);
  }
  // Doubled to a port count, 128 wraps to 0 in 8 bits and 0x80000000 does so in 32, so the pair
  // count itself has to be checked.
  for (u32 n : {51u, 128u, 200u, 0x80000000u, 0u}) {
    EXPECT_TRUE(Alloc(true, n).empty()) << n;
  }
  EXPECT_FALSE(CMtPortMgr::GetInstance()->IsRecordedPort(21100 + 100));
}

TEST_F(PortMgr, RunsFitInsideOneWindowUpToOffset98) {
  FakeTables t;
  t.Write("udp", {22205});
  mtPortSetBasePort(0, 22000, 22100);
  // Even an empty window gives at most 99 ports, offsets 0 to 98.
  EXPECT_EQ(Range(false, 100, false), std::make_pair(0u, 0u));
  EXPECT_EQ(Range(false, 99, false), std::make_pair(22100u, 22198u));
  // The next window holds 22205: a run of 99 needs a window of its own.
  EXPECT_EQ(Range(false, 99, false), std::make_pair(22300u, 22398u));
  EXPECT_EQ(ranges_.size(), 2u);

  // Even starts: the run restarts after a used port at the next even offset.
  t.Write("tcp", {22001});
  // A run from 22000 meets 22001, so it starts again at 22002.
  EXPECT_EQ(Range(true, 3, true), std::make_pair(22002u, 22004u));
  // 22000 was passed over, not recorded, so a single port still gets it.
  EXPECT_EQ(Range(true, 1, false), std::make_pair(22000u, 22000u));
  EXPECT_TRUE(CMtPortMgr::GetInstance()->IsRecordedPort(22003));
  // Index 2 is the run 22002 to 22004, after the two UDP runs.
  mtPortFreePortRange(&ranges_[2]);
  EXPECT_FALSE(CMtPortMgr::GetInstance()->IsRecordedPort(22003));
}

TEST_F(PortMgr, BasesAndModes) {
  CMtPortMgr* m = CMtPortMgr::GetInstance();
  // Random mode ignores the bases passed in and uses 10000 and 10100.
  mtPortSetBasePort(1, 20000, 20100);
  EXPECT_EQ(m->GetTcpBasePort(), 10000);
  EXPECT_EQ(m->GetUdpBasePort(), 10100);
  EXPECT_TRUE(m->IsRandomMode());
  mtPortSetBasePort(0, 20000, 20100);
  EXPECT_EQ(m->GetTcpBasePort(), 20000);
  EXPECT_EQ(m->GetUdpBasePort(), 20100);
  EXPECT_FALSE(m->IsRandomMode());
}

TEST_F(PortMgr, RandomUdpMovesUpAndStartsAgainFromTheBottom) {
  FakeTables t;
  mtPortSetBasePort(1, 0, 0);
  // Everything taken: both searches fail and the cursor is back at 10100.
  t.Write("udp", PortsExcept(10100, 65534));
  u16 ports[2] = {0, 0};
  // The count is in ports, not pairs: 2 asks for one pair.
  EXPECT_FALSE(mtPortAllocUdpPairs(ports, 2));
  EXPECT_EQ(CMtPortMgr::GetInstance()->GetUdpCursor(), 10100);

  t.Write("udp", PortsExcept(10100, 65534, {10200, 10201, 10202, 10203, 65500, 65501}));
  // After 65500/65501 nothing higher is free, so the fourth call starts again at the bottom and
  // finds 10200 once more.
  const std::vector<std::pair<u16, u16>> want = {{10200, 10201}, {10202, 10203}, {65500, 65501}, {10200, 10201}};
  for (const auto& w : want) {
    ASSERT_TRUE(mtPortAllocUdpPairs(ports, 2));
    EXPECT_EQ(ports[0], w.first);
    EXPECT_EQ(ports[1], w.second);
  }
  // The cursor rests just past the last pair, 10200/10201.
  EXPECT_EQ(CMtPortMgr::GetInstance()->GetUdpCursor(), 10202);
  EXPECT_FALSE(CMtPortMgr::GetInstance()->IsRecordedPort(10200));  // nothing recorded
}

TEST_F(PortMgr, WithoutSystemTablesNothingIsHandedOut) {
  FakeTables t(false);
  mtPortSetBasePort(0, 20000, 20100);
  EXPECT_TRUE(Alloc(true, 1).empty());
  EXPECT_EQ(Range(false, 2, false), std::make_pair(0u, 0u));
  // With no table to read, a port counts as used.
  EXPECT_FALSE(IsLinuxPortFree(20000));
  t.Write("tcp", {});
  t.Write("udp", {});
  // The tcp and udp tables are enough; the two for IPv6 may be absent, but count once they exist.
  EXPECT_TRUE(IsLinuxPortFree(20000));
  t.Write("udp6", {20000});
  EXPECT_FALSE(mtPortIsPortFree(20000));
}

TEST_F(PortMgr, BadArguments) {
  u16 ports[4];
  EXPECT_FALSE(mtPortAllocUdpPairs(nullptr, 2));
  EXPECT_FALSE(mtPortAllocUdpPairs(ports, 0));
  // The array holds four ports, so the refusal of 101 has to come before anything is written.
  EXPECT_FALSE(CMtPortMgr::GetInstance()->AllocFreePort(ports, 101, TRUE, TRUE, FALSE));
  EXPECT_EQ(mtPortAllocFreePort(20000, nullptr, 2, FALSE, FALSE), 0u);
  EXPECT_FALSE(mtPortAllocPortPair(nullptr, nullptr));
  EXPECT_FALSE(MTPORT::mtAllocFreePortRange(nullptr, nullptr));
  // Nothing to compare here: the calls only have to return.
  mtPortFreePortPair(nullptr);
  mtPortFreePortRange(nullptr);
  // A response of the caller's is emptied before the pairs go in.
  FakeTables t;
  mtPortSetBasePort(0, 23000, 23100);
  mt::TMTPortPairAllocRspInfo rsp;
  rsp.add_port_pair()->set_port_one(1);
  const auto req = PairReq(true, 1);
  ASSERT_TRUE(mtPortAllocPortPair(&req, &rsp));
  pairs_.push_back(rsp);
  EXPECT_EQ(PairsOf(rsp), (Pairs{{23000, 23001}}));
}

// Two threads ask for TCP and two for UDP. Each side needs 2 * 10 * 3 * 2 = 120 ports but the
// bases are 100 apart, so the TCP search runs into the UDP area and the two protocols compete for
// ports.
TEST_F(PortMgr, ConcurrentCallersNeverShareAPort) {
  FakeTables t;
  mtPortSetBasePort(0, 24000, 24100);
  std::vector<std::vector<mt::TMTPortPairAllocRspInfo>> got(4);
  std::vector<std::thread> ts;
  for (int i = 0; i < 4; i++) {
    // Each thread appends only to its own element, and the outer vector never grows, so no lock is
    // needed.
    ts.emplace_back([&got, i] {
      for (int k = 0; k < 10; k++) {
        mt::TMTPortPairAllocRspInfo rsp;
        const auto req = PairReq(i % 2 == 0, 3);
        if (mtPortAllocPortPair(&req, &rsp)) got[i].push_back(rsp);
        // Show runs in between so that reading the records overlaps with allocation.
        if (k % 3 == 0) CMtPortMgr::GetInstance()->Show();
      }
    });
  }
  for (auto& th : ts) th.join();
  std::set<u32> seen;
  for (auto& v : got) {
    for (auto& rsp : v) {
      for (const auto& p : PairsOf(rsp)) {
        EXPECT_TRUE(seen.insert(p.first).second) << p.first;
        EXPECT_TRUE(seen.insert(p.second).second) << p.second;
      }
      // Handed to the fixture only after the join, since pairs_ has no lock.
      pairs_.push_back(rsp);
    }
  }
  // 240 ports also proves that no request failed, as failures are not counted above.
  EXPECT_EQ(seen.size(), 4u * 10 * 3 * 2);
}

}  // namespace
