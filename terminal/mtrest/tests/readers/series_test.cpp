// Reply bodies through the readers: each row names how the body is read (the
// request's event name or the API id), the body file and the messages posted
// in order with their page sizes.
#include "readers_test_util.h"

namespace resttest {
namespace {

// Drives canned reply bodies through the readers and compares what they post with tables of
// expected messages. A row goes through Drive, which picks one of the two callbacks or a web SDK
// parse-body entry, and the posts land in got_, where Series turns them into text or a test reads
// single messages. The session is cleared before each test, while got_ gathers posts across Drive
// calls, so a test clears it itself wherever the next check must see one drive alone.
class ReaderSeriesTest : public ::testing::Test {
 protected:
  void SetUp() override { RestSessionClear(); }
  Captured got_;
};

// One string comparison per row covers names, order, number of posts and the requested page sizes
// together. For users_7.xml the reader must post a page of 6, a page of 1 and the end message. A
// missing, extra or swapped post changes the joined text and fails the row.
TEST_F(ReaderSeriesTest, BodiesGiveTheirSeries) {
  // Rows come in pairs where a list fills its last page exactly, because the readers differ there.
  // Six users give a page of 6 and then an empty page before the end message, while 20 shared
  // directory entries give one page of 20 and go straight to the end. The same body can also
  // differ by entry: meeting_persons_10.xml ends with an empty participant page through "api:" but
  // not through "wb:77".
  const struct {
    // The part before the colon selects the entry as Drive reads it; the part after it is an event
    // name for "api" and "meet", and a decimal API id for anything else.
    const char* how;
    // Name of a file under MTREST_TEST_BODIES, with its repeat blocks expanded by Body. A file
    // that can't be opened is reported but doesn't stop the row, which then runs with an empty
    // body.
    const char* file;
    // Tokens match posts by position. A token with ":count" compares the first repeated field
    // found in the message's last body; a token without one leaves the size unchecked, even if the
    // message holds a list. An empty string means the body must post nothing, since any post would
    // add its name to the text.
    const char* series;
  } kRows[] = {
      // Users and departments.
      {"api:Ev_MT_RestQueryUserInfo_Req", "users_7.xml",
       "Ev_MT_RestQueryUserInfo_Rsp:6 Ev_MT_RestQueryUserInfo_Rsp:1 "
       "Ev_MT_RestQueryUserInfo_Fin_Ntf"},
      {"api:Ev_MT_RestQueryUserInfo_Req", "users_6.xml",
       "Ev_MT_RestQueryUserInfo_Rsp:6 Ev_MT_RestQueryUserInfo_Rsp:0 "
       "Ev_MT_RestQueryUserInfo_Fin_Ntf"},
      {"api:Ev_MT_RestQueryUserInfo_Req", "users_0.xml",
       "Ev_MT_RestQueryUserInfo_Rsp:0 Ev_MT_RestQueryUserInfo_Fin_Ntf"},
      {"api:Ev_MT_RestGetDepartmentAll_Req", "dept_7_5.xml",
       "Ev_MT_RestGetDepartmentUser_Rsp:10 Ev_MT_RestGetDepartmentCompany_Rsp:2 "
       "Ev_MT_RestGetDepartmentCompany_Fin_Ntf "
       "Ev_MT_RestGetDepartmentUser_Rsp:2 Ev_MT_RestGetDepartmentAll_Fin_Ntf"},
      {"api:Ev_MT_RestGetDepartmentAll_Req", "dept_20.xml",
       "Ev_MT_RestGetDepartmentCompany_Rsp:20 Ev_MT_RestGetDepartmentCompany_Rsp:0 "
       "Ev_MT_RestGetDepartmentCompany_Fin_Ntf Ev_MT_RestGetDepartmentUser_Rsp:0 "
       "Ev_MT_RestGetDepartmentAll_Fin_Ntf"},
      {"api:Ev_MT_RestGetDepartmentCompany_Req", "dept_7_5.xml",
       "Ev_MT_RestGetDepartmentCompany_Rsp:2 Ev_MT_RestGetDepartmentCompany_Fin_Ntf"},
      {"api:Ev_MT_RestGetDepartmentUser_Req", "dept_one_10.xml",
       "Ev_MT_RestGetDepartmentUser_Rsp:10 Ev_MT_RestGetDepartmentCompany_Rsp:1 "
       "Ev_MT_RestGetDepartmentUser_Fin_Ntf"},
      {"wb:46", "dept_20.xml",
       "Ev_MT_RestGetDepartmentCompany_Rsp:20 Ev_MT_RestGetDepartmentCompany_Fin_Ntf"},
      {"wb:46", "users_0.xml", "Ev_MT_RestGetDepartmentCompany_Fin_Ntf"},
      {"wb:54", "users_7.xml", "Ev_MT_RestQueryUserInfo_Fin_Ntf"},
      // Shared address book, user domains, groups.
      {"api:Ev_MT_RestGetSharedDirectory_Req", "shared_directory_45.xml",
       "Ev_MT_RestGetSharedDirectory_Rsp:20 Ev_MT_RestGetSharedDirectory_Rsp:20 "
       "Ev_MT_RestGetSharedDirectory_Rsp:5 "
       "Ev_MT_RestGetSharedDirectory_Fin_Ntf"},
      {"api:Ev_MT_RestGetSharedDirectory_Req", "shared_directory_20.xml",
       "Ev_MT_RestGetSharedDirectory_Rsp:20 Ev_MT_RestGetSharedDirectory_Fin_Ntf"},
      {"api:Ev_MT_RestGetUserDomain_Req", "user_domains_empty.xml",
       "Ev_MT_RestGetUserDomain_Fin_Rsp"},
      {"api:Ev_MT_RestGetAllUserDomainUser_Req", "user_domain_users_33.xml",
       "Ev_MT_RestGetAllUserDomainUser_Rsp:10 Ev_MT_RestGetAllUserDomainUser_Rsp:10 "
       "Ev_MT_RestGetAllUserDomainUser_Rsp:10 Ev_MT_RestGetAllUserDomainUser_Rsp:3 "
       "Ev_MT_RestGetAllUserDomainUser_Fin_Rsp"},
      // Meeting service and notifications.
      {"api:Ev_MT_RestGetMeetingInfo_Req", "meeting_persons_25.xml",
       "Ev_MT_RestGetMeetingInfo_Rsp Ev_MT_RestGetParticipants_Ntf:10 "
       "Ev_MT_RestGetParticipants_Ntf:10 "
       "Ev_MT_RestGetParticipants_Ntf:5"},
      {"api:Ev_MT_RestGetMeetingInfo_Req", "meeting_persons_10.xml",
       "Ev_MT_RestGetMeetingInfo_Rsp Ev_MT_RestGetParticipants_Ntf:10 "
       "Ev_MT_RestGetParticipants_Ntf:0"},
      {"api:Ev_MT_RestGetMeetingInfo_Req", "meeting_no_persons.xml",
       "Ev_MT_RestGetMeetingInfo_Rsp Ev_MT_RestGetParticipants_Ntf:0"},
      {"api:Ev_MT_RestGetNotifyById_Req", "notify_102_rooms_xml.xml",
       "Ev_MT_RestGetNotifyById_Rsp"},
      {"api:Ev_MT_RestGetNotifyById_Req", "notify_101.xml", ""},
      {"api:Ev_MT_RestGetPersonalTemplateList_Req", "personal_template_list_17.xml",
       "Ev_MT_RestGetPersonalTemplateList_Rsp:8 Ev_MT_RestGetPersonalTemplateList_Rsp:8 "
       "Ev_MT_RestGetPersonalTemplateList_Rsp:1 Ev_MT_RestGetPersonalTemplateList_Fin_Rsp"},
      {"api:Ev_MT_RestQueryMeetingRegions_Req", "regions_25.xml",
       "Ev_MT_RestQueryMeetingRegions_Rsp:20 Ev_MT_RestQueryMeetingRegions_Rsp:5 "
       "Ev_MT_RestQueryMeetingRegions_Fin_Ntf"},
      {"api:Ev_MT_RestQueryFreeRooms_Req", "free_rooms_21.xml",
       "Ev_MT_RestQueryFreeRooms_Rsp:20 Ev_MT_RestQueryFreeRooms_Rsp:1 "
       "Ev_MT_RestQueryFreeRooms_Fin_Ntf"},
      {"api:Ev_MT_RestLockMeetingRooms_Req", "lock_rooms.xml",
       "Ev_MT_RestLockMeetingRooms_Rsp:1 Ev_MT_RestLockMeetingRooms_Fin_Ntf"},
      {"api:Ev_MT_RestGetAllMonitors_Req", "monitors_none.xml",
       "Ev_MT_RestGetMonitorGroups_Fin_Ntf Ev_MT_RestGetMonitorInGroup_Rsp:0 "
       "Ev_MT_RestGetMonitorInGroup_Fin_Ntf"},
      {"api:Ev_MT_RestGetAllMonitors_Req", "monitors_2.xml",
       "Ev_MT_RestGetMonitorGroups_Rsp:2 Ev_MT_RestGetMonitorGroups_Fin_Ntf "
       "Ev_MT_RestGetMonitorInGroup_Rsp:10 "
       "Ev_MT_RestGetMonitorInGroup_Rsp:2 Ev_MT_RestGetMonitorInGroup_Fin_Ntf"},
      {"api:Ev_MT_RestAppGetAllNotify_Req", "app_notifys.xml", "Ev_MT_RestAppGetAllNotify_Rsp:2"},
      {"api:Ev_MT_RestGetCometdMessage_Cmd", "poll_300.json", "Ev_MT_RestGetCometdMessage_Ntf:255"},
      {"api:Ev_MT_RestGetCometdMessage_Cmd", "poll_object.json", ""},
      {"api:Ev_MT_RestGetCometdMessage_Cmd", "poll_mixed.json", "Ev_MT_RestGetCometdMessage_Ntf:4"},
      // Web SDK meeting service.
      {"wb:76", "meetinglist_45_3.xml",
       "Ev_MT_RestGetMeetingShortRoom_Ntf:20 Ev_MT_RestGetMeetingShortRoom_Ntf:20 "
       "Ev_MT_RestGetMeetingShortRoom_Ntf:5 "
       "Ev_MT_RestGetMeetingRoomId_Ntf:2 Ev_MT_RestGetShortMeeting_Ntf:3 "
       "Ev_MT_RestGetMeetingList_Fin_Ntf"},
      {"wb:78", "meetinglist_20_0.xml",
       "Ev_MT_RestGetBookingShortRoom_Ntf:20 Ev_MT_RestGetBookingShortRoom_Ntf:0 "
       "Ev_MT_RestGetBookingShortMeeting_Ntf:0 Ev_MT_RestGetBookingInfo_Fin_Ntf"},
      {"wb:79", "meetinglist_empty.xml",
       "Ev_MT_RestGetPersonShortRoom_Ntf:0 Ev_MT_RestGetPersonShortMeeting_Ntf:0 "
       "Ev_MT_RestGetMeetingListOfPerson_Fin_Ntf"},
      {"wb:76", "meetinglist_41.xml",
       "Ev_MT_RestGetMeetingShortRoom_Ntf:0 Ev_MT_RestGetMeetingRoomId_Ntf:0 "
       "Ev_MT_RestGetShortMeeting_Ntf:20 "
       "Ev_MT_RestGetShortMeeting_Ntf:20 Ev_MT_RestGetShortMeeting_Ntf:1 "
       "Ev_MT_RestGetMeetingList_Fin_Ntf"},
      {"wb:77", "meeting_persons_25.xml",
       "Ev_MT_RestGetMeetingInfo_Rsp Ev_MT_RestGetParticipants_Ntf:10 "
       "Ev_MT_RestGetParticipants_Ntf:10 "
       "Ev_MT_RestGetParticipants_Ntf:5"},
      {"wb:77", "meeting_persons_10.xml",
       "Ev_MT_RestGetMeetingInfo_Rsp Ev_MT_RestGetParticipants_Ntf:10"},
      {"wb:77", "meeting_no_persons.xml", "Ev_MT_RestGetMeetingInfo_Rsp"},
      {"wb:85", "normal_rooms_21.xml",
       "Ev_MT_RestGetNormalRoomsIndex_Ntf Ev_MT_RestGetNormalRooms_Rsp:20 "
       "Ev_MT_RestGetNormalRooms_Rsp:1 Ev_MT_RestGetNormalRooms_Fin_Ntf"},
      {"wb:91", "template_persons_20.xml",
       "Ev_MT_RestGetTemplateInfo_Rsp:20 Ev_MT_RestGetTemplateInfo_Fin_Ntf"},
      {"wb:95", "notifys_102_120_113.xml",
       "Ev_MT_RestListNotifysByMax_Rsp Ev_MT_RestListNotifysByMax_Rsp"},
      {"wb:95", "notifys_none.xml", ""},
      {"wb:96", "notify_101.xml", ""},
      {"wb:81", "error_code_20001.xml", "Ev_MT_RestStartMeeting_Rsp"},
      {"wb:81", "error_code_10002.xml", "Ev_MT_RestUserTokenExpired_Ntf"},
      // Conference JSON: templates, conferences, recordings, terminals.
      {"meet:Ev_MT_RestGetInviteMembersOfPerTemplate_Req", "invite_300.json",
       "Ev_MT_RestGetInviteMembersOfPerTemplate_Rsp:256 "
       "Ev_MT_RestGetInviteMembersOfPerTemplate_Rsp:44 "
       "Ev_MT_RestGetInviteMembersOfPerTemplate_Fin_Rsp"},
      {"meet:Ev_MT_RestGetInviteMembersOfPerTemplate_Req", "invite_total_300_of_10.json",
       "Ev_MT_RestGetInviteMembersOfPerTemplate_Rsp:10 "
       "Ev_MT_RestGetInviteMembersOfPerTemplate_Fin_Rsp"},
      {"meet:Ev_MT_RestGetInviteMembersOfPerTemplate_Req", "invite_total_0.json",
       "Ev_MT_RestGetInviteMembersOfPerTemplate_Rsp:0 "
       "Ev_MT_RestGetInviteMembersOfPerTemplate_Fin_Rsp"},
      {"meet:Ev_MT_RestGetInviteMembersOfPerTemplate_Req", "invite_total_negative.json",
       "Ev_MT_RestGetInviteMembersOfPerTemplate_Fin_Rsp"},
      {"meet:Ev_MT_RestGetBookConferenceList_Req", "booked_6.json",
       "Ev_MT_RestGetBookConferenceList_Rsp:4 Ev_MT_RestGetBookConferenceList_Rsp:2 "
       "Ev_MT_RestGetBookConferenceList_Fin_Rsp"},
      {"meet:Ev_MT_RestGetBookConferenceList_Req", "booked_total_0_of_3.json",
       "Ev_MT_RestGetBookConferenceList_Rsp:0 Ev_MT_RestGetBookConferenceList_Fin_Rsp"},
      {"meet:Ev_MT_RestGetConferenceList_Req", "running_total_5_empty.json",
       "Ev_MT_RestGetConferenceList_Fin_Rsp"},
      {"meet:Ev_MT_RestGetConferenceList_Req", "running_total_text.json",
       "Ev_MT_RestGetConferenceList_Rsp:0 Ev_MT_RestGetConferenceList_Fin_Rsp"},
      {"meet:Ev_MT_RestGetRecordList_Req", "record_list_17.json",
       "Ev_MT_RestGetRecordList_Rsp:8 Ev_MT_RestGetRecordList_Rsp:8 Ev_MT_RestGetRecordList_Rsp:1 "
       "Ev_MT_RestGetRecordList_Fin_Rsp"},
      {"meet:Ev_MT_RestGetConfTerminalList_Req", "terminals_empty.json",
       "Ev_MT_RestGetConfTerminalList_Rsp:0 Ev_MT_RestGetConfTerminalList_Fin_Rsp"},
      {"meet:Ev_MT_RestGetPersonalTemplatesList_Req", "personal_templates_9.json",
       "Ev_MT_RestGetPersonalTemplatesList_Rsp:4 Ev_MT_RestGetPersonalTemplatesList_Rsp:4 "
       "Ev_MT_RestGetPersonalTemplatesList_Rsp:2 Ev_MT_RestGetPersonalTemplatesList_Fin_Rsp"},
  };
  for (const auto& r : kRows) {
    // Series reads everything captured, so posts left from the row before would shift all
    // positions.
    got_.Clear();
    // Status stays at the default 200 and the meeting id at 0. For "wb:" rows this also runs the
    // free entry and checks that the request count drops by one.
    Drive(r.how, Body(r.file));
    // The expectation is passed in twice: once to compare with, and once to tell Series at which
    // positions to append a count.
    EXPECT_EQ(r.series, Series(got_.All(), r.series)) << r.how << " " << r.file;
  }
}

// Every posted page carries the success header first (the notifications of
// the meeting lists and the participant pages carry none).
TEST_F(ReaderSeriesTest, PagesCarryTheHeaderAndRouteAsTheirCallback) {
  // The 45 entries arrive as pages of 20, 20 and 5 followed by the end message, so the loop meets
  // both kinds of post.
  Drive("api:Ev_MT_RestGetSharedDirectory_Req", Body("shared_directory_45.xml"));
  for (const Got& g : got_.All()) {
    // End messages are recognised by name and have no body, so there is no header whose id could
    // be checked.
    if (g.name.find("_Fin_") != std::string::npos) {
      EXPECT_TRUE(g.bodies.empty()) << g.name;
      continue;
    }
    EXPECT_EQ(1000u, g.ErrorId()) << g.name;
    EXPECT_EQ("", g.session) << "ApiCallBack_ answers the subscribers";
  }
  got_.Clear();
  // Drive gives the "meet" context the session "9*1" and the path "hopA", and both must come back
  // on each post. The end message is included here, as this loop skips nothing.
  Drive("meet:Ev_MT_RestGetBookConferenceList_Req", Body("booked_6.json"));
  for (const Got& g : got_.All()) {
    EXPECT_EQ("9*1", g.session) << g.name << ": back along the route";
    EXPECT_EQ(std::vector<std::string>{"hopA"}, g.path) << g.name;
  }
  // Index 1 is the page itself, because the success header takes index 0.
  const auto* page = got_.All()[0].Body<mt::TMTBookConferenceList>(1);
  ASSERT_NE(nullptr, page);
  // The total is that of the whole list, 6, while the count below is that of this page, 4; the
  // remaining 2 come in the second page.
  EXPECT_EQ(6u, page->total());
  EXPECT_EQ(4u, page->count());
  got_.Clear();
  Drive("wb:76", Body("meetinglist_45_3.xml"));
  for (const Got& g : got_.All()) {
    // The closing message has no body to look at.
    if (g.bodies.empty()) continue;
    // A null result shows that the page was posted without the error header that the other readers
    // put first.
    EXPECT_EQ(nullptr, g.Body<mt::TRestErrorInfo>()) << g.name;
  }
}

// Failures of the web SDK entries: status, body, XML, the element a member
// needs, and a reader that cannot build its record.
TEST_F(ReaderSeriesTest, WebSdkFailures) {
  // The rows show which id wins. An empty body with status 200 answers 200, and status 503 answers
  // 503 even though a body came along. Text that isn't XML answers 10000, and a missing or empty
  // needed element 65535. An error element with text passes on the reply's own code, here 42,
  // whereas an empty one counts as success, 1000.
  const struct {
    const char* how;
    int64_t status;
    // The reply text itself, not a file name. Drive hands an empty string to the parse-body entry
    // as a null pointer with size 0.
    const char* body;
    const char* name;
    u32 id;
  } kRows[] = {
      {"wb:90", 200, "", "Ev_MT_RestGetTemplateList_Rsp", 200},
      {"wb:90", 503, "<x/>", "Ev_MT_RestGetTemplateList_Rsp", 503},
      {"wb:90", 200, "<not xml", "Ev_MT_RestGetTemplateList_Rsp", 10000},
      {"wb:80", 200, "<result/>", "Ev_MT_DeleteMeeting_Rsp", 65535},
      {"wb:80", 200, "<result><meetingId></meetingId></result>", "Ev_MT_DeleteMeeting_Rsp", 65535},
      {"wb:94", 200, "<result/>", "Ev_MT_RestLockRoom_Rsp", 65535},
      {"wb:98", 200, "<result/>", "Ev_MT_IfExistLockByFormkey_Rsp", 65535},
      {"wb:44", 200, "<result><error>bad</error><code>42</code></result>",
       "Ev_MT_RestUpdatePassword_Rsp", 42},
      {"wb:44", 200, "<result><error></error></result>", "Ev_MT_RestUpdatePassword_Rsp", 1000},
      {"wb:61", 500, "", "Ev_MT_RestApiHeartBeatErr_Ntf", 500},
  };
  for (const auto& r : kRows) {
    got_.Clear();
    Drive(r.how, r.body, r.status);
    // Fatal on purpose, since the checks below index the first post.
    ASSERT_EQ(1u, got_.All().size()) << r.how << " " << r.body;
    EXPECT_EQ(r.name, got_.All()[0].name) << r.how;
    EXPECT_EQ(r.id, got_.All()[0].ErrorId()) << r.how << " " << r.body;
  }
  // The last row of the table posted a heartbeat error, which would make the emptiness check below
  // fail.
  got_.Clear();
  Drive("wb:61", "<result/>");
  EXPECT_TRUE(got_.All().empty()) << "a heartbeat that succeeds posts nothing";

  // Members 77 and 83 carry the request's meeting id in every failure.
  got_.Clear();
  // SdkRequest writes 4321 into the parameter record of API 77. With no reply to read, the record
  // is the only place the id in the answer can come from.
  Drive("wb:77", "", 404, 4321);
  ASSERT_EQ(1u, got_.All().size());
  const auto* e = got_.All()[0].Body<mt::TRestErrorInfo>();
  // The size is asserted before params(0) is read, because protobuf requires the index to be in
  // range.
  ASSERT_EQ(1, e->params_size());
  EXPECT_EQ(4321u, e->params(0));
  got_.Clear();
  // Here the transfer succeeds and the reply itself reports the error, so the answer carries id
  // 20001 with an empty text. Four params are expected, the first being 123 and not the 5 passed
  // in; the last two are not compared.
  Drive("wb:83", Body("error_code_20001.xml"), 200, 5);
  e = got_.Last("Ev_MT_RestMeetingFeed_Rsp").Body<mt::TRestErrorInfo>();
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(20001u, e->errorid());
  EXPECT_EQ("", e->errorinfo());
  ASSERT_EQ(4, e->params_size());
  EXPECT_EQ(123u, e->params(0));
  EXPECT_EQ(0u, e->params(1));

  // A reader without a record answers 10000 and reads nothing.
  for (const char* how : {"wb:90", "wb:76", "wb:77", "wb:46", "wb:54", "wb:95"}) {
    got_.Clear();
    // The fault is on only around the drive. It is switched off before the assertions because a
    // failed ASSERT leaves the test at once and would keep the fault on for later tests. A failed
    // ASSERT inside Drive returns only from Drive, so the reset still runs.
    RestSetWbReaderFault(true);
    // The body is well formed, so the 10000 expected below can't come from the XML failure that
    // answers with the same id.
    Drive(how, "<result/>");
    RestSetWbReaderFault(false);
    ASSERT_EQ(1u, got_.All().size()) << how;
    EXPECT_EQ(10000u, got_.All()[0].ErrorId()) << how;
  }
}

}  // namespace
}  // namespace resttest

namespace resttest {
namespace {

// Without dispatch a post has nowhere to wait: it is refused at once, counted
// and logged.
TEST(ReaderPostTest, RefusedPostIsCounted) {
  // With no hook set, the post has to take the path to dispatch instead of being handed to a
  // test's hook.
  RestSetPostHook(nullptr);
  // Precondition of the test: if dispatch existed in this process, a refusal could not be
  // expected.
  ASSERT_FALSE(NexAppExists(MT_DISPATCH_APPID));
  // The counter is compared as a difference, so refusals counted earlier in the process don't
  // matter.
  const u32 before = RestPostRefusedCount();
  CMtMsg m;
  m.SetMsgId("Ev_MT_RestGetGroup_Rsp");
  EXPECT_FALSE(RestPostToDispatch(m));
  EXPECT_EQ(before + 1, RestPostRefusedCount());
}

}  // namespace
}  // namespace resttest
