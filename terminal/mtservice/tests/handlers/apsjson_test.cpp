// The readers of the access-point login JSON over fixture bodies: server
// objects and their members of the wrong type, the backup lists in both
// dialects stored in the data share, and every member given every JSON type
// without an exception leaving a reader.
#include <json/reader.h>

#include "mtsrvapsjson.h"
#include "mtsrvsvrinfo.h"
#include "signin_test_util.h"

namespace srvtest {
namespace {

// A fixture text that does not parse fails here with its text, so a typing mistake in a table is
// not taken for a fault of the reader under test. The check does not stop the test.
Json::Value J(const std::string& text) {
  Json::Value v;
  EXPECT_TRUE(MtSrvParseJson(text, &v)) << text;
  return v;
}

TEST(ApsJson, OneServerObjectAndItsMembers) {
  mt::TMTServerAddress a;
  FillSvrInfo(J(R"({"m_tNmsAddrInfo": {"m_szIpAddr": "10.8.0.1", "m_szNetDomainName": "nms.example",
                    "m_wPort": 80, "m_wTlsPort": 443, "sino_tls_port": 8443}})"),
              "m_tNmsAddrInfo", &a);
  EXPECT_EQ(Ip("10.8.0.1"), a.ip());
  EXPECT_EQ("nms.example", a.domain());
  EXPECT_EQ(80u, a.port());
  EXPECT_EQ(443u, a.tls_port());
  EXPECT_EQ(8443u, a.sino_tls_port());

  // Members of another type or out of range count as absent.
  struct Member {
    // Each row holds one member, and the three flags say which field may be set after the read. A
    // wrong member must therefore leave its own field unset and touch no other.
    const char* json;
    bool ip;
    bool port;
    bool domain;
  };
  // A number counts by its value, not its spelling: 80.0 is whole and accepted, 80.5 is not. 70000
  // lies above the 16-bit port range, and 18446744073709551615 is the largest 64-bit value, which
  // must not be cut down to a port.
  const Member members[] = {
      {R"({"m_szIpAddr": 5})", false, false, false},
      {R"({"m_szIpAddr": "999.0.0.1"})", false, false, false},
      {R"({"m_szIpAddr": ""})", false, false, false},
      {R"({"m_szIpAddr": "10.0.0.1 "})", false, false, false},
      {R"({"m_szIpAddr": "10.0.0.1"})", true, false, false},
      {R"({"m_wPort": "80"})", false, false, false},
      {R"({"m_wPort": 70000})", false, false, false},
      {R"({"m_wPort": -1})", false, false, false},
      {R"({"m_wPort": 80.5})", false, false, false},
      {R"({"m_wPort": true})", false, false, false},
      {R"({"m_wPort": 18446744073709551615})", false, false, false},
      {R"({"m_wPort": 80.0})", false, true, false},
      {R"({"m_szNetDomainName": {}})", false, false, false},
      {R"({"m_szNetDomainName": "x"})", false, false, true},
  };
  LogLines bad;
  for (const Member& m : members) {
    SCOPED_TRACE(m.json);
    mt::TMTServerAddress b;
    FillSvrInfo(J(std::string(R"({"k": )") + m.json + "}"), "k", &b);
    EXPECT_EQ(m.ip, b.has_ip());
    EXPECT_EQ(m.port, b.has_port());
    EXPECT_EQ(m.domain, b.has_domain());
  }
  // An address text that is no address is said so, never stored as one.
  EXPECT_EQ(3u, bad.Count("is no IPv4 address, left out"));
  EXPECT_EQ(3u, bad.Count("m_wPort out of range, left out"));
  // A server that is no object leaves the address as it was, logged.
  LogLines log;
  // Six inputs give six log lines: a text, an array, null, a missing key, and two roots that are
  // no object. Port 7 is set beforehand, so a reader that cleared the address would be noticed.
  for (const char* json : {R"({"k": "10.0.0.1"})", R"({"k": [1]})", R"({"k": null})", R"({})",
                           R"([{"k": {}}])", R"("k")"}) {
    mt::TMTServerAddress kept;
    kept.set_port(7);
    FillSvrInfo(J(json), "k", &kept);
    EXPECT_EQ(7u, kept.port()) << json;
  }
  EXPECT_EQ(6u, log.Count("[SRVLOGIN] [FillSvrInfo]  parse key: (k) error !!"));
}

