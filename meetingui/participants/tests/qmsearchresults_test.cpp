// The search list and field: one request per keyword through the invite
// pane, the start and end notices, the replies in order with bad records
// skipped, the failure lines, the request numbers that keep a late reply
// from replacing a newer list, the row texts, and a screenshot.
#include "qmparticipants/qmsearchresults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/notification.h"
#include "qmparticipants/qminvite.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmparticipantstest/invite_meeting.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmsdktest/sdk_log.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

using qmparticipantstest::InviteMeeting;
using qmparticipantstest::person;
using qmparticipantstest::room;

// The base builds the service before the pane needs it. Here the order of members counts too: list
// refers into the pane, and the window, which holds a plain pointer to the pane, is declared after
// it and so destroyed before it.
struct Search : InviteMeeting {
  std::unique_ptr<QMInviteViewController> pane =
      std::make_unique<QMInviteViewController>(service, [] {});
  QMSearchResultsViewController& list = *pane->searchResultsViewController();
  uikit::Window window{uikit::Size{300, 560}};
  int started = 0;
  int ended = 0;
  Search() {
    // The observers are added before anything is typed, so the counters cover the whole test. They
    // are registered under this, the key by which the destructor removes them; the default centre
    // outlives the struct, and a notice arriving later would write to dead counters.
    auto& centre = foundation::NotificationCenter::defaultCenter();
    centre.addObserver(this, qmnotify::kStartSearch,
                       [this](const foundation::Notification&) { ++started; });
    centre.addObserver(this, qmnotify::kEndSearch,
                       [this](const foundation::Notification&) { ++ended; });
    window.setContentViewController(pane.get());
    window.makeKeyAndOrderFront();
    loop.runUntilIdle();
  }
  ~Search() { foundation::NotificationCenter::defaultCenter().removeObserver(this); }
  // Each call runs doSearch() exactly once, so the expected number of requests can be read off the
  // test.
  void type(const std::string& text) {
    pane->searchField()->setStringValue(text);
    pane->doSearch();
  }
  // These are the keywords as they reached the meeting API, in the order sent, so they show the
  // text after trimming.
  std::vector<std::string> keywords() {
    std::vector<std::string> out;
    for (const auto& c : api->named("findMemberWithKeywords"))
      out.push_back(c.args["keywords"].get<std::string>());
    return out;
  }
  // A record without a display name gives an empty string rather than being left out, so positions
  // match the rows.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const QMParticipant& p : list.searchFirstResultsArray())
      out.push_back(p.displayName().value_or(""));
    return out;
  }
};

TEST(SearchList, OneRequestPerTrimmedKeywordAndRecentContactsForAnEmptyField) {
  Search s;
  s.type(" ali ");
  EXPECT_EQ(s.keywords(), (std::vector<std::string>{"ali"}));
  EXPECT_EQ(s.started, 1);
  EXPECT_TRUE(s.pane->isSearchResultsShown());
  EXPECT_TRUE(s.pane->isClearButtonShown());
  EXPECT_EQ(s.list.heading(), QMParticipantsText("SEARCH_RESULT"));

  s.type("   ");  // blanks only: an empty field
  // The count stays at 1: blanks trim down to nothing, and the pane asks for recent contacts
  // instead.
  EXPECT_EQ(s.keywords().size(), 1u);
  EXPECT_EQ(s.api->named("getMeetingContactWithSuccessBlock").size(), 1u);
  EXPECT_EQ(s.list.heading(), QMParticipantsText("SEARCH_RECENT_MEETING_CONTACT"));
  EXPECT_FALSE(s.pane->isClearButtonShown());

  // A press on the pane hides a recent-contacts list, not a keyword one.
  s.pane->paneMouseDown();
  EXPECT_FALSE(s.pane->isSearchResultsShown());
  s.type("bo");
  s.pane->paneMouseDown();
  EXPECT_TRUE(s.pane->isSearchResultsShown());
  EXPECT_GE(s.ended, 1);
  // An empty keyword given straight to the list, past the pane, sends no request either: the two
  // keywords are still "ali" and "bo".
  s.list.searchWithKeyword(std::string());
  EXPECT_EQ(s.keywords().size(), 2u);
}

