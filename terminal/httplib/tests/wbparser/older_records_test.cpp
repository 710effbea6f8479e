// Directory, feed, group and private-message records (the older family),
// monitor groups and the address book.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "httplib/wbParser.h"
#include "httplib/xmlhelper.h"

using namespace wbParserNS;

namespace {

template <class T, class New, class Free, class Check>
void WithRecord(New create, Free release, const std::string& body, Check check,
                uint64_t* memOut = nullptr) {
  uint64_t mem = 0;
  T* rec = nullptr;
  auto* p = create(body.c_str(), static_cast<uint32_t>(body.size()), &mem, &rec);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(rec, nullptr) << body.substr(0, 80);
  check(*rec);
  if (memOut != nullptr) *memOut = mem;
  release(p);
}

std::string User(const std::string& id, const std::string& extra = "") {
  return "<user><id>" + id + "</id><name>n" + id + "</name>" + extra + "</user>";
}

TEST(Departments, EveryChildIsAnItemAndUsersAreOwned) {
  const std::string body =
      "<departments><department><departmentId>1</departmentId>"
      "<departmentName>R&amp;D</departmentName><fullPath>/co/rd</fullPath><parentId>0</parentId>"
      "<leaf>true</leaf><users>" +
      User("a", "<profile><jobTitle>dev</jobTitle><birthYear>1990</birthYear></profile>"
                "<onlineState><wbOnline>on</wbOnline></onlineState>"
                "<depts><dept><departmentId>1</departmentId><deptPosition>lead</deptPosition>"
                "</dept><dept/></depts>") +
      User("b") + "<anything/></users></department>"
                  "<team><departmentId>2</departmentId></team></departments>";
  uint64_t mem = 0;
  WithRecord<t_wbParse_Velt_Departments>(
      wbParse_Velt_Departments_new, wbParse_Velt_Departments_free, body,
      [](const t_wbParse_Velt_Departments& r) {
        ASSERT_EQ(r.count, 2);
        const t_wbParse_Velt_Department& d = r.items[0];
        EXPECT_EQ(d.departmentId, 1);
        EXPECT_STREQ(d.departmentName, "R&D");
        EXPECT_STREQ(d.fullPath, "/co/rd");
        EXPECT_STREQ(d.leaf, "true");
        ASSERT_NE(d.users, nullptr);
        ASSERT_EQ(d.users->count, 3);
        const t_wbParse_Velt_User& u = d.users->items[0];
        EXPECT_STREQ(u.id, "a");
        EXPECT_STREQ(u.name, "na");
        ASSERT_NE(u.profile, nullptr);
        EXPECT_STREQ(u.profile->jobTitle, "dev");
        EXPECT_EQ(u.profile->birthYear, 1990);
        ASSERT_NE(u.onlineState, nullptr);
        EXPECT_STREQ(u.onlineState->wbOnline, "on");
        ASSERT_NE(u.depts, nullptr);
        ASSERT_EQ(u.depts->count, 2);
        EXPECT_STREQ(u.depts->items[0].deptPosition, "lead");
        EXPECT_EQ(d.users->items[1].profile, nullptr);
        EXPECT_EQ(d.users->items[1].depts, nullptr);
        EXPECT_EQ(r.items[1].departmentId, 2);
        EXPECT_EQ(r.items[1].users, nullptr);
      },
      &mem);
  EXPECT_EQ(mem, sizeof(t_wbParse_Velt_Departments) + 2 * sizeof(t_wbParse_Velt_Department) +
                     sizeof(t_wbParse_Velt_UserList) + 3 * sizeof(t_wbParse_Velt_User) +
                     sizeof(t_wbParse_Velt_UserProfile) + sizeof(t_wbParse_Velt_OnlineState) +
                     sizeof(t_wbParse_Velt_Depts) + 2 * sizeof(t_wbParse_Velt_Dept));
}

TEST(EntUsers, MembershipsTextsAndKeptLengths) {
  std::string name257(257, 'n');
  const std::string body =
      "<entUsers>"
      "<entUser><stid>s1</stid><entName>e</entName><portrait32>p32</portrait32>"
      "<portrait256>p256</portrait256><enableSatelliteP2P>false</enableSatelliteP2P>"
      "<limited>4294967297</limited><enable>truetrue</enable></entUser>"
      "<entUser><stid>s2</stid><depts/></entUser>"
      "<entUser><depts><dept><departmentName>X</departmentName></dept></depts></entUser>"
      "</entUsers>";
  WithRecord<t_wbParse_Velt_EntUsers>(
      wbParse_Velt_EntUsers_new, wbParse_Velt_EntUsers_free, body,
      [](const t_wbParse_Velt_EntUsers& r) {
        ASSERT_EQ(r.count, 3);
        EXPECT_STREQ(r.items[0].stid, "s1");
        EXPECT_STREQ(r.items[0].portrait32, "p32");
        EXPECT_STREQ(r.items[0].portrait256, "p256");
        EXPECT_STREQ(r.items[0].enableSatelliteP2P, "false");
        EXPECT_EQ(r.items[0].limited, 1);  // low 32 bits of 2^32 + 1
        EXPECT_STREQ(r.items[0].enable, "truet");  // flags keep 5 bytes
        EXPECT_EQ(r.items[0].depts, nullptr);
        ASSERT_NE(r.items[1].depts, nullptr);
        EXPECT_EQ(r.items[1].depts->count, 0);
        EXPECT_EQ(r.items[1].depts->items, nullptr);
        ASSERT_NE(r.items[2].depts, nullptr);
        ASSERT_EQ(r.items[2].depts->count, 1);
        EXPECT_STREQ(r.items[2].depts->items[0].departmentName, "X");
      });
  WithRecord<t_wbParse_Velt_User>(
      wbParse_Velt_User_new, wbParse_Velt_User_free,
      "<user><name>" + name257 + "</name><e164>" + std::string(16, '1') + "</e164><jid>" +
          std::string(70, 'j') + "</jid></user>",
      [](const t_wbParse_Velt_User& u) {
        EXPECT_EQ(std::string(u.name), std::string(256, 'n'));
        EXPECT_EQ(strlen(u.e164), 16u);
        EXPECT_EQ(strlen(u.jid), 64u);
      });
}

TEST(OlderRecords, ResultPageSearchAndNotifies) {
  WithRecord<t_wbParse_Velt_Result>(
      wbParse_Velt_Result_new, wbParse_Velt_Result_free,
      "<result><entUser><stid>me</stid><password>pw</password></entUser>"
      "<entConfig><xmppDomain>x.y</xmppDomain><tcpPort>5222</tcpPort></entConfig></result>",
      [](const t_wbParse_Velt_Result& r) {
        ASSERT_NE(r.entUser, nullptr);
        EXPECT_STREQ(r.entUser->stid, "me");
        ASSERT_NE(r.entConfig, nullptr);
        EXPECT_STREQ(r.entConfig->tcpPort, "5222");
      });
  WithRecord<t_wbParse_Velt_Page>(
      wbParse_Velt_Page_new, wbParse_Velt_Page_free,
      "<page><totalCount>2</totalCount><entUsers><a/><b/></entUsers></page>",
      [](const t_wbParse_Velt_Page& r) {
        EXPECT_EQ(r.totalCount, 2);
        ASSERT_NE(r.entUsers, nullptr);
        EXPECT_EQ(r.entUsers->count, 2);
      });
  WithRecord<t_wbParse_Velt_searchDepartment>(
      wbParse_Velt_searchDepartment_new, wbParse_Velt_searchDepartment_free,
      "<r><totalNum>  -5</totalNum><data><department><users><user/></users></department></data>"
      "</r>",
      [](const t_wbParse_Velt_searchDepartment& r) {
        EXPECT_EQ(r.totalNum, -5);
        ASSERT_NE(r.data, nullptr);
        ASSERT_EQ(r.data->count, 1);
        ASSERT_NE(r.data->items[0].users, nullptr);
        EXPECT_EQ(r.data->items[0].users->count, 1);
      });
  WithRecord<t_wbParse_Velt_Users>(
      wbParse_Velt_Users_new, wbParse_Velt_Users_free,
      "<r><pageSize>20</pageSize><avaCount>abc</avaCount><data/></r>",
      [](const t_wbParse_Velt_Users& r) {
        EXPECT_EQ(r.pageSize, 20);
        EXPECT_EQ(r.avaCount, 0);
        ASSERT_NE(r.data, nullptr);
        EXPECT_EQ(r.data->count, 0);
      });
  WithRecord<t_wbParse_Velt_Notifies>(
      wbParse_Velt_Notifies_new, wbParse_Velt_Notifies_free,
      "<r><notify><amount>3</amount><messageType>at</messageType></notify><x/></r>",
      [](const t_wbParse_Velt_Notifies& r) {
        ASSERT_EQ(r.count, 2);
        EXPECT_EQ(r.items[0].amount, 3);
        EXPECT_STREQ(r.items[0].messageType, "at");
      });
}

TEST(MonitorAndAddressBook, OnlyTheirItemNames) {
  WithRecord<t_wbParse_monitor_groups>(
      wbParse_monitor_groups_new, wbParse_monitor_groups_free,
      "<r><group><groupId>g1</groupId><devices><device><e164>1</e164></device><x/>"
      "<device><deviceGUID>guid</deviceGUID></device></devices></group><device/>"
      "<group/></r>",
      [](const t_wbParse_monitor_groups& r) {
        ASSERT_EQ(r.count, 2);
        EXPECT_STREQ(r.items[0].groupId, "g1");
        ASSERT_EQ(r.items[0].devices.count, 2);
        EXPECT_STREQ(r.items[0].devices.items[1].deviceGUID, "guid");
        EXPECT_EQ(r.items[1].devices.count, 0);
      });
  WithRecord<t_wbParse_monitor_group>(
      wbParse_monitor_group_new, wbParse_monitor_group_free,
      "<group><leaf>1</leaf></group>",
      [](const t_wbParse_monitor_group& r) { EXPECT_STREQ(r.leaf, "1"); });
  WithRecord<t_wbParse_addressbook>(
      wbParse_addressbook_new, wbParse_addressbook_free,
      "<r><address><stid>a</stid><jid>j</jid></address><other/></r>",
      [](const t_wbParse_addressbook& r) {
        ASSERT_EQ(r.count, 1);
        EXPECT_STREQ(r.items[0].jid, "j");
      });
}

TEST(FeedRecords, ThreadsIdListsAndDecimals) {
  const std::string body =
      "<messages><meta><readFeedId>0042</readFeedId><totalCount>-12</totalCount></meta>"
      "<threadMessage>"
      "<subjectStyleThread><id>1</id><subject><id>1234567890123</id><hot>1234567890123</hot>"
      "<referencedUserIds><int>9007199254740993</int><int>word</int></referencedUserIds>"
      "<pictures><picture><pictureUrl>u</pictureUrl></picture></pictures>"
      "<attachments><attachment><fileName>f</fileName></attachment></attachments></subject>"
      "<replies><feedMessage><repliedToId>4294967297</repliedToId>"
      "<topicIds><int>1</int></topicIds></feedMessage></replies></subjectStyleThread>"
      "<replyStyleThread><reply><id>3</id></reply><refReply/>"
      "<createLikeTime>" + std::string(40, 't') + "</createLikeTime></replyStyleThread>"
      "<other/>"
      "<subjectStyleThread/>"
      "</threadMessage>"
      "<relatedData><relatedUsers><user><userId>u1</userId><userData><name>N</name></userData>"
      "</user></relatedUsers><relatedGroups><group><groupId>77</groupId><groupData><name>G"
      "</name></groupData></group></relatedGroups><relatedTopics><topic><topicId>5</topicId>"
      "</topic></relatedTopics></relatedData></messages>";
  WithRecord<t_wbParse_Velt_Messages>(
      wbParse_Velt_Messages_new, wbParse_Velt_Messages_free, body,
      [](const t_wbParse_Velt_Messages& r) {
        ASSERT_NE(r.meta, nullptr);
        EXPECT_STREQ(r.meta->readFeedId, "42");
        EXPECT_STREQ(r.meta->oldestFeedId, "0");  // absent
        EXPECT_STREQ(r.meta->totalCount, "-12");
        ASSERT_NE(r.threadMessage, nullptr);
        const t_wbParse_Velt_ThreadMessage& t = *r.threadMessage;
        ASSERT_EQ(t.subjectStyleThread.count, 2);
        ASSERT_EQ(t.replyStyleThread.count, 1);
        const t_wbParse_Velt_SubjectThread& st = t.subjectStyleThread.items[0];
        ASSERT_NE(st.subject, nullptr);
        EXPECT_STREQ(st.subject->hot, "1234567890123");
        EXPECT_STREQ(st.subject->id, "1234567890123");
        ASSERT_NE(st.subject->referencedUserIds, nullptr);
        ASSERT_EQ(st.subject->referencedUserIds->count, 2);
        EXPECT_EQ(st.subject->referencedUserIds->items[0], 9007199254740993LL);
        EXPECT_EQ(st.subject->referencedUserIds->items[1], 0);
        EXPECT_EQ(st.subject->topicIds, nullptr);
        ASSERT_NE(st.subject->pictures, nullptr);
        EXPECT_STREQ(st.subject->pictures->items[0].pictureUrl, "u");
        ASSERT_NE(st.subject->attachments, nullptr);
        EXPECT_STREQ(st.subject->attachments->items[0].fileName, "f");
        ASSERT_NE(st.replies, nullptr);
        ASSERT_EQ(st.replies->count, 1);
        EXPECT_STREQ(st.replies->items[0].repliedToId, "4294967297");
        ASSERT_NE(st.replies->items[0].topicIds, nullptr);
        const t_wbParse_Velt_ReplyThread& rt = t.replyStyleThread.items[0];
        ASSERT_NE(rt.reply, nullptr);
        EXPECT_STREQ(rt.reply->id, "3");
        EXPECT_NE(rt.refReply, nullptr);
        EXPECT_EQ(rt.subject, nullptr);
        EXPECT_EQ(strlen(rt.createLikeTime), 30u);
        ASSERT_NE(r.relatedData, nullptr);
        ASSERT_NE(r.relatedData->relatedUsers, nullptr);
        EXPECT_STREQ(r.relatedData->relatedUsers->items[0].userData->name, "N");
        EXPECT_STREQ(r.relatedData->relatedGroups->items[0].groupId, "77");
        EXPECT_STREQ(r.relatedData->relatedGroups->items[0].groupData->name, "G");
        EXPECT_STREQ(r.relatedData->relatedTopics->items[0].topicId, "5");
        EXPECT_EQ(r.relatedData->relatedTopics->items[0].topicData, nullptr);
      });
}

TEST(FeedRecords, GroupsPrivateFeedsAndLikes) {
  WithRecord<t_wbParse_Velt_Groups>(
      wbParse_Velt_Groups_new, wbParse_Velt_Groups_free,
      "<r><totalPage>3</totalPage><data><group><name>g</name><groupStatistics>"
      "<memberNum>12</memberNum><groupUid>gu</groupUid></groupStatistics></group></data></r>",
      [](const t_wbParse_Velt_Groups& r) {
        EXPECT_EQ(r.totalPage, 3);
        ASSERT_NE(r.data, nullptr);
        ASSERT_EQ(r.data->count, 1);
        ASSERT_NE(r.data->items[0].groupStatistics, nullptr);
        EXPECT_EQ(r.data->items[0].groupStatistics->memberNum, 12);
      });
  WithRecord<t_wbParse_Velt_PrivateContacters>(
      wbParse_Velt_PrivateContacters_new, wbParse_Velt_PrivateContacters_free,
      "<r><data><privateContacter><count>2</count><privateFeed><content>hi</content>"
      "<sender><name>s</name></sender><receiver><name>r</name></receiver></privateFeed>"
      "</privateContacter></data></r>",
      [](const t_wbParse_Velt_PrivateContacters& r) {
        ASSERT_NE(r.data, nullptr);
        ASSERT_EQ(r.data->count, 1);
        const t_wbParse_Velt_PrivateContacter& c = r.data->items[0];
        EXPECT_EQ(c.count, 2);
        ASSERT_NE(c.privateFeed, nullptr);
        EXPECT_STREQ(c.privateFeed->content, "hi");
        EXPECT_STREQ(c.privateFeed->sender->name, "s");
        EXPECT_STREQ(c.privateFeed->receiver->name, "r");
      });
  WithRecord<t_wbParse_Velt_Like_Page>(
      wbParse_Velt_Like_Page_new, wbParse_Velt_Like_Page_free,
      "<r><pageSize>5</pageSize><data><messages><meta/></messages></data></r>",
      [](const t_wbParse_Velt_Like_Page& r) {
        EXPECT_EQ(r.pageSize, 5);
        ASSERT_NE(r.data, nullptr);
        ASSERT_NE(r.data->messages, nullptr);
        EXPECT_NE(r.data->messages->meta, nullptr);
      });
  WithRecord<t_wbParse_Velt_Like>(wbParse_Velt_Like_new, wbParse_Velt_Like_free,
                                  "<like><userName>u</userName><feedId>12</feedId></like>",
                                  [](const t_wbParse_Velt_Like& r) {
                                    EXPECT_STREQ(r.userName, "u");
                                    EXPECT_STREQ(r.feedId, "12");
                                  });
}

TEST(RecordOperations, CreateCountsAndIdItems) {
  TiXmlElement* root = XmlParseRoot("<ids><i>12</i><i>-3</i></ids>", "ids");
  ASSERT_NE(root, nullptr);
  uint64_t mem = 0;
  t_wbParse_Velt_IdList* ids = wbRecordCreate<t_wbParse_Velt_IdList>(root, &mem);
  ASSERT_NE(ids, nullptr);
  ASSERT_EQ(ids->count, 2);
  EXPECT_EQ(ids->items[1], -3);
  EXPECT_EQ(mem, sizeof(t_wbParse_Velt_IdList) + 2 * sizeof(int64_t));
  wbRecordFree(ids, 1);
  mem = 0;
  int64_t* one = wbRecordCreate<int64_t>(XmlGetChild("i", root), &mem);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(*one, 12);
  EXPECT_EQ(mem, sizeof(int64_t));
  wbRecordFree(one, 1);
  EXPECT_EQ(wbRecordCreate<t_wbParse_Velt_User>(nullptr, &mem), nullptr);
  EXPECT_EQ(wbRecordAlloc<t_wbParse_Velt_User>(0), nullptr);
  wbRecordFree<t_wbParse_Velt_User>(nullptr, 3);
  // read into an array of several records, freed together
  t_wbParse_Velt_Department* many = wbRecordAlloc<t_wbParse_Velt_Department>(3);
  ASSERT_NE(many, nullptr);
  TiXmlElement* dep = XmlParseRoot("<d><users><u/><u/></users></d>", "d");
  for (int i = 0; i < 3; ++i) wbRecordRead(dep, &many[i], nullptr);
  EXPECT_EQ(many[2].users->count, 2);
  wbRecordFree(many, 3);
  XmlFreeNode(dep);
  XmlFreeNode(root);
}

TEST(ElementNames, TableEndsAndBounds) {
  EXPECT_STREQ(wbElementName(0), "notify");
  EXPECT_STREQ(wbElementName(5), "department");
  EXPECT_STREQ(wbElementName(99), "messages");
  EXPECT_STREQ(wbElementName(218), "int");
  EXPECT_STREQ(wbElementName(268), "relatedRooms");
  EXPECT_STREQ(wbElementName(279), "int");
  EXPECT_EQ(wbElementName(280), nullptr);
  EXPECT_EQ(wbElementName(-1), nullptr);
}

}  // namespace
