// A few replies read field by field, the reading rules of the keys (flags,
// numbers, widths, enumerations, converters) and the tables themselves.
#include "readers_test_util.h"

namespace resttest {
namespace {

// Runs the readers directly, with no bus and no platform fake. Call hands a status and a body to
// the API callback together with a request context; Drive picks the reader from a text such as
// "api:<event>", "meet:<event>" or "wb:<number>". Either way the messages posted end up in got_,
// where the tests look at them. The session is cleared first, so nothing saved by one test reaches
// the next.
class ReaderFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override { RestSessionClear(); }
  // Keeps adding messages until Clear is called. The tests address them by position, so a second
  // reply read in the same test needs a Clear before it or All()[0] still shows the old one.
  Captured got_;
};

TEST_F(ReaderFieldsTest, TablesFitTheirMessagesAndTheirCountsHold) {
  // A table check returns an empty text when the table fits its message and a description
  // otherwise. Comparing with "" therefore prints the reason on failure, and the type tells which
  // table it was.
  for (const TXmlTable* t : RestXmlTables()) EXPECT_EQ("", RestXmlTableCheck(*t)) << t->type;
  for (const TRecTable* t : RestRecTables()) EXPECT_EQ("", RestRecTableCheck(*t)) << t->type;
  EXPECT_EQ(std::vector<std::string>{}, RestConfTableCheck());
  const TRestReaderSizes s = RestReaderTableSizes();
  // The sizes are pinned on purpose strictness: a row added to or dropped from a table fails here
  // until the number is changed along with it.
  EXPECT_EQ(60u, s.userKeys);
  EXPECT_EQ(27u, s.vmpStyle);
  EXPECT_EQ(13u, s.audioFormat);
  EXPECT_EQ(16u, s.resolution);
  EXPECT_EQ(18u, s.cometdTypes);
  const TRestConfTableSizes c = RestConfTableSizes();
  EXPECT_EQ(18u, c.templateMember);
  EXPECT_EQ(43u, c.personal);
  EXPECT_EQ(36u, c.common);
  EXPECT_EQ(36u, c.simple);
  EXPECT_EQ(24u, c.booked);
  EXPECT_EQ(41u, c.bookedInfo);
  EXPECT_EQ(30u, c.running);
  EXPECT_EQ(42u, c.runningInfo);
  EXPECT_EQ(18u, c.terminal);
}

TEST_F(ReaderFieldsTest, Converters) {
  // One input goes through two converters that have nothing else in common: 5 is emMtResAuto as a
  // resolution and emAddrE164 as an address type. Numbers outside a converter's range fall back to
  // a fixed value, emMtVResEnd for resolutions and emAddrIP for addresses, which is what 17 and -1
  // show. For addresses, 8 and 14 are already outside.
  const struct {
    s32 in;
    mt::EmMtResolution res;
    mt::EmMtAddrType addr;
  } kRows[] = {
      {0, mt::emMtVResEnd, mt::emAddrIP},      {1, mt::emMtQCIF, mt::emAddrStid},
      {5, mt::emMtResAuto, mt::emAddrE164},    {6, mt::emMtVGA640x480, mt::emDialNum},
      {8, mt::emMtVGA1600x1200, mt::emAddrIP}, {14, mt::emMtHD1080i1920x1080, mt::emAddrIP},
      {17, mt::emMtVResEnd, mt::emAddrIP},     {-1, mt::emMtVResEnd, mt::emAddrIP},
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.res, RestToMtResolution(r.in)) << r.in;
    EXPECT_EQ(r.addr, RestToMtAddrType(r.in)) << r.in;
  }
  // Starts from a style other than the expected one, so that the write made for 27 is visible. The
  // failing call with 9 must then leave that value in place; callers have to look at the result,
  // not at the variable.
  mt::EmMtVmpStyle e = mt::emMt_VMP_STYLE_1;
  EXPECT_TRUE(RestToMtVmpStyle(&e, 27));
  EXPECT_EQ(mt::emMt_VMP_STYLE_25_5X5, e);
  EXPECT_FALSE(RestToMtVmpStyle(&e, 9)) << "no style: nothing written";
  EXPECT_EQ(mt::emMt_VMP_STYLE_25_5X5, e);
  mt::TMTVideoFormatList v;
  RestSetVideoFormat(4, &v);
  EXPECT_EQ(mt::emVH264, v.videoformat());
  EXPECT_EQ(mt::emHigh, v.videoprofile());
  mt::TMTDualFormatList d;
  RestSetDualVideoFormat(4, &d);
  EXPECT_EQ(mt::emVH264, d.videoformat());
  // An unknown number overwrites the H.264 set just before with emVEnd. This differs from the
  // style converter above, which leaves its target alone.
  RestSetDualVideoFormat(9, &d);
  EXPECT_EQ(mt::emVEnd, d.videoformat());
  mt::TMTAudioFormatList a;
  RestSetAudioFormat(11, &a);
  EXPECT_EQ(mt::emAMpegAACLC, a.audioformat());
  EXPECT_EQ(mt::emCnNum2, a.aaccnnlnum());
  mt::TMTAudioFormatList empty;
  // A number with no audio format leaves the message untouched, so the reader of the message tells
  // this case by has_audioformat, not by a special value.
  RestSetAudioFormat(14, &empty);
  EXPECT_FALSE(empty.has_audioformat());
  // The platform's text and the enumeration name are spelled differently, so one cannot be derived
  // from the other; the table has to hold the pair.
  EXPECT_EQ(mt::emParticipant_Meeting_Remind,
            RestCometdTypeFromString("PARTICIPATE_MEETING_REMIND"));
  // A text with no entry gives the unknown type instead of an error, and a lower-case text is one
  // of these.
  EXPECT_EQ(mt::emRestMeetingNotifyTypeUnknown, RestCometdTypeFromString("create_meeting"));
  EXPECT_EQ(mt::emRestMeetingNotifyTypeUnknown, RestCometdTypeFromString("LIVE_URL"));
  EXPECT_EQ(mt::EmMt_Type_MMCU, Json2EmMtType(8));
  // The mappings below end in a default as well: type 2 becomes "other" and encryption 9 becomes
  // none.
  EXPECT_EQ(mt::EmMt_Type_Other, Json2EmMtType(2));
  EXPECT_EQ(mt::emMt_Hide, RestMapSafeConf(1));
  EXPECT_EQ(mt::emMt_OPEN, RestMapSafeConf(2));
  EXPECT_EQ(mt::emSM4, RestMapEncryptedType(3));
  EXPECT_EQ(mt::emEncryptNone, RestMapEncryptedType(9));
  EXPECT_EQ(mt::emMtFec_Open, RestMapFecMode(1));
  EXPECT_EQ(mt::emMtFec_Close, RestMapFecMode(2));
}

