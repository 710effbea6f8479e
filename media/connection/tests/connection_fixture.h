// A media connection on the fake library, over a transport that the test
// plays: the test reports the transport's states and the server's messages,
// and reads what the signalling sent. The platform clock is a ManualClock,
// so the signalling's timers stand still.
#ifndef RTCMEDIA_TESTS_CONNECTION_FIXTURE_H
#define RTCMEDIA_TESTS_CONNECTION_FIXTURE_H

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "nex/nexclock.h"
#include "nimbotest/recorder.h"
#include "provider_fixture.h"
#include "rtcfake/fake_rtc.h"
#include "rtcmedia/connection_events.h"
#include "rtcmedia/media_connection.h"
#include "rtcmedia/media_transport.h"

namespace rtcmedia_test {

class PlayedTransport : public QMRTCMediaSdk::QMRTCMediaTransport {
 public:
  explicit PlayedTransport(std::shared_ptr<std::atomic<bool>> deleted = nullptr)
      : QMRTCMediaTransport(nullptr, nullptr), deleted_(std::move(deleted)) {}
  ~PlayedTransport() override {
    if (deleted_) deleted_->store(true);
  }

  void Send(const std::string& text, int) override {
    if (state() == QMRTCMediaSdk::kTransportRegistered) sent.Add(nlohmann::json::parse(text));
  }
  void Connect() override { connects++; }
  void Disconnect() override { disconnected = true; }

  // The state as the websocket would report it, on the caller's thread.
  void Report(int state) {
    set_state(state);
    if (auto* cb = media_callback()) cb->OnTransportStateChanged(this, state);
  }
  void Deliver(const nlohmann::json& message) {
    if (auto* cb = media_callback()) cb->OnTransportMessage(message);
  }

  // Requests sent of that messageType (and, for "info", that body.type);
  // the answers to the server's requests are not among them.
  std::vector<nlohmann::json> Sent(const std::string& type, const std::string& info = "") const {
    std::vector<nlohmann::json> out;
    for (const nlohmann::json& m : sent.Snapshot())
      if (Is(m, type, info)) out.push_back(m);
    return out;
  }
  bool WaitSent(const std::string& type, size_t n = 1, const std::string& info = "") const {
    return sent.WaitCountIf([&](const nlohmann::json& m) { return Is(m, type, info); }, n, 10000);
  }

  nimbotest::Recorder<nlohmann::json> sent;
  std::atomic<int> connects{0};
  std::atomic<bool> disconnected{false};

 private:
  static bool Is(const nlohmann::json& m, const std::string& type, const std::string& info) {
    if (m.value("messageType", "") != type || m.value("response", false)) return false;
    return info.empty() || (m.contains("body") && m["body"].value("type", "") == info);
  }
  std::shared_ptr<std::atomic<bool>> deleted_;
};

// One raised event, with its data copied out.
struct RaisedEvent {
  int32_t code = -1;
  std::string text;
  QMRTCMediaSdk::QMRTCMediaStream* stream = nullptr;
  std::string streamId;
  QMRTCMediaSdk::QMRTCNetGrade grade;
  QMRTCMediaSdk::QMRTCNetWeak weak;
};

class EventRecorder : public QMRTCMediaSdk::QMRTCMediaConnectionEventCallback {
 public:
  void OnConnectionEvent(int32_t code, void* data) override {
    RaisedEvent e;
    e.code = code;
    const QMRTCMediaSdk::QMRTCConnectionEventRow* row = QMRTCMediaSdk::FindConnectionEvent(code);
    EXPECT_NE(row, nullptr) << code;
    if (row != nullptr) {
      switch (row->data) {
        case QMRTCMediaSdk::QMRTCEventData::kNone:
          EXPECT_EQ(data, nullptr) << code;
          break;
        case QMRTCMediaSdk::QMRTCEventData::kStream:
          e.stream = static_cast<QMRTCMediaSdk::QMRTCMediaStream*>(data);
          e.streamId = e.stream->id();
          break;
        case QMRTCMediaSdk::QMRTCEventData::kText:
          e.text = static_cast<const char*>(data);
          break;
        case QMRTCMediaSdk::QMRTCEventData::kNetGrade:
          e.grade = *static_cast<const QMRTCMediaSdk::QMRTCNetGrade*>(data);
          break;
        case QMRTCMediaSdk::QMRTCEventData::kNetWeak:
          e.weak = *static_cast<const QMRTCMediaSdk::QMRTCNetWeak*>(data);
          break;
      }
    }
    events.Add(e);
  }

  std::vector<RaisedEvent> Of(int32_t code) const {
    std::vector<RaisedEvent> out;
    for (const RaisedEvent& e : events.Snapshot())
      if (e.code == code) out.push_back(e);
    return out;
  }
  size_t Count(int32_t code) const { return Of(code).size(); }
  bool Wait(int32_t code, size_t n = 1) const {
    return events.WaitCountIf([code](const RaisedEvent& e) { return e.code == code; }, n, 10000);
  }

