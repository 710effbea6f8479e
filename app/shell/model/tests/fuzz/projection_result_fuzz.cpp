// Replies of the projection lookups through the model's result function:
// the first byte picks the kind, the rest is the reply. No crash, no
// request leaves, and every lookup ends with exactly one block call or none.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "shellmodel/projectionscreenmodel.h"
#include "shellmodel/shelllog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::shared_ptr<ProjectionScreenModel> model = [] {
    ShellSetLogHook([](const std::string&) {});
    ProjectionScreenModel::Lookups quiet;
    quiet.platformAddress = [] { return 0x0100007fu; };
    quiet.tokenRequest = [](const std::string&, int) {};
    quiet.digestAnswer = [](const std::string&, int, TLoHttpDigest) {};
    quiet.deviceLookup = [](const std::string&, int, const std::string&, const std::string&) {};
    ProjectionScreenModel::setLookups(quiet);
    auto m = std::make_shared<ProjectionScreenModel>();
    m->initProjectionScreen();
    return m;
  }();
  static int calls = 0;
  model->getIpByCodeBlock = [](bool ok, const std::optional<std::string>& ip,
                               const std::optional<std::string>&, int64_t error) {
    ++calls;
    if (ok && (!ip || ip->empty() || error != 0)) abort();
  };
  if (size == 0) return 0;
  const int kind = data[0] % 8;
  const std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);
  calls = 0;
  if (!ProjectionScreenModel::lookupRunning()) model->getIpByCode("abcd");
  ProjectionScreenModel::ThrowScreenResultCallback(kind, reply.data(), static_cast<int>(reply.size()));
  if (calls > 1) abort();
  return 0;
}
