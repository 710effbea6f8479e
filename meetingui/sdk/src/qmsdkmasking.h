// Secrets out of the library's JSON values before they are printed or sent.
#ifndef QMSDK_SRC_QMSDKMASKING_H
#define QMSDK_SRC_QMSDKMASKING_H

#include <nlohmann/json.hpp>

// A copy of value with the value of every secret-named member (redact's name
// rule), at any depth, replaced by redact::kRedacted; below 64 levels the
// rest is replaced whole, since it is not looked into.
nlohmann::json QMMaskSecretMembers(const nlohmann::json& value);

#endif  // QMSDK_SRC_QMSDKMASKING_H
