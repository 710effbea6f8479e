/*
 * Splits a URL into its parts without decoding or normalizing them, except that the scheme is
 * lowercased. parseUrl cuts the scheme from the front, then the fragment and the query from the
 * back, and hands what lies between "//" and the next slash to parseAuthority; the remainder is
 * the path. The has flags tell an empty part from an absent one. The port stays text until
 * urlPortNumber checks it.
 */
#include "foundation/url.h"

namespace foundation {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of a leading scheme and its ":", 0 when there is none.
size_t schemeLength(std::string_view text) {
  if (text.empty() || !isAlpha(text[0])) return 0;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    // Whatever precedes the first colon counts if its characters fit, so "localhost:80" has the
    // scheme "localhost" and the path "80".
    if (c == ':') return i + 1;
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::optional<UrlAuthority> parseAuthority(std::string_view text) {
  UrlAuthority out;
  // The last '@' separates, so "a@b@host" gives the user info "a@b" and the host "host".
  const size_t at = text.rfind('@');
  if (at != std::string_view::npos) {
    out.hasUserInfo = true;
    out.userInfo = std::string(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  std::string_view rest;
  // Brackets keep the colons of an address out of the port search: "[::1]:80" gives the host "::1"
  // and the port "80".
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.ipLiteral = true;
    out.host = std::string(text.substr(1, close - 1));
    rest = text.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') return std::nullopt;
  } else {
    const size_t colon = text.find(':');
    out.host = std::string(text.substr(0, colon));
    if (colon != std::string_view::npos) rest = text.substr(colon);
  }
  if (!rest.empty()) {
    out.hasPort = true;
    out.port = std::string(rest.substr(1));
  }
  return out;
}

std::optional<Url> parseUrl(std::string_view text) {
  Url out;
  const size_t scheme = schemeLength(text);
  if (scheme != 0) {
    out.scheme = lower(text.substr(0, scheme - 1));
    text.remove_prefix(scheme);
  }
  // The fragment goes before the query, since a '?' behind the '#' belongs to it: "a#b?c" has no
  // query.
  const size_t hash = text.find('#');
  if (hash != std::string_view::npos) {
    out.hasFragment = true;
    out.fragment = std::string(text.substr(hash + 1));
    text = text.substr(0, hash);
  }
  const size_t question = text.find('?');
  if (question != std::string_view::npos) {
    out.hasQuery = true;
    out.query = std::string(text.substr(question + 1));
    text = text.substr(0, question);
  }
  if (text.substr(0, 2) == "//") {
    text.remove_prefix(2);
    const size_t slash = text.find('/');
    std::optional<UrlAuthority> authority = parseAuthority(text.substr(0, slash));
    if (!authority) return std::nullopt;
    out.hasAuthority = true;
    out.authority = std::move(*authority);
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
  }
  out.path = std::string(text);
  return out;
}

std::optional<uint16_t> urlPortNumber(std::string_view port) {
  if (port.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : port) {
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    // Tested after each digit, so value stays at or below 655359 before the test and cannot
    // overflow, however long the text is.
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<uint16_t>(value);
}

}  // namespace foundation
