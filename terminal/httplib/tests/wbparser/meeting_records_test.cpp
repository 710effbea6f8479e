// Meeting, room, template and notification records (the meeting family).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "httplib/wbParser.h"
#include "httplib/xmlhelper.h"

using namespace wbParserNS;

namespace {

// Parses a body with a factory pair and hands the record to a check.
template <class T, class New, class Free, class Check>
void WithRecord(New create, Free release, const std::string& body, Check check) {
  // T cannot be deduced from the arguments, so each call names the record type, which has to match
  // the factory pair. The size is requested but not checked.
  uint64_t mem = 0;
  T* rec = nullptr;
  auto* p = create(body.c_str(), static_cast<uint32_t>(body.size()), &mem, &rec);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(rec, nullptr) << body.substr(0, 80);
  // The check runs before the release because the record and its lists belong to the parser; a
  // check must not keep pointers into them. A failed ASSERT inside it leaves just the lambda, so
  // the parser is still released.
  check(*rec);
  release(p);
}

TEST(MeetingList, RelatedRoomsMeetingsAndTheirRoomNumbers) {
  const std::string body =
      "<meetingList>"
      "<relatedData><relatedRooms>"
      "<room><id>11</id><name>Blue</name><regionName>North</regionName></room>"
      "<room><id>12</id><name>Red</name></room>"
      "</relatedRooms></relatedData>"
      "<meetings>"
      "<meeting><id>1</id><subject>Weekly</subject><startTime>2024-01-01 09:00</startTime>"
      "<endTime>2024-01-01 10:00</endTime><organigerStid>st1</organigerStid><status>2</status>"
      "<isVideoMeeting>1</isVideoMeeting><feedbackStatus>3</feedbackStatus>"
      "<regularId>9</regularId><rooms><int>11</int><int>12</int><int></int></rooms></meeting>"
      "<note>skipped</note>"
      "<meeting><id>2</id><subject>Other</subject></meeting>"
      "</meetings></meetingList>";
  WithRecord<t_wbParse_m_meeting_list>(
      wbParse_m_meeting_list_new, wbParse_m_meeting_list_free, body,
      [](const t_wbParse_m_meeting_list& r) {
        // relatedRooms and meetings are held inside the record, so their counts can be read
        // without a null check. Their items can be null, which is why the counts are asserted
        // before an item is touched.
        ASSERT_EQ(r.relatedRooms.count, 2);
        EXPECT_EQ(r.relatedRooms.items[0].id, 11);
        EXPECT_STREQ(r.relatedRooms.items[0].name, "Blue");
        EXPECT_STREQ(r.relatedRooms.items[0].regionName, "North");
        // The second room has no regionName element, and a missing text reads as an empty string.
        EXPECT_STREQ(r.relatedRooms.items[1].regionName, "");
        ASSERT_EQ(r.meetings.count, 2);  // only "meeting" children
        const t_wbParse_m_meeting& m = r.meetings.items[0];
        EXPECT_EQ(m.id, 1);
        EXPECT_STREQ(m.subject, "Weekly");
        EXPECT_STREQ(m.endTime, "2024-01-01 10:00");
        EXPECT_STREQ(m.organigerStid, "st1");
        EXPECT_EQ(m.status, 2);
        EXPECT_EQ(m.isVideoMeeting, 1);
        EXPECT_EQ(m.feedbackStatus, 3);
        EXPECT_EQ(m.regularId, 9);
        // The empty third int is kept as 0 and not skipped, so a list can hold a 0 that stands for
        // no number in the body.
        ASSERT_EQ(m.rooms.count, 3);
        EXPECT_EQ(m.rooms.items[0], 11);
        EXPECT_EQ(m.rooms.items[1], 12);
        EXPECT_EQ(m.rooms.items[2], 0);
        // A meeting without a rooms element gets count 0 and null items, with no empty array
        // behind it.
        EXPECT_EQ(r.meetings.items[1].rooms.count, 0);
        EXPECT_EQ(r.meetings.items[1].rooms.items, nullptr);
      });
  // relatedData without relatedRooms: no rooms, meetings still read
  WithRecord<t_wbParse_m_meeting_list>(
      wbParse_m_meeting_list_new, wbParse_m_meeting_list_free,
      "<r><relatedData><room><id>1</id></room></relatedData><meetings><meeting/></meetings></r>",
      [](const t_wbParse_m_meeting_list& r) {
        // The room sits directly under relatedData here. It is not picked up, because rooms are
        // looked for inside relatedRooms.
        EXPECT_EQ(r.relatedRooms.count, 0);
        EXPECT_EQ(r.relatedRooms.items, nullptr);
        EXPECT_EQ(r.meetings.count, 1);
      });
}

TEST(MeetingInfo, VirtualMeetingFieldsComeFromVMeeting) {
  std::string brief(1600, 'b');
  const std::string body =
      "<meeting><id>77</id><subject>Plan</subject><status>1</status>"
      "<organigerStId>capital</organigerStId><organigerStid>small</organigerStid>"
      "<brief>" + brief + "</brief>"
      "<vMeeting><e164>0512111</e164><templateId>t-1</templateId>"
      "<templateName>HD</templateName><password>s3cret</password><shortNO>42</shortNO>"
      "<state>5</state><isAutoCall>1</isAutoCall></vMeeting>"
      "<rooms><room><id>3</id><name>R3</name></room></rooms>"
      "<persons><person><stId>p1</stId><entMail>a@b</entMail><name>Ann</name>"
      "<participateNO>8</participateNO><isParticipated>1</isParticipated>"
      "<participateType>2</participateType></person><person/></persons></meeting>";
  WithRecord<t_wbParse_m_meeting_info>(
      wbParse_m_meeting_info_new, wbParse_m_meeting_info_free, body,
      [](const t_wbParse_m_meeting_info& r) {
        EXPECT_EQ(r.id, 77);
        EXPECT_STREQ(r.organigerStId, "capital");
        // 1600 bytes are cut to 1509, which leaves one place for the terminator in a field of
        // 1510.
        EXPECT_EQ(strlen(r.brief), 1509u);
        // These fields, down to isAutoCall, are read one level deeper than the subject or the
        // status, from the vMeeting child.
        EXPECT_STREQ(r.e164, "0512111");
        EXPECT_STREQ(r.templateId, "t-1");
        EXPECT_STREQ(r.templateName, "HD");
        EXPECT_STREQ(r.password, "s3cret");
        EXPECT_EQ(r.shortNO, 42);
        EXPECT_EQ(r.state, 5);
        EXPECT_EQ(r.isAutoCall, 1);
        ASSERT_EQ(r.rooms.count, 1);
        EXPECT_STREQ(r.rooms.items[0].name, "R3");
        // The empty person element still makes a record with empty fields, so the count follows
        // the elements and not their content.
        ASSERT_EQ(r.persons.count, 2);
        EXPECT_STREQ(r.persons.items[0].stId, "p1");
        // The number is kept as text here, while shortNO above is read as an integer.
        EXPECT_STREQ(r.persons.items[0].participateNO, "8");
        EXPECT_EQ(r.persons.items[0].participateType, 2);
        EXPECT_STREQ(r.persons.items[1].name, "");
      });
  WithRecord<t_wbParse_m_meeting_info>(
      wbParse_m_meeting_info_new, wbParse_m_meeting_info_free,
      "<meeting><e164>top-level</e164><shortNO>4</shortNO></meeting>",
      [](const t_wbParse_m_meeting_info& r) {
        // Without vMeeting the same names at the top level are ignored: the texts stay empty and
        // the numbers 0.
        EXPECT_STREQ(r.e164, "");
        EXPECT_STREQ(r.templateId, "");
        EXPECT_STREQ(r.templateName, "");
        EXPECT_STREQ(r.password, "");
        EXPECT_EQ(r.shortNO, 0);
        EXPECT_EQ(r.state, 0);
        EXPECT_EQ(r.isAutoCall, 0);
      });
}

TEST(MeetingRecords, TextsAreCutAtCapacityAndAtACharacter) {
  // subject holds 109 bytes: 108 ASCII + a 2-byte character would end at 110.
  std::string subject = std::string(108, 's') + "\xC3\xA9" + "more";
  WithRecord<t_wbParse_m_regular_info>(
      wbParse_m_regular_info_new, wbParse_m_regular_info_free,
      "<r><subject>" + subject + "</subject><weekDays>" + std::string(73, 'w') +
          "</weekDays><brief>" + std::string(1507, 'b') + "\xE4\xB8\xAD" +
          "</brief><meetings><int>5</int><x>6</x><int>7</int></meetings></r>",
      [](const t_wbParse_m_regular_info& r) {
        // The character that does not fit goes as a whole, and the "more" behind it is not moved
        // up to fill the free byte: the result is a prefix of the input.
        EXPECT_EQ(std::string(r.subject), std::string(108, 's'));
        EXPECT_EQ(strlen(r.weekDays), 73u);  // exactly capacity - 1 stays whole
        EXPECT_EQ(std::string(r.brief), std::string(1507, 'b'));  // 1510 bytes: the character goes
        // The x element between the two numbers is passed over, so 7 becomes the second item and
        // not the third.
        ASSERT_EQ(r.meetings.count, 2);
        EXPECT_EQ(r.meetings.items[0], 5);
        EXPECT_EQ(r.meetings.items[1], 7);
      });
}

TEST(RoomRecords, DeviceMasks) {
  // An id n from 1 to 32 sets bit n - 1, and other values set nothing. So "1,3, 32" gives 1 + 4 +
  // 0x80000000 = 0x80000005, and "0,33,-1" gives 0. A repeated id sets the same bit again, hence 2
  // and not 4 for "2,2". Spaces around a number and letters after it do no harm: "5y" counts as 5
  // and gives 16, while "x" and empty parts are skipped.
  struct Case {
    const char* ids;
    uint32_t mask;
  } cases[] = {
      {"1,3, 32", 0x80000005u}, {"0,33,-1", 0}, {"2,2", 2}, {"4,", 8},
      {",,x,5y", 16},           {"", 0},        {"  7 ", 64},
  };
  for (const Case& c : cases) {
    WithRecord<t_wbParse_m_room_list>(
        wbParse_m_room_list_new, wbParse_m_room_list_free,
        std::string("<r><total>1</total><rooms><room><id>5</id><deviceIds>") + c.ids +
            "</deviceIds><peopleAdmit>12</peopleAdmit><regionId>4</regionId></room>"
            "</rooms></r>",
        [&](const t_wbParse_m_room_list& r) {
          EXPECT_EQ(r.total, 1);
          ASSERT_EQ(r.rooms.count, 1);
          EXPECT_EQ(r.rooms.items[0].deviceIdMask, c.mask) << c.ids;
          EXPECT_EQ(r.rooms.items[0].peopleAdmit, 12);
          EXPECT_EQ(r.rooms.items[0].regionId, 4);
        });
  }
  // over 1023 bytes: what lies beyond is not read
  std::string longIds = std::string(1020, 'x') + ",1,2";
  WithRecord<t_wbParse_m_room_list>(
      wbParse_m_room_list_new, wbParse_m_room_list_free,
      "<r><rooms><room><deviceIds>" + longIds + "</deviceIds></room></rooms></r>",
      [](const t_wbParse_m_room_list& r) {
        ASSERT_EQ(r.rooms.count, 1);
        // The 1020 letters, a comma, the 1 and a second comma fill 1023 bytes. The 2 is byte 1024,
        // so bit 1 stays clear and the mask is 1.
        EXPECT_EQ(r.rooms.items[0].deviceIdMask, 1u);
      });
  WithRecord<t_wbParse_m_room_info>(
      wbParse_m_room_info_new, wbParse_m_room_info_free,
      "<room><id>9</id><name>Big</name><e164>123</e164><remark>ok</remark>"
      "<deviceIds><int>4</int><int>1</int><int>5</int></deviceIds></room>",
      [](const t_wbParse_m_room_info& r) {
        EXPECT_EQ(r.id, 9);
        EXPECT_STREQ(r.e164, "123");
        // Here the ids are int children instead of one comma-separated text. 4 and 1 give 8 + 1 =
        // 9; the 5 sets no bit, although in the comma form above it gives 16.
        EXPECT_EQ(r.deviceIdMask, 9u);
      });
}

TEST(RoomRecords, NamedListsLockResultsAndRegions) {
  WithRecord<t_wbParse_m_normal_room_list>(
      wbParse_m_normal_room_list_new, wbParse_m_normal_room_list_free,
      "<r><start>10</start><count>2</count><data>"
      "<meetingRoom><meetingRoomId>4</meetingRoomId><meetingRoomName>Four</meetingRoomName>"
      "<regionName>ignored</regionName><id>99</id></meetingRoom><room><id>1</id></room>"
      "</data></r>",
      [](const t_wbParse_m_normal_room_list& r) {
        EXPECT_EQ(r.start, 10);
        // This count is copied from the body, whereas data.count is the number of records made.
        // The two differ here, 2 against 1, so loops over the items must use data.count.
        EXPECT_EQ(r.count, 2);
        ASSERT_EQ(r.data.count, 1);
        // The id comes from meetingRoomId, and the plain id of 99 is ignored. The same holds for
        // regionName, which this kind of list does not read. The sibling named room is not a
        // meetingRoom and makes no record.
        EXPECT_EQ(r.data.items[0].id, 4);
        EXPECT_STREQ(r.data.items[0].name, "Four");
        EXPECT_STREQ(r.data.items[0].regionName, "");
      });
  WithRecord<t_wbParse_m_normal_room_list>(
      wbParse_m_normal_room_list_new, wbParse_m_normal_room_list_free,
      "<r><start>1</start><count>3</count><data><room><id>1</id></room></data></r>",
      [](const t_wbParse_m_normal_room_list& r) {
        EXPECT_EQ(r.data.count, 0);
        EXPECT_EQ(r.count, 3);
      });
  WithRecord<t_wbParse_m_short_rooms>(
      wbParse_m_short_rooms_new, wbParse_m_short_rooms_free,
      "<r><rooms><room><id>6</id><name>Six</name><regionName>x</regionName></room></rooms></r>",
      [](const t_wbParse_m_short_rooms& r) {
        ASSERT_EQ(r.rooms.count, 1);
        EXPECT_EQ(r.rooms.items[0].id, 6);
        // The short form reads the id and the name but leaves regionName empty even when the body
        // has one.
        EXPECT_STREQ(r.rooms.items[0].regionName, "");
      });
  WithRecord<t_wbParse_m_room_lock_result_items>(
      wbParse_m_room_lock_result_items_new, wbParse_m_room_lock_result_items_free,
      "<r><success>True</success><meetingFormKey>k</meetingFormKey><lockdetail>"
      "<roomLockResultRow><roomId>1</roomId><lock>false</lock></roomLockResultRow>"
      "<roomLockResultRow><roomId>2</roomId><roomName>Two</roomName><lock>TRUE</lock>"
      "</roomLockResultRow></lockdetail></r>",
      [](const t_wbParse_m_room_lock_result_items& r) {
        // The comparison with "true" ignores case: "True" and, in the second row, "TRUE" both give
        // 1.
        EXPECT_EQ(r.success, 1);
        EXPECT_STREQ(r.meetingFormKey, "k");
        ASSERT_EQ(r.lockdetail.count, 2);
        EXPECT_EQ(r.lockdetail.items[0].lock, 0);
        EXPECT_EQ(r.lockdetail.items[1].lock, 1);
        EXPECT_STREQ(r.lockdetail.items[1].roomName, "Two");
      });
  // The whole text has to be the word. A prefix such as "tru", a longer text such as "truex", and
  // other common ways to say yes, such as "1", count as false.
  const char* notTrue[] = {"1", "yes", "true x", "truex", "tru", ""};
  for (const char* t : notTrue) {
    WithRecord<t_wbParse_m_room_lock_result_items>(
        wbParse_m_room_lock_result_items_new, wbParse_m_room_lock_result_items_free,
        std::string("<r><success>") + t + "</success></r>",
        [&](const t_wbParse_m_room_lock_result_items& r) { EXPECT_EQ(r.success, 0) << t; });
  }
  WithRecord<t_wbParse_m_regions>(
      wbParse_m_regions_new, wbParse_m_regions_free,
      "<r><companyStid>c1</companyStid></r>", [](const t_wbParse_m_regions& r) {
        // A missing regions element does not spoil the record: the other field is still filled.
        EXPECT_STREQ(r.companyStid, "c1");
        EXPECT_EQ(r.regions.count, 0);
      });
  WithRecord<t_wbParse_m_regions>(
      wbParse_m_regions_new, wbParse_m_regions_free,
      "<r><regions><region><id>2</id><name>East</name></region></regions></r>",
      [](const t_wbParse_m_regions& r) {
        ASSERT_EQ(r.regions.count, 1);
        EXPECT_STREQ(r.regions.items[0].name, "East");
      });
}

TEST(TemplateRecords, IdsAreTexts) {
  WithRecord<t_wbParse_m_templateList>(
      wbParse_m_templateList_new, wbParse_m_templateList_free,
      "<r><templates><template><id>abc</id><name>Std</name></template><x/>"
      "<template><id>2</id></template></templates></r>",
      [](const t_wbParse_m_templateList& r) {
        ASSERT_EQ(r.templates.count, 2);
        // "abc" would be lost if the id were read as a number, so template ids need a text field,
        // unlike room and meeting ids.
        EXPECT_STREQ(r.templates.items[0].id, "abc");
        EXPECT_STREQ(r.templates.items[1].id, "2");
      });
  WithRecord<t_wbParse_m_template_info>(
      wbParse_m_template_info_new, wbParse_m_template_info_free,
      "<t><id>x1</id><resolution>1080p</resolution><bandwidth>2M</bandwidth>"
      "<persons><person><name>Bo</name></person></persons></t>",
      [](const t_wbParse_m_template_info& r) {
        EXPECT_STREQ(r.resolution, "1080p");
        ASSERT_EQ(r.persons.count, 1);
        EXPECT_STREQ(r.persons.items[0].name, "Bo");
      });
}

// Builds one notification. The name of the type element is a parameter so that a test can send the
// type under another spelling. The content is inserted as it stands, so it has to bring its own
// content element; an empty string leaves the element out.
std::string Notify(const std::string& typeElement, int type, const std::string& content) {
  return "<notify><id>5</id><receiverStId>rcv</receiverStId><" + typeElement + ">" +
         std::to_string(type) + "</" + typeElement + "><companyStId>co</companyStId>" +
         "<createTime>now</createTime>" + content + "</notify>";
}

TEST(NotifyRecords, ContentKindFollowsTheMessageType) {
  const std::string rooms =
      "<content><meetingId>8</meetingId><subject>S</subject><rooms>"
      "<room><id>1</id><roomId>101</roomId><name>A</name></room>"
      "<room><id>2</id><name>B</name></room></rooms></content>";
  WithRecord<t_wbParse_m_notify>(
      wbParse_m_notify_new, wbParse_m_notify_free, Notify("messgaeType", 110, rooms),
      [](const t_wbParse_m_notify& r) {
        EXPECT_EQ(r.id, 5);
        EXPECT_STREQ(r.receiverStId, "rcv");
        EXPECT_EQ(r.messageType, 110);
        ASSERT_NE(r.content, nullptr);
        // The message type alone tells which record content points to, so this cast has to agree
        // with the 110 passed in above. A cast to the record of another type would read fields at
        // the wrong places.
        auto* c = static_cast<const t_wbParse_m_notify_rooms*>(r.content);
        EXPECT_EQ(c->meetingId, 8);
        ASSERT_EQ(c->rooms.count, 2);
        // For type 110 the room number is taken from id; the roomId of 101 in the same room is
        // ignored.
        EXPECT_EQ(c->rooms.items[0].id, 1);
        EXPECT_EQ(c->rooms.items[1].id, 2);
      });
  WithRecord<t_wbParse_m_notify>(
      wbParse_m_notify_new, wbParse_m_notify_free, Notify("messgaeType", 102, rooms),
      [](const t_wbParse_m_notify& r) {
        auto* c = static_cast<const t_wbParse_m_notify_meeting*>(r.content);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->rooms.count, 2);
        // The same body under type 102 is read by roomId instead. The first room becomes 101, and
        // the second, which has no roomId, becomes 0 while its name is still read.
        EXPECT_EQ(c->rooms.items[0].id, 101);
        EXPECT_EQ(c->rooms.items[1].id, 0);  // only "id": 0
        EXPECT_STREQ(c->rooms.items[1].name, "B");
      });
  // the type under the correctly spelt name is not the platform's element
  WithRecord<t_wbParse_m_notify>(
      wbParse_m_notify_new, wbParse_m_notify_free, Notify("messageType", 110, rooms),
      [](const t_wbParse_m_notify& r) {
        // With no messgaeType element the type is 0, and the content is not read although the body
        // has one.
        EXPECT_EQ(r.messageType, 0);
        EXPECT_EQ(r.content, nullptr);
      });
  // 101 and 120 lie on either side of the types tested here with content, and -5 is a negative
  // value. The content element is present in each body, so the null comes from the type and not
  // from the input.
  for (int type : {101, 120, -5}) {
    WithRecord<t_wbParse_m_notify>(
        wbParse_m_notify_new, wbParse_m_notify_free, Notify("messgaeType", type, rooms),
        [](const t_wbParse_m_notify& r) { EXPECT_EQ(r.content, nullptr); });
  }
  WithRecord<t_wbParse_m_notify>(
      wbParse_m_notify_new, wbParse_m_notify_free,
      Notify("messgaeType", 111, "<content><headline>3</headline></content>"),
      [](const t_wbParse_m_notify& r) {
        // Null is possible for content, so it is checked before the cast result is used.
        ASSERT_NE(r.content, nullptr);
        EXPECT_EQ(static_cast<const t_wbParse_m_notify_headline*>(r.content)->headline, 3);
      });
  // a known type without content: an empty content of its kind
  for (int type : {113, 114}) {
    WithRecord<t_wbParse_m_notify>(
        wbParse_m_notify_new, wbParse_m_notify_free, Notify("messgaeType", type, ""),
        [](const t_wbParse_m_notify& r) {
          // Readers can rely on a record for such a type: its fields are zero when the body brings
          // nothing.
          ASSERT_NE(r.content, nullptr);
          EXPECT_EQ(static_cast<const t_wbParse_m_notify_room*>(r.content)->roomId, 0);
        });
  }
  WithRecord<t_wbParse_m_notify>(
      wbParse_m_notify_new, wbParse_m_notify_free,
      Notify("messgaeType", 112,
             "<content><meetingId>4</meetingId><stId>s</stId><reasonId>6</reasonId></content>"),
      [](const t_wbParse_m_notify& r) {
        auto* c = static_cast<const t_wbParse_m_notify_feedback*>(r.content);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->meetingId, 4);
        EXPECT_STREQ(c->stId, "s");
        EXPECT_EQ(c->reasonId, 6);
      });
}

