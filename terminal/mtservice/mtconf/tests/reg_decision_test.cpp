// The registration object's GK, SIP and RTC decisions over seeded store
// keys: what reaches a recording fake of the protocol adapter.
#include "mtutils/mtaddr.h"
#include "reg_test_util.h"

namespace regtest {
namespace {

// Builds the GK server record that the cases store under emMt_Cfg_CSU or, for the manual server,
// emMt_Cfg_GK. Every field is set, so an omitted argument is stored as an empty string. An empty
// password has a meaning of its own: the registration then carries neither username nor password.
mt::TMtCSUAddr Gk(bool enable, const char* ip, u32 port, const char* pwd = "", const char* number = "",
                  const char* domain = "") {
  mt::TMtCSUAddr g;
  g.set_is_enable(enable);
  // Expected addresses go through the same Ip() conversion, so comparisons never depend on how the
  // number is laid out.
  g.set_ip(RegTest::Ip(ip));
  g.set_port(port);
  g.set_password(pwd);
  g.set_number(number);
  g.set_domain(domain);
  return g;
}

// Builds the SIP server record. A port or expiry of 0 stands for not configured: the cases expect
// 5060 and 20 in the request. The domain is fixed here and must match the one the first SIP case
// checks.
mt::TMtSipSvrAddr Sip(bool enable, const char* ip, u32 port, u32 expire, const char* pwd = "",
                      const char* validate = "", const char* auth = "") {
  mt::TMtSipSvrAddr s;
  s.set_is_enable(enable);
  s.set_ip(RegTest::Ip(ip));
  s.set_port(port);
  s.set_expire(expire);
  s.set_password(pwd);
  s.set_validate_name(validate);
  s.set_auth_name(auth);
  s.set_domain("sip.example");
  return s;
}

mt::TMtRtcSvrAddr Rtc(bool enable, const char* ip, u32 port, u32 ttl, const char* pwd = "",
                      const char* number = "") {
  mt::TMtRtcSvrAddr r;
  r.set_is_enable(enable);
  r.set_rtc_ip(RegTest::Ip(ip));
  r.set_rtc_port(port);
  r.set_timetolive(ttl);
  r.set_password(pwd);
  r.set_number(number);
  return r;
}

// Replaces the whole terminal name record, so a case that changes only the alias has to repeat the
// number. An empty number or alias adds no entry to the alias list of the request.
void Name(const char* e164, const char* alias) {
  mt::TMtTerminalName n;
  n.set_e164(e164);
  n.set_alias(alias);
  RegTest::Write("emMt_Cfg_TerminalName", n);
}

// Turns platform sign-in on by writing the three keys that the decision combines. With regmode 2
// the username is stid; with 1 it is the terminal's E.164 number. The password comes from the
// login record, whose username no check expects to see in a request.
void Platform(u32 regmode, const char* stid, const char* pwd) {
  RegTest::WriteBool("emMt_Cfg_LoginPlatformSrv", true);
  mt::TMTUserInfoFromAps u;
  u.set_regmode(regmode);
  u.set_stid(stid);
  RegTest::Write("emMt_Rt_UserInfoFromAps", u);
  mt::TMtApsLoginParam p;
  p.set_username("alice");
  p.set_password(pwd);
  RegTest::Write("emMt_Cfg_ApsLoginParam", p);
}

// False lets the configured GK port through, as with 1800 in the first case. True, or never
// writing the key, makes the request use 1719 whatever the record says.
void Stack(bool standard) { RegTest::WriteBool("emMt_Rt_IsH323StackStand", standard); }

void NetIp(const char* ip) {
  mt::TNetUsedInfo n;
  n.set_ip(RegTest::Ip(ip));
  RegTest::Write("emMt_Rt_NetUsedInfo", n);
}

// Flattens the alias list into type and text pairs in the order sent, so one comparison covers
// content, count and order. Cases that look at a single entry use at(), which throws on a short
// list and so fails the test instead of reading past the end.
std::vector<std::pair<int, std::string>> Aliases(const mt::TMtRegistReq& r) {
  std::vector<std::pair<int, std::string>> out;
  for (const mt::TMtAlias& a : r.alias().alias()) out.push_back({a.type(), a.alias()});
  return out;
}

// One row of the decision table: seed the store, decide, optionally report success, optionally
// change the store and decide again, then compare what was sent. The kind is also the number after
// the colon in the expected strings, so "unreg:2" is a SIP unregistration.
struct DecisionCase {
  const char* name;
  u32 kind;                      // 1 GK, 2 SIP, 5 RTC
  std::function<void()> seed;    // keys before the first decision
  bool registered;               // a registered result after the first decision
  // An empty lambda is not null: GkUnchangedWhileRegisteredSendsNothing uses one to get a second
  // decision over untouched keys.
  std::function<void()> change;  // keys before the second decision; null: only one decision
  // Compared as a whole and in order; an empty list states that nothing may be sent. When there is
  // a change, the first decision's traffic has been cleared and does not belong here.
  std::vector<std::string> expect;  // what the (last) decision sent
  // May be null, and is skipped when nothing was sent. After an unregister and register pair the
  // last request is the registration, so the new values are checked there.
  std::function<void(const AdapterReq&)> check;  // the last request sent
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure
// messages; without it the struct would be dumped as raw bytes.
void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }

// The rows hold captureless lambdas, so building this table at program start touches no store key.
// Each row becomes its own test, which seeds every key it relies on after the service has started.
const DecisionCase kCases[] = {
    // ---- GK ----
    {"GkFirstRegistrationCarriesAliasesAddressesAndPassword", 1,
     [] {
       Name("5550100", "room-a");
       NetIp("10.0.0.5");
       RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1800, "gkpw", "", "gk.example"));
       // Needed for port 1800 to survive: with this key unwritten the request would carry 1719.
       Stack(false);
       mt::TU16 port;
       port.set_value(1720);
       RegTest::Write("emMt_Rt_H323CallingPort", port);
     },
     false, nullptr, {"reg:1"},
     [](const AdapterReq& r) {
       // The expected value when no conference is held; the multipoint control case expects
       // "mtmc*1*0" instead.
       EXPECT_EQ("mtpa*0*0", r.userData);
       // The alias comes before the number. Later cases rely on this order when they read the
       // number at index 1.
       EXPECT_EQ((std::vector<std::pair<int, std::string>>{{mt::emAlias, "room-a"}, {mt::emE164, "5550100"}}),
                 Aliases(r.req));
       EXPECT_EQ(RegTest::Ip("10.0.0.5"), r.req.local_addr().ip());
       EXPECT_EQ(1720u, r.req.local_addr().port());
       EXPECT_EQ(RegTest::Ip("10.1.1.1"), r.req.gk_addr().ip());
       EXPECT_EQ(1800u, r.req.gk_addr().port());
       // Gk() sets no lifetime, so the 20 seconds' worth of value comes from the registration
       // object and not from the stored record.
       EXPECT_EQ(20u, r.req.time_live());
       EXPECT_EQ(mt::emE164, r.req.username().type());
       EXPECT_EQ("5550100", r.req.username().alias());
       EXPECT_EQ("gkpw", r.req.password());
       EXPECT_EQ("gk.example", r.req.domain());
       EXPECT_FALSE(r.req.has_productid());
     }},
    {"GkNameOnlyChangeRegistersAgainWithoutUnregistering", 1,
     [] {
       Name("5550100", "room-a");
       RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719, "gkpw"));
     },
     true, [] { Name("5550100", "room-b"); }, {"reg:1"},
     [](const AdapterReq& r) { EXPECT_EQ("room-b", Aliases(r.req).at(0).second); }},
    {"GkPasswordChangeUnregistersThenRegisters", 1,
     [] {
       // Same name, address and port in both decisions, so the password is the sole difference.
       // Unlike a new alias, it makes the object drop the old registration first.
       Name("5550100", "room-a");
       RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719, "gkpw"));
     },
     true, [] { RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719, "newpw")); }, {"unreg:1", "reg:1"},
     [](const AdapterReq& r) { EXPECT_EQ("newpw", r.req.password()); }},
    {"GkDomainChangeUnregistersThenRegisters", 1,
     [] { RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719, "", "", "a.example")); }, true,
     [] { RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719, "", "", "b.example")); },
     {"unreg:1", "reg:1"}, nullptr},
    {"GkAddressChangeUnregistersThenRegisters", 1,
     [] { RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719)); }, true,
     [] { RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.2", 1719)); }, {"unreg:1", "reg:1"}, nullptr},
    {"GkAliasTypeOnlyChangeIsLeftAlone", 1,
     [] {
       // The number and stid are equal on purpose. Regmode 2 gives the username 5550001 typed as
       // an alias, regmode 1 gives 5550001 typed as E.164: the text stays the same, only the type
       // moves, and that alone must not cause a new registration.
       Name("5550001", "");
       Platform(2, "5550001", "platpw");
       RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719));
     },
     true, [] { Platform(1, "5550001", "platpw"); }, {}, nullptr},
    {"GkUnchangedWhileRegisteredSendsNothing", 1,
     [] { RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719, "pw")); }, true, [] {}, {}, nullptr},
    {"GkDisabledUnregistersOnly", 1, [] { RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719)); }, true,
     [] { RegTest::Write("emMt_Cfg_CSU", Gk(false, "10.1.1.1", 1719)); }, {"unreg:1"}, nullptr},
    {"GkMissingKeyReadsAsDisabled", 1, [] {}, false, nullptr, {"unreg:1"}, nullptr},
    {"GkNumberReplacesTheE164", 1,
     [] {
       // With no alias the list has one entry, so the check can show that 7770001 took the place
       // of 5550100 and did not join it.
       Name("5550100", "");
       RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719, "pw", "7770001"));
     },
     false, nullptr, {"reg:1"},
     [](const AdapterReq& r) {
       EXPECT_EQ((std::vector<std::pair<int, std::string>>{{mt::emE164, "7770001"}}), Aliases(r.req));
       EXPECT_EQ("7770001", r.req.username().alias());
     }},
    {"GkWithoutPasswordSendsNoCredentials", 1,
     [] {
       Name("5550100", "");
       RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719));
     },
     false, nullptr, {"reg:1"},
     [](const AdapterReq& r) {
       EXPECT_FALSE(r.req.has_username());
       EXPECT_FALSE(r.req.has_password());
     }},
    {"GkPlatformRegmodeTwoTakesTheObjectIdAndThePlatformPassword", 1,
     [] {
       Name("5550100", "room-a");
       Platform(2, "stid-42", "platpw");
       // Both a GK password and a server number are given so that the check can tell them apart
       // from the platform's: platpw must win over gkpw, and 7770001 must not appear.
       RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719, "gkpw", "7770001"));
     },
     false, nullptr, {"reg:1"},
     [](const AdapterReq& r) {
       EXPECT_EQ(mt::emAlias, r.req.username().type());
       EXPECT_EQ("stid-42", r.req.username().alias());
       EXPECT_EQ("platpw", r.req.password());
       // With platform sign-in the server's number does not replace the name.
       EXPECT_EQ("5550100", Aliases(r.req).at(1).second);
     }},
    {"GkPlatformOtherRegmodeTakesTheE164", 1,
     [] {
       Name("5550100", "room-a");
       Platform(1, "stid-42", "platpw");
       RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719));
     },
     false, nullptr, {"reg:1"},
     [](const AdapterReq& r) {
       EXPECT_EQ(mt::emE164, r.req.username().type());
       EXPECT_EQ("5550100", r.req.username().alias());
     }},
    {"GkStandardStackUsesPort1719", 1,
     [] {
       Stack(true);
       // Port 2000 is stored so that an expected 1719 can only come from the override.
       RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 2000));
     },
     false, nullptr, {"reg:1"}, [](const AdapterReq& r) { EXPECT_EQ(1719u, r.req.gk_addr().port()); }},
    {"GkUnreadableStackKeyUsesPort1719", 1, [] { RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 2000)); },
     false, nullptr, {"reg:1"}, [](const AdapterReq& r) { EXPECT_EQ(1719u, r.req.gk_addr().port()); }},
    {"GkStaticNatReplacesTheLocalAddress", 1,
     [] {
       // The interface address is seeded as well, to show that the NAT address takes precedence
       // over a known local one.
       NetIp("10.0.0.5");
       mt::TMTNat nat;
       nat.set_enable(true);
       nat.set_ip(RegTest::Ip("203.0.113.9"));
       RegTest::Write("emMt_Cfg_NAT", nat);
       RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719));
     },
     false, nullptr, {"reg:1"},
     [](const AdapterReq& r) { EXPECT_EQ(RegTest::Ip("203.0.113.9"), r.req.local_addr().ip()); }},
    {"GkGoesToTheMultipointControlWhileItHoldsAConference", 1,
     [] {
       mt::TInnerMCRunInfo mc;
       mc.set_mc_is_inconf(true);
       RegTest::Write("emMt_Rt_MCInfo", mc);
       RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719));
     },
     false, nullptr, {"reg:1"}, [](const AdapterReq& r) { EXPECT_EQ("mtmc*1*0", r.userData); }},
    {"GkProxyNumberReplacesTheNameAndRegistersWithoutUnregistering", 1,
     [] {
       Name("5550100", "room-a");
       mt::TMtH323PxyCfg p;
       p.set_is_enable(true);
       RegTest::Write("emMt_Cfg_H323Pxy", p);
       RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719, "pw", "8880001"));
     },
     true, [] { RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.9", 1719, "other", "8880002")); }, {"reg:1"},
     [](const AdapterReq& r) {
       EXPECT_EQ("8880002", Aliases(r.req).at(1).second);
       // The proxy keeps the alias and password of the last plain decision (none).
       EXPECT_FALSE(r.req.has_password());
     }},
    {"GkProxyUnchangedNameWhileRegisteredSendsNothing", 1,
     [] {
       mt::TMtH323PxyCfg p;
       p.set_is_enable(true);
       RegTest::Write("emMt_Cfg_H323Pxy", p);
       // Counterpart of the row above: the address and password will change but the number stays
       // 8880001, so the second decision has nothing to send.
       RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719, "pw", "8880001"));
     },
     true, [] { RegTest::Write("emMt_Cfg_CSU", Gk(true, "10.1.1.9", 1719, "other", "8880001")); }, {}, nullptr},
    // ---- SIP ----
    {"SipPortAndExpiryZeroGive5060And20", 2,
     [] {
       Name("5550100", "room-a");
       NetIp("10.0.0.5");
       RegTest::Write("emMt_Cfg_SipSvr", Sip(true, "10.2.2.2", 0, 0, "sippw"));
     },
     false, nullptr, {"reg:2"},
     [](const AdapterReq& r) {
       EXPECT_EQ(5060u, r.req.sip_reg_addr().port());
       EXPECT_EQ(RegTest::Ip("10.2.2.2"), r.req.sip_reg_addr().ip());
       EXPECT_EQ(20u, r.req.time_live());
       // No key for a local SIP port is seeded, so this 5060 is the object's own value, separate
       // from the server port checked above.
       EXPECT_EQ(5060u, r.req.local_addr().port());
       EXPECT_EQ(RegTest::Ip("10.0.0.5"), r.req.local_addr().ip());
       // One alias, the E.164 number.
       EXPECT_EQ((std::vector<std::pair<int, std::string>>{{mt::emE164, "5550100"}}), Aliases(r.req));
       EXPECT_EQ("5550100", r.req.username().alias());
       // SIP leaves the username's type unset, where the GK requests fill it in.
       EXPECT_FALSE(r.req.username().has_type());
       EXPECT_EQ("sippw", r.req.password());
       EXPECT_EQ("sip.example", r.req.sip_domain());
     }},
    {"SipConfiguredPortAndExpiryAreKept", 2, [] { RegTest::Write("emMt_Cfg_SipSvr", Sip(true, "10.2.2.2", 5070, 300)); },
     false, nullptr, {"reg:2"},
     [](const AdapterReq& r) {
       EXPECT_EQ(5070u, r.req.sip_reg_addr().port());
       EXPECT_EQ(300u, r.req.time_live());
     }},
    {"SipWithoutE164TakesTheAlias", 2,
     [] {
       Name("", "room-a");
       RegTest::Write("emMt_Cfg_SipSvr", Sip(true, "10.2.2.2", 0, 0));
     },
     false, nullptr, {"reg:2"},
     [](const AdapterReq& r) {
       EXPECT_EQ((std::vector<std::pair<int, std::string>>{{mt::emAlias, "room-a"}}), Aliases(r.req));
     }},
    {"SipAuthNameWinsAndTheValidateNameBecomesTheNumber", 2,
     [] {
       Name("5550100", "");
       // The validate name 6660001 replaces 5550100 in the alias list, while the auth name goes
       // into the username; the two end up in different parts of the request.
       RegTest::Write("emMt_Cfg_SipSvr", Sip(true, "10.2.2.2", 0, 0, "pw", "6660001", "authuser"));
     },
     false, nullptr, {"reg:2"},
     [](const AdapterReq& r) {
       EXPECT_EQ("authuser", r.req.username().alias());
       EXPECT_EQ("6660001", Aliases(r.req).at(0).second);
     }},
    {"SipPlatformRegmodeTwoTakesTheObjectId", 2,
     [] {
       Name("5550100", "");
       Platform(2, "stid-42", "platpw");
       // The auth name and the server's own password are present to show that platform sign-in
       // with regmode 2 overrides both.
       RegTest::Write("emMt_Cfg_SipSvr", Sip(true, "10.2.2.2", 0, 0, "sippw", "", "authuser"));
     },
     false, nullptr, {"reg:2"},
     [](const AdapterReq& r) {
       EXPECT_EQ("stid-42", r.req.username().alias());
       EXPECT_EQ("platpw", r.req.password());
     }},
    {"SipExpiryChangeRegistersAgainWithoutUnregistering", 2,
     [] { RegTest::Write("emMt_Cfg_SipSvr", Sip(true, "10.2.2.2", 0, 60)); }, true,
     [] { RegTest::Write("emMt_Cfg_SipSvr", Sip(true, "10.2.2.2", 0, 120)); }, {"reg:2"}, nullptr},
    {"SipPortChangeUnregistersThenRegisters", 2,
     [] { RegTest::Write("emMt_Cfg_SipSvr", Sip(true, "10.2.2.2", 5060, 60)); }, true,
     [] { RegTest::Write("emMt_Cfg_SipSvr", Sip(true, "10.2.2.2", 5070, 60)); }, {"unreg:2", "reg:2"}, nullptr},
    {"SipDisabledUnregisters", 2, [] { RegTest::Write("emMt_Cfg_SipSvr", Sip(true, "10.2.2.2", 0, 0)); }, true,
     [] { RegTest::Write("emMt_Cfg_SipSvr", Sip(false, "10.2.2.2", 0, 0)); }, {"unreg:2"}, nullptr},
    // ---- RTC ----
    {"RtcTimeToLiveZeroGives30AndPort7961", 5,
     [] {
       Name("5550100", "room-a");
       NetIp("10.0.0.5");
       RegTest::Write("emMt_Cfg_RtcSvr", Rtc(true, "10.3.3.3", 0, 0, "rtcpw"));
     },
     false, nullptr, {"reg:5"},
     [](const AdapterReq& r) {
       EXPECT_EQ(30u, r.req.time_live());
       EXPECT_EQ(7961u, r.req.rtc_addr().port());
       EXPECT_EQ(RegTest::Ip("10.3.3.3"), r.req.rtc_addr().ip());
       // The local RTC port is not seeded by any key here; 10008 comes from the object.
       EXPECT_EQ(10008u, r.req.local_addr().port());
       EXPECT_EQ(RegTest::Ip("10.0.0.5"), r.req.local_addr().ip());
       EXPECT_EQ((std::vector<std::pair<int, std::string>>{{mt::emAlias, "room-a"}, {mt::emE164, "5550100"}}),
                 Aliases(r.req));
       EXPECT_EQ("rtcpw", r.req.password());
       // Through the adapter's hop like the other kinds.
       EXPECT_EQ("mtpa*0*0", r.userData);
     }},
    {"RtcConfiguredPortAndTimeToLiveAreUsed", 5,
     [] { RegTest::Write("emMt_Cfg_RtcSvr", Rtc(true, "10.3.3.3", 7000, 90)); }, false, nullptr, {"reg:5"},
     [](const AdapterReq& r) {
       EXPECT_EQ(7000u, r.req.rtc_addr().port());
       EXPECT_EQ(90u, r.req.time_live());
     }},
    {"RtcWithoutAddressLeavesItOut", 5, [] { RegTest::Write("emMt_Cfg_RtcSvr", Rtc(true, "0.0.0.0", 0, 0)); }, false,
     nullptr, {"reg:5"}, [](const AdapterReq& r) { EXPECT_FALSE(r.req.rtc_addr().has_ip()); }},
    {"RtcPasswordChangeUnregistersThenRegisters", 5,
     [] { RegTest::Write("emMt_Cfg_RtcSvr", Rtc(true, "10.3.3.3", 0, 0, "a")); }, true,
     [] { RegTest::Write("emMt_Cfg_RtcSvr", Rtc(true, "10.3.3.3", 0, 0, "b")); }, {"unreg:5", "reg:5"}, nullptr},
    {"RtcNumberChangeRegistersAgain", 5,
     [] { RegTest::Write("emMt_Cfg_RtcSvr", Rtc(true, "10.3.3.3", 0, 0, "", "9990001")); }, true,
     [] {
       // The server record is written back unchanged below, so the new registration is caused by
       // the terminal name alone. As with GK, a name change sends no unregistration.
       Name("", "room-z");
       RegTest::Write("emMt_Cfg_RtcSvr", Rtc(true, "10.3.3.3", 0, 0, "", "9990001"));
     },
     {"reg:5"}, nullptr},
};

