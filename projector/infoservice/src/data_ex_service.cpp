#include "infoservice/data_ex_service.h"

#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <glog/logging.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "foundation/url.h"
#include "http_stack/sslAdapter.h"

namespace qmp {

const char kFormContentType[] = "application/x-www-form-urlencoded";

namespace {

constexpr size_t kReadStep = 8192;
constexpr int kMaxChainDepth = 9;
const char kCipherList[] = "ALL:!ADH:!LOW:!EXP:!MD5:@STRENGTH";

// Fresh for every request: nothing of one exchange reaches the next.
Poco::Net::Context::Ptr MakeTlsContext() {
  Poco::Net::Context::Params params;
  params.verificationMode = Poco::Net::Context::VERIFY_STRICT;
  params.verificationDepth = kMaxChainDepth;
  params.loadDefaultCAs = true;
  params.cipherList = kCipherList;
  params.caLocation = lmn_base::SslGetTrustCaFile();
  Poco::Net::Context::Ptr context =
      new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
  context->requireMinimumProtocol(Poco::Net::Context::PROTO_TLSV1_2);
  return context;
}

// The URL without its user, query and fragment, for log lines.
std::string Printable(const std::string& text) {
  const std::optional<foundation::Url> url = foundation::parseUrl(text);
  if (!url) return "(unreadable URL)";
  const foundation::UrlAuthority& a = url->authority;
  std::string out = url->scheme + "://";
  out += a.ipLiteral ? "[" + a.host + "]" : a.host;
  if (a.hasPort) out += ":" + a.port;
  return out + url->path;
}

}  // namespace

DataExService* DataExService::instance() {
  static std::atomic<DataExService*> instance{nullptr};
  static std::mutex mu;
  DataExService* p = instance.load(std::memory_order_acquire);
  if (p != nullptr) return p;
  std::lock_guard<std::mutex> lock(mu);
  p = instance.load(std::memory_order_relaxed);
  if (p == nullptr) {
    p = new DataExService();
    instance.store(p, std::memory_order_release);
  }
  return p;
}

HttpReply DataExService::Exchange(const std::string& method, const std::string& uriText,
                                  const std::string* body, const HeaderSet* headers,
                                  const std::string* contentType, bool rethrow) {
  HttpReply reply;
  const bool post = method == Poco::Net::HTTPRequest::HTTP_POST;
  try {
    const std::optional<foundation::Url> uri = foundation::parseUrl(uriText);
    if (!uri) throw Poco::SyntaxException("an unreadable URL");
    if (uri->authority.host.empty()) throw Poco::Net::HostNotFoundException("no host in the URL");
    uint16_t port = 443;
    if (uri->authority.hasPort) {
      const std::optional<uint16_t> number = foundation::urlPortNumber(uri->authority.port);
      if (!number) throw Poco::SyntaxException("a bad port in the URL");
      port = *number;
    }
    Poco::Net::HTTPSClientSession session(uri->authority.host, port, MakeTlsContext());
    std::string target = uri->path.empty() ? "/" : uri->path;
    if (uri->hasQuery) target += "?" + uri->query;
    Poco::Net::HTTPRequest request(method, target,
                                   post ? Poco::Net::HTTPMessage::HTTP_1_0
                                        : Poco::Net::HTTPMessage::HTTP_1_1);
    if (post) {
      request.setContentType(*contentType);
      for (const auto& h : *headers) request.set(h.first, h.second);
      request.setContentLength(static_cast<std::streamsize>(body->size()));
    }
    std::ostream& out = session.sendRequest(request);
    if (post) out.write(body->data(), static_cast<std::streamsize>(body->size()));
    Poco::Net::HTTPResponse response;
    std::istream& in = session.receiveResponse(response);
    reply.status = static_cast<int32_t>(response.getStatus());
    char buffer[kReadStep];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
      reply.body.append(buffer, static_cast<size_t>(in.gcount()));
    }
    if (!post) {
      LOG(INFO) << "HTTP GET: " << reply.status << " (" << reply.body.size() << " bytes)";
    }
    return reply;
  } catch (const Poco::Exception& e) {
    if (rethrow) throw;
    reply.body = e.displayText();
  } catch (const std::exception& e) {
    if (rethrow) throw;
    reply.body = e.what();
  }
  reply.status = -1;
  LOG(ERROR) << (post ? "http post error:" : "http get error: ") << reply.body;
  return reply;
}

HttpReply DataExService::HTTPSPostRequest(const std::string& uri, const std::string& body,
                                          const HeaderSet& headers,
                                          const std::string& contentType) {
  return Exchange(Poco::Net::HTTPRequest::HTTP_POST, uri, &body, &headers, &contentType, false);
}

HttpReply DataExService::HTTPSGetRequest(const std::string& uri) {
  return Exchange(Poco::Net::HTTPRequest::HTTP_GET, uri, nullptr, nullptr, nullptr, false);
}

void DataExService::HTTPSPostRequestWithSign(const std::string& path, RequestParams params,
                                             const ReplyCallback& callback) {
  if (!callback) throw std::bad_function_call();
  std::string body;
  AddAuthSignParams(params, &body);
  const int64_t now = WallClockUs();
  HeaderSet headers;
  AddHmacAuthHeaders(headers, now, "POST", path, body);
  const std::string uri = GetProjectionClientSettings().serviceBaseUrl + path;
  const HttpReply reply = HTTPSPostRequest(uri, body, headers, kFormContentType);
  callback(reply.status, reply.body);
}

std::future<void> DataExService::HTTPSPostRequestAsyn(const std::string& uri,
                                                      const std::string& body,
                                                      const HeaderSet& headers,
                                                      const std::string& contentType) {
  return std::async(std::launch::async, [this, uri, body, headers, contentType] {
    HTTPSPostRequest(uri, body, headers, contentType);
  });
}

std::future<void> DataExService::HTTPSPostRequestWithCallBackAsyn(
    const std::string& uri, const std::string& body, const HeaderSet& headers,
    const std::string& contentType, ReplyCallback callback) {
  return std::async(std::launch::async, [this, uri, body, headers, contentType, callback] {
    const HttpReply reply = HTTPSPostRequest(uri, body, headers, contentType);
    if (!callback) throw std::bad_function_call();
    callback(reply.status, reply.body);
  });
}

std::future<void> DataExService::HTTPSGetRequestAsyn(const std::string& uri) {
  return std::async(std::launch::async, [this, uri] {
    LOG(INFO) << "HTTPSGetRequestAsyn:" << Printable(uri);
    const HttpReply reply =
        Exchange(Poco::Net::HTTPRequest::HTTP_GET, uri, nullptr, nullptr, nullptr, true);
    LOG(INFO) << "HTTP GET Asyn: " << reply.status << " (" << reply.body.size() << " bytes)";
  });
}

std::future<void> DataExService::HTTPSGetRequestWithCallBackAsyn(const std::string& uri,
                                                                 ReplyCallback callback) {
  return std::async(std::launch::async, [this, uri, callback] {
    const HttpReply reply = HTTPSGetRequest(uri);
    if (!callback) throw std::bad_function_call();
    callback(reply.status, reply.body);
  });
}

}  // namespace qmp
