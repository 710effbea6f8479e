// The parser template, its factories, the error reply and the bounds that
// every factory keeps on hostile bodies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "httplib/wbParser.h"
#include "httplib/xmlhelper.h"

using namespace wbParserNS;

namespace {

TEST(WbParseFactory, ParsesUpToTheFirstNul) {
  const char body[] = "<reply><total>7</total></reply>\0<garbage";
  uint64_t mem = 123;
  t_wbParse_m_room_list* rec = nullptr;
  // sizeof(body) also spans the inner NUL and the garbage behind it, so a parser that trusted the
  // length would meet broken markup.
  auto* p = wbParse_m_room_list_new(body, sizeof(body), &mem, &rec);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(rec, nullptr);
  // The record handed out is the parser's own, not a copy. It must not be used after the parser is
  // released, nor freed separately.
  EXPECT_EQ(rec, p->m_ptResult);
  EXPECT_EQ(rec->total, 7);
  EXPECT_EQ(mem, sizeof(t_wbParse_m_room_list));  // the meeting family adds nothing
  wbParse_m_room_list_free(p);
}

TEST(WbParseFactory, ForeignRootGivesZeroRecord) {
  uint64_t mem = 0;
  t_wbParse_m_meeting_info* rec = nullptr;
  // A length of 0 does not make the body empty here: the text is read as a NUL-terminated string,
  // and a record comes back.
  auto* p = wbParse_m_meeting_info_new("<other><x>1</x></other>", 0, &mem, &rec);
  ASSERT_NE(rec, nullptr);
  t_wbParse_m_meeting_info zero;
  // memcmp also compares padding bytes, so both sides have to be zeroed as whole blocks, not field
  // by field.
  memset(&zero, 0, sizeof(zero));
  EXPECT_EQ(memcmp(rec, &zero, sizeof(zero)), 0);
  EXPECT_EQ(mem, sizeof(t_wbParse_m_meeting_info));
  wbParse_m_meeting_info_free(p);
}

TEST(WbParseFactory, FailedParseKeepsMemSizeAndStillReleases) {
  const char* bodies[] = {"", "<a><b></a>", "not xml at all", nullptr};
  for (const char* body : bodies) {
    uint64_t mem = 4242;
    // The address 1 is a marker: the check for nullptr below proves that the factory itself clears
    // the pointer when the parse fails.
    t_wbParse_Velt_Departments* rec = reinterpret_cast<t_wbParse_Velt_Departments*>(1);
    auto* p = wbParse_Velt_Departments_new(body, 10, &mem, &rec);
    // A failed parse still returns a parser object, so callers must test the record, not the
    // parser, and must release the parser in both cases.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rec, nullptr);
    EXPECT_EQ(mem, 4242u);
    wbParse_Velt_Departments_free(p);
  }
  wbParse_Velt_Departments_free(nullptr);
  // result and memSize may be left out
  wbParse_m_notify_free(wbParse_m_notify_new("<notify/>", 0, nullptr, nullptr));
}

TEST(WbParseFactory, OlderFamilyCountsWhatItAllocates) {
  uint64_t mem = 0;
  t_wbParse_Velt_Departments* rec = nullptr;
  auto* p = wbParse_Velt_Departments_new(
      "<departments><department><departmentId>3</departmentId></department></departments>", 0,
      &mem, &rec);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->count, 1);
  EXPECT_EQ(rec->items[0].departmentId, 3);
  // The department has no users element, so its list is not allocated and adds nothing to the size
  // checked next.
  EXPECT_EQ(rec->items[0].users, nullptr);
  // One department gives the outer record plus one item. In this family the size grows with the
  // lists, unlike the room list above, which reports its outer record alone.
  EXPECT_EQ(mem, sizeof(t_wbParse_Velt_Departments) + sizeof(t_wbParse_Velt_Department));
  wbParse_Velt_Departments_free(p);
}

TEST(WbParseErrorReply, CutsFieldsAndReadsTheCode) {
  std::string longRequest(300, 'r');
  std::string body = "<hash><request>" + longRequest +
                     "</request><error>token expired, please sign in again</error>"
                     "<code>10101</code><extra/></hash>";
  uint64_t mem = 99;
  t_wbParse_ErrorReply* out = nullptr;
  t_wbParse_ErrorReply* r = wbParseErrorReply(body.c_str(), 0, &mem, &out);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(out, r);
  // The size is set to 0 rather than to the size of the reply, so it cannot be used to tell
  // whether a reply was made.
  EXPECT_EQ(mem, 0u);
  // 300 bytes are cut to 264, with the terminator at index 264.
  EXPECT_EQ(std::string(r->request), std::string(264, 'r'));
  EXPECT_EQ(r->request[264], '\0');
  EXPECT_STREQ(r->error, "token expired, please sign in again");
  // The same element fills two fields, once as a number and once as text.
  EXPECT_EQ(r->code, 10101);
  EXPECT_STREQ(r->codeText, "10101");
  for (uint32_t v : r->params) EXPECT_EQ(v, 0u);
  wbFreeErrorReply(r);
}