// Joins the service fixture with the table above; each instance runs one row.
class DecisionTest : public RegTest, public ::testing::WithParamInterface<DecisionCase> {
 protected:
  // Calls the handler that belongs to the kind and settles before returning, so the caller can
  // read the adapter or the store straight away. Any other kind runs no handler. The argument 0
  // leaves out the request to pass on the next result; a later test covers 1.
  void Decide(u32 kind) {
    Reg([kind](CMtReg* r) {
      if (kind == 1) r->OnGkParamChange(0);
      if (kind == 2) r->OnSipRegParamChanged(0);
      if (kind == 5) r->OnRtcRegParamChange(0);
    });
    Settle();
  }
};

TEST_P(DecisionTest, SendsWhatTheChangeCallsFor) {
  const DecisionCase& c = GetParam();
  Start();
  c.seed();
  Decide(c.kind);
  // The result has to arrive before the second decision, because what a change leads to is tested
  // against an existing registration.
  if (c.registered) {
    RegResult(c.kind, true);
    // Confirms that the success was recorded in the store before the case goes on. The key names
    // are literal store keys and must keep this spelling.
    const char* key = c.kind == 1 ? "emMt_Rt_IsGkRigisted" : c.kind == 2 ? "emMt_Rt_IsSipRigisted" : "emMt_Rt_IsRtcRigisted";
    EXPECT_TRUE(ReadBool(key));
  }
  if (c.change) {
    // Drops the first decision's requests; otherwise its "reg" would lead the list compared below.
    adapter_->Clear();
    c.change();
    Decide(c.kind);
  }
  EXPECT_EQ(c.expect, Shorts());
  const std::vector<AdapterReq> reqs = Requests();
  // A failed EXPECT above does not stop the test, so the empty list is guarded here before back()
  // is called.
  if (c.check && !reqs.empty()) c.check(reqs.back());
}

