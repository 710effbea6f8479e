#include "redact/redact.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace redact {
namespace {

// ---- The name rule ---------------------------------------------------------
// A name is cut into word parts at '_' and other non-alphanumerics, at
// letter/digit changes and at lower-to-upper case changes ("achPassword" ->
// ach|password, "sock5password" -> sock|5|password, "XMLKey" -> xml|key).

// A part names a secret when it is one of these words or ends with one
// ("userpwd", "encryptedkey", "oauth_consumer_secret").
constexpr const char* kSecretWords[] = {
    "password", "passwd", "pwd", "passphrase", "secret",
    "token",    "key",    "psk", "credential", "credentials",
};

// Parts that end like a secret word and are ordinary words.
constexpr const char* kPlainWords[] = {
    "monkey", "donkey", "turkey", "hockey", "jockey", "whiskey", "hotkey", "pubkey", "publickey",
};

// A secret word part directly followed by one of these describes the secret
// (its size, kind, where it is kept) instead of holding it: "key_type",
// "pwd_len", "key_path", "max_key_frame_interval".
constexpr const char* kQualifierWords[] = {
    "len",  "length", "size",  "count",    "num",    "type", "kind", "id",    "alg",    "algorithm",
    "path", "file",   "frame", "interval", "source", "mode", "flag", "index", "format",
};

bool endsWith(const std::string& s, const char* w) {
  const size_t n = strlen(w);
  return s.size() >= n && s.compare(s.size() - n, n, w) == 0;
}

template <size_t N>
bool inList(const std::string& s, const char* const (&list)[N]) {
  for (const char* w : list) {
    if (s == w) return true;
  }
  return false;
}

std::vector<std::string> splitParts(std::string_view name) {
  std::vector<std::string> parts;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) parts.push_back(cur);
    cur.clear();
  };
  const size_t n = name.size();
  for (size_t i = 0; i < n; i++) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (!isalnum(c)) {
      flush();
      continue;
    }
    if (!cur.empty()) {
      const unsigned char prev = static_cast<unsigned char>(name[i - 1]);
      const bool digitChange = (isdigit(c) != 0) != (isdigit(prev) != 0);
      const bool lowerToUpper = isupper(c) && islower(prev);
      const bool acronymEnd = isupper(c) && isupper(prev) && i + 1 < n &&
                              islower(static_cast<unsigned char>(name[i + 1]));
      if (digitChange || lowerToUpper || acronymEnd) flush();
    }
    cur.push_back(static_cast<char>(tolower(c)));
  }
  flush();
  return parts;
}

bool isSecretPart(const std::string& part) {
  for (const char* w : kPlainWords) {
    if (endsWith(part, w)) return false;
  }
  for (const char* w : kSecretWords) {
    if (endsWith(part, w)) return true;
  }
  return false;
}

// Every secret word contains one of these; a part, or two neighbouring parts
// read as one, is a run of the name's letters and digits.
constexpr std::string_view kSecretStems[] = {"pass", "pwd", "secret",    "token",
                                             "key",  "psk", "credential"};

// False when no part of the name can be secret: its letters and digits,
// lowercased, hold no stem. Names too long for the buffer take the full rule.
bool mayBeSecret(std::string_view name) {
  char folded[128];
  size_t n = 0;
  for (const char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (!isalnum(c)) continue;
    if (n == sizeof folded) return true;
    folded[n++] = static_cast<char>(tolower(c));
  }
  const std::string_view text(folded, n);
  for (const std::string_view stem : kSecretStems) {
    if (text.find(stem) != std::string_view::npos) return true;
  }
  return false;
}

// ---- Free text -------------------------------------------------------------

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The index just past the string whose opening quote stands at open, or npos
// when it does not end.
size_t stringEnd(std::string_view s, size_t open) {
  const char quote = s[open];
  for (size_t i = open + 1; i < s.size(); i++) {
    if (s[i] == '\\') {
      i++;
      continue;
    }
    if (s[i] == quote) return i + 1;
  }
  return std::string_view::npos;
}

// The index just past the JSON value starting at v: a string, a bracketed
// object or array (brackets inside strings not counted), or a scalar up to
// the next separator. The end of the text when it does not close.
size_t jsonValueEnd(std::string_view s, size_t v) {
  if (v >= s.size()) return v;
  if (s.substr(v, kRedacted.size()) == kRedacted) return v + kRedacted.size();
  if (s[v] == '"') {
    const size_t end = stringEnd(s, v);
    return end == std::string_view::npos ? s.size() : end;
  }
  if (s[v] == '{' || s[v] == '[') {
    size_t depth = 0;
    for (size_t i = v; i < s.size(); i++) {
      const char c = s[i];
      if (c == '"') {
        const size_t end = stringEnd(s, i);
        if (end == std::string_view::npos) return s.size();
        i = end - 1;
      } else if (c == '{' || c == '[') {
        depth++;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return i + 1;
      }
    }
    return s.size();
  }
  size_t i = v;
  while (i < s.size() && !isBlank(s[i]) && s[i] != ',' && s[i] != '}' && s[i] != ']' && s[i] != '"')
    i++;
  return i;
}

