// Helpers of the "cfgsrv" tests: a temporary configuration root, the stack
// below the service (platform, data-share store, dispatch), a subscriber on
// the bus, a side connection to the database file, and capabilities to make
// file permissions count for root too.
#ifndef MTCONFIGSERVICE_TESTS_CFGSRV_TEST_UTIL_H
#define MTCONFIGSERVICE_TESTS_CFGSRV_TEST_UTIL_H

#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <google/protobuf/message.h>

#include "dispatch_test_util.h"
#include "dss_test_util.h"
#include "mtconfigservice/mtcfgdefault.h"
#include "mtconfigservice/mtcfgkeys.h"
#include "mtconfigservice/mtcfgpath.h"
#include "mtconfigservice/mtconfigservice.h"
#include "mtdss/mtdss.h"
#include "nimbotest/files.h"
#include "nimbotest/recorder.h"
#include "nimbotest/temp_dir.h"
#include "service/mtcfgsrvins.h"
#include "structcfg.pb.h"

namespace cfgtest {

using disptest::Eventually;
using disptest::LogLines;

using nimbotest::Exists;
using nimbotest::ReadFile;
using nimbotest::WriteFile;

// A configuration root below the temporary folder, removed with everything
// in it (folders a test made read-only included).
class TempRoot : public nimbotest::TempDir {
 public:
  TempRoot() : nimbotest::TempDir("cfgsrv_test") {}
  std::string Db() const { return Path("conf/mtcfg.db"); }
  std::string Backup(int n = 0) const {
    return Path("conf/mtcfg.corrupt") + (n == 0 ? std::string() : "." + std::to_string(n));
  }
};

// A connection of the test's own to the database file.
class SideDb {
 public:
  explicit SideDb(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
    }
    if (db_ != nullptr) sqlite3_busy_timeout(db_, 2000);
  }
  ~SideDb() { sqlite3_close(db_); }
  bool ok() const { return db_ != nullptr; }
  int Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  // Every row; a NULL value reads as "<null>".
  std::map<std::string, std::string> Rows() {
    std::map<std::string, std::string> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT k, v FROM mtcfg;", -1, &st, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(st) == SQLITE_ROW) {
      const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      std::string v = "<null>";
      if (sqlite3_column_type(st, 1) != SQLITE_NULL) {
        const void* b = sqlite3_column_blob(st, 1);
        v.assign(static_cast<const char*>(b), static_cast<size_t>(sqlite3_column_bytes(st, 1)));
      }
      out[k != nullptr ? k : ""] = v;
    }
    sqlite3_finalize(st);
    return out;
  }
  bool Put(const std::string& key, const std::string& value) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "REPLACE INTO mtcfg VALUES(?, ?);", -1, &st, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    const bool done = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return done;
  }

 private:
  sqlite3* db_ = nullptr;
};

// The file change counter of a rollback-journal database: one per
// committed write transaction.
inline u32 ChangeCounter(const std::string& path) {
  const std::string head = ReadFile(path);
  if (head.size() < 28) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(head.data()) + 24;
  return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}

