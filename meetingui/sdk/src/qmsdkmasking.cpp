/*
 * Builds the masked copy by recursion and leaves the caller's value untouched.
 */
#include "qmsdkmasking.h"

#include <string>

#include "redact/redact.h"

namespace {

constexpr int kMaxMaskDepth = 64;

nlohmann::json masked(const nlohmann::json& value, int depth) {
  if (!value.is_structured()) return value;
  // Scalars have returned above, so only containers are cut here, which bounds the recursion.
  if (depth >= kMaxMaskDepth) return std::string(redact::kRedacted);
  nlohmann::json out = value.is_object() ? nlohmann::json::object() : nlohmann::json::array();
  if (value.is_array()) {
    for (const nlohmann::json& v : value) out.push_back(masked(v, depth + 1));
    return out;
  }
  for (auto it = value.begin(); it != value.end(); ++it) {
    // The name decides before the value is looked at: a whole object under a secret name becomes
    // one string.
    out[it.key()] = redact::isSecretFieldName(it.key())
                        ? nlohmann::json(std::string(redact::kRedacted))
                        : masked(it.value(), depth + 1);
  }
  return out;
}

}  // namespace

nlohmann::json QMMaskSecretMembers(const nlohmann::json& value) { return masked(value, 0); }
