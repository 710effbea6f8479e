// Any text through the URL splitter: the parts it gives put back together
// are the text again (the scheme in lower case), and a port number it reads
// is one the port text spells.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<foundation::Url> url = foundation::parseUrl(text);
  if (!url) return 0;
  std::string whole;
  if (!url->scheme.empty()) whole += url->scheme + ":";
  if (url->hasAuthority) {
    const foundation::UrlAuthority& a = url->authority;
    whole += "//";
    if (a.hasUserInfo) whole += a.userInfo + "@";
    whole += a.ipLiteral ? "[" + a.host + "]" : a.host;
    if (a.hasPort) whole += ":" + a.port;
    if (const std::optional<uint16_t> port = foundation::urlPortNumber(a.port)) {
      if (*port == 0 || std::to_string(*port) != a.port.substr(a.port.find_first_not_of('0')))
        __builtin_trap();
    }
  }
  whole += url->path;
  if (url->hasQuery) whole += "?" + url->query;
  if (url->hasFragment) whole += "#" + url->fragment;
  const size_t schemeEnd = url->scheme.empty() ? 0 : url->scheme.size() + 1;
  if (whole.size() != size || strncasecmp(text.data(), whole.data(), schemeEnd) != 0 ||
      text.substr(schemeEnd) != std::string_view(whole).substr(schemeEnd))
    __builtin_trap();
  return 0;
}
