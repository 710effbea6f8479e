// The toast manager on the ManualClock with made-up feeds: the makers
// table, the queueing and merging rules, the 3.0 s display, the permanent
// and network strips, the service's tips, callers on other threads, the
// services the conference service calls, and a screenshot of the strips.
#include "qmviews/qmtoastmanager.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "foundation/notification.h"
#include "qmconference/qmfeedclient.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmmanagerservices.h"
#include "qmviews/qmscreenrecording.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "uikit/view.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using std::chrono::milliseconds;

namespace {

using Feed = std::shared_ptr<QMFeedClient>;

// The default weak value 1 is the one for which the network strip stays hidden; the strip tests
// pass 2 or 3 to bring it up.
Feed feed(const std::string& uuid, const std::string& name, int64_t weak = 1) {
  auto f = std::make_shared<QMFeedClient>();
  f->uuid = uuid;
  f->setDisplay(name);
  f->isWeakNet = weak;
  return f;
}

// The strips as the big video view places them: the ordinary and the
// permanent strip in one place at the top, the network strip below.
struct Strips {
  // The order of these members matters, since they are built from top to bottom and destroyed in
  // reverse: the loop outlives the windows, the manager gets the address of a window manager that
  // already exists, and strip() needs video to be set.
  uikittest::KitRunLoop loop;
  QMWindowManager windows;
  QMToastManager toasts{&windows};
  uikit::Window window{uikit::Size{800, 450}};
  QMView* video = new QMView(&window);
  QMToastView* ordinary = strip();
  QMToastView* net = strip();
  QMToastView* permanent = strip();
  Feed ann = feed("u-ann", "Ann");
  Feed bo = feed("u-bo", "Bo");
  Feed cy = feed("u-cy", "Cy");

