#include "runtime/json_text.h"

#include "redact/log_escape.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace qmp {
namespace {

using nlohmann::json;

// Keys whose values never reach a log line.
constexpr const char* kSecretKeys[] = {
    "token",       "password",       "passWord",      "credential", "accessToken",
    "accesstoken", "sys_user_token", "account_token", "authSign",
    // The application's projector id is the meeting's access token.
    "projector_id",
};

constexpr const char* kMask = "***";

// Values that never reach a log line whatever their key: the projector id
// travels on as session ids under many names.
constexpr size_t kMaxLogSecrets = 16;
constexpr size_t kMinLogSecret = 8;
std::mutex g_secretsMu;
std::deque<std::string>& LogSecrets() {
  static std::deque<std::string>* secrets = new std::deque<std::string>;
  return *secrets;
}

bool IsIceChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// An SDP's ICE password is a credential of the session: its value, up to
// the first character ICE does not use (the line's end, or the escape of a
// line break inside a JSON text), becomes the mask.
std::string HideIcePasswords(std::string text) {
  static const std::string kIcePwd = "a=ice-pwd:";
  for (size_t at = text.find(kIcePwd); at != std::string::npos; at = text.find(kIcePwd, at)) {
    at += kIcePwd.size();
    size_t end = at;
    while (end < text.size() && IsIceChar(text[end])) ++end;
    text.replace(at, end - at, kMask);
  }
  return text;
}

std::string HideSecretValues(std::string text) {
  {
    std::lock_guard<std::mutex> lock(g_secretsMu);
    for (const std::string& secret : LogSecrets()) {
      for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
        text.replace(at, secret.size(), kMask);
    }
  }
  return HideIcePasswords(std::move(text));
}


// Iterative, as the check stands before anything that recurses.
bool WithinDepth(const json& value) {
  std::vector<std::pair<const json*, int>> stack{{&value, 0}};
  while (!stack.empty()) {
    const std::pair<const json*, int> top = stack.back();
    stack.pop_back();
    if (!top.first->is_structured()) continue;
    const int depth = top.second + 1;
    if (depth > kMaxJsonDepth) return false;
    for (const json& child : *top.first)
      if (child.is_structured()) stack.emplace_back(&child, depth);
  }
  return true;
}

void MaskInPlace(json* root) {
  std::vector<json*> stack{root};
  while (!stack.empty()) {
    json* node = stack.back();
    stack.pop_back();
    if (node->is_object()) {
      for (auto it = node->begin(); it != node->end(); ++it) {
        if (IsSecretKey(it.key()))
          it.value() = kMask;
        else if (it.value().is_structured())
          stack.push_back(&it.value());
      }
    } else if (node->is_array()) {
      for (json& child : *node)
        if (child.is_structured()) stack.push_back(&child);
    }
  }
}

// ---- the lexical form, for texts that do not parse ----

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// i is at an opening quote: the index after the closing one, or the end;
// *closed tells which.
size_t SkipString(const std::string& t, size_t i, bool* closed = nullptr) {
  size_t k = i + 1;
  while (k < t.size()) {
    if (t[k] == '\\') {
      k += 2;
    } else if (t[k] == '"') {
      if (closed) *closed = true;
      return k + 1;
    } else {
      k++;
    }
  }
  if (closed) *closed = false;
  return t.size();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The content of the string token [begin, end) with its escapes undone as far
// as a key comparison needs: every secret key is ASCII, so anything else
// becomes a byte no key holds.
std::string DecodeKey(const std::string& t, size_t begin, size_t end) {
  std::string key;
  for (size_t k = begin; k < end; k++) {
    if (t[k] != '\\') {
      key += t[k];
      continue;
    }
    if (k + 1 >= end) break;
    const char e = t[++k];
    if (e == 'u' && k + 4 < end) {
      int cp = 0;
      bool ok = true;
      for (int d = 1; d <= 4; d++) {
        const int h = HexDigit(t[k + static_cast<size_t>(d)]);
        ok = ok && h >= 0;
        cp = cp * 16 + (h < 0 ? 0 : h);
      }
      key += ok && cp > 0 && cp < 0x80 ? static_cast<char>(cp) : '\xff';
      k += 4;
    } else if (e == '"' || e == '\\' || e == '/') {
      key += e;
    } else {
      key += '\xff';
    }
  }
  return key;
}

// j is at the first character of a value: the index after it.
size_t SkipValue(const std::string& t, size_t j) {
  if (j >= t.size()) return j;
  if (t[j] == '"') return SkipString(t, j);
  if (t[j] == '{' || t[j] == '[') {
    size_t depth = 0;
    size_t k = j;
    while (k < t.size()) {
      const char c = t[k];
      if (c == '"') {
        k = SkipString(t, k);
        continue;
      }
      if (c == '{' || c == '[') depth++;
      if ((c == '}' || c == ']') && --depth == 0) return k + 1;
      k++;
    }
    return k;
  }
  size_t k = j;
  while (k < t.size() && !IsBlank(t[k]) && t[k] != ',' && t[k] != '}' && t[k] != ']') k++;
  return k;
}

std::string MaskLexically(const std::string& t) {
  std::string out;
  out.reserve(t.size());
  size_t i = 0;
  while (i < t.size()) {
    if (t[i] != '"') {
      out += t[i++];
      continue;
    }
    bool closed = false;
    const size_t end = SkipString(t, i, &closed);
    const bool secret = IsSecretKey(DecodeKey(t, i + 1, closed ? end - 1 : end));
    out.append(t, i, end - i);
    i = end;
    if (!secret) continue;
    size_t j = i;
    while (j < t.size() && IsBlank(t[j])) j++;
    if (j >= t.size() || t[j] != ':') continue;
    j++;
    while (j < t.size() && IsBlank(t[j])) j++;
    out.append(t, i, j - i);
    out += '"';
    out += kMask;
    out += '"';
    i = SkipValue(t, j);
  }
  return out;
}



// Deepest bracket nesting outside strings, counted without recursion.
bool TextWithinDepth(const std::string& t) {
  int depth = 0;
  size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '"') {
      i = SkipString(t, i);
      continue;
    }
    if (c == '{' || c == '[') {
      if (++depth > kMaxJsonDepth) return false;
    } else if (c == '}' || c == ']') {
      depth--;
    }
    i++;
  }
  return true;
}

}  // namespace

