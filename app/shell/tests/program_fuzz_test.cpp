// A bounded fuzz run against the running program: random, mutated and
// nested XML-RPC on the data-share store's and the port allocator's ports,
// lines on the console (logged in and not), frames on a node listener. The
// program must stay up and keep answering on every port. The program's test
// build ticks the settings window's telnet box, which opens the console.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "nimbotest/files.h"
#include "nimbotest/loopback.h"
#include "nimbotest/temp_dir.h"
#include "nimbotest/text_client.h"
#include "program_util.h"

namespace {

using nimbotest::TelnetClient;
using shelltest::Program;

// Over the whole run these make 8 * 2 * 24 = 384 requests, 160 console lines and 96 node frames.
constexpr int kRounds = 8;
constexpr int kRequestsPerPort = 24;
constexpr int kConsoleLines = 20;
constexpr int kNodeFrames = 12;
// The longest a batch reads answers, in milliseconds. A peer that keeps its connection open costs
// the full wait, so with three batches a round the 8 rounds can spend about 9.6 seconds here.
constexpr int kAnswerWaitMs = 400;
// Fixed, so that a failing round can be repeated: the same seed gives the same draws. A draw added
// or removed anywhere shifts all input made after it.
constexpr unsigned kSeed = 20250114;

// extra goes in front of the true Content-Length, and each of its lines must bring its own "\r\n".
// A bare "\r\n" in it therefore ends the headers early and pushes the Content-Length line into the
// body.
std::string Post(const std::string& body, const std::string& extra = "") {
  return "POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n" + extra +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// params is pasted in unescaped, which lets Nested hand over XML that is never closed.
std::string Call(const std::string& method, const std::string& params) {
  return "<?xml version=\"1.0\"?><methodCall><methodName>" + method + "</methodName><params>" + params +
         "</params></methodCall>";
}

// Makes the hostile input from a single random sequence. Its methods all draw from rng_, so the
// order of calls decides what each of them returns.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  // A number from 0 to n - 1. Zero for n == 0 avoids a division by zero, but as an index it is
  // still out of range for an empty container.
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng_() % n); }
  std::string Bytes(size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng_() & 0xFF);
    return s;
  }
  // Applies 1 to 8 edits, each to the result of the one before, so the size is read again every
  // time. The position may equal the size: inserting, erasing and resizing accept that, while the
  // cases that read a character at the position check for it first. An emptied string can still
  // grow again through an insertion.
  std::string Mutate(std::string s) {
    const size_t edits = 1 + Below(8);
    for (size_t e = 0; e < edits; e++) {
      const size_t at = Below(s.size() + 1);
      switch (Below(5)) {
        case 0:
          if (at < s.size()) s[at] = static_cast<char>(s[at] ^ (1 << Below(8)));
          break;
        case 1:
          s.insert(at, Bytes(1 + Below(16)));
          break;
        case 2:
          s.erase(at, Below(32));
          break;
        case 3:
          if (at < s.size()) s.insert(at, s.substr(at, Below(64)));
          break;
        default:
          s.resize(at);
          break;
      }
    }
    return s;
  }
  // A request in one of several shapes, made from the valid bodies given.
  std::string Request(const std::vector<std::string>& bodies) {
    // bodies must not be empty.
    const std::string& body = bodies[Below(bodies.size())];
    switch (Below(6)) {
      case 0:
        return Bytes(Below(3000));
      case 1:
        // Damage may fall on the request line, the headers or the length here. In the next case
        // the body is damaged before Post counts it, so the HTTP part stays correct and the broken
        // XML gets past it.
        return Mutate(Post(body));
      case 2:
        return Post(Mutate(body));
      case 3:
        return Post(Nested());
      case 4:
        return HeaderGames(body);
      default:
        return Post(body);
    }
  }
  // Lines the console must take without effect: no name of a command.
  std::string ConsoleLine() {
    static const char kArgChars[] = "abcXYZ0123456789 \t(),\"'-+_./\\\x01\x08\x1b\x7f\x80\xfe";
    // The name is "fz" and 2 to 11 more letters or digits, so it cannot match a command unless one
    // with that prefix is added.
    std::string line = "fz";
    for (size_t i = 0, n = 2 + Below(10); i < n; i++) line += "abcdefghijklmnopqrstuvwxyz0123456789"[Below(36)];
    for (size_t i = 0, n = Below(600); i < n; i++) {
      // About one step in 40 adds a telnet command: the byte 255 and then a code from 240 to 255.
      // Among these is 250, which opens a subnegotiation that lasts until 255 240.
      if (Below(40) == 0) {
        line += '\xff';
        line += static_cast<char>(240 + Below(16));
      } else {
        line += kArgChars[Below(sizeof(kArgChars) - 1)];
      }
    }
    for (char& c : line)
      if (c == '\r') c = ' ';
    return line + "\r";
  }
  // A platform message header (39 bytes) with its content and alias, for an
  // app that does not exist, or a raw frame, or noise.
  std::string NodeFrame() {
    switch (Below(3)) {
      case 0: {
        std::string h(39, '\0');
        // Big-endian, whatever the machine: 2000 << 16 | 5 is 0x07D00005 and is stored as 07 D0 00
        // 05. Header bytes that no call writes stay zero.
        auto put32 = [&](size_t at, uint32_t v) {
          for (int i = 0; i < 4; i++) h[at + i] = static_cast<char>(v >> (24 - 8 * i));
        };
        auto put16 = [&](size_t at, uint16_t v) {
          h[at] = static_cast<char>(v >> 8);
          h[at + 1] = static_cast<char>(v);
        };
        put32(0, static_cast<uint32_t>(rng_()));
        put32(4, 0);
        put32(8, (static_cast<uint32_t>(2000 + Below(1000)) << 16) | static_cast<uint32_t>(Below(0x10000)));
        put32(12, static_cast<uint32_t>(rng_()));
        put16(16, static_cast<uint16_t>(Below(8)));
        put16(18, static_cast<uint16_t>(rng_()));
        const uint16_t len = static_cast<uint16_t>(Below(2000));
        put16(20, len);
        put16(30, static_cast<uint16_t>(rng_()));
        const uint8_t alias = static_cast<uint8_t>(Below(40));
        h[38] = static_cast<char>(alias);
        // The content and alias sizes written in the header match the bytes that follow, so the
        // frame is complete by its own account, at most 39 + 1999 + 39 = 2077 bytes.
        return h + Bytes(len + alias);
      }
      case 1: {
        std::string f = "veltrix";
        // Half the lengths are below 4000 and the others any 32-bit value. The bytes after it are
        // drawn separately, so the length usually claims more or less than what is sent.
        const uint32_t len = Below(2) == 0 ? static_cast<uint32_t>(Below(4000)) : static_cast<uint32_t>(rng_());
        for (int i = 0; i < 4; i++) f += static_cast<char>(len >> (24 - 8 * i));
        return f + Bytes(Below(4000));
      }
      default:
        return Bytes(Below(500));
    }
  }

 private:
  std::string Nested() {
    if (Below(2) == 0) {
      std::string call = "<value><struct><member><name>methodName</name><value>system.multicall</value></member>"
                         "</struct></value>";
      // Each pass makes the call so far the parameter of another system.multicall, up to 59 times.
      // The XML stays balanced, so the depth is in the calls as well as in the markup.
      for (size_t i = 0, n = Below(60); i < n; i++) {
        call = "<value><struct><member><name>methodName</name><value>system.multicall</value></member>"
               "<member><name>params</name><value><array><data><value><array><data>" +
               call + "</data></array></value></data></array></value></member></struct></value>";
      }
      return Call("system.multicall", "<param><value><array><data>" + call + "</data></array></value></param>");
    }
    // Elements opened and never closed: up to 2999 groups of three, a depth of 8997 before the
    // text breaks off.
    std::string open;
    for (size_t i = 0, n = Below(3000); i < n; i++)
      open += Below(2) == 0 ? "<value><array><data>" : "<value><struct><member>";
    return Call("GetData", "<param>" + open);
  }
  std::string HeaderGames(const std::string& body) {
    static const char* const kLines[] = {
        "Origin: http://page.example\r\n", "Referer: http://page.example/\r\n", "Host: rebind.example\r\n",
        "Transfer-Encoding: chunked\r\n",  "Content-Length: 5\r\n",            "Connection: close\r\n",
        "X: \r\n",                         "\r\n",                             "Host: [::1]\r\n",
    };
    std::string extra;
    for (size_t i = 0, n = 1 + Below(4); i < n; i++) extra += kLines[Below(sizeof(kLines) / sizeof(kLines[0]))];
    std::string r = Post(body, extra);
    if (Below(3) == 0) {
      // The search cannot miss, because Post writes this header itself; 16 is the length of
      // "Content-Length: ". The claimed length is 0 to 79999, whatever the body holds.
      const size_t at = r.find("Content-Length: ");
      r.replace(at + 16, std::to_string(body.size()).size(), std::to_string(Below(80000)));
    }
    // One in four goes out twice on the same connection, so a second request follows directly on
    // the first.
    return Below(4) == 0 ? r + r : r;
  }

  std::mt19937 rng_;
};