TEST(ApsJson, TheSeventeenServersOfTheServerInformation) {
  // Pointers to the getter and the presence check let one loop compare every server by its JSON
  // key.
  struct Field {
    const char* key;
    const mt::TMTServerAddress& (mt::TMTSrvInfoFromAps::*get)() const;
    bool (mt::TMTSrvInfoFromAps::*has)() const;
  };
  // The key and the message field do not always share a name: m_tNdsAddrInfo goes to nts and
  // m_tCvsAddrInfo to csv. A new row has to name both getters of the same field.
  const Field fields[] = {
      {"m_tNmsAddrInfo", &mt::TMTSrvInfoFromAps::nms, &mt::TMTSrvInfoFromAps::has_nms},
      {"m_tNdsAddrInfo", &mt::TMTSrvInfoFromAps::nts, &mt::TMTSrvInfoFromAps::has_nts},
      {"m_tSusAddrInfo", &mt::TMTSrvInfoFromAps::sus, &mt::TMTSrvInfoFromAps::has_sus},
      {"m_tPlatApiAddrInfo", &mt::TMTSrvInfoFromAps::plat_api, &mt::TMTSrvInfoFromAps::has_plat_api},
      {"m_tMeetingAddrInfo", &mt::TMTSrvInfoFromAps::meeting, &mt::TMTSrvInfoFromAps::has_meeting},
      {"m_tMicroBlogAddrInfo", &mt::TMTSrvInfoFromAps::microblog,
       &mt::TMTSrvInfoFromAps::has_microblog},
      {"m_tNtpAddrInfo", &mt::TMTSrvInfoFromAps::ntp, &mt::TMTSrvInfoFromAps::has_ntp},
      {"m_tVrsAddrInfo", &mt::TMTSrvInfoFromAps::vrs, &mt::TMTSrvInfoFromAps::has_vrs},
      {"m_tDcsAddrInfo", &mt::TMTSrvInfoFromAps::dcs, &mt::TMTSrvInfoFromAps::has_dcs},
      {"m_tXmppAddrInfo", &mt::TMTSrvInfoFromAps::xmpp, &mt::TMTSrvInfoFromAps::has_xmpp},
      {"m_tStdH323AddrInfo", &mt::TMTSrvInfoFromAps::stdh323, &mt::TMTSrvInfoFromAps::has_stdh323},
      {"m_tNonH323AddrInfo", &mt::TMTSrvInfoFromAps::nonh323, &mt::TMTSrvInfoFromAps::has_nonh323},
      {"m_tSipAddrInfo", &mt::TMTSrvInfoFromAps::sip, &mt::TMTSrvInfoFromAps::has_sip},
      {"m_tNsAddrInfo", &mt::TMTSrvInfoFromAps::ns, &mt::TMTSrvInfoFromAps::has_ns},
      {"m_tKisAddrInfo", &mt::TMTSrvInfoFromAps::kis, &mt::TMTSrvInfoFromAps::has_kis},
      {"m_tWebrtcAddrInfo", &mt::TMTSrvInfoFromAps::webrtc, &mt::TMTSrvInfoFromAps::has_webrtc},
      {"m_tCvsAddrInfo", &mt::TMTSrvInfoFromAps::csv, &mt::TMTSrvInfoFromAps::has_csv},
  };
  std::string json = "{";
  for (size_t i = 0; i < std::size(fields); i++) {
    // Every third server is missing.
    if (i % 3 == 2) continue;
    // Server i gets port 100 + i, so two swapped servers are told apart. Index 0 is never skipped,
    // which is why each later entry can start with a comma.
    json += std::string(i ? "," : "") + "\"" + fields[i].key + "\": {\"m_wPort\": " +
            std::to_string(100 + i) + "}";
  }
  // This key is not among the seventeen. The reader must pass over it, which the has_nu check
  // below confirms.
  json += R"(, "m_tNuAddrInfo": {"m_wPort": 1}})";
  mt::TMTSrvInfoFromAps srv;
  ParseSvrInfoFromAps(J(json), &srv);
  u32 i = 0;
  for (const Field& f : fields) {
    SCOPED_TRACE(f.key);
    // The field is present even for a server the JSON leaves out, such as index 2, whose port then
    // reads 0. Presence in this message therefore does not tell whether the access point sent the
    // server.
    EXPECT_TRUE((srv.*f.has)());
    EXPECT_EQ(i % 3 == 2 ? 0u : 100u + i, (srv.*f.get)().port());
    i++;
  }
  EXPECT_FALSE(srv.has_nu());
  EXPECT_EQ(0, srv.aps_list_size());
}