// Row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Reg, DecisionTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DecisionCase>& i) { return std::string(i.param.name); });

// ---- Around the decisions ---------------------------------------------------------------

TEST_F(RegTest, RegisteringClearsTheRunTimeFlagAndAResultSetsIt) {
  Start();
  // Plants a stale true, so that the false read after the decision proves that starting a
  // registration cleared the flag.
  WriteBool("emMt_Rt_IsGkRigisted", true);
  Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719));
  Reg([](CMtReg* r) { r->OnGkParamChange(0); });
  Settle();
  EXPECT_FALSE(ReadBool("emMt_Rt_IsGkRigisted"));
  RegResult(1, true);
  EXPECT_TRUE(ReadBool("emMt_Rt_IsGkRigisted"));
  Reg([](CMtReg* r) { EXPECT_TRUE(r->IsGkRegistered()); });
  // Unregistering directly clears the flag too, with no key changed and no result reported.
  Reg([](CMtReg* r) { r->UnRegGK(); });
  Settle();
  EXPECT_FALSE(ReadBool("emMt_Rt_IsGkRigisted"));
}

TEST_F(RegTest, ADecisionWithTheFlagMakesTheNextResultReachTheApiEvenWithoutChange) {
  Start();
  Write("emMt_Cfg_SipSvr", Sip(true, "10.2.2.2", 0, 0));
  Reg([](CMtReg* r) { r->OnSipRegParamChanged(0); });
  RegResult(2, true);  // the first result passes anyway
  RegResult(2, true);  // a repeated one does not
  EXPECT_EQ(1u, RegNtfs().size());
  // The flag still has an effect without traffic: it arms the next result. The same success as
  // before is then reported a second time, giving two identical entries.
  Reg([](CMtReg* r) { r->OnSipRegParamChanged(1); });  // nothing changed: nothing sent
  Settle();
  RegResult(2, true);
  EXPECT_EQ((std::vector<std::string>{"2,1,-", "2,1,-"}), RegNtfs());
}

