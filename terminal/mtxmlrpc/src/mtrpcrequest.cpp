// Header and body checks of the bounded XML-RPC server.
#include "redact/log_escape.h"
#include "mtrpcrequest.h"

#include <arpa/inet.h>
#include <expat.h>
#include <netinet/in.h>
#include <strings.h>

#include <climits>
#include <cstring>
#include <random>

#include "mtxmlrpc/mtrpcserver.h"

namespace {

// Bounds the name twice: OnText stops the parse before the collected text grows past it, and
// IsMethodName tests the finished name again.
constexpr size_t kMethodNameMax = 128;

bool IEquals(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Also drops a trailing "\r", because MtRpcParseHead splits lines at "\n" alone. A string of
// blanks gives an empty one.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) b++;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) e--;
  return s.substr(b, e - b);
}

// True for an empty string as well, so a caller that needs at least one digit has to test for that
// itself.
bool AllDigits(const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; }

TMtRpcHead Refuse(int nStatus, const char* pchReason) {
  TMtRpcHead t;
  t.nStatus = nStatus;
  t.pchReason = pchReason;
  t.bKeepAlive = false;
  return t;
}

// ---- The body's structure --------------------------------------------------------------

struct TPass {
  XML_Parser ptParser = nullptr;
  u32 dwMaxNesting = 0;
  // Elements open at the moment; the root is at depth 1, its direct children at 2.
  u32 dwDepth = 0;
  // Arrays and structs open at the moment, counted together; siblings do not add up, since OnEnd
  // takes each one off again.
  u32 dwNesting = 0;
  u32 dwNames = 0;
  bool bInName = false;
  std::string strName;
  EmMtRpcBody emStop = emMtRpcBodyOk;
};

// Keeps the first reason, since expat may still call a handler after the stop. XML_FALSE makes the
// stop final, so XML_Parse returns an error and MtRpcCheckBody has to look at emStop before that
// status.
void Stop(TPass* t, EmMtRpcBody emWhy) {
  if (t->emStop == emMtRpcBodyOk) t->emStop = emWhy;
  XML_StopParser(t->ptParser, XML_FALSE);
}

bool IsNesting(const XML_Char* pchName) { return strcmp(pchName, "array") == 0 || strcmp(pchName, "struct") == 0; }

void XMLCALL OnStart(void* pUser, const XML_Char* pchName, const XML_Char** /*attrs*/) {
  auto* t = static_cast<TPass*>(pUser);
  t->dwDepth++;
  if (t->dwDepth == 1 && strcmp(pchName, "methodCall") != 0) return Stop(t, emMtRpcBodyNotCall);
  // With a limit of 8, eight open arrays or structs pass and the ninth stops the parse. The
  // "value", "data" and "member" elements between them do not count.
  if (IsNesting(pchName) && ++t->dwNesting > t->dwMaxNesting) return Stop(t, emMtRpcBodyTooDeep);
  if (strcmp(pchName, "methodName") == 0) {
    // The library takes the first methodName it finds anywhere.
    if (++t->dwNames > 1 || t->dwDepth != 2) return Stop(t, emMtRpcBodyNotCall);
    t->bInName = true;
  }
}

void XMLCALL OnEnd(void* pUser, const XML_Char* pchName) {
  auto* t = static_cast<TPass*>(pUser);
  if (t->dwDepth > 0) t->dwDepth--;
  if (IsNesting(pchName) && t->dwNesting > 0) t->dwNesting--;
  if (strcmp(pchName, "methodName") == 0) t->bInName = false;
}

// Expat may deliver one run of text in several calls, so the pieces are appended, and the length
// is tested before each append.
void XMLCALL OnText(void* pUser, const XML_Char* pchText, int nLen) {
  auto* t = static_cast<TPass*>(pUser);
  if (!t->bInName) return;
  if (t->strName.size() + static_cast<size_t>(nLen) > kMethodNameMax) return Stop(t, emMtRpcBodyBadMethodName);
  t->strName.append(pchText, static_cast<size_t>(nLen));
}

// XML-RPC has no use for these; the library would read tags inside them
// that the document does not have.
void XMLCALL OnComment(void* pUser, const XML_Char*) { Stop(static_cast<TPass*>(pUser), emMtRpcBodyMarkup); }
void XMLCALL OnPi(void* pUser, const XML_Char*, const XML_Char*) {
  Stop(static_cast<TPass*>(pUser), emMtRpcBodyMarkup);
}
void XMLCALL OnCdata(void* pUser) { Stop(static_cast<TPass*>(pUser), emMtRpcBodyMarkup); }
// Expat calls this before it reads the internal subset, so the parse ends before any entity is
// declared.
void XMLCALL OnDoctype(void* pUser, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  Stop(static_cast<TPass*>(pUser), emMtRpcBodyMarkup);
}

// XML-RPC's method names: letters, digits, "_", ".", ":" and "/".
bool IsMethodName(const std::string& s) {
  if (s.empty() || s.size() > kMethodNameMax) return false;
  for (const char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '.' || c == ':' || c == '/';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// Reads all lines first and decides afterwards, so the status does not depend on the order of the
// headers: a request with both an Origin and a bad length gets 403, not 400.
TMtRpcHead MtRpcParseHead(const std::string& strHead, u32 dwBodyMax) {
  bool bHttp10 = false, bClose = false, bKeepAlive = false, bFromPage = false, bBadLength = false;
  bool bChunked = false, bForeignHost = false;
  int nHosts = 0;
  // -1 means no Content-Length yet, which keeps a missing header (411) apart from a length of 0
  // (400).
  long long llLength = -1;
  size_t pos = 0;
  for (int line = 0; pos < strHead.size(); line++) {
    size_t eol = strHead.find('\n', pos);
    if (eol == std::string::npos) eol = strHead.size();
    const std::string text = strHead.substr(pos, eol - pos);
    pos = eol + 1;
    if (line == 0) {
      bHttp10 = text.find("HTTP/1.0") != std::string::npos;
      continue;
    }
    const size_t colon = text.find(':');
    // The blank line that ends the header has no colon and is passed over here.
    if (colon == std::string::npos) continue;
    const std::string name = Trim(text.substr(0, colon));
    const std::string value = Trim(text.substr(colon + 1));
    if (IEquals(name, "Origin") || IEquals(name, "Referer")) {
      bFromPage = true;
    } else if (IEquals(name, "Host")) {
      nHosts++;
      if (!MtRpcHostIsLoopback(value)) bForeignHost = true;
    } else if (IEquals(name, "Content-Length")) {
      // A second Content-Length is refused even when it repeats the first, so there is never a
      // choice between two lengths. At most 12 digits keeps std::stoll from throwing on overflow;
      // a sign or a list such as "5, 5" fails the digit test.
      if (llLength >= 0 || value.empty() || value.size() > 12 || !AllDigits(value)) {
        bBadLength = true;
      } else {
        llLength = std::stoll(value);
      }
    } else if (IEquals(name, "Connection")) {
      bClose = IEquals(value, "close");
      bKeepAlive = IEquals(value, "keep-alive");
    } else if (IEquals(name, "Transfer-Encoding")) {
      // Any transfer coding is refused, whatever its value, as the body is read by its
      // Content-Length alone.
      bChunked = true;
    }
  }
  // A page in a browser can reach loopback; its requests carry one of these,
  // or, when a name was rebound to 127.0.0.1, that name as Host.
  if (bFromPage) return Refuse(403, "Forbidden");
  if (bForeignHost) return Refuse(403, "Forbidden");
  // A request without a Host passes; two are refused even if both name loopback.
  if (bBadLength || bChunked || nHosts > 1) return Refuse(400, "Bad Request");
  if (llLength < 0) return Refuse(411, "Length Required");
  if (llLength == 0) return Refuse(400, "Bad Request");
  if (llLength > static_cast<long long>(dwBodyMax)) return Refuse(413, "Payload Too Large");
  TMtRpcHead t;
  // HTTP/1.0 closes unless asked to keep the connection, later versions keep it unless asked to
  // close.
  t.bKeepAlive = bHttp10 ? bKeepAlive : !bClose;
  t.dwLength = static_cast<u32>(llLength);
  return t;
}

// Splits off the port, then tests the address itself, never a prefix: "127.0.0.1.example" fails in
// inet_pton. An empty value is refused, and so is "::1" without brackets, whose first colon would
// start the port.
bool MtRpcHostIsLoopback(const std::string& strHost) {
  std::string host = strHost;
  std::string port;
  bool hasPort = false;
  if (!host.empty() && host[0] == '[') {
    const size_t end = host.find(']');
    if (end == std::string::npos) return false;
    const std::string rest = host.substr(end + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      hasPort = true;
      port = rest.substr(1);
    }
    // For "[::1]:80" the bracket ends at index 4, so the 3 characters from index 1 give "::1", and
    // the port is "80".
    host = host.substr(1, end - 1);
    in6_addr a{};
    if (inet_pton(AF_INET6, host.c_str(), &a) != 1 || !IN6_IS_ADDR_LOOPBACK(&a)) return false;
  } else {
    const size_t colon = host.find(':');
    if (colon != std::string::npos) {
      hasPort = true;
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
    }
    if (!IEquals(host, "localhost")) {
      in_addr a{};
      if (inet_pton(AF_INET, host.c_str(), &a) != 1 || (ntohl(a.s_addr) >> 24) != 127) return false;
    }
  }
  return !hasPort || (port.size() <= 5 && AllDigits(port));
}

const char* MtRpcBodyText(EmMtRpcBody emResult) {
  switch (emResult) {
    case emMtRpcBodyOk:
      return "request accepted";
    case emMtRpcBodyNotXml:
      return "request is not well-formed XML";
    case emMtRpcBodyNotCall:
      return "request is not one XML-RPC method call";
    case emMtRpcBodyMarkup:
      return "request uses XML markup that XML-RPC has no use for";
    case emMtRpcBodyTooDeep:
      return "request nested too deeply";
    case emMtRpcBodyBadMethodName:
      return "request names no valid method";
  }
  return "request refused";
}

EmMtRpcBody MtRpcCheckBody(const char* pchBody, size_t nLen, u32 dwMaxNesting, std::string* pstrMethod) {
  // XML_Parse takes its length as an int, so a longer body must not reach the cast below.
  if (pchBody == nullptr || nLen == 0 || nLen > static_cast<size_t>(INT_MAX)) return emMtRpcBodyNotXml;
  TPass t;
  t.dwMaxNesting = dwMaxNesting;
  t.ptParser = XML_ParserCreate(nullptr);
  if (t.ptParser == nullptr) return emMtRpcBodyNotXml;
  // The parser draws a fresh salt for its name table from the system on
  // every creation, a system call per request; one secret salt drawn once
  // keeps the table as hard to flood.
  static const unsigned long s_ulSalt = [] {
    std::random_device rd;
    const unsigned long v = (static_cast<unsigned long>(rd()) << 32) ^ rd();
    // Expat takes a salt of 0 as "not set" and would draw its own again.
    return v != 0 ? v : 1;
  }();
  XML_SetHashSalt(t.ptParser, s_ulSalt);
  XML_SetUserData(t.ptParser, &t);
  XML_SetElementHandler(t.ptParser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(t.ptParser, OnText);
  XML_SetCommentHandler(t.ptParser, OnComment);
  XML_SetProcessingInstructionHandler(t.ptParser, OnPi);
  XML_SetStartCdataSectionHandler(t.ptParser, OnCdata);
  XML_SetStartDoctypeDeclHandler(t.ptParser, OnDoctype);
  // The whole body goes in as the final piece, so a document cut short is an error, not a wait for
  // more.
  const XML_Status st = XML_Parse(t.ptParser, pchBody, static_cast<int>(nLen), XML_TRUE);
  XML_ParserFree(t.ptParser);
  // A stop by a handler also makes st an error; testing it first keeps the precise reason from
  // turning into "not well-formed".
  if (t.emStop != emMtRpcBodyOk) return t.emStop;
  if (st != XML_STATUS_OK) return emMtRpcBodyNotXml;
  if (t.dwNames != 1) return emMtRpcBodyNotCall;
  if (!IsMethodName(t.strName)) return emMtRpcBodyBadMethodName;
  // The library reads the name as the text between the first "<methodName>"
  // and the next "</methodName>": it must read the same name (no blanks,
  // references or attributes).
  const std::string body(pchBody, nLen);
  // For "<methodName>a&#46;b</methodName>" expat reports "a.b" while the raw text is "a&#46;b", so
  // the names differ and the request is refused. With "<methodName >" the search finds nothing,
  // and npos carries through to the test.
  const size_t open = body.find("<methodName>");
  const size_t from = open == std::string::npos ? open : open + strlen("<methodName>");
  const size_t close = from == std::string::npos ? from : body.find("</methodName>", from);
  if (close == std::string::npos || body.compare(from, close - from, t.strName) != 0) return emMtRpcBodyBadMethodName;
  if (pstrMethod != nullptr) *pstrMethod = t.strName;
  return emMtRpcBodyOk;
}

std::string MtRpcLogText(const std::string& strText) { return redact::escapeForLog(strText, 64); }
