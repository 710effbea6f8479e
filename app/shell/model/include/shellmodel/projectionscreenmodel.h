// Resolves a projection code to the address of the box that shows it, in
// the platform's two lookups (an account token through the digest-token
// exchange, then the device record of the code), and hands the outcome to
// its block: (success, box address, code, error code). Only a device reply
// with "success" false carries the platform's error code; every other
// failure gives 0.
//
// The lookups report through one process-wide function, so the lookup
// context (platform address, code, the model whose block answers, the
// challenge) is process-wide too, under a lock. One lookup runs at a time:
// getIpByCode while one runs gives the new caller a failure at once.
//
// Threads: getIpByCode from any thread but the main one (it may block on
// the stack's record); the block runs on the HTTP client's thread or the
// caller's. Callers hop to their own thread.
#ifndef SHELLMODEL_PROJECTIONSCREENMODEL_H
#define SHELLMODEL_PROJECTIONSCREENMODEL_H

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "http_stack/lohttpdefs.h"
#include "shellmodel/nimboqenmodel.h"

class ProjectionScreenModel : public NimboQenModel,
                              public std::enable_shared_from_this<ProjectionScreenModel> {
 public:
  using GetIpByCodeBlock = std::function<void(bool success, const std::optional<std::string>& ip,
                                              const std::optional<std::string>& code,
                                              int64_t errorCode)>;

  // What the model calls to reach the platform; tests put their own here.
  struct Lookups {
    // IPv4 address of the platform API server, network byte order.
    std::function<uint32_t()> platformAddress;
    std::function<void(const std::string& host, int port)> tokenRequest;
    std::function<void(const std::string& host, int port, TLoHttpDigest digest)> digestAnswer;
    std::function<void(const std::string& host, int port, const std::string& token,
                       const std::string& code)>
        deviceLookup;
  };
  static Lookups realLookups();
  static void setLookups(Lookups lookups);

  // Starts the HTTP client (once), its log hook and the result function.
  ProjectionScreenModel();
  ~ProjectionScreenModel() override;

  // This model's block answers the lookups from now on.
  void initProjectionScreen();
  void getIpByCode(const std::string& code);

  // The JSON object in text; nullopt (logged) for no text, a parse error or
  // a value that is no object.
  static std::optional<nlohmann::json> dictionaryWithJsonString(const char* text, size_t length);

  // The result function of the lookups (kind, data, length).
  static void ThrowScreenResultCallback(int kind, const char* data, int length);

  // Whether a lookup runs (tests).
  static bool lookupRunning();
  static void resetLookupContextForTest();

  GetIpByCodeBlock getIpByCodeBlock;
};

#endif  // SHELLMODEL_PROJECTIONSCREENMODEL_H