TEST(SearchList, RepliesShowTheirRecordsInOrderAndNoneShowsNoResult) {
  Search s;
  s.type("a");
  // The recorded call carries its blocks, so the test decides when, and in which order, the
  // requests are answered.
  auto reply = s.api->named("findMemberWithKeywords")[0];
  // 42 and "x" are not objects and are dropped, so five entries leave three rows. The tags in the
  // first name are there for the plain text check below.
  reply.success(nlohmann::json::array(
      {person("1", 0, "<b>Ann</b>"), 42, room("301"), "x", person("2", 0, "Bo")}));
  s.loop.runUntilIdle();
  EXPECT_EQ(s.names(), (std::vector<std::string>{"<b>Ann</b>", "Room 301", "Bo"}));
  EXPECT_FALSE(s.list.isNoResultShown());
  ASSERT_NE(s.list.cellForRow(0), nullptr);
  // Under Qt's automatic text format the tags would be taken for markup, and a member could style
  // their own row.
  EXPECT_EQ(s.list.cellForRow(0)->name->textFormat(), Qt::PlainText);
  const std::string shot =
      uikittest::saveScreenshot(&s.window, uikittest::screenshotName("search results rows"));
  EXPECT_TRUE(uikittest::drewSomething(shot));

  // A click hands the entry to the pane and clears the list.
  s.list.rowClicked(1);
  ASSERT_EQ(s.pane->invitedArray().size(), 1u);
  // Row numbers count the records kept, not the entries of the reply: the room was third in the
  // reply but is row 1, since 42 was dropped.
  EXPECT_EQ(s.pane->invitedArray()[0].roomId, std::optional<std::string>("301"));
  EXPECT_TRUE(s.list.searchFirstResultsArray().empty());
  s.list.rowClicked(0);  // the list is empty now: nothing
  EXPECT_EQ(s.pane->invitedArray().size(), 1u);

  s.type("b");
  // An object instead of an array counts as an answer without records, so the "no result" text
  // appears. Index 1 is the request for "b"; the one for "a" is still recorded at 0.
  s.api->named("findMemberWithKeywords")[1].success(nlohmann::json::object({{"a", 1}}));
  s.loop.runUntilIdle();
  EXPECT_TRUE(s.list.searchFirstResultsArray().empty());
  EXPECT_TRUE(s.list.isNoResultShown());
}

TEST(SearchList, FailuresAreLoggedAndEmptyTheList) {
  qmsdktest::SdkLog log;
  Search s;
  s.type("a");
  s.api->named("findMemberWithKeywords")[0].success(nlohmann::json::array({person("1")}));
  s.type("b");
  // This fails the newest request, since "b" was typed after "a" had been answered; a failure of
  // an older one would be ignored.
  s.api->named("findMemberWithKeywords")[1].failure(std::string("-1"), std::string("boom"));
  s.loop.runUntilIdle();
  EXPECT_TRUE(s.list.searchFirstResultsArray().empty());
  // The "no result" text belongs to a successful reply without records, so a failure leaves it
  // hidden.
  EXPECT_FALSE(s.list.isNoResultShown());

  // The same course for recent contacts, asked of the list directly: one request that succeeds,
  // then a newer one that fails.
  s.list.showRecentContacts();
  s.api->named("getMeetingContactWithSuccessBlock")[0].success(
      nlohmann::json::array({person("3")}));
  s.list.showRecentContacts();
  s.api->named("getMeetingContactWithSuccessBlock")[1].failure(std::string("500"),
                                                                std::string("down"));
  s.loop.runUntilIdle();
  EXPECT_TRUE(s.list.searchFirstResultsArray().empty());
  EXPECT_FALSE(s.list.isNoResultShown());
  // One error line for each of the two failures. This pattern stops after the file name and the
  // next two start at the closing bracket, so moving the logging code within its file does not
  // break them.
  EXPECT_EQ(log.settledCount(
                "E/QMSearchResultsViewController: (qmsearchresults.cpp:"),
            2u);
  EXPECT_EQ(log.count("): search failed with error code : -1, boom"), 1u);
  EXPECT_EQ(log.count("): get meeting contact failed with error code : 500, down"), 1u);
}