void appendMasked(std::string& out, std::string_view value) {
  if (value.empty()) return;
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  if (quoted) out.push_back(value.front());
  out.append(kRedacted);
  if (quoted) out.push_back(value.front());
}

// "name": value, for every quoted name followed by a colon.
std::string redactJsonMembers(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const size_t quote = s.find('"', i);
    if (quote == std::string_view::npos) break;
    out.append(s.substr(i, quote - i));
    const size_t end = stringEnd(s, quote);
    if (end == std::string_view::npos) {
      i = quote;
      break;
    }
    out.append(s.substr(quote, end - quote));
    i = end;
    size_t k = end;
    while (k < s.size() && isBlank(s[k])) k++;
    if (k >= s.size() || s[k] != ':') continue;
    if (!isSecretFieldName(s.substr(quote + 1, end - quote - 2))) continue;
    size_t v = k + 1;
    while (v < s.size() && isBlank(s[v])) v++;
    out.append(s.substr(end, v - end));
    const size_t valueEnd = jsonValueEnd(s, v);
    appendMasked(out, s.substr(v, valueEnd - v));
    i = valueEnd;
  }
  out.append(s.substr(i));
  return out;
}

bool isNameChar(char c) {
  return isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '-';
}

bool endsPairValue(char c) {
  return isBlank(c) || c == '&' || c == ',' || c == ';' || c == ')' || c == ']' || c == '}' ||
         c == '"' || c == '\'';
}

// name=value, blanks allowed around the '='; comparisons ("==", "<=", "!=")
// are no pairs.
std::string redactPairs(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t copied = 0;  // s[0, copied) is in out
  size_t floor = 0;   // a name does not reach back before a masked value
  size_t i = s.find('=');
  while (i != std::string_view::npos) {
    size_t nameEnd = i;
    while (nameEnd > floor && isBlank(s[nameEnd - 1])) nameEnd--;
    size_t nameStart = nameEnd;
    while (nameStart > floor && isNameChar(s[nameStart - 1])) nameStart--;
    const char before = i > 0 ? s[i - 1] : ' ';
    const bool comparison = (i + 1 < s.size() && s[i + 1] == '=') || before == '=' ||
                            before == '!' || before == '<' || before == '>';
    if (nameStart < nameEnd && !comparison &&
        isSecretFieldName(s.substr(nameStart, nameEnd - nameStart))) {
      size_t v = i + 1;
      while (v < s.size() && (s[v] == ' ' || s[v] == '\t')) v++;
      size_t valueEnd = v;
      if (s.substr(v, kRedacted.size()) == kRedacted) {
        valueEnd = v + kRedacted.size();
      } else if (v < s.size() && (s[v] == '"' || s[v] == '\'')) {
        const size_t end = stringEnd(s, v);
        valueEnd = end == std::string_view::npos ? s.size() : end;
      } else {
        while (valueEnd < s.size() && !endsPairValue(s[valueEnd])) valueEnd++;
      }
      if (valueEnd > v) {
        out.append(s.substr(copied, v - copied));
        appendMasked(out, s.substr(v, valueEnd - v));
        copied = valueEnd;
        floor = valueEnd;
        i = s.find('=', valueEnd);
        continue;
      }
    }
    i = s.find('=', i + 1);
  }
  out.append(s.substr(copied));
  return out;
}

}  // namespace

bool isSecretFieldName(std::string_view name) {
  if (!mayBeSecret(name)) return false;
  const std::vector<std::string> parts = splitParts(name);
  for (size_t i = 0; i < parts.size(); i++) {
    // The part alone, then with the next one when the case rule may have cut
    // a secret word in two ("passWord").
    for (size_t width = 1; width <= 2 && i + width <= parts.size(); width++) {
      const std::string word = width == 1 ? parts[i] : parts[i] + parts[i + 1];
      if (!isSecretPart(word)) continue;
      if (i + width < parts.size() && inList(parts[i + width], kQualifierWords)) continue;
      return true;
    }
  }
  return false;
}

bool mayHoldSecret(std::string_view line) {
  for (const char c : line) {
    if (c == '"' || c == '=') return true;
  }
  return false;
}

std::string redactLine(std::string_view line) {
  if (!mayHoldSecret(line)) return std::string(line);
  const bool quotes = line.find('"') != std::string_view::npos;
  const bool equals = line.find('=') != std::string_view::npos;
  std::string out = quotes ? redactJsonMembers(line) : std::string(line);
  return equals ? redactPairs(out) : out;
}

}  // namespace redact