// A user flag reads "true" and "1" as true, "false" and "0" as false, ASCII
// case ignored; any other text leaves it unset.
TEST_F(ReaderFieldsTest, FlagTexts) {
  // -1 stands for "leave the flag unset". The row "true " shows that blanks are not trimmed, and
  // "2" that a number other than 0 and 1 is not taken as true.
  const struct {
    const char* text;
    int flag;
  } kRows[] = {{"true", 1}, {"TRUE", 1}, {"True", 1}, {"1", 1},  {"false", 0},  {"False", 0},
               {"0", 0},    {"yes", -1}, {"no", -1},  {"2", -1}, {"true ", -1}, {"", -1}};
  for (const auto& r : kRows)
    EXPECT_EQ(r.flag, RestXmlFlagOf(r.text, static_cast<uint32_t>(strlen(r.text))))
        << "'" << r.text << "'";
}

TEST_F(ReaderFieldsTest, UserWithFlagsAndThreeDepartments) {
  TRestReqContext* c = Ctx("Ev_MT_RestGetAccountInfo_Req");
  Call(&ApiCallBack_, c, 200, Body("user_flags.xml"));
  // One reply is posted under two names, in this order, when the request carries no account
  // record.
  ASSERT_EQ(
      (std::vector<std::string>{"Ev_MT_RestGetAccountInfo_Rsp", "Ev_MT_ImQueryAccountInfo_Rsp"}),
      got_.Names());
  const auto* u = got_.All()[0].Body<mt::TMTWbParse_Velt_EntUser>(1);
  ASSERT_NE(nullptr, u);
  EXPECT_EQ("st-42", u->stid());
  EXPECT_EQ("bob@example.org", u->entmail());
  EXPECT_EQ("13800000000", u->mobilenum());
  EXPECT_EQ("Bob", u->entname());
  EXPECT_EQ("/p/64.jpg", u->portrait64());
  EXPECT_FALSE(u->has_portrait40());
  EXPECT_TRUE(u->male()) << "sex 2";
  EXPECT_TRUE(u->has_enable() && u->enable()) << "True";
  // An unset flag also reads as false, so has_ is checked together with the value. That is what
  // separates "0", which was read as false, from "yes", which was not read at all.
  EXPECT_TRUE(u->has_limited() && !u->limited()) << "0 grants nothing";
  EXPECT_TRUE(u->has_enablehd() && !u->enablehd()) << "FALSE";
  EXPECT_FALSE(u->has_enablecall()) << "yes is neither";
  EXPECT_TRUE(u->enablemeeting());
  EXPECT_FALSE(u->has_enableroam()) << "no text";
  EXPECT_TRUE(u->has_meetingadmin() && !u->meetingadmin());
  EXPECT_TRUE(u->enabledownload());
  // The count field and the list are filled separately and must agree, as a receiver may go by
  // either.
  ASSERT_EQ(3u, u->wbparseveltdepts().deptnum());
  ASSERT_EQ(3, u->wbparseveltdepts().veltdept_size());
  EXPECT_EQ(11u, u->wbparseveltdepts().veltdept(0).departmentid());
  // An ampersand cannot stand bare in XML text, so this also shows that texts are decoded before
  // they are stored.
  EXPECT_EQ("R&D", u->wbparseveltdepts().veltdept(0).departmentname());
  EXPECT_EQ("/co/rd", u->wbparseveltdepts().veltdept(0).fullpath());
  EXPECT_EQ("lead", u->wbparseveltdepts().veltdept(0).deptposition());
  EXPECT_EQ("QA", u->wbparseveltdepts().veltdept(1).departmentname());
  EXPECT_EQ(4294967295u, u->wbparseveltdepts().veltdept(2).departmentid()) << "-1 in 32 bits";

  // Without "depts" the list is present and empty; an adding request is answered once.
  got_.Clear();
  c = Ctx("Ev_MT_RestGetAccountInfo_Req");
  // The record travels with the request context and is looked at when the reply arrives. With
  // m_bAdding set, the plain account reply is left out and just the Ev_MT_ImQueryAccountInfo_Rsp
  // message is posted.
  TRestAccountRecord rec{};
  rec.m_bAdding = 1;
  SetExtra(c, &rec, sizeof(rec));
  Call(&ApiCallBack_, c, 200, "<user><stid>x</stid></user>");
  ASSERT_EQ(std::vector<std::string>{"Ev_MT_ImQueryAccountInfo_Rsp"}, got_.Names());
  const auto* u2 = got_.All()[0].Body<mt::TMTWbParse_Velt_EntUser>(1);
  EXPECT_TRUE(u2->has_wbparseveltdepts());
  EXPECT_EQ(0u, u2->wbparseveltdepts().deptnum());
}

