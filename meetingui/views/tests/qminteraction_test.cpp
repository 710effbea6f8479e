// Reactions on the offscreen kit and the ManualClock: the overlay's bubbles,
// the manager's list and its 10 s timer, the bubble's text, size and
// picture, the popover's buttons, the cut of a typed text into pieces, and
// screenshots of the popover and the bubbles.
#include "qmviews/qminteraction.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <string>
#include <thread>
#include <vector>

#include "nimbotest/recorder.h"
#include "qmconference/qmfeedclient.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

using std::chrono::milliseconds;

std::shared_ptr<QMFeedClient> feed(const std::string& name) {
  auto f = std::make_shared<QMFeedClient>();
  f->setDisplay(name);
  return f;
}

// The id is raw JSON rather than an int, so that tests can also send strings, null and fractions.
QMInteractionMessage reaction(const std::string& name, nlohmann::json id,
                              const std::string& text = "") {
  return QMInteractionMessage{feed(name), "interact", text, std::move(id)};
}

// Stands in for the host in both its forms. With answers false the popover must not call
// onInMeetingButtonClicked, and the recorder has to stay empty.
class RecordingHost : public QMViewsHostDelegate {
 public:
  explicit RecordingHost(bool answers) : answers_(answers) {}
  bool answersInMeetingButtonClicked() const override { return answers_; }
  void onInMeetingButtonClicked(const std::string& id) override { clicked.Add(id); }
  nimbotest::Recorder<std::string> clicked;

 private:
  bool answers_;
};

// Waits until the I/O queue ran what was queued before.
void flushIoQueue() {
  nimbotest::Recorder<int> done;
  // The marker is queued behind the earlier work, so once it has been recorded that work is done,
  // and a test may also conclude that something did not happen.
  QMSDKDispatcher::asyncRunOnIoQueue([&done] { done.Add(1); });
  ASSERT_TRUE(done.WaitCount(1, 20000));
}

// The member order matters. The loop is built first and destroyed last, and the window, which owns
// the view as its child, goes before the manager that the view was set up with.
struct BubbleOverlay {
  uikittest::KitRunLoop loop;
  QMInteractionManager manager;
  uikit::Window window{uikit::Size{400, 720}};
  QMInteractionView* view = new QMInteractionView(&window);

  BubbleOverlay() {
    window.setBackgroundColor(uikit::Color::rgb255(0x2B, 0x33, 0x40));
    // The height of 700 is the one passed to rectFromBottomLeft in the tests. Change them
    // together.
    view->setGeometry(6, 10, 353, 700);
    view->setupView(&manager);
    window.makeKeyAndOrderFront();
    loop.runUntilIdle();
  }
  // Index 0 is the bottom bubble, which shows the newest message.
  QMInteractionMessageView* bubble(size_t i) const { return view->messageView()[i]; }
  std::string text(size_t i) const { return bubble(i)->messageTextField()->stringValue(); }
  size_t visible() const {
    size_t n = 0;
    for (auto* b : view->messageView()) n += b->isHidden() ? 0 : 1;
    return n;
  }
};

TEST(InteractionOverlay, ThirteenHiddenBubblesStackUpwardsFromTheBottom) {
  BubbleOverlay o;
  ASSERT_EQ(o.view->messageView().size(), 13u);
  for (size_t k = 0; k < 13; ++k) {
    // Widget frames count y from the top. The flip against the view's height of 700 gives the
    // distance from the bottom, in which the stack is easier to state.
    const uikit::Rect f = uikit::rectFromBottomLeft(uikit::frameOf(o.bubble(k)), 700);
    // Each bubble is 36 high with a gap of 7, so the step is 43: bubble 0 starts at 13, bubble 1
    // at 56 and bubble 12 at 13 + 516 = 529.
    EXPECT_EQ(f, (uikit::Rect{0, 13 + 43 * static_cast<int>(k), 132, 36})) << k;
    EXPECT_TRUE(o.bubble(k)->isHidden());
  }
  EXPECT_EQ(uikit::rectFromBottomLeft(uikit::frameOf(o.bubble(12)), 700).y, 529);
  EXPECT_EQ(o.bubble(0)->emojiImageName(), "conf_tool_emoji_like");
}

