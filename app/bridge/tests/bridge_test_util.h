// What the bridge tests share: the bridge built and torn down per test, an
// observer that records notifications, the console lines of the bridge.
#ifndef BRIDGE_TESTS_BRIDGE_TEST_UTIL_H
#define BRIDGE_TESTS_BRIDGE_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/mtbridgeops.h"
#include "bridge/mtbrrecords.h"
#include "bridge/mtbridgepost.h"
#include "bridge/mtentityctrl.h"
#include "foundation/notification.h"
#include "nimbotest/eventually.h"

namespace bridgetest {

// Lines the bridge writes to the console while the object lives.
class ConsoleLines {
 public:
  ConsoleLines() {
    Lines().clear();
    MtBrSetConsoleHook(&Hook);
  }
  ~ConsoleLines() { MtBrSetConsoleHook(nullptr); }
  size_t Count(const std::string& strText) const {
    std::lock_guard<std::mutex> lock(Mutex());
    size_t n = 0;
    for (const std::string& s : Lines()) n += s.find(strText) != std::string::npos ? 1 : 0;
    return n;
  }
  std::vector<std::string> All() const {
    std::lock_guard<std::mutex> lock(Mutex());
    return Lines();
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex s_mtx;
    return s_mtx;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> s_vec;
    return s_vec;
  }
  static void Hook(const char* pchLine) {
    std::lock_guard<std::mutex> lock(Mutex());
    Lines().push_back(pchLine);
  }
};

// Subscribes to event ids and keeps every notification, in delivery order.
class Notes {
 public:
  explicit Notes(std::initializer_list<u32> ids) : m_vecIds(ids) {
    for (u32 id : m_vecIds) {
      MtcSubscribeEvent(id, this, [this](const foundation::Notification& n) {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_vecNotes.push_back(n);
      });
    }
  }
  ~Notes() { foundation::NotificationCenter::defaultCenter().removeObserver(this); }
  Notes(const Notes&) = delete;
  Notes& operator=(const Notes&) = delete;

  size_t Size() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vecNotes.size();
  }
  bool WaitFor(size_t n) const {
    return nimbotest::Eventually([&] { return Size() >= n; });
  }
  foundation::Notification At(size_t i) const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vecNotes.at(i);
  }
  std::vector<std::string> Names() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    std::vector<std::string> vec;
    for (const auto& n : m_vecNotes) vec.push_back(n.name);
    return vec;
  }

 private:
  std::vector<u32> m_vecIds;
  mutable std::mutex m_mtx;
  std::vector<foundation::Notification> m_vecNotes;
};

// Waits until every notification posted so far has been delivered.
inline void Drain() { MtBrQueue()->sync([] {}); }

inline u32 Raise(u32 dwEventId, const void* pData1 = nullptr, const void* pData2 = nullptr) {
  return MtApiNotifyCallback(dwEventId, pData1, pData2, 0, 0, 1);
}

// Keys of a notification's user information (empty when it has none).
inline std::vector<std::string> Keys(const foundation::Notification& n) {
  std::vector<std::string> vec;
  if (n.userInfo) {
    for (const auto& kv : *n.userInfo) vec.push_back(kv.first);
  }
  return vec;
}

template <class T>
T Unbox(const foundation::Notification& n, const std::string& strKey) {
  const foundation::Value* pv = n.value(strKey);
  EXPECT_NE(nullptr, pv) << strKey;
  T t{};
  if (pv != nullptr) {
    EXPECT_TRUE(pv->getBytes(&t, sizeof t)) << strKey;
  }
  return t;
}

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateMtEntity(); }
  void TearDown() override {
    Drain();
    DestroyMtEntity();
    MtBrSetOps(nullptr);
  }
  ConsoleLines console_;
};

}  // namespace bridgetest

#endif  // BRIDGE_TESTS_BRIDGE_TEST_UTIL_H
