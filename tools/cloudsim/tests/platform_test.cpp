#include "cloudsim/platform.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

using namespace cloudsim;
using namespace cloudsim_test;

// One request on its own connection, the whole response back.
std::string Get(const PlatformFake& platform, const std::string& target) {
  RawClient c(platform.port());
  c.Send("GET " + target + " HTTP/1.1\r\nHost: " + platform.Host() + "\r\nConnection: close\r\n\r\n");
  return c.ReadResponse();
}

TEST(PlatformFakeTest, AnExpiredTokenIsRefusedUntilTheNextTokenRequest) {
  PlatformFake platform(nullptr);
  const std::string tok = "account_token=" + platform.Token();
  EXPECT_NE(std::string::npos, Get(platform, "/api5/monitor/all?" + tok).find("<success>true</success>"));
  EXPECT_FALSE(platform.TokenExpired());

  platform.ExpireToken();
  EXPECT_TRUE(platform.TokenExpired());
  // Both roads answer with the expiry code.
  EXPECT_NE(std::string::npos, Get(platform, "/api5/monitor/all?" + tok).find("<code>10002</code>"));
  EXPECT_NE(std::string::npos, Get(platform, "/api/v1/esb/version?" + tok).find("\"error_code\":10002"));
  // A refused consumer does not renew it.
  EXPECT_NE(std::string::npos,
            Get(platform, "/api5/accountToken?oauth_consumer_key=x&oauth_consumer_secret=y").find("<code>10001</code>"));
  EXPECT_TRUE(platform.TokenExpired());

  const std::string granted = Get(platform, "/api5/accountToken?oauth_consumer_key=Pondrava&oauth_consumer_secret=60928413");
  EXPECT_NE(std::string::npos, granted.find("<accountToken>" + platform.Token() + "</accountToken>"));
  EXPECT_FALSE(platform.TokenExpired());
  EXPECT_NE(std::string::npos, Get(platform, "/api5/monitor/all?" + tok).find("<success>true</success>"));

  // The JSON road's token request renews it too.
  platform.ExpireToken();
  const std::string json =
      Get(platform, "/api/v1/system/token?oauth_consumer_key=Kelvomar&oauth_consumer_secret=90571364");
  EXPECT_NE(std::string::npos, json.find("\"account_token\":\"" + platform.Token() + "\""));
  EXPECT_FALSE(platform.TokenExpired());
}

}  // namespace