TEST(InteractionOverlay, FourteenReactionsKeepTheThirteenNewestWithTheNewestAtTheBottom) {
  BubbleOverlay o;
  // One more than the 13 bubbles: p0 is the oldest and has to drop out, leaving p13 down to p1.
  for (int i = 0; i < 14; ++i) o.manager.pushInteractionMessage(reaction("p" + std::to_string(i), 2));
  o.loop.runUntilIdle();
  const auto list = o.manager.messages();
  ASSERT_EQ(list.size(), 13u);
  // The list runs from newest to oldest, the same order as the bubbles from the bottom up.
  EXPECT_EQ(list.front().client->qenName(), "p13");
  EXPECT_EQ(list.back().client->qenName(), "p1");
  EXPECT_EQ(o.visible(), 13u);
  EXPECT_EQ(o.text(0), "p13");
  EXPECT_EQ(o.text(12), "p1");
}

TEST(InteractionOverlay, BubblesGoTenSecondsAfterTheLastArrival) {
  BubbleOverlay o;
  o.manager.pushInteractionMessage(reaction("Ann", 0));
  o.loop.runUntilIdle();
  o.loop.advance(milliseconds(9000));
  // The second arrival restarts the one timer that all messages share. Nothing may leave at 10 s,
  // and Ann stays on screen for 19 s in all.
  o.manager.pushInteractionMessage(reaction("Bo", 4));
  o.loop.runUntilIdle();
  o.loop.advance(milliseconds(9900));  // 18.9 s: the first timer would have fired
  EXPECT_EQ(o.manager.messages().size(), 2u);
  EXPECT_EQ(o.visible(), 2u);
  // This completes 10 s since Bo arrived. Both messages leave together, as the timer empties the
  // whole list rather than expiring single entries.
  o.loop.advance(milliseconds(100));
  o.loop.runUntilIdle();
  EXPECT_TRUE(o.manager.messages().empty());
  EXPECT_EQ(o.visible(), 0u);
}

TEST(InteractionOverlay, EachKindShowsItsTextAndPicture) {
  // The language is a static setting that outlives the test, so it is put back to nullopt at the
  // end.
  QMBundleBridge::setLanguage("en");
  BubbleOverlay o;
  struct Case {
    QMInteractionMessage message;
    std::string text;
    std::string image;
  };
  // A message with text reads "name: text", and one without shows the bare name. An "ask" takes
  // its words from its id: 2 has a localized text, 9 has none and falls back to the name. Its
  // picture is the raised hand for either id, while "interact" picks the picture by id. A message
  // without a client shows an empty text.
  const std::vector<Case> cases = {
      {reaction("Ann", 0), "Ann", "conf_tool_emoji_applause"},
      {reaction("Ann", 3, "well done"), "Ann: well done", "conf_tool_emoji_ok"},
      {{feed("Cy"), "ask", "", 2}, "Cy: " + QMViewsText("SEND_BULLET_MESSAGE_REQUEST_OPEN_CAMREA"),
       "conf_tool_emoji_handup"},
      {{feed("Cy"), "ask", "", 9}, "Cy", "conf_tool_emoji_handup"},
      {{nullptr, "interact", "", 1}, "", "conf_tool_emoji_handup"},
  };
  for (const Case& c : cases) {
    // Popping first leaves one message per case, so bubble 0 shows just that case. In the first
    // round the list is still empty, and the pop has to put up with that.
    o.manager.popInteractionMessage();
    o.manager.pushInteractionMessage(c.message);
    o.loop.runUntilIdle();
    EXPECT_EQ(o.text(0), c.text);
    EXPECT_EQ(o.bubble(0)->emojiImageName(), c.image) << c.text;
    const QSizeF measured =
        sizeWithWidth(c.text, 240, QMFontUtils::fontWithName("PingFangSC-Regular", 12));
    // The bubble is as wide as its text plus 76 points for the rest. The fraction is cut off
    // first, so a text measured at 100.6 gives 176. The measure uses the limit of 240 and the
    // 12-point font, and the expectation holds only while the bubble uses the same ones.
    EXPECT_EQ(o.bubble(0)->width(), static_cast<int>(measured.width()) + 76);
    EXPECT_EQ(uikit::rectFromBottomLeft(uikit::frameOf(o.bubble(0)), 700).y, 13);
  }
  EXPECT_FALSE(QMViewsText("SEND_BULLET_MESSAGE_REQUEST_OPEN_CAMREA").empty());
  QMBundleBridge::setLanguage(std::nullopt);
}