TEST_F(ReaderFieldsTest, DepartmentTreeKeepsEachUsersDepartment) {
  Drive("api:Ev_MT_RestGetDepartmentAll_Req", Body("dept_7_5.xml"));
  const auto* page = got_.All()[0].Body<mt::TMTWbParse_Velt_departmentUsers>(1);
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(10u, page->usernum());
  // Users 6 and 7 sit on either side of a department boundary inside one page: "a7" still belongs
  // to 101 and "b1" already to 102. The department id must therefore be taken per user, not once
  // per page.
  EXPECT_EQ(101u, page->user(6).departmentid());
  EXPECT_EQ("a7", page->user(6).stid());
  EXPECT_EQ(102u, page->user(7).departmentid());
  EXPECT_EQ("b1", page->user(7).stid());
  const auto* depts =
      got_.Last("Ev_MT_RestGetDepartmentCompany_Rsp").Body<mt::TMTWbParse_Velt_Departments>(1);
  ASSERT_EQ(2, depts->department_size());
  // "leaf" is kept as text, not as a flag, and stays unset for a department that does not give it.
  EXPECT_EQ("true", depts->department(0).leaf());
  EXPECT_FALSE(depts->department(1).has_leaf());
  EXPECT_EQ("Beta", depts->department(1).departmentname());
  got_.Clear();
  // Here the closing message carries the parent id, 3, while other closing messages in these tests
  // carry a count. A receiver must know which event it handles.
  Drive("api:Ev_MT_RestGetDepartmentUser_Req", Body("dept_one_10.xml"));
  EXPECT_EQ(3u, got_.Last("Ev_MT_RestGetDepartmentUser_Fin_Ntf").Body<mt::TU32>()->value())
      << "the parent id";
}

TEST_F(ReaderFieldsTest, NumbersAndTextsOfTheDirectory) {
  // The same element is read by different rules depending on the event. A userCount of "-1" wraps
  // to 4294967295 for the group count but gives 0 for the employee count. A missing userCount is a
  // good answer of 0 for the first and error 10000 for the second. Numbers stop at the first
  // character that is not a digit, so "12abc" gives 12, and leading blanks and a plus sign are
  // passed over. "success" must be exactly "true" here, unlike the user flags, which ignore case.
  const struct {
    const char* event;
    const char* body;
    const char* name;
    std::string value;  // TString or TU32 of body 1, "" for an error
    u32 id;
  } kRows[] = {
      {"Ev_MT_RestGetGroupAllDepartmentUserCount_Req", "<r><userCount>12abc</userCount></r>",
       "Ev_MT_RestGetGroupAllDepartmentUserCount_Rsp", "12", 1000},
      {"Ev_MT_RestGetGroupAllDepartmentUserCount_Req", "<r><userCount>-1</userCount></r>",
       "Ev_MT_RestGetGroupAllDepartmentUserCount_Rsp", "4294967295", 1000},
      {"Ev_MT_RestGetGroupAllDepartmentUserCount_Req", "<r/>",
       "Ev_MT_RestGetGroupAllDepartmentUserCount_Rsp", "0", 1000},
      {"Ev_MT_RestGetCompanyEmployeeCount_Req", "<r><userCount>-1</userCount></r>",
       "Ev_MT_RestGetCompanyEmployeeCount_Rsp", "0", 1000},
      {"Ev_MT_RestGetCompanyEmployeeCount_Req", "<r/>", "Ev_MT_RestGetCompanyEmployeeCount_Rsp", "",
       10000},
      {"Ev_MT_RestGetGroup_Req", "<r/>", "Ev_MT_RestGetGroup_Rsp", "", 1000},
      {"Ev_MT_RestGetSharedDirectoryVer_Req", "<r/>", "Ev_MT_RestGetSharedDirectoryVer_Rsp", "",
       10000},
      {"Ev_MT_RestGetPublicGroupVersion_Req", "<r><version> +7</version></r>",
       "Ev_MT_RestGetPublicGroupVersion_Rsp", "7", 1000},
      {"Ev_MT_RestUpdatePassword_Req", "<r><success>TRUE</success></r>",
       "Ev_MT_RestUpdatePassword_Rsp", "", 10000},
      {"Ev_MT_RestUpdatePassword_Req", "<r><success>true</success></r>",
       "Ev_MT_RestUpdatePassword_Rsp", "", 1000},
      {"Ev_MT_RestMotifyUserPortrait_Req", "<r/>", "Ev_MT_RestMotifyUserPortrait_Rsp", "", 1000},
  };
  for (const auto& r : kRows) {
    got_.Clear();
    Call(&ApiCallBack_, Ctx(r.event), 200, r.body);
    ASSERT_EQ(1u, got_.All().size()) << r.event << " " << r.body;
    const Got g = got_.All()[0];
    EXPECT_EQ(r.name, g.name);
    EXPECT_EQ(r.id, g.ErrorId()) << r.body;
    // A reply with a single body has no value to compare, so for such rows the name and the id are
    // the whole check.
    if (g.bodies.size() < 2) continue;
    // Body gives null when the body is of another type, so of the two blocks just the one that
    // fits the reply runs.
    if (const auto* s = g.Body<mt::TString>(1)) {
      EXPECT_EQ(r.value, s->value()) << r.body;
    }
    if (const auto* n = g.Body<mt::TU32>(1)) {
      EXPECT_EQ(r.value, std::to_string(n->value())) << r.body;
    }
  }
  // A text over its width is cut at a character boundary: 63 'x' and a
  // two-byte character keep the 63.
  got_.Clear();
  Call(
      &ApiCallBack_, Ctx("Ev_MT_RestGetSharedDirectoryVer_Req"), 200,
      "<r><version>" + std::string(63, 'x') + "\xC3\xA9" + std::string(30, 'y') + "</version></r>");
  EXPECT_EQ(std::string(63, 'x'), got_.All()[0].Body<mt::TString>(1)->value());
  // The account update echoes its saved number.
  got_.Clear();
  TRestReqContext* c = Ctx("Ev_MT_RestUpdateAccountInfo_Req");
  const u32 dwId = 4242;
  // The number is not in the reply at all. It is saved with the request and comes back from there,
  // so that the sender can match the answer to its account.
  SetExtra(c, &dwId, sizeof(dwId));
  Call(&ApiCallBack_, c, 200, "<r><success>true</success></r>");
  EXPECT_EQ(4242u, got_.All()[0].Body<mt::TU32>(1)->value());
  // The user search carries its saved text.
  got_.Clear();
  c = Ctx("Ev_MT_RestUserListByStr_Req");
  SetExtraText(c, "bo");
  Call(&ApiCallBack_, c, 200,
       "<r><totalCount>12x</totalCount><users><user><stid>1</stid></user></users></r>");
  const auto* s = got_.All()[0].Body<mt::TMTWbParse_Velt_SearchUsers>(1);
  EXPECT_EQ("bo", s->str());
  // The two counts have different sources: totalcount is the platform's number, "12x" read as 12,
  // while usernum is the number of users in this reply, 1.
  EXPECT_EQ(12u, s->totalcount());
  EXPECT_EQ(1u, s->users().usernum());
}

