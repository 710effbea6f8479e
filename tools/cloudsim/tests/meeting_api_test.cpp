// The meeting API fake's checks: a request signed as the client signs it
// passes, and each fault the client could make is caught by name.
#include "cloudsim/meeting_api.h"

#include <Poco/Base64Encoder.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <functional>
#include <sstream>

namespace cloudsim {
namespace {

std::string Md5(const std::string& s) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), out, &n, EVP_md5(), nullptr);
  static const char* kHex = "0123456789abcdef";
  std::string h;
  for (unsigned i = 0; i < n; ++i) h += std::string{kHex[out[i] >> 4], kHex[out[i] & 15]};
  return h;
}

std::string Sign(const std::string& key, const std::string& text) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), out, &n);
  std::ostringstream s;
  Poco::Base64Encoder enc(s);
  enc.rdbuf()->setLineLength(0);
  enc.write(reinterpret_cast<const char*>(out), n);
  enc.close();
  return s.str();
}

struct Signed {
  RecordedRequest request;
  Params form;
};

// A request as the client sends it; `pairs` is the text it signs.
Signed Make(const std::string& path, Params form, const MeetingApiKeys& keys,
            const std::string& pairs) {
  Signed s;
  s.request.method = "POST";
  s.request.path = path;
  const std::string ts = "2024-12-30T12:00:00.007+08:00";
  const std::string nonce = "17355312000071234";
  s.request.headers = {
      {"X-Hmac-Auth-Timestamp", ts},
      {"X-Hmac-Auth-Version", "1.0"},
      {"X-Hmac-Auth-Nonce", nonce},
      {"apiKey", keys.api_key},
      {"empId", "1024"},
      {"X-Hmac-Auth-Signature",
       Sign(keys.signing_key, "POST\n" + ts + "\n" + nonce + "\n" + path + "\n" + pairs)},
      {"X-Hmac-Auth-MAC", "no-mac"},
      {"X-Hmac-Auth-IP", "127.0.0.1"}};
  s.form = std::move(form);
  return s;
}

TEST(MeetingApiFake, PassesWhatIsSignedAsTheClientSignsAndNamesEachFault) {
  const MeetingApiKeys keys;
  const std::string content = R"x({"timeStamp":"1735531200","appVer":"v1 (1)"})x";
  const std::string sign = Md5(content + keys.app_secret);
  // Sorted without regard to case, "__" first.
  const Params ordinary = {{"keyword", "a b"},       {"authAppCode", "vornik_mac"},
                           {"authContent", content}, {"authSign", sign},
                           {"__appcode", ""},        {"Zeta", "1"}};
  const std::string ordinaryPairs = "__appcode=&authAppCode=vornik_mac&authContent=" + content +
                                    "&authSign=" + sign + "&keyword=a b&Zeta=1";
  const Params add = {
      {"data", "{\n  \"appcode\": \"\"\n}"}, {"__appcode", ""}, {"__accesstoken", "t"}};
  const std::string addPairs = "__accesstoken=t&__appcode=&data={\n  \"appcode\": \"\"\n}";

  const struct {
    const char* what;
    std::function<void(Signed&)> change;
    const char* problem;
  } rows[] = {
      {"as sent", [](Signed&) {}, ""},
      {"another key", [&](Signed& s) { s.request.headers[3].value = "wrong"; }, "apiKey"},
      {"a changed value", [](Signed& s) { s.form[0].second = "a c"; }, "X-Hmac-Auth-Signature"},
      {"a nonce too short", [](Signed& s) { s.request.headers[2].value = "123"; },
       "X-Hmac-Auth-Nonce"},
      {"a week-less timestamp",
       [](Signed& s) { s.request.headers[0].value = "2024-12-30 12:00:00"; },
       "X-Hmac-Auth-Timestamp"},
      {"no MAC header", [](Signed& s) { s.request.headers.erase(s.request.headers.begin() + 6); },
       "no X-Hmac-Auth-MAC"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Signed s = Make("/conference/api/findMember", ordinary, keys, ordinaryPairs);
    row.change(s);
    EXPECT_EQ(MeetingApiFake::CheckSigned(s.request, s.form, keys), row.problem);
  }

  // authContent as a sorted JSON writer would put it, and a wrong authSign.
  const std::string swapped = R"x({"appVer":"v1 (1)","timeStamp":"1735531200"})x";
  Params bad = ordinary;
  bad[2].second = swapped;
  bad[3].second = Md5(swapped + keys.app_secret);
  const std::string badPairs = "__appcode=&authAppCode=vornik_mac&authContent=" + swapped +
                               "&authSign=" + bad[3].second + "&keyword=a b&Zeta=1";
  Signed s = Make("/conference/api/findMember", bad, keys, badPairs);
  EXPECT_EQ(MeetingApiFake::CheckSigned(s.request, s.form, keys), "authContent is not in its form");
  bad = ordinary;
  bad[3].second = Md5(content);
  s = Make("/conference/api/findMember", bad, keys,
           "__appcode=&authAppCode=vornik_mac&authContent=" + content +
               "&authSign=" + bad[3].second + "&keyword=a b&Zeta=1");
  EXPECT_EQ(MeetingApiFake::CheckSigned(s.request, s.form, keys), "authSign");

  // The three-parameter form of the add-member paths.
  s = Make("/conference/api/addMember", add, keys, addPairs);
  EXPECT_EQ(MeetingApiFake::CheckSigned(s.request, s.form, keys), "");
  Params extra = add;
  extra.emplace_back("authSign", "x");
  s = Make("/conference/api/v2/addMemberMultiScreen", extra, keys,
           "__accesstoken=t&__appcode=&authSign=x&data={\n  \"appcode\": \"\"\n}");
  EXPECT_EQ(MeetingApiFake::CheckSigned(s.request, s.form, keys), "addMember carries authSign");
  Params compact = {{"data", "{\"appcode\":\"\"}"}, {"__appcode", ""}};
  s = Make("/conference/api/addMember", compact, keys, "__appcode=&data={\"appcode\":\"\"}");
  EXPECT_EQ(MeetingApiFake::CheckSigned(s.request, s.form, keys),
            "addMember data is not pretty-printed");
}

TEST(ItMonitorFake, PassesASignedQueryOnly) {
  const std::string salt = "demosalt";
  const std::string q = "agent=vornikPc&empId=1&ts=2";
  EXPECT_EQ(ItMonitorFake::CheckSigned(q + "&_sign=" + Md5(q + salt), salt), "");
  EXPECT_EQ(ItMonitorFake::CheckSigned(q + "&_sign=" + Md5(q), salt), "_sign");
  EXPECT_EQ(ItMonitorFake::CheckSigned(q, salt), "no _sign");
  const std::string late = "empId=1&agent=vornikPc";
  EXPECT_EQ(ItMonitorFake::CheckSigned(late + "&_sign=" + Md5(late + salt), salt),
            "the query does not start with agent=vornikPc");
}

}  // namespace
}  // namespace cloudsim
