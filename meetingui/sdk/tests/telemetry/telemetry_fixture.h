// The log service fake on loopback, reached as "proj.logs.test" through the
// resolve list, with the library trusting its test CA and the telemetry's
// log-service settings pointing at it; everything put back afterwards.
#ifndef QMSDK_TESTS_TELEMETRY_FIXTURE_H
#define QMSDK_TESTS_TELEMETRY_FIXTURE_H

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "cloudsim/log_service.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmsdknetworksettings.h"
#include "qmsdktest/sdk_log.h"

namespace telemetrytest {

using namespace std::chrono_literals;

constexpr char kProject[] = "proj";
constexpr char kEndpointHost[] = "logs.test";
constexpr char kHost[] = "proj.logs.test";
constexpr char kKeyId[] = "lgx-key-id";
constexpr char kSecret[] = "lgx-key-secret-value";

class LogServiceFixture : public ::testing::Test {
 protected:
  LogServiceFixture() {
    QMSDKNetworkSettings::setCaFile(ca_.ca_file());
    QMSDKNetworkSettings::setResolveList({std::string(kHost) + ":" + port() + ":127.0.0.1"});
    QMLGXLogger::setLogServiceSettings({endPoint(), kKeyId, kSecret, kProject});
  }
  ~LogServiceFixture() override {
    QMLGXLogger::setLogServiceSettings({});
    QMLGXLogger::sharedInstance().setMeetingConfig(nullptr);
    QMClientConfigManager::sharedInstance().setIsStaff(false);
    QMSDKNetworkSettings::setResolveList({});
    QMSDKNetworkSettings::setCaFile(std::nullopt);
  }

  static cloudsim::LogServiceOptions options() {
    cloudsim::LogServiceOptions o;
    o.access_key_id = kKeyId;
    o.access_key_secret = kSecret;
    o.host_names = {kHost};
    return o;
  }
  std::string port() const { return std::to_string(fake_.port()); }
  // The endpoint as configuration gives it: the host and the fake's port.
  std::string endPoint() const { return std::string(kEndpointHost) + ":" + port(); }
  std::string serviceURL(const std::string& path) const {
    return "https://" + std::string(kHost) + ":" + port() + path;
  }

  // No log line ever holds the key secret.
  void expectNoSecretLogged() {
    ASSERT_TRUE(log_.settle());
    EXPECT_EQ(0u, log_.count(kSecret));
  }

  qmsdktest::SdkLog log_;
  cloudsim::TestCa ca_;
  cloudsim::LogServiceFake fake_{ca_, options()};
};

}  // namespace telemetrytest

#endif  // QMSDK_TESTS_TELEMETRY_FIXTURE_H