TEST_F(ReaderFieldsTest, MeetingServiceReplies) {
  // The template detail.
  Call(&ApiCallBack_, Ctx("Ev_MT_RestGetPersonalTemplateByID_Req"), 200,
       "<t><templateId>9</templateId><meetingSafe>1</meetingSafe><callChase>2</"
       "callChase><videoQuality>7</videoQuality>"
       "<speaker><name>s1</name><accountType>6</accountType></speaker><speaker><name>s2</name></"
       "speaker>"
       "<vmp><enable>1</enable><style>9</style><memberList><member><type>99</type><index>2</"
       "index></member></memberList></vmp>"
       "<videoformatList><videoFormat><video>4</video><resolution>0</resolution></videoFormat></"
       "videoformatList>"
       "<audioFormatList><int>9</int><int>14</int><int></int></audioFormatList></t>");
  const auto* t = got_.All()[0].Body<mt::TMTPerTemplateInfo>(1);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(9u, t->templateid());
  EXPECT_EQ(mt::emMt_Hide, t->meetingsafe());
  EXPECT_FALSE(t->callchase()) << "2 is not 1";
  EXPECT_EQ(0, static_cast<int>(t->videoquality())) << "undefined number: 0";
  EXPECT_TRUE(t->has_mixinfo()) << "always set";
  // The body has two "speaker" elements, and the first one is kept.
  EXPECT_EQ("s1", t->speaker().name());
  // Account type 6 goes through the address converter tested above, which gives emDialNum for it.
  EXPECT_EQ(mt::emDialNum, t->speaker().accounttype());
  EXPECT_FALSE(t->vmp().has_style()) << "no style for 9";
  // The member's type 99 is not a defined value and is stored as 0, but the member itself stays in
  // the list.
  EXPECT_EQ(0, static_cast<int>(t->vmp().memberlist(0).followtype()));
  EXPECT_EQ(mt::emVH264, t->videoformatlist(0).videoformat());
  EXPECT_EQ(mt::emMtVResEnd, t->videoformatlist(0).resolution());
  // Each "int" element adds an entry, even the 14, which sets nothing, and the empty one. The list
  // thus keeps the length and the order of the reply.
  ASSERT_EQ(3, t->audioformatlist_size());
  EXPECT_EQ(mt::emAMpegAACLC, t->audioformatlist(0).audioformat());
  EXPECT_FALSE(t->audioformatlist(1).has_audioformat()) << "14 sets nothing";
  EXPECT_FALSE(t->has_satellite());

  // A meeting: "callChase" 2 is true in "vMeeting", which has no mix without the element.
  got_.Clear();
  Call(&ApiCallBack_, Ctx("Ev_MT_RestGetMeetingInfo_Req"), 200, Body("meeting_persons_25.xml"));
  const auto* m = got_.All()[0].Body<mt::TMTConfInfoById>(1);
  EXPECT_EQ(77u, m->id());
  EXPECT_EQ("st-ann", m->organizerstid());
  EXPECT_EQ(1u, m->isvideo());
  EXPECT_EQ("0512777", m->videoconfinfo().e164());
  EXPECT_EQ("tpl-1", m->videoconfinfo().templateid());
  EXPECT_FALSE(m->videoconfinfo().has_mixinfo());
  EXPECT_EQ(1u, m->confinforooms().roomcount());
  EXPECT_EQ("North", m->confinforooms().roominfo(0).regionname());
  // The participants follow in a message of their own, which repeats the meeting's id and E.164
  // number so that a receiver can tie the two together.
  const auto* p = got_.All()[1].Body<mt::TMTConfInfoParticipants>();
  EXPECT_EQ("0512777", p->confe164());
  EXPECT_EQ(77u, p->id());
  EXPECT_EQ(mt::emResponseParticipant, p->participantinfo(0).participantresponse());

  // A type-102 notification with two rooms: ids from "roomId", regions from "regoin", no room
  // count.
  got_.Clear();
  Call(&ApiCallBack_, Ctx("Ev_MT_RestGetNotifyById_Req"), 200, Body("notify_102_rooms_xml.xml"));
  const Got n = got_.All()[0];
  // The bodies are the error information, the part common to notifications and the content of this
  // type, in that order.
  ASSERT_EQ(3u, n.bodies.size());
  EXPECT_EQ(102u, n.Body<mt::TMTCommonConfInfo>(1)->messagetype());
  EXPECT_EQ("co-1", n.Body<mt::TMTCommonConfInfo>(1)->companystid());
  const auto* cm = n.Body<mt::TMTContentCreateMeeting>(2);
  ASSERT_NE(nullptr, cm);
  EXPECT_EQ(900u, cm->id());
  EXPECT_EQ("110", cm->phone());
  EXPECT_TRUE(cm->isvideomeeting());
  EXPECT_FALSE(cm->has_mobilephone());
  ASSERT_EQ(2, cm->room().roominfo_size());
  // The web SDK reader does set the count for the same type of notification, so code that handles
  // both has to go by the size of the list.
  EXPECT_FALSE(cm->room().has_roomcount());
  EXPECT_EQ(5u, cm->room().roominfo(0).id());
  EXPECT_EQ("East", cm->room().roominfo(0).regionname());
  EXPECT_EQ("Red", cm->room().roominfo(1).name());
  got_.Clear();
  Call(&ApiCallBack_, Ctx("Ev_MT_RestGetNotifyById_Req"), 200, Body("notify_103_nocontent.xml"));
  EXPECT_FALSE(got_.All()[0].Body<mt::TMTContentUpdateMeeting>(2)->has_room())
      << "no content, no rooms";

  // Confirmations, meeting ids, regions, lock rows, notification counts.
  const struct {
    const char* event;
    const char* body;
    std::vector<std::string> names;
    u32 id;
  } kRows[] = {
      {"Ev_MT_RestAddPersonalTemplate_Req",
       "<r><success>true</success><templateId>5</templateId></r>",
       {"Ev_MT_RestAddPersonalTemplate_Ntf", "Ev_MT_RestAddPersonalTemplate_Rsp"},
       1000},
      {"Ev_MT_RestAddPersonalTemplate_Req",
       "<r><success>True</success></r>",
       {"Ev_MT_RestAddPersonalTemplate_Rsp"},
       10000},
      {"Ev_MT_RestDelPublicTemplate_Req",
       "<r><success>true</success><templateKey>k</templateKey></r>",
       {"Ev_MT_RestDelPublicTemplate_Ntf", "Ev_MT_RestDelPublicTemplate_Rsp"},
       1000},
      {"Ev_MT_RestStartMeetingNow_Req", "<r/>", {"Ev_MT_RestStartMeetingNow_Rsp"}, 65535},
      {"Ev_MT_RestAddMeeting_Req",
       "<r><meetingId>31</meetingId></r>",
       {"Ev_MT_RestAddMeeting_Rsp"},
       1000},
      {"Ev_MT_RestMeetingUnlock_Req", "<anything/>", {"Ev_MT_RestMeetingUnlock_Rsp"}, 1000},
      {"Ev_MT_RestMeetingRegularFeed_Req",
       "<r><regularId>8</regularId><accept>2</accept></r>",
       {"Ev_MT_RestMeetingRegularFeed_Rsp"},
       1000},
  };
  for (const auto& r : kRows) {
    got_.Clear();
    Call(&ApiCallBack_, Ctx(r.event), 200, r.body);
    EXPECT_EQ(r.names, got_.Names()) << r.body;
    // The id is taken from the last name in the row, because the response is posted after the
    // notification.
    EXPECT_EQ(r.id, got_.Last(r.names.back()).ErrorId()) << r.body;
  }
  // The comma expression clears, runs the reader and then reads the text, in that order, inside a
  // single check. The text says that the connection to the server timed out, although the HTTP
  // status was 200: it belongs to the missing meeting id.
  EXPECT_EQ("连接服务器超时！",
            (got_.Clear(), Call(&ApiCallBack_, Ctx("Ev_MT_RestStartMeetingNow_Req"), 200, "<r/>"),
             got_.All()[0].Body<mt::TRestErrorInfo>()->errorinfo()));
  got_.Clear();
  Call(&ApiCallBack_, Ctx("Ev_MT_RestMeetingRegularFeed_Req"), 200,
       "<r><regularId>8</regularId><accept>2</accept></r>");
  // An "accept" of 2 is true here, whereas a "callChase" of 2 in the template detail above is
  // false. The join type is not in the reply and stays unset.
  const auto* ack = got_.All()[0].Body<mt::TRegularFeedAck>(1);
  EXPECT_EQ(8u, ack->regularid());
  EXPECT_TRUE(ack->accept());
  EXPECT_FALSE(ack->has_jointype());
  got_.Clear();
  Drive("api:Ev_MT_RestQueryMeetingRegions_Req", Body("regions_25.xml"));
  EXPECT_EQ("co-9", got_.All()[0].Body<mt::TMTRegions>(1)->companyid());
  EXPECT_EQ("co-9", got_.All()[1].Body<mt::TMTRegions>(1)->companyid()) << "every page";
  got_.Clear();
  Drive("api:Ev_MT_RestQueryFreeRooms_Req", Body("free_rooms_21.xml"));
  // The mask 5 is 1 + 4, two bits for three device ids: 40 sets no bit and causes no error.
  EXPECT_EQ(5u, got_.All()[0].Body<mt::TMTRooms>(1)->items(0).devicemask()) << "1, 3 and 40";
  got_.Clear();
  Drive("api:Ev_MT_RestLockMeetingRooms_Req", Body("lock_rooms.xml"));
  const auto* lock = got_.All()[0].Body<mt::TMTRoomLockResultItems>(1);
  EXPECT_EQ(1u, lock->success());
  EXPECT_EQ("FK-1234567", lock->meetingformkey());
  EXPECT_EQ(1u, lock->items(0).result());
  got_.Clear();
  Drive("api:Ev_MT_RestAppGetAllNotify_Req", Body("app_notifys.xml"));
  const auto* counts = got_.All()[0].Body<mt::TAppGetAllNotifysAckList>(1);
  EXPECT_EQ(mt::emNewLike, counts->notify_list(0).notify_type());
  EXPECT_EQ(3u, counts->notify_list(0).notify_cnt());
  // A type the reader does not know is kept as emUnknownType and not dropped, so later entries do
  // not move up.
  EXPECT_EQ(mt::emUnknownType, counts->notify_list(1).notify_type());
  got_.Clear();
  Drive("api:Ev_MT_RestGetAllMonitors_Req", Body("monitors_2.xml"));
  const auto* devices = got_.Last("Ev_MT_RestGetMonitorInGroup_Rsp").Body<mt::TMTMonitorDevices>(1);
  // The group id is carried by each device entry, so a device can be placed without the group
  // message that came before.
  EXPECT_EQ("G-2", devices->m_atmonitordevice(1).groupid());
  EXPECT_EQ("e5", devices->m_atmonitordevice(1).id());
  got_.Clear();
  Drive("api:Ev_MT_RestGetCometdMessage_Cmd", Body("poll_mixed.json"));
  const auto* poll = got_.All()[0].Body<mt::TMTCometdMessageList>();
  EXPECT_EQ(mt::emDeadLineChanged, poll->cometdmessagelist(0).messagetype());
  EXPECT_EQ(7u, poll->cometdmessagelist(0).notifyid());
  // An element whose reading fails partway stays in the list with the members read so far. Its
  // notify id is unset, which a receiver has to check before using it.
  EXPECT_EQ(mt::emNormalStart, poll->cometdmessagelist(1).messagetype()) << "kept as far as read";
  EXPECT_FALSE(poll->cometdmessagelist(1).has_notifyid());
}

