// Port probes over the system tables and the keeper of bound sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mtutils/mtutils.h"
#include "port_util.h"
#include "test_util.h"

namespace {

// Stand-in tables: restores the real folder when done.
class FakeTables {
 public:
  // The table folder is a process-wide setting, so only one of these objects may live at a time.
  // The folder starts empty, which the probes see as missing tables until Write adds some.
  FakeTables() { MtPortTableDirSet(dir_.path().c_str()); }
  // The members are still alive while this body runs, so the probes leave the folder before it is
  // removed.
  ~FakeTables() { MtPortTableDirSet(nullptr); }
  // Builds a table in the layout of the system's own: a header line, then one line per port with
  // the local address and port in hex. Port 20001 becomes 4E21, and an IPv6 address takes 32
  // digits instead of 8.
  void Write(const std::string& table, const std::vector<unsigned>& ports, bool v6 = false) {
    std::string text = "  sl  local_address rem_address   st tx_queue rx_queue\n";
    int slot = 0;
    for (unsigned p : ports) {
      char line[200];
      if (v6) {
        snprintf(line, sizeof(line), "%4d: 00000000000000000000000001000000:%04X 00000000000000000000000000000000:0000 0A\n",
                 slot++, p);
      } else {
        snprintf(line, sizeof(line), "%4d: 0100007F:%04X 00000000:0000 0A 00000000:00000000\n", slot++, p);
      }
      text += line;
    }
    dir_.Write(table, text);
  }
  void WriteRaw(const std::string& table, const std::string& text) { dir_.Write(table, text); }

