#include "cloudsim/platform.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>

#include <memory>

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

TEST(PlatformFakeTest, TheAccountInfoRouteAnswersTheStoredUserRecord) {
  auto accounts = std::make_shared<AccountStore>();
  Account a{"bob", "pw", "0512000002", "bob@example.com", "bob \"the\" acc", "st-2", "vr-2"};
  a.mobile = "13800000002";
  accounts->Add(a);
  accounts->Add({"carol", "pw", "0512000003", "", "carol", "", ""});
  PlatformOptions po;
  po.accounts = accounts;
  PlatformFake platform(nullptr, po);
  const std::string tok = "account_token=" + platform.Token();
  auto user = [&](const std::string& name) {
    const std::string r = Get(platform, "/api/v1/esb/account_info?username=" + name + "&" + tok);
    Poco::JSON::Object::Ptr body =
        Poco::JSON::Parser().parse(r.substr(r.find("\r\n\r\n") + 4)).extract<Poco::JSON::Object::Ptr>();
    EXPECT_TRUE(body->getValue<bool>("success")) << r;
    return body->getObject("result_data")->getObject("user");
  };
  const auto bob = user("bob");
  EXPECT_EQ("bob \"the\" acc", bob->getValue<std::string>("account"));
  EXPECT_EQ("0512000002", bob->getValue<std::string>("e164"));
  EXPECT_EQ("bob@example.com", bob->getValue<std::string>("email"));
  EXPECT_EQ("bob", bob->getValue<std::string>("name"));
  EXPECT_EQ("st-2", bob->getValue<std::string>("stid"));
  EXPECT_EQ("13800000002", bob->getValue<std::string>("mobile"));
  EXPECT_FALSE(user("carol")->has("mobile"));
  EXPECT_NE(std::string::npos,
            Get(platform, "/api/v1/esb/account_info?username=mallory&" + tok).find("\"error_code\":20004"));
  EXPECT_NE(std::string::npos,
            Get(platform, "/api/v1/esb/account_info?username=bob&account_token=x").find("\"error_code\":10002"));
}

}  // namespace
