// The window manager and its dialogs on the offscreen kit: the attached
// show, the dialog queue and its buttons, the network rule, the phone tip
// and the enter-name window, with screenshots.
#include "qmviews/qmwindowmanager.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>
#include <thread>
#include <vector>

#include "foundation/notification.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmenternamewindow.h"
#include "qmviews/qmtoastdialog.h"
#include "qmviews/qmviewtexts.h"
#include "uikittest/kit_test.h"

namespace {

// Runs a window manager of the test's own over an offscreen parent window and checks where its
// windows land, which request shows and which closure runs. A Windows object holds the loop, the
// manager and the parent. Dialog requests are queued, so a test asks, runs the loop and only then
// reads the dialog; button clicks answer at once and bring up the next request. A Language sets
// the process-wide language for its scope, and has to be made before texts are looked up.
struct Language {
  explicit Language(const char* language) { QMBundleBridge::setLanguage(language); }
  ~Language() { QMBundleBridge::setLanguage(std::nullopt); }
};

// The manager's closure holds this, so an object of this type must stay where it was made. stored
// is declared before the manager because the closure writes to it.
struct Windows {
  uikittest::KitRunLoop loop;
  std::vector<std::string> stored;
  QMWindowManager manager{[this](const std::string& name) {
    stored.push_back(name);
    return true;
  }};
  uikit::Window parent{uikit::Size{1000, 600}};

  Windows() {
    // The expected frames below follow from this one: corner 100, 100 and size 1000 by 600.
    parent.setGeometry(100, 100, 1000, 600);
    parent.setBackgroundColor(uikit::Color::rgb255(0xDD, 0xE1, 0xE6));
    parent.makeKeyAndOrderFront();
    manager.parentWindowInit(&parent);
    loop.runUntilIdle();
  }
  // Null until the loop has run the first request. The two helpers below follow the pointer
  // unchecked, so run the loop before using them.
  QMToastDialogWindowController* dialogs() { return manager.toastDialogWindowController(); }
  QMToastDialogView* dialog() { return dialogs()->toastDialogView(); }
  std::string shownTitle() { return dialog()->title()->stringValue(); }
  // Queues a request with two buttons. With a log, each closure notes its own title and the title
  // on show at the moment it runs, which reveals whether the dialog had already moved on. The log
  // has to outlive the dialog; without one the closures stay empty.
  void ask(const std::string& title, std::vector<std::string>* log = nullptr) {
    QMToastDialogRequest r;
    r.title = title;
    r.firstButtonText = "first";
    r.secondButtonText = "second";
    if (log) {
      r.firstBlock = [this, log, title] { log->push_back(title + " first, showing " + shownTitle()); };
      r.secondBlock = [this, log, title] {
        log->push_back(title + " second, showing " + shownTitle());
      };
    }
    manager.showToastDialog(std::move(r));
  }
};

// Draws the child windows over the parent where they stand.
std::string composite(uikit::Window* parent, const std::vector<QWidget*>& children,
                      const std::string& name) {
  // The canvas has the parent's size, so whatever part of a child reaches beyond the parent is cut
  // off.
  QImage image(parent->size(), QImage::Format_ARGB32);
  QPainter painter(&image);
  image.fill(QColor(0xDD, 0xE1, 0xE6));
  painter.drawPixmap(0, 0, parent->grab());
  for (QWidget* child : children) {
    // Window geometry is in screen coordinates, so the parent's corner is taken off: a dialog at
    // 435, 325 over a parent at 100, 100 is drawn at 335, 225.
    painter.drawPixmap(child->geometry().topLeft() - parent->geometry().topLeft(), child->grab());
  }
  // Painting has to be finished before the image is saved. A failed save gives an empty path,
  // which the callers treat as a failure.
  painter.end();
  const std::string path = uikittest::screenshotDir() + "/" + uikittest::screenshotName(name) + ".png";
  return image.save(QString::fromStdString(path)) ? path : std::string();
}

// The smallest controller that can be shown: a 400 by 300 window with no place of its own, so any
// position found later came from the manager or the test.
class PlainController : public uikit::WindowController {
 protected:
  std::unique_ptr<uikit::Window> loadWindow() override {
    return std::make_unique<uikit::Window>(uikit::Size{400, 300});
  }
};

TEST(WindowManager, AttachedShowCentresOnTheParentOrKeepsThePlace) {
  Windows w;
  PlainController child;
  w.manager.attachedShow(child);
  // Centred on the parent: 100 + (1000 - 400) / 2 = 400 across and 100 + (600 - 300) / 2 = 250
  // down.
  EXPECT_EQ(QMWindowManager::windowFrame(child.window()), (uikit::Rect{400, 250, 400, 300}));
  EXPECT_EQ(child.window()->parentWindow(), &w.parent);
  EXPECT_TRUE(child.window()->isVisible());

  uikit::Window second{uikit::Size{600, 400}};
  second.setGeometry(0, 0, 600, 400);
  // A later parentWindowInit replaces the parent. Showing the same child again moves it over to
  // the new one and centres it afresh, at (600 - 400) / 2 = 100 and (400 - 300) / 2 = 50.
  w.manager.parentWindowInit(&second);
  w.manager.attachedShow(child);
  EXPECT_EQ(child.window()->parentWindow(), &second);
  EXPECT_EQ(QMWindowManager::windowFrame(child.window()), (uikit::Rect{100, 50, 400, 300}));

  // A manager without a parent has nothing to centre on. It leaves the origin set beforehand alone
  // and shows the window unattached.
  QMWindowManager alone;
  PlainController placed;
  QMWindowManager::setWindowOrigin(placed.window(), {30, 40});
  alone.attachedShow(placed);
  EXPECT_EQ(QMWindowManager::windowFrame(placed.window()), (uikit::Rect{30, 40, 400, 300}));
  EXPECT_EQ(placed.window()->parentWindow(), nullptr);
  EXPECT_TRUE(placed.window()->isVisible());
}

TEST(WindowManager, ThePhoneTipIsOneControllerAndClosesOnlyWhenShown) {
  Windows w;
  w.manager.closeToastTipsWindow();  // never shown: nothing
  w.manager.closeToastDialog();
  EXPECT_EQ(w.manager.toastTipsWindowController(), nullptr);
  w.manager.showToastTipsWindow();  // on the main thread: at once
  QMToastTipsWindowController* tips = w.manager.toastTipsWindowController();
  ASSERT_NE(tips, nullptr);
  uikit::Window* window = tips->window();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isBorderless());
  EXPECT_EQ(window->parentWindow(), &w.parent);
  EXPECT_EQ(tips->toastTipsView()->title()->stringValue(), QMViewsText("MEMBER_MAX_CALL_CELLPHONE"));
  EXPECT_EQ(tips->toastTipsView()->title()->textFormat(), Qt::PlainText);
  w.manager.closeToastTipsWindow();
  EXPECT_FALSE(window->isVisible());
  w.manager.showToastTipsWindow();
  // Showing again after a close reuses both the controller and its window, so the pointers taken
  // above stay good through the rest of the test.
  EXPECT_EQ(w.manager.toastTipsWindowController(), tips);
  EXPECT_EQ(tips->window(), window);
  EXPECT_TRUE(window->isVisible());