TEST(WbParseErrorReply, NeverFailsOnItsInput) {
  const char* bodies[] = {nullptr, "", "<<<", "<hash/>"};
  for (const char* body : bodies) {
    uint64_t mem = 5;
    t_wbParse_ErrorReply* r = wbParseErrorReply(body, 0, &mem, nullptr);
    // In contrast to the factories, a null, empty or broken body still gives a record, with zero
    // and empty fields. The caller can read it without a check on the parse, but has to free it.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->code, 0);
    EXPECT_EQ(r->error[0], '\0');
    EXPECT_EQ(r->request[0], '\0');
    EXPECT_EQ(mem, 0u);
    wbFreeErrorReply(r);
  }
  wbFreeErrorReply(nullptr);
}

TEST(WbParseErrorReply, LongErrorIsCutAtACharacter) {
  // 40 ASCII bytes then a 3-byte character across the 41-byte limit.
  std::string err = std::string(40, 'e') + "\xE4\xB8\xAD" + "tail";
  std::string body = "<hash><error>" + err + "</error></hash>";
  t_wbParse_ErrorReply* r = wbParseErrorReply(body.c_str(), 0, nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  // A plain cut at 41 bytes would leave the lone lead byte E4 at the end, so the whole character
  // is dropped and 40 bytes remain.
  EXPECT_EQ(std::string(r->error), std::string(40, 'e'));
  wbFreeErrorReply(r);
}

TEST(WbErrorRecord, ReadOperationTakesErrorCodeAndCodeFromError) {
  TiXmlElement* root = XmlParseRoot(
      "<hash><request>/api/x</request><error_code>20001</error_code><error>403 forbidden</error>"
      "</hash>",
      "e");
  ASSERT_NE(root, nullptr);
  uint64_t mem = 0;
  // Built straight from an element, the record is filled by other rules than in wbParseErrorReply:
  // codeText comes from error_code, and code is the number that opens the error text, so "403
  // forbidden" gives 403.
  t_wbParse_ErrorReply* r = wbRecordCreate<t_wbParse_ErrorReply>(root, &mem);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(mem, sizeof(t_wbParse_ErrorReply));
  EXPECT_STREQ(r->request, "/api/x");
  EXPECT_STREQ(r->codeText, "20001");
  EXPECT_STREQ(r->error, "403 forbidden");
  EXPECT_EQ(r->code, 403);
  // The second argument is the number of records in the block. The element tree is not part of the
  // record and is freed on its own below.
  wbRecordFree(r, 1);
  EXPECT_EQ(wbRecordCreate<t_wbParse_ErrorReply>(nullptr, &mem), nullptr);
  XmlFreeNode(root);
}

// Every factory on hostile bodies: a defined result and a clean release
// (the sanitizer run checks the latter).
#define ALL_PARSE_TYPES(X)                                                               \
  X(Velt_Departments) X(Velt_Department) X(Velt_searchDepartment) X(Velt_searchUser)     \
  X(Velt_Like_Page) X(Velt_Result) X(Velt_EntUser) X(Velt_EntUsers) X(Velt_Page)         \
  X(Velt_Messages) X(Velt_Notifies) X(Velt_Users) X(Velt_Topic) X(Velt_Like)             \
  X(Velt_Groups) X(Velt_GroupCreate) X(Velt_PrivateContacters) X(Velt_PrivateFeeds)      \
  X(Velt_PrivateFeed) X(Velt_User) X(m_meeting_list) X(m_meeting_info) X(m_room_list)    \
  X(m_normal_room_list) X(m_room_info) X(m_room_status) X(m_short_rooms)                 \
  X(m_templateList) X(m_template_info) X(m_notifys) X(m_notify) X(m_regular_info)        \
  X(app_notifys) X(monitor_group) X(monitor_groups) X(addressbook) X(m_regions)          \
  X(m_room_lock_result_items)

std::string Soup() {
  // Every element name the records look for, nested a few levels, with long,
  // numeric, non-UTF-8 and empty texts.
  const char* names[] = {"data", "users", "user", "depts", "dept", "profile", "onlineState",
                         "entUsers", "entUser", "entConfig", "meta", "threadMessage",
                         "subjectStyleThread", "replyStyleThread", "subject", "replies",
                         "refReply", "reply", "relatedData", "relatedUsers", "userData",
                         "relatedGroups", "groupData", "relatedTopics", "topicData",
                         "messages", "groupStatistics", "privateFeed", "sender", "receiver",
                         "referencedUserIds", "topicIds", "likeByIds", "pictures",
                         "attachments", "meetings", "meeting", "rooms", "room", "int",
                         "relatedRooms", "vMeeting", "persons", "person", "meetingRoom",
                         "deviceIds", "lockdetail", "roomLockResultRow", "regions", "region",
                         "templates", "template", "notify", "content", "messgaeType",
                         "devices", "device", "group", "address", "name", "id", "body"};
  // The texts are handed out in turn, so their order matters together with that of the names:
  // messgaeType has index 54, and 54 % 7 = 5 gives it "110", a type whose content is read. A name
  // added before it shifts this pairing.
  std::string text[] = {std::string(3000, 'x'), "123456789012345678901234", "\xff\xfe\xc3",
                        "", "-1", "110", "1,2,,x,40"};
  std::string inner;
  size_t t = 0;
  for (const char* n : names) {
    inner += std::string("<") + n + ">" + text[t++ % 7] + "</" + n + ">";
  }
  std::string level = inner;
  for (int depth = 0; depth < 4; ++depth) {
    std::string next;
    // The cut to 4000 bytes keeps a level near 250 KB; without it each pass would multiply the
    // size by the 62 names. A cut may fall inside a tag, which adds broken markup to the mix.
    for (const char* n : names) next += std::string("<") + n + ">" + level.substr(0, 4000) + "</" + n + ">";
    level = next;
  }
  return "<root>" + inner + level.substr(0, 60000) + "</root>";
}

TEST(WbParseFactory, HostileBodiesGiveDefinedResults) {
  std::string soup = Soup();
  std::string deep;
  // 100,000 open tags without an end stress the nesting depth, while the 5000 siblings below
  // stress the list length.
  for (int i = 0; i < 100000; ++i) deep += "<data>";
  std::string wide = "<root><data>";
  for (int i = 0; i < 5000; ++i) wide += "<user/>";
  wide += "</data></root>";
  const std::string bodies[] = {soup, deep, wide, "<root>", "<root/>", "\xef\xbb\xbf<r/>"};
  for (const std::string& b : bodies) {
#define RUN(T)                                                   \
  {                                                              \
    uint64_t mem = 0;                                            \
    t_wbParse_##T* rec = nullptr;                                \
    auto* p = wbParse_##T##_new(b.c_str(), 0, &mem, &rec);       \
    ASSERT_NE(p, nullptr);                                       \
    wbParse_##T##_free(p);                                       \
  }
    // The record is not checked, because some bodies may fail to parse; what is required is a
    // parser object that can be released.
    ALL_PARSE_TYPES(RUN)
#undef RUN
  }
}

TEST(WbParseFactory, RecordBudgetBoundsHugeCounts) {
  // 20,000 users of ~2.5 KB each would be 50 MB; a 1 MB budget refuses the list.
  std::string body = "<root><data>";
  for (int i = 0; i < 20000; ++i) body += "<u/>";
  body += "</data><totalNum>3</totalNum></root>";
  // The budget is shared by later parses, so it is saved here and put back right after the call,
  // before the assertions: a failed ASSERT leaves the test at once and would otherwise keep the
  // small budget for the tests that follow.
  uint64_t saved = wbGetRecordBudget();
  wbSetRecordBudget(1024 * 1024);
  uint64_t mem = 0;
  t_wbParse_Velt_searchUser* rec = nullptr;
  auto* p = wbParse_Velt_searchUser_new(body.c_str(), 0, &mem, &rec);
  wbSetRecordBudget(saved);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->totalNum, 3);  // the rest is still read
  // The list itself exists although its items were refused. Code that walks it has to go by the
  // count, which is 0 to match the null items.
  ASSERT_NE(rec->data, nullptr);
  EXPECT_EQ(rec->data->count, 0);
  EXPECT_EQ(rec->data->items, nullptr);
  // requested sizes are counted also when refused
  EXPECT_EQ(mem, sizeof(t_wbParse_Velt_searchUser) + sizeof(t_wbParse_Velt_UserList) +
                     20000 * sizeof(t_wbParse_Velt_User));
  wbParse_Velt_searchUser_free(p);

  // the same reply within the default budget
  p = wbParse_Velt_searchUser_new(body.c_str(), 0, &mem, &rec);
  ASSERT_NE(rec->data, nullptr);
  // The children are named "u", not "user", and are counted all the same.
  EXPECT_EQ(rec->data->count, 20000);
  wbParse_Velt_searchUser_free(p);
}

}  // namespace
