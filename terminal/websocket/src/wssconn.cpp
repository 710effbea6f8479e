// Connections: the library callback, the write and receive paths and the
// server-side HTTP request and response.
#include <arpa/inet.h>
#include <netdb.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <cstring>

#include "nex/nex.h"
#include "websocket/wsswrapper.h"
#include "wssinner.h"

struct CWSSConn::TEntry {
  std::unique_ptr<unsigned char[]> pBuf;  // LWS_PRE room, payload, kind byte
  size_t nLen = 0;
  bool Binary() const { return pBuf[LWS_PRE + nLen] == 1; }
};

CWSSConn::CWSSConn() = default;
CWSSConn::~CWSSConn() = default;

void CWSSConn::writeData(const char* pData, size_t nLen, bool bBinary) {
  if (nLen == 0 || pData == nullptr) {
    lwsl_err("can't writedata nlen = 0 \n");
    return;
  }
  std::unique_ptr<TEntry> pEntry(new TEntry);
  pEntry->pBuf.reset(new unsigned char[LWS_PRE + nLen + 1]);
  std::memcpy(pEntry->pBuf.get() + LWS_PRE, pData, nLen);
  pEntry->pBuf[LWS_PRE + nLen] = bBinary ? 1 : 0;
  pEntry->nLen = nLen;

  std::lock_guard<std::mutex> g(m_cLock);
  if (m_pWsi == nullptr) return;
  if (m_queOut.size() >= WSS_MAX_QUEUE) {
    lwsl_err("CWSSConn::writeData queue_len > %d \n", WSS_MAX_QUEUE);
    return;
  }
  const bool bWasEmpty = m_queOut.empty();
  m_queOut.push_back(std::move(pEntry));
  m_llMsgsSent.fetch_add(1);
  m_llBytesSent.fetch_add(static_cast<s64>(nLen));
  m_llTimeLastActive.store(nex::WallSeconds());
  // Only the first entry wakes the worker; it drains the whole queue.
  if (bWasEmpty && m_pcContext != nullptr) m_pcContext->AddPending(m_pWsi);
}

size_t CWSSConn::queued() {
  std::lock_guard<std::mutex> g(m_cLock);
  return m_queOut.size();
}

void CWSSConn::close() {
  std::lock_guard<std::mutex> g(m_cLock);
  if (m_pWsi == nullptr) {
    lwsl_err("conn already closed \n");
    return;
  }
  if (m_pcContext != nullptr && m_pcContext->OnWorker()) {
    lws_set_timeout(m_pWsi, static_cast<pending_timeout>(PENDING_TIMEOUT_USER_REASON_BASE),
                    LWS_TO_KILL_ASYNC);
    return;
  }
  // Library calls belong to the worker: it closes at its next pass.
  m_bCloseRequested.store(true);
  if (m_pcContext != nullptr) m_pcContext->AddPending(m_pWsi);
}

bool CWSSConn::sendHttpResponse(int nStatus, const std::string& strContentType,
                                const std::string& strBody) {
  std::lock_guard<std::mutex> g(m_cLock);
  m_nRspStatus = nStatus;
  m_strRspType = strContentType;
  m_strRspBody = strBody;
  m_bRspPending = true;
  if (m_pWsi != nullptr && m_pcContext != nullptr) {
    if (m_pcContext->OnWorker())
      lws_callback_on_writable(m_pWsi);
    else
      m_pcContext->AddPending(m_pWsi);
  }
  return true;
}

void CWSSConn::Attach(CWSSContext* pcContext, lws* pWsi) {
  std::lock_guard<std::mutex> g(m_cLock);
  m_pcContext = pcContext;
  m_pWsi = pWsi;
}

void CWSSConn::Detach() {
  std::lock_guard<std::mutex> g(m_cLock);
  m_pWsi = nullptr;
  m_queOut.clear();
  m_strRx.clear();
  m_bRxOverflow = false;
  m_bCloseRequested.store(false);
}

