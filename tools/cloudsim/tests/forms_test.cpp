#include "cloudsim/forms.h"

#include <sstream>

#include <gtest/gtest.h>

#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPCookie.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/PartSource.h>
#include <Poco/Net/StringPartSource.h>
#include <Poco/StreamCopier.h>

#include "test_util.h"

namespace {

using namespace cloudsim;
using namespace cloudsim_test;

TEST(FormsTest, ParsesFormTextTheWayClientsEncodeIt) {
  struct Case {
    std::string text;
    Params want;
  };
  const Case cases[] = {
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"a%20b=x%26y=z", {{"a b", "x&y=z"}}},  // "=" kept in values
      {"k=%E4%BD%A0+v", {{"k", "\xE4\xBD\xA0 v"}}},
      {"flag&&x=", {{"flag", ""}, {"x", ""}}},
      {"", {}},
      {"bad=%zz", {{"bad", "%zz"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseForm(c.text), c.want) << c.text;
  Params p = ParseForm("a=1&a=2");
  EXPECT_EQ(FindParam(p, "a").value_or(""), "1");
  EXPECT_FALSE(FindParam(p, "A").has_value());
}

TEST(FormsTest, RequestParamsComeFromQueryOrBody) {
  HttpServer server;
  server.Route("*", "/f", Response::Text(200, "ok"));
  RawClient raw(server.port());
  raw.Send("GET /f?account_token=t%2B1&n=2 HTTP/1.1\r\nHost: h\r\n\r\n");
  raw.ReadResponse();
  raw.Send("POST /f HTTP/1.1\r\nHost: h\r\nContent-Length: 9\r\n\r\nuser=a%40");
  raw.ReadResponse();
  ASSERT_TRUE(server.WaitForRequests(2, 2s));
  auto reqs = server.Requests();
  Params get = RequestParams(reqs[0]);
  EXPECT_EQ(FindParam(get, "account_token").value_or(""), "t+1");
  EXPECT_EQ(FindParam(get, "n").value_or(""), "2");
  EXPECT_EQ(FindParam(RequestParams(reqs[1]), "user").value_or(""), "a@");
}

TEST(FormsTest, MultipartPartsFromPocoFormAndFromTheClientsLayout) {
  HttpServer server;
  server.Route("POST", "/upload", Response::Text(200, "ok"));
  Poco::Net::HTTPClientSession session("127.0.0.1", server.port());
  Poco::Net::HTTPRequest req("POST", "/upload", Poco::Net::HTTPMessage::HTTP_1_1);
  Poco::Net::HTMLForm form(Poco::Net::HTMLForm::ENCODING_MULTIPART);
  form.set("field", "value 1");
  form.addPart("file", new Poco::Net::StringPartSource("line1\r\nline2", "image/png", "pic.png"));
  form.prepareSubmit(req);
  form.write(session.sendRequest(req));
  Poco::Net::HTTPResponse resp;
  std::string ignored;
  Poco::StreamCopier::copyToString(session.receiveResponse(resp), ignored);
  ASSERT_TRUE(server.WaitForRequests(1, 2s));
  auto parts = ParseMultipart(server.Requests()[0]);
  ASSERT_TRUE(parts.has_value());
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].name, "field");
  EXPECT_EQ((*parts)[0].data, "value 1");
  EXPECT_FALSE((*parts)[0].has_filename);
  EXPECT_EQ((*parts)[1].name, "file");
  EXPECT_EQ((*parts)[1].filename, "pic.png");
  EXPECT_EQ((*parts)[1].content_type, "image/png");
  EXPECT_EQ((*parts)[1].data, "line1\r\nline2");

  // The terminal's writer: 28 dashes and a fixed tail as boundary.
  const std::string boundary = std::string(28, '-') + "258d97ac2b79";
  const std::string body = "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"a.jpg\"\r\n"
                           "Content-Type: image/jpeg\r\n\r\nJPEG\r\n--" +
                           boundary + "\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n--" +
                           boundary + "--\r\n";
  auto own = ParseMultipart("multipart/form-data; boundary=" + boundary, body);
  ASSERT_TRUE(own.has_value());
  ASSERT_EQ(own->size(), 2u);
  EXPECT_EQ((*own)[0].filename, "a.jpg");
  EXPECT_EQ((*own)[0].data, "JPEG");
  EXPECT_EQ((*own)[1].name, "k");
  EXPECT_EQ((*own)[1].data, "v");

  EXPECT_FALSE(ParseMultipart("multipart/form-data", body).has_value());
  EXPECT_FALSE(ParseMultipart("text/plain; boundary=x", body).has_value());
  EXPECT_FALSE(ParseMultipart("multipart/form-data; boundary=" + boundary, "no parts").has_value());
}

TEST(FormsTest, CookiesBothWays) {
  EXPECT_EQ(ParseCookieHeader("JSESSIONID=1;X=2;"), (Params{{"JSESSIONID", "1"}, {"X", "2"}}));
  EXPECT_EQ(ParseCookieHeader("a=1; b=x=y; ;=z"), (Params{{"a", "1"}, {"b", "x=y"}}));
  EXPECT_TRUE(ParseCookieHeader("").empty());

  HttpServer server;
  Response r = Response::Text(200, "ok");
  r.headers.push_back(SetCookie("JSESSIONID", "abc", {"Path=/api5", "HttpOnly"}));
  r.headers.push_back(SetCookie("gone", "", {"Path=/", "Max-Age=0"}));
  server.Route("GET", "/c", r);
  Poco::Net::HTTPClientSession session("127.0.0.1", server.port());
  Poco::Net::HTTPRequest req("GET", "/c", Poco::Net::HTTPMessage::HTTP_1_1);
  Poco::Net::NameValueCollection send;
  send.add("a", "1");
  req.setCookies(send);
  req.add("Cookie", "b=2;");
  session.sendRequest(req);
  Poco::Net::HTTPResponse resp;
  std::string ignored;
  Poco::StreamCopier::copyToString(session.receiveResponse(resp), ignored);
  std::vector<Poco::Net::HTTPCookie> cookies;
  resp.getCookies(cookies);
  ASSERT_EQ(cookies.size(), 2u);
  EXPECT_EQ(cookies[0].getName(), "JSESSIONID");
  EXPECT_EQ(cookies[0].getValue(), "abc");
  EXPECT_EQ(cookies[0].getPath(), "/api5");
  EXPECT_TRUE(cookies[0].getHttpOnly());
  EXPECT_EQ(cookies[1].getMaxAge(), 0);

  ASSERT_TRUE(server.WaitForRequests(1, 2s));
  EXPECT_EQ(RequestCookies(server.Requests()[0]), (Params{{"a", "1"}, {"b", "2"}}));
}

}  // namespace
