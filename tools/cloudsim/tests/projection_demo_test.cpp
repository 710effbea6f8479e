// The projection demo room: its code, the box script pointing at its
// meeting on the media fake, and the lookup routes as a plain client sees
// them.
#include "cloudsim/projection_demo.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "test_util.h"

namespace {

using namespace cloudsim;
using namespace cloudsim_test;

std::string Send(const PlatformFake& platform, const std::string& head, const std::string& body = "") {
  RawClient c(platform.port());
  c.Send(head + "Host: " + platform.Host() + "\r\nConnection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body);
  return c.ReadResponse();
}

std::string Device(const PlatformFake& platform, const std::string& code, const std::string& token) {
  return Send(platform, "GET /api/v1/esb/devices/screen_codes/" + code + "?account_token=" + token +
                            " HTTP/1.1\r\n");
}

TEST(ProjectionDemoTest, TheRoomsCodeFindsTheBoxAndItsScriptOrdersTheMeeting) {
  TestCa ca;
  PlatformFake platform(nullptr);
  std::string script;
  {
    ProjectionDemo demo(&ca, &platform);
    ASSERT_EQ(demo.code().size(), 4u);
    for (char c : demo.code()) EXPECT_NE(std::string("ABCDEFGHJKLMNPQRSTUVWXYZ23456789").find(c), std::string::npos);
    script = demo.scriptPath();

    std::ifstream in(script);
    std::string comment, first, second;
    std::getline(in, comment);
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(comment[0], '#');
    EXPECT_EQ(first, "300 10");
    ASSERT_EQ(second.rfind("300 24 ", 0), 0u);
    Poco::JSON::Object::Ptr info =
        Poco::JSON::Parser().parse(second.substr(7)).extract<Poco::JSON::Object::Ptr>();
    Poco::JSON::Object::Ptr conf = info->getObject("conferenceInfo");
    ASSERT_TRUE(conf);
    EXPECT_EQ(conf->getValue<std::string>("rtcserverWsUrl"), demo.media().Url());
    EXPECT_EQ(conf->getValue<std::string>("passWord"), demo.meeting().password);
    EXPECT_EQ(conf->getValue<std::string>("token"), demo.meeting().token);
    EXPECT_EQ(std::to_string(conf->getValue<int64_t>("mcuAppointmentId")), demo.meeting().number);
    EXPECT_EQ(conf->getValue<std::string>("rtcZone"), demo.meeting().zone);
    EXPECT_EQ(conf->getValue<std::string>("roomid"), demo.meeting().room);

    const std::string token = demo.lookup().AccountToken();
    EXPECT_NE(Device(platform, demo.code(), token).find(R"({"success":true,"ip":"127.0.0.1"})"), std::string::npos);
    const std::string other = demo.code() == "AAAA" ? "BBBB" : "AAAA";
    EXPECT_NE(Device(platform, other, token).find(R"("error_code":1003)"), std::string::npos);
    EXPECT_NE(Device(platform, demo.code(), "wrong").find(R"("error_code":10002)"), std::string::npos);

    const std::string post = "POST /api/v1/system/digest_token HTTP/1.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n";
    const std::string challenge = Send(platform, post, "oauth_consumer_key=flintora");
    EXPECT_EQ(challenge.rfind("HTTP/1.1 401", 0), 0u) << challenge;
    EXPECT_NE(challenge.find("WWW-Authenticate: Digest realm="), std::string::npos);
    demo.lookup().ScriptTokenReplies({TokenReply::kServerError});
    EXPECT_EQ(Send(platform, post, "oauth_consumer_key=flintora").rfind("HTTP/1.1 500", 0), 0u);
    EXPECT_EQ(demo.lookup().TokenExchanges().size(), 2u);

    const auto lines = demo.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::make_pair(std::string("room_code"), demo.code()));
    EXPECT_EQ(lines[1], std::make_pair(std::string("p2p_script"), script));
    demo.Stop();
  }
  // The script's folder goes with the room.
  EXPECT_NE(access(script.c_str(), F_OK), 0);
}

TEST(ProjectionDemoTest, AGivenCodeIsTheRoomsOnlyWhenARandomOneCouldBeIt) {
  TestCa ca;
  PlatformFake platform(nullptr);
  const struct {
    const char* given;
    bool kept;
  } cases[] = {{"HY7K", true},   {"hy7k", false}, {"HY0K", false}, {"HY7", false},
               {"HY7KM", false}, {"H/7K", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    ProjectionDemo demo(&ca, &platform, SafetyOptions(), c.given);
    ASSERT_EQ(demo.code().size(), 4u);
    if (c.kept) {
      EXPECT_EQ(demo.code(), c.given);
    } else {
      EXPECT_NE(demo.code(), c.given);
    }
    const std::string token = demo.lookup().AccountToken();
    EXPECT_NE(Device(platform, demo.code(), token).find(R"("ip":"127.0.0.1")"), std::string::npos);
    demo.Stop();
  }
}

}  // namespace