TEST_F(ReaderFieldsTest, WebSdkMeetingReplies) {
  // The meeting list: feedback status, room ids, names of the booking set.
  Drive("wb:76", Body("meetinglist_45_3.xml"));
  const auto* ids = got_.Last("Ev_MT_RestGetMeetingRoomId_Ntf").Body<mt::TMTRoomIDs>();
  // Room ids are counted across the list's meetings and posted as a message of their own, apart
  // from the meetings that refer to them.
  ASSERT_EQ(2u, ids->count());
  EXPECT_EQ(7u, ids->items(1));
  const auto* meetings = got_.Last("Ev_MT_RestGetShortMeeting_Ntf").Body<mt::TMTShortMeetings>();
  EXPECT_EQ(3u, meetings->count());
  EXPECT_EQ(mt::emResponseCustom, meetings->items(0).feedbackstatus());
  EXPECT_EQ(mt::emResponseNoFeedback, meetings->items(1).feedbackstatus());
  EXPECT_EQ(mt::emResponseReject, meetings->items(2).feedbackstatus());
  // A meeting without rooms is still listed, with a room count of 0.
  EXPECT_EQ(0u, meetings->items(1).room_ids().count());
  EXPECT_EQ("st-1", meetings->items(0).organizerstid());
  EXPECT_EQ("R", got_.All()[0].Body<mt::TMTShortRooms>()->items(0).regionname());

  // Notifications: rooms with their count, type 110's ids from "id",
  // type 111's deadline as its digits, type 112's answer.
  got_.Clear();
  // The same notification type as in the meeting service test, read by the web SDK reader: here
  // the room count and the mobile phone are set.
  Drive("wb:96", Body("notify_102_rooms_wb.xml"));
  const auto* c102 = got_.All()[0].Body<mt::TMTContentCreateMeeting>(2);
  ASSERT_NE(nullptr, c102);
  EXPECT_EQ(2u, c102->room().roomcount());
  EXPECT_EQ(5u, c102->room().roominfo(0).id());
  EXPECT_EQ("West", c102->room().roominfo(1).regionname());
  EXPECT_EQ("139", c102->mobilephone());
  EXPECT_TRUE(c102->isvideomeeting());
  got_.Clear();
  Drive("wb:96", Body("notify_110_wb.xml"));
  EXPECT_EQ(71u, got_.All()[0].Body<mt::TMTContentNotStartMeeting>(2)->room().roominfo(0).id());
  got_.Clear();
  Drive("wb:96", Body("notify_111_wb.xml"));
  EXPECT_EQ("20240301", got_.All()[0].Body<mt::TMTContentDeadlineChanged>(2)->deadline());
  got_.Clear();
  Drive("wb:96", Body("notify_112_wb.xml"));
  const auto* fb = got_.All()[0].Body<mt::TMTContentFeedback>(2);
  EXPECT_EQ(mt::emResponseParticipant, fb->isparticipated());
  // The answer gives no stid and the field stays unset, so it cannot be taken for an empty one.
  EXPECT_FALSE(fb->has_stid());
  EXPECT_EQ(4u, fb->participatetype());

  // Single elements: the form key whole up to 73 characters, "%u", "true" only.
  const struct {
    const char* how;
    std::string body;
    std::string value;
  } kRows[] = {
      {"wb:94", "<r><meetingFormKey>ABCDEFG</meetingFormKey></r>", "ABCDEFG"},
      {"wb:94", "<r><meetingFormKey>" + std::string(80, 'k') + "</meetingFormKey></r>",
       std::string(73, 'k')},
      {"wb:80", "<r><meetingId>12a</meetingId></r>", "12"},
      {"wb:97", "<r><meetingId>-4</meetingId></r>", "0"},
      {"wb:84", "<r><id>31</id></r>", "31"},
      {"wb:98", "<r><boolean>true</boolean></r>", "1"},
      {"wb:98", "<r><boolean>True</boolean></r>", "0"},
      {"wb:93", "<r><deadLine>" + std::string(300, 'd') + "</deadLine></r>", std::string(256, 'd')},
  };
  for (const auto& r : kRows) {
    got_.Clear();
    Drive(r.how, r.body);
    ASSERT_EQ(1u, got_.All().size()) << r.how;
    const Got g = got_.All()[0];
    EXPECT_EQ(1000u, g.ErrorId()) << r.how;
    // Stays empty when the body is none of the three types below. No row expects an empty value,
    // so a reply of the wrong type fails the comparison.
    std::string v;
    if (const auto* s = g.Body<mt::TString>(1)) v = s->value();
    if (const auto* n = g.Body<mt::TU32>(1)) v = std::to_string(n->value());
    if (const auto* b = g.Body<mt::TBOOL32>(1)) v = b->value() ? "1" : "0";
    EXPECT_EQ(r.value, v) << r.how;
  }

  // Room details, the regular meeting, templates with persons.
  got_.Clear();
  Drive("wb:86",
        "<r><id>4</id><name>Hall</name><video>1</video><deviceIds><int>1</int><int>3</int><int>7</"
        "int></deviceIds></r>");
  const auto* room = got_.All()[0].Body<mt::TMTRoomInfoById>(1);
  // Again 1 + 4 from three device ids: 7 adds no bit.
  EXPECT_EQ(5u, room->devicemask());
  EXPECT_EQ(1u, room->hasvideo());
  // The reply has no remark, yet the field is set. With this reader has_ does not tell whether the
  // platform sent a value.
  EXPECT_TRUE(room->has_remark()) << "every field set";
  got_.Clear();
  Drive("wb:99",
        "<r><id>6</id><weekDays>1,3</weekDays><meetings><int>10</int><int>11</int></meetings></r>");
  const auto* reg = got_.All()[0].Body<mt::TMTRegularInfo>(1);
  EXPECT_EQ("1,3", reg->weekdays());
  EXPECT_EQ(2u, reg->meeting_ids().count());
  EXPECT_EQ(11u, reg->meeting_ids().items(1));
  got_.Clear();
  // An empty list still ends with the closing message and its count of 0, so a receiver that waits
  // for the end is not left hanging.
  Drive("wb:91", "<r><id>t</id><persons></persons></r>");
  ASSERT_EQ(std::vector<std::string>{"Ev_MT_RestGetTemplateInfo_Fin_Ntf"}, got_.Names())
      << "no persons, no page";
  EXPECT_EQ(0u, got_.All()[0].Body<mt::TU32>()->value());
  got_.Clear();
  Drive("wb:91", Body("template_persons_20.xml"));
  // Twenty persons fill one page exactly, and the closing message follows at once. No empty page
  // is added, unlike the department users, where a full last page is followed by an empty one.
  ASSERT_EQ(2u, got_.All().size());
  const auto* tpl = got_.All()[0].Body<mt::TMTTemplateInfo>(1);
  ASSERT_NE(nullptr, tpl);
  EXPECT_EQ("tpl-20", tpl->id());
  ASSERT_EQ(20, tpl->persons().items_size());
  EXPECT_EQ("p20", tpl->persons().items(19).stid());
  EXPECT_EQ(20u, got_.All()[1].Body<mt::TU32>()->value()) << "the final count is every person";
  got_.Clear();
  Drive("wb:85", Body("normal_rooms_21.xml"));
  // The four messages are the index, two pages of rooms and the closing one. Of the 21 rooms, 20
  // are on the first page, so the second, at position 2, holds room 21 by itself.
  ASSERT_EQ(4u, got_.All().size());
  // The index message has no error information in front: body 0 is the start, 40, and body 1 the
  // count, 21.
  EXPECT_EQ(40u, got_.All()[0].Body<mt::TU32>(0)->value());
  EXPECT_EQ(21u, got_.All()[0].Body<mt::TU32>(1)->value());
  const auto* rooms = got_.All()[2].Body<mt::TMTShortRooms>(1);
  ASSERT_NE(nullptr, rooms);
  ASSERT_EQ(1, rooms->items_size());
  EXPECT_EQ(21u, rooms->items(0).id()) << "ids from \"meetingRoomId\"";
  got_.Clear();
  Drive("wb:85", "<r><start>3</start><count>0</count></r>");
  ASSERT_EQ((std::vector<std::string>{"Ev_MT_RestGetNormalRoomsIndex_Ntf",
                                      "Ev_MT_RestGetNormalRooms_Fin_Ntf"}),
            got_.Names());
  // With a count of 0 no page is posted, but the start is still reported between request and end.
  EXPECT_EQ(3u, got_.All()[0].Body<mt::TU32>(0)->value());
}

