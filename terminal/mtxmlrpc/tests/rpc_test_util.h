// Raw HTTP exchanges with an XML-RPC server on loopback, for the tests of
// this library and of the servers above it (target mtxmlrpc_testsupport).
#ifndef MTXMLRPC_TESTS_RPC_TEST_UTIL_H
#define MTXMLRPC_TESTS_RPC_TEST_UTIL_H

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "nimbotest/loopback.h"

namespace rpctest {

using nimbotest::SendAll;
using nimbotest::TcpConnect;

// Reads until the peer closes, the text holds a whole HTTP answer, or ms pass.
inline std::string ReadAnswer(int fd, int ms = 5000) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const size_t h = got.find("\r\n\r\n");
    if (h != std::string::npos) {
      const size_t cl = got.find("Content-length: ");
      const size_t cl2 = got.find("Content-Length: ");
      const size_t at = cl != std::string::npos ? cl + 16 : (cl2 != std::string::npos ? cl2 + 16 : std::string::npos);
      if (at != std::string::npos && got.size() >= h + 4 + std::stoul(got.substr(at))) return got;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return got;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    const ssize_t n = recv(fd, buf, sizeof(buf), 0);
    if (n <= 0) return got;
    got.append(buf, static_cast<size_t>(n));
  }
}

// True when the peer closed the connection within ms (what it sent before
// is read and dropped).
inline bool ClosedWithin(int fd, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[256];
    const ssize_t n = recv(fd, buf, sizeof(buf), 0);
    if (n <= 0) return true;
  }
  return false;
}

// One POST of an XML body to /RPC2 with extra header lines.
inline std::string Post(const std::string& body, const std::string& extra = "") {
  return "POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n" + extra +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The same without the Host line, so a test can give its own.
inline std::string PostNoHost(const std::string& body, const std::string& extra) {
  return "POST /RPC2 HTTP/1.1\r\nContent-Type: text/xml\r\n" + extra + "Content-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

inline std::string CallXml(const std::string& method, const std::string& params) {
  return "<?xml version=\"1.0\"?><methodCall><methodName>" + method + "</methodName><params>" + params +
         "</params></methodCall>";
}

// A parameter nesting `levels` arrays ('a'), structs ('s') or both in turn
// ('m') around one int. When `closed` is false the closing tags are left out
// (3000 closed levels are more than a body may hold): 3000 levels of
// arrays, or of both in turn, fit.
inline std::string NestedParam(int levels, char kind, bool closed = true) {
  std::string open, close;
  for (int i = 0; i < levels; i++) {
    const bool array = kind == 'a' || (kind == 'm' && i % 2 == 0);
    if (array) {
      open += "<value><array><data>";
      close = "</data></array></value>" + close;
    } else {
      // Unclosed, the member goes without its name to keep the body short.
      open += closed ? "<value><struct><member><name>m</name>" : "<value><struct><member>";
      close = "</member></struct></value>" + close;
    }
  }
  if (!closed) return "<param>" + open;
  return "<param>" + open + "<value><i4>1</i4></value>" + close + "</param>";
}

// "system.multicall" of one call, itself a "system.multicall" of `depth`
// further levels; the library recursed once per level.
inline std::string NestedMulticall(int depth) {
  std::string call = "<value><struct><member><name>methodName</name><value>system.multicall</value></member>"
                     "<member><name>params</name><value><array><data></data></array></value></member>"
                     "</struct></value>";
  for (int i = 0; i < depth; i++) {
    call = "<value><struct><member><name>methodName</name><value>system.multicall</value></member>"
           "<member><name>params</name><value><array><data><value><array><data>" +
           call + "</data></array></value></data></array></value></member></struct></value>";
  }
  return CallXml("system.multicall", "<param><value><array><data>" + call + "</data></array></value></param>");
}

// One raw exchange on a new connection; "<refused>" when it cannot connect.
inline std::string Exchange(uint16_t port, const std::string& request, int ms = 5000) {
  const int fd = TcpConnect(port);
  if (fd < 0) return "<refused>";
  SendAll(fd, request);
  const std::string got = ReadAnswer(fd, ms);
  close(fd);
  return got;
}

}  // namespace rpctest

#endif  // MTXMLRPC_TESTS_RPC_TEST_UTIL_H
