// The server and user information store against the real data-share store:
// the record of every server type written out by hand, the classes of a
// stored address, translations of literals, the user, privilege and
// satellite records and the conference kinds.
#include <functional>

#include "logstack/logstack.h"
#include "mtsrvsvrinfo.h"
#include "signin_test_util.h"

namespace srvtest {
namespace {

// Calls the store functions directly and reads the records back through their own message types,
// without starting the sign-in module.
class SvrInfoTest : public SrvBusTest {
 protected:
  void TearDown() override {
    // The platform kind is set by a plain function call and outlives a single test, so it is put
    // back here; otherwise the next test would pick its ports by the kind this one left.
    MtSrvSetApsPlatform(mt::emOLD_PLATFORM);
    SrvBusTest::TearDown();
  }
  // Fails the test with the key's name when nothing can be read, but goes on and returns a
  // message, since a function that returns a value cannot use the ASSERT macros.
  template <class T>
  static T Read(const char* key) {
    T msg;
    EXPECT_EQ(0, mtDscGetData(key, &msg)) << key;
    return msg;
  }
  template <class T>
  static void Store(const char* key, const T& msg) {
    // A failed assertion leaves this helper only; the test goes on and reports whatever follows
    // from the missing record.
    ASSERT_EQ(0, mtDscSetData(key, &msg)) << key;
  }
};

// What a record holds after a write, read through its own message type.
struct Seen {
  std::string domain;
  // Kept apart from the value, because an absent address and the address 0 are different contents
  // of a record.
  bool hasIp;
  u32 ip;
  u32 port;
  int64_t tls;  // -1: the record has no TLS port
};

// Works for each record type whose fields are called domain, ip and port. The RTC record names its
// fields differently and is therefore read by a lambda of its own in the table below.
template <class T>
Seen Plain(const char* key) {
  T m;
  EXPECT_EQ(0, mtDscGetData(key, &m)) << key;
  return Seen{m.domain(), m.has_ip(), m.ip(), m.port(), -1};
}
// Reads the record a second time for the TLS port, since Plain must also compile for types that
// have no such field.
template <class T>
Seen WithTls(const char* key) {
  Seen s = Plain<T>(key);
  T m;
  mtDscGetData(key, &m);
  s.tls = m.tls_port();
  return s;
}

TEST_F(SvrInfoTest, EveryServerTypeIsWrittenToItsRecord) {
  // As after a real sign-in: the stored login parameters carry no password,
  // the module hands its own copy in.
  mt::TMtApsLoginParam login;
  login.set_username("alice");
  Store("emMt_Cfg_ApsLoginParam", login);
  const std::string pwd = "aps-SECRET-3";
  mt::TMtSipSvrAddr sip0;
  // The SIP and CSU records are filled with other fields first, so that the checks after the loop
  // can show that writing an address leaves those fields in place.
  sip0.set_validate_name("kept");
  sip0.set_is_enable(true);
  Store("emMt_Cfg_SipSvr", sip0);
  mt::TMtCSUAddr csu0;
  csu0.set_is_enable(true);
  csu0.set_number("kept");
  Store("emMt_Cfg_CSU", csu0);

  // Tells which port of the given address ends up as the record's port: the plain one, the TLS
  // one, or, for kByKind, the TLS one on emQEN_PLATFORM and the plain one on emOLD_PLATFORM.
  enum From { kPort, kTls, kByKind };
  struct Row {
    u32 type;
    std::function<Seen()> read;
    From port;
    int tls;  // -1 none, 0 always zero, 1 the TLS port
  };
  // The two H.323 types share the CSU record, which works because each row is read back right
  // after its write. The access point is not among the rows, as its addresses are appended to a
  // list and have a test of their own.
  const Row rows[] = {
      {mt::emXNU, [] { return Plain<mt::TMtXMPPInfo>("emMt_Rt_XNU"); }, kPort, -1},
      {mt::emSUS, [] { return Plain<mt::TMtSUSAddr>("emMt_Cfg_SUS"); }, kTls, -1},
      {mt::emNMS, [] { return Plain<mt::TMtNMSAddr>("emMt_Cfg_NMS"); }, kPort, -1},
      {mt::emNTS, [] { return Plain<mt::TMtNTSAddr>("emMt_Cfg_NTS"); }, kPort, -1},
      {mt::emSIP, [] { return Plain<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr"); }, kPort, -1},
      {mt::emNonH323, [] { return Plain<mt::TMtCSUAddr>("emMt_Cfg_CSU"); }, kPort, -1},
      {mt::emStdH323, [] { return Plain<mt::TMtCSUAddr>("emMt_Cfg_CSU"); }, kPort, -1},
      {mt::emNTP, [] { return Plain<mt::TMtNTPAddr>("emMt_Cfg_NTP"); }, kPort, -1},
      {mt::emVOD, [] { return Plain<mt::TMtVODSvrCfg>("emMt_Cfg_VOD"); }, kPort, -1},
      {mt::emStMeeting, [] { return Plain<mt::TMtMeetingSvrAddr>("emMt_Rt_MeetingCtrl"); }, kByKind,
       -1},
      {mt::emStPlatform, [] { return Plain<mt::TMtPlatformApiAddr>("emMt_Rt_PlatformApi"); },
       kByKind, -1},
      {mt::emVRS, [] { return Plain<mt::TMtVRSSvrCfg>("emMt_Cfg_VRS"); }, kPort, -1},
      {mt::emDCS, [] { return Plain<mt::TMtDCSSvrAddr>("emMt_Cfg_DCS"); }, kPort, -1},
      {mt::emNS, [] { return WithTls<mt::TMtNSAddr>("emMt_Rt_NS"); }, kPort, 0},
      {mt::emKIS, [] { return WithTls<mt::TMtKISAddr>("emMt_Rt_KIS"); }, kPort, 1},
      {mt::emWebRtc,
       [] {
         mt::TMtRtcSvrAddr m;
         EXPECT_EQ(0, mtDscGetData("emMt_Cfg_RtcSvr", &m));
         return Seen{m.domain(), m.has_rtc_ip(), m.rtc_ip(), m.rtc_port(), -1};
       },
       kTls, -1},
      {mt::emCsv, [] { return WithTls<mt::TMtCsvAddr>("emMt_Rt_Csv"); }, kPort, 1},
  };
  // The second pass writes over the records of the first. The ports contain the kind, so a value
  // left over from the first pass would not match.
  for (u32 kind : {static_cast<u32>(mt::emOLD_PLATFORM), static_cast<u32>(mt::emQEN_PLATFORM)}) {
    MtSrvSetApsPlatform(kind);
    for (const Row& r : rows) {
      SCOPED_TRACE(std::to_string(r.type) + " on kind " + std::to_string(kind));
      mt::TMTServerAddress a;
      a.set_domain("d" + std::to_string(r.type) + ".example");
      a.set_ip(Ip("10.6.0.1") + (r.type << 24));
      a.set_port(1000 + r.type + kind);
      a.set_tls_port(2000 + r.type + kind);
      ASSERT_EQ(0u, SetServerAddress(r.type, a, &pwd));
      const Seen s = r.read();
      EXPECT_EQ(a.domain(), s.domain);
      EXPECT_TRUE(s.hasIp);
      EXPECT_EQ(a.ip(), s.ip);
      // For emStMeeting this is false on the old platform, where the port is 1000 + type + kind,
      // and true on emQEN_PLATFORM, where it is 2000 + type + kind.
      const bool tls = r.port == kTls || (r.port == kByKind && kind == mt::emQEN_PLATFORM);
      EXPECT_EQ(tls ? a.tls_port() : a.port(), s.port);
      // Records without a TLS field give -1 on both sides. The NS record has the field, but the
      // write leaves it at 0 although the address carries a TLS port.
      EXPECT_EQ(r.tls < 0 ? -1 : (r.tls == 0 ? 0 : static_cast<int64_t>(a.tls_port())), s.tls);
    }
  }
  // What the rows write besides the address.
  EXPECT_EQ("aps-SECRET-3", Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").password());
  EXPECT_EQ("kept", Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").validate_name());
  EXPECT_TRUE(Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").is_enable());
  EXPECT_EQ("kept", Read<mt::TMtCSUAddr>("emMt_Cfg_CSU").number());
  // The platform row also stores a port for REST. It is the plain one, even though on this kind,
  // the last of the loop, the record itself received the TLS port.
  EXPECT_EQ(1000u + mt::emStPlatform + mt::emQEN_PLATFORM,
            Read<mt::TU32>("emMt_Rt_RestHttpPort").value());
  // A written VRS address goes to the configured and the runtime record alike, with the same
  // content.
  EXPECT_EQ(Bytes(Read<mt::TMtVRSSvrCfg>("emMt_Cfg_VRS")),
            Bytes(Read<mt::TMtVRSSvrCfg>("emMt_Rt_VRS")));
  // A write without the password (a changed address) keeps the record's.
  mt::TMTServerAddress moved;
  moved.set_ip(Ip("10.6.0.99"));
  ASSERT_EQ(0u, SetServerAddress(mt::emSIP, moved));
  EXPECT_EQ(Ip("10.6.0.99"), Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").ip());
  EXPECT_EQ("aps-SECRET-3", Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").password());
  mt::TMTServerAddress a;
  // Type 18 lies just past the last valid type, and both writing and clearing refuse it with the
  // same code.
  EXPECT_EQ(140000004u, SetServerAddress(18, a));
  EXPECT_EQ(140000004u, ClearServerAddress(18));
}

TEST_F(SvrInfoTest, AccessPointsAreAppendedWithTheirOrderAndFlags) {
  // Each pass appends one entry, so the position in the list shows the kind it was written on:
  // index 0 for emCOMM_PLATFORM and index 1 for emBUSS_PLATFORM.
  for (u32 kind : {static_cast<u32>(mt::emCOMM_PLATFORM), static_cast<u32>(mt::emBUSS_PLATFORM)}) {
    MtSrvSetApsPlatform(kind);
    mt::TMTServerAddress a;
    a.set_domain("aps.example");
    a.set_ip(Ip("10.6.1.1"));
    a.set_port(60080);
    a.set_tls_port(60090);
    a.set_priority(4);
    a.set_timeout(30);
    a.set_is_new_aps(true);
    a.set_is_sort_fininsh(true);
    ASSERT_EQ(0u, SetServerAddress(mt::emAPS, a));
  }
  const mt::TMtAPSAddrFromSrv list = Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  ASSERT_EQ(2, list.srv_list_size());
  // The kind decides which port an access point gets: the first entry has the TLS port 60090 and
  // the second the plain port 60080.
  EXPECT_EQ(60090u, list.srv_list(0).aps_login_port());
  EXPECT_EQ(60080u, list.srv_list(1).aps_login_port());
  const mt::TMtAPSSvrAddr& e = list.srv_list(1);
  EXPECT_EQ("aps.example", e.domain());
  EXPECT_EQ(Ip("10.6.1.1"), e.aps_login_ip());
  EXPECT_EQ(4u, e.priority());
  EXPECT_EQ(30u, e.timeout());
  EXPECT_TRUE(e.is_new_aps());
  // This flag was not set in the given address, so it shows that the flags are taken over one by
  // one.
  EXPECT_FALSE(e.is_recover());
  EXPECT_TRUE(e.is_sort_fininsh());
  ASSERT_EQ(0u, ClearServerAddress(mt::emAPS));
  // The key stays readable after clearing; what it holds is a list without entries.
  EXPECT_EQ(0, Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list_size());
}

TEST_F(SvrInfoTest, AnAbsentAddressStaysAbsent) {
  // The old record has a domain, an address and a port, while the new one has a domain alone.
  // Nothing may be carried over: the old address would otherwise be used for the new name.
  mt::TMtNTSAddr old;
  old.set_domain("old.example");
  old.set_ip(Ip("10.6.2.1"));
  old.set_port(9);
  Store("emMt_Cfg_NTS", old);
  mt::TMTServerAddress named;
  named.set_domain("nts.example");
  ASSERT_EQ(0u, SetServerAddress(mt::emNTS, named));
  const mt::TMtNTSAddr now = Read<mt::TMtNTSAddr>("emMt_Cfg_NTS");
  EXPECT_EQ("nts.example", now.domain());
  EXPECT_FALSE(now.has_ip());
  EXPECT_EQ(0u, now.port());
  // ... so the named server is translated, not dialled.
  mt::TMTServerAddress out;
  // 140000003 stands for a name without an address. The domain is handed out with it, since the
  // caller needs it to ask for the translation.
  EXPECT_EQ(140000003u, GetServerAddress(mt::emNTS, &out));
  EXPECT_EQ("nts.example", out.domain());
}

TEST_F(SvrInfoTest, ClearingWritesAnEmptyRecordUnderTheKey) {
  mt::TMtCSUAddr csu;
  csu.set_is_enable(true);
  csu.set_ip(1);
  Store("emMt_Cfg_CSU", csu);
  mt::TMtVRSSvrCfg vrs;
  vrs.set_ip(2);
  Store("emMt_Cfg_VRS", vrs);
  Store("emMt_Rt_VRS", vrs);
  ASSERT_EQ(0u, ClearServerAddress(mt::emStdH323));
  ASSERT_EQ(0u, ClearServerAddress(mt::emVRS));
  // A size of 0 means that no field is left, so clearing also drops the enable flag that a normal
  // address write keeps.
  EXPECT_EQ(0u, Read<mt::TMtCSUAddr>("emMt_Cfg_CSU").ByteSizeLong());
  EXPECT_EQ(0u, Read<mt::TMtVRSSvrCfg>("emMt_Cfg_VRS").ByteSizeLong());
  // Clearing VRS empties the configured record alone, unlike writing, which fills both. The
  // runtime record still has the address stored above.
  EXPECT_EQ(2u, Read<mt::TMtVRSSvrCfg>("emMt_Rt_VRS").ip());
}

// Needs no fixture, because the function works on the address it is given and does not read the
// store.
TEST(SvrInfoClass, ClassesOfAStoredAddress) {
  struct Row {
    const char* domain;  // null: absent
    const char* ip;      // null: absent; "0": the address 0
    u32 cls;
    const char* out;  // the literal handed out
  };
  // 140000001 means the domain is a literal that has to be taken over, 140000002 that the stored
  // address can be used, 140000003 that the name needs translating and 140000004 that there is
  // nothing to go by. A literal wins over a different stored address, a stored address wins over a
  // name, and the address 0 counts as none.
  const Row rows[] = {
      {"10.0.0.1", "10.0.0.1", 140000002, nullptr},  // the literal is the stored address
      {"10.0.0.1", "10.0.0.2", 140000001, "10.0.0.1"},
      {"10.0.0.1", nullptr, 140000001, "10.0.0.1"},
      {"host.example", "10.0.0.2", 140000002, nullptr},
      {"host.example", nullptr, 140000003, nullptr},
      {nullptr, "10.0.0.2", 140000002, nullptr},
      {nullptr, nullptr, 140000004, nullptr},
      {"", nullptr, 140000004, nullptr},
      {nullptr, "0", 140000004, nullptr},
      {"host.example", "0", 140000003, nullptr},
      {"010.0.0.1", nullptr, 140000003, nullptr},         // a leading zero: no literal
      {"10.0.0.1 ", nullptr, 140000003, nullptr},         // trailing blank
      {"1234567890123456", nullptr, 140000003, nullptr},  // 16 characters are never one
      {"255.255.255.255", nullptr, 140000001, "255.255.255.255"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.domain ? r.domain : "<none>") + " / " + (r.ip ? r.ip : "<none>"));
    mt::TMTServerAddress a;
    if (r.domain != nullptr) a.set_domain(r.domain);
    // Here "0" sets the field to the value 0, while a null pointer leaves it unset, so both ways
    // of having no address are tried.
    if (r.ip != nullptr) a.set_ip(std::string(r.ip) == "0" ? 0 : Ip(r.ip));
    // A marker value that no row expects as a result. Where a row hands out no literal, the marker
    // must still be there, so the function writes the output for 140000001 alone.
    u32 out = 0xDEADu;
    EXPECT_EQ(r.cls, ClassifyServerAddress(a, &out));
    EXPECT_EQ(r.out != nullptr ? Ip(r.out) : 0xDEADu, out);
  }
}

TEST_F(SvrInfoTest, ALiteralDomainBecomesTheAddressOnceInNetworkOrder) {
  mt::TMtNTSAddr nts;
  nts.set_domain("10.7.0.1");
  Store("emMt_Cfg_NTS", nts);
  mt::TMTServerAddress out;
  // The first read finds a literal and no address, so it converts the literal and stores it back
  // in the record. The second read below then finds an address equal to the literal and answers
  // 140000002.
  EXPECT_EQ(140000001u, GetServerAddress(mt::emNTS, &out));
  EXPECT_EQ(Ip("10.7.0.1"), out.ip());
  EXPECT_EQ(Ip("10.7.0.1"), Read<mt::TMtNTSAddr>("emMt_Cfg_NTS").ip());
  EXPECT_EQ(140000002u, GetServerAddress(mt::emNTS, &out));
  // The first dotted part lies in the lowest-addressed byte.
  const u32 stored = Read<mt::TMtNTSAddr>("emMt_Cfg_NTS").ip();
  EXPECT_EQ(10u, reinterpret_cast<const u8*>(&stored)[0]);
  EXPECT_EQ("10.7.0.1", MtSrvIpToDotted(stored));

  // The access point is read from the current one.
  mt::TMtAPSSvrAddr cur;
  cur.set_domain("aps.example");
  cur.set_aps_login_ip(Ip("10.7.0.2"));
  // Reading an access point uses this single record and not the list under emMt_Rt_APS that
  // writing appends to.
  Store("emMt_Rt_CurAPS", cur);
  EXPECT_EQ(140000002u, GetServerAddress(mt::emAPS, &out));
  EXPECT_EQ("aps.example", out.domain());
  EXPECT_EQ(Ip("10.7.0.2"), out.ip());
  // Types without a readable record, whatever is stored for them.
  mt::TMtNMSAddr nms;
  // NMS gets a good address in its record, so the refusal below comes from the type and not from
  // missing data.
  nms.set_ip(Ip("10.7.0.3"));
  Store("emMt_Cfg_NMS", nms);
  for (u32 t : {static_cast<u32>(mt::emNMS), static_cast<u32>(mt::emNonH323),
                static_cast<u32>(mt::emStdH323), static_cast<u32>(mt::emStMeeting),
                static_cast<u32>(mt::emStPlatform), static_cast<u32>(mt::emNS),
                static_cast<u32>(mt::emKIS), static_cast<u32>(mt::emWebRtc),
                static_cast<u32>(mt::emCsv), 18u}) {
    EXPECT_EQ(140000004u, GetServerAddress(t, &out)) << t;
  }
}

TEST_F(SvrInfoTest, TranslatedAddressesGoToTheAddressField) {
  struct Row {
    u32 type;
    std::function<u32()> read;
  };
  // Each row names a type and reads the field its address must land in. The access point's goes to
  // the current record, in a field with a name of its own.
  const Row rows[] = {
      {mt::emAPS, [] { return Read<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").aps_login_ip(); }},
      {mt::emSIP, [] { return Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").ip(); }},
      {mt::emNonH323, [] { return Read<mt::TMtCSUAddr>("emMt_Cfg_CSU").ip(); }},
      {mt::emVRS, [] { return Read<mt::TMtVRSSvrCfg>("emMt_Cfg_VRS").ip(); }},
      {mt::emStPlatform, [] { return Read<mt::TMtPlatformApiAddr>("emMt_Rt_PlatformApi").ip(); }},
  };
  u32 ip = Ip("10.8.0.1");
  for (const Row& r : rows) {
    // Each row gets a new address, so a value left by the row before could not pass. On a
    // little-endian machine the last dotted part grows by one: the first row uses 10.8.0.2.
    ip += 1u << 24;
    EXPECT_EQ(0u, SetServerIp(r.type, ip)) << r.type;
    EXPECT_EQ(ip, r.read()) << r.type;
  }
  // Read without the helper, which would report a missing record as a failure. A translated
  // address goes to the configured VRS record alone, whereas SetServerAddress fills the runtime
  // one as well.
  mt::TMtVRSSvrCfg runtime;
  EXPECT_NE(0, mtDscGetData("emMt_Rt_VRS", &runtime)) << "only the configured record";
  // These four types can be written with SetServerAddress, yet a translated address is refused for
  // them just as for the out-of-range 18.
  for (u32 t : {static_cast<u32>(mt::emNS), static_cast<u32>(mt::emKIS),
                static_cast<u32>(mt::emWebRtc), static_cast<u32>(mt::emCsv), 18u}) {
    EXPECT_EQ(140000004u, SetServerIp(t, ip)) << t;
  }
}

TEST_F(SvrInfoTest, ServerAndUserInformationOfALogin) {
  // Debug output is switched on so that the search for secrets at the end has lines to look
  // through. With logging off it would pass without showing anything.
  lcprintfon();
  lcdbgon(MT_SRV_LOG_TAG);
  LogLines log;
  mt::TMtNTSAddr oldNts;
  oldNts.set_ip(Ip("10.9.0.9"));
  Store("emMt_Cfg_NTS", oldNts);
  mt::TMtTerminalName name;
  name.set_alias("old");
  Store("emMt_Cfg_TerminalName", name);
  for (bool stdStack : {false, true}) {
    SCOPED_TRACE(stdStack);
    // The flag chooses which of the two H.323 servers goes into the one CSU record: the standard
    // one when it is set, the other when it is not.
    mt::TBOOL32 flag;
    flag.set_value(stdStack);
    Store("emMt_Rt_IsH323StackStand", flag);
    mt::TMTSrvInfoFromAps srv;
    // Every server has a different last part in its address, so the record read back shows which
    // entry it was taken from. No NTS entry is given, so the old NTS address must go.
    srv.mutable_sip()->set_ip(Ip("10.9.0.1"));
    srv.mutable_stdh323()->set_ip(Ip("10.9.0.2"));
    srv.mutable_nonh323()->set_ip(Ip("10.9.0.3"));
    srv.mutable_nu()->set_ip(Ip("10.9.0.4"));
    srv.add_aps_list()->set_ip(Ip("10.9.0.5"));
    mt::TMTUserInfoFromAps user;
    user.set_e164("12345");
    user.set_email("u@example.net");
    // The XMPP password has to reach the stored user record, which is compared byte for byte
    // below, but must not appear in the log.
    user.set_xmpp_pwd("xmpp-SECRET-4");
    SaveServerAndUserInfoFromApsToDs(srv, user, "aps-SECRET-3");
    EXPECT_EQ(Ip(stdStack ? "10.9.0.2" : "10.9.0.3"), Read<mt::TMtCSUAddr>("emMt_Cfg_CSU").ip());
    EXPECT_EQ(Ip("10.9.0.1"), Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").ip());
    EXPECT_EQ("aps-SECRET-3", Read<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").password());
    // An absent server empties its record; "nu" and the list are not stored.
    EXPECT_FALSE(Read<mt::TMtNTSAddr>("emMt_Cfg_NTS").has_ip());
    mt::TMtAPSAddrFromSrv list;
    // Failure is the expected outcome here, so the key is read directly and not through Read,
    // which demands success.
    EXPECT_NE(0, mtDscGetData("emMt_Rt_APS", &list));
    EXPECT_EQ(Bytes(user), Bytes(Read<mt::TMTUserInfoFromAps>("emMt_Rt_UserInfoFromAps")));
    const mt::TMtTerminalName after = Read<mt::TMtTerminalName>("emMt_Cfg_TerminalName");
    EXPECT_EQ("12345", after.e164());
    // The alias was "old" before; the E.164 number replaces it as well as filling its own field.
    EXPECT_EQ("12345", after.alias());
  }
  // Proves that the function's lines were captured at all, which gives the search for secrets
  // below its meaning.
  EXPECT_TRUE(log.Has("[SaveServerAndUserInfoFromApsToDs] End"));
  for (const char* secret : {"aps-SECRET-3", "xmpp-SECRET-4"}) {
    EXPECT_FALSE(log.Has(secret)) << secret;
  }
  lcdbgoff(MT_SRV_LOG_TAG);
}

TEST_F(SvrInfoTest, PrivilegesFollowTheCurrentAccount) {
  u32 num = 0;
  const char* const* names = MtSrvPrevilegeNames(&num);
  ASSERT_EQ(22u, num);
  std::string all;
  // Every name ends with its separator, the last one too, because a name without a closing
  // semicolon is not counted.
  for (u32 i = 0; i < num; i++) all += std::string(names[i]) + ";";
  struct Row {
    std::string text;
    std::set<std::string> set;
    // True where the satellite record is written anew. That happens as soon as one complete name
    // was read, even an unknown one, and not when the text gives none.
    bool satWritten;
    bool sate;
    bool p2p;
  };
  // A name counts if a semicolon closes it, so "enableCall;enableDCS" grants the first right
  // alone. An empty name ends the reading: "enableCall;;enableVRS;" stops after enableCall.
  // Unknown names are passed over, including those that differ in case or by a blank, and a name
  // of 300 characters does not disturb the one after it.
  const Row rows[] = {
      {"enableCall;enableDCS;", {"enableCall", "enableDCS"}, true, false, false},
      {"enableCall;enableDCS", {"enableCall"}, true, false, false},
      {";enableCall;", {}, false, false, false},
      {"", {}, false, false, false},
      {"noSeparator", {}, false, false, false},
      {"enableCall;;enableVRS;", {"enableCall"}, true, false, false},
      {"enableSatellite;enableHD;", {"enableSatellite", "enableHD"}, true, true, false},
      {"enableSatelliteP2P;", {"enableSatelliteP2P"}, true, false, true},
      {"EnableCall;enableCall ;selfbuilt;emConfType;", {}, true, false, false},
      {std::string(300, 'x') + ";enableVRS;", {"enableVRS"}, true, false, false},
      {all, std::set<std::string>(names, names + num), true, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text.substr(0, 60));
    // An earlier account had every right.
    mt::TMTUserPrevilege before;
    // The rights are set and read by field name through reflection, so the test covers the whole
    // table without listing the fields. The same object serves for the record read back, since it
    // belongs to the message type and not to one message.
    const google::protobuf::Reflection* ref = before.GetReflection();
    for (u32 i = 0; i < num; i++) {
      ref->SetBool(&before, before.GetDescriptor()->FindFieldByName(names[i]), true);
    }
    // These three fields are not in the table of names and must keep their values when the rights
    // are replaced.
    before.set_selfbuilt(true);
    before.set_portmedia(true);
    before.set_emconftype(mt::emSupportMediaPortConf);
    Store("emMt_Rt_UserPrevilege", before);
    mt::TMTSatelliteFlag sentinel;
    // Both flags start as true to show whether the record was rewritten: a text such as
    // "enableCall;enableDCS;" must turn both to false, while an empty text must leave them true.
    sentinel.set_is_sate(true);
    sentinel.set_p2p_enable(true);
    Store("emMt_Rt_IsSatelliteMT", sentinel);

    SaveUserPrevilegeToDs(r.text);
    const mt::TMTUserPrevilege after = Read<mt::TMTUserPrevilege>("emMt_Rt_UserPrevilege");
    // Collects each right that is set, so one left from the earlier account shows up as an extra.
    // With an empty text the set must be empty: all rights are withdrawn even though no name was
    // read.
    std::set<std::string> set;
    for (u32 i = 0; i < num; i++) {
      if (ref->GetBool(after, after.GetDescriptor()->FindFieldByName(names[i]))) set.insert(names[i]);
    }
    EXPECT_EQ(r.set, set);
    EXPECT_TRUE(after.selfbuilt());
    EXPECT_TRUE(after.portmedia());
    EXPECT_EQ(mt::emSupportMediaPortConf, after.emconftype());
    const mt::TMTSatelliteFlag sat = Read<mt::TMTSatelliteFlag>("emMt_Rt_IsSatelliteMT");
    EXPECT_EQ(r.satWritten ? r.sate : true, sat.is_sate());
    EXPECT_EQ(r.satWritten ? r.p2p : true, sat.p2p_enable());
  }
  // Every name of the table is a truth field of the record.
  for (u32 i = 0; i < num; i++) {
    const google::protobuf::FieldDescriptor* f =
        mt::TMTUserPrevilege::descriptor()->FindFieldByName(names[i]);
    ASSERT_NE(nullptr, f) << names[i];
    EXPECT_EQ(google::protobuf::FieldDescriptor::CPPTYPE_BOOL, f->cpp_type());
  }
}

TEST(SvrInfoConfType, ConferenceKindsFromTheirText) {
  struct Row {
    std::string text;
    mt::EmPltSupportConfType type;
  };
  // The text is split at commas; "1" stands for port and "0" for media conferences, both together
  // for the combined kind, in either order. Other parts such as "2", "10" or " 1" are ignored.
  // Empty parts are skipped and do not end the reading as they do for the privileges.
  const Row rows[] = {
      {"0,1", mt::emSupportMediaPortConf},
      {"1,0", mt::emSupportMediaPortConf},
      {"1", mt::emSupportPortConf},
      {"0", mt::emSupportMediaConf},
      {"10", mt::emPltConfTypeInvalid},
      {"", mt::emPltConfTypeInvalid},
      {" 1", mt::emPltConfTypeInvalid},
      {"2,0", mt::emSupportMediaConf},
      {",,1,", mt::emSupportPortConf},
      {"0,0,0,0,0,0,0,1", mt::emSupportMediaPortConf},   // 15 characters
      {"0,0,0,0,0,0,0,0,1", mt::emSupportMediaConf},     // the "1" is the 17th
      {std::string(5000, ','), mt::emPltConfTypeInvalid},
  };
  for (const Row& r : rows) {
    mt::TMTUserPrevilege p;
    // Set beforehand to show that the function changes the conference kind and leaves the rest of
    // the record alone.
    p.set_selfbuilt(true);
    SplitSupportConfType(r.text, &p);
    // The text is cut to 20 characters in the failure message, as one row consists of 5000 commas.
    EXPECT_EQ(r.type, p.emconftype()) << r.text.substr(0, 20);
    EXPECT_TRUE(p.selfbuilt());
  }
}

}  // namespace
}  // namespace srvtest
