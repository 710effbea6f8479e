// Readers end to end: the probe asks "rest" on the bus, the platform fake
// answers with a body, the probe receives the pages the reader posts.
#include <sys/stat.h>

#include "readers_test_util.h"

namespace resttest {
namespace {

// Brings the service up and fetches a token before a test body runs, so a test scripts just the
// reply it is about. The tests then keep one order: subscribe, script the platform's answer, send
// the request, wait for the closing message, and count what came before it.
class ReadersE2eTest : public RestTest {
 protected:
  void SetUp() override {
    RestTest::SetUp();
    StartRest();
    GetToken();
  }
  // Adds up what the callback reports for each page. The callbacks below return 0 when a page's
  // body does not read as the expected type, so a bad page shows up as a short total and not as a
  // null dereference. The result is cast to size_t, so a callback must not return a negative
  // number.
  static size_t Sum(const std::vector<Got>& pages, const std::function<int(const Got&)>& count) {
    size_t n = 0;
    for (const Got& g : pages) n += static_cast<size_t>(count(g));
    return n;
  }
};

// A tree of departments of users each: every page arrives, nothing is refused.
std::string Tree(int nDepts, int nUsers) {
  std::string s = "<departments>";
  for (int d = 1; d <= nDepts; d++) {
    s += "<department><departmentId>" + std::to_string(d) + "</departmentId><departmentName>D" +
         std::to_string(d) + "</departmentName><parentId>0</parentId><users>";
    // User ids carry both numbers, "u<department>-<user>", so a test can name the exact user it
    // expects at a position. Tree(100, 100) ends with "u100-100".
    for (int u = 1; u <= nUsers; u++)
      s += "<user><stid>u" + std::to_string(d) + "-" + std::to_string(u) +
           "</stid><name>N</name></user>";
    s += "</users></department>";
  }
  return s + "</departments>";
}

TEST_F(ReadersE2eTest, DepartmentTreeArrivesInPages) {
  const std::vector<std::string> names = {
      "Ev_MT_RestGetDepartmentUser_Rsp", "Ev_MT_RestGetDepartmentCompany_Rsp",
      "Ev_MT_RestGetDepartmentCompany_Fin_Ntf", "Ev_MT_RestGetDepartmentAll_Fin_Ntf"};
  // Subscribed before the request goes out, so that no page can be posted ahead of the
  // subscription.
  client().Subscribe(names);
  platform().Script("GET", "/api5/department/all",
                    cloudsim::Response::Text(200, Body("dept_7_5.xml")));
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetDepartmentAll_Req"));
  // The closing message comes after the pages, which is why the counts below can be taken without
  // further waiting.
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetDepartmentAll_Fin_Ntf"));
  const std::vector<Got> users = client().Named("Ev_MT_RestGetDepartmentUser_Rsp");
  ASSERT_EQ(2u, users.size());
  const auto* first = users[0].Body<mt::TMTWbParse_Velt_departmentUsers>(1);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(1000u, users[0].ErrorId());
  // A page is filled to ten users regardless of department: seven of the first ("a1" to "a7") and
  // three of the second, so the last one here is "b3".
  EXPECT_EQ(10, first->user_size());
  EXPECT_EQ("a1", first->user(0).stid());
  EXPECT_EQ("b3", first->user(9).stid());
  EXPECT_EQ(2, client()
                   .Last("Ev_MT_RestGetDepartmentCompany_Rsp")
                   .Body<mt::TMTWbParse_Velt_Departments>(1)
                   ->department_size());
  EXPECT_EQ(1u, client().Count("Ev_MT_RestGetDepartmentCompany_Fin_Ntf"));
}

TEST_F(ReadersE2eTest, TenThousandUsersReachASubscriberThatKeepsUp) {
  client().Subscribe({"Ev_MT_RestGetDepartmentUser_Rsp", "Ev_MT_RestGetDepartmentCompany_Rsp",
                      "Ev_MT_RestGetDepartmentAll_Fin_Ntf"});
  platform().Script("GET", "/api5/department/all", cloudsim::Response::Text(200, Tree(100, 100)));
  // Read before the request, since the check at the end is that the count has not moved, not that
  // it is zero.
  const u32 refused = RestPostRefusedCount();
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetDepartmentAll_Req"));
  // The count and the limit are passed explicitly because more than a thousand messages must get
  // through before the closing one.
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetDepartmentAll_Fin_Ntf", 1, 60000));
  const std::vector<Got> pages = client().Named("Ev_MT_RestGetDepartmentUser_Rsp");
  // A thousand full pages and the closing one, empty.
  ASSERT_EQ(1001u, pages.size());
  EXPECT_EQ(0, pages.back().Body<mt::TMTWbParse_Velt_departmentUsers>(1)->user_size());
  EXPECT_EQ(10000u, Sum(pages, [](const Got& g) {
              const auto* p = g.Body<mt::TMTWbParse_Velt_departmentUsers>(1);
              return p != nullptr ? p->user_size() : 0;
            }));
  // Page 999 is the last full one. Its user 9 has position 999 * 10 + 9 = 9999, the last of the
  // ten thousand, so order holds to the end and nothing was dropped in between.
  EXPECT_EQ("u100-100", pages[999].Body<mt::TMTWbParse_Velt_departmentUsers>(1)->user(9).stid());
  EXPECT_EQ(6u, client().Count("Ev_MT_RestGetDepartmentCompany_Rsp"));
  // The departments are summed over their six messages, so the check does not depend on how they
  // are spread among them.
  EXPECT_EQ(100u, Sum(client().Named("Ev_MT_RestGetDepartmentCompany_Rsp"), [](const Got& g) {
              const auto* p = g.Body<mt::TMTWbParse_Velt_Departments>(1);
              return p != nullptr ? p->department_size() : 0;
            }));
  EXPECT_EQ(refused, RestPostRefusedCount())
      << "every page was taken on the first try or after a retry";
}

TEST_F(ReadersE2eTest, MeetingListThroughTheWebSdk) {
  client().Subscribe({"Ev_MT_RestGetMeetingShortRoom_Ntf", "Ev_MT_RestGetMeetingRoomId_Ntf",
                      "Ev_MT_RestGetShortMeeting_Ntf", "Ev_MT_RestGetMeetingList_Fin_Ntf"});
  platform().Script("GET", "/meetingapi/meeting/list",
                    cloudsim::Response::Text(200, Body("meetinglist_45_3.xml")));
  mt::TMTMeetingList list;
  list.set_startday("2024-03-01");
  list.set_count(50);
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetMeetingList_Req", {&list}));
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetMeetingList_Fin_Ntf"));
  // Rooms and meetings are paged apart: the same reply gives three room messages but one meeting
  // message.
  EXPECT_EQ(3u, client().Count("Ev_MT_RestGetMeetingShortRoom_Ntf"));
  EXPECT_EQ(1u, client().Count("Ev_MT_RestGetShortMeeting_Ntf"));
  const auto reqs = platform().RequestsTo("/meetingapi/meeting/list");
  ASSERT_EQ(1u, reqs.size());
  // Searches the request target for the day and does not compare the whole of it, so other
  // parameters may stand beside it in any order.
  EXPECT_NE(std::string::npos, reqs[0].target.find("startDay=2024-03-01")) << reqs[0].target;
  // Polled, because the release of the request may come after the closing message has reached the
  // probe.
  EXPECT_TRUE(Eventually([] { return RestSdkRequestCount() == 0; })) << "the request was released";
}

TEST_F(ReadersE2eTest, TemplateListThroughTheWebSdk) {
  client().Subscribe({"Ev_MT_RestGetTemplateList_Rsp", "Ev_MT_RestGetTemplateList_Fin_Ntf"});
  std::string body = "<templateList><templates>";
  for (int i = 1; i <= 23; i++)
    body += "<template><id>t" + std::to_string(i) + "</id><name>Template " + std::to_string(i) +
            "</name></template>";
  body += "</templates></templateList>";
  platform().Script("GET", "/meetingapi/template/list", cloudsim::Response::Text(200, body));
  mt::TMTNormalRooms range;
  range.set_count(30);
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetTemplateList_Req", {&range}));
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetTemplateList_Fin_Ntf"));
  const std::vector<Got> pages = client().Named("Ev_MT_RestGetTemplateList_Rsp");
  // Twenty templates go on a page, so 23 make one full page and one of three. Item 2 of the second
  // page is therefore the 23rd template.
  ASSERT_EQ(2u, pages.size());
  const auto* second = pages[1].Body<mt::TMTTemplateList>(1);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(3u, second->templates().count());
  EXPECT_EQ("Template 23", second->templates().items(2).name());
  // The closing message carries the number of templates read, 23, not the 30 that were asked for.
  EXPECT_EQ(23u, client().Last("Ev_MT_RestGetTemplateList_Fin_Ntf").Body<mt::TU32>()->value());
}

TEST_F(ReadersE2eTest, PortraitIsWrittenIntoThePortraitFolder) {
  // The folder ends with a slash, as the file name is put directly behind it. It is created here,
  // before its path is sent.
  const std::string folder = root_->path() + "/faces/";
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  mt::TString path;
  path.set_value(folder);
  ASSERT_EQ(0u, client().Request("Ev_MT_RestSetPortraitPath_Cmd", {&path}));
  // The command is not answered by a message the test waits for, so the stored path is polled.
  // Asking for the portrait earlier could have it written under the previous path.
  ASSERT_TRUE(Eventually([&] { return RestPortraitPath() == folder; }));
  const std::string picture("\xFF\xD8picture\x00bytes", 15);
  platform().Script("GET", "/pic/alice64.jpg", cloudsim::Response::Text(200, picture));
  client().Subscribe({"Ev_MT_RestGetUserPortrait_Rsp"});
  mt::TMTQueryPortrait q;
  q.set_mtportrait(mt::mtportrait64);
  // Given without a leading slash, while the platform is scripted for "/pic/alice64.jpg": the
  // slash is added on the way.
  q.set_portraitstr("pic/alice64.jpg");
  q.set_filename("alice");
  ASSERT_EQ(0u, client().Request("Ev_MT_RestGetUserPortrait_Req", {&q}));
  ASSERT_TRUE(client().Wait("Ev_MT_RestGetUserPortrait_Rsp"));
  const Got g = client().Last("Ev_MT_RestGetUserPortrait_Rsp");
  EXPECT_EQ(1000u, g.ErrorId());
  EXPECT_EQ("alice", g.Body<mt::TMTQueryPortrait>(1)->filename());
  // The reply names "alice" as it was asked, while the file on disk is "alice.jpg". It is opened
  // as binary so that the comparison covers the picture byte for byte.
  std::ifstream f(folder + "alice.jpg", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_EQ(picture, ss.str());
  EXPECT_TRUE(Eventually([] { return RestSdkRequestCount() == 0; }))
      << "the request and its record were released";
}

}  // namespace
}  // namespace resttest
