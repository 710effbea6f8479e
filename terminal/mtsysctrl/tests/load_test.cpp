// Starting services from a shared library (mode 1) and as a process (mode
// 2): only from the service folder, the library handle kept and closed
// once, processes ended and reaped.
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <string>

#include "mtdss/mtdss.h"
#include "mtsysctrl/mtsysctrlins.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "sysctrl_test_util.h"

namespace systest {
namespace {

bool Loaded(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h == nullptr) return false;
  dlclose(h);
  return true;
}

// Whether the process still exists, as a zombie too.
bool Exists(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

bool IsZombie(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// Whether the process has set the termination signal to be ignored.
bool IgnoresTerm(pid_t pid) {
  const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("SigIgn:");
  if (at == std::string::npos) return false;
  const unsigned long long mask = strtoull(status.c_str() + at + 7, nullptr, 16);
  return (mask & (1ull << (SIGTERM - 1))) != 0;
}

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    svc_ = tmp_.path() + "/svc";
    ASSERT_EQ(0, mkdir(svc_.c_str(), 0700));
    ASSERT_TRUE(CopyFile(MTSYSCTRL_TESTLIB_PATH, svc_ + "/libsrv.so", 0755));
    for (const char* name : {"waitterm", "exitnow", "ignoreterm"})
      ASSERT_TRUE(CopyFile(MTSYSCTRL_TESTPROC_PATH, svc_ + "/" + name, 0755));
    libLog_ = tmp_.path() + "/lib.log";
    setenv("MTSYSCTRL_TESTLIB_LOG", libLog_.c_str(), 1);
    ASSERT_TRUE(MtSysCtrlSetServiceDir(svc_.c_str()));
    CSysCtrlLoadLib::GetInstance()->Clear();
    MtLogSetAllOn(1);
    h_.reset(new CMtSysCtrlMsgHandler(nullptr));
    h_->Start();
  }
  void TearDown() override {
    h_.reset();
    MtSysCtrlSetServiceDir(nullptr);
  }

  // Binds one entry and returns its position.
  int Bind(const std::string& alias, mt::EmMtSysStartModFromUI mode, const std::string& path, u32 aid = 0,
           const std::string& start = "TestSrvStart", const std::string& end = "TestSrvEnd") {
    Msg m("Ev_MT_SrvBind_Cmd");
    mt::TMutiTServiceInfo list;
    mt::TServiceInfoFromUI* i = list.add_tserviceinfo();
    i->set_mtaid(aid);
    i->set_sysalias(alias);
    i->set_path(path);
    i->set_startmod(mode);
    i->set_srtfuncname(start);
    i->set_endfuncname(end);
    m.Add(list);
    h_->HandleMsg(m.get(), 0, 0);
    for (u32 p = 0; p < MTSYSCTRL_MAX_SRV; p++)
      if (h_->Entry(p).sysalias() == alias) return static_cast<int>(p);
    return -1;
  }
  void Cmd(const char* name, const std::string& alias) {
    Msg m(name);
    mt::TString s;
    s.set_value(alias);
    m.Add(s);
    h_->HandleMsg(m.get(), 0, 0);
  }
  const mt::TServiceInfo& E(int pos) { return h_->Entry(static_cast<u32>(pos)); }

  TempDir tmp_;
  std::string svc_;
  std::string libLog_;
  LogLines log_;
  std::unique_ptr<CMtSysCtrlMsgHandler> h_;
};

TEST_F(LoadTest, OnlyPathsInsideTheServiceFolderPass) {
  ASSERT_EQ(0, mkdir((svc_ + "/sub").c_str(), 0700));
  ASSERT_TRUE(CopyFile(MTSYSCTRL_TESTLIB_PATH, svc_ + "/sub/ok.so", 0700));
  ASSERT_EQ(0, mkdir((svc_ + "/open").c_str(), 0700));
  ASSERT_EQ(0, chmod((svc_ + "/open").c_str(), 0777));
  ASSERT_TRUE(CopyFile(MTSYSCTRL_TESTLIB_PATH, svc_ + "/open/x.so", 0755));
  ASSERT_TRUE(CopyFile(MTSYSCTRL_TESTLIB_PATH, svc_ + "/gw.so", 0775));
  ASSERT_TRUE(CopyFile(MTSYSCTRL_TESTLIB_PATH, tmp_.path() + "/outside.so", 0755));
  ASSERT_EQ(0, symlink((tmp_.path() + "/outside.so").c_str(), (svc_ + "/link.so").c_str()));
  const std::string nul = svc_ + std::string("/libsrv.so\0/x", 13);
  const struct {
    std::string path;
    bool ok;
    const char* why;
  } cases[] = {
      {svc_ + "/libsrv.so", true, ""},
      {svc_ + "/sub/ok.so", true, ""},
      {"svc/libsrv.so", false, "not an absolute path"},
      {tmp_.path() + "/outside.so", false, "not inside the service folder"},
      {svc_, false, "not inside the service folder"},
      {svc_ + "/../svc/libsrv.so", false, "\"..\""},
      {svc_ + "//libsrv.so", false, "empty"},
      {svc_ + "/./libsrv.so", false, "\".\""},
      {svc_ + "/link.so", false, "is a symbolic link"},
      {svc_ + "/gw.so", false, "can be written by others"},
      {svc_ + "/open/x.so", false, "can be written by others"},
      {svc_ + "/sub", false, "is not a regular file"},
      {svc_ + "/missing.so", false, "does not exist"},
      {svc_ + "/" + std::string(MTSYSCTRL_PATH_MAX, 'x'), false, "longer than"},
      {nul, false, "NUL"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(c.ok ? TRUE : FALSE, MtSysCtrlCheckServicePath(c.path, &why)) << c.path;
    EXPECT_NE(std::string::npos, why.find(c.why)) << c.path << ": " << why;
  }
  if (geteuid() == 0) {
    ASSERT_TRUE(CopyFile(MTSYSCTRL_TESTLIB_PATH, svc_ + "/other.so", 0755));
    ASSERT_EQ(0, chown((svc_ + "/other.so").c_str(), 4242, 4242));
    std::string why;
    EXPECT_FALSE(MtSysCtrlCheckServicePath(svc_ + "/other.so", &why));
    EXPECT_NE(std::string::npos, why.find("belongs to another user")) << why;
  }

  // The folder is checked again at every use.
  ASSERT_EQ(0, chmod(svc_.c_str(), 0770));
  std::string why;
  EXPECT_FALSE(MtSysCtrlCheckServicePath(svc_ + "/libsrv.so", &why));
  EXPECT_NE(std::string::npos, why.find("can be written by others")) << why;
  // Such a folder, a relative one or a file cannot be set; the old one stays.
  EXPECT_FALSE(MtSysCtrlSetServiceDir(svc_.c_str()));
  EXPECT_FALSE(MtSysCtrlSetServiceDir("svc"));
  EXPECT_FALSE(MtSysCtrlSetServiceDir((tmp_.path() + "/outside.so").c_str()));
  EXPECT_EQ(svc_, MtSysCtrlGetServiceDir());
  ASSERT_EQ(0, chmod(svc_.c_str(), 0700));
  EXPECT_TRUE(MtSysCtrlSetServiceDir((svc_ + "/").c_str()) == FALSE);
  EXPECT_TRUE(MtSysCtrlSetServiceDir(nullptr));
  EXPECT_FALSE(MtSysCtrlCheckServicePath(svc_ + "/libsrv.so", &why));
  EXPECT_NE(std::string::npos, why.find("no service folder is set")) << why;
}

TEST_F(LoadTest, LibraryHandleIsKeptForTheEndAndClosedOnce) {
  const std::string lib = svc_ + "/libsrv.so";
  const int pos = Bind("lib", mt::emSysStart_By_Dll, lib, 170);
  ASSERT_GE(pos, 0);
  Cmd("Ev_MT_SrvStart_Cmd", "lib");
  EXPECT_EQ("start zero\n", ReadFile(libLog_));
  EXPECT_NE(nullptr, h_->GetDllHandle(pos));
  EXPECT_EQ(1u, E(pos).dllhandler());
  EXPECT_TRUE(Loaded(lib));
  EXPECT_EQ(mt::emSysSrvState_Running, E(pos).srvstate());

  Cmd("Ev_MT_SrvEnd_Cmd", "lib");
  EXPECT_EQ("start zero\nend zero\n", ReadFile(libLog_));
  EXPECT_EQ(nullptr, h_->GetDllHandle(pos));
  EXPECT_FALSE(Loaded(lib)) << "the library is still mapped: a handle leaked";
  EXPECT_EQ(mt::emSysSrvState_Stop, E(pos).srvstate());
  EXPECT_FALSE(E(pos).has_dllhandler());

  // Started again, then a TRUE end result from the service closes it.
  Cmd("Ev_MT_SrvStart_Cmd", "lib");
  ASSERT_TRUE(Loaded(lib));
  Msg result("Ev_MT_SrvEndtResult_Ntf");
  mt::TBOOL32 ok;
  ok.set_value(true);
  mt::TU32 aid;
  aid.set_value(170);
  result.Add(ok).Add(aid);
  h_->HandleMsg(result.get(), 0, 0);
  EXPECT_FALSE(Loaded(lib));
  EXPECT_EQ(mt::emSysSrvState_Stop, E(pos).srvstate());
  // The end that follows finds nothing loaded and calls nothing.
  log_.Clear();
  Cmd("Ev_MT_SrvEnd_Cmd", "lib");
  EXPECT_TRUE(log_.Has("pHandler = NULL. So Exit."));
  EXPECT_EQ("start zero\nend zero\nstart zero\n", ReadFile(libLog_));
}

TEST_F(LoadTest, LibraryStartsThatFailOrAreRefused) {
  ASSERT_TRUE(CopyFile(MTSYSCTRL_TESTLIB_PATH, tmp_.path() + "/outside.so", 0755));
  {
    std::ofstream f(svc_ + "/notlib.so");
    f << "not a library";
  }
  chmod((svc_ + "/notlib.so").c_str(), 0600);
  const struct {
    const char* alias;
    std::string path;
    const char* start;
    const char* says;
  } cases[] = {
      {"outside", tmp_.path() + "/outside.so", "TestSrvStart", "Path refused (not inside the service folder"},
      {"notlib", svc_ + "/notlib.so", "TestSrvStart", "pHandler = NULL. So Exit."},
      {"nosym", svc_ + "/libsrv.so", "NoSuchStart", "Dlsym failed. pPointer= NULL. So Exit."},
      {"rel", "libsrv.so", "TestSrvStart", "Path refused (not an absolute path"},
  };
  for (const auto& c : cases) {
    const int pos = Bind(c.alias, mt::emSysStart_By_Dll, c.path, 0, c.start);
    ASSERT_GE(pos, 0) << c.alias;
    log_.Clear();
    Cmd("Ev_MT_SrvStart_Cmd", c.alias);
    EXPECT_TRUE(log_.Has(c.says)) << c.alias << "\n" << log_.All();
    EXPECT_EQ(nullptr, h_->GetDllHandle(pos));
    EXPECT_EQ(mt::emSysSrvState_Running, E(pos).srvstate());
    // Ending it is possible and calls nothing.
    Cmd("Ev_MT_SrvEnd_Cmd", c.alias);
    EXPECT_EQ(mt::emSysSrvState_Stop, E(pos).srvstate());
  }
  EXPECT_FALSE(Loaded(tmp_.path() + "/outside.so"));
  EXPECT_FALSE(Loaded(svc_ + "/libsrv.so"));
  EXPECT_EQ("", ReadFile(libLog_));

  // Without a service folder nothing named in a message is loaded.
  ASSERT_TRUE(MtSysCtrlSetServiceDir(nullptr));
  const int pos = Bind("lib", mt::emSysStart_By_Dll, svc_ + "/libsrv.so");
  log_.Clear();
  Cmd("Ev_MT_SrvStart_Cmd", "lib");
  EXPECT_TRUE(log_.Has("no service folder is set")) << log_.All();
  EXPECT_EQ(nullptr, h_->GetDllHandle(pos));
  EXPECT_EQ("", ReadFile(libLog_));
}

TEST_F(LoadTest, ProcessesAreEndedAndReaped) {
  const int pos = Bind("proc", mt::emSysStart_By_Process, svc_ + "/waitterm");
  ASSERT_GE(pos, 0);
  Cmd("Ev_MT_SrvStart_Cmd", "proc");
  const pid_t pid = h_->GetPid(pos);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(static_cast<u32>(pid), E(pos).processpid());
  EXPECT_TRUE(log_.Has("[APP_LOAD]:Creating process for application " + svc_ + "/waitterm ... ok, PID=" +
                       std::to_string(pid)));
  EXPECT_TRUE(Exists(pid));
  Cmd("Ev_MT_SrvEnd_Cmd", "proc");
  EXPECT_FALSE(Exists(pid)) << "not reaped";
  EXPECT_EQ(0, h_->GetPid(pos));
  EXPECT_FALSE(E(pos).has_processpid());
  EXPECT_EQ(mt::emSysSrvState_Stop, E(pos).srvstate());

  // One that ends by itself is reaped by the next pass and can start again.
  const int quick = Bind("quick", mt::emSysStart_By_Process, svc_ + "/exitnow");
  Cmd("Ev_MT_SrvStart_Cmd", "quick");
  const pid_t qpid = h_->GetPid(quick);
  ASSERT_GT(qpid, 0);
  ASSERT_TRUE(Eventually([&] { return IsZombie(qpid); }));
  h_->OnKeepAliveTimer(nullptr);
  EXPECT_FALSE(Exists(qpid));
  EXPECT_EQ(mt::emSysSrvState_Stop, E(quick).srvstate());
  EXPECT_TRUE(log_.Has("PID=" + std::to_string(qpid) + " of m_atServiceInfo[" + std::to_string(quick) +
                       "] ended (status " + std::to_string(3 << 8) + ")"));
  Cmd("Ev_MT_SrvStart_Cmd", "quick");
  EXPECT_GT(h_->GetPid(quick), 0);

  // A program that ignores the termination signal is killed.
  const int stubborn = Bind("stubborn", mt::emSysStart_By_Process, svc_ + "/ignoreterm");
  Cmd("Ev_MT_SrvStart_Cmd", "stubborn");
  const pid_t spid = h_->GetPid(stubborn);
  ASSERT_GT(spid, 0);
  // Wait until it ignores the signal, so the first one is ignored indeed.
  ASSERT_TRUE(Eventually([&] { return IgnoresTerm(spid); }));
  Cmd("Ev_MT_SrvEnd_Cmd", "stubborn");
  EXPECT_FALSE(Exists(spid));
  EXPECT_TRUE(log_.Has("PID=" + std::to_string(spid) + " did not end, killed."));

  // What still runs when the handler goes is ended too.
  Cmd("Ev_MT_SrvStart_Cmd", "proc");
  const pid_t last = h_->GetPid(pos);
  ASSERT_GT(last, 0);
  const pid_t again = h_->GetPid(quick);
  h_.reset();
  EXPECT_FALSE(Exists(last));
  EXPECT_FALSE(Exists(again));
}

TEST_F(LoadTest, ProgramsThatCannotStart) {
  ASSERT_TRUE(CopyFile(MTSYSCTRL_TESTPROC_PATH, svc_ + "/noexec", 0644));
  const struct {
    const char* alias;
    std::string path;
    const char* says;
  } cases[] = {
      {"noexec", svc_ + "/noexec", "failed for fork return -1"},
      {"missing", svc_ + "/missing", "does not exist"},
      {"outside", "/bin/true", "not inside the service folder"},
      {"empty", "", "[APP_LOAD]:ERR! AppRunLocalFile->pbyAppFile is null."},
  };
  for (const auto& c : cases) {
    const int pos = Bind(c.alias, mt::emSysStart_By_Process, c.path);
    ASSERT_GE(pos, 0) << c.alias;
    log_.Clear();
    Cmd("Ev_MT_SrvStart_Cmd", c.alias);
    EXPECT_TRUE(log_.Has(c.says)) << c.alias << "\n" << log_.All();
    EXPECT_EQ(0, h_->GetPid(pos)) << c.alias;
    EXPECT_FALSE(E(pos).has_processpid());
  }
}

}  // namespace
}  // namespace systest