  // From another thread the show waits for the main queue.
  w.manager.closeToastTipsWindow();
  // The join means the call has returned by the next line. The window is still hidden then, so the
  // call only queued the show, and running the loop on this thread brings it up.
  std::thread([&] { w.manager.showToastTipsWindow(); }).join();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(w.loop.runUntil([&] { return window->isVisible(); }, 20000));
}

TEST(ToastDialog, RequestsWaitInOrderAndEachAnswerShowsTheNext) {
  Windows w;
  std::vector<std::string> log;
  w.ask("one", &log);
  // Even on the main thread the request is queued, so the controller does not exist before the
  // loop runs. This differs from the phone tip, which shows at once.
  EXPECT_EQ(w.dialogs(), nullptr);  // always queued
  w.ask("two", &log);
  w.ask("three", &log);
  w.loop.runUntilIdle();
  ASSERT_NE(w.dialogs(), nullptr);
  EXPECT_EQ(w.shownTitle(), "one");
  // Three were asked for and one is showing; the count covers only those still behind it.
  EXPECT_EQ(w.dialogs()->waitingCount(), 2u);
  EXPECT_TRUE(w.dialogs()->isShowDialog());
  EXPECT_EQ(w.dialogs()->window()->parentWindow(), &w.parent);
  // The 330 by 150 dialog centred on the parent: 100 + (1000 - 330) / 2 = 435 and 100 + (600 -
  // 150) / 2 = 325.
  EXPECT_EQ(QMWindowManager::windowFrame(w.dialogs()->window()),
            (uikit::Rect{435, 325, 330, 150}));

  // A request while a queued dialog shows waits too.
  w.dialog()->firstButton()->click();
  EXPECT_EQ(w.shownTitle(), "two");
  // Asked for while "two" is up, so it goes behind "three". It has no log, which is why the list
  // at the end has three entries.
  w.ask("four");
  w.loop.runUntilIdle();
  EXPECT_EQ(w.shownTitle(), "two");
  w.dialog()->secondButton()->click();
  EXPECT_EQ(w.shownTitle(), "three");
  w.dialog()->secondButton()->click();
  EXPECT_EQ(w.shownTitle(), "four");
  w.dialog()->firstButton()->click();
  EXPECT_FALSE(w.dialogs()->isShowDialog());
  EXPECT_FALSE(w.dialogs()->window()->isVisible());
  // The first button's closure runs while its dialog shows; the second's
  // once the next one is up.
  EXPECT_EQ(log, (std::vector<std::string>{"one first, showing one", "two second, showing three",
                                           "three second, showing four"}));
}

