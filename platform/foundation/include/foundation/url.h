// Splitting a URL "[scheme:][//authority][path][?query][#fragment]" and an
// authority "[userinfo@]host[:port]" into their parts, as written: nothing is
// percent-decoded and no byte is judged but the delimiters, so a caller that
// sends or shows the URL checks its bytes (blanks, control bytes) itself.
//
// The scheme is the leading letter, letters, digits, "+", "-" and "." before
// the first ":"; it is given in lower case. An authority follows only "//".
// The host of an IP literal is given without its brackets. The userinfo ends
// at the last "@" of the authority; an unbracketed host ends at its first ":".
//
// Thread safety: reentrant.
#ifndef FOUNDATION_URL_H
#define FOUNDATION_URL_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

struct UrlAuthority {
  bool hasUserInfo = false;
  std::string userInfo;
  std::string host;
  bool ipLiteral = false;  // the host stood in brackets
  bool hasPort = false;  // a ":" after the host, even with no digits after it
  std::string port;      // as written
};

struct Url {
  std::string scheme;  // "" for a reference without one
  bool hasAuthority = false;
  UrlAuthority authority;
  std::string path;
  bool hasQuery = false;
  std::string query;  // after the "?"
  bool hasFragment = false;
  std::string fragment;  // after the "#"
};

// Nothing for an authority whose IP literal lacks its "]" or is followed by
// anything but ":" and the port.
std::optional<UrlAuthority> parseAuthority(std::string_view text);
// Nothing when the authority does not parse.
std::optional<Url> parseUrl(std::string_view text);

// A port text as a number: decimal digits (leading zeros allowed) of
// 1..65535; nothing for anything else, the empty text included.
std::optional<uint16_t> urlPortNumber(std::string_view port);

}  // namespace foundation

#endif  // FOUNDATION_URL_H
