// A stand-in for the services behind the forwarding modules ("im", "vod",
// "dcs", the address-book and call-record service): an application on the
// bus that subscribes to the internal names it serves, records every
// message (name, session string, request path, user data, payloads; see
// Client), answers from a script keeping the request path and the session
// string the bus gave it, and pushes notifications with an empty session
// string.
//
// Threads: scripts are set before Serve; answers go out on the fake's task.
#ifndef MTSERVICE_TESTS_MTSRV_FAKE_SERVICE_H
#define MTSERVICE_TESTS_MTSRV_FAKE_SERVICE_H

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mtsrv_test_util.h"

namespace srvtest {

using Bodies = std::vector<std::shared_ptr<google::protobuf::Message>>;

class FakeFarService : public Client {
 public:
  // Application ids of the fakes: im, vod, dcs, address book and call records.
  static constexpr u16 kImApp = 240;
  static constexpr u16 kVodApp = 241;
  static constexpr u16 kDcsApp = 242;
  static constexpr u16 kRecordApp = 243;

  explicit FakeFarService(u16 appId) : Client(appId) {
    onGot = [this](const Got& g) {
      auto it = script_.find(g.name);
      if (it == script_.end()) return;
      CMtMsg m;
      m.SetMsgId(it->second.out);
      if (it->second.keepSession) m.SetSessionId(g.session);
      m.SetReqPath(g.path);
      m.SetSeqId(g.seq);
      Bodies bodies = it->second.fn ? it->second.fn(g) : Bodies{};
      for (auto& b : bodies) m.AddBody(b.get());
      Post(m);
    };
  }
  // Its answers read the script: the task ends before the script goes.
  ~FakeFarService() { Stop(); }
  // On strIn, answer strOut with the bodies fn builds (null: none).
  void Answer(const std::string& strIn, const std::string& strOut,
              std::function<Bodies(const Got&)> fn = nullptr, bool bKeepSession = false) {
    script_[strIn] = Script{strOut, std::move(fn), bKeepSession};
  }
  // Subscribes to the names it serves; answers start now.
  void Serve(const std::vector<std::string>& names) { Subscribe(names); }
  // A notification with an empty session string: the bus writes the fake in
  // and hands it to the subscribers of the name.
  u32 Push(const std::string& strName, const Bodies& bodies = {},
           const std::vector<std::string>& path = {}) {
    CMtMsg m;
    m.SetMsgId(strName);
    m.SetReqPath(path);
    for (auto& b : bodies) m.AddBody(b.get());
    return Post(m);
  }

 private:
  struct Script {
    std::string out;
    std::function<Bodies(const Got&)> fn;
    bool keepSession;
  };
  std::map<std::string, Script> script_;
};

template <class T>
std::shared_ptr<google::protobuf::Message> Body(const T& t) {
  return std::make_shared<T>(t);
}

}  // namespace srvtest

#endif  // MTSERVICE_TESTS_MTSRV_FAKE_SERVICE_H