TEST_F(RegTest, ThePeerOperationsReachTheObjectAndGoWithIt) {
  Start();
  // Taken after Start(), when the object has installed its entries. It is a copy, captured by
  // value in the lambdas below, and does not follow later changes to the table.
  const TMtSrvPeerOps ops = MtSrvGetPeerOps();
  // ASSERT and not EXPECT, since these pointers are called further down and a null one would crash
  // the test run.
  ASSERT_NE(nullptr, ops.pfOnGkParamChange);
  ASSERT_NE(nullptr, ops.pfOnSipRegParamChanged);
  ASSERT_NE(nullptr, ops.pfOnRtcRegParamChange);
  ASSERT_NE(nullptr, ops.pfRestartRegistrations);
  Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719));
  Write("emMt_Cfg_SipSvr", Sip(true, "10.2.2.2", 0, 0));
  Write("emMt_Cfg_RtcSvr", Rtc(true, "10.3.3.3", 0, 0));
  OnService([ops] {
    ops.pfOnGkParamChange(1);
    ops.pfOnSipRegParamChanged(1);
    ops.pfOnRtcRegParamChange(1);
  });
  Settle();
  EXPECT_EQ((std::vector<std::string>{"reg:1", "reg:2", "reg:5"}), Shorts());
  // A new network: both unregistered, then registered again.
  adapter_->Clear();
  OnService([ops] { ops.pfRestartRegistrations(); });
  Settle();
  // Both unregistrations come before either registration. RTC was registered above as well but
  // takes no part in a restart.
  EXPECT_EQ((std::vector<std::string>{"unreg:1", "unreg:2", "reg:1", "reg:2"}), Shorts());
  // Stopping must take the entries out again, or a peer could call into an object that is gone.
  ASSERT_TRUE(MtServiceStop());
  const TMtSrvPeerOps after = MtSrvGetPeerOps();
  EXPECT_EQ(nullptr, after.pfOnGkParamChange);
  EXPECT_EQ(nullptr, after.pfRestartRegistrations);
}

