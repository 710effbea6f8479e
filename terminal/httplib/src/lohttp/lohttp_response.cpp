// Response objects and the reader of response header blocks.
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "httplib/loHttpHandle.h"

namespace lohttp {

using CloHttpStrA = std::string;

// A multimap of owned byte strings; equal names keep their arrival order.
template <typename S>
class CloHttpMapT {
 public:
  CloHttpMapT() = default;
  virtual ~CloHttpMapT() = default;
  CloHttpMapT(const CloHttpMapT&) = delete;
  CloHttpMapT& operator=(const CloHttpMapT&) = delete;

  void Add(const S& name, const S& value) { m_map.emplace(name, value); }
  void Clear() { m_map.clear(); }
  uint64_t Count(const char* name) const {
    return name == nullptr ? m_map.size() : m_map.count(S(name));
  }
  const S* Value(const char* name, uint64_t index) const {
    if (name == nullptr) return nullptr;
    auto range = m_map.equal_range(S(name));
    for (auto it = range.first; it != range.second; ++it, --index)
      if (index == 0) return &it->second;
    return nullptr;
  }

 private:
  std::multimap<S, S> m_map;
};

}  // namespace lohttp

struct TLoHttpHeaders {
  lohttp::CloHttpMapT<lohttp::CloHttpStrA> map;
  char statusLine[64] = {0};
};

namespace {

uint64_t ReadPart(const char* data, uint64_t length, uint64_t* position, char* out, uint64_t n) {
  if (data == nullptr || position == nullptr || out == nullptr || *position >= length) return 0;
  uint64_t count = length - *position;
  if (count > n) count = n;
  memcpy(out, data + *position, count);
  *position += count;
  return count;
}

std::string TrimSpaces(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

int64_t loHttpResponseStatus(const TLoHttpResponse* response) {
  return response != nullptr ? response->status : 0;
}

int loHttpResponseHeaderLength(const TLoHttpResponse* response, uint64_t* length) {
  if (response == nullptr || response->headers == nullptr || response->headersLen == 0) return 0;
  if (length != nullptr) *length = response->headersLen;
  return 1;
}

int loHttpResponseBodyLength(const TLoHttpResponse* response, uint64_t* length) {
  if (response == nullptr || response->body == nullptr || response->bodyLen == 0) return 0;
  if (length != nullptr) *length = response->bodyLen;
  return 1;
}

int loHttpResponseForHeader(const TLoHttpResponse* response, loHttpHeaderVisitor fn, void* a,
                            void* b, void* c) {
  if (response == nullptr || fn == nullptr) return 0;
  fn(response->status, response->headers, response->headersLen, a, b, c);
  return 1;
}

int loHttpResponseForBody(const TLoHttpResponse* response, loHttpBodyVisitor fn, void* a) {
  if (response == nullptr || fn == nullptr) return 0;
  fn(response->status, response->body, response->bodyLen, a);
  return 1;
}

uint64_t loHttpResponseReadHeader(const TLoHttpResponse* response, uint64_t* position, char* out,
                                  uint64_t n) {
  if (response == nullptr) return 0;
  return ReadPart(response->headers, response->headersLen, position, out, n);
}

uint64_t loHttpResponseReadBody(const TLoHttpResponse* response, uint64_t* position, char* out,
                                uint64_t n) {
  if (response == nullptr) return 0;
  return ReadPart(response->body, response->bodyLen, position, out, n);
}

TLoHttpResponse* loHttpResponseAlloc() {
  auto* r = static_cast<TLoHttpResponse*>(calloc(1, sizeof(TLoHttpResponse)));
  if (r == nullptr) return nullptr;
  r->headers = static_cast<char*>(calloc(1, 1));
  r->body = static_cast<char*>(calloc(1, 1));
  if (r->headers == nullptr || r->body == nullptr) {
    loHttpResponseFree(r);
    return nullptr;
  }
  return r;
}

void loHttpResponseFree(TLoHttpResponse* response) {
  if (response == nullptr) return;
  free(response->headers);
  free(response->body);
  free(response);
}

TLoHttpHeaders* loHttpHeadersCreate() { return new (std::nothrow) TLoHttpHeaders(); }

void loHttpHeadersParse(TLoHttpHeaders* headers, const char* block, uint64_t length) {
  if (headers == nullptr) return;
  headers->map.Clear();
  headers->statusLine[0] = '\0';
  if (block == nullptr) return;
  const std::string text(block, length);
  size_t pos = 0;
  bool first = true;
  for (;;) {
    const size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) break;  // a last line without CR LF is not read
    const std::string line = text.substr(pos, end - pos);
    pos = end + 2;
    if (first) {
      first = false;
      const std::string status = TrimSpaces(line);
      const size_t n = status.size() < 63 ? status.size() : 63;
      memcpy(headers->statusLine, status.data(), n);
      headers->statusLine[n] = '\0';
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const size_t nameStart = line.find_first_not_of(' ');
    const std::string name =
        nameStart < colon ? line.substr(nameStart, colon - nameStart) : std::string();
    headers->map.Add(name, TrimSpaces(line.substr(colon + 1)));
  }
}

int loHttpHeadersContentLength(const TLoHttpHeaders* headers, uint64_t* value) {
  if (headers == nullptr) return 0;
  const std::string* v = headers->map.Value("Content-Length", 0);
  if (v == nullptr) return 0;
  const char* p = v->c_str();
  if (*p < '0' || *p > '9') return 0;
  uint64_t n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const uint64_t digit = static_cast<uint64_t>(*p - '0');
    if (n > (UINT64_MAX - digit) / 10) return 0;
    n = n * 10 + digit;
  }
  if (value != nullptr) *value = n;
  return 1;
}

uint64_t loHttpHeadersCount(const TLoHttpHeaders* headers, const char* name) {
  return headers != nullptr ? headers->map.Count(name) : 0;
}

const char* loHttpHeadersValue(const TLoHttpHeaders* headers, const char* name,
                               uint64_t index) {
  if (headers == nullptr) return nullptr;
  const std::string* v = headers->map.Value(name, index);
  return v != nullptr ? v->c_str() : nullptr;
}

const char* loHttpHeadersStatusLine(const TLoHttpHeaders* headers) {
  return headers != nullptr ? headers->statusLine : nullptr;
}

void loHttpHeadersFree(TLoHttpHeaders* headers) { delete headers; }