TEST(SearchList, ALateReplyToAnOlderRequestNeverReplacesANewerList) {
  Search s;
  s.type("al");
  s.type("ali");
  auto calls = s.api->named("findMemberWithKeywords");
  ASSERT_EQ(calls.size(), 2u);
  // The newer request is answered first. Then the older one gets both a success and a failure, so
  // that neither path can replace or empty the list that "ali" filled.
  calls[1].success(nlohmann::json::array({person("2", 0, "Alice")}));
  calls[0].success(nlohmann::json::array({person("1", 0, "Al")}));
  calls[0].failure(std::string("-1"), std::string("late"));
  s.loop.runUntilIdle();
  EXPECT_EQ(s.names(), (std::vector<std::string>{"Alice"}));

  // Recent contacts and keywords share the numbering.
  s.list.showRecentContacts();
  // The keyword request is now the newer of the two. If each kind had its own numbers, the recent
  // contacts reply would still be the latest of its kind and would put "Old" over "Bob".
  s.type("bob");
  auto recent = s.api->named("getMeetingContactWithSuccessBlock").back();
  s.api->named("findMemberWithKeywords").back().success(
      nlohmann::json::array({person("3", 0, "Bob")}));
  recent.success(nlohmann::json::array({person("4", 0, "Old")}));
  s.loop.runUntilIdle();
  EXPECT_EQ(s.names(), (std::vector<std::string>{"Bob"}));
  // Equal numbers mean that the list on show belongs to the last request made.
  EXPECT_EQ(s.list.shownRequest(), s.list.lastRequest());
}

TEST(SearchList, RowTextsByTypeAndLanguage) {
  // The tip fields say only whether a tool tip is set, not what it says. The language is a field
  // of its own, so one run covers both whatever language the library is using.
  struct Case {
    nlohmann::json entry;
    QMSearchRowKind kind;
    bool english;
    std::string name, dept;
    bool nameTip, deptTip, badge, photo;
    std::string image;
  };
  // These come from the library's own table rather than being written out, so the expectations
  // hold in whichever language it is read.
  const std::string unknown = QMParticipantsText("DEPT_UNKNOW_TIPS");
  const std::string mail = QMParticipantsText("EXTERNAL_MEMBER_EMAIL_TIPS");
  const std::string outside = QMParticipantsText("EXTERNAL_MEMBER_TIPS");
  using K = QMSearchRowKind;
  // The first name has 2 + 1 + 11 = 14 characters; English keeps 13 and adds dots and a tool tip.
  // A tool tip does not prove a cut: the 21-character name is whole and has one. The rooms' lines
  // of 17 and 18 characters lie on either side of the length where dots and tool tip begin.
  // Selected rows are cut without a tool tip: names of 11 and 12 characters to 10, the room's line
  // from 18 to 16.
  const Case cases[] = {
      // 14 characters that are not all letters: whole in Chinese, cut in English.
      {{{"memberType", 1}, {"displayName", "李四_abcdefghijk"}}, K::kSearchResult, false,
       "李四_abcdefghijk", unknown, false, false, false, true, "conf_default_avatar"},
      {{{"memberType", 1}, {"displayName", "李四_abcdefghijk"}}, K::kSearchResult, true,
       "李四_abcdefghij...", unknown, true, false, false, true, "conf_default_avatar"},
      // Letters, digits and blanks may be ten longer.
      {{{"memberType", 1}, {"displayName", "Alexander Hamilton Jr"}, {"deptNameSplit", "R&D"}},
       K::kSearchResult, false, "Alexander Hamilton Jr", "R&D", true, false, false, true,
       "conf_default_avatar"},
      {{{"memberType", 1}, {"deptNameSplit", "产品与技术中心-平台研发部-客户端组"}},
       K::kSearchResult, false, "", "产品与技术中心-平台研发部-客户...", false, true, false, true,
       "conf_default_avatar"},
      {{{"memberType", 2}, {"displayName", "R1"}, {"city", "Shanghai"}, {"bu", "B2"}},
       K::kSearchResult, false, "R1", "Shanghai-B2", false, false, true, false,
       "conf_default_avatar"},
      {{{"memberType", 2}, {"city", "Shanghai"}, {"bu", "Build-8X"}}, K::kSearchResult, false, "",
       "Shanghai-Build-8X", false, false, true, false, "conf_default_avatar"},  // 17
      {{{"memberType", 2}, {"city", "Shanghai"}, {"bu", "Build-8XY"}}, K::kSearchResult, false, "",
       "Shanghai-Build-8XY...", false, true, true, false, "conf_default_avatar"},  // 18
      {{{"memberType", 3}, {"email", "a@x"}}, K::kSearchResult, false, "", mail, false, false,
       false, true, "conf_search_main_image"},
      {{{"memberType", 3}, {"cellPhone", "139"}}, K::kSearchResult, false, "", outside, false,
       false, false, true, "conf_outer_icon"},
      // The selection's cuts: a person's name 12 in English, else 10.
      {{{"memberType", 1}, {"displayName", "张三丰张三丰张三丰张三"}}, K::kSelected, false,
       "张三丰张三丰张三丰张...", unknown, false, false, false, true, "conf_default_avatar"},
      {{{"memberType", 2}, {"displayName", "会议室会议室会议室会议室"}, {"city", "上海"},
        {"bu", "一号楼一号楼一号楼一号楼一号楼"}},
       K::kSelected, true, "会议室会议室会议室会...", "上海-一号楼一号楼一号楼一号楼一...", false, false,
       true, false, "conf_default_avatar"},
  };
  for (const Case& c : cases) {
    // The texts are worked out from the record, the kind and the language alone, so no window or
    // service is needed. Each check prints the record, which tells the failing case.
    const QMSearchRowTexts t = QMSearchRowTextsFor(QMParticipant(c.entry), c.kind, c.english);
    EXPECT_EQ(t.name, c.name) << c.entry;
    EXPECT_EQ(t.dept, c.dept) << c.entry;
    EXPECT_EQ(t.nameToolTip.has_value(), c.nameTip) << c.entry;
    EXPECT_EQ(t.deptToolTip.has_value(), c.deptTip) << c.entry;
    EXPECT_EQ(t.badgeShown, c.badge) << c.entry;
    EXPECT_EQ(t.photoShown, c.photo) << c.entry;
    EXPECT_EQ(t.photoImage.value_or(""), c.image) << c.entry;
    EXPECT_FALSE(QMParticipantsImage(c.image).isNull()) << c.image;  // the bundle has it
  }
}