TEST(NotifyRecords, ListsTakeOnlyNotifyChildren) {
  std::string body = "<list>" +
                     Notify("messgaeType", 102,
                            "<content><rooms><room><roomId>1</roomId></room></rooms></content>") +
                     "<other/>" + Notify("messgaeType", 105, "<content><regularId>3</regularId>"
                                                              "</content>") +
                     Notify("messgaeType", 119, "") + "</list>";
  WithRecord<t_wbParse_m_notifys>(
      wbParse_m_notifys_new, wbParse_m_notifys_free, body, [](const t_wbParse_m_notifys& r) {
        // The list has four children, and the other element between the notifications is skipped
        // without leaving a gap. Each item gets content by its own type, so the items of one list
        // can point to different records.
        ASSERT_EQ(r.count, 3);
        EXPECT_NE(r.items[0].content, nullptr);
        EXPECT_EQ(static_cast<const t_wbParse_m_notify_regular*>(r.items[1].content)->regularId,
                  3);
        // Type 119 comes without a content element and still gets a record.
        EXPECT_NE(r.items[2].content, nullptr);
      });
  WithRecord<t_wbParse_app_notifys>(
      wbParse_app_notifys_new, wbParse_app_notifys_free,
      "<r><notify><amount>4</amount><messageType>meeting</messageType></notify><x/>"
      "<notify><amount>2</amount></notify></r>",
      [](const t_wbParse_app_notifys& r) {
        ASSERT_EQ(r.count, 2);
        EXPECT_EQ(r.items[0].amount, 4);
        // In this record messageType is a text under the plain spelling, unlike the integer read
        // from messgaeType in the notifications above. The second item has none and would read as
        // empty.
        EXPECT_STREQ(r.items[0].messageType, "meeting");
      });
}