 private:
  TempDir dir_;
};

TEST(PortProbe, TablesOfBothFamiliesMarkTheirProtocolOnly) {
  FakeTables t;
  t.Write("tcp", {20001, 65535});
  t.Write("tcp6", {20002}, true);
  t.Write("udp", {20003});
  t.Write("udp6", {20004}, true);
  EXPECT_TRUE(mtIsTcpPortUsed(20001));
  EXPECT_TRUE(mtIsTcpPortUsed(20002));  // held by an IPv6 socket only
  EXPECT_TRUE(mtIsTcpPortUsed(65535));
  EXPECT_FALSE(mtIsTcpPortUsed(20003));
  EXPECT_FALSE(mtIsTcpPortUsed(20005));
  EXPECT_TRUE(mtIsUdpPortUsed(20003));
  EXPECT_TRUE(mtIsUdpPortUsed(20004));
  EXPECT_FALSE(mtIsUdpPortUsed(20001));
}

TEST(PortProbe, ReadTableResultsAndBadLines) {
  FakeTables t;
  TMtPortSet* set = new TMtPortSet();
  set->Clear();
  // A missing file and a file without a header line are told apart here, although the probes treat
  // both as no table.
  EXPECT_EQ(MtReadPortTable("tcp", set), MTUTILS_TABLE_OPEN_FAILED);
  t.WriteRaw("tcp", "");
  EXPECT_EQ(MtReadPortTable("tcp", set), MTUTILS_TABLE_NO_HEADER);
  t.WriteRaw("tcp",
             "header\n"
             "garbage line\n"
             "   1: 0100007F:1FFFF 00000000:0000\n"  // port beyond 16 bits
             "   2: 0100007F:0050 00000000:0000\n"
             "   3: " + std::string(5000, 'A') + ":0051\n");  // overlong address
  EXPECT_EQ(MtReadPortTable("tcp", set), MTUTILS_TABLE_OK);
  // Port 80 stands after two bad lines, so a bad line must be skipped without ending the read.
  EXPECT_TRUE(set->Test(0x50));
  // 1FFFF cut down to 16 bits would be FFFF, so this catches a port that is truncated instead of
  // refused.
  EXPECT_FALSE(set->Test(0xFFFF));
  EXPECT_FALSE(set->Test(0x51));
  delete set;
}

TEST(PortProbe, WithoutTablesABoundSocketIsFound) {
  FakeTables t;  // empty folder: no tables at all
  TestSocket tcp(SOCK_STREAM, "127.0.0.1", 0, true);
  ASSERT_TRUE(tcp.ok());
  // The socket was bound to port 0, so the system chose a free port. With no table to read, the
  // probe has to notice it in another way.
  EXPECT_TRUE(mtIsTcpPortUsed(tcp.port()));
  TestSocket udp(SOCK_DGRAM, "127.0.0.1", 0);
  ASSERT_TRUE(udp.ok());
  EXPECT_TRUE(mtIsUdpPortUsed(udp.port()));

  // A table without its header line counts as missing too.
  t.WriteRaw("tcp", "");
  EXPECT_TRUE(mtIsTcpPortUsed(tcp.port()));
}

TEST(PortProbe, RealTablesSeeIpv6OnlySockets) {
  TestSocket tcp6(SOCK_STREAM, "::1", 0, true);
  TestSocket udp6(SOCK_DGRAM, "::1", 0);
  if (!tcp6.ok() || !udp6.ok()) GTEST_SKIP() << "no IPv6 loopback";
  EXPECT_TRUE(mtIsTcpPortUsed(tcp6.port()));
  EXPECT_TRUE(mtIsUdpPortUsed(udp6.port()));
  TestSocket tcp4(SOCK_STREAM, "127.0.0.1", 0, true);
  ASSERT_TRUE(tcp4.ok());
  EXPECT_TRUE(mtIsTcpPortUsed(tcp4.port()));
}

TEST(BindPortMgr, KeepsPortsOnLoopbackWithoutListening) {
  CBindPortMgr* mgr = CBindPortMgr::GetInstance();
  const u16 port = FreePort(SOCK_STREAM);
  ASSERT_NE(port, 0);
  const u32 slot = mgr->GetFreeSlot();
  ASSERT_TRUE(mgr->BindSocket(SOCK_STREAM, port));
  // The entry now occupies the slot that was free before, so the next free one must differ.
  EXPECT_NE(mgr->GetFreeSlot(), slot);
  // Taken for everybody, the wildcard address included, yet nothing answers.
  EXPECT_TRUE(mtIsTcpPortUsed(port));
  TestSocket any(SOCK_STREAM, "0.0.0.0", port);
  EXPECT_FALSE(any.ok());
  // The port is bound but not listening, so the connection is refused.
  EXPECT_FALSE(ConnectTcp("127.0.0.1", port));
  // The same port once more: refused, and the slot stays free.
  const u32 before = mgr->GetFreeSlot();
  EXPECT_FALSE(mgr->BindSocket(SOCK_STREAM, port));
  EXPECT_EQ(mgr->GetFreeSlot(), before);
  EXPECT_FALSE(mgr->BindSocket(12345, port));  // no such socket type

  EXPECT_EQ(mgr->UnbindSocket(port), 0u);
  EXPECT_EQ(mgr->GetFreeSlot(), slot);
  // Binding the wildcard address works again, which shows that the socket was really closed and
  // not just forgotten.
  TestSocket again(SOCK_STREAM, "0.0.0.0", port);
  EXPECT_TRUE(again.ok());
}

TEST(BindPortMgr, UdpEntriesAndTheFullTable) {
  const u16 port = FreePort(SOCK_DGRAM);
  ASSERT_EQ(MtBindUdpPort(port), 0u);
  EXPECT_TRUE(mtIsUdpPortUsed(port));
  EXPECT_EQ(MtBindUdpPort(port), 1u);
  EXPECT_EQ(MtUnbindPort(port), 1u);
  EXPECT_EQ(MtUnbindPort(port), 1u);

  CBindPortMgr* mgr = CBindPortMgr::GetInstance();
  std::vector<u16> kept;
  // 0xFFFFFFFF means that no slot is free. A round may fail because FreePort gave 0 or somebody
  // took the port meanwhile; it is simply tried again.
  while (mgr->GetFreeSlot() != 0xFFFFFFFFu) {
    const u16 p = FreePort(SOCK_DGRAM);
    if (p != 0 && mgr->BindSocket(SOCK_DGRAM, p)) kept.push_back(p);
    // Stops the loop if the table takes more entries than it has slots.
    ASSERT_LE(kept.size(), MTUTILS_BIND_SLOT_NUM);
  }
  // The port itself is free, so the refusal can come only from the full table.
  EXPECT_FALSE(mgr->BindSocket(SOCK_DGRAM, FreePort(SOCK_DGRAM)));
  for (u16 p : kept) mgr->UnbindSocket(p);
  // Slot 0 is free again only if no earlier test left an entry behind.
  EXPECT_EQ(mgr->GetFreeSlot(), 0u);
}

}  // namespace
