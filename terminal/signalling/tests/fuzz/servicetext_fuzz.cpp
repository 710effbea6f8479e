// The receive dispatcher's reading of a text from the service.
#include <cstddef>
#include <cstdint>

#include "mtisvinner.h"
#include "signalling/mtisv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMtIsvInbound in;
  if (MtIsvReadServiceText(reinterpret_cast<const char*>(data), size, &in)) {
    if (in.strName.empty()) __builtin_trap();
    for (const auto& p : in.vecExtra) (void)p->ByteSizeLong();
  }
  return 0;
}