TEST(NamedReaders, RoomPersonIntAndFieldMapForms) {
  TiXmlElement* root = XmlParseRoot(
      "<rooms><room><no>3</no><id>1</id><name>N</name><regionName>R</regionName></room>"
      "<person><name>P</name></person><int>9</int></rooms>",
      "x");
  ASSERT_NE(root, nullptr);
  wbInlineList<t_wbParse_m_room> rooms{0, nullptr};
  // The last argument names the child that holds the room number: "no" gives 3, while null in the
  // next call falls back to id and gives 1.
  wbReadRoomList(root, &rooms, "no");
  ASSERT_EQ(rooms.count, 1);
  EXPECT_EQ(rooms.items[0].id, 3);
  EXPECT_STREQ(rooms.items[0].regionName, "R");
  // Called directly, a reader leaves the items to the caller, who frees them with the count. The
  // list is then set back to empty before it is used again, since it still holds the freed
  // pointer.
  wbRecordFree(rooms.items, rooms.count);

  rooms = {0, nullptr};
  wbReadRoomList(root, &rooms, nullptr);
  ASSERT_EQ(rooms.count, 1);
  EXPECT_EQ(rooms.items[0].id, 1);
  wbRecordFree(rooms.items, rooms.count);

  // The map gives the child names for the number and the name, in that order, and then how many
  // names are in use. With two names regionName stays unread even though the room has one.
  TWbFieldMap two{{"no", "name"}, 2};
  rooms = {0, nullptr};
  wbReadNamedRoomList(root, &rooms, "room", &two);
  ASSERT_EQ(rooms.count, 1);
  EXPECT_EQ(rooms.items[0].id, 3);
  EXPECT_STREQ(rooms.items[0].name, "N");
  EXPECT_STREQ(rooms.items[0].regionName, "");
  wbRecordFree(rooms.items, rooms.count);

  // A map of three names is not used to fill the fields. The room still counts as one item, so the
  // block has to be freed like the others.
  TWbFieldMap three{{"no", "name", "regionName"}, 3};
  rooms = {0, nullptr};
  wbReadNamedRoomList(root, &rooms, "room", &three);
  ASSERT_EQ(rooms.count, 1);  // made, left empty
  EXPECT_EQ(rooms.items[0].id, 0);
  EXPECT_STREQ(rooms.items[0].name, "");
  wbRecordFree(rooms.items, rooms.count);

  // With no names the reader makes no items at all, in contrast to the map of three.
  TWbFieldMap none{{}, 0};
  rooms = {0, nullptr};
  wbReadNamedRoomList(root, &rooms, "room", &none);
  EXPECT_EQ(rooms.count, 0);
  // A null element name or a null map leaves the empty list as it was, so there is nothing to free
  // afterwards.
  wbReadNamedRoomList(root, &rooms, nullptr, &two);
  wbReadNamedRoomList(root, &rooms, "room", nullptr);
  EXPECT_EQ(rooms.items, nullptr);

  wbInlineList<t_wbParse_m_person> persons{0, nullptr};
  // The three readers work on the same root, which mixes a room, a person and an int. Each takes
  // the children of its own name, so every list ends up with one item.
  wbReadPersonList(root, &persons);
  ASSERT_EQ(persons.count, 1);
  EXPECT_STREQ(persons.items[0].name, "P");
  wbRecordFree(persons.items, persons.count);

  wbInlineList<int32_t> ints{0, nullptr};
  wbReadIntList(root, &ints);
  ASSERT_EQ(ints.count, 1);
  EXPECT_EQ(ints.items[0], 9);
  wbRecordFree(ints.items, ints.count);

  int32_t one = 5;
  // With a null element the target keeps its old value instead of being set to 0, so a caller has
  // to give it a default first.
  wbRecordRead<int32_t>(nullptr, &one);
  EXPECT_EQ(one, 5);

  t_wbParse_m_notify_brief brief;
  // This record lives on the stack and is not made by a factory, so it has to be zeroed by hand
  // before a reader fills it.
  memset(&brief, 0, sizeof(brief));
  // The room has no subject child, so the reader runs for type 104 and leaves the text empty.
  wbReadNotifyContent(XmlGetChild("room", root), &brief, 104);
  EXPECT_STREQ(brief.subject, "");
  wbReadNotifyContent(root, &brief, 150);  // unknown type: nothing
  XmlFreeNode(root);
}

}  // namespace