void CWSSConn::NoteAddresses(lws* pWsi) {
  const s64 llNow = nex::WallSeconds();
  m_llTimeConnected = llNow;
  m_llTimeLastActive.store(llNow);
  m_llMsgsRecv.store(0);
  m_llBytesRecv.store(0);
  m_llMsgsSent.store(0);
  m_llBytesSent.store(0);
  lws_callback_on_writable(pWsi);
  const int nFd = lws_get_socket_fd(pWsi);
  sockaddr_storage tAddr;
  socklen_t nAddrLen = sizeof(tAddr);
  char achHost[NI_MAXHOST];
  char achPort[NI_MAXSERV];
  if (getpeername(nFd, reinterpret_cast<sockaddr*>(&tAddr), &nAddrLen) != 0) {
    lwsl_err("getpeername error \n");
    return;
  }
  if (getnameinfo(reinterpret_cast<sockaddr*>(&tAddr), nAddrLen, achHost, sizeof(achHost), achPort,
                  sizeof(achPort), NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    lwsl_err("getnameinfo error \n");
    return;
  }
  m_strPeerAddr.assign(achHost, strnlen(achHost, 45));
  m_wPeerPort = static_cast<u16>(std::atoi(achPort));
  nAddrLen = sizeof(tAddr);
  if (getsockname(nFd, reinterpret_cast<sockaddr*>(&tAddr), &nAddrLen) != 0) {
    lwsl_err("getsockname error\n");
    return;
  }
  if (getnameinfo(reinterpret_cast<sockaddr*>(&tAddr), nAddrLen, achHost, sizeof(achHost), achPort,
                  sizeof(achPort), NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    lwsl_err("getnameinfo error \n");
    return;
  }
  m_strLocalAddr.assign(achHost, strnlen(achHost, 45));
  m_wLocalPort = static_cast<u16>(std::atoi(achPort));
}

int CWSSConn::OnWrite(lws* pWsi) {
  std::lock_guard<std::mutex> g(m_cLock);
  if (m_pWsi != pWsi) return 0;
  while (!m_queOut.empty()) {
    TEntry& tEntry = *m_queOut.front();
    const int n = lws_write(pWsi, tEntry.pBuf.get() + LWS_PRE, tEntry.nLen,
                            tEntry.Binary() ? LWS_WRITE_BINARY : LWS_WRITE_TEXT);
    if (n < 0) {
      // The library gave up on the socket: it is closing.
      lwsl_err("CWSSConn::onWrite lws_write failed\n");
      return -1;
    }
    if (static_cast<size_t>(n) < tEntry.nLen) {
      lwsl_err("CWSSConn::onWrite lws_write failed\n");
      break;
    }
    m_queOut.pop_front();
    if (lws_send_pipe_choked(pWsi)) break;
  }
  if (!m_queOut.empty()) lws_callback_on_writable(pWsi);
  return 0;
}

int CWSSConn::OnReceive(lws* pWsi, const void* pIn, size_t nLen) {
  const bool bFinal = lws_is_final_fragment(pWsi) && lws_remaining_packet_payload(pWsi) == 0;
  const char* pch = static_cast<const char*>(pIn);
  if (m_strRx.empty()) m_bRxBinary = lws_frame_is_binary(pWsi) != 0;
  auto deliver = [this](const char* pData, size_t n) {
    m_llMsgsRecv.fetch_add(1);
    m_llBytesRecv.fetch_add(static_cast<s64>(n));
    m_llTimeLastActive.store(nex::WallSeconds());
    if (m_bRxBinary)
      onBinary(pData, n);
    else
      onText(pData, n);
  };
  if (m_strRx.empty() && bFinal) {
    deliver(pch, nLen);
    return 0;
  }
  if (m_strRx.size() + nLen > WSS_MAX_MESSAGE) {
    lwsl_err("CWSSConn::onReceive message over %u bytes, closing\n", WSS_MAX_MESSAGE);
    m_strRx.clear();
    return -1;
  }
  m_strRx.append(pch, nLen);
  if (bFinal) {
    std::string strWhole;
    strWhole.swap(m_strRx);
    deliver(strWhole.data(), strWhole.size());
  }
  return 0;
}

bool CWSSConn::ProcessHttp(lws* pWsi) {
  char achBuf[WSS_MAX_PARAM + 1];
  if (lws_hdr_total_length(pWsi, WSI_TOKEN_GET_URI) > 0) {
    m_bPost = false;
  } else if (lws_hdr_total_length(pWsi, WSI_TOKEN_POST_URI) > 0) {
    m_bPost = true;
  } else {
    lwsl_err("unsupport method \n");
    return false;
  }
  const int nUri = lws_hdr_copy(pWsi, achBuf, sizeof(achBuf),
                                m_bPost ? WSI_TOKEN_POST_URI : WSI_TOKEN_GET_URI);
  m_strUri.assign(achBuf, nUri > 0 ? static_cast<size_t>(nUri) : 0);
  const int nType = lws_hdr_copy(pWsi, achBuf, sizeof(achBuf), WSI_TOKEN_HTTP_CONTENT_TYPE);
  m_strContentType.assign(achBuf, nType > 0 ? static_cast<size_t>(nType) : 0);
  // The library keeps each argument as a fragment, already URL-decoded; join
  // the raw pieces back so one parser serves the query and the form.
  m_strQuery.clear();
  m_mapQuery.clear();
  for (int nFrag = 0;; ++nFrag) {
    const int n = lws_hdr_copy_fragment(pWsi, achBuf, sizeof(achBuf), WSI_TOKEN_HTTP_URI_ARGS, nFrag);
    if (n < 0) break;
    if (n == 0 && lws_hdr_fragment_length(pWsi, WSI_TOKEN_HTTP_URI_ARGS, nFrag) == 0) {
      if (nFrag > 64) break;
      continue;
    }
    std::string strPiece(achBuf, static_cast<size_t>(n));
    const size_t nEq = strPiece.find('=');
    if (nEq == std::string::npos || strPiece.find('=', nEq + 1) != std::string::npos) continue;
    if (!m_strQuery.empty()) m_strQuery += '&';
    m_strQuery += strPiece;
    m_mapQuery[strPiece.substr(0, nEq)] = strPiece.substr(nEq + 1);
  }
  lwsl_notice("processHttp %s %d \n", m_strUri.c_str(), m_bPost ? 1 : 0);
  if (m_bPost) return true;
  m_bRequestComplete = true;
  return onHttpRequest() != 0;
}

int CWSSConn::WriteHttpResponse(lws* pWsi) {
  std::string strBody, strType;
  int nStatus;
  {
    std::lock_guard<std::mutex> g(m_cLock);
    if (!m_bRspPending) return 0;
    m_bRspPending = false;
    strBody.swap(m_strRspBody);
    strType = m_strRspType;
    nStatus = m_nRspStatus;
  }
  unsigned char achHead[LWS_PRE + 480];
  unsigned char* pStart = achHead + LWS_PRE;
  unsigned char* p = pStart;
  unsigned char* pEnd = achHead + sizeof(achHead) - 1;
  if (lws_add_http_common_headers(pWsi, static_cast<unsigned>(nStatus), strType.c_str(),
                                  strBody.size(), &p, pEnd) != 0 ||
      lws_finalize_write_http_header(pWsi, pStart, &p, pEnd) != 0) {
    lwsl_err("lws_add_http_common_headers error");
    return -1;
  }
  std::unique_ptr<unsigned char[]> pBody(new unsigned char[LWS_PRE + strBody.size() + 1]);
  std::memcpy(pBody.get() + LWS_PRE, strBody.data(), strBody.size());
  if (lws_write(pWsi, pBody.get() + LWS_PRE, strBody.size(), LWS_WRITE_HTTP_FINAL) <
      static_cast<int>(strBody.size()))
    return -1;
  return lws_http_transaction_completed(pWsi) != 0 ? -1 : 0;
}

namespace {

void Destroy(wssinner::TSlot* pSlot) {
  if (pSlot == nullptr || pSlot->pcConn == nullptr) return;
  CWSSConn* p = pSlot->pcConn;
  pSlot->pcConn = nullptr;
  p->~CWSSConn();
}

}  // namespace

int CWSSConn::OnClientEvent(lws*, int, void*, size_t) { return 0; }

int CWSSConn::Callback(lws* pWsi, int nReason, void* pUser, void* pIn, size_t nLen,
                       const TFactory& tFactory) {
  lws_context* pLc = pWsi != nullptr ? lws_get_context(pWsi) : nullptr;
  auto* pcCtx = pLc != nullptr ? static_cast<CWSSContext*>(lws_context_user(pLc)) : nullptr;
  switch (nReason) {
    case LWS_CALLBACK_GET_THREAD_ID:
      return static_cast<int>(static_cast<u32>(NexTaskSelfId()));
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
      if (pcCtx != nullptr) pcCtx->OnWaitCancelled();
      return 0;
    case LWS_CALLBACK_OPENSSL_LOAD_EXTRA_CLIENT_VERIFY_CERTS: {
      // With a CA file the library loads only that file: add the system store.
      auto* pSsl = static_cast<SSL_CTX*>(pUser);
      if (pSsl != nullptr) {
        SSL_CTX_set_default_verify_paths(pSsl);
        SSL_CTX_set_min_proto_version(pSsl, TLS1_2_VERSION);
      }
      return 0;
    }
    case LWS_CALLBACK_OPENSSL_LOAD_EXTRA_SERVER_VERIFY_CERTS:
      if (pUser != nullptr) SSL_CTX_set_min_proto_version(static_cast<SSL_CTX*>(pUser), TLS1_2_VERSION);
      return 0;
    case LWS_CALLBACK_FILTER_NETWORK_CONNECTION:
      lwsl_notice("LWS_CALLBACK_FILTER_NETWORK_CONNECTION \n");
      return 0;
    case LWS_CALLBACK_PROTOCOL_INIT:
      lwsl_notice("LWS_CALLBACK_PROTOCOL_INIT \n");
      return 0;
    case LWS_CALLBACK_USER:
      lwsl_notice("LWS_CALLBACK_USER \n");
      return 0;
    default:
      break;
  }
  if (pcCtx == nullptr || pUser == nullptr) return 0;
  // Only these carry the connection as their user pointer; others (TLS
  // set-up, vhost events) carry something else or nothing.
  switch (nReason) {
    case LWS_CALLBACK_CLOSED_CLIENT_HTTP:
      if (pcCtx->IsServer()) return 0;
      break;
    case LWS_CALLBACK_ESTABLISHED:
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
    case LWS_CALLBACK_CLIENT_FILTER_PRE_ESTABLISH:
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
    case LWS_CALLBACK_CLIENT_CLOSED:
    case LWS_CALLBACK_CLOSED:
    case LWS_CALLBACK_CLOSED_HTTP:
    case LWS_CALLBACK_RECEIVE:
    case LWS_CALLBACK_CLIENT_RECEIVE:
    case LWS_CALLBACK_CLIENT_WRITEABLE:
    case LWS_CALLBACK_SERVER_WRITEABLE:
    case LWS_CALLBACK_HTTP:
    case LWS_CALLBACK_HTTP_BODY:
    case LWS_CALLBACK_HTTP_BODY_COMPLETION:
    case LWS_CALLBACK_HTTP_WRITEABLE:
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
    case LWS_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER:
    case LWS_CALLBACK_HTTP_BIND_PROTOCOL:
    case LWS_CALLBACK_HTTP_DROP_PROTOCOL:
    case LWS_CALLBACK_ADD_HEADERS:
    case LWS_CALLBACK_HTTP_CONFIRM_UPGRADE:
      break;
    default:
      return 0;
  }

  CWSSConn* pc;
  wssinner::TSlot* pSlot = nullptr;
  if (pcCtx->IsServer()) {
    pSlot = static_cast<wssinner::TSlot*>(pUser);
    if (pSlot->pcConn == nullptr) {
      // Built on the connection's first event; the library zeroes the memory.
      switch (nReason) {
        case LWS_CALLBACK_HTTP_BIND_PROTOCOL:
        case LWS_CALLBACK_HTTP:
        case LWS_CALLBACK_HTTP_CONFIRM_UPGRADE:
        case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
        case LWS_CALLBACK_ESTABLISHED:
          pSlot->pcConn = tFactory.m_pfConstruct(reinterpret_cast<char*>(pSlot) + wssinner::kSlotHeader);
          pSlot->pcConn->m_pcContext = pcCtx;
          break;
        default:
          return 0;
      }
    }
    pc = pSlot->pcConn;
  } else {
    pc = static_cast<CWSSConn*>(pUser);
  }

  switch (nReason) {
    case LWS_CALLBACK_ESTABLISHED:
      pc->Attach(pcCtx, pWsi);
      pcCtx->AddLive(pWsi);
      pc->NoteAddresses(pWsi);
      pc->onConnected();
      lwsl_notice("LWS_CALLBACK_ESTABLISHED %s:%d\n", pc->m_strPeerAddr.c_str(), pc->m_wPeerPort);
      return 0;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
    case LWS_CALLBACK_CLIENT_FILTER_PRE_ESTABLISH:
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
    case LWS_CALLBACK_CLIENT_CLOSED:
    case LWS_CALLBACK_CLOSED_CLIENT_HTTP:
      return pc->OnClientEvent(pWsi, nReason, pIn, nLen);
    case LWS_CALLBACK_CLOSED:
      lwsl_notice("LWS_CALLBACK_CLOSED %s:%d\n", pc->m_strPeerAddr.c_str(), pc->m_wPeerPort);
      pcCtx->EraseLive(pWsi);
      lwsl_notice("context erase %p %d\n", static_cast<void*>(pWsi), 0);
      pc->Detach();
      pc->onClosed();
      Destroy(pSlot);
      return 0;
    case LWS_CALLBACK_CLOSED_HTTP:
      lwsl_notice("LWS_CALLBACK_CLOSED_HTTP %p %p\n", static_cast<void*>(pWsi), pUser);
      pcCtx->EraseLive(pWsi);
      pc->Detach();
      Destroy(pSlot);
      return 0;
    case LWS_CALLBACK_RECEIVE:
    case LWS_CALLBACK_CLIENT_RECEIVE:
      return pc->OnReceive(pWsi, pIn, nLen);
    case LWS_CALLBACK_CLIENT_WRITEABLE:
    case LWS_CALLBACK_SERVER_WRITEABLE:
      return pc->OnWrite(pWsi);
    case LWS_CALLBACK_HTTP:
      lwsl_notice("LWS_CALLBACK_HTTP %p %p\n", static_cast<void*>(pWsi), pUser);
      pcCtx->AddLive(pWsi);
      pc->Attach(pcCtx, pWsi);
      return pc->ProcessHttp(pWsi) ? 0 : 1;
    case LWS_CALLBACK_HTTP_BODY:
      if (pc->m_strBody.size() + nLen > WSS_MAX_MESSAGE) {
        lwsl_err("CWSSConn::onReceive message over %u bytes, closing\n", WSS_MAX_MESSAGE);
        return -1;
      }
      pc->m_strBody.append(static_cast<const char*>(pIn), nLen);
      return 0;
    case LWS_CALLBACK_HTTP_BODY_COMPLETION:
      lwsl_notice("LWS_CALLBACK_HTTP_BODY_COMPLETION \n");
      pc->m_mapForm.clear();
      if (pc->m_strContentType == "application/x-www-form-urlencoded")
        WssParseParams(pc->m_strBody, &pc->m_mapForm);
      pc->m_bRequestComplete = true;
      return pc->onHttpRequest() != 0 ? 0 : 1;
    case LWS_CALLBACK_HTTP_WRITEABLE:
      lwsl_notice("LWS_CALLBACK_HTTP_WRITEABLE \n");
      return pc->WriteHttpResponse(pWsi);
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
      pc->Attach(pcCtx, pWsi);
      pcCtx->AddLive(pWsi);
      lwsl_notice("LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION %p\n", static_cast<void*>(pWsi));
      return 0;
    case LWS_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER:
      lwsl_notice("LWS_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER \n");
      pc->onAppendHeader(pWsi, pIn, nLen);
      return 0;
    case LWS_CALLBACK_HTTP_BIND_PROTOCOL:
      return 0;
    case LWS_CALLBACK_HTTP_DROP_PROTOCOL:
      if (pc->m_bRequestComplete) {
        pc->onHttpDrop();
        pcCtx->EraseLive(pWsi);
        pc->Detach();
        Destroy(pSlot);
      }
      return 0;
    case LWS_CALLBACK_ADD_HEADERS:
      pc->onPreEstablish();
      pc->onAppendHeader(pWsi, pIn, nLen);
      lwsl_notice("LWS_CALLBACK_ADD_HEADERS %p\n", static_cast<void*>(pWsi));
      return 0;
    case LWS_CALLBACK_HTTP_CONFIRM_UPGRADE:
      lwsl_notice("LWS_CALLBACK_HTTP_CONFIRM_UPGRADE %p\n", static_cast<void*>(pWsi));
      if (pIn == nullptr || std::strcmp(static_cast<const char*>(pIn), "websocket") != 0) {
        lwsl_err("not support other apan exclude websocket \n");
        return -1;
      }
      return 0;
    default:
      return 0;
  }
}

namespace wssinner {

int ProtocolCallback(lws* pWsi, enum lws_callback_reasons eReason, void* pUser, void* pIn,
                     size_t nLen) {
  lws_context* pLc = pWsi != nullptr ? lws_get_context(pWsi) : nullptr;
  auto* pcCtx = pLc != nullptr ? static_cast<CWSSContext*>(lws_context_user(pLc)) : nullptr;
  static const CWSSConn::TFactory s_tNone{0, nullptr};
  return CWSSConn::Callback(pWsi, eReason, pUser, pIn, nLen,
                            pcCtx != nullptr ? pcCtx->Factory() : s_tNone);
}

CWSSConn* ConnOf(CWSSContext* pcContext, lws*, void* pUser) {
  if (pUser == nullptr) return nullptr;
  if (pcContext->IsServer()) return static_cast<TSlot*>(pUser)->pcConn;
  return static_cast<CWSSConn*>(pUser);
}

}  // namespace wssinner

void WssParseParams(const std::string& strText, std::map<std::string, std::string>* pmapOut) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  size_t nPos = 0;
  while (nPos <= strText.size()) {
    size_t nAmp = strText.find('&', nPos);
    if (nAmp == std::string::npos) nAmp = strText.size();
    const std::string strPiece = strText.substr(nPos, nAmp - nPos);
    nPos = nAmp + 1;
    if (strPiece.empty()) continue;
    const size_t nEq = strPiece.find('=');
    if (nEq == std::string::npos || strPiece.find('=', nEq + 1) != std::string::npos) continue;
    const std::string strRaw = strPiece.substr(nEq + 1);
    std::string strValue;
    bool bOk = true;
    for (size_t i = 0; i < strRaw.size() && bOk; ++i) {
      const char c = strRaw[i];
      if (c == '+') {
        strValue += ' ';
      } else if (c == '%') {
        if (i + 2 >= strRaw.size()) {
          bOk = false;
          break;
        }
        const int hi = hex(strRaw[i + 1]);
        const int lo = hex(strRaw[i + 2]);
        if (hi < 0 || lo < 0) {
          bOk = false;
          break;
        }
        strValue += static_cast<char>(hi * 16 + lo);
        i += 2;
      } else {
        strValue += c;
      }
    }
    if (!bOk || strValue.size() > WSS_MAX_PARAM) continue;
    (*pmapOut)[strPiece.substr(0, nEq)] = strValue;
  }
}
