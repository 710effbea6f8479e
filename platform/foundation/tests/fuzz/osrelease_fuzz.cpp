// os-release texts of any shape: parsed without reading past the input,
// every variable bounded.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/os_release.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto vars =
      foundation::parseOsRelease(std::string_view(reinterpret_cast<const char*>(data), size));
  if (vars.size() > 128) __builtin_trap();
  for (const auto& kv : vars)
    if (kv.first.size() > 64 || kv.second.size() > 512) __builtin_trap();
  return 0;
}