// Drops the calling thread's power to ignore file permissions (root's
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH) while it lives; threads created
// meanwhile inherit it. ok() false when that could not be done.
class ScopedFilePermissions {
 public:
  ScopedFilePermissions() {
    hdr_.version = _LINUX_CAPABILITY_VERSION_3;
    hdr_.pid = 0;
    if (syscall(SYS_capget, &hdr_, saved_) != 0) return;
    __user_cap_data_struct d[2];
    memcpy(d, saved_, sizeof(d));
    d[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    ok_ = syscall(SYS_capset, &hdr_, d) == 0;
  }
  ~ScopedFilePermissions() {
    if (ok_) syscall(SYS_capset, &hdr_, saved_);
  }
  bool ok() const { return ok_; }

 private:
  __user_cap_header_struct hdr_{};
  __user_cap_data_struct saved_[2]{};
  bool ok_ = false;
};

// The raw value of a key in the data-share store; "<none>" when absent.
inline std::string Dss(const std::string& key) {
  std::vector<char> buf(MTDSS_VALUE_MAX);
  u32 len = static_cast<u32>(buf.size());
  if (GetData(key, buf.data(), &len) != 0) return "<none>";
  return std::string(buf.data(), len);
}

inline std::string DefaultBytes(const std::string& key) {
  google::protobuf::Message* m = nullptr;
  if (CDefaultCfgRegistry::GetInstance()->NewDefault(key, &m) != 1 || m == nullptr) return "<none>";
  std::unique_ptr<google::protobuf::Message> own(m);
  return own->SerializeAsString();
}

inline bool SubscribedBy(const std::string& name, u32 iid) {
  for (const TAppInsNode& t : disptest::Subscribers(name))
    if (t == TAppInsNode(iid, 0)) return true;
  return false;
}

// What a subscriber saw of one message.
struct Seen {
  std::string name;
  std::string session;
  std::string bodyType;  // of body 0
  std::string body;      // body 0 serialized
  u32 bodies = 0;
  std::string dss;       // for a key's notification: the key's store value on arrival
};

// A test service on the bus that subscribes to names and records them.
class Watcher : public nimbotest::NamedRecorder<Seen> {
 public:
  explicit Watcher(u16 appId) : svc_(appId) {
    svc_.srv.onMsg = [this](disptest::CSrvIns*, CMtMsg* m) {
      Seen s;
      s.name = m->GetMsgId();
      s.session = m->GetSessionId();
      s.bodies = m->GetBodyNum();
      if (m->GetBody(0) != nullptr) {
        s.bodyType = m->GetBody(0)->GetTypeName();
        s.body = m->GetBody(0)->SerializeAsString();
      }
      for (u32 i = 0; i < MtCfgKeyCount(); i++) {
        if (s.name == MtCfgKeyAt(i)->pchNtf) s.dss = Dss(MtCfgKeyAt(i)->pchKey);
      }
      Add(s);
    };
  }
  bool Subscribe(const std::vector<std::string>& names) {
    if (disptest::Subscribe(names, svc_.Iid()) != 0) return false;
    for (const std::string& n : names)
      if (!Eventually([&] { return SubscribedBy(n, svc_.Iid()); })) return false;
    return true;
  }
  u32 Iid() const { return svc_.Iid(); }

 private:
  disptest::Service svc_;
};

// Posts a message with one body to dispatch as srcIid.
inline u32 PostMsg(const std::string& name, google::protobuf::Message* body, u32 srcIid,
                   u32 dstIid = MT_DISPATCH_IID) {
  CMtMsg msg;
  msg.SetMsgId(name);
  if (body != nullptr) msg.AddBody(body);
  std::vector<u8> b = disptest::EncodeMsg(msg);
  return NexPost(dstIid, EV_MT_MSG, b.data(), static_cast<u16>(b.size()), 0, srcIid, 0);
}

// The writer's protocol: the store first, then the set command.
inline bool SetCfg(const std::string& key, google::protobuf::Message* value, u32 srcIid) {
  const TMtCfgKeyRow* row = MtCfgFindKey(key.c_str());
  if (row == nullptr || mtDscSetData(key, value) != 0) return false;
  return PostMsg(row->pchSetCmd, value, srcIid) == 0;
}

inline const char* NtfOf(const std::string& key) {
  const TMtCfgKeyRow* row = MtCfgFindKey(key.c_str());
  return row != nullptr ? row->pchNtf : "";
}
inline const char* SetCmdOf(const std::string& key) {
  const TMtCfgKeyRow* row = MtCfgFindKey(key.c_str());
  return row != nullptr ? row->pchSetCmd : "";
}

// The stack below the service on a fresh temporary root: the platform
// (console off), the data-share store, dispatch and the path table. With
// manual_clock_ set before SetUp the platform runs on clock_.
class CfgFixture : public dsstest::DssFixture {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    InitMtMsgLib();
    dsstest::DssFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(disptest::StartDispatch());
    MtCfgSetRootDir(root_.path().c_str(), 0);
    MtCfgSetRootDir(root_.path().c_str(), 1);
    MtCfgMakePaths();
  }
  void TearDown() override {
    EXPECT_TRUE(ConfigServiceStop());
    EXPECT_TRUE(MtDispatchStop());
    dsstest::DssFixture::TearDown();
  }

  // Starts the service and waits until its instance runs and has subscribed.
  bool StartCfg() {
    if (!ConfigServiceStart(nullptr)) return false;
    return Eventually([] { return MtConfigServiceIns()->m_emInsState.load() == MT_INS_STATE_RUNNING; }) &&
           Eventually([] { return SubscribedBy(SetCmdOf("emMt_cfg_CodecVideoSrc"), MTCFG_IID); });
  }
  // A stop and a start in the same process, with the store emptied in
  // between so that only the database can bring values back.
  bool RestartCfg() { return ConfigServiceStop() && ResetDss() && StartCfg(); }
  bool ResetDss() {
    QuitDSS();
    return dsstest::StartStore(&port_);
  }

  TempRoot root_;
};

}  // namespace cfgtest

#endif  // MTCONFIGSERVICE_TESTS_CFGSRV_TEST_UTIL_H
