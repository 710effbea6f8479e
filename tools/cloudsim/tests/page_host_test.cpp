#include "cloudsim/page_host.h"

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct Fetched {
  int status = 0;
  std::string type;
  std::string body;
};

Fetched Get(cloudsim::TestCa& ca, const cloudsim::PageHost& host, const std::string& path) {
  Poco::Net::Context::Ptr context =
      new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "", "", ca.ca_file(),
                             Poco::Net::Context::VERIFY_STRICT);
  Poco::Net::HTTPSClientSession session("127.0.0.1", host.port(), context);
  Poco::Net::HTTPRequest req("GET", path, Poco::Net::HTTPMessage::HTTP_1_1);
  session.sendRequest(req);
  Poco::Net::HTTPResponse resp;
  std::istream& in = session.receiveResponse(resp);
  Fetched f;
  f.status = static_cast<int>(resp.getStatus());
  f.type = resp.getContentType();
  Poco::StreamCopier::copyToString(in, f.body);
  return f;
}

}  // namespace

// The pages the meeting's panes load, over TLS of the test CA, each using
// the bridge's page side, and the more menus' help and feedback pages;
// every row names an embedded file of its own.
TEST(PageHost, ServesEachPageOfItsTableOverTls) {
  ASSERT_GE(cloudsim::kPageRowCount, 2u);
  EXPECT_STREQ("/it-service/qenmeeting-subtitle/0.0.5/index.html", cloudsim::kPageRows[0].path);
  EXPECT_STREQ("/it-service/kestrel-chatroom/0.0.1/index.html", cloudsim::kPageRows[1].path);
  cloudsim::TestCa ca;
  cloudsim::PageHost host(ca);
  std::set<std::string> paths;
  for (size_t i = 0; i < cloudsim::kPageRowCount; ++i) {
    const cloudsim::PageRow& row = cloudsim::kPageRows[i];
    EXPECT_TRUE(paths.insert(row.path).second) << row.path;
    const Fetched f = Get(ca, host, row.path);
    EXPECT_EQ(200, f.status) << row.path;
    EXPECT_EQ("text/html; charset=utf-8", f.type) << row.path;
    EXPECT_EQ(*cloudsim::PageFile(row.file), f.body) << row.path;
    // The more menus' pages open in a browser, without the bridge.
    const bool browserPage = std::string(row.path) == cloudsim::PageHost::kHelpGuidePath ||
                             std::string(row.path) == cloudsim::PageHost::kFeedbackEnglishPath ||
                             std::string(row.path) == cloudsim::PageHost::kFeedbackPath;
    if (!browserPage) {
      EXPECT_NE(std::string::npos, f.body.find("nimboBridge.registerHandler('msgInvoke'")) << row.path;
    }
  }
  EXPECT_NE(std::string::npos, Get(ca, host, cloudsim::PageHost::kFeedbackEnglishPath).body.find("lang=\"en\""));
  EXPECT_NE(std::string::npos, Get(ca, host, cloudsim::PageHost::kFeedbackPath).body.find("意见反馈"));
  EXPECT_NE(std::string::npos,
            Get(ca, host, cloudsim::PageHost::kChatRoomPath).body.find("'sendMessage'"));
  EXPECT_EQ(404, Get(ca, host, "/it-service/other/index.html").status);
  EXPECT_EQ(nullptr, cloudsim::PageFile("missing.html"));
  EXPECT_EQ("https://127.0.0.1:" + std::to_string(host.port()) + "/a", host.Url("/a"));
}
