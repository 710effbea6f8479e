// What the transport tests share: the test CA trusted as the program's CA
// file, a media fake on it, the engine's log lines.
#ifndef RTCMEDIA_TESTS_TRANSPORT_TEST_UTIL_H
#define RTCMEDIA_TESTS_TRANSPORT_TEST_UTIL_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cloudsim/media_signalling.h"
#include "glog_lines.h"
#include "cloudsim/test_ca.h"
#include "http_stack/lohttp.h"
#include "nimbotest/recorder.h"

namespace rtcmedia_test {

// Lines of a GlogLines recorder that hold part; a bounded wait for n of them.
inline size_t Count(const nimbotest::Recorder<std::string>& lines, const std::string& part) {
  return lines.CountIf(nimbotest::Contains(part));
}
inline bool Wait(const nimbotest::Recorder<std::string>& lines, const std::string& part,
                 size_t n = 1) {
  return lines.WaitCountIf(nimbotest::Contains(part), n, 10000);
}

// A test CA trusted as the program's CA file, for the fixture's lifetime.
class TrustedCaTest : public ::testing::Test {
 protected:
  void SetUp() override { loHttpSetCaFile(ca_.ca_file().c_str()); }
  void TearDown() override { loHttpSetCaFile(nullptr); }

  std::unique_ptr<cloudsim::MediaSignallingServer> StartFake(
      cloudsim::MediaSignallingOptions options = cloudsim::MediaSignallingOptions()) {
    return std::make_unique<cloudsim::MediaSignallingServer>(&ca_, options);
  }

  cloudsim::TestCa ca_;
  GlogLines log_;
};

}  // namespace rtcmedia_test

#endif  // RTCMEDIA_TESTS_TRANSPORT_TEST_UTIL_H
