// The wrapper beside Poco's websocket client against the signalling fake on
// loopback: request/response round trips and queued 1 KB messages. Each
// benchmark runs both and reports the wrapper's time over Poco's as "ratio".
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/WebSocket.h>

#include "cloudsim/signalling.h"
#include "cloudsim/test_ca.h"
#include "websocket/wsswrapper.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measures both clients in turn within each iteration, against one fake service that lives for the
// whole process. The clients are built before the timed loop, so connecting and the TLS handshake
// are not measured. Manual timing makes the reported time the wrapper's alone, while Poco's time
// enters only through the ratio.
const char kRequest[] = "{\"msg_type\":\"BENCH_REQ\",\"seq\":\"1\"}";
const char kReply[] = "{\"msg_type\":\"BENCH_RSP\"}";

// The count only grows and WaitFor tests for at least the wanted number, so an Add that comes
// before the wait is not lost.
struct Counter {
  std::mutex mu;
  std::condition_variable cv;
  long n = 0;
  void Add() {
    std::lock_guard<std::mutex> g(mu);
    ++n;
    cv.notify_all();
  }
  void WaitFor(long want) {
    std::unique_lock<std::mutex> lk(mu);
    cv.wait(lk, [&] { return n >= want; });
  }
};

struct Env {
  cloudsim::TestCa ca;
  cloudsim::SignallingServer fake{&ca};
  Env() {
    fake.SetReply("BENCH_REQ", kReply);
    WssRouteLibraryLog([](int, const char*) {});
  }
};

Env& TheEnv() {
  // The object is never deleted, so the service runs until the process exits and no static
  // destructor stops it.
  static Env* e = new Env;
  return *e;
}

struct Wrapper {
  // Declared before the client so that it is destroyed after it: the client's destructor stops the
  // worker thread, whose receive callback uses this counter.
  Counter got;
  CWSSClient client{[this](const char*, int) { got.Add(); }, nullptr};
  Wrapper() {
    TWSSContextParam p;
    std::memset(&p, 0, sizeof(p));
    p.m_bTls = TRUE;
    p.m_dwOptions = 0x20;
    std::snprintf(p.m_achCaFile, sizeof(p.m_achCaFile), "%s", TheEnv().ca.ca_file().c_str());
    CWSSContext* ctx = client.createContext(p, 4096, 4096);
    // The callback refers to this local counter from the worker thread, so the constructor must
    // not return before the callback has run.
    Counter up;
    client.connect(ctx, TheEnv().fake.Url(), "", [&](bool) { up.Add(); }, 1);
    up.WaitFor(1);
  }
};

// The member order matters. The session needs the context, and the WebSocket constructor performs
// the upgrade using the session, request and response declared above it.
struct PocoClient {
  Poco::Net::Context::Ptr context = new Poco::Net::Context(
      Poco::Net::Context::TLS_CLIENT_USE, "", "", TheEnv().ca.ca_file(), Poco::Net::Context::VERIFY_STRICT);
  Poco::Net::HTTPSClientSession session{"127.0.0.1", TheEnv().fake.port(), context};
  Poco::Net::HTTPRequest request{Poco::Net::HTTPRequest::HTTP_GET, "/cvs/websocket/",
                                 Poco::Net::HTTPMessage::HTTP_1_1};
  Poco::Net::HTTPResponse response;
  Poco::Net::WebSocket ws{session, request, response};
  char buf[8192];
  void Receive() {
    int flags = 0;
    ws.receiveFrame(buf, sizeof(buf), flags);
  }
};

void BM_RoundTrips(benchmark::State& state) {
  Wrapper w;
  PocoClient poco;
  const int n = static_cast<int>(state.range(0));
  double wrapper_s = 0, poco_s = 0;
  // Runs on across iterations because the reply counter is never reset. With 1000 trips each, the
  // second iteration starts by waiting for reply 1001.
  long seen = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
      w.client.writeBinary(kRequest, sizeof(kRequest) - 1);
      w.got.WaitFor(++seen);
    }
    auto t1 = Clock::now();
    for (int i = 0; i < n; ++i) {
      poco.ws.sendFrame(kRequest, sizeof(kRequest) - 1, Poco::Net::WebSocket::FRAME_BINARY);
      poco.Receive();
    }
    auto t2 = Clock::now();
    wrapper_s += std::chrono::duration<double>(t1 - t0).count();
    poco_s += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  // Both sums cover all iterations, so a value below 1 means the wrapper was faster.
  state.counters["ratio"] = wrapper_s / poco_s;
  TheEnv().fake.ClearRecords();
}
BENCHMARK(BM_RoundTrips)->Arg(1000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Queued1K(benchmark::State& state) {
  Wrapper w;
  PocoClient poco;
  const int n = static_cast<int>(state.range(0));
  // The JSON around the 1000 padding characters adds 25 bytes, so each message is 1025 bytes long.
  const std::string msg = "{\"msg_type\":\"Q\",\"pad\":\"" + std::string(1000, 'x') + "\"}";
  double wrapper_s = 0, poco_s = 0;
  for (auto _ : state) {
    auto& fake = TheEnv().fake;
    fake.ClearRecords();
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
      // A full queue drops: the writer waits for room, as a caller would.
      while (w.client.queued() >= WSS_MAX_QUEUE) std::this_thread::yield();
      // This thread is the only writer, so the room just seen in the queue cannot be taken before
      // the write.
      w.client.writeBinary(msg.data(), msg.size());
    }
    // Writing only queues a message, so the clock runs until the service has received all of them.
    fake.WaitForRequests("Q", static_cast<size_t>(n), std::chrono::milliseconds(60000));
    auto t1 = Clock::now();
    // The wrapper's requests must be cleared here, outside both timed spans, or the wait after
    // Poco's sends would be met at once by the old count.
    fake.ClearRecords();
    auto t2 = Clock::now();
    for (int i = 0; i < n; ++i)
      poco.ws.sendFrame(msg.data(), static_cast<int>(msg.size()), Poco::Net::WebSocket::FRAME_BINARY);
    fake.WaitForRequests("Q", static_cast<size_t>(n), std::chrono::milliseconds(60000));
    auto t3 = Clock::now();
    wrapper_s += std::chrono::duration<double>(t1 - t0).count();
    poco_s += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["ratio"] = wrapper_s / poco_s;
  TheEnv().fake.ClearRecords();
}
BENCHMARK(BM_Queued1K)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