TEST(ApsJson, NoMemberOfAnyTypeThrows) {
  const char* values[] = {"null", "true", "0", "-1", "1.5", "1e300", "18446744073709551615",
                          "\"s\"", "\"10.0.0.1\"", "[]", "{}", "[1,{}]", "{\"a\":1}"};
  const char* keys[] = {"m_szIpAddr", "m_szNetDomainName", "m_wPort", "m_wTlsPort", "sino_tls_port",
                        "priority", "timeout", "ip", "domain", "port", "tlsport"};
  // Thirteen values under eleven keys give 143 combinations. JsonCpp accessors can throw when a
  // value does not convert, so a reader has to check the type before it asks for the value.
  for (const char* v : values) {
    for (const char* k : keys) {
      const std::string elem = std::string("{\"") + k + "\": " + v + "}";
      mt::TMTSrvInfoFromAps srv;
      // The arrays hold the object and then the bare value, so elements that are no objects are
      // covered as well. The size says 3 while the array has two elements, which also tries the
      // reader past the end.
      EXPECT_NO_THROW({
        ParseSvrInfoFromAps(J("{\"m_tSipAddrInfo\": " + elem + "}"), &srv);
        ReadApsBackupList(J("{\"m_dwCurSize\": 3, \"m_atArray\": [" + elem + ", " + v + "]}"), &srv);
        ReadQenApsList(J(std::string("[") + elem + ", " + v + "]"), &srv);
      }) << elem;
    }
    // Every container member of another type too.
    mt::TMTSrvInfoFromAps srv;
    // Here the value itself is the root, and then both the size and the array. A reader that looks
    // up a key without checking for an object first would fail on a root such as 0 or a text.
    const std::string sv = v;
    EXPECT_NO_THROW({
      ParseSvrInfoFromAps(J(sv), &srv);
      ReadApsBackupList(J(sv), &srv);
      ReadApsBackupList(J("{\"m_dwCurSize\": " + sv + ", \"m_atArray\": " + sv + "}"), &srv);
      ReadQenApsList(J(sv), &srv);
    }) << v;
  }
}

TEST(ApsJson, TextsThatAreNoJsonOrTooDeep) {
  Json::Value v;
  EXPECT_FALSE(MtSrvParseJson("", &v));
  EXPECT_FALSE(MtSrvParseJson("{\"a\": ", &v));
  // This text would be refused for its missing brackets alone. The next one is well formed with 40
  // levels, so it is the one that shows the depth limit, and the 20 levels after it show that
  // moderate nesting still passes.
  EXPECT_FALSE(MtSrvParseJson(std::string(10000, '['), &v));
  EXPECT_FALSE(MtSrvParseJson(std::string(40, '[') + std::string(40, ']'), &v));
  EXPECT_TRUE(MtSrvParseJson(std::string(20, '[') + std::string(20, ']'), &v));
}