TEST_F(ReaderFieldsTest, ConferenceReplies) {
  // The personal template with mix, composition and recorder.
  Drive("meet:Ev_MT_RestGetPerTemplateByID_Req", Body("personal_template.json"));
  const auto* t = got_.All()[0].Body<mt::TMTPeronalTemplate>(1);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ("pt-1", t->templateid());
  EXPECT_EQ(mt::emMt_Hide, t->safeconf());
  EXPECT_EQ(mt::emSM4, t->encryptedtype());
  EXPECT_EQ("", t->encryptedkey()) << "absent key: the empty text";
  // The key is set although the reply lacks it, so has_encryptedkey says nothing about whether
  // there is a key; the text has to be looked at.
  EXPECT_TRUE(t->has_encryptedkey());
  EXPECT_EQ(192u, t->maxjoinmt());
  EXPECT_EQ(mt::emMcuPartMix, t->mix().mode());
  ASSERT_EQ(2, t->mix().mixmemberlist_size());
  EXPECT_EQ(mt::emAddrIP, t->mix().mixmemberlist(1).accounttype());
  EXPECT_TRUE(t->vmp().enable());
  EXPECT_EQ(mt::emMt_VMP_STYLE_4_2X2, t->vmp().style());
  EXPECT_TRUE(t->vmp().broadcast());
  EXPECT_EQ(3u, t->vmp().memberlist(0).index());
  EXPECT_EQ("#ff0000", t->vmp().mtnamestyle().font_color());
  // A null object is read like a missing one: polling is off and the mode stays unset, with no
  // error for the template as a whole.
  EXPECT_FALSE(t->poll().enable()) << "null poll";
  EXPECT_FALSE(t->poll().has_mode());
  EXPECT_EQ(1, static_cast<int>(t->recordattr().empublishmode()));
  EXPECT_EQ("vrs-9", t->recordattr().vrsid());
  EXPECT_TRUE(t->recordattr().banonymous());
  EXPECT_EQ(mt::emMtFec_Open, t->fecmode());
  EXPECT_EQ(mt::emChasingCall, t->emcallmode());
  EXPECT_EQ(mt::emConfModeAuto, t->dcsattr().emdcsmode());
  EXPECT_EQ(1, t->keepcallingmembers_size());
  EXPECT_EQ(120u, t->duration());
  EXPECT_EQ(mt::emsip, t->invitemembers(0).protocol());

  // A running conference.
  got_.Clear();
  Drive("meet:Ev_MT_RestGetInstantConfInfoByID_Req", Body("running_conference.json"));
  const auto* r = got_.All()[0].Body<mt::TMTInstantConferenceInfo>(1);
  ASSERT_NE(nullptr, r);
  EXPECT_EQ("Hall", r->meetingroomname());
  // The field name and the key are spelled differently, so a search for one does not find the
  // other.
  EXPECT_TRUE(r->preoccpuyresouce()) << "reads preoccupy_resource";
  EXPECT_EQ(mt::emAES, r->encryptedtype());
  EXPECT_EQ(mt::emMt_OPEN, r->safeconf());
  EXPECT_EQ("Ann", r->confinitiator().name());
  EXPECT_EQ(2, r->videoformatlist_size());
  EXPECT_EQ(4u, r->conflevel());
  EXPECT_EQ(mt::emMannualCall, r->emcallmode());
  EXPECT_EQ(mt::emMtFec_Close, r->fecmode());

  // A terminal list with types 2 and 8 (and a text type, which ends its element).
  got_.Clear();
  Drive("meet:Ev_MT_RestGetConfTerminalList_Req", Body("terminals_2_8.json"));
  const auto* l = got_.All()[0].Body<mt::TMTConfTerminalList>(1);
  // All three elements are in the list, including the last, whose type is a text. Its bit rate was
  // read before the type stopped it, and its type is left unset, not set to a default.
  ASSERT_EQ(3, l->confterminallist_size());
  EXPECT_EQ(mt::EmMt_Type_Other, l->confterminallist(0).emmttype());
  EXPECT_EQ(mt::emChasingCall, l->confterminallist(0).emcallmode());
  EXPECT_EQ(mt::emsip, l->confterminallist(0).emprotocol());
  EXPECT_TRUE(l->confterminallist(0).mute()) << "1 reads true";
  EXPECT_EQ(mt::EmMt_Type_MMCU, l->confterminallist(1).emmttype());
  EXPECT_TRUE(l->confterminallist(1).record());
  EXPECT_EQ(7u, l->confterminallist(2).bitrate());
  EXPECT_FALSE(l->confterminallist(2).has_emmttype()) << "kept as far as read";

  // Booked elements: a password that is not a text gives the empty text.
  got_.Clear();
  Drive("meet:Ev_MT_RestGetBookConferenceList_Req", Body("booked_6.json"));
  // The list is the second message of this reply, hence position 1.
  const auto* b = got_.All()[1].Body<mt::TMTBookConferenceList>(1);
  ASSERT_EQ(2, b->bookconflist_size());
  EXPECT_EQ("pw", b->bookconflist(0).password());
  EXPECT_EQ(mt::emMt_Hide, b->bookconflist(0).safeconf());
  // These members are read leniently: a password of another type becomes the empty text, a text in
  // place of a number becomes 0, and true becomes 1. Reading goes on after each of them, in
  // contrast to the members that end their element.
  EXPECT_EQ("", b->bookconflist(1).password());
  EXPECT_TRUE(b->bookconflist(1).has_password());
  EXPECT_EQ(0u, b->bookconflist(1).invitedmtnum()) << "a text number";
  EXPECT_EQ(1u, b->bookconflist(1).onereforming()) << "a boolean";

  // A conversion error inside a list element: the element keeps what was read.
  got_.Clear();
  Drive("meet:Ev_MT_RestGetCommonTemplateList_Req", Body("public_templates_bitrate_text.json"));
  const auto* ct = got_.All()[0].Body<mt::TMTCommonTemplatesList>(1);
  // The failure stays within its element. The second template keeps its name but loses its bit
  // rate and what follows it, such as closeconf, while the third is read in full with 512.
  ASSERT_EQ(3, ct->commontemplatemember_size());
  EXPECT_EQ("Two", ct->commontemplatemember(1).name());
  EXPECT_FALSE(ct->commontemplatemember(1).has_bitrate());
  EXPECT_FALSE(ct->commontemplatemember(1).has_closeconf()) << "reading stopped";
  EXPECT_EQ(512u, ct->commontemplatemember(2).bitrate());

  // Template parts.
  const struct {
    const char* event;
    const char* body;
  } kParts[] = {
      {"Ev_MT_RestGetVMPInfoOfPerTemplate_Req",
       "{\"success\":true,\"template_id\":\"v\",\"total\":0,\"vmp\":{\"mode\":1}}"},
      {"Ev_MT_RestGetPollInfoOfPerTemplate_Req",
       "{\"success\":true,\"template_id\":\"p\",\"total\":1,\"poll\":{\"num\":3}}"},
      {"Ev_MT_RestGetVIPInfoOfPerTemplate_Req",
       "{\"success\":true,\"template_id\":\"i\",\"vips\":[{\"name\":\"a\"},{\"name\":\"b\"}]}"},
      {"Ev_MT_RestGetMixInfoOfPerTemplate_Req",
       "{\"success\":true,\"template_id\":\"m\",\"mix\":{\"mode\":1}}"},
  };
  for (const auto& p : kParts) {
    got_.Clear();
    Drive(std::string("meet:") + p.event, p.body);
    ASSERT_EQ(1u, got_.All().size()) << p.event;
  }
  got_.Clear();
  Drive("meet:Ev_MT_RestGetVMPInfoOfPerTemplate_Req", kParts[0].body);
  // The total decides: the reply does have a "vmp" object, but with a total of 0 the composition
  // is reported as not enabled.
  EXPECT_FALSE(got_.All()[0].Body<mt::TMTGetPerVMPInfo>(1)->vmp().enable()) << "total 0";
  got_.Clear();
  Drive("meet:Ev_MT_RestGetVIPInfoOfPerTemplate_Req", kParts[2].body);
  EXPECT_EQ(2, got_.All()[0].Body<mt::TMTGetPerVIPInfo>(1)->vip_size());
  // A template part whose member has the wrong type is answered 10000.
  got_.Clear();
  // The template id is a number where a text is expected. In a list this would cost one element
  // its remaining members; here it fails the whole reply, which still gets exactly one answer so
  // that the request does not stay open.
  Drive("meet:Ev_MT_RestGetMixInfoOfPerTemplate_Req", "{\"success\":true,\"template_id\":7}");
  ASSERT_EQ(1u, got_.All().size());
  EXPECT_EQ(10000u, got_.All()[0].ErrorId());
}

}  // namespace
}  // namespace resttest
