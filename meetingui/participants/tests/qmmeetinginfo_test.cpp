// The information and phone-join popovers: the rows of both sources, the
// name and link cuts, the sizes, each copy in its order, the invitation text,
// the time text in a fixed zone, the dial-in lines and the numbers page, the
// invite page, and screenshots.
#include "qmparticipants/qmmeetinginfo.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "datetimetest/default_zone.h"
#include "foundation/url_opener.h"
#include "nimbotest/eventually.h"
#include "qmconference/qmconferenceitemmodel.h"
#include "qmparticipants/qminvitepage.h"
#include "qmparticipants/qmparticipants.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmtoastmanager.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "uikit/clipboard.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

// 2024-03-05 14:00 and 15:30 in Shanghai.
constexpr int64_t kStartMs = 1709618400000;
// 5,400,000 ms after the start, which is 90 minutes.
constexpr int64_t kEndMs = 1709623800000;

// Stands in for the host and records what it is told. The constructor flag decides whether it
// claims to answer the two events. Ids are kept under a mutex and the invite count is atomic, so a
// callback may arrive on another thread while the test reads.
class HostDelegate : public QMMeetingHostDelegate {
 public:
  explicit HostDelegate(bool answers) : answers_(answers) {}
  bool answersInMeetingButtonClicked() const override { return answers_; }
  bool answersInviteClicked() const override { return answers_; }
  void onInMeetingButtonClicked(const std::string& id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ids_.push_back(id);
  }
  void onInviteClicked() override { ++invites; }
  // Returns a copy made under the lock, so the caller can compare it without holding anything.
  std::vector<std::string> ids() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ids_;
  }
  std::atomic<int> invites{0};

 private:
  const bool answers_;
  mutable std::mutex mutex_;
  std::vector<std::string> ids_;
};

// The order of the members matters. The zone is set before any time text is made, the toast
// manager needs the window manager's address, and the controller comes last so that it is
// destroyed while the toast manager it points to still exists.
struct Info {
  datetimetest::DefaultZone zone{"Asia/Shanghai"};
  uikittest::KitRunLoop loop;
  QMWindowManager windows;
  QMToastManager toasts{&windows};
  QMMeetingInfoViewController info{QMMeetingInfoViewController::kClassName, QMViewsBundle()};
  Info() {
    info.setToastManager(&toasts);
    // Asks for the view up front, because the tests read the labels and buttons directly without
    // showing a window.
    info.view();
  }
  // Looks at the newest waiting message first, then at the one on screen, and gives an empty text
  // when there is neither.
  std::string lastToast() {
    if (!toasts.messageArray().empty()) return toasts.messageArray().back()->text();
    return toasts.currentToastMessage() ? toasts.currentToastMessage()->text() : "";
  }
  static std::shared_ptr<QMConferenceItemModel> appointment(const std::string& name) {
    auto a = std::make_shared<QMConferenceItemModel>();
    a->appointmentName = name;
    a->starttimeGMT = kStartMs;
    a->endtimeGMT = kEndMs;
    a->password = "9876 5432";
    // The two links differ on purpose: the row and the invitation text use shareUrl, while copying
    // the link takes shortJumpUrl.
    a->shareUrl = "https://m.example/s/abc";
    a->shortJumpUrl = "https://m.example/j/x";
    return a;
  }
};

// isVisible() would be false for every widget here as long as no window is shown. isVisibleTo()
// the parent tells whether the widget itself was hidden.
bool shows(const QWidget* w) { return w->isVisibleTo(w->parentWidget()); }

