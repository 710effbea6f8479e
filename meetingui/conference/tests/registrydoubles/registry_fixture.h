// The registry's test fixture: a registry on a host of plain fields, with
// the scripted layout and the recording services wired in, on a moved clock.
#ifndef REGISTRYDOUBLES_REGISTRY_FIXTURE_H
#define REGISTRYDOUBLES_REGISTRY_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>

#include "foundationtest/run_loop.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "registrydoubles/registry_host.h"

namespace registrydoubles {

class RegistryFixture : public ::testing::Test {
 protected:
  RegistryFixture() {
    host_.layout = layout_;
    host_.servicesOverride = &services_;
  }

  foundationtest::TestRunLoop loop_;
  RegistryHost host_;
  std::shared_ptr<ScriptedDataSource> layout_ = std::make_shared<ScriptedDataSource>();
  QMRecordingServices services_;
  QMConferenceRegistry registry_{host_};
};

}  // namespace registrydoubles

#endif  // REGISTRYDOUBLES_REGISTRY_FIXTURE_H
