// Request and response records, the URL splitter and the response parser.
// The parser is a byte-stream state machine: the same bytes give the same
// result however they are split across reads.
#include <zlib.h>

#include <cstring>
#include <mutex>
#include <optional>

#include "http_stack/httpstack.h"
#include "foundation/url.h"
#include "http_stack/lohttpinner.h"

namespace lohttp {
namespace {

// Holds the shared limits, the request's header list, the URL splitter and the response parser.
// ParseReceived moves m_eProgress from the status line through the headers to the body or chunks
// and trailers; it gathers the current line in m_cLine, hands it to ParseLine and appends payload
// to m_cBody. Decode is a separate step that replaces a complete body with its inflated form. The
// mutex guards g_limits, and a response copies the limits when it is constructed, so a later
// change doesn't affect a reply being parsed.
std::mutex g_limitsMutex;
THttpLimits g_limits;

// Bounds the whole chunk size line, extensions included.
constexpr uint64_t kMaxChunkLine = 1024;

// Changes only ASCII letters, so the result doesn't depend on the locale.
std::string Lowered(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool IEquals(const std::string& a, const char* b) { return loStrCaseCmp(a.c_str(), b) == 0; }

// What loStrTrim takes off a text's ends.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Unsigned decimal of only digits; false on anything else or overflow.
bool ReadDecimal(const std::string& s, uint64_t* out) {
  // The largest 19-digit number is below 2^64, so the loop below can't overflow. Leading zeros
  // count towards the 19.
  if (s.empty() || s.size() > 19) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  *out = v;
  return true;
}

// The last comma-separated token of a header value, trimmed and lower-cased.
std::string LastToken(const std::string& v) {
  // "gzip, Chunked" gives "chunked"; a value without a comma is taken whole.
  size_t p = v.rfind(',');
  return Lowered(loStrTrim(p == std::string::npos ? v : v.substr(p + 1)));
}

}  // namespace

THttpLimits HttpStackGetLimits() {
  std::lock_guard<std::mutex> g(g_limitsMutex);
  return g_limits;
}

void HttpStackSetLimits(const THttpLimits& limits) {
  std::lock_guard<std::mutex> g(g_limitsMutex);
  g_limits = limits;
}

// ---- CHttpRequest ------------------------------------------------------------------

CHttpRequest::CHttpRequest(const std::string& url, int method, const std::string& body,
                           int multipart, loHttpCompletionCallback callback)
    : eMethod(method), m_strBody(body), m_strUrl(url), m_bMultipart(multipart),
      m_pfnCallback(callback) {}

// Returns the first match, ignoring case. The pointer refers into m_lstHeaders, so a change to the
// list can invalidate it.
const std::string* CHttpRequest::GetHeader(const std::string& name) const {
  for (const auto& h : m_lstHeaders)
    if (loStrCaseCmp(h.first.c_str(), name.c_str()) == 0) return &h.second;
  return nullptr;
}

// Replaces the value of the first match, which keeps its place and the spelling of its name;
// further headers of that name stay as they are.
void CHttpRequest::SetHeader(const std::string& name, const std::string& value) {
  for (auto& h : m_lstHeaders) {
    if (loStrCaseCmp(h.first.c_str(), name.c_str()) == 0) {
      h.second = value;
      return;
    }
  }
  m_lstHeaders.emplace_back(name, value);
}

// Adds without looking for the name, so one name can occur several times.
void CHttpRequest::AppendHeader(const std::string& name, const std::string& value) {
  m_lstHeaders.emplace_back(name, value);
}

// Removes every header of that name. erase returns the next element, so the iterator advances only
// when nothing was erased, and neighbouring duplicates aren't skipped.
void CHttpRequest::RemoveHeader(const std::string& name) {
  for (auto it = m_lstHeaders.begin(); it != m_lstHeaders.end();) {
    if (loStrCaseCmp(it->first.c_str(), name.c_str()) == 0)
      it = m_lstHeaders.erase(it);
    else
      ++it;
  }
}

// ---- URL -----------------------------------------------------------------------------

// Reads positions of url only; the texts asked for are the only ones made
// (every request is split a few times on its way out).
int ParseUrl(const std::string& url, std::string* host, uint16_t* port, std::string* path,
             int* hasPath, int* tls) {
  // The scheme test is exact: anything else is the rest of a plain http URL.
  int isTls = 0;
  uint16_t defPort = 80;
  std::string rest = url;
  if (url.compare(0, 7, "http://") == 0) {
    rest = url.substr(7);
  } else if (url.compare(0, 8, "https://") == 0) {
    rest = url.substr(8);
    isTls = 1;
    defPort = 443;
  }
  // In URL syntax a leading "//" announces an authority, so "example.com/a" is read as host and
  // path and not as a path alone.
  std::optional<foundation::Url> parts = foundation::parseUrl("//" + rest);
  // A failure doesn't end the function: the outputs are still filled, with an empty host, the
  // default port and "/" when nothing could be split. Callers have to look at the result.
  int rc = parts ? 0 : -1;
  std::string h;
  uint16_t pt = defPort;
  std::string p = "/";
  int present = 0;
  if (parts) {
    const foundation::UrlAuthority& a = parts->authority;
    // Neither credentials nor IP literals go into a request of this stack.
    if (a.hasUserInfo || a.ipLiteral) rc = -1;
    h = a.host;
    // The port may follow its ":" after spaces.
    const size_t digits = a.port.find_first_not_of(' ');
    // A port that is empty or only spaces keeps the scheme's default.
    if (digits != std::string::npos) {
      const std::optional<uint16_t> number = foundation::urlPortNumber(a.port.substr(digits));
      if (number) {
        pt = *number;
      } else {
        rc = -1;
      }
    }
    // The fragment is never sent; the query stays with the path.
    if (!parts->path.empty()) {
      p = parts->path;
      present = 1;
    }
    if (parts->hasQuery) p += "?" + parts->query;
  }
  // Each output is optional; a null pointer skips it.
  if (host) *host = h;
  if (port) *port = pt;
  if (path) *path = p;
  if (hasPath) *hasPath = present;
  if (tls) *tls = isTls;
  return rc;
}

std::string HttpUrlForLog(const std::string& url) {
  size_t q = url.find_first_of("?#");
  return q == std::string::npos ? url : url.substr(0, q);
}

// ---- CHttpResponse ----------------------------------------------------------------

CHttpResponse::CHttpResponse() : m_tLimits(HttpStackGetLimits()) {}

// Prepares for a new reply but keeps m_tLimits. It also clears m_dwInterim, which ParseReceived
// therefore saves when it resets between interim replies.
void CHttpResponse::Reset() {
  m_eProgress = PROGRESS_STATUS_LINE;
  m_qwStatus = 0;
  m_bChunked = 0;
  m_qwChunkSize = 0;
  m_qwContentLength = 0;
  m_bGzip = 0;
  m_eEncoding = HTTP_ENCODING_IDENTITY;
  m_nVersionMinor = 1;
  m_bHasContentLength = false;
  m_bNoBody = false;
  m_qwHeadBytes = 0;
  m_dwHeaderLines = 0;
  m_dwInterim = 0;
  m_cBody.Reset();
  m_cLine.Reset();
  m_lstHeaders.clear();
}

const std::string* CHttpResponse::GetHeader(const std::string& name) const {
  for (const auto& h : m_lstHeaders)
    if (loStrCaseCmp(h.first.c_str(), name.c_str()) == 0) return &h.second;
  return nullptr;
}

bool CHttpResponse::IsConnectionClose() const {
  const std::string* v = GetHeader("connection");
  return v != nullptr && IEquals(*v, "close");
}

// HTTP/1.0 closes unless the reply says keep-alive; HTTP/1.1 stays open unless it says close.
bool CHttpResponse::ServerWillClose() const {
  if (IsConnectionClose()) return true;
  if (m_nVersionMinor == 0) {
    const std::string* v = GetHeader("connection");
    return v == nullptr || !IEquals(*v, "keep-alive");
  }
  return false;
}

bool CHttpResponse::HasLocation(std::string* location) const {
  const std::string* v = GetHeader("location");
  if (v == nullptr) return false;
  if (location != nullptr) *location = *v;
  return true;
}

bool CHttpResponse::HasContentLength() const { return GetHeader("content-length") != nullptr; }

int CHttpResponse::ParseStatusLine(const std::string& line) {
  size_t sp = line.find(' ');
  if (sp == std::string::npos) return 0;
  std::string version = line.substr(0, sp);
  if (IEquals(version, "HTTP/1.1"))
    m_nVersionMinor = 1;
  else if (IEquals(version, "HTTP/1.0"))
    m_nVersionMinor = 0;
  else
    return 0;
  size_t b = sp + 1;
  // The reason text is optional: "HTTP/1.1 204" and "HTTP/1.1 200 OK" both pass.
  size_t e = line.find(' ', b);
  std::string code = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
  uint64_t v = 0;
  // Exactly three digits from 100 to 999. A second space after the version leaves code empty and
  // fails here.
  if (code.size() != 3 || !ReadDecimal(code, &v) || v < 100) return 0;
  m_qwStatus = v;
  // These replies end with their head, whatever length or encoding the headers announce.
  m_bNoBody = (v >= 100 && v < 200) || v == 204 || v == 304;
  return 1;
}

// Splits at the first colon, so a value may contain more of them. "X-A : b" is stored as "x-a"
// with "b". A line without a colon or with an empty name fails the reply.
int CHttpResponse::ParseHeaderLine(const std::string& line) {
  size_t colon = line.find(':');
  if (colon == std::string::npos) return 0;
  // Trimmed in place: a reply's every line passes here.
  size_t nb = 0, ne = colon;
  while (nb < ne && IsBlank(line[nb])) ++nb;
  while (ne > nb && IsBlank(line[ne - 1])) --ne;
  std::string name(line, nb, ne - nb);
  for (auto& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  size_t vb = colon + 1, ve = line.size();
  while (vb < ve && IsBlank(line[vb])) ++vb;
  while (ve > vb && IsBlank(line[ve - 1])) --ve;
  std::string value(line, vb, ve - vb);
  if (name.empty()) return 0;
  if (++m_dwHeaderLines > m_tLimits.maxHeaderLines) return 0;
  if (name == "transfer-encoding") {
    // Chunked framing counts only as the last coding of the value, because the last one applied is
    // the one seen on the wire.
    if (LastToken(value) == "chunked") m_bChunked = 1;
  } else if (name == "content-length") {
    uint64_t v = 0;
    if (!ReadDecimal(value, &v)) return 0;
    // A repeated length is accepted if it says the same number.
    if (m_bHasContentLength && v != m_qwContentLength) return 0;  // conflicting lengths
    // Refused while still in the head, so the body branch of ParseReceived needs no limit check of
    // its own for a declared length.
    if (v > m_tLimits.maxBodyBytes) return 0;
    m_qwContentLength = v;
    m_bHasContentLength = true;
  } else if (name == "content-encoding") {
    // Any other encoding leaves m_eEncoding alone, and Decode then hands the body on as it came.
    std::string enc = Lowered(value);
    if (enc == "gzip" || enc == "x-gzip") {
      m_bGzip = 1;
      m_eEncoding = HTTP_ENCODING_GZIP;
    } else if (enc == "deflate") {
      m_eEncoding = HTTP_ENCODING_DEFLATE;
    }
  }
  m_lstHeaders.emplace_back(std::move(name), std::move(value));
  return 1;
}

int CHttpResponse::ParseChunkSize(const std::string& line) {
  std::string t = loStrTrim(line);
  size_t i = 0;
  uint64_t v = 0;
  while (i < t.size() && loHexDigitValue(t[i]) >= 0) {
    // Fifteen hex digits are 60 bits, so neither the shift nor the sum below can overflow. A
    // sixteenth digit fails even if the first ones are zeros.
    if (i >= 15) return 0;  // beyond any size we accept
    v = (v << 4) | static_cast<uint64_t>(loHexDigitValue(t[i]));
    ++i;
  }
  if (i == 0) return 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  // Only an extension may follow the size: "1a;x=1" gives 26, "1a x" fails.
  if (i < t.size() && t[i] != ';') return 0;
  // Tested against the body collected so far, since many small chunks could otherwise pass the
  // limit together.
  if (v > m_tLimits.maxBodyBytes || m_cBody.Size() + v > m_tLimits.maxBodyBytes) return 0;
  m_qwChunkSize = v;
  return 1;
}

int CHttpResponse::ParseLine() {
  std::string line(m_cLine.Data(), m_cLine.Size());
  switch (m_eProgress) {
    case PROGRESS_STATUS_LINE: return ParseStatusLine(loStrTrim(line));
    case PROGRESS_HEADER_LINE: return ParseHeaderLine(line);
    case PROGRESS_CHUNK_SIZE: return ParseChunkSize(line);
    // Trailers are only checked for a colon; they don't enter m_lstHeaders.
    case PROGRESS_TRAILER_LINE: return line.find(':') != std::string::npos ? 1 : 0;
    default: return 0;
  }
}

// Needs the complete body. m_cBody is swapped only after a whole stream was inflated, so on a 0
// return it still holds the received bytes.
int CHttpResponse::Decode() {
  if (m_eEncoding == HTTP_ENCODING_IDENTITY || m_cBody.Size() == 0) return 1;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(m_cBody.Data());
  const uint64_t inLen = m_cBody.Size();
  // gzip's trailer tells the size of (its last member's) output: room for it
  // at once saves growing the buffer again and again.
  uint64_t hint = inLen * 4;
  // The shortest gzip frame is a 10-byte header and an 8-byte trailer. The size is the last four
  // bytes, low byte first: 00 10 00 00 means 4096.
  if (inLen >= 18 && in[0] == 0x1f && in[1] == 0x8b) {
    const unsigned char* t = in + inLen - 4;
    hint = uint64_t(t[0]) | (uint64_t(t[1]) << 8) | (uint64_t(t[2]) << 16) | (uint64_t(t[3]) << 24);
  }
  // The sender chose this number, so it must not decide how much memory is reserved.
  if (hint > m_tLimits.maxDecodedBytes) hint = m_tLimits.maxDecodedBytes;
  // gzip or zlib headers are detected; a "deflate" body without the zlib
  // header is raw deflate, tried second.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1 && m_eEncoding != HTTP_ENCODING_DEFLATE) break;
    // Each attempt starts with an empty buffer, so output of a failed first try can't end up in
    // the second.
    ByteBuffer out;
    if (!out.Reserve(hint)) return 0;
    z_stream zs{};
    // Adding 32 to the window bits 15 makes zlib detect a gzip or zlib header; negative bits mean
    // raw deflate without one.
    if (inflateInit2(&zs, attempt == 0 ? 15 + 32 : -15) != Z_OK) return 0;
    uint64_t pos = 0;
    bool ended = false;
    bool failed = false;
    unsigned char buf[65536];
    while (!failed) {
      // avail_in is a uInt, so a larger body is fed in slices of at most 1 GiB.
      uInt avail = static_cast<uInt>(inLen - pos > (1u << 30) ? (1u << 30) : inLen - pos);
      zs.next_in = const_cast<unsigned char*>(in + pos);
      zs.avail_in = avail;
      zs.next_out = buf;
      zs.avail_out = sizeof(buf);
      int rc = inflate(&zs, Z_NO_FLUSH);
      uint64_t used = avail - zs.avail_in;
      pos += used;
      size_t produced = sizeof(buf) - zs.avail_out;
      if (out.Size() + produced > m_tLimits.maxDecodedBytes || !out.Append(buf, produced)) {
        failed = true;  // a small body that inflates without end
        break;
      }
      if (rc == Z_STREAM_END) {
        // gzip allows several members one after the other
        if (attempt == 0 && inLen - pos >= 2 && in[pos] == 0x1f && in[pos + 1] == 0x8b) {
          // The reset keeps the window setting and out isn't cleared, so the members' outputs are
          // joined. Other bytes after a finished stream are ignored.
          inflateReset(&zs);
          continue;
        }
        ended = true;
        break;
      }
      if (rc != Z_OK && !(rc == Z_BUF_ERROR && produced > 0)) {
        failed = true;
        break;
      }
      // The input ran out before the stream's end. ended stays false, so a truncated body fails
      // and isn't passed on in part.
      if (pos >= inLen && produced == 0) break;  // input used up before the end
    }
    // The inner loop is left only by its condition or by break, so zlib's state is freed on
    // failure too.
    inflateEnd(&zs);
    if (ended) {
      m_cBody.Swap(out);
      return 1;
    }
  }
  return 0;
}

// ---- parser ----------------------------------------------------------------------------

int ParseReceived(CHttpTransfer* /*transfer*/, const char* data, uint64_t len,
                  CHttpResponse* r, uint64_t* consumed, ByteBuffer* raw) {
  if (consumed) *consumed = 0;
  if (r == nullptr || (data == nullptr && len != 0)) return 0;
  // A finished response takes no more data; it needs Reset before the next reply.
  if (r->m_eProgress == PROGRESS_OK) return 0;
  uint64_t i = 0;
  auto rawAdd = [&](const char* p, uint64_t n) -> bool {
    // Counts the head across all calls and copies it to raw byte for byte, line ends included.
    r->m_qwHeadBytes += n;
    if (r->m_qwHeadBytes > r->m_tLimits.maxHeadBytes) return false;
    return raw == nullptr || raw->Append(p, n) == 1;
  };
  // A break below leaves only the switch, so errors end the loop through ok. The loop also stops
  // at PROGRESS_OK, leaving bytes behind the reply unconsumed.
  bool ok = true;
  while (ok && i < len && r->m_eProgress != PROGRESS_OK) {
    switch (r->m_eProgress) {
      case PROGRESS_STATUS_LINE:
      case PROGRESS_HEADER_LINE:
      case PROGRESS_CHUNK_SIZE:
      case PROGRESS_TRAILER_LINE: {
        const bool head = r->m_eProgress == PROGRESS_STATUS_LINE ||
                          r->m_eProgress == PROGRESS_HEADER_LINE;
        const char* start = data + i;
        const void* crp = memchr(start, '\r', len - i);
        // Without a CR the rest of the data is part of a line. It stays in m_cLine, and the next
        // call continues it.
        uint64_t n = crp ? static_cast<uint64_t>(static_cast<const char*>(crp) - start) : len - i;
        // NUL and bare LF have no place in a line
        if (memchr(start, '\0', n) != nullptr || memchr(start, '\n', n) != nullptr) {
          ok = false;
          break;
        }
        uint64_t bound = r->m_eProgress == PROGRESS_CHUNK_SIZE ? kMaxChunkLine
                                                                : r->m_tLimits.maxHeadBytes;
        // The size includes the pieces from earlier calls, so splitting a line can't get it past
        // the bound.
        if (r->m_cLine.Size() + n > bound || !r->m_cLine.Append(start, n)) {
          ok = false;
          break;
        }
        if (head && !rawAdd(start, n)) {
          ok = false;
          break;
        }
        if (r->m_eProgress == PROGRESS_TRAILER_LINE) {
          r->m_qwHeadBytes += n;
          // Trailers go on with the head's counter. The head used up to one maxHeadBytes, so
          // doubling it leaves trailers at least as much again.
          if (r->m_qwHeadBytes > 2 * r->m_tLimits.maxHeadBytes) {
            ok = false;
            break;
          }
        }
        i += n;
        if (crp == nullptr) break;  // the line goes on in the next data
        ++i;                        // the CR
        if (head && !rawAdd("\r", 1)) {
          ok = false;
          break;
        }
        int next;
        if (r->m_eProgress == PROGRESS_STATUS_LINE) {
          if (!r->ParseLine()) ok = false;
          next = PROGRESS_STATUS_LF;
        } else if (r->m_eProgress == PROGRESS_HEADER_LINE) {
          // An empty line ends the headers, so it isn't given to ParseLine, which would fail it
          // for having no colon.
          if (r->m_cLine.Size() == 0) {
            next = PROGRESS_HEAD_END_LF;
          } else {
            if (!r->ParseLine()) ok = false;
            next = PROGRESS_HEADER_LF;
          }
        } else if (r->m_eProgress == PROGRESS_CHUNK_SIZE) {
          if (!r->ParseLine()) ok = false;
          next = PROGRESS_CHUNK_SIZE_LF;
        } else {
          // an empty trailer line ends the reply
          if (r->m_cLine.Size() != 0 && !r->ParseLine()) ok = false;
          next = PROGRESS_TRAILER_LF;
        }
        // The line was parsed at its CR; the next state only waits for the LF, which may come in a
        // later call.
        r->m_eProgress = next;
        break;
      }
      case PROGRESS_STATUS_LF:
      case PROGRESS_HEADER_LF:
      case PROGRESS_HEAD_END_LF:
      case PROGRESS_CHUNK_SIZE_LF:
      case PROGRESS_TRAILER_LF: {
        if (data[i] != '\n') {
          ok = false;
          break;
        }
        ++i;
        const int state = r->m_eProgress;
        // raw receives the head only, without chunk framing or trailers.
        if (state != PROGRESS_CHUNK_SIZE_LF && state != PROGRESS_TRAILER_LF && !rawAdd("\n", 1)) {
          ok = false;
          break;
        }
        // Has to be read before the reset, because the trailer state below still asks for it.
        const bool lineWasEmpty = r->m_cLine.Size() == 0;
        r->m_cLine.Reset();
        if (state == PROGRESS_STATUS_LF) {
          r->m_eProgress = PROGRESS_HEADER_LINE;
        } else if (state == PROGRESS_HEADER_LF) {
          r->m_eProgress = PROGRESS_HEADER_LINE;
        } else if (state == PROGRESS_HEAD_END_LF) {
          // 101 is the final answer to an upgrade. It goes on to the m_bNoBody branch, and what
          // follows it is left unconsumed.
          if (r->m_qwStatus >= 100 && r->m_qwStatus < 200 && r->m_qwStatus != 101) {
            // an interim reply: the real one follows (a few at most)
            uint32_t interim = r->m_dwInterim + 1;
            // Also drops the interim reply's headers and head count and returns to the status
            // line, so the real reply starts afresh.
            r->Reset();
            r->m_dwInterim = interim;
            if (raw) raw->Reset();
            // Eight interim replies pass and the ninth fails.
            if (interim > 8) ok = false;
          } else if (r->m_bNoBody) {
            r->m_eProgress = PROGRESS_OK;
          } else if (r->m_bChunked) {
            r->m_eProgress = PROGRESS_CHUNK_SIZE;
          } else if (r->m_bHasContentLength && r->m_qwContentLength == 0) {
            r->m_eProgress = PROGRESS_OK;
          } else {
            // With neither chunks nor a length the body lasts until the connection closes. No
            // branch here sets PROGRESS_OK for it, so the caller has to recognise the end.
            r->m_eProgress = PROGRESS_BODY;
          }
        } else if (state == PROGRESS_CHUNK_SIZE_LF) {
          // A chunk of size 0 is the last one, and trailers or the final empty line follow it.
          r->m_eProgress = r->m_qwChunkSize == 0 ? PROGRESS_TRAILER_LINE : PROGRESS_BODY;
        } else {  // trailer LF
          r->m_eProgress = lineWasEmpty ? PROGRESS_OK : PROGRESS_TRAILER_LINE;
        }
        break;
      }
      case PROGRESS_BODY: {
        uint64_t avail = len - i;
        if (r->m_bChunked) {
          // m_qwChunkSize counts down what the chunk still lacks
          uint64_t take = r->m_qwChunkSize < avail ? r->m_qwChunkSize : avail;
          if (!r->m_cBody.Append(data + i, take)) {
            ok = false;
            break;
          }
          // With 10 bytes to go and 4 at hand, 4 are taken and 6 remain for the next call.
          r->m_qwChunkSize -= take;
          i += take;
          if (r->m_qwChunkSize == 0) {
            // PROGRESS_CHUNK_END tells by an empty m_cLine that the CR is still to come.
            r->m_cLine.Reset();
            r->m_eProgress = PROGRESS_CHUNK_END;
          }
        } else if (r->m_bHasContentLength) {
          // Takes no more than the declared length, so bytes of a following reply stay in data.
          uint64_t need = r->m_qwContentLength - r->m_cBody.Size();
          uint64_t take = need < avail ? need : avail;
          if (!r->m_cBody.Append(data + i, take)) {
            ok = false;
            break;
          }
          i += take;
          if (r->m_cBody.Size() == r->m_qwContentLength) r->m_eProgress = PROGRESS_OK;
        } else {
          // No length was announced, so the limit is checked with each piece.
          if (r->m_cBody.Size() + avail > r->m_tLimits.maxBodyBytes ||
              !r->m_cBody.Append(data + i, avail)) {
            ok = false;
            break;
          }
          i += avail;
        }
        break;
      }
      case PROGRESS_CHUNK_END: {
        // CR (kept in the line buffer), then LF
        if (r->m_cLine.Size() == 0) {
          if (data[i] != '\r' || !r->m_cLine.Append("\r", 1)) {
            ok = false;
            break;
          }
          ++i;
        } else {
          if (data[i] != '\n') {
            ok = false;
            break;
          }
          ++i;
          // Drops the kept CR, or the next chunk size line would start with it.
          r->m_cLine.Reset();
          r->m_eProgress = PROGRESS_CHUNK_SIZE;
        }
        break;
      }
      default:
        ok = false;
        break;
    }
  }
  // Set on failure as well, to the bytes accepted before the parser stopped.
  if (consumed) *consumed = i;
  return ok ? 1 : 0;
}

}  // namespace lohttp