TEST(InteractionOverlay, UnknownPicturesKeepTheBubblesImageAndStrangeMessagesDoNoHarm) {
  BubbleOverlay o;
  // Id 3 gives a picture other than the one a new bubble starts with. The checks below can then
  // tell a kept picture from a reset one.
  o.manager.pushInteractionMessage(reaction("Ann", 3));
  o.loop.runUntilIdle();
  ASSERT_EQ(o.bubble(0)->emojiImageName(), "conf_tool_emoji_ok");
  // A number out of range, a string, null and a fraction. The string "2" must not be read as the
  // number 2, nor 2.5 be rounded to a valid id, since either would change the picture.
  for (nlohmann::json id : {nlohmann::json(7), nlohmann::json("2"), nlohmann::json(), nlohmann::json(2.5)}) {
    o.manager.popInteractionMessage();
    o.manager.pushInteractionMessage(reaction("Ann", id));
    o.loop.runUntilIdle();
    EXPECT_EQ(o.bubble(0)->emojiImageName(), "conf_tool_emoji_ok") << id.dump();
    EXPECT_EQ(o.text(0), "Ann");
  }
  // A kind the overlay does not know is listed but leaves its bubble alone.
  o.manager.popInteractionMessage();
  o.manager.pushInteractionMessage({feed("Zed"), "whisper", "psst", 1});
  o.loop.runUntilIdle();
  EXPECT_EQ(o.manager.messages().size(), 1u);
  EXPECT_TRUE(o.bubble(0)->isHidden());
  // Thousands of characters stay within the 240-point measure.
  o.manager.pushInteractionMessage(reaction("Ann", 1, std::string(5000, 'w')));
  o.loop.runUntilIdle();
  EXPECT_LE(o.bubble(0)->width(), 240 + 76);
  // Markup is shown as it is.
  o.manager.pushInteractionMessage(reaction("<b>Eve</b>", 1));
  o.loop.runUntilIdle();
  EXPECT_EQ(o.bubble(0)->messageTextField()->textFormat(), Qt::PlainText);
  EXPECT_EQ(o.text(0), "<b>Eve</b>");
}

TEST(InteractionOverlay, MessagesFromAnotherThreadReachTheBubbles) {
  BubbleOverlay o;
  std::thread sender([&] {
    // Twenty pushes overrun the thirteen places, so t7 to t19 are left. The main thread runs its
    // loop meanwhile, because the bubbles are updated there.
    for (int i = 0; i < 20; ++i) o.manager.pushInteractionMessage(reaction("t" + std::to_string(i), 4));
  });
  // Both conditions are needed: the newest text alone could be seen before the whole stack is up.
  ASSERT_TRUE(o.loop.runUntil([&] { return o.text(0) == "t19" && o.visible() == 13; }, 20000));
  sender.join();
  o.loop.runUntilIdle();
  EXPECT_EQ(o.manager.messages().size(), 13u);
}

TEST(InteractionOverlay, TheInteractionViewHidesOnTheMainThread) {
  BubbleOverlay o;
  o.manager.setInteractionView(o.view);
  // The thread is joined before the check, so the request has been made by then, but the view
  // changes only when the main loop gets to it. That is why the test waits with runUntil.
  std::thread([&] { o.manager.setInteractionViewHidden(true); }).join();
  ASSERT_TRUE(o.loop.runUntil([&] { return o.view->isHidden(); }));
  // Called on the main thread, the change takes effect at once, without a turn of the loop.
  o.manager.setInteractionViewHidden(false);
  EXPECT_FALSE(o.view->isHidden());
}

