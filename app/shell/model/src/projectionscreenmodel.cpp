#include "shellmodel/projectionscreenmodel.h"

#include <arpa/inet.h>

#include <cstring>
#include <limits>
#include <mutex>

#include "bridge/mtconfigctrl.h"
#include "bridge/mtentityctrl.h"
#include "foundation/queue.h"
#include "http_stack/lohttp.h"
#include "lookup/screen_lookup.h"
#include "shellmodel/projectionsettings.h"
#include "shellmodel/shelllog.h"

namespace {

constexpr u32 kSession = 1;

struct LookupContext {
  std::mutex mu;
  std::string address;
  std::string code;
  std::shared_ptr<ProjectionScreenModel> current;
  bool running = false;
  ProjectionScreenModel::Lookups lookups = ProjectionScreenModel::realLookups();
};

LookupContext& Context() {
  static LookupContext* context = new LookupContext;  // outlives every model
  return *context;
}

std::string Dotted(uint32_t ip) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = ip;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

// Ends the running lookup and calls the current model's block.
void Finish(bool success, const std::optional<std::string>& ip, int64_t errorCode) {
  std::shared_ptr<ProjectionScreenModel> model;
  std::optional<std::string> code;
  {
    LookupContext& c = Context();
    std::lock_guard<std::mutex> lock(c.mu);
    c.running = false;
    model = c.current;
    if (success) code = c.code;
  }
  if (model && model->getIpByCodeBlock) model->getIpByCodeBlock(success, ip, code, errorCode);
}

// "success" as a boolean; anything else counts as false.
bool IsSuccess(const nlohmann::json& o) {
  auto it = o.find("success");
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

std::optional<std::string> Text(const nlohmann::json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// An integral "error_code" that fits 64 bits; 0 otherwise.
int64_t ErrorCode(const nlohmann::json& o) {
  auto it = o.find("error_code");
  if (it == o.end()) return 0;
  if (it->is_number_unsigned()) {
    const uint64_t v = it->get<uint64_t>();
    if (v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(v);
  } else if (it->is_number_integer()) {
    return it->get<int64_t>();
  }
  ShellLog("specCallBack emDeviceIp error_code unreadable");
  return 0;
}

void OnTokenDigest(const char* data, int length) {
  if (data == nullptr || length != kDigestStateSize) {
    ShellLog("specCallBack emTokenDigest pBuff==nullptr");
    Finish(false, std::nullopt, 0);
    return;
  }
  ShellLog("specCallBack emTokenDigest ");
  TLoHttpDigest digest;
  std::memcpy(&digest, data, sizeof(digest));
  std::string address;
  ProjectionScreenModel::Lookups lookups;
  {
    LookupContext& c = Context();
    std::lock_guard<std::mutex> lock(c.mu);
    address = c.address;
    lookups = c.lookups;
  }
  const int port = projectionSettings().lookupPort;
  foundation::Queue::global().async([lookups, address, port, digest] {
    if (lookups.digestAnswer) lookups.digestAnswer(address, port, digest);
  });
}

void OnTokenRsp(const char* data, int length) {
  if (data == nullptr) {
    ShellLog("specCallBack emTokenRsp pBuff==nullptr");
    Finish(false, std::nullopt, 0);
    return;
  }
  const std::optional<nlohmann::json> reply =
      ProjectionScreenModel::dictionaryWithJsonString(data, static_cast<size_t>(length));
  if (!reply || !IsSuccess(*reply)) {
    ShellLog("specCallBack emTokenRsp isSuccess no");
    Finish(false, std::nullopt, 0);
    return;
  }
  ShellLog("specCallBack emTokenRsp isSuccess yes");
  const std::optional<std::string> token = Text(*reply, "account_token");
  if (!token || token->empty()) {
    ShellLog("specCallBack emTokenRsp token nil");
    Finish(false, std::nullopt, 0);
    return;
  }
  std::string address, code;
  ProjectionScreenModel::Lookups lookups;
  {
    LookupContext& c = Context();
    std::lock_guard<std::mutex> lock(c.mu);
    address = c.address;
    code = c.code;
    lookups = c.lookups;
  }
  const int port = projectionSettings().lookupPort;
  foundation::Queue::global().async([lookups, address, port, token = *token, code] {
    if (lookups.deviceLookup) lookups.deviceLookup(address, port, token, code);
  });
}

void OnDeviceIp(const char* data, int length) {
  if (data == nullptr) {
    ShellLog("specCallBack emDeviceIp pBuff==nullptr");
    Finish(false, std::nullopt, 0);
    return;
  }
  const std::optional<nlohmann::json> reply =
      ProjectionScreenModel::dictionaryWithJsonString(data, static_cast<size_t>(length));
  if (!reply) {
    ShellLog("specCallBack emDeviceIp isSuccess no");
    Finish(false, std::nullopt, 0);
    return;
  }
  if (!IsSuccess(*reply)) {
    const int64_t code = ErrorCode(*reply);
    ShellLog("specCallBack emDeviceIp isSuccess no");
    Finish(false, std::nullopt, code);
    return;
  }
  ShellLog("specCallBack emDeviceIp isSuccess yes");
  const std::optional<std::string> ip = Text(*reply, "ip");
  if (!ip || ip->empty()) {
    ShellLog("specCallBack emDeviceIp ip nil");
    Finish(false, std::nullopt, 0);
    return;
  }
  Finish(true, ip, 0);
}

}  // namespace

ProjectionScreenModel::Lookups ProjectionScreenModel::realLookups() {
  Lookups l;
  l.platformAddress = [] {
    CMtEntityCtrl* e = MtEntityPtr();
    TMtPlatformApiAddr_Api addr{};
    if (e != nullptr) e->GetConfigCtrl()->GetPlatformApiRt(&addr, kSession);
    return static_cast<uint32_t>(addr.dwIp);
  };
  l.tokenRequest = [](const std::string& host, int port) { GetDigetstTokenCmd(host.c_str(), port); };
  l.digestAnswer = [](const std::string& host, int port, TLoHttpDigest digest) {
    CalcDigestTokenRsp(host.c_str(), port, &digest, 1);
  };
  l.deviceLookup = [](const std::string& host, int port, const std::string& token,
                      const std::string& code) {
    CRestService::GetDeviceIpByScreenCode(host.c_str(), port, token.c_str(), code.c_str());
  };
  return l;
}

void ProjectionScreenModel::setLookups(Lookups lookups) {
  LookupContext& c = Context();
  std::lock_guard<std::mutex> lock(c.mu);
  c.lookups = std::move(lookups);
}

ProjectionScreenModel::ProjectionScreenModel() {
  loHttpInit();
  loHttpSetLogHook(&LookupLogHook);
  SetThrowScreenResultCallback(&ProjectionScreenModel::ThrowScreenResultCallback);
}

ProjectionScreenModel::~ProjectionScreenModel() = default;

void ProjectionScreenModel::initProjectionScreen() {
  LookupContext& c = Context();
  std::lock_guard<std::mutex> lock(c.mu);
  c.current = shared_from_this();
}

void ProjectionScreenModel::getIpByCode(const std::string& code) {
  if (code.empty() || !IsUsableScreenCode(code)) {
    if (getIpByCodeBlock) getIpByCodeBlock(false, std::nullopt, std::nullopt, 0);
    return;
  }
  Lookups lookups;
  {
    LookupContext& c = Context();
    std::lock_guard<std::mutex> lock(c.mu);
    if (c.running) {
      ShellLog("getIpByCode: a lookup runs already");
      lookups.tokenRequest = nullptr;
    } else {
      c.running = true;
      lookups = c.lookups;
    }
  }
  if (!lookups.tokenRequest) {
    if (getIpByCodeBlock) getIpByCodeBlock(false, std::nullopt, std::nullopt, 0);
    return;
  }
  const uint32_t ip = lookups.platformAddress ? lookups.platformAddress() : 0;
  const std::string address = Dotted(ip);
  {
    LookupContext& c = Context();
    std::lock_guard<std::mutex> lock(c.mu);
    c.address = address;
    c.code = code;
  }
  // Before the access point answered the record holds 0: no server to ask.
  if (ip == 0) {
    ShellLog("getIpByCode: the platform address is not known yet");
    ThrowScreenResultCallback(kLookupTokenError, nullptr, 0);
    return;
  }
  lookups.tokenRequest(address, projectionSettings().lookupPort);
}

std::optional<nlohmann::json> ProjectionScreenModel::dictionaryWithJsonString(const char* text,
                                                                               size_t length) {
  if (text == nullptr) return std::nullopt;
  nlohmann::json parsed = nlohmann::json::parse(text, text + length, nullptr, false);
  if (parsed.is_discarded()) {
    ShellLog("json解析失败：%s", "not JSON");
    return std::nullopt;
  }
  if (!parsed.is_object()) {
    ShellLog("json解析失败：%s", "not an object");
    return std::nullopt;
  }
  return parsed;
}

void ProjectionScreenModel::ThrowScreenResultCallback(int kind, const char* data, int length) {
  if (length < 0) data = nullptr;
  switch (kind) {
    case kLookupTokenDigest:
      OnTokenDigest(data, length);
      return;
    case kLookupTokenRsp:
      OnTokenRsp(data, length);
      return;
    case kLookupDeviceIp:
      OnDeviceIp(data, length);
      return;
    case kLookupTokenError:
      ShellLog("specCallBack emTokenError ");
      Finish(false, std::nullopt, 0);
      return;
    default:
      return;  // the software-update replies of the same functions
  }
}

bool ProjectionScreenModel::lookupRunning() {
  LookupContext& c = Context();
  std::lock_guard<std::mutex> lock(c.mu);
  return c.running;
}

void ProjectionScreenModel::resetLookupContextForTest() {
  LookupContext& c = Context();
  std::lock_guard<std::mutex> lock(c.mu);
  c.address.clear();
  c.code.clear();
  c.current.reset();
  c.running = false;
  c.lookups = realLookups();
}
