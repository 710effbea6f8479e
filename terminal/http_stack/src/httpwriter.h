// The request text the stack writes (private to the library and its tests).
#ifndef HTTP_STACK_SRC_HTTPWRITER_H
#define HTTP_STACK_SRC_HTTPWRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "hidden.h"

#include "http_stack/httpstack.h"

namespace lohttp {

struct HTTP_STACK_HIDDEN TWire {
  std::string head;     // request line, headers, blank line and (unless multipart) body
  std::string logHead;  // the same without secrets and queries
  std::vector<std::string> partHeads;
  std::vector<int64_t> partSizes;  // as announced in Content-Length
  bool ok = true;                  // false: the request cannot be written
};

// Sets Host, Connection (or Proxy-Connection), Content-Length, Content-Type
// (multipart) and Accept-Encoding in the transaction's request and builds the
// text for its current URL. The transfer's proxy mode and TLS flag decide the
// request-target form and the Basic proxy credentials. logHead is left empty
// unless withLogHead.
HTTP_STACK_HIDDEN TWire BuildWire(CHttpTransaction* t, int transferProxyMode, bool transferTls,
                                  const std::string& proxyUser, const std::string& proxyPassword,
                                  bool withLogHead = true);

}  // namespace lohttp

#endif  // HTTP_STACK_SRC_HTTPWRITER_H