  // The manager is given its three strips before the window shows, and the loop then runs to idle,
  // so a test starts with no start-up events pending.
  Strips() {
    video->setGeometry(0, 0, 800, 450);
    video->setBackgroundColor(uikit::Color::rgb255(0x2B, 0x33, 0x3E));
    toasts.initToastView(ordinary);
    toasts.initNetToastView(net);
    toasts.initPermanentToastView(permanent);
    window.makeKeyAndOrderFront();
    loop.runUntilIdle();
  }
  // A strip starts hidden, so one that is visible later was shown by the manager. All three start
  // at y 20 with a height of 40; the network strip moves to 20 + 40 = 60 when another strip is
  // above it. The parent view owns the strip.
  QMToastView* strip() {
    auto* s = new QMToastView(video);
    s->setupView();
    s->setGeometry(220, 20, 360, 40);
    s->setHidden(true);
    return s;
  }
  // The manager's current message is null when no notice shows; "(none)" lets a test compare that
  // state as text.
  std::string current() {
    return toasts.currentToastMessage() ? toasts.currentToastMessage()->text() : "(none)";
  }
  // Lists only the notices still queued, in queue order; the one on the strip is not among them.
  std::vector<std::string> waiting() {
    std::vector<std::string> out;
    for (const auto& m : toasts.messageArray()) out.push_back(m->text());
    return out;
  }
  static std::string says(const char* key) { return QMViewsText(key); }
};

// The names may be a merged list. The blank is put in even for an empty name, so muted("") begins
// with a blank.
std::string muted(const std::string& names) { return names + " " + QMViewsText("MUTED_BY_PERSON"); }
std::string online(const std::string& name) { return name + " " + QMViewsText("ONLINE_TOAST_TIPS"); }

TEST(ToastMakers, TheTableCoversEveryMakerOnceWithTextsInBothLanguages) {
  EXPECT_EQ(kQMToastMakerCount, 34u);
  std::set<int64_t> kinds;
  for (size_t i = 0; i < kQMToastMakerCount; ++i) {
    const QMToastMakerRow& row = kQMToastMakers[i];
    // The table is indexed by the enum's value, as the rows picked by hand below show, so row i
    // has to belong to maker i. A row added out of order would give its maker another one's text
    // and kind.
    EXPECT_EQ(static_cast<size_t>(row.maker), i) << row.operation;
    kinds.insert(row.messageType);
    // A row may have no key, and then there is no text to look up in either language.
    if (!row.key) continue;
    for (const char* language : {"en", "zh-Hans"}) {
      QMBundleBridge::setLanguage(language);
      EXPECT_FALSE(QMViewsText(row.key).empty()) << row.key << " in " << language;
    }
  }
  // The language is global state, so it is cleared here; otherwise later tests in the same process
  // would run in the last language of the loop.
  QMBundleBridge::setLanguage(std::nullopt);
  // Several makers share a kind: the 34 rows come down to 15 distinct kinds, and 2 and 3 are not
  // among them. Queueing and merging go by kind, so a changed number here changes which notices
  // are joined.
  EXPECT_EQ(kinds, (std::set<int64_t>{0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  // A few rows by hand.
  const QMToastMakerRow& master = kQMToastMakers[static_cast<size_t>(QMToastMaker::kMeetingMasterChange)];
  EXPECT_STREQ(master.key, "MSATER_CHANGE_FOR_SELF");
  EXPECT_EQ(master.text, QMToastText::kDisplayAndKeyText);
  const QMToastMakerRow& code = kQMToastMakers[static_cast<size_t>(QMToastMaker::kMeetingCodeCopy)];
  EXPECT_STREQ(code.key, "PASSWORD_COPY_TOAST");
  EXPECT_EQ(code.messageType, 13);
  EXPECT_EQ(kQMToastMakers[static_cast<size_t>(QMToastMaker::kMeetingURLCopy)].messageType, 14);
}

TEST(ToastMakers, TextsFromDisplayKeysAndFormats) {
  struct Case {
    std::function<void(Strips&)> make;
    std::string text;
    bool aboutAnn;
  };
  // Each entry makes one notice on a fresh set of strips. The name is combined in different ways:
  // with a blank before the suffix, directly before it, or inside a format. The speaker notice
  // leaves the name out of its text but still belongs to Ann.
  const Case cases[] = {
      {[](Strips& s) { s.toasts.generateAudioMuteMessage(s.ann); }, muted("Ann"), true},
      {[](Strips& s) { s.toasts.generateMeetingMasterChange(s.ann); },
       "Ann" + Strips::says("MSATER_CHANGE_FOR_SELF"), true},
      {[](Strips& s) { s.toasts.generateMeetingPrivilegeAllowOneMemberShare(s.ann); },
       QMFormatWithArgument(Strips::says("MEETING_PRIVILEGE_ALLOW_ONE_MEMBER_SHARE"), "Ann"), true},
      {[](Strips& s) { s.toasts.generateSpeakerMuteMessage(s.ann); },
       Strips::says("SPEAKER_MUTE_TIPS"), true},
      {[](Strips& s) { s.toasts.generateCustomMessage("<i>plain</i>"); }, "<i>plain</i>", false},
      // A member without a name: the suffix after its blank.
      {[](Strips& s) {
         s.ann->setDisplay(std::string());
         s.toasts.generateAudioMuteMessage(s.ann);
       },
       muted(""), true},
  };
  for (const Case& c : cases) {
    Strips s;
    c.make(s);
    EXPECT_EQ(s.current(), c.text);
    EXPECT_EQ(s.ordinary->contentText()->stringValue(), c.text);
    // Plain text keeps markup in a name or message literal. With a label that detects the format
    // by itself, "<i>plain</i>" would lose its tags and turn italic.
    EXPECT_EQ(s.ordinary->contentText()->textFormat(), Qt::PlainText);
    // The text starts at 17 and takes the strip's width less 30, so 360 gives 330.
    EXPECT_EQ(uikit::frameOf(s.ordinary->contentText()), (uikit::Rect{17, 9, 330, 18}));
    EXPECT_FALSE(s.ordinary->isHidden());
    const std::shared_ptr<QMToastMessage>& m = s.toasts.currentToastMessage();
    EXPECT_EQ(m->client(), c.aboutAnn ? s.ann : nullptr);
    EXPECT_EQ(m->backgroundColor, QMColorUtils::colorWithHex("#000000", 0.8));
    EXPECT_EQ(m->textColor, QMColorUtils::colorWithHex("#FFFFFF", 1));
    EXPECT_EQ(m->toastLevel, 3);
  }
  // The expected text above comes from the same formatting function, so a translation without a
  // placeholder would still match there. This check makes sure that the name is really in the
  // result.
  EXPECT_NE(QMFormatWithArgument(Strips::says("MEETING_PRIVILEGE_ALLOW_ONE_MEMBER_SHARE"), "Ann")
                .find("Ann"),
            std::string::npos);
}

TEST(ToastFormats, TheNameGoesInPositionallyAndMissingArgumentsReadEmpty) {
  struct Case {
    const char* format;
    const char* expected;
  };
  // There is one argument, "Ann". "%@ and %@" uses it up and reads the second as empty, while
  // "%2$@ then %1$@" picks by number and so starts with the empty one. Only the "%@" forms take
  // the argument: "%d" and "%s" stay as they are, "%%" becomes one percent sign, and a lone "%" at
  // the end is kept.
  const Case cases[] = {
      {"%@ may share", "Ann may share"}, {"allow %1$@ now", "allow Ann now"},
      {"no placeholder", "no placeholder"}, {"%@ and %@", "Ann and "},
      {"%2$@ then %1$@", " then Ann"}, {"100%% %@", "100% Ann"},
      {"trailing %", "trailing %"}, {"%d %s %@", "%d %s Ann"},
  };
  for (const Case& c : cases) EXPECT_EQ(QMFormatWithArgument(c.format, "Ann"), c.expected) << c.format;
}

TEST(ToastQueue, SameKindOtherClientReplacesAndRestartsTheThreeSeconds) {
  Strips s;
  s.toasts.generateAudioMuteMessage(s.ann);
  s.loop.advance(milliseconds(2000));
  s.toasts.generateAudioMuteMessage(s.bo);
  EXPECT_EQ(s.current(), muted("Bo"));
  // By now 4900 ms have passed since Ann's notice but only 2900 since Bo's. Had the replacement
  // kept the running timer, the strip would have gone at 3000. The last 100 ms complete Bo's own
  // three seconds.
  s.loop.advance(milliseconds(2900));
  EXPECT_EQ(s.current(), muted("Bo"));
  EXPECT_FALSE(s.ordinary->isHidden());
  s.loop.advance(milliseconds(100));
  EXPECT_EQ(s.current(), "(none)");
  EXPECT_TRUE(s.ordinary->isHidden());
  // With nothing shown and nothing waiting the timer has to stop, not keep firing on an empty
  // queue.
  EXPECT_FALSE(s.toasts.isTimerRunning());
}

TEST(ToastQueue, WhatShowsAtOnceAndWhatWaits) {
  struct Case {
    const char* name;
    std::function<void(Strips&)> first;
    std::function<void(Strips&)> second;
    bool shownAtOnce;
  };
  // Together with the test above: a new notice takes the strip at once when exactly one of kind
  // and client matches the notice shown, and waits when both match or neither does. An empty uuid
  // or a null client matches nobody, not even another empty one, so the last two cases count as
  // the same kind from another client.
  const Case cases[] = {
      {"same kind, same client", [](Strips& s) { s.toasts.generateAudioMuteMessage(s.ann); },
       [](Strips& s) { s.toasts.generateAudioMuteMessage(s.ann); }, false},
      {"other kind, same client", [](Strips& s) { s.toasts.generateMemberOnlineMessage(s.ann); },
       [](Strips& s) { s.toasts.generateAudioMuteMessage(s.ann); }, true},
      {"other kind, other client", [](Strips& s) { s.toasts.generateMemberOnlineMessage(s.ann); },
       [](Strips& s) { s.toasts.generateAudioMuteMessage(s.bo); }, false},
      {"no uuid is nobody", [](Strips& s) { s.toasts.generateAudioMuteMessage(feed("", "X")); },
       [](Strips& s) { s.toasts.generateAudioMuteMessage(feed("", "Y")); }, true},
      {"no client is nobody", [](Strips& s) { s.toasts.generateAudioMuteMessage(s.ann); },
       [](Strips& s) { s.toasts.generateAudioMuteMessage(nullptr); }, true},
  };
  for (const Case& c : cases) {
    Strips s;
    c.first(s);
    const std::string before = s.current();
    c.second(s);
    // An empty queue means that the second notice went straight to the strip. If it waits instead,
    // the text shown must be untouched.
    EXPECT_EQ(s.toasts.messageArray().empty(), c.shownAtOnce) << c.name;
    if (!c.shownAtOnce) {
      EXPECT_EQ(s.current(), before) << c.name;
    }
  }
}

TEST(ToastQueue, WaitingNoticesMergeByKindAndKeepOnePerClient) {
  Strips s;
  s.toasts.generateMemberOnlineMessage(s.cy);  // another kind shows
  s.toasts.generateAudioMuteMessage(s.bo);
  s.toasts.generateAudioMuteMessage(s.ann);
  // Both mute notices are of one kind, so they become a single entry with the names in order of
  // arrival. The literal is split before "Ann" because a hex escape takes in every hex digit that
  // follows, and "A" is one; "one" and "two" further down need no split.
  EXPECT_EQ(s.waiting(), (std::vector<std::string>{muted("Bo\xE3\x80\x81" "Ann")}));

  Strips t;
  // Cy's offline notice holds the strip. Ann's and Bo's notices differ from it, and from each
  // other, in kind and client, so both wait as separate entries.
  t.toasts.generateMemberOfflineMessage(t.cy);
  t.toasts.generateMemberOnlineMessage(t.ann);
  t.toasts.generateAudioMuteMessage(t.bo);
  EXPECT_EQ(t.waiting(), (std::vector<std::string>{online("Ann"), muted("Bo")}));
  t.toasts.generateAudioMuteMessage(t.ann);  // drops Ann's online notice
  // Two rules apply in one call: Ann's waiting online notice goes because she has a newer one, and
  // that newer one joins Bo's mute notice, leaving a single entry.
  EXPECT_EQ(t.waiting(), (std::vector<std::string>{muted("Bo\xE3\x80\x81" "Ann")}));

  // A newer notice of a client replaces its older one at the end.
  Strips u;
  u.toasts.generateMemberOfflineMessage(u.cy);
  u.toasts.generateMemberOnlineMessage(u.ann);
  u.toasts.generateScreenShareMessage(u.bo);
  u.toasts.generateAudioMuteMessage(u.ann);
  // Bo's share notice keeps its place. Ann's online notice is removed and her mute notice goes to
  // the end, so the count stays at two.
  EXPECT_EQ(u.waiting().size(), 2u);
  EXPECT_EQ(u.waiting().back(), muted("Ann"));

  Strips v;
  v.toasts.generateAudioMuteMessage(v.ann);
  v.toasts.generateCustomMessage("one");
  v.toasts.generateCustomMessage("two");
  // Custom messages have no client, so the second one drops nothing: the texts are joined by kind
  // alone.
  EXPECT_EQ(v.waiting(), (std::vector<std::string>{"one\xE3\x80\x81two"}));
  // Each time-out shows the next for three more seconds, then the strip goes.
  v.loop.advance(milliseconds(3000));
  EXPECT_EQ(v.current(), "one\xE3\x80\x81two");
  // The waiting entry leaves the queue when it moves to the strip, so it can't come up a second
  // time.
  EXPECT_TRUE(v.toasts.messageArray().empty());
  v.loop.advance(milliseconds(3000));
  EXPECT_EQ(v.current(), "(none)");
  EXPECT_TRUE(v.ordinary->isHidden());
}

TEST(ToastQueue, CallersOnOtherThreadsAreHandedOverInOrder) {
  Strips s;
  s.toasts.generateAudioMuteMessage(s.ann);
  std::thread flood([&] {
    for (int i = 0; i < 1000; ++i) s.toasts.generateCustomMessage(std::to_string(i));
  });
  // After the join all thousand calls have been made, and the queue is read on this thread only,
  // once the loop has taken the calls over.
  flood.join();
  ASSERT_TRUE(s.loop.runUntil([&] { return s.waiting().size() == 1 &&
                                           s.waiting()[0].size() > 3000; }, 20000));
  std::string expected;
  // The merged text must read 0, 1, 2 up to 999 with the separator between entries and none in
  // front of the first. A lost, doubled or reordered call would change the string.
  for (int i = 0; i < 1000; ++i) expected += (i ? "\xE3\x80\x81" : "") + std::to_string(i);
  EXPECT_EQ(s.waiting()[0], expected);
  // Nothing calls advance() here, so Ann's notice keeps the strip and the custom messages stay in
  // the queue where they can be compared.
  EXPECT_EQ(s.current(), muted("Ann"));
}

TEST(ToastStrips, PermanentKindsAndTheNetworkStripPlace) {
  Strips s;
  // One feed serves as both own and main publisher, and its weak value 2 brings up the tip about
  // one's own network.
  const Feed weakSelf = feed("u-ann", "Ann", 2);
  s.toasts.checkWeakTipsForPublisher(weakSelf, weakSelf);
  EXPECT_FALSE(s.net->isHidden());
  EXPECT_EQ(uikit::frameOf(s.net).y, 20);  // nothing above it
  s.toasts.showPermanentMessageWithType(1);
  EXPECT_EQ(uikit::frameOf(s.net).y, 60);
  EXPECT_EQ(s.permanent->contentText()->stringValue(), Strips::says("CLOSE_SPEAKER_AND_MIC_TIPS"));
  // With its icon the text moves right; the close button stays at the end.
  EXPECT_EQ(uikit::frameOf(s.permanent->infoImageView()), (uikit::Rect{17, 14, 14, 14}));
  // The icon ends at 17 + 14 = 31 and the text starts 6 further on, at 37. Its width is 360 - 80 =
  // 280, so it ends at 317, before the close button at 332.
  EXPECT_EQ(uikit::frameOf(s.permanent->contentText()), (uikit::Rect{37, 9, 280, 18}));
  EXPECT_EQ(uikit::frameOf(s.permanent->closeButton()), (uikit::Rect{332, 12, 16, 16}));
  EXPECT_EQ(s.permanent->backgroundColor(), QMColorUtils::colorWithHex("#000000", 0.8));
  // Kind 4 replaces kind 1 directly, without a close in between, and brings its own light
  // background; the strip must not keep the dark one.
  s.toasts.showPermanentMessageWithType(4);
  EXPECT_EQ(s.permanent->backgroundColor(), QMColorUtils::colorWithHex("#FDECEA", 1));
  EXPECT_EQ(s.permanent->contentText()->stringValue(), Strips::says("NO_NETWEAK_TIPS"));
  // A close names the kind it is meant for. One that arrives late for a kind already replaced must
  // not take down the strip that shows now.
  s.toasts.closePermanentMessageWithType(1);  // 4 shows: stays
  EXPECT_FALSE(s.permanent->isHidden());
  EXPECT_EQ(s.toasts.currentPermanentMessageType(), 4);
  s.toasts.showPermanentMessageWithType(7);  // no such kind: 4 stays
  EXPECT_EQ(s.toasts.currentPermanentMessageType(), 4);
  EXPECT_FALSE(s.permanent->isHidden());
  EXPECT_EQ(s.permanent->contentText()->stringValue(), Strips::says("NO_NETWEAK_TIPS"));

  // An ordinary notice over a hidden one keeps the network strip low; its
  // time-out leaves it low while the permanent strip shows.
  s.toasts.generateCustomMessage("hi");
  // The notice's time-out hides only the ordinary strip, so this step shows that the manager also
  // looks at the permanent strip before it moves the network strip up.
  s.loop.advance(milliseconds(3000));
  EXPECT_EQ(uikit::frameOf(s.net).y, 60);
  s.toasts.closePermanentMessageWithType(4);
  EXPECT_TRUE(s.permanent->isHidden());
  // The place is checked here after an explicit layout call. The close button further down gets
  // the same result without one.
  s.toasts.layoutToastView();
  EXPECT_EQ(uikit::frameOf(s.net).y, 20);
  // With the permanent strip gone, the ordinary notice alone pushes the network strip down to 60,
  // and its time-out brings it back to 20.
  s.toasts.generateCustomMessage("again");
  EXPECT_EQ(uikit::frameOf(s.net).y, 60);
  s.loop.advance(milliseconds(3000));
  EXPECT_EQ(uikit::frameOf(s.net).y, 20);

  // The permanent strip's close button re-lays the network strip.
  s.toasts.showPermanentMessageWithType(2);
  EXPECT_EQ(uikit::frameOf(s.net).y, 60);
  s.permanent->closeButton()->click();
  EXPECT_TRUE(s.permanent->isHidden());
  EXPECT_EQ(uikit::frameOf(s.net).y, 20);
}

TEST(ToastStrips, WeakNetworkChoiceAndItsCloseButton) {
  struct Case {
    int64_t own;
    bool mainIsSelf;
    int64_t other;
    const char* key;  // null: hidden
  };
  // The main publisher's trouble comes first: {2, false, 3} names Bo's disconnect although one's
  // own value is 2. One's own tip shows when the main publisher is oneself or has the value 1. An
  // own value of 3 shows nothing when the main publisher is oneself.
  const Case cases[] = {
      {2, true, 0, "SELF_WEAK_TIPS"},   {1, true, 0, nullptr},
      {3, true, 0, nullptr},            {2, false, 3, "OTHER_DISCONNECT_TIPS"},
      {1, false, 2, "OTHER_WEAK_TIPS"}, {2, false, 1, "SELF_WEAK_TIPS"},
      {1, false, 1, nullptr},
  };
  for (const Case& c : cases) {
    Strips s;
    Feed self = feed("u-me", "Me", c.own);
    // When the main publisher is oneself it is still a second object with the same uuid, so
    // comparing pointers would take it for somebody else and choose the wrong tip.
    Feed main = c.mainIsSelf ? feed("u-me", "Me", c.own) : feed("u-bo", "Bo", c.other);
    // The strip is made visible first, so a hidden strip afterwards shows that the check itself
    // hid it.
    s.net->setHidden(false);
    s.toasts.checkWeakTipsForPublisher(self, main);
    if (!c.key) {
      EXPECT_TRUE(s.net->isHidden()) << c.own << c.mainIsSelf << c.other;
      continue;
    }
    const std::string key = c.key;
    const std::string text = key == "SELF_WEAK_TIPS" ? Strips::says(c.key)
                                                     : QMFormatWithArgument(Strips::says(c.key), "Bo");
    EXPECT_EQ(s.net->contentText()->stringValue(), text);
    EXPECT_EQ(s.net->backgroundColor(), QMColorUtils::colorWithHex("#FDECEA", 1));
    s.net->closeButton()->click();
    EXPECT_TRUE(s.net->isHidden());
    // Closing the strip does more than hide it: it sets the weak value back to 1 on the feed the
    // tip was about. The feed is shared, so other holders see that change too. For {2, false, 3}
    // it is Bo's feed, for {2, false, 1} one's own.
    EXPECT_EQ((key == "SELF_WEAK_TIPS" ? self : main)->isWeakNet, 1);
  }
  Strips s;
  s.toasts.checkWeakTipsForPublisher(nullptr, nullptr);
  EXPECT_TRUE(s.net->isHidden());
}

TEST(ToastTips, LevelOneDialogLevelThreeNoticeAndBadInputDropped) {
  Strips s;
  // Without a message the notification still has its info, but with no "message" entry in it; that
  // is a different case from a post with no info at all.
  auto post = [](std::optional<std::string> message) {
    foundation::UserInfo info;
    if (message) info.emplace("message", *foundation::Value::text(*message));
    foundation::NotificationCenter::defaultCenter().post(qmnotify::kToastMessageIncoming, nullptr,
                                                         info);
  };
  QMBundleBridge::setLanguage("en");
  post(R"({"errorCode":4001,"errorLevel":1,"errorMsgEn":"Locked","errorMsgZh":"已锁定"})");
  s.loop.runUntilIdle();
  // The dialog is looked up after the loop has run, while the level 3 notice below is read
  // straight after its post.
  ASSERT_NE(s.windows.toastDialogWindowController(), nullptr);
  QMToastDialogView* dialog = s.windows.toastDialogWindowController()->toastDialogView();
  EXPECT_EQ(dialog->title()->stringValue(), "Locked");
  EXPECT_EQ(dialog->firstButton()->titleText(), QMViewsText("CONFIRM"));
  EXPECT_TRUE(dialog->secondButton()->isHidden());
  EXPECT_TRUE(dialog->thirdButton()->isHidden());
  QMBundleBridge::setLanguage("zh-Hans");
  post(R"({"errorLevel":3,"errorMsgEn":"Rec","errorMsgZh":"录制中"})");
  EXPECT_EQ(s.current(), "录制中");
  QMBundleBridge::setLanguage(std::nullopt);

  // Each of these must be dropped, in order: no info, no "message" entry, an array for an object,
  // a level given as a string, texts that are not strings, level 2, and level 1 with empty texts.
  // The last two carry the same text in both languages, so the language in effect doesn't matter.
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kToastMessageIncoming);
  post(std::nullopt);
  post("[1]");
  post(R"({"errorLevel":"3","errorMsgZh":"x"})");
  post(R"({"errorLevel":3,"errorMsgEn":5,"errorMsgZh":{}})");
  post(R"({"errorLevel":2,"errorMsgEn":"two","errorMsgZh":"two"})");
  post(R"({"errorLevel":1,"errorMsgEn":"","errorMsgZh":""})");
  s.loop.runUntilIdle();
  EXPECT_EQ(s.current(), "录制中");
  // The "Locked" dialog is still open, so a further level 1 tip that got through would be waiting
  // behind it.
  EXPECT_EQ(s.windows.toastDialogWindowController()->waitingCount(), 0u);
}

TEST(ManagerServices, TheServiceReachesTheManagers) {
  Strips s;
  QMManagerServices services(&s.toasts, &s.windows);
  // The calls go through the interface, as the conference service makes them, so a method that
  // isn't forwarded to its manager shows up here.
  QMConferenceServices& asked = services;
  asked.generateMemberOnlineMessage(s.ann);
  EXPECT_EQ(s.current(), online("Ann"));
  asked.showPermanentMessageWithType(QMConferenceServices::kPermanentMessageNoNetwork);
  // The interface's constant must have the same value as the manager's kind 4, since the number is
  // passed on as it is.
  EXPECT_EQ(s.toasts.currentPermanentMessageType(), 4);
  int pressed = 0;
  // Only the first button has a title and a handler here; the other handlers are empty functions.
  // The click below must therefore run exactly this one, once.
  asked.showToastDialogWithTitle("t", std::nullopt, std::string("ok"), std::nullopt, std::nullopt,
                                 std::nullopt, std::nullopt, std::nullopt, false,
                                 [&] { pressed++; }, {}, {});
  s.loop.runUntilIdle();
  s.windows.toastDialogWindowController()->toastDialogView()->firstButton()->click();
  EXPECT_EQ(pressed, 1);
  asked.showEnterNameDialogWithCompletionHandler({});
  EXPECT_NE(s.windows.enterNameWindowController(), nullptr);
  s.windows.closeEnterNameDialog();
  asked.showScreenRecordingDialog();
  s.loop.runUntilIdle();
  ASSERT_NE(s.windows.screenRecordingWindowController(), nullptr);
  EXPECT_TRUE(s.windows.screenRecordingWindowController()->window()->isVisible());
}

TEST(ToastScreens, OrdinaryPermanentAndNetworkStrips) {
  QMBundleBridge::setLanguage("zh-Hans");
  // Two 800 by 450 windows are stacked in this image. A new QImage has undefined pixels, so both
  // halves have to be painted.
  QImage image(800, 900, QImage::Format_ARGB32);
  QPainter painter(&image);
  {
    // The block ends the first set, with its loop and window, before the second one is built.
    Strips s;
    s.toasts.checkWeakTipsForPublisher(s.ann, feed("u-bo", "Bo", 3));
    s.toasts.generateAudioMuteMessage(s.ann);
    s.loop.runUntilIdle();
    painter.drawPixmap(0, 0, s.window.grab());
  }
  {
    Strips s;
    s.toasts.showPermanentMessageWithType(4);
    s.toasts.checkWeakTipsForPublisher(feed("u-me", "Me", 2), feed("u-me", "Me", 2));
    s.loop.runUntilIdle();
    painter.drawPixmap(0, 450, s.window.grab());
  }
  // The painter has to let go of the image before it is saved.
  painter.end();
  QMBundleBridge::setLanguage(std::nullopt);
  const std::string path =
      uikittest::screenshotDir() + "/" + uikittest::screenshotName("toast strips") + ".png";
  ASSERT_TRUE(image.save(QString::fromStdString(path)));
  EXPECT_TRUE(uikittest::drewSomething(path));
}

// The strip's text is drawn once per change and copied on later redraws:
// after quick alternating notices it shows the latest one exactly as a strip
// that showed only that one, a name too long for it cut the same way.
TEST(ToastScreens, QuickNoticesShowTheLatestTextAsAFreshStrip) {
  const Feed longName = feed("u-long", std::string(60, 'W'));
  auto strip = [](Strips& s) {
    s.loop.runUntilIdle();
    // The rectangle is the strip's own place in the window, so the images compare the strip and
    // nothing around it.
    return s.window.grab(QRect(220, 20, 360, 40)).toImage();
  };
  auto alone = [&](const Feed& f, bool mute) {
    Strips s;
    mute ? s.toasts.generateAudioMuteMessage(f) : s.toasts.generateAudioUnMuteMessage(f);
    return strip(s);
  };
  for (const Feed& f : {feed("u-ann", "Ann"), longName}) {
    // These two images, each from a strip that showed a single notice, are what the reused strip
    // has to match. The local name hides the helper function muted() in this loop.
    const QImage muted = alone(f, true);
    const QImage unmuted = alone(f, false);
    // The cut name hides the suffix that tells the two apart.
    if (f != longName) {
      ASSERT_NE(muted, unmuted);
    }
    Strips s;
    // Mute and unmute are different kinds for the same client, so each one takes the strip at
    // once. Even rounds mute and odd ones unmute, which makes the last round, 5, an unmute; the
    // comparison below relies on that.
    for (int i = 0; i < 6; ++i) {
      const bool mute = i % 2 == 0;
      mute ? s.toasts.generateAudioMuteMessage(f) : s.toasts.generateAudioUnMuteMessage(f);
      EXPECT_EQ(strip(s), mute ? muted : unmuted) << f->display() << " event " << i;
    }
    EXPECT_EQ(s.ordinary->contentText()->isElided(), f == longName);
    // Drawn as the kit's own label draws the same text in the same place.
    uikit::Label* text = s.ordinary->contentText();
    // The plain label takes over font, palette and place, and the strip's own text is hidden while
    // it is grabbed, or both would be drawn on top of each other.
    auto* plain = new uikit::Label(text->stringValue(), s.ordinary);
    plain->setFont(text->font());
    plain->setPalette(text->palette());
    plain->setGeometry(text->geometry());
    text->hide();
    plain->show();
    const QImage kit = strip(s);
    const QImage& ours = unmuted;  // the last of the six
    int worst = 0;
    for (int y = 0; y < kit.height(); ++y)
      for (int x = 0; x < kit.width(); ++x) {
        const QRgb a = kit.pixel(x, y), b = ours.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
      }
    // The two need not match to the bit: a difference of up to 8 out of 255 in any colour channel
    // still passes.
    EXPECT_LE(worst, 8) << f->display();
    plain->hide();
    text->show();
    const std::string path = uikittest::screenshotDir() + "/" +
                             uikittest::screenshotName("toast after quick notices " +
                                                       std::string(f == longName ? "long" : "short")) +
                             ".png";
    ASSERT_TRUE(s.window.grab().save(QString::fromStdString(path)));
  }
}

// A notice that replaces the one shown repaints the strip's text with the
// video's next frame, in the frame's own pass; with no frame, a frame's time
// later on its own.
TEST(ToastScreens, ANewNoticesTextRepaintsWithTheVideosNextFrame) {
  // Sits on both the window and the text: update requests count the window's repaint passes, and
  // paints count only for the text itself. Returning false lets every event go on, so watching
  // changes nothing.
  struct Counts : QObject {
    QObject* text = nullptr;
    int passes = 0;
    int textPaints = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::UpdateRequest) passes++;
      if (e->type() == QEvent::Paint && o == text) textPaints++;
      return false;
    }
  };
  Strips s;
  s.toasts.generateAudioMuteMessage(s.ann);
  s.loop.runUntilIdle();
  Counts counts;
  counts.text = s.ordinary->contentText();
  s.window.installEventFilter(&counts);
  s.ordinary->contentText()->installEventFilter(&counts);

  s.toasts.generateAudioUnMuteMessage(s.ann);
  s.loop.runUntilIdle();
  EXPECT_EQ(s.ordinary->contentText()->stringValue(), s.current());
  // The new text is already set, but no pass has run: the repaint is held back for the video's
  // next frame, which the update() below stands in for.
  EXPECT_EQ(counts.passes, 0);
  s.video->update();
  s.loop.runUntilIdle();
  EXPECT_EQ(counts.passes, 1);
  EXPECT_EQ(counts.textPaints, 1) << "the text paints in the frame's pass";

  s.toasts.generateAudioMuteMessage(s.ann);
  // This time no frame comes. After the wait the window makes a pass of its own, so both counts go
  // from 1 to 2.
  s.loop.advance(uikit::kWindowRepaintWait);
  EXPECT_EQ(counts.passes, 2);
  EXPECT_EQ(counts.textPaints, 2) << "no frame: the text paints alone";
  s.window.removeEventFilter(&counts);
  s.ordinary->contentText()->removeEventFilter(&counts);
}

// A new notice's text asks the strip for no layout pass (its children are
// placed by hand), and the text keeps its place as the strip is resized.
TEST(ToastScreens, ANewNoticesTextMakesNoLayoutRequest) {
  struct Requests : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::LayoutRequest) count++;
      return false;
    }
  };
  Strips s;
  s.toasts.generateAudioMuteMessage(s.ann);
  s.loop.runUntilIdle();
  Requests requests;
  s.ordinary->installEventFilter(&requests);
  for (int i = 0; i < 4; ++i) {
    // The strip shows a mute notice at the start, so beginning with unmute makes each round a real
    // change of text.
    i % 2 == 0 ? s.toasts.generateAudioUnMuteMessage(s.ann) : s.toasts.generateAudioMuteMessage(s.ann);
    s.loop.runUntilIdle();
    // Layout requests are posted events. They are delivered here, so a count of 0 can't come from
    // requests still waiting.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(s.ordinary->contentText()->stringValue(), s.current());
  }
  EXPECT_EQ(requests.count, 0);
  s.ordinary->removeEventFilter(&requests);

  s.ordinary->setGeometry(220, 20, 300, 40);
  // The same margins as at full width: 300 - 30 = 270, and with the icon 300 - 80 = 220. Showing
  // the icon is followed by layoutContent(), which moves the text.
  EXPECT_EQ(s.ordinary->contentText()->geometry(), QRect(17, 9, 270, 18));
  s.ordinary->infoImageView()->setHidden(false);
  s.ordinary->layoutContent();
  EXPECT_EQ(s.ordinary->contentText()->geometry(), QRect(37, 9, 220, 18));
}

}  // namespace