// Global because the entry is a plain function pointer: a lambda converts to one only without
// captures, so it cannot carry its own counter.
std::atomic<int> g_nFakeRestarts{0};

TEST_F(RegTest, AnEntryInstalledBeforeTheStartStaysAndOutlivesTheObject) {
  // Starts from the current table and changes one entry, so that setting it back does not disturb
  // the others.
  TMtSrvPeerOps fake = MtSrvGetPeerOps();
  fake.pfRestartRegistrations = [] { g_nFakeRestarts++; };
  MtSrvSetPeerOps(&fake);
  Start();
  const TMtSrvPeerOps ops = MtSrvGetPeerOps();
  // The start fills in only what is empty: the foreign restart entry stays while the GK entry
  // beside it is installed.
  EXPECT_EQ(fake.pfRestartRegistrations, ops.pfRestartRegistrations);
  EXPECT_NE(nullptr, ops.pfOnGkParamChange);
  ASSERT_TRUE(MtServiceStop());
  const TMtSrvPeerOps after = MtSrvGetPeerOps();
  EXPECT_EQ(fake.pfRestartRegistrations, after.pfRestartRegistrations);
  // The stop removes only the object's own entries, so this one is null again while the foreign
  // one above is still in place.
  EXPECT_EQ(nullptr, after.pfOnGkParamChange);
}

