// Helpers of system control's tests: temporary folders, log and console
// capture, messages with owned bodies, short polling waits.
#ifndef MTSYSCTRL_TESTS_SYSCTRL_TEST_UTIL_H
#define MTSYSCTRL_TESTS_SYSCTRL_TEST_UTIL_H

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "log/log_capture.h"
#include "mtcfgtestutil.h"
#include "mtmsg/mtmsg.h"
#include "nex/nex.h"
#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"
#include "tagged_log_lines.h"
#include "structcfg.pb.h"

namespace systest {

using nimbotest::Eventually;
using nimbotest::ReadFile;
using nimbotest::TempDir;

inline bool CopyFile(const std::string& from, const std::string& to, mode_t mode) {
  {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!in || !out) return false;
    out << in.rdbuf();
  }
  return chmod(to.c_str(), mode) == 0;
}

using mtcfgtest::CountOf;
// Runs a console line as the telnet console does.
using mtcfgtest::RunCommand;

// Lines of the module loggers as "<tag> <text>"; Clear() forgets them.
using srvtest::LogLines;

// What the platform's log task shows on the console.
using Console = ::LogCapture;

// A terminal message that owns its bodies.
class Msg {
 public:
  explicit Msg(const std::string& name) { msg_.SetMsgId(name); }
  template <class T>
  Msg& Add(const T& body) {
    auto* copy = new T(body);
    bodies_.emplace_back(copy);
    msg_.AddBody(copy);
    return *this;
  }
  CMtMsg* get() { return &msg_; }
  CMtMsg& operator*() { return msg_; }

 private:
  std::vector<std::unique_ptr<google::protobuf::Message>> bodies_;
  CMtMsg msg_;
};

}  // namespace systest

#endif  // MTSYSCTRL_TESTS_SYSCTRL_TEST_UTIL_H
