// Built into every test program that links qmrtc_connection_testsupport:
// its tests run over the program's media engine.
#include "qmrtctest/connection_engine.h"

namespace {

const ::testing::Environment* const kConnectionEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new qmrtctest::ConnectionEngineEnvironment);

}  // namespace