TEST_F(RegTest, ManualServersAreSwitchedOnAndOffUnlessThePlatformSignsIn) {
  Start();
  Write("emMt_Cfg_SipSvrManu", Sip(true, "10.2.2.7", 0, 0));
  Write("emMt_Cfg_GK", Gk(true, "10.1.1.7", 1719));
  Reg([](CMtReg* r) { r->OnRegParamWithManu(); });
  Settle();
  // SIP is handled before GK, both when switching on and when switching off.
  EXPECT_EQ((std::vector<std::string>{"reg:2", "reg:1"}), Shorts());
  mt::TMtCSUAddr csu;
  ASSERT_EQ(0u, mtDscGetData("emMt_Cfg_CSU", &csu));
  // The manual GK record has been copied into the active key, which is where the GK decision reads
  // its server.
  EXPECT_EQ(Ip("10.1.1.7"), csu.ip());
  adapter_->Clear();
  Reg([](CMtReg* r) { r->OnUnRegParamWithManu(); });
  Settle();
  EXPECT_EQ((std::vector<std::string>{"unreg:2", "unreg:1"}), Shorts());
  ASSERT_EQ(0u, mtDscGetData("emMt_Cfg_CSU", &csu));
  // Switching off clears the enable flag in the active record, which then leads to the
  // unregistration as in GkDisabledUnregistersOnly.
  EXPECT_FALSE(csu.is_enable());
  // With platform sign-in both leave the configuration alone.
  adapter_->Clear();
  WriteBool("emMt_Cfg_LoginPlatformSrv", true);
  Reg([](CMtReg* r) {
    r->OnRegParamWithManu();
    r->OnUnRegParamWithManu();
  });
  Settle();
  // Both calls were made, and neither may send anything, whether register or unregister.
  EXPECT_TRUE(Shorts().empty());
}