// These tests go through the real data share. Each stores a known list with Sentinel, runs a
// reader and looks at what Stored returns, so a refused list is told apart from one stored empty.
class ApsListTest : public SrvBusTest {
 protected:
  void TearDown() override {
    // The platform kind is not a member of the fixture, so the value set by the kind-three test
    // would otherwise stay for the tests after it.
    MtSrvSetApsPlatform(mt::emOLD_PLATFORM);
    SrvBusTest::TearDown();
  }
  // A sentinel list, to see whether a reader replaced it.
  static void Sentinel() {
    mt::TMtAPSAddrFromSrv list;
    list.add_srv_list()->set_domain("sentinel");
    ASSERT_EQ(0, mtDscSetData("emMt_Rt_APS", &list));
  }
  static mt::TMtAPSAddrFromSrv Stored() {
    mt::TMtAPSAddrFromSrv list;
    EXPECT_EQ(0, mtDscGetData("emMt_Rt_APS", &list));
    return list;
  }
  static std::string Domains(const mt::TMtAPSAddrFromSrv& list) {
    // A comma follows each entry, so an empty list gives an empty text while one entry without a
    // domain gives a single comma.
    std::string s;
    for (const mt::TMtAPSSvrAddr& e : list.srv_list()) s += e.domain() + ",";
    return s;
  }
  static std::string Element(const char* domain, int priority, const char* ip = "10.9.9.1") {
    return std::string("{\"m_szIpAddr\": \"") + ip + "\", \"m_szNetDomainName\": \"" + domain +
           "\", \"m_wPort\": 60080, \"m_wTlsPort\": 60090, \"priority\": " +
           std::to_string(priority) + ", \"timeout\": 30}";
  }
};

TEST_F(ApsListTest, BackupListIsSortedNumberedAndStored) {
  Sentinel();
  mt::TMTSrvInfoFromAps srv;
  const std::string json = "{\"m_dwCurSize\": 3, \"m_atArray\": [" + Element("seven", 7) + "," +
                           Element("three", 3, "10.9.9.3") + "," + Element("five", 5) + "]}";
  // Priorities 7, 3 and 5 are sorted to 3, 5, 7 and then replaced by the positions 0, 1, 2. What
  // the server sent serves for sorting only and cannot be read back from the list.
  ASSERT_TRUE(ParseAPSAddrs(J(json), &srv));
  ASSERT_EQ(3, srv.aps_list_size());
  const char* order[] = {"three", "five", "seven"};
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(order[i]);
    const mt::TMTServerAddress& a = srv.aps_list(i);
    EXPECT_EQ(order[i], a.domain());
    EXPECT_EQ(static_cast<u32>(i), a.priority());
    EXPECT_TRUE(a.is_new_aps());
    EXPECT_TRUE(a.is_recover());
    EXPECT_TRUE(a.is_sort_fininsh());
    EXPECT_EQ(30u, a.timeout());
  }
  EXPECT_EQ(Ip("10.9.9.3"), srv.aps_list(0).ip());
  const mt::TMtAPSAddrFromSrv stored = Stored();
  EXPECT_EQ("three,five,seven,", Domains(stored));
  EXPECT_EQ(Ip("10.9.9.3"), stored.srv_list(0).aps_login_ip());
  EXPECT_EQ(1u, stored.srv_list(1).priority());
  // In this dialect the stored login port is the plain one, 60080, not the TLS port 60090. The
  // kind-three list further down stores the TLS port instead.
  EXPECT_EQ(60080u, stored.srv_list(0).aps_login_port());
}

