// Route tables of any shape: read without reading past the input; a route
// found names an interface of the kernel's length.
#include <net/if.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/network.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto name = foundation::defaultRouteInterface(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (name && (name->empty() || name->size() >= IFNAMSIZ)) __builtin_trap();
  return 0;
}
