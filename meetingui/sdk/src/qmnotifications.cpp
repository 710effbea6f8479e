#include "qmsdk/qmnotifications.h"

#include "foundation/queue.h"

namespace qmnotify {

std::optional<int64_t> integerOf(const foundation::Notification& n, const char* key) {
  const foundation::Value* v = n.value(key);
  if (v == nullptr) return std::nullopt;
  // By kind, so that reading a host's integer kind logs no refusal.
  using Kind = foundation::Value::Kind;
  switch (v->kind()) {
    case Kind::kInt8: return v->int8Value();
    case Kind::kInt32: return v->int32Value();
    case Kind::kInt64: return v->int64Value();
    case Kind::kUInt32: return v->uint32Value();
    case Kind::kUInt64:
      if (auto x = v->uint64Value()) return static_cast<int64_t>(*x);
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::optional<bool> flagOf(const foundation::Notification& n, const char* key) {
  const std::optional<int64_t> x = integerOf(n, key);
  if (!x) return std::nullopt;
  return *x != 0;
}

std::optional<std::string> textOf(const foundation::Notification& n, const char* key) {
  const foundation::Value* v = n.value(key);
  if (v == nullptr) return std::nullopt;
  const auto kind = v->kind();
  if (kind != foundation::Value::Kind::kText && kind != foundation::Value::Kind::kCharArray)
    return std::nullopt;
  return v->textValue();
}

ChatMessagePayload ChatMessagePayload::read(const foundation::Notification& n) {
  if (!n.userInfo) return {};
  return {*n.userInfo};
}

namespace detail {

void put(foundation::UserInfo& info, const char* key, const std::optional<std::string>& text) {
  if (!text) return;
  // Text that is no UTF-8 cannot be boxed; the entry stays out.
  if (auto v = foundation::Value::text(*text)) info.emplace(key, std::move(*v));
}

void put(foundation::UserInfo& info, const char* key, const std::optional<bool>& flag) {
  if (flag) info.emplace(key, foundation::Value::int8(*flag ? 1 : 0));
}

void get(const foundation::Notification& n, const char* key, std::optional<std::string>& text) {
  text = textOf(n, key);
}

void get(const foundation::Notification& n, const char* key, std::optional<bool>& flag) {
  flag = flagOf(n, key);
}

void deliver(const char* name, const void* sender, const Wire& wire) {
  auto& center = foundation::NotificationCenter::defaultCenter();
  if (wire.userInfo) {
    center.post(name, sender, *wire.userInfo);
  } else {
    center.post(name, sender);
  }
}

bool deliversOnMainHere() { return foundation::isMainThread() || !foundation::hasMainThread(); }

void queueOnMain(std::function<void()> post) { foundation::Queue::main().async(std::move(post)); }

}  // namespace detail

}  // namespace qmnotify
