// A page bridge that records what the page views ask of it, and lets a test
// play the page: a finished load, a window reset, a failure, a page call.
//
// REQUIRES: the main thread.
#ifndef QMVIEWSTEST_FAKE_PAGE_BRIDGE_H
#define QMVIEWSTEST_FAKE_PAGE_BRIDGE_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qmviews/qmpageview.h"

namespace qmviewstest {

class FakePageBridge : public QMPageBridge {
 public:
  struct Call {
    std::string action;
    std::string param;
  };

  QWidget* widget() override { return nullptr; }
  void setEvents(Events events) override { events_ = std::move(events); }
  void addWindowProperty(const std::string& name) override { properties.push_back(name); }
  void loadRequest(const std::string& address) override { loads.push_back(address); }
  void callHandler(const std::string& name, const nlohmann::json& data, Reply) override {
    EXPECT_EQ("msgInvoke", name);
    calls.push_back({data.value("action", std::string()), data.value("param", std::string())});
  }
  void registerHandler(const std::string& name, Receive receive) override {
    handlers[name] = std::move(receive);
  }

  void finishLoad() { events_.finishLoad(); }
  void clearWindow() { events_.windowCleared(); }
  void failLoad() { events_.loadFailed("the page did not load"); }
  void pageSends(const std::string& name, const std::string& data) { handlers.at(name)(data); }
  // The calls of one action.
  std::vector<Call> callsOf(const std::string& action) const {
    std::vector<Call> out;
    for (const Call& c : calls) {
      if (c.action == action) out.push_back(c);
    }
    return out;
  }

  std::vector<std::string> loads;
  std::vector<Call> calls;
  std::vector<std::string> properties;
  std::map<std::string, Receive> handlers;

 private:
  Events events_;
};

// Installs the fake as the page views' bridge while it lives; made bridges
// are kept in order.
class FakePageBridges {
 public:
  FakePageBridges() {
    QMPageBridge::setFactory([this](QWidget*) {
      auto bridge = std::make_unique<FakePageBridge>();
      made.push_back(bridge.get());
      return bridge;
    });
  }
  ~FakePageBridges() { QMPageBridge::setFactory(QMPageBridge::Factory()); }
  FakePageBridge& last() { return *made.back(); }
  std::vector<FakePageBridge*> made;
};

}  // namespace qmviewstest

#endif  // QMVIEWSTEST_FAKE_PAGE_BRIDGE_H