TEST(InteractionOverlay, ScreenshotOfTheBubbles) {
  QMBundleBridge::setLanguage("en");
  BubbleOverlay o;
  o.manager.pushInteractionMessage(reaction("Ann Lee", 0));
  o.manager.pushInteractionMessage({feed("Cy Park"), "ask", "", 1});
  o.manager.pushInteractionMessage(reaction("Bo", 2, "great point"));
  o.manager.pushInteractionMessage(reaction("Dana", 3));
  o.manager.pushInteractionMessage(reaction("Eli", 4));
  o.loop.runUntilIdle();
  const std::string shot =
      uikittest::saveScreenshot(&o.window, uikittest::screenshotName("reaction bubbles"));
  EXPECT_TRUE(uikittest::drewSomething(shot));
  QMBundleBridge::setLanguage(std::nullopt);
}

// ---- Typed text in pieces

TEST(InteractionPieces, TextsAreCutBetweenCharactersIntoPiecesOfAtMost113Units) {
  // The characters are spelled as UTF-8 bytes, while the limit counts UTF-16 units, so byte length
  // and piece length differ.
  const std::string emoji = "\xF0\x9F\x98\x80";           // two UTF-16 units
  const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";  // one character, four units
  const std::string accented = "e\xCC\x81";              // one character, two units
  struct Case {
    std::string text;
    std::vector<int> units;
  };
  std::string emojis;
  for (int i = 0; i < 60; ++i) emojis += emoji;
  std::string mixed = std::string(111, 'a') + flag + "tail";
  // 112 letters leave room for one unit, enough for the plain "e" but not for its accent. The pair
  // must move on together.
  std::string combining = std::string(112, 'b') + accented;
  // 300 units split into 113, 113 and 74. Sixty emojis are 120 units, and as a 57th would end at
  // 114, the first piece stops at 112 and 8 remain. The flag after 111 letters would reach 115, so
  // it opens the second piece: 4 units and the 4 of "tail". Outer blanks and line breaks are
  // removed before counting, which leaves 10 units of "helloworld", and a text of blanks alone
  // gives no piece.
  const std::vector<Case> cases = {
      {std::string(300, 'x'), {113, 113, 74}},
      {std::string(113, 'x'), {113}},
      {"  \n hello\r\nworld \t", {10}},
      {" \n\r ", {}},
      {emojis, {112, 8}},
      {mixed, {111, 8}},
      {combining, {112, 2}},
  };
  for (const Case& c : cases) {
    const auto pieces = QMInteractionManager::interactionPieces(c.text);
    std::vector<int> units;
    std::string joined;
    for (const std::string& p : pieces) {
      const QString q = QString::fromStdString(p);
      // QString::size counts UTF-16 units, the unit of the limit.
      units.push_back(static_cast<int>(q.size()));
      EXPECT_EQ(q.toStdString(), p);  // valid text: no lone surrogate
      joined += p;
    }
    EXPECT_EQ(units, c.units) << c.text.substr(0, 20);
  }
  EXPECT_EQ(QMInteractionManager::interactionPieces("  \n hello\r\nworld \t").front(), "helloworld");
}

TEST(InteractionPieces, PiecesGoOutTwoSecondsApart) {
  uikittest::KitRunLoop loop;
  QMInteractionManager manager;
  std::vector<std::string> sent;
  manager.setChatSender([&](const std::string& piece) { sent.push_back(piece); });
  manager.sendInteractionMessage(std::string(300, 'y'));
  // The first piece goes out inside the call itself. Only the later ones wait for the timer.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].size(), 113u);
  // One millisecond short of the interval and then exactly on it, which pins the gap at 2000 ms
  // from both sides.
  loop.advance(milliseconds(1999));
  EXPECT_EQ(sent.size(), 1u);
  loop.advance(milliseconds(1));
  EXPECT_EQ(sent.size(), 2u);
  loop.advance(milliseconds(2000));
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].size(), 74u);
  // A long wait shows that the timer stops after the last piece.
  loop.advance(milliseconds(10000));
  EXPECT_EQ(sent.size(), 3u);
  // A blank text is cut into no pieces, so the sender is not called, not even with an empty
  // string.
  manager.sendInteractionMessage(" \r\n ");
  EXPECT_EQ(sent.size(), 3u);
}

