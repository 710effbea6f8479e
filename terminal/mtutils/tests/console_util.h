// The platform with its telnet console on loopback, and a scripted client,
// for tests of registered console commands.
#ifndef MTUTILS_TESTS_CONSOLE_UTIL_H
#define MTUTILS_TESTS_CONSOLE_UTIL_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "nex/nexinit.h"
#include "nex/nextelnet.h"
#include "nex/nexvos.h"

inline constexpr char kConsoleUser[] = "tester";
inline constexpr char kConsolePassword[] = "console-test-pw";

// Starts the platform with the console; stops it when destroyed.
class ConsolePlatform {
 public:
  ConsolePlatform() {
    NexTelnetSetUser(kConsoleUser, kConsolePassword);
    ok_ = NexInit(0, 0, nullptr, 512, 1024) != 0;
    for (int i = 0; ok_ && i < 3000 && port_ == NEX_TELNET_NO_PORT; i++) {
      port_ = NexTelnetPortGet();
      if (port_ == NEX_TELNET_NO_PORT) NexDelay(1);
    }
  }
  ~ConsolePlatform() { NexQuit(); }
  bool ok() const { return ok_ && port_ != NEX_TELNET_NO_PORT; }
  unsigned port() const { return port_; }

 private:
  bool ok_ = false;
  unsigned port_ = NEX_TELNET_NO_PORT;
};

class ConsoleClient {
 public:
  ~ConsoleClient() {
    if (fd_ >= 0) close(fd_);
  }
  bool Login(unsigned port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return false;
    if (!WaitFor("Username:")) return false;
    Send(std::string(kConsoleUser) + "\r");
    if (!WaitFor("Password:")) return false;
    Send(std::string(kConsolePassword) + "\r");
    return WaitFor("->");
  }
  // Runs a command line and returns what arrived up to the end marker (the
  // command's result line) and the next prompt.
  std::string Run(const std::string& line, const std::string& end = "Return value:", int ms = 5000) {
    Skip();
    Send(line + "\r");
    // The echo of the line comes first.
    WaitFor(line, ms);
    const size_t from = mark_;
    WaitFor(end, ms);
    WaitFor("->", ms);
    std::string out = data_.substr(from, mark_ - from);
    // The console sends every line break as "\r\n".
    std::string plain;
    for (char ch : out) {
      if (ch != '\r') plain += ch;
    }
    return plain;
  }
  bool WaitFor(const std::string& what, int ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const size_t pos = data_.find(what, mark_);
      if (pos != std::string::npos) {
        mark_ = pos + what.size();
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left > 50 ? 50 : left)) <= 0) continue;
      char buf[4096];
      const ssize_t n = recv(fd_, buf, sizeof(buf), 0);
      if (n <= 0) return false;
      data_.append(buf, static_cast<size_t>(n));
    }
  }

 private:
  void Send(const std::string& s) { (void)send(fd_, s.data(), s.size(), MSG_NOSIGNAL); }
  void Skip() { mark_ = data_.size(); }
  int fd_ = -1;
  std::string data_;
  size_t mark_ = 0;
};

#endif  // MTUTILS_TESTS_CONSOLE_UTIL_H