// Sends each request on a connection of its own at once, then reads all
// answers for a short while and closes.
void Batch(uint16_t port, const std::vector<std::string>& requests) {
  std::vector<int> fds;
  for (const std::string& r : requests) {
    // A refused connection is passed over here; the checks at the end of the round find a port
    // that has stopped answering.
    const int fd = nimbotest::TcpConnect(port);
    if (fd < 0) continue;
    (void)nimbotest::SendAll(fd, r);
    fds.push_back(fd);
  }
  std::vector<pollfd> p;
  for (int fd : fds) p.push_back(pollfd{fd, POLLIN, 0});
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
  size_t open = p.size();
  while (open > 0 && std::chrono::steady_clock::now() < end) {
    // The short poll lets the loop look at the deadline even when no peer sends anything.
    if (poll(p.data(), p.size(), 20) <= 0) continue;
    for (pollfd& e : p) {
      if (e.fd < 0 || e.revents == 0) continue;
      char buf[4096];
      // The bytes are thrown away. Zero means the peer closed and a negative result is an error;
      // either way the entry becomes -1, which poll ignores. The descriptor itself stays in fds,
      // to be closed below.
      if (recv(e.fd, buf, sizeof(buf), MSG_DONTWAIT) <= 0) {
        e.fd = -1;
        open--;
      }
    }
  }
  for (int fd : fds) close(fd);
}