// ---- The popover

TEST(InteractionPopover, EachButtonTellsTheHostSendsItsTypeAndCloses) {
  QMBundleBridge::setLanguage("en");
  uikittest::KitRunLoop loop;
  uikit::Window anchor(uikit::Size{400, 300});
  anchor.makeKeyAndOrderFront();
  // The handler has to receive its type with either host. Only the report to the host depends on
  // whether it answers.
  for (bool answers : {true, false}) {
    QMMeetingInteractionViewController popover;
    auto host = std::make_shared<RecordingHost>(answers);
    popover.setDelegate(host);
    std::vector<int> sent;
    popover.setEmojiHandler([&](int type) { sent.push_back(type); });
    for (const QMReactionRow& row : kQMReactionRows) {
      // A click closes the popover, so it is shown afresh for each row.
      popover.currentPopover()->showRelativeToRect(uikit::Rect{180, 250, 40, 40}, &anchor,
                                                   uikit::RectEdge::kMinY);
      loop.runUntilIdle();
      ASSERT_TRUE(popover.currentPopover()->isShown());
      EXPECT_EQ(popover.label(row.type)->stringValue(), QMViewsText(row.labelKey));
      EXPECT_FALSE(popover.label(row.type)->stringValue().empty());
      uikittest::click(popover.button(row.type));
      loop.runUntilIdle();
      EXPECT_FALSE(popover.currentPopover()->isShown());
    }
    // The types arrive as 0 to 4 because the rows are clicked in table order. Reordering
    // kQMReactionRows changes this and the list of ids below.
    EXPECT_EQ(sent, (std::vector<int>{0, 1, 2, 3, 4}));
    // The host is told on the I/O queue. Without this wait the answering host could be read too
    // early, and the empty list of the other one would prove nothing.
    flushIoQueue();
    const std::vector<std::string> all = {"emoji-applaud-button", "emoji-handsup-button",
                                          "emoji-like-button", "emoji-ok-button",
                                          "emoji-agree-button"};
    EXPECT_EQ(host->clicked.Snapshot(), answers ? all : std::vector<std::string>());
  }
  QMBundleBridge::setLanguage(std::nullopt);
}

TEST(InteractionPopover, ThePopoverManagerMakesTheReactionPopover) {
  uikittest::KitRunLoop loop;
  // Registration comes first, as the popover manager relies on it to make the controller.
  QMViewsRegisterMeetingPopovers();
  QMPopoverViewManager manager;
  // The cast yields null both for no controller and for one of another class, so a single check
  // covers the two.
  EXPECT_NE(dynamic_cast<QMMeetingInteractionViewController*>(
                manager.meetingInteractionViewController()),
            nullptr);
}

TEST(InteractionPopover, Screenshot) {
  QMBundleBridge::setLanguage("en");
  uikittest::KitRunLoop loop;
  uikit::Window anchor(uikit::Size{420, 260});
  anchor.setBackgroundColor(uikit::Color::rgb255(0xDD, 0xE1, 0xE6));
  anchor.makeKeyAndOrderFront();
  QMMeetingInteractionViewController popover;
  popover.currentPopover()->showRelativeToRect(uikit::Rect{190, 200, 40, 40}, &anchor,
                                               uikit::RectEdge::kMinY);
  loop.runUntilIdle();
  QWidget* frame = popover.currentPopover()->frameView();
  ASSERT_NE(frame, nullptr);
  // The shot is taken of the window that holds the popover's frame, so the frame must exist first.
  const std::string shot = uikittest::saveScreenshot(frame->window(),
                                                     uikittest::screenshotName("reactions popover"));
  EXPECT_TRUE(uikittest::drewSomething(shot));
  QMBundleBridge::setLanguage(std::nullopt);
}

}  // namespace