TEST_F(ApsListTest, TheSizeCountsAsFarAsTheArrayGoes) {
  const std::string three =
      Element("seven", 7) + "," + Element("three", 3) + "," + Element("five", 5);
  struct Case {
    const char* size;  // the m_dwCurSize member as written
    bool stored;
    const char* domains;
  };
  // The smaller of the size and the array length counts, so 5 and even a number beyond 32 bits
  // give three entries. With 2, seven and three are taken and only then sorted. Zero, negative and
  // non-integer sizes refuse the list and keep the stored one.
  const Case cases[] = {
      {"5", true, "three,five,seven,"},
      {"1000000000000000", true, "three,five,seven,"},
      {"2", true, "three,seven,"},  // the first two before sorting
      {"0", false, "sentinel,"},
      {"-3", false, "sentinel,"},
      {"\"5\"", false, "sentinel,"},
      {"2.5", false, "sentinel,"},
      {"null", false, "sentinel,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Sentinel();
    mt::TMTSrvInfoFromAps srv;
    EXPECT_EQ(c.stored ? TRUE : FALSE,
              ParseAPSAddrs(J(std::string("{\"m_dwCurSize\": ") + c.size + ", \"m_atArray\": [" +
                              three + "]}"),
                            &srv));
    EXPECT_EQ(c.domains, Domains(Stored()));
  }
}

TEST_F(ApsListTest, ListsThatAreNoListOrHoldNoObjects) {
  LogLines log;
  struct Case {
    const char* json;
    bool stored;
    const char* domains;
  };
  // An element that is no object is skipped, but the list still counts: two such elements replace
  // the sentinel by an empty list. An object with members of the wrong type stays in with the
  // rest, so a and b are both kept in the last row.
  const Case cases[] = {
      {R"({"m_dwCurSize": 0, "m_atArray": []})", false, "sentinel,"},
      {R"({"m_dwCurSize": 2, "m_atArray": [1, "x"]})", true, ""},
      {R"({"m_dwCurSize": 2, "m_atArray": {}})", false, "sentinel,"},
      {R"({"m_dwCurSize": 2, "m_atArray": "x"})", false, "sentinel,"},
      {R"({"m_dwCurSize": 2})", false, "sentinel,"},
      {R"([{"m_dwCurSize": 2, "m_atArray": [{}]}])", false, "sentinel,"},
      {R"({"m_dwCurSize": 3, "m_atArray": [{"m_szNetDomainName": "a", "m_wPort": "x",
           "priority": {}}, [], {"m_szNetDomainName": "b", "priority": -4}]})",
       true, "a,b,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Sentinel();
    mt::TMTSrvInfoFromAps srv;
    EXPECT_EQ(c.stored ? TRUE : FALSE, ParseAPSAddrs(J(c.json), &srv));
    EXPECT_EQ(c.domains, Domains(Stored()));
  }
  // The four rows are the object, the text, the missing member and the root that is an array. The
  // empty array with size 0 gets past that check and is refused for its size.
  EXPECT_EQ(4u, log.Count("[ParseAPSAddrs] m_atArray is not array"));
  EXPECT_EQ(1u, log.Count("[ParseAPSAddrs] dwApsNum <= 0"));
}

TEST_F(ApsListTest, KindThreeArrayIsStoredWithTheTlsPort) {
  MtSrvSetApsPlatform(mt::emQEN_PLATFORM);
  LogLines log;
  Sentinel();
  mt::TMTSrvInfoFromAps srv;
  // The elements come with priorities 2 and 1, so b is sent first but stored second. Its port 443
  // and timeout 5 must move with it.
  ASSERT_TRUE(ParseAndStoreQenAPSAddrs(
      J(R"([{"ip": "10.9.8.2", "domain": "b", "port": 80, "tlsport": 443, "priority": 2,
             "timeout": 5},
            {"ip": "10.9.8.1", "domain": "a", "port": 81, "tlsport": 444, "priority": 1}])"),
      &srv));
  const mt::TMtAPSAddrFromSrv stored = Stored();
  EXPECT_EQ("a,b,", Domains(stored));
  EXPECT_EQ(Ip("10.9.8.1"), stored.srv_list(0).aps_login_ip());
  EXPECT_EQ(444u, stored.srv_list(0).aps_login_port());
  EXPECT_EQ(443u, stored.srv_list(1).aps_login_port());
  EXPECT_EQ(5u, stored.srv_list(1).timeout());
  EXPECT_TRUE(log.Has("[ParseAndStoreQenAPSAddrs]new list [0] aps_svr_ip[10.9.8.1]"));

  Sentinel();
  mt::TMTSrvInfoFromAps none;
  // An empty array and a root that is no array end the same way, with FALSE, the same log line and
  // the stored list untouched.
  EXPECT_FALSE(ParseAndStoreQenAPSAddrs(J("[]"), &none));
  EXPECT_FALSE(ParseAndStoreQenAPSAddrs(J("{}"), &none));
  EXPECT_EQ("sentinel,", Domains(Stored()));
  EXPECT_EQ(2u, log.Count("[ParseAndStoreQenAPSAddrs] dwJsonArrSize <= 0"));
}

}  // namespace
}  // namespace srvtest
