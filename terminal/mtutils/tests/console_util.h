// The platform with its telnet console on loopback, and a scripted client,
// for tests of registered console commands.
#ifndef MTUTILS_TESTS_CONSOLE_UTIL_H
#define MTUTILS_TESTS_CONSOLE_UTIL_H

#include <string>

#include "nex/nexinit.h"
#include "nex/nextelnet.h"
#include "nex/nexvos.h"
#include "nimbotest/text_client.h"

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

// Logs in to the console as kConsoleUser and runs command lines.
class ConsoleClient {
 public:
  bool Login(unsigned port) {
    if (!tcp_.Connect(port)) return false;
    if (!WaitFor("Username:")) return false;
    tcp_.Send(std::string(kConsoleUser) + "\r");
    if (!WaitFor("Password:")) return false;
    tcp_.Send(std::string(kConsolePassword) + "\r");
    return WaitFor("->");
  }
  // Runs a command line and returns what arrived up to the end marker (the
  // command's result line) and the next prompt.
  std::string Run(const std::string& line, const std::string& end = "Return value:", int ms = 5000) {
    tcp_.Skip();
    tcp_.Send(line + "\r");
    // The echo of the line comes first.
    WaitFor(line, ms);
    const size_t from = tcp_.mark();
    WaitFor(end, ms);
    WaitFor("->", ms);
    std::string out = tcp_.All().substr(from, tcp_.mark() - from);
    // The console sends every line break as "\r\n".
    std::string plain;
    for (char ch : out) {
      if (ch != '\r') plain += ch;
    }
    return plain;
  }
  bool WaitFor(const std::string& what, int ms = 5000) { return tcp_.WaitFor(what, ms); }

 private:
  nimbotest::TelnetClient tcp_;
};

#endif  // MTUTILS_TESTS_CONSOLE_UTIL_H