TEST(SearchField, ReportsEveryPressAndKeepsItsCentredRectanglesWide) {
  // The delegate is declared before the window, so it is still there while the window is being
  // destroyed.
  struct Clicks : QMSearchFieldDelegate {
    int count = 0;
    void searchFieldClicked(QMSearchField&) override { ++count; }
  } clicks;
  qmsdktest::SdkLog log;
  uikittest::KitRunLoop loop;
  uikit::Window window{uikit::Size{300, 60}};
  QMSearchField* field = QMSearchField::initSearchFieldWithDelegate(&clicks, &window);
  // The field needs a size and a place inside the 300 by 60 window before the simulated click can
  // land on it.
  field->setGeometry(10, 10, 200, 30);
  window.makeKeyAndOrderFront();
  loop.runUntilIdle();
  uikittest::click(field);
  EXPECT_EQ(clicks.count, 1);
  EXPECT_EQ(log.settledCount("Search Mouse Down"), 1u);
  // The button's rectangle comes back wider than it was given, 160 for 100. The text's keeps its
  // width of 200 but starts at 0 instead of 40.
  EXPECT_EQ(QMSearchField::rectForSearchButtonWhenCentered(uikit::Rect{5, 0, 100, 20}).width, 160);
  const uikit::Rect text = QMSearchField::rectForSearchTextWhenCentered(uikit::Rect{40, 0, 200, 20});
  EXPECT_EQ(text.x, 0);
  EXPECT_EQ(text.width, 200);
}

TEST(SearchList, ManyRecordsAreAllKeptAndTheFirstOnesShown) {
  nlohmann::json many = nlohmann::json::array();
  for (int i = 0; i < 50000; ++i) many.push_back({{"memberType", 1}, {"empId", std::to_string(i)}});
  // The reading of the reply is checked by itself first, so a lost record can be told from a limit
  // in the list.
  EXPECT_EQ(QMSearchEntriesFromReply(many).size(), 50000u);
  Search s;
  s.type("x");
  s.api->named("findMemberWithKeywords")[0].success(many);
  s.loop.runUntilIdle();
  // The row count covers all the records, but cells exist for the first 500 only: row 499 has one,
  // row 500 does not. Code that calls cellForRow must therefore expect null even for a row below
  // the count.
  EXPECT_EQ(s.list.numberOfRowsInTableView(), 50000u);
  EXPECT_NE(s.list.cellForRow(499), nullptr);
  EXPECT_EQ(s.list.cellForRow(500), nullptr);
}

}  // namespace
