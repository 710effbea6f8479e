// What the reader tests share: reply bodies kept as files (with a repeat
// form for long lists), the callbacks and web SDK entries driven directly,
// and the posted series written as "Name" or "Name:count" tokens.
#ifndef MTREST_TESTS_READERS_READERS_TEST_UTIL_H
#define MTREST_TESTS_READERS_READERS_TEST_UTIL_H

#include <google/protobuf/descriptor.h>

#include <fstream>
#include <sstream>

#include "httplib/wbSdk.h"
#include "mtrestApiCallBack/mtrestreaders.h"
#include "reply/reply_test_util.h"

namespace resttest {

// A body file: "{{repeat N}}...{{end}}" repeats its text N times with
// "{{i}}" the number 1..N.
inline std::string Expand(const std::string& strIn) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    const size_t r = strIn.find("{{repeat ", pos);
    if (r == std::string::npos) break;
    out += strIn.substr(pos, r - pos);
    const size_t close = strIn.find("}}", r);
    const int n = std::stoi(strIn.substr(r + 9, close - r - 9));
    const size_t end = strIn.find("{{end}}", close);
    const std::string part = strIn.substr(close + 2, end - close - 2);
    for (int i = 1; i <= n; i++) {
      std::string p = part;
      for (size_t k = p.find("{{i}}"); k != std::string::npos; k = p.find("{{i}}", k))
        p.replace(k, 5, std::to_string(i));
      out += p;
    }
    pos = end + 7;
  }
  return out + strIn.substr(pos);
}

inline std::string Body(const std::string& strFile) {
  std::ifstream f(std::string(MTREST_TEST_BODIES) + "/" + strFile, std::ios::binary);
  EXPECT_TRUE(f.good()) << strFile;
  std::stringstream ss;
  ss << f.rdbuf();
  return Expand(ss.str());
}

// The size of the first repeated field, depth first through set messages; -1 without one.
inline int FirstListSize(const google::protobuf::Message& m) {
  const google::protobuf::Descriptor* d = m.GetDescriptor();
  const google::protobuf::Reflection* r = m.GetReflection();
  for (int i = 0; i < d->field_count(); i++) {
    const google::protobuf::FieldDescriptor* f = d->field(i);
    if (f->is_repeated()) return r->FieldSize(m, f);
    if (f->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE && r->HasField(m, f)) {
      const int n = FirstListSize(r->GetMessage(m, f));
      if (n >= 0) return n;
    }
  }
  return -1;
}

// The series as tokens; a count only where the expectation asks for one.
inline std::string Series(const std::vector<Got>& got, const std::string& strExpected) {
  std::vector<std::string> want;
  std::istringstream in(strExpected);
  for (std::string t; in >> t;) want.push_back(t);
  std::string out;
  for (size_t i = 0; i < got.size(); i++) {
    std::string t = got[i].name;
    if (i < want.size() && want[i].find(':') != std::string::npos && !got[i].bodies.empty())
      t += ":" + std::to_string(FirstListSize(*got[i].bodies.back()));
    out += (out.empty() ? "" : " ") + t;
  }
  return out;
}

// A request object of the web SDK with an API's parameter record, registered
// like the request side's (the free entry releases it).
inline TWbSdkRequest* SdkRequest(int nApiId, int32_t nMeetingId = 0) {
  TWbSdkRequest* r = RestNewSdkRequest(mt::emMeetingAPI, 0, nullptr);
  std::vector<char> rec(wbParamsSize(nApiId) + 8, '\0');
  RestClearApiParam(nApiId, rec.data());
  if (nApiId == 83) reinterpret_cast<TWbSdkFeedbackParams*>(rec.data())->meetingId = nMeetingId;
  if (nApiId == 77) reinterpret_cast<TWbSdkMeetingIdParams*>(rec.data())->meetingId = nMeetingId;
  wbSetOption(r, emWbOpt_Api, nApiId, static_cast<const void*>(rec.data()));
  return r;
}

// Runs a body through the way a row names: "api:<event>" (ApiCallBack_),
// "meet:<event>" (ApiCallBack_Meeting, full context), "wb:<id>" (the API's
// parse-body entry, then its free entry with state 4).
inline void Drive(const std::string& strHow, const std::string& strBody, int64_t status = 200,
                  int32_t nMeetingId = 0) {
  const size_t c = strHow.find(':');
  const std::string kind = strHow.substr(0, c), what = strHow.substr(c + 1);
  if (kind == "api") {
    Call(&ApiCallBack_, Ctx(what), status, strBody);
  } else if (kind == "meet") {
    Call(&ApiCallBack_Meeting, Ctx(what, mt::emMeetingAPI, true, {"9*1", "hopA"}), status, strBody);
  } else {
    const int nId = std::stoi(what);
    TWbSdkRequest* r = SdkRequest(nId, nMeetingId);
    const RestApiDesc d = RestGetApiDesc(nId);
    ASSERT_NE(nullptr, d.pfParseBody) << nId;
    d.pfParseBody(status, strBody.empty() ? nullptr : strBody.data(), strBody.size(), r);
    ASSERT_NE(nullptr, d.pfFree) << nId;
    const u32 before = RestSdkRequestCount();
    d.pfFree(4, 0, r, r);
    EXPECT_EQ(before - 1, RestSdkRequestCount()) << "released once " << nId;
  }
}

}  // namespace resttest

#endif  // MTREST_TESTS_READERS_READERS_TEST_UTIL_H
