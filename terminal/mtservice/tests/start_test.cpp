// Start and stop of the two applications.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "http_stack/lohttpinner.h"
#include "mtsrv_test_util.h"

namespace srvtest {
namespace {

class StartTest : public SrvBusTest {};

bool KernelPortAnswers() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(60001);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
  close(fd);
  return ok;
}

TEST_F(StartTest, KernelConnectionFailureCreatesNeitherApplication) {
  if (KernelPortAnswers()) GTEST_SKIP() << "something listens on 127.0.0.1:60001";
  LogLines logs;
  TMtServiceStartParam param{1, 0};
  EXPECT_FALSE(MtServiceStart(&param));
  EXPECT_TRUE(logs.Has("[MtServiceStart]connect to kernel failed!"));
  EXPECT_FALSE(NexAppExists(MT_SRV_APPID));
  EXPECT_FALSE(NexAppExists(MT_PING_APPID));
}

TEST_F(StartTest, StartTwiceStopAndStartAgain) {
  LogLines logs;
  StartService();
  EXPECT_TRUE(MtServiceStart(nullptr));
  EXPECT_TRUE(logs.Has("[MtServiceStart]mtservice is running"));
  EXPECT_NE(nullptr, CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModUpgrade));
  ASSERT_TRUE(MtServiceStop());
  EXPECT_FALSE(NexAppExists(MT_SRV_APPID));
  EXPECT_FALSE(NexAppExists(MT_PING_APPID));
  EXPECT_EQ(nullptr, CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModUpgrade));
  EXPECT_TRUE(MtServiceStop());  // nothing left to stop
  StartService();
  EXPECT_NE(nullptr, CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModUpgrade));
  EXPECT_TRUE(logs.Has("[MtServiceStop]..."));
}

TEST_F(StartTest, HttpClientLinesGoToTheMicroblogTag) {
  LogLines logs;
  StartService();
  SdkLogPrintf("probe %d", 7);
  EXPECT_TRUE(logs.Has("MDL_MICROBLOG"));
  EXPECT_TRUE(logs.Has("probe 7"));
}

}  // namespace
}  // namespace srvtest
