#include "cloudsim/script_server.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

#include "net.h"

namespace cloudsim {

using detail::Conn;
using detail::Io;

ScriptStep ScriptStep::Send(std::string bytes, size_t split_bytes) {
  ScriptStep s;
  s.kind = Kind::kSend;
  s.data = std::move(bytes);
  s.split_bytes = split_bytes;
  return s;
}

ScriptStep ScriptStep::ReadBytes(size_t n) {
  ScriptStep s;
  s.kind = Kind::kReadBytes;
  s.count = n;
  return s;
}

ScriptStep ScriptStep::ReadUntil(std::string delimiter) {
  ScriptStep s;
  s.kind = Kind::kReadUntil;
  s.data = std::move(delimiter);
  return s;
}

ScriptStep ScriptStep::Pause(uint64_t ms) {
  ScriptStep s;
  s.kind = Kind::kPause;
  s.ms = ms;
  return s;
}

ScriptStep ScriptStep::WaitGate(std::shared_ptr<Gate> gate) {
  ScriptStep s;
  s.kind = Kind::kWaitGate;
  s.gate = std::move(gate);
  return s;
}

ScriptStep ScriptStep::Close() {
  ScriptStep s;
  s.kind = Kind::kClose;
  return s;
}

ScriptStep ScriptStep::Reset() {
  ScriptStep s;
  s.kind = Kind::kReset;
  return s;
}

namespace {

// What a read step may collect before it gives up on its delimiter.
constexpr size_t kMaxUntil = 16 * 1024 * 1024;

const char* Describe(Io io) {
  switch (io) {
    case Io::kOk: return "ok";
    case Io::kClosed: return "peer closed";
    case Io::kTimeout: return "idle time-out";
    case Io::kStopped: return "stopped";
    case Io::kTooLong: return "delimiter not found";
    case Io::kError: return "read error";
  }
  return "?";
}

}  // namespace

struct ScriptServer::Impl {
  ScriptServerOptions options;
  ClockMs clock;
  mutable std::mutex mu;
  mutable std::condition_variable cv;
  std::vector<Script> scripts;
  uint64_t first_id = 1;  // connection that plays scripts[0]
  std::map<uint64_t, ScriptRecord> records;
  std::unique_ptr<detail::Listener> listener;  // last: stops first

  void Publish(const ScriptRecord& rec) {
    {
      std::lock_guard<std::mutex> lock(mu);
      records[rec.connection_id] = rec;
    }
    cv.notify_all();
  }
  void Serve(Conn& c);
};

void ScriptServer::Impl::Serve(Conn& c) {
  ScriptRecord rec;
  rec.connection_id = c.id();
  Script script;
  bool have = false;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (!scripts.empty()) {
      size_t index = c.id() >= first_id ? static_cast<size_t>(c.id() - first_id) : 0;
      script = scripts[std::min(index, scripts.size() - 1)];
      have = true;
    }
  }
  Publish(rec);
  if (c.tls()) {
    detail::TlsInfoRegistry::Info info;
    std::string error;
    if (!c.Handshake(nullptr, &info, &error)) {
      rec.error = "TLS handshake: " + error;
      rec.finished = true;
      Publish(rec);
      return;
    }
  }
  bool closed = false;
  for (const auto& step : have ? script : Script{}) {
    bool ok = true;
    switch (step.kind) {
      case ScriptStep::Kind::kSend:
        ok = c.WriteSplit(step.data, step.split_bytes, 2);
        if (!ok) rec.error = "send failed: " + c.last_error();
        break;
      case ScriptStep::Kind::kReadBytes:
      case ScriptStep::Kind::kReadUntil: {
        std::string got;
        const Io io = step.kind == ScriptStep::Kind::kReadBytes
                          ? c.ReadExact(step.count, &got)
                          : c.ReadUntil(step.data, kMaxUntil, &got);
        ok = io == Io::kOk;
        if (ok) {
          rec.received += got;
        } else {
          // What came before the failure is kept for the test to see.
          rec.received += c.buffer();
          c.buffer().clear();
          rec.error = Describe(io);
        }
        break;
      }
      case ScriptStep::Kind::kPause:
        ok = c.Hold(nullptr, step.ms, clock);
        if (!ok) rec.error = "pause cut short";
        break;
      case ScriptStep::Kind::kWaitGate:
        ok = c.Hold(step.gate, 0, clock);
        if (!ok) rec.error = "gate not opened";
        break;
      case ScriptStep::Kind::kClose:
        c.Close();
        closed = true;
        break;
      case ScriptStep::Kind::kReset:
        c.Reset();
        closed = true;
        break;
    }
    if (!ok) break;
    ++rec.steps_done;
    Publish(rec);
    if (closed) break;
  }
  if (!closed) c.Close();
  rec.finished = true;
  Publish(rec);
}

ScriptServer::ScriptServer(std::vector<Script> scripts, ScriptServerOptions options)
    : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->scripts = std::move(scripts);
  impl_->clock = detail::ClockOrDefault(impl_->options.safety.clock_ms);
  Poco::Net::Context::Ptr context;
  if (impl_->options.tls) {
    context = detail::MakeServerContext(impl_->options.cert, TlsVersion::kTls1_2,
                                        TlsVersion::kTls1_3, nullptr);
  }
  Impl* impl = impl_.get();
  impl_->listener = std::make_unique<detail::Listener>(impl_->options.safety, context,
                                                       [impl](Conn& c) { impl->Serve(c); });
}

ScriptServer::~ScriptServer() { Stop(); }

void ScriptServer::Stop() { impl_->listener->Stop(); }

uint16_t ScriptServer::port() const { return impl_->listener->port(); }

std::string ScriptServer::Url(const std::string& path) const {
  return std::string(impl_->options.tls ? "https://" : "http://") + "127.0.0.1:" +
         std::to_string(port()) + path;
}

void ScriptServer::SetScripts(std::vector<Script> scripts) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->scripts = std::move(scripts);
  uint64_t last = 0;
  for (const auto& [id, r] : impl_->records) last = std::max(last, id);
  impl_->first_id = last + 1;
}

std::vector<ScriptRecord> ScriptServer::Records() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  std::vector<ScriptRecord> out;
  for (const auto& [id, r] : impl_->records) out.push_back(r);
  return out;
}

bool ScriptServer::WaitForFinished(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(impl_->mu);
  return impl_->cv.wait_for(lock, timeout, [&] {
    size_t done = 0;
    for (const auto& [id, r] : impl_->records) done += r.finished ? 1 : 0;
    return done >= count;
  });
}

}  // namespace cloudsim
