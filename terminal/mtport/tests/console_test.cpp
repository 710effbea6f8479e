// The allocator's console commands, typed into the platform's console.
#include <gtest/gtest.h>

#include <string>

#include "console_util.h"
#include "fake_tables.h"
#include "mtport/mtport.h"
#include "mtport/mtrpcclient.h"
#include "mtport/mtswitchrpc.h"
#include "nimbotest/loopback.h"
#include "port.pb.h"
#include "structcfg.pb.h"

namespace {

// Types the allocator's and the RPC server's commands into a running console and looks for
// fragments of the printed text. A test brings up the platform, sets the state the commands will
// show, and only then logs in a client. That state belongs to the process, so the first test frees
// by command the ports it allocated by command, and the second stops the server and clears its
// configuration reader.
TEST(PortConsole, PairRangeAndRoleCommands) {
  FakeTables t;
  t.Write("udp", {25000});
  ConsolePlatform platform;
  ASSERT_TRUE(platform.ok());
  mtPortSetBasePort(0, 24000, 24100);
  // These starts are apart from the bases above: pairs come from 24000, while the record shows
  // 60010 and 60040.
  ASSERT_TRUE(mtPortGetPort(0, 60010, 60040));
  ConsoleClient c;
  ASSERT_TRUE(c.Login(platform.port()));

  EXPECT_NE(c.Run("mtallocpairport 2").find("Return value: 1"), std::string::npos);
  std::string shown = c.Run("mtportshow");
  EXPECT_NE(shown.find("m_wTcpBasePort:24000\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("m_bUseRandPort:0\n"), std::string::npos);
  EXPECT_NE(shown.find("port_one:24000, port_two:24001, describe:test\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("port_one:24002, port_two:24003, describe:test\n"), std::string::npos);
  // Frees one pair of the two, to show that the other stays listed.
  c.Run("mtfreepairport 24000 24001");
  shown = c.Run("mtportshow");
  EXPECT_EQ(shown.find("port_one:24000"), std::string::npos) << shown;
  EXPECT_NE(shown.find("port_one:24002"), std::string::npos);
  c.Run("mtfreepairport 24002 24003");

  // The run starts at the UDP base: four ports from 24100 end at 24103.
  EXPECT_NE(c.Run("mtallocrangeport 4").find("Return value: 1"), std::string::npos);
  shown = c.Run("mtportshow");
  EXPECT_NE(shown.find("Now show range-port Info:\nstart_port:24100, end_port:24103, describe:test\n"),
            std::string::npos)
      << shown;
  c.Run("mtfreerangeport 24100 24103");
  EXPECT_EQ(c.Run("mtportshow").find("start_port:24100"), std::string::npos);
  // A text where a number belongs is refused by the console; nothing runs.
  EXPECT_NE(c.Run("mtallocpairport many", "must be a number").find("argument 1 of 'mtallocpairport' must be a number"),
            std::string::npos);
  // Unlike the text above, 51 reaches the allocator, which refuses more than 50 pairs and returns
  // 0.
  EXPECT_NE(c.Run("mtallocpairport 51").find("Return value: 0"), std::string::npos);

  const std::string rec = c.Run("mtportshowrecord");
  EXPECT_NE(rec.find("randum:0\ntcp start port:60010\nudp start port:60040\n"), std::string::npos) << rec;
  // Records last as long as the process: a role no test asks for in fixed mode.
  EXPECT_NE(rec.find("key:PORTS_SendAssVid\nport:null\n"), std::string::npos);
  mt::port::TPort p;
  ASSERT_TRUE(mtPortGetRolePort("PORTS_RecvAud0", &p));
  EXPECT_NE(c.Run("mtportshowrecord").find("key:PORTS_RecvAud0\nport:\nudp_start: 60040\n"), std::string::npos);

  const std::string pool = c.Run("mtportshowpool");
  EXPECT_NE(pool.find("tcp pool allocated:\n"), std::string::npos) << pool;
  EXPECT_NE(pool.find("\nsystem udp port used:\n25000  "), std::string::npos) << pool;
  EXPECT_NE(c.Run("mtportver").find("version: mtport-1.1.20150916   compile time: "), std::string::npos);
  const std::string help = c.Run("mtporthelp");
  EXPECT_NE(help.find("mtportshowrecord():print port used record\n"), std::string::npos) << help;
  EXPECT_NE(help.find("mtportver():print version of mtport\n"), std::string::npos);
}

}  // namespace

namespace {

// InitRpcServer goes on only if the reader returns 0; the cleared message leaves the fields at
// their defaults.
int ReadNoCfg(mt::TMTPortCfg* ptCfg) {
  ptCfg->Clear();
  return 0;
}

TEST(PortConsole, RpcVersionAndHelpCommands) {
  ConsolePlatform platform;
  ASSERT_TRUE(platform.ok());
  InitRpcServerSetPortCfgReader(&ReadNoCfg);
  MtRpcServerSetFirstPort(nimbotest::FreePort(SOCK_STREAM));
  u16 port = 0;
  // The first InitRpcServer in the process registers the server's commands, so it must come before
  // they are typed. It also reports the port really bound, which may lie past the first one tried.
  ASSERT_TRUE(InitRpcServer(&port));
  InitRpcClient(port);
  ConsoleClient c;
  ASSERT_TRUE(c.Login(platform.port()));
  const struct {
    const char* command;
    const char* text;
  } rows[] = {
      {"mtrpcserverhelp", "mtrpcserverver():print version of mtrpcserver\n"},
      {"mtrpcserverver", "version: MTRPCSERVER-1.1.20140317   compile time: "},
      {"mtrpcclientver", "version: mtrpcclient-1.1.20140317   compile time: "},
  };
  for (const auto& r : rows) {
    const std::string shown = c.Run(r.command);
    EXPECT_NE(shown.find(r.text), std::string::npos) << r.command << ": " << shown;
  }
  QuitRpcServer();
  // Without a reader a later InitRpcServer fails until its caller sets one.
  InitRpcServerSetPortCfgReader(nullptr);
}

}  // namespace
