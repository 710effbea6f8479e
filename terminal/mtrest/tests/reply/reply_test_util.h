// What the reply tests share: a capture of every message the reply side
// posts (kept off the bus) and contexts built as the request side builds them.
#ifndef MTREST_TESTS_REPLY_REPLY_TEST_UTIL_H
#define MTREST_TESTS_REPLY_REPLY_TEST_UTIL_H

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "mtrestApiCallBack/mtrestreplyinner.h"
#include "rest_test_util.h"

namespace resttest {

class Captured {
 public:
  Captured() {
    RestSetPostHook([this](const CMtMsg& m) {
      Got g;
      g.name = m.GetMsgId();
      g.session = m.GetSessionId();
      g.path = m.GetReqPath();
      for (u32 i = 0; i < m.GetBodyNum(); i++) {
        std::shared_ptr<google::protobuf::Message> c(m.GetBody(i)->New());
        c->CopyFrom(*m.GetBody(i));
        g.bodies.push_back(c);
      }
      std::lock_guard<std::mutex> l(mu_);
      got_.push_back(g);
      return false;
    });
  }
  ~Captured() { RestSetPostHook(nullptr); }
  std::vector<Got> All() {
    std::lock_guard<std::mutex> l(mu_);
    return got_;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> v;
    for (const Got& g : All()) v.push_back(g.name);
    return v;
  }
  size_t Count(const std::string& n) {
    size_t c = 0;
    for (const Got& g : All()) c += g.name == n ? 1 : 0;
    return c;
  }
  Got Last(const std::string& n) {
    Got out;
    for (const Got& g : All())
      if (g.name == n) out = g;
    return out;
  }
  void Clear() {
    std::lock_guard<std::mutex> l(mu_);
    got_.clear();
  }

 private:
  std::mutex mu_;
  std::vector<Got> got_;
};

// A context as the request side makes it; full form with a route of the
// session "1*2" and the hops given (popped order: newest first).
inline TRestReqContext* Ctx(const std::string& event, mt::APIType type = mt::emPlatformAPI, bool full = false,
                            std::vector<std::string> route = {}) {
  auto* c = new TRestReqContext;
  c->m_strEventId = event;
  c->m_eType = type;
  if (full) {
    c->m_bFullForm = 1;
    c->m_bOwnReqPath = 1;
    if (route.empty()) route = {"7*1"};
    c->m_wReqPathNum = static_cast<u16>(route.size());
    c->m_pReqPath = new std::string[route.size()];
    for (size_t i = 0; i < route.size(); i++) c->m_pReqPath[i] = route[i];
  }
  return c;
}

inline void SetExtra(TRestReqContext* c, const void* data, size_t len) {
  c->m_pExtraData = new char[len + 1]();
  memcpy(c->m_pExtraData, data, len);
  c->m_dwExtraDataLen = static_cast<u32>(len);
}

inline void SetExtraText(TRestReqContext* c, const std::string& text) { SetExtra(c, text.c_str(), text.size()); }

inline int Call(loHttpCompletionCallback cb, TRestReqContext* ctx, int64_t status, const std::string& body,
                const std::string& headers = "") {
  return cb(0, status, body.empty() ? nullptr : body.data(), body.size(), headers.empty() ? nullptr : headers.data(),
            headers.size(), ctx);
}

inline std::string Repeat(char c, size_t n) { return std::string(n, c); }

}  // namespace resttest

#endif  // MTREST_TESTS_REPLY_REPLY_TEST_UTIL_H