TEST_F(RegTest, PasswordsNeverReachTheLog) {
  // Created before the start so that lines logged during startup are searched too.
  LogLines lines;
  lcdbgon("MDL_MTCONF");
  Start();
  // Each password is a distinct text, so a hit in the log names the path that leaked it.
  Platform(0, "", "PlatformSecret1");
  Write("emMt_Cfg_CSU", Gk(true, "10.1.1.1", 1719, "GkSecret1"));
  Write("emMt_Cfg_SipSvr", Sip(true, "10.2.2.2", 0, 0, "SipSecret1"));
  Write("emMt_Cfg_RtcSvr", Rtc(true, "10.3.3.3", 0, 0, "RtcSecret1"));
  Name("5550100", "");
  Reg([](CMtReg* r) {
    r->OnGkParamChange(1);
    r->OnSipRegParamChanged(1);
    r->OnRtcRegParamChange(1);
  });
  Settle();
  // Proves that all three registrations really ran; without them the absence of passwords would
  // mean nothing.
  ASSERT_EQ(3u, Requests().size());
  // These two lines show that the module's logging was on and captured, so the negative checks
  // below are made against real output.
  EXPECT_TRUE(lines.Has("[CMtReg::RegGK] reg gk"));
  EXPECT_TRUE(lines.Has("[CMtReg::RegSipReg]"));
  for (const char* secret : {"PlatformSecret1", "GkSecret1", "SipSecret1", "RtcSecret1"})
    EXPECT_FALSE(lines.Has(secret)) << secret;
  lcdbgoff("MDL_MTCONF");
}

}  // namespace
}  // namespace regtest