bool IsSecretKey(const std::string& key) noexcept {
  for (const char* secret : kSecretKeys)
    if (key == secret) return true;
  return false;
}

std::string CompactJson(const json& value) noexcept {
  try {
    if (!WithinDepth(value)) return "null";
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (...) {
    return std::string();
  }
}

std::string MaskedJson(const json& value) noexcept {
  try {
    if (!WithinDepth(value)) return "null";
    json copy = value;
    MaskInPlace(&copy);
    return HideSecretValues(copy.dump(-1, ' ', false, json::error_handler_t::replace));
  } catch (...) {
    return std::string();
  }
}

std::string MaskedJsonText(const std::string& text) noexcept {
  try {
    // The JSON library stops at a NUL as at the end of the text: what
    // follows must not go unseen.
    if (text.find('\0') == std::string::npos && TextWithinDepth(text)) {
      json parsed = json::parse(text, nullptr, false);
      if (!parsed.is_discarded()) return MaskedJson(parsed);
    }
    return redact::escapeForLog(HideSecretValues(MaskLexically(text)));
  } catch (...) {
    return std::string();
  }
}

std::string MaskedSdp(const std::string& sdp) noexcept {
  try {
    // One line, whatever the far side put in it.
    return redact::escapeForLog(HideSecretValues(sdp));
  } catch (...) {
    return std::string();
  }
}

void AddLogSecret(const std::string& value) noexcept {
  if (value.size() < kMinLogSecret) return;
  try {
    std::lock_guard<std::mutex> lock(g_secretsMu);
    std::deque<std::string>& secrets = LogSecrets();
    for (const std::string& known : secrets)
      if (known == value) return;
    if (secrets.size() == kMaxLogSecrets) secrets.pop_front();
    secrets.push_back(value);
  } catch (...) {
  }
}

}  // namespace qmp
