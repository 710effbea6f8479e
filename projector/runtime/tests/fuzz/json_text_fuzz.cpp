// Received texts as a log line gets them: the masked text must be valid
// UTF-8 on one line, and when the input is JSON, its masked form must parse
// with every secret at "***" and its compact form must give the value back.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "runtime/json_text.h"

namespace {

using nlohmann::json;

bool SecretsMasked(const json& value) {
  std::vector<const json*> stack{&value};
  while (!stack.empty()) {
    const json* node = stack.back();
    stack.pop_back();
    if (node->is_object()) {
      for (auto it = node->begin(); it != node->end(); ++it) {
        if (qmp::IsSecretKey(it.key()) && it.value() != "***") return false;
        if (it.value().is_structured()) stack.push_back(&it.value());
      }
    } else if (node->is_array()) {
      for (const json& child : *node) stack.push_back(&child);
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string line = qmp::MaskedJsonText(text);
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20) std::abort();
  // The strict writer throws on invalid UTF-8.
  try {
    (void)json(line).dump();
  } catch (const json::exception&) {
    std::abort();
  }
  // The library reads a NUL as the end of the text.
  if (text.find('\0') != std::string::npos) return 0;
  const json parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return 0;
  // Too deep for the writer: "null" by design, and the text's lexical form.
  const std::string compact = qmp::CompactJson(parsed);
  if (compact == "null" && !parsed.is_null()) return 0;
  if (json::parse(compact, nullptr, false) != parsed) std::abort();
  const json masked = json::parse(line, nullptr, false);
  if (masked.is_discarded() || !SecretsMasked(masked)) std::abort();
  return 0;
}