// Escape answers a dialog as its shown cancel does (the second or the
// third button, with that closure); a dialog without one stays for its
// answer.
TEST(ToastDialog, EscapeIsTheShownCancelAndNothingWithoutOne) {
  struct Case {
    const char* name;
    std::string second;
    bool third;
    const char* ran;  // the closure Escape runs, or null: the dialog stays
  };
  // Escape looks for a cancel on show. In the first row the second button counts because its text
  // is the CANCEL text. In the second row that button says "other", so the third button is the
  // cancel. The last row has neither, and the key does nothing.
  const Case cases[] = {{"cancel second", QMViewsText("CANCEL"), false, "second"},
                        {"cancel third", "other", true, "third"},
                        {"no cancel", "other", false, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Windows w;
    std::vector<std::string> ran;
    QMToastDialogRequest r;
    r.title = c.name;
    r.firstButtonText = "go";
    r.secondButtonText = c.second;
    r.showThirdButton = c.third;
    r.firstBlock = [&ran] { ran.push_back("first"); };
    r.secondBlock = [&ran] { ran.push_back("second"); };
    r.thirdBlock = [&ran] { ran.push_back("third"); };
    w.manager.showToastDialog(std::move(r));
    w.loop.runUntilIdle();
    ASSERT_TRUE(w.dialogs()->isShowDialog());
    uikittest::pressKey(w.dialogs()->window(), Qt::Key_Escape);
    uikittest::releaseKey(w.dialogs()->window(), Qt::Key_Escape);
    w.loop.runUntilIdle();
    if (c.ran == nullptr) {
      EXPECT_TRUE(ran.empty());
      EXPECT_TRUE(w.dialogs()->isShowDialog());
      // Answered before the row ends: the closures write to ran, which is destroyed before w and
      // its dialog.
      w.dialog()->firstButton()->click();
      continue;
    }
    EXPECT_EQ(ran, std::vector<std::string>{c.ran});
    EXPECT_FALSE(w.dialogs()->isShowDialog());
    EXPECT_FALSE(w.dialogs()->window()->isVisible());
  }
}

TEST(ToastDialog, DefaultsPlacementAndTheButtonlessRequest) {
  Windows w;
  QMToastDialogRequest r;
  r.title = "t";
  r.firstButtonText = "go";
  r.secondButtonText = "stay";
  r.showThirdButton = true;
  w.manager.showToastDialog(r);
  w.loop.runUntilIdle();
  // The view is kept and reused for later requests, so v stays valid. The checks further down
  // therefore also show that nothing of an earlier request is left over, such as its third button.
  QMToastDialogView* v = w.dialog();
  // The request names no border colours, so these are the defaults: full blue for the first button
  // and a faint dark tone for the second.
  EXPECT_EQ(v->firstButton()->borderColor(), QMColorUtils::colorWithHex("#177EE6", 1));
  EXPECT_EQ(v->secondButton()->borderColor(), QMColorUtils::colorWithHex("#1F3858", 0.3));
  EXPECT_EQ(v->thirdButton()->titleText(), QMViewsText("CANCEL"));
  EXPECT_FALSE(v->thirdButton()->isHidden());
  EXPECT_TRUE(v->desc()->isHidden());
  EXPECT_EQ(uikit::frameOf(v->firstButton()), (uikit::Rect{229, 102, 72, 28}));  // right-most
  // The dialog must be answered before the next request can show; otherwise that one would wait
  // behind it.
  v->thirdButton()->click();

  // Every argument missing: no title, and still a button that answers.
  w.manager.showToastDialog(QMToastDialogRequest{});
  w.loop.runUntilIdle();
  EXPECT_TRUE(v->title()->isHidden());
  EXPECT_FALSE(v->firstButton()->isHidden());
  EXPECT_EQ(v->firstButton()->titleText(), QMViewsText("CONFIRM"));
  EXPECT_TRUE(v->secondButton()->isHidden());
  EXPECT_TRUE(v->thirdButton()->isHidden());
  v->firstButton()->click();
  EXPECT_FALSE(w.dialogs()->isShowDialog());

  // Markup in a title stays text.
  QMToastDialogRequest markup;
  markup.title = "<b>bold</b>";
  w.manager.showToastDialog(markup);
  w.loop.runUntilIdle();
  EXPECT_EQ(v->title()->textFormat(), Qt::PlainText);
  v->firstButton()->click();

  QMWindowManager alone;
  alone.showToastDialog(QMToastDialogRequest{});
  // The loop of w also drives the requests of the second manager. With no parent to centre on, its
  // dialog stands at 100, 100.
  w.loop.runUntilIdle();
  EXPECT_EQ(QMWindowManager::windowFrame(alone.toastDialogWindowController()->window()),
            (uikit::Rect{100, 100, 330, 150}));
}

TEST(ToastDialog, TitleFontFollowsLanguageLengthAndDescription) {
  struct Case {
    size_t length;
    bool description;
    bool english;
    double points;
  };
  // The pairs sit on both sides of each limit. An English title without a description keeps 16
  // points up to 80 characters and drops to 12 at 81. A Chinese one with a description keeps 16 up
  // to 15 and drops to 13 at 16. The other two rows show that neither limit applies to the other
  // language.
  const Case cases[] = {
      {80, false, true, 16}, {81, false, true, 12}, {81, false, false, 16},
      {15, true, false, 16}, {16, true, false, 13}, {16, true, true, 16},
  };
  for (const Case& c : cases) {
    std::string title;
    // The Chinese character takes three bytes in UTF-8, so a title of 15 is 45 bytes long. It must
    // still get 16 points, which means the limit counts characters and not bytes.
    for (size_t i = 0; i < c.length; ++i) title += c.english ? "a" : "会";
    EXPECT_EQ(QMToastDialogView::titleFontSize(title, c.description, c.english), c.points)
        << c.length << " " << c.description << " " << c.english;
  }
}

TEST(ToastDialog, NetworkBackEndsOnlyTheNetworkDialog) {
  Windows w;
  const std::string net = QMViewsText("NO_NETWEAK_TIPS");
  auto& centre = foundation::NotificationCenter::defaultCenter();
  w.ask("ordinary");
  w.loop.runUntilIdle();
  // An ordinary dialog is up and must survive the network's return, since it still needs the
  // user's answer.
  qmnotify::post<qmnotify::NetWorkAvaliable>();
  EXPECT_EQ(w.shownTitle(), "ordinary");
  EXPECT_TRUE(w.dialogs()->isShowDialog());
  w.ask(net);
  w.loop.runUntilIdle();
  // The network dialog was waiting behind the ordinary one. Answering that one brings it up, and
  // from then on its title is remembered as the one the network may end.
  w.dialog()->firstButton()->click();
  EXPECT_EQ(w.shownTitle(), net);
  EXPECT_EQ(w.dialogs()->currentNetToastTitle(), net);
  qmnotify::post<qmnotify::NetWorkAvaliable>();
  EXPECT_FALSE(w.dialogs()->isShowDialog());
  EXPECT_FALSE(w.dialogs()->window()->isVisible());

  // With a request waiting, that request replaces it.
  w.ask(net);
  w.ask("after");
  w.loop.runUntilIdle();
  EXPECT_EQ(w.dialogs()->waitingCount(), 1u);
  EXPECT_EQ(w.shownTitle(), net);
  // Posting by name reaches the same handling as the typed post above. The waiting request takes
  // over in the same window, which stays visible throughout.
  EXPECT_EQ(centre.post(qmnotify::kNetWorkAvaliable), 1u);
  EXPECT_EQ(w.shownTitle(), "after");
  EXPECT_TRUE(w.dialogs()->window()->isVisible());
  // The remembered title is cleared once the network dialog is gone, so it does not describe the
  // ordinary dialog now on show.
  EXPECT_FALSE(w.dialogs()->currentNetToastTitle());
}

TEST(EnterName, ConfirmStoresTheTrimmedNameAndCompletesOnce) {
  Windows w;
  int done = 0;
  w.manager.showEnterNameDialogWithCompletionHandler([&] { done++; });
  w.manager.showEnterNameDialogWithCompletionHandler([&] { done += 10; });  // same answer
  QMEnterNameWindowController* c = w.manager.enterNameWindowController();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->window()->isVisible());
  EXPECT_EQ(c->window()->parentWindow(), &w.parent);
  c->nameField()->setStringValue("   ");
  EXPECT_FALSE(c->confirmButton()->isEnabled());
  // Called directly, past the disabled button, to show that the handler itself refuses a name of
  // spaces only. Nothing completes and the window stays open for another try.
  c->confirmButtonPressed();  // blank: not taken
  EXPECT_EQ(done, 0);
  c->nameField()->setStringValue("  Ada Lin ");
  c->confirmButton()->click();
  EXPECT_EQ(w.stored, (std::vector<std::string>{"Ada Lin"}));
  // The first handler adds 1 and the second 10, so 11 means that both ran, once each. Another run
  // of either would change the sum, as the late cancel below checks.
  EXPECT_EQ(done, 11);
  EXPECT_FALSE(c->window()->isVisible());
  c->cancelButtonPressed();  // answered already
  EXPECT_EQ(done, 11);
}

