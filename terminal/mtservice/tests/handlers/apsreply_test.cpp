// The readers of the access-point replies over fixture bodies built from the
// format tables: every account key of both dialects with its own type and
// with the wrong types, the result code with its edge cases, the platform
// attributes, the kind-3 server objects and the code mapping.
#include <json/writer.h>

#include "mtsrvapsjson.h"
#include "mtsrvapsreply.h"
#include "mtsrvapsstate.h"
#include "signin_test_util.h"

namespace srvtest {
namespace {

Json::Value J(const std::string& text) {
  Json::Value v;
  EXPECT_TRUE(MtSrvParseJson(text, &v)) << text;
  return v;
}

// A value of the row's type, and values of every other type.
Json::Value Good(EmMtSrvJsonType t) {
  // The values are not empty and not zero, because Target uses the empty text for unset and a
  // period of 0 could not be told from a missing one.
  switch (t) {
    case EmMtSrvJsonType::kText: return Json::Value("v1");
    case EmMtSrvJsonType::kInteger: return Json::Value(7);
    case EmMtSrvJsonType::kBool: return Json::Value(true);
    case EmMtSrvJsonType::kObject: return Json::Value(Json::objectValue);
  }
  return Json::Value();
}
std::vector<Json::Value> Wrong(EmMtSrvJsonType t) {
  // The last value, 1 shifted by 40, is a whole number that does not fit 32 bits. isIntegral
  // accepts it and isInt does not, so an integer row must refuse it like a value of another type.
  std::vector<Json::Value> v = {Json::Value("7"), Json::Value(7), Json::Value(true),
                                Json::Value(Json::arrayValue), Json::Value(Json::objectValue),
                                Json::Value(2.5), Json::Value(Json::Int64(1) << 40)};
  std::vector<Json::Value> out;
  for (const Json::Value& x : v) {
    const bool same = (t == EmMtSrvJsonType::kText && x.isString()) ||
                      (t == EmMtSrvJsonType::kInteger && x.isIntegral() && x.isInt() &&
                       !x.isBool());
    if (!same) out.push_back(x);
  }
  return out;
}

// What an account read leaves for the row's target: "" when it is unset.
std::string Target(const TMtSrvApsKeyRow& row, const TMtSrvApsAccount& a) {
  switch (row.emTarget) {
    case EmMtSrvApsTarget::kUserField: {
      // The field is found by the name in the row. A name the message does not have gives the
      // empty text, so a misspelled row fails the check for its good value.
      const auto* f = a.tUser.GetDescriptor()->FindFieldByName(row.pchField);
      if (f == nullptr || !a.tUser.GetReflection()->HasField(a.tUser, f)) return "";
      // A field that is no string is read as a 32-bit unsigned number. Protobuf reflection aborts
      // on a getter of the wrong type, so a row with another kind of field needs its own branch
      // here.
      return f->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_STRING
                 ? a.tUser.GetReflection()->GetString(a.tUser, f)
                 : std::to_string(a.tUser.GetReflection()->GetUInt32(a.tUser, f));
    }
    // Only presence is looked at, since the good value is 7 and not a valid flag. The value of the
    // flag is checked in the next test.
    case EmMtSrvApsTarget::kGuestFlag: return a.tUser.has_isguest() ? "guest" : "";
    case EmMtSrvApsTarget::kToken: return a.strToken;
    case EmMtSrvApsTarget::kKeepAliveSec: return a.dwKeepAliveMs != 0 ? std::to_string(a.dwKeepAliveMs) : "";
    case EmMtSrvApsTarget::kPrivileges: return a.strPrivileges;
  }
  return "";
}

TEST(ApsReply, EveryAccountKeyIsReadWithItsTypeAndOnlyWithIt) {
  u32 legacy = 0;
  u32 qen = 0;
  const TMtSrvApsKeyRow* legacyRows = MtSrvLegacyMtInfoRows(&legacy);
  const TMtSrvApsKeyRow* qenRows = MtSrvQenMtInfoRows(&qen);
  // The table sizes are fixed here on purpose of the check: a row added to or removed from either
  // dialect fails until the number is changed as well.
  EXPECT_EQ(12u, legacy);
  EXPECT_EQ(7u, qen);
  // A few rows by hand, so the tables cannot only test themselves.
  EXPECT_STREQ("m_szE164NO", legacyRows[0].pchKey);
  EXPECT_STREQ("e164", legacyRows[0].pchField);
  EXPECT_STREQ("keepalive_duration", qenRows[6].pchKey);
  EXPECT_EQ(EmMtSrvApsTarget::kKeepAliveSec, qenRows[6].emTarget);
  EXPECT_STREQ("virtual_roomid", qenRows[4].pchField);

  for (auto table : {std::make_pair(legacyRows, legacy), std::make_pair(qenRows, qen)}) {
    for (u32 i = 0; i < table.second; i++) {
      const TMtSrvApsKeyRow& row = table.first[i];
      Json::Value obj(Json::objectValue);
      obj[row.pchKey] = Good(row.emType);
      // Each value is read into a fresh account from an object with a single key, so nothing left
      // by another row or an earlier value can pass for the result.
      TMtSrvApsAccount a;
      MtSrvReadAccount(obj, table.first, table.second, &a);
      EXPECT_NE("", Target(row, a)) << row.pchKey;
      for (const Json::Value& bad : Wrong(row.emType)) {
        Json::Value o2(Json::objectValue);
        o2[row.pchKey] = bad;
        TMtSrvApsAccount b;
        MtSrvReadAccount(o2, table.first, table.second, &b);
        EXPECT_EQ("", Target(row, b)) << row.pchKey << " as " << bad.toStyledString();
      }
    }
  }
}

TEST(ApsReply, AccountValuesAsTheFormatSays) {
  u32 n = 0;
  const TMtSrvApsKeyRow* rows = MtSrvLegacyMtInfoRows(&n);
  TMtSrvApsAccount a;
  MtSrvReadAccount(J(R"({"m_bIsGuest": 1, "m_dwKeepAliveDuration": 30, "m_bRegMode": 2,
                         "m_szPrivilegeList": "enableCall;"})"),
                   rows, n, &a);
  EXPECT_TRUE(a.tUser.isguest());
  // The period comes in seconds and is kept in milliseconds: 30 becomes 30000.
  EXPECT_EQ(30000u, a.dwKeepAliveMs);
  EXPECT_EQ(2u, a.tUser.regmode());
  EXPECT_EQ("enableCall;", a.strPrivileges);
  struct Period {
    const char* json;
    u32 ms;
  };
  // 4294967 seconds give 4294967000 ms, just below the 32-bit limit of 4294967295, and one second
  // more would wrap to a short period. Such a value, a zero and a negative one all leave 0, the
  // same as a missing key in the last row.
  const Period periods[] = {
      {R"({"m_dwKeepAliveDuration": 0})", 0},
      {R"({"m_dwKeepAliveDuration": -30})", 0},
      {R"({"m_dwKeepAliveDuration": 4294967})", 4294967000u},
      {R"({"m_dwKeepAliveDuration": 4294968})", 0},  // the milliseconds would not fit
      {R"({"m_bIsGuest": 2})", 0},
  };
  for (const Period& p : periods) {
    TMtSrvApsAccount b;
    MtSrvReadAccount(J(p.json), rows, n, &b);
    EXPECT_EQ(p.ms, b.dwKeepAliveMs) << p.json;
  }
  TMtSrvApsAccount g;
  MtSrvReadAccount(J(R"({"m_bIsGuest": 2})"), rows, n, &g);
  EXPECT_FALSE(g.tUser.isguest());
  // Not an object: nothing is read.
  TMtSrvApsAccount none;
  MtSrvReadAccount(J("[1]"), rows, n, &none);
  // A serialized size of 0 shows at once that no field of the message was set, without asking for
  // each.
  EXPECT_EQ(0, none.tUser.ByteSizeLong());
}

TEST(ApsReply, ResultCodeIsReadWithoutTypeCheckButWithinThirtyTwoBits) {
  struct Row {
    const char* json;
    bool taken;
    u32 code;
  };
  // A missing code reads as 0, while null is refused. Fractions are cut off, so 21000.9 gives
  // 21000, and -1 becomes 0xFFFFFFFF. The range is that of a signed number: 2147483647 is the last
  // one taken.
  const Row rows[] = {
      {"{}", true, 0},
      {R"({"m_dwErrorId": 22007})", true, 22007},
      {R"({"m_dwErrorId": true})", true, 1},
      {R"({"m_dwErrorId": false})", true, 0},
      {R"({"m_dwErrorId": 21000.9})", true, 21000},
      {R"({"m_dwErrorId": -1})", true, 0xFFFFFFFFu},
      {R"({"m_dwErrorId": 2147483647})", true, 2147483647u},
      {R"({"m_dwErrorId": 2147483648})", false, 0},
      {R"({"m_dwErrorId": 1099511627776})", false, 0},
      {R"({"m_dwErrorId": 1e300})", false, 0},
      {R"({"m_dwErrorId": "0"})", false, 0},
      {R"({"m_dwErrorId": null})", false, 0},
      {R"({"m_dwErrorId": [0]})", false, 0},
  };
  for (const Row& r : rows) {
    // The start value differs from each expected code, so a reader that returns true without
    // writing is noticed. After a refusal the code is not compared, and a caller should not use
    // it.
    u32 code = 12345;
    EXPECT_EQ(r.taken, MtSrvApsErrorId(J(r.json), &code)) << r.json;
    if (r.taken) {
      EXPECT_EQ(r.code, code) << r.json;
    }
  }
  Json::Value root;
  EXPECT_FALSE(MtSrvApsParseRoot("[1,2]", &root));
  EXPECT_FALSE(MtSrvApsParseRoot("", &root));
  EXPECT_FALSE(MtSrvApsParseRoot("{\"m_dwErrorId\":0", &root));
  EXPECT_TRUE(MtSrvApsParseRoot("{}", &root));
}

TEST(ApsReply, ServerCodesAreMapped) {
  // Most known codes pass unchanged, but 23003 becomes 10000 and 23004 becomes 23005. Anything
  // unknown becomes 1, including the neighbours 21999 and 22008, and also 23005, which is a result
  // of the mapping but not a code it accepts.
  const std::pair<u32, u32> rows[] = {
      {0, 0},         {21000, 21000}, {22000, 22000}, {22003, 22003}, {22007, 22007},
      {23001, 23001}, {23002, 23002}, {23003, 10000}, {23004, 23005}, {21999, 1},
      {22008, 1},     {12345, 1},     {23005, 1},     {0xFFFFFFFFu, 1},
  };
  for (const auto& r : rows) EXPECT_EQ(r.second, MapApsErrorCode(r.first)) << r.first;
}

TEST(ApsReply, PlatformAttributes) {
  struct Row {
    const char* json;
    std::string version;
    u32 resource;
    // Tells that the flag was sent as a boolean, not what it says: m_bSelfBuilt false also gives
    // true here.
    bool hasSelfBuilt;
    bool portMedia;
    bool hasConfType;
  };
  // Resource types 1 and 2 are stored as 0 and 1, and anything else, missing or mistyped, as 2.
  // The media flag counts only next to a boolean self-built flag, and then by truth value: 2 and
  // [0] count as true, an empty text as false. The conference types must be a text.
  const Row rows[] = {
      {"{}", "", 2, false, false, false},
      {R"({"m_szVersion": "5.2", "m_dwResourceType": 1})", "5.2", 0, false, false, false},
      {R"({"m_dwResourceType": 2})", "", 1, false, false, false},
      {R"({"m_dwResourceType": 3})", "", 2, false, false, false},
      {R"({"m_dwResourceType": "1"})", "", 2, false, false, false},
      // Only a JSON boolean counts as the self-built flag.
      {R"({"m_bSelfBuilt": 1, "m_bSupportPortMedia": true})", "", 2, false, false, false},
      {R"({"m_bSelfBuilt": false, "m_bSupportPortMedia": 2})", "", 2, true, true, false},
      {R"({"m_bSelfBuilt": true, "m_bSupportPortMedia": ""})", "", 2, true, false, false},
      {R"({"m_bSelfBuilt": true, "m_bSupportPortMedia": [0]})", "", 2, true, true, false},
      {R"({"m_bSelfBuilt": true, "m_szSupportConfType": "0,1"})", "", 2, true, false, true},
      {R"({"m_bSelfBuilt": true, "m_szSupportConfType": 1})", "", 2, true, false, false},
  };
  for (const Row& r : rows) {
    TMtSrvPlatAttr a;
    MtSrvReadPlatAttr(J(r.json), &a);
    EXPECT_EQ(r.version, a.strVersion) << r.json;
    EXPECT_EQ(r.resource, a.emResourceType) << r.json;
    EXPECT_EQ(r.hasSelfBuilt, a.bHasSelfBuilt) << r.json;
    EXPECT_EQ(r.portMedia, a.bPortMedia) << r.json;
    EXPECT_EQ(r.hasConfType, a.bHasConfType) << r.json;
  }
}

TEST(ApsReply, KindThreeServerObjects) {
  mt::TMTSrvInfoFromAps s;
  ParseQenServerInfo(J(R"({"plat_api": {"ip": "10.1.0.1", "domain": "api.example", "port": 80,
                                        "tlsport": 443},
                           "sus": {"ip": "not an address", "port": 70000, "tlsport": "443"},
                           "cvs": 5})"),
                     &s);
  EXPECT_EQ(Ip("10.1.0.1"), s.plat_api().ip());
  EXPECT_EQ("api.example", s.plat_api().domain());
  EXPECT_EQ(80u, s.plat_api().port());
  EXPECT_EQ(443u, s.plat_api().tls_port());
  // An object with no usable member still marks its server as present. Code that wants an address
  // has to check the member, not the server.
  EXPECT_TRUE(s.has_sus());
  EXPECT_FALSE(s.sus().has_ip());
  EXPECT_FALSE(s.sus().has_port());
  EXPECT_FALSE(s.sus().has_tls_port());
  EXPECT_EQ(0u, s.csv().ByteSizeLong());  // not an object: nothing read
}

TEST(ApsReply, RequestContextsCarryKindAndNumber) {
  TMtSrvApsState st;
  // Two below the limit of 28 bits, so the first call gives the last number and the second one
  // wraps to 1.
  st.dwNextNo = (1u << 28) - 2;
  EXPECT_EQ((1u << 28) - 1, MtSrvApsNextNo(&st));
  EXPECT_EQ(1u, MtSrvApsNextNo(&st));  // wraps, never 0
  u32 kind = 0;
  u32 no = 0;
  // Packing and splitting must return both parts unchanged, as the context is what links a reply
  // to its request.
  MtSrvApsSplitContext(MtSrvApsContext(emApsReqKeepAlive, 12345), &kind, &no);
  EXPECT_EQ(static_cast<u32>(emApsReqKeepAlive), kind);
  EXPECT_EQ(12345u, no);
}

}  // namespace
}  // namespace srvtest
