/*
 * Shows alerts as sheets on a window and follows each from beginSheet to its end, by a button
 * press, a click or the window closing. A button's index is its place in the order of the
 * addButton calls, and the callback receives that index. Each test makes its run loop first, then
 * a shown window, since beginSheet returns false without one. Helpers then find the front alert or
 * press its buttons, as a user would.
 */
#include "uikit/alert.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>

#include "foundationtest/log_capture.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using namespace uikit;

namespace {

std::shared_ptr<Alert> takeBack() {
  auto alert = Alert::make();
  alert->setMessageText("登录帐号");
  alert->setInformativeText("您的帐号已在其他设备登录");
  alert->addButton("重新登录");
  alert->addButton("取消");
  return alert;
}

TEST(Alert, ASheetAnsweredWithEitherButtonGivesItsIndex) {
  for (int button : {0, 1}) {
    uikittest::KitRunLoop loop;
    Window window;
    window.makeKeyAndOrderFront();
    // Made anew on each pass, so the vector holds only this pass's answer: {0} on the first, {1}
    // on the second.
    std::vector<int> answers;
    {
      auto alert = takeBack();
      ASSERT_TRUE(alert->beginSheet(&window, [&](int b) { answers.push_back(b); }));
    }  // the kit keeps a shown alert alive
    loop.runUntilIdle();
    auto front = uikittest::frontAlert();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->messageText(), "登录帐号");
    QDialog* dialog = front->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), &window);
    EXPECT_TRUE(uikittest::pressAlertButton(button));
    EXPECT_EQ(answers, std::vector<int>{button});
    EXPECT_EQ(uikittest::frontAlert(), nullptr);
    EXPECT_FALSE(front->pressButton(0));  // ended: a second press does nothing
    EXPECT_EQ(answers.size(), 1u);
  }
}

TEST(Alert, TheFirstButtonStandsRightmostAndIsTheDefault) {
  uikittest::KitRunLoop loop;
  Window window;
  window.makeKeyAndOrderFront();
  auto alert = takeBack();
  // No button has index -1, so a callback that never ran can't pass for an answer of 0.
  int answer = -1;
  ASSERT_TRUE(alert->beginSheet(&window, [&](int b) { answer = b; }));
  // The buttons are looked up by object name, which ends in the button's index; findChild gives
  // null when no name matches.
  auto* first = alert->dialog()->findChild<QPushButton*>("uikitAlertButton0");
  auto* second = alert->dialog()->findChild<QPushButton*>("uikitAlertButton1");
  ASSERT_TRUE(first && second);
  // Sizes the dialog to its contents before the x positions are compared.
  alert->dialog()->adjustSize();
  EXPECT_GT(first->x(), second->x());
  EXPECT_TRUE(first->isDefault());
  loop.runUntilIdle();
  const std::string shot =
      uikittest::saveScreenshot(alert->dialog(), uikittest::screenshotName("alert-two-buttons"));
  EXPECT_TRUE(uikittest::drewSomething(shot));
  uikittest::click(first);  // a real click ends it too
  EXPECT_EQ(answer, 0);
}

TEST(Alert, OnAClosedWindowItIsNotShownAndClosingTheWindowEndsIt) {
  uikittest::KitRunLoop loop;
  foundationtest::LogCapture logs;
  int answers = 0;
  auto alert = takeBack();
  EXPECT_FALSE(alert->beginSheet(nullptr, [&](int) { answers++; }));
  Window window;
  EXPECT_FALSE(alert->beginSheet(&window, [&](int) { answers++; }));  // never shown
  window.makeKeyAndOrderFront();
  window.close();
  EXPECT_FALSE(alert->beginSheet(&window, [&](int) { answers++; }));  // closed
  // One line for each refusal so far: a null window, one never shown and one closed.
  EXPECT_EQ(logs.count("its window is closed or missing"), 3u);
  // A closed window can be shown again and then takes the sheet, with the same alert that was
  // refused three times.
  window.makeKeyAndOrderFront();
  ASSERT_TRUE(alert->beginSheet(&window, [&](int) { answers++; }));
  EXPECT_FALSE(alert->beginSheet(&window, [&](int) { answers++; }));  // already up
  window.close();
  loop.runUntilIdle();
  EXPECT_FALSE(alert->isShown());
  EXPECT_EQ(uikittest::frontAlert(), nullptr);
  // All five callbacks share this counter, so zero shows that neither a refusal nor the window's
  // closing counts as an answer.
  EXPECT_EQ(answers, 0);
  EXPECT_EQ(logs.count("ended unanswered"), 1u);
}

TEST(Alert, WithoutButtonsItGetsOk) {
  uikittest::KitRunLoop loop;
  Window window;
  window.makeKeyAndOrderFront();
  auto alert = Alert::make();
  alert->setMessageText("退出登录");
  // The callback may be null; the press below still succeeds.
  ASSERT_TRUE(alert->beginSheet(&window, nullptr));
  EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"OK"});
  EXPECT_TRUE(uikittest::pressAlertButton(0));
}

}  // namespace