TEST(EnterName, CancelOrCloseStoresNothingAndStillCompletes) {
  Windows w;
  int done = 0;
  w.manager.showEnterNameDialogWithCompletionHandler([&] { done++; });
  QMEnterNameWindowController* c = w.manager.enterNameWindowController();
  c->nameField()->setStringValue("Bo");
  c->cancelButton()->click();
  EXPECT_EQ(done, 1);
  w.manager.showEnterNameDialogWithCompletionHandler([&] { done++; });
  // The controller is the same one as before, but the "Bo" left from the cancelled round is gone
  // from the field.
  EXPECT_EQ(c->nameField()->stringValue(), "");
  // Closing the window itself counts as a cancel: the completion runs, so a caller waiting for it
  // is not left hanging, and no name is stored.
  c->window()->close();
  EXPECT_EQ(done, 2);
  w.manager.showEnterNameDialogWithCompletionHandler({});  // no completion: fine
  w.manager.closeEnterNameDialog();
  EXPECT_TRUE(w.stored.empty());
  EXPECT_EQ(done, 2);
}

TEST(WindowScreens, DialogsTipAndEnterName) {
  struct Shot {
    const char* language;
    const char* name;
  };
  for (const Shot& shot : {Shot{"zh-Hans", "toast dialog"}, Shot{"en", "toast dialog english"}}) {
    // Made before Windows and before the texts are looked up, because QMViewsText answers in the
    // language set at that moment. Each round sets its own.
    Language language(shot.language);
    Windows w;
    QMToastDialogRequest r;
    r.title = QMViewsText("NO_NETWEAK_TIPS");
    r.desc = QMBundleBridge::language() == "en" ? "Check the cable or Wi-Fi and try again."
                                                : "请检查网线或无线网络后重试。";
    r.firstButtonText = QMViewsText("CONFIRM");
    r.secondButtonText = QMViewsText("CANCEL");
    w.manager.showToastDialog(r);
    // The dialog is queued, so without this run w.dialogs() would still be null on the next line.
    w.loop.runUntilIdle();
    const std::string path = composite(&w.parent, {w.dialogs()->window()}, shot.name);
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(uikittest::drewSomething(path));
  }
  Language language("zh-Hans");
  Windows w;
  // The tip shows at once on the main thread, so its window can be saved without running the loop
  // first.
  w.manager.showToastTipsWindow();
  const std::string tip = uikittest::saveScreenshot(w.manager.toastTipsWindowController()->window(),
                                                    uikittest::screenshotName("phone call-in tip"));
  EXPECT_TRUE(uikittest::drewSomething(tip));
  w.manager.closeToastTipsWindow();
  w.manager.showEnterNameDialogWithCompletionHandler({});
  w.manager.enterNameWindowController()->nameField()->setStringValue("林一");
  w.loop.runUntilIdle();
  const std::string name = composite(&w.parent, {w.manager.enterNameWindowController()->window()},
                                     "enter name dialog");
  EXPECT_TRUE(uikittest::drewSomething(name));
  // Closed while w is still whole. The completion is empty, so the answer has nobody to tell.
  w.manager.closeEnterNameDialog();
}

}  // namespace
