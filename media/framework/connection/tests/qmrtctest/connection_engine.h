// For test programs that make media framework objects over the program's
// media engine (real media on the RTC library's fake, real websockets). A
// program that links qmrtc_connection_testsupport installs it for all its
// tests (connection_engine_environment.cpp is built into it).
#ifndef QMRTCTEST_CONNECTION_ENGINE_H
#define QMRTCTEST_CONNECTION_ENGINE_H

#include <gtest/gtest.h>

#include "qmrtc/qmrtcconnectionengine.h"

namespace qmrtctest {

// Installs the connection engine unless it is installed; from a fixture's
// SetUp, before the first framework object.
inline void useConnectionEngine() { qmrtc::installConnectionEngine(); }

// The same for every test of a program, as a global test environment.
class ConnectionEngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { useConnectionEngine(); }
};

}  // namespace qmrtctest

#endif  // QMRTCTEST_CONNECTION_ENGINE_H