TEST(MeetingInfo, RowsOfTheAppointmentAndOfTheInterfaceOptions) {
  Info t;
  t.info.setMeetingInfo(Info::appointment("Weekly sync"));
  EXPECT_EQ(t.info.meetingNameLabel->stringValue(), "Weekly sync");
  // Start and end fall on one day, so the date appears once, followed by two spaces.
  EXPECT_EQ(t.info.startEndTextField->stringValue(), "2024-03-05  14:00 ~ 15:30(UTC+8)");
  EXPECT_EQ(t.info.passwordTextField->stringValue(), "9876 5432");
  EXPECT_EQ(t.info.meetingLinkUrl->stringValue(), "https://m.example/s/abc");
  EXPECT_TRUE(shows(t.info.shareMeetingInfoButton));

  Info e;
  QMMeetingGuiTexts options;
  options.meetingTopic = "Town hall";
  options.meetingCode = "123 456 789";
  e.info.setMeetingGuiConfig(options);
  // With only a topic and a code, the time, password and link widgets and the share button stay
  // hidden. The height is 176 and the background holds a single row of 50.
  EXPECT_EQ(e.info.meetingNameLabel->stringValue(), "Town hall");
  EXPECT_EQ(e.info.passwordTextField->stringValue(), "123 456 789");
  EXPECT_FALSE(shows(e.info.startEndTextField));
  EXPECT_FALSE(shows(e.info.timeLabel));
  EXPECT_FALSE(shows(e.info.meetingSecret));
  EXPECT_FALSE(shows(e.info.meetingLinkUrl));
  EXPECT_FALSE(shows(e.info.shareMeetingInfoButton));
  EXPECT_EQ(e.info.contentSize(), (uikit::Size{318, 176}));
  EXPECT_EQ(e.info.idAndLinkBackFrame(), (uikit::Rect{14, 60, 290, 50}));
  options.meetingPassword = "pw";
  e.info.setMeetingGuiConfig(options);
  // The password row adds 30 to both: 176 + 30 = 206 for the popover and 50 + 30 = 80 for the
  // background.
  EXPECT_EQ(e.info.contentSize(), (uikit::Size{318, 206}));
  EXPECT_EQ(e.info.idAndLinkBackFrame(), (uikit::Rect{14, 60, 290, 80}));
  // The password goes as the link comes, so there is again one extra row and the height stays 206.
  // The time text and the share text add nothing to it.
  options.meetingPassword.reset();
  options.meetingUrl = "https://m.example/e";
  options.meetingShareInfo = "Join us";
  options.meetingTime = "Today 10:00";
  e.info.setMeetingGuiConfig(options);
  EXPECT_EQ(e.info.contentSize(), (uikit::Size{318, 206}));
  EXPECT_TRUE(shows(e.info.meetingLinkUrl));
  EXPECT_TRUE(shows(e.info.shareMeetingInfoButton));
  // The time of the options is shown as given, without formatting or a zone.
  EXPECT_EQ(e.info.startEndTextField->stringValue(), "Today 10:00");

  // The appointment, once set, wins over the options.
  e.info.setMeetingInfo(Info::appointment("Planning"));
  EXPECT_EQ(e.info.meetingNameLabel->stringValue(), "Planning");

  uikit::Window window{uikit::Size{318, 236}};
  window.setContentViewController(&t.info);
  window.makeKeyAndOrderFront();
  t.loop.runUntilIdle();
  EXPECT_TRUE(uikittest::drewSomething(
      uikittest::saveScreenshot(&window, uikittest::screenshotName("meeting info rows"))));
  // The controller is a member of t, not owned by the window, so it is taken out before the window
  // is destroyed.
  window.setContentViewController(nullptr);
}