// A whole answer of the method call, or "".
std::string Answer(uint16_t port, const std::string& body) {
  // A failed connection and an answer that does not complete both give "", in which the caller's
  // search finds nothing, so its expectation fails.
  const int fd = nimbotest::TcpConnect(port);
  if (fd < 0) return "";
  nimbotest::SendAll(fd, Post(body));
  nimbotest::TextReader r(fd);
  const bool got = r.WaitFor("</methodResponse>", 5000);
  close(fd);
  return got ? r.All() : "";
}

unsigned PortAfter(const std::string& text, const std::string& what) {
  const size_t at = text.find(what);
  return at == std::string::npos ? 0 : static_cast<unsigned>(atoi(text.c_str() + at + what.size()));
}

// The folders exist before the program starts, and as a member tmp_ outlives the Program, which is
// local to the test body.
class ProgramFuzz : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    dir_ = tmp_.path();
    ASSERT_EQ(mkdir((dir_ + "/cfg").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir_ + "/cfg/nimbo").c_str(), 0700), 0);
  }
  nimbotest::TempDir tmp_{"shell-fuzz"};
  std::string dir_;
};

// One program and one console login last through all rounds, so harm done by an early round still
// shows in the checks of a later one.
TEST_F(ProgramFuzz, StaysUpAndAnsweringOnEveryPort) {
  const std::string password = "Fz" + std::to_string(getpid());
  Program program;
  ASSERT_TRUE(program.Start({"XDG_CONFIG_HOME=" + dir_ + "/cfg", "XDG_STATE_HOME=" + dir_ + "/state",
                             "HOME=" + dir_, "NIMBO_CONSOLE_USER=fuzzer", "NIMBO_CONSOLE_PASSWORD=" + password,
                             "NIMBO_TEST_DRIVE=telnet"},
                            SHELL_TEST_PROGRAM_PATH));
  // Nothing waits for the store's and the allocator's lines, so both must be printed before this
  // one; otherwise their ports read as 0.
  ASSERT_TRUE(program.output.WaitFor("console: telnet 127.0.0.1 ", 20000)) << program.output.All();
  const std::string& out = program.output.All();
  const uint16_t store = static_cast<uint16_t>(PortAfter(out, "data-share store on 127.0.0.1:"));
  const uint16_t allocator = static_cast<uint16_t>(PortAfter(out, "port allocator on 127.0.0.1:"));
  const unsigned console = PortAfter(out, "console: telnet 127.0.0.1 ");
  ASSERT_NE(store, 0);
  ASSERT_NE(allocator, 0);
  ASSERT_NE(console, 0u);

  TelnetClient t;
  ASSERT_TRUE(t.Connect(console));
  ASSERT_TRUE(t.WaitFor("Username:"));
  ASSERT_TRUE(shelltest::EnterLogin(t, "fuzzer", password, "->")) << t.All();
  // A node listener of the platform's test agents, on loopback.
  t.Line("NexAgentStart 0");
  ASSERT_TRUE(t.WaitFor("Return value: "));
  const uint16_t node = static_cast<uint16_t>(atoi(t.RestOfLine().c_str()));
  ASSERT_NE(node, 0);

  // Both fuzz material and the probe after each round. The valid SetData and DelData below name
  // another entry than the one it reads.
  const std::string get = Call("GetData", "<param><value>emMt_Cfg_Log</value></param><param><value><i4>64</i4></value></param>");
  const std::vector<std::string> storeBodies = {
      get,
      Call("SetData", "<param><value>emMt_Rt_Fuzz</value></param><param><value><base64>aGVsbG8=</base64></value></param>"),
      Call("DelData", "<param><value>emMt_Rt_Fuzz</value></param>"),
      Call("system.listMethods", ""),
      Call("system.methodHelp", "<param><value>GetData</value></param>"),
  };
  const std::string alloc = Call("AllocFreePort", "<param><value><base64>CAEQAQ==</base64></value></param>");
  const std::vector<std::string> allocBodies = {
      alloc,
      Call("FreeUsedPort", "<param><value><base64>CAESBAhkEGU=</base64></value></param>"),
      Call("AllocFreePortSection", "<param><value><base64>EAQYAQ==</base64></value></param>"),
      Call("system.listMethods", ""),
  };

  // Made once, outside the loop, so that the rounds differ from each other.
  Generator gen(kSeed);
  for (int round = 0; round < kRounds; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (const auto& target : {std::make_pair(store, &storeBodies), std::make_pair(allocator, &allocBodies)}) {
      std::vector<std::string> requests;
      for (int i = 0; i < kRequestsPerPort; i++) requests.push_back(gen.Request(*target.second));
      Batch(target.first, requests);
      // Batch does not read the program's output; without draining, a full pipe could block the
      // program and look like a hang.
      program.output.Drain(10);
    }
    for (int i = 0; i < kConsoleLines; i++) t.Send(gen.ConsoleLine());
    t.Drain(20);
    // Connections that do not log in: a wrong login now and then, noise.
    TelnetClient stranger;
    ASSERT_TRUE(stranger.Connect(console));
    // Rounds 0 and 4 give the real user name with 12 random bytes as the password; the others send
    // up to 299 bytes of noise.
    stranger.Send(round % 4 == 0 ? "fuzzer\r" + gen.Bytes(12) + "\r" : gen.Bytes(gen.Below(300)));
    std::vector<std::string> frames;
    for (int i = 0; i < kNodeFrames; i++) frames.push_back(gen.NodeFrame());
    Batch(node, frames);
    program.output.Drain(10);

    // Everything still answers.
    ASSERT_TRUE(program.Running());
    EXPECT_NE(Answer(store, get).find("<array>"), std::string::npos);
    EXPECT_NE(Answer(allocator, alloc).find("<base64>"), std::string::npos);
    t.Skip();
    // 255 240 ends a subnegotiation that a fuzz line may have left open, and the line of z's takes
    // up what is left of a half-typed one, so the command starts on a line of its own.
    t.Send("\xff\xf0" + std::string(120, 'z') + "\r" + "mtdssver\r");
    ASSERT_TRUE(t.WaitFor("mtdss-1.1.20140317", 10000)) << t.Fresh().substr(0, 2000);
    // For the node listener, accepting a connection is the whole check.
    const int n = nimbotest::TcpConnect(node);
    EXPECT_GE(n, 0);
    if (n >= 0) close(n);
  }
  // Zero needs an orderly exit: Stop gives -1 when the program does not end in time and 128 plus
  // the signal when one kills it, such as 143 for an unhandled SIGTERM.
  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.output.All().substr(0, 4000);
}

}  // namespace
