// The query and form parser of the server side over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "websocket/wsswrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::map<std::string, std::string> params;
  WssParseParams(std::string(reinterpret_cast<const char*>(data), size), &params);
  for (const auto& [key, value] : params) {
    if (value.size() > WSS_MAX_PARAM) __builtin_trap();
    (void)key;
  }
  return 0;
}