TEST(MeetingInfo, NamesAndLinksAreCut) {
  struct Case {
    std::string name, shown;
    bool tip;
  };
  // The tip begins at 19 characters, before anything is cut. 25 letters stay whole while 25
  // Chinese characters are cut to 19 plus three dots, so the cut does not go by the number of
  // characters alone. An empty name shows the placeholder text without a tip.
  const Case names[] = {
      {"abcdefghijklmnopqr", "abcdefghijklmnopqr", false},          // 18
      {"abcdefghijklmnopqrs", "abcdefghijklmnopqrs", true},         // 19
      {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwxy", true},  // 25 letters
      {std::string("一二三四五六七八九十一二三四五六七八九十一二三四五"),
       "一二三四五六七八九十一二三四五六七八九...", true},
      {"", QMParticipantsText("NO_APPOINTMENT_NAME"), false},
  };
  for (const Case& c : names) {
    // A new controller for each name, so a tip cannot carry over from the case before.
    Info t;
    t.info.setMeetingInfo(Info::appointment(c.name));
    EXPECT_EQ(t.info.meetingNameLabel->stringValue(), c.shown);
    EXPECT_EQ(!t.info.meetingNameLabel->toolTip().isEmpty(), c.tip) << c.name;
  }
  const std::string link28 = "https://m.example/s/12345678";
  // One character over the limit of 28 leaves the first 26 plus three dots, which is 29 characters
  // again.
  const std::string link29 = link28 + "9";
  for (const auto& [url, shown] : std::vector<std::pair<std::string, std::string>>{
           {link28, link28}, {link29, link29.substr(0, 26) + "..."}}) {
    Info t;
    auto a = Info::appointment("x");
    a->shareUrl = url;
    t.info.setMeetingInfo(a);
    EXPECT_EQ(t.info.meetingLinkUrl->stringValue(), shown);
  }

  // Every copy title starts at its button's left edge inside the rows'
  // background, the link's wide English button too.
  Info t;
  t.info.setMeetingInfo(Info::appointment("x"));
  EXPECT_EQ(t.info.meetingUrlButton->width(), QMViewsIsEnglish() ? 200 : 75);
  for (NXFancyButton* b :
       {t.info.passwordCopyButton, t.info.meetingSecretCopyButton, t.info.meetingUrlButton}) {
    ASSERT_TRUE(b->fancyTitle());
    // A title without a font of its own is measured in the button's font.
    const QFontMetrics metrics(b->fancyTitle()->font.value_or(b->font()));
    const int advance = metrics.horizontalAdvance(QString::fromStdString(b->titleText()));
    const bool left = b->fancyTitle()->alignment == uikit::TextAlignment::kLeft;
    // A title that is not left-aligned is taken as centred, so one wider than its button starts
    // outside it: 95 in a button of 75 gives (75 - 95) / 2 = -10, ten to the left of the button.
    // The two checks below keep both ends inside the background.
    const int drawnLeft = b->x() + (left ? 0 : (b->width() - advance) / 2);
    EXPECT_GE(drawnLeft, 0);
    EXPECT_LE(drawnLeft + advance, t.info.idAndLinkBackView->width()) << b->titleText();
  }
}

TEST(MeetingInfo, TimeTextsOfOneDayPastMidnightAndAnotherYear) {
  Info t;
  auto a = Info::appointment("x");
  // 14:00 plus 12 hours. With two dates in the text, the end carries month and day only, and each
  // date is followed by one space.
  a->endtimeGMT = kStartMs + 12 * 3600 * 1000;  // 02:00 the next day
  t.info.setMeetingInfo(a);
  EXPECT_EQ(t.info.startEndTextField->stringValue(), "2024-03-05 14:00 ~ 03-06 02:00(UTC+8)");
  // The same object is changed and set again, and the text follows. Across a year's end the end
  // date is written with its year as well.
  a->starttimeGMT = 1735653600000;  // 2024-12-31 22:00
  a->endtimeGMT = 1735664400000;    // 2025-01-01 01:00
  t.info.setMeetingInfo(a);
  EXPECT_EQ(t.info.startEndTextField->stringValue(),
            "2024-12-31 22:00 ~ 2025-01-01 01:00(UTC+8)");
}

TEST(MeetingInfo, EachCopyTellsTheHostEmptiesTheClipboardWritesAndToasts) {
  struct Case {
    QMMeetingInfoViewController::CopyRow row;
    const char* eventId;
    std::string toastKey;
    bool internal;
    std::string copied;
  };
  using R = QMMeetingInfoViewController::CopyRow;
  // The link row copies the short link, not the one on display. The password row has no password
  // in the options, so it copies an empty text yet still toasts. The invitation of the options is
  // copied as it stands, tags included.
  const Case cases[] = {
      {R::kCode, "info-code-button", "PASSWORD_COPY_TOAST", true, "9876 5432"},
      {R::kLink, "info-url-button", "COPY_MEETING_URL_TOAST", true, "https://m.example/j/x"},
      {R::kPassword, "info-pwd-button", "MEETING_SECRTE_COPY_TOADT", false, ""},
      {R::kCode, "info-code-button", "PASSWORD_COPY_TOAST", false, "123"},
      {R::kInvitation, "info-share-button", "summary_share_tips", false, "Join us <b>now</b>"},
  };
  for (const Case& c : cases) {
    Info t;
    auto host = std::make_shared<HostDelegate>(true);
    t.info.setDelegate(host);
    if (c.internal) {
      t.info.setMeetingInfo(Info::appointment("x"));
    } else {
      QMMeetingGuiTexts options;
      options.meetingCode = "123";
      options.meetingShareInfo = "Join us <b>now</b>";
      t.info.setMeetingGuiConfig(options);
    }
    // A known text beforehand, so that the empty result of the password row proves the old content
    // was removed.
    uikit::setClipboardText("before");
    t.info.copy(c.row);
    EXPECT_EQ(uikit::clipboardText().value_or(""), c.copied) << c.eventId;
    EXPECT_NE(t.lastToast().find(QMViewsText(c.toastKey)), std::string::npos) << c.eventId;
    // The host may be told later than copy() returns, so the test waits for the id before
    // comparing it.
    EXPECT_TRUE(nimbotest::Eventually([&] { return host->ids().size() == 1; }));
    EXPECT_EQ(host->ids(), (std::vector<std::string>{c.eventId}));
  }
  // A host that does not answer hears nothing.
  Info t;
  auto quiet = std::make_shared<HostDelegate>(false);
  t.info.setDelegate(quiet);
  t.info.setMeetingInfo(Info::appointment("x"));
  t.info.copy(R::kCode);
  // The copy does not depend on the host: the code reaches the clipboard although this one answers
  // nothing.
  EXPECT_EQ(uikit::clipboardText().value_or(""), "9876 5432");
}

TEST(MeetingInfo, TheInvitationTextJoinsTheEightTexts) {
  Info t;
  t.info.setMeetingInfo(Info::appointment("Weekly sync"));
  const std::string text = t.info.invitationText();
  const std::string time = "2024-03-05  14:00 ~ 15:30(UTC+8)";
  // Texts 2 to 5 take the name, the time, the code and the link in that order; the other four go
  // in without an argument.
  const std::string expected =
      QMParticipantsText("share_meeting_code_text_external") +
      QMFormatWithArgument(QMParticipantsText("share_meeting_code_text_2"), "Weekly sync") +
      QMFormatWithArgument(QMParticipantsText("share_meeting_code_text_3"), time) +
      QMFormatWithArgument(QMParticipantsText("share_meeting_code_text_4"), "9876 5432") +
      QMFormatWithArgument(QMParticipantsText("share_meeting_code_text_5"),
                           "https://m.example/s/abc") +
      QMParticipantsText("share_meeting_code_text_6") +
      QMParticipantsText("share_meeting_code_text_7") +
      QMParticipantsText("share_meeting_code_text_8");
  EXPECT_EQ(text, expected);
  // The expected text is built with the same helper as the real one, so a missing or unfilled
  // placeholder could go unnoticed in both. These three checks look at the result alone.
  EXPECT_NE(text.find("Weekly sync"), std::string::npos);
  EXPECT_NE(text.find(time), std::string::npos);
  EXPECT_EQ(text.find("%@"), std::string::npos);
}

TEST(PhoneJoin, SixLinesFromTheListAndTheNumbersPage) {
  // Records each address instead of opening it and reports success.
  struct Opener : foundation::UrlOpener {
    std::vector<std::string> opened;
    bool open(const std::string& url) override {
      opened.push_back(url);
      return true;
    }
  } opener;
  foundation::setUrlOpener(&opener);
  uikittest::KitRunLoop loop;
  QMPhoneEnterViewController phone{QMPhoneEnterViewController::kClassName, QMViewsBundle()};
  // The third entry has a number in place of the Chinese name and no English one, and the fourth
  // is not an object at all.
  const nlohmann::json list = nlohmann::json::array({
      {{"countryEn", "China"}, {"countryZh", "中国"}, {"number", "400-000"}},
      {{"countryEn", "Hong Kong"}, {"countryZh", "香港"}, {"number", "852-1"}},
      {{"countryZh", 7}, {"number", "1-1"}},
      "not an entry",
  });
  phone.setDailPhoneList(list);
  const bool english = QMViewsIsEnglish();
  EXPECT_EQ(phone.line(0), english ? "China    400-000" : "中国    400-000");
  EXPECT_EQ(phone.line(1), english ? "Hong Kong    852-1" : "香港    852-1");
  // An unusable country becomes empty, but the four spaces and the number remain. An entry that is
  // no object, or an index past the list, gives an empty line.
  EXPECT_EQ(phone.line(2), "    1-1");
  EXPECT_EQ(phone.line(3), "");
  EXPECT_EQ(phone.line(5), "");
  // The language is passed in here, so both forms are checked whatever language the test runs in.
  EXPECT_EQ(QMPhoneEnterViewController::lineText(list, 0, true), "China    400-000");
  EXPECT_EQ(QMPhoneEnterViewController::lineText(list, 0, false), "中国    400-000");
  // Neither a missing list nor an object in place of the array keeps the old lines.
  phone.setDailPhoneList(std::nullopt);
  EXPECT_EQ(phone.line(0), "");
  phone.setDailPhoneList(nlohmann::json::object());
  EXPECT_EQ(phone.line(0), "");

  phone.morePhoneButtonPressed();  // no web host: nothing opens
  EXPECT_TRUE(opener.opened.empty());
  // A host with a path or a query is refused, while a name with a port is accepted below. The page
  // address is then https, that host and a fixed path.
  EXPECT_FALSE(QMPhoneEnterViewController::setWebHost("evil/path?x"));
  ASSERT_TRUE(QMPhoneEnterViewController::setWebHost("meet.example:8443"));
  phone.morePhoneButtonPressed();
  EXPECT_EQ(opener.opened,
            (std::vector<std::string>{
                "https://meet.example:8443/qenmeeting/web/webvc/conferencePhone"}));
  // The web host and the opener are not tied to this phone object, so both are put back; the
  // opener is a local and must not stay registered after the test.
  QMPhoneEnterViewController::setWebHost("");
  foundation::setUrlOpener(nullptr);

  // The list was replaced by unusable values above, so it is set again to have lines in the
  // picture.
  phone.setDailPhoneList(list);
  uikit::Window window{uikit::Size{300, 240}};
  window.setContentViewController(&phone);
  window.makeKeyAndOrderFront();
  loop.runUntilIdle();
  EXPECT_TRUE(uikittest::drewSomething(
      uikittest::saveScreenshot(&window, uikittest::screenshotName("phone join lines"))));
  window.setContentViewController(nullptr);
}

TEST(PhoneJoin, ThePopoverManagerMakesBothPopoversOnceRegistered) {
  uikittest::KitRunLoop loop;
  // Registration comes before the manager is asked for the popovers. The casts fail both on null
  // and on a controller of another type.
  QMParticipantsRegister();
  QMPopoverViewManager manager;
  EXPECT_NE(dynamic_cast<QMMeetingInfoViewController*>(manager.meetingInfoViewController()),
            nullptr);
  EXPECT_NE(dynamic_cast<QMPhoneEnterViewController*>(manager.phoneEnterViewController()),
            nullptr);
}

TEST(InvitePage, ShareTextCopyAndMail) {
  uikittest::KitRunLoop loop;
  QMWindowManager windows;
  QMToastManager toasts{&windows};
  auto host = std::make_shared<HostDelegate>(true);
  QMMeetingGuiTexts options;
  // 100 * 1024 letters plus the 10 characters of the tagged end make 102,410. Field and clipboard
  // must hold all of them, with the tags as plain characters.
  options.meetingShareInfo = std::string(100 * 1024, 'x') + "<i>end</i>";
  int closed = 0;
  QMInvitePageViewController page(nullptr, [&] { ++closed; }, options, host);
  page.setToastManager(&toasts);
  page.view();
  EXPECT_EQ(page.shareTextField()->stringValue(), *options.meetingShareInfo);
  // Qt's automatic format could take the tags for markup and hide them; plain text shows them as
  // typed.
  EXPECT_EQ(page.shareTextField()->textFormat(), Qt::PlainText);
  page.shareInviteMessagePressed();
  EXPECT_EQ(uikit::clipboardText().value_or(""), *options.meetingShareInfo);
  EXPECT_TRUE(nimbotest::Eventually([&] { return host->ids().size() == 1; }));
  EXPECT_EQ(host->ids()[0], "invite-copy-button");
  // The toast may still be waiting or already be on screen, and either will do.
  ASSERT_FALSE(toasts.messageArray().empty() && !toasts.currentToastMessage());
  page.maillInvitePressed();
  // Checked without waiting, unlike the copy event above: the host hears of the mail invitation
  // before the press returns.
  EXPECT_EQ(host->invites.load(), 1);
  page.closeButtonPressed();
  EXPECT_EQ(closed, 1);

  // No share text: an empty field, and an empty text copied.
  QMInvitePageViewController empty(nullptr, {}, std::nullopt,
                                   std::make_shared<HostDelegate>(false));
  empty.setToastManager(&toasts);
  uikit::Window window{uikit::Size{300, 420}};
  window.setContentViewController(&empty);
  window.makeKeyAndOrderFront();
  loop.runUntilIdle();
  EXPECT_EQ(empty.shareTextField()->stringValue(), "");
  // A known text first, so the empty clipboard afterwards shows that the copy did take place.
  uikit::setClipboardText("before");
  empty.shareInviteMessagePressed();
  EXPECT_EQ(uikit::clipboardText().value_or(""), "");
  EXPECT_TRUE(uikittest::drewSomething(
      uikittest::saveScreenshot(&window, uikittest::screenshotName("invite page text"))));
  window.setContentViewController(nullptr);
}

}  // namespace