  nimbotest::Recorder<RaisedEvent> events;
};

// A response of the server to a request the client sent.
inline nlohmann::json ResponseTo(const nlohmann::json& request, int code,
                                 const nlohmann::json& body = nlohmann::json::object()) {
  return {{"topic", "media"},
          {"response", true},
          {"responseCode", code},
          {"responseMsg", code == 200 ? "success" : "failed"},
          {"messageType", request.value("messageType", "")},
          {"requestId", request.value("requestId", "")},
          {"messageId", "server-message"},
          {"body", body}};
}

// A request of the server.
inline nlohmann::json ServerRequest(const std::string& type, const nlohmann::json& body) {
  return {{"topic", "media"},
          {"messageType", type},
          {"requestId", "server-" + type},
          {"messageId", "server-m"},
          {"body", body}};
}

inline nlohmann::json Jsep(const std::string& type, const std::string& sdp) {
  return {{"jsep", {{"type", type}, {"sdp", sdp}}}};
}

// Stream events no test waits for; it outlives the streams it is given to.
struct QuietStreamEvents : QMRTCMediaSdk::QMRTCMediaStreamEventCallback {
  void OnStreamEvent(QMRTCMediaSdk::QMRTCMediaStream*, int, const char*) override {}
};

class ConnectionFixture : public ProviderFixture {
 protected:
  static nlohmann::json Configuration() {
    return {{"bizInfo", {{"traceId", "trace-1"}, {"mediaSid", "sid-1"}, {"room", "r1"}}},
            {"bizHeader", nullptr},
            {"iceServices",
             {{{"url", "turn:127.0.0.1:3478"}, {"username", "u"}, {"credential", "secret-c"}}}}};
  }

  void TearDown() override {
    connection_.reset();
    ProviderFixture::TearDown();
  }

  // Scripted: the test fires the library's callbacks.
  void Scripted() {
    corvid::fake::Options options;
    options.mode = corvid::fake::Mode::kScripted;
    Start(options);
  }

  // A new connection over a played transport (transport_).
  void Make(int32_t mode = 1, bool legacy = false, bool simulcast = false,
            const nlohmann::json& configuration = Configuration()) {
    connection_.reset();
    transport_ = new PlayedTransport();
    connection_ = std::make_unique<QMRTCMediaSdk::QMRTCMediaConnection>(configuration, mode, legacy,
                                                                        simulcast, transport_);
  }

  // Start, registration, "create" answered: event 0 and the peer connection.
  void Connect(int32_t mode = 1) {
    if (!connection_) Make(mode);
    connection_->Start(&events_);
    transport_->Report(QMRTCMediaSdk::kTransportOpen);
    transport_->Report(QMRTCMediaSdk::kTransportRegistered);
    if (mode != QMRTCMediaSdk::QMRTCMediaConnection::kModeNoCreate) {
      ASSERT_TRUE(transport_->WaitSent("create"));
      transport_->Deliver(ResponseTo(transport_->Sent("create").back(), 200));
    }
    ASSERT_TRUE(events_.Wait(QMRTCMediaSdk::kConnEventConnected));
    peer_ = corvid::fake::LastPeer();
    ASSERT_NE(peer_, nullptr);
  }

  // A local stream of the connection's own, published.
  QMRTCMediaSdk::QMRTCMediaStream* AddLocal(const std::string& id, const std::string& mtype,
                                            bool video = true) {
    auto* stream = new QMRTCMediaSdk::QMRTCMediaStream();
    stream->ParseConfig({{"id", id}, {"mtype", mtype}, {"video", video}, {"local", true}});
    connection_->AddLocalStream(stream);
    return stream;
  }

  // A local stream with the provider's media, as the owner makes it.
  QMRTCMediaSdk::QMRTCMediaStream* CreateLocal(const nlohmann::json& description) {
    auto* stream = new QMRTCMediaSdk::QMRTCMediaStream();
    stream->CreateLocal(&quiet_, description);
    return stream;
  }

  // A library callback fired on the peer connection's own thread.
  template <typename F>
  void Fire(F fire) {
    peer_->Post([fire](corvid::RTCMediaCallback& cb) { fire(cb); });
    ASSERT_TRUE(peer_->WaitIdle());
  }

  nex::ManualClock clock_;
  nex::ScopedClock scopedClock_{&clock_};
  QuietStreamEvents quiet_;
  EventRecorder events_;
  PlayedTransport* transport_ = nullptr;  // the connection's
  std::unique_ptr<QMRTCMediaSdk::QMRTCMediaConnection> connection_;
};

}  // namespace rtcmedia_test

#endif  // RTCMEDIA_TESTS_CONNECTION_FIXTURE_H
