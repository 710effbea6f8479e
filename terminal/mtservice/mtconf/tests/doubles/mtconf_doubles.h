// Doubles of the modules outside the system that the conference module
// drives by message: the protocol adapter ("mtpa", also playing the
// multipoint control "mtmc") and the media processing module ("mtmp").
// Each is an application on the bus that subscribes to the names it takes,
// records every message (name, bodies, hop, request path, session string)
// in order and answers from scripts ("on X, after d ms, post Y") or on
// demand.
//
// Delays run on the platform's clock: with a ManualClock an answer falls due
// when a test advances the clock past it (the clock's watcher posts it on
// the advancing thread); with the system clock a delayed answer is posted
// once a later message or Pump() sees it due.
//
// Threads: scripts and checks are set up before the traffic starts; the
// recordings may be read from any thread.
#ifndef MTSERVICE_MTCONF_TESTS_DOUBLES_MTCONF_DOUBLES_H
#define MTSERVICE_MTCONF_TESTS_DOUBLES_MTCONF_DOUBLES_H

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "mtsrv_test_util.h"
#include "structconf.pb.h"

namespace mtdoubles {

using srvtest::Got;

constexpr u16 kFakePaApp = 246;
constexpr u16 kFakeMpApp = 247;

// What a script posts; an empty name posts nothing. An answer goes back
// along the request path of the message that triggered it, with its
// session string and sequence number; anything else goes to the
// subscribers.
struct Out {
  std::string name;
  std::vector<std::shared_ptr<google::protobuf::Message>> bodies;
  bool answer = false;
  std::string session;
  std::vector<std::string> path;
  u32 seq = 0;
  template <class T>
  void Add(const T& tBody) {
    bodies.push_back(std::make_shared<T>(tBody));
  }
  void AnswerTo(const Got& in) {
    answer = true;
    session = in.session;
    path = in.path;
    seq = in.seq;
  }
};
// An answer a script posts: built from the message that triggered it.
using Reply = std::function<void(const Got& in, Out* out)>;

class FakePeer {
 public:
  explicit FakePeer(u16 appId);
  virtual ~FakePeer();
  FakePeer(const FakePeer&) = delete;
  FakePeer& operator=(const FakePeer&) = delete;

  // On every message named strIn: after dwDelayMs on the platform's clock,
  // post what fnReply builds (to the subscribers, through dispatch).
  void On(const std::string& strIn, u32 dwDelayMs, Reply fnReply);
  // On demand.
  u32 Post(const CMtMsg& tMsg) { return client_->Post(tMsg); }
  u32 PostNew(const std::string& strName, std::initializer_list<google::protobuf::Message*> lstBodies);
  // Posts what fell due (for the system clock).
  void Pump();

  srvtest::Client& client() { return *client_; }
  std::vector<Got> All() { return client_->All(); }
  std::vector<Got> Named(const std::string& strName) { return client_->Named(strName); }
  size_t Count(const std::string& strName) { return client_->Count(strName); }
  bool Wait(const std::string& strName, size_t n = 1, int ms = 20000) { return client_->Wait(strName, n, ms); }
  // The names in arrival order.
  std::vector<std::string> Names();
  void Clear() { client_->Clear(); }
  void Settle() { client_->Settle(); }
  // Messages whose destination check failed, as "name:userdata".
  std::vector<std::string> BadHops();

 protected:
  // A derived double subscribes at the end of its constructor and stops at
  // the start of its destructor, so that its Check never runs half-built.
  void Subscribe(const std::vector<std::string>& names) { client_->Subscribe(names); }
  void Stop();
  virtual void Check(const Got&) {}
  void AddBadHop(const Got& g);

 private:
  struct Pending {
    uint64_t dueMs;
    Out out;
  };
  void PostOut(const Out& tOut);
  void OnGot(const Got& g);
  void PostDue();

  std::unique_ptr<srvtest::Client> client_;
  std::mutex mu_;
  std::multimap<std::string, std::pair<u32, Reply>> scripts_;
  std::vector<Pending> pending_;
  std::vector<std::string> badHops_;
  uint64_t watch_ = 0;
};

// The protocol adapter. Every message it takes must carry the hop
// "mtpa*0*0", or "mtmc*1*0" while "emMt_Rt_MCInfo".`mc_is_inconf` is set.
class FakePa : public FakePeer {
 public:
  explicit FakePa(u16 appId = kFakePaApp);
  ~FakePa() override { Stop(); }
  // The names the adapter takes from the conference module.
  static std::vector<std::string> TakenNames();
  // The request path of the last "Ev_Mtpa_GetConfList_Req".
  std::vector<std::string> ConfListPath();

  // Scenarios.
  // An outgoing call is connected dwDelayMs after the make-call command.
  void ScriptCallOut(u32 dwDelayMs, u32 dwRate = 1024);
  // A gatekeeper join: the result (0), then the conference calls in.
  void ScriptGkJoin(const std::string& strConfE164, u32 dwDelayMs);
  // An accept is connected dwDelayMs later; the peer is a terminal or (bMcu) a conference.
  void ScriptAcceptConnects(u32 dwDelayMs, bool bMcu, u32 dwRate = 1024);
  // The gatekeeper does not answer a registration: the adapter reports it unreachable.
  void ScriptUnreachableGk(u32 dwDelayMs);
  // Pushes an incoming call from the caller.
  u32 PushIncoming(const mt::TMtCallParam& tCaller);
  u32 PushDisconnected(u32 dwReason);
  u32 PushConnected(const mt::TMtCallParam& tParam);

 protected:
  void Check(const Got& g) override;
};

// The media processing module: records per codec key (component, index).
class FakeMp : public FakePeer {
 public:
  explicit FakeMp(u16 appId = kFakeMpApp);
  ~FakeMp() override { Stop(); }
  static std::vector<std::string> TakenNames();
  // The names received for the key, in order; (-1, -1) holds the commands
  // without a key.
  std::vector<std::string> ByKey(s32 nComponent, s32 nIndex);

  // The still pictures: a snapshot request is answered and announced with
  // a new file "snap<n>.jpg", the file list, deletions and exports are
  // answered from the files taken so far, an export reports its progress
  // at 100, and an FTP command is announced with its values. The paths
  // are names only; nothing is opened.
  void AnswerSnapshots();
  std::vector<std::string> SnapshotFiles();

 protected:
  void Check(const Got& g) override;

 private:
  std::mutex keyMu_;
  std::map<std::pair<s32, s32>, std::vector<std::string>> byKey_;
  std::mutex snapMu_;
  std::vector<std::string> snapFiles_;
  u32 snapNext_ = 0;
  bool snapDeleted_ = false;
};

// A caller's parameters as the adapter reports them.
mt::TMtCallParam Caller(const char* pchIp, const char* pchE164, mt::EmEndpointType emType, u32 dwRate);

}  // namespace mtdoubles

#endif  // MTSERVICE_MTCONF_TESTS_DOUBLES_MTCONF_DOUBLES_H
