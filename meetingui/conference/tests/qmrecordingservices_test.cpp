/*
 * Drives QMRecordingServices, which keeps each call with its named arguments and lets a test
 * answer what was shown. The dialog test shows two dialogs and presses their buttons by index,
 * with counters in the handlers telling which one ran. The second test answers the enter-name
 * window and then records from another thread, so a call is awaited by name and count before the
 * list is read.
 */
#include "qmconferencetest/qmrecordingservices.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(RecordingServices, PressesOnlyTheButtonsADialogOffersAndOnlyOnce) {
  QMRecordingServices services;
  // The slots match the button numbers, first to third; slot 0 stays unused.
  int pressed[4] = {0, 0, 0, 0};
  services.showToastDialogWithTitle(
      "Title", std::nullopt, std::string("OK"), uikit::Color::rgb255(255, 0, 0, 0.5), std::nullopt,
      std::nullopt, std::nullopt, std::nullopt, true, [&] { ++pressed[1]; }, [&] { ++pressed[2]; },
      [&] { ++pressed[3]; });
  services.showToastDialogWithTitle("Second", std::string("desc"), std::string("A"), std::nullopt,
                                    std::string("B"), std::nullopt, std::nullopt, std::nullopt,
                                    false, {}, [&] { ++pressed[2]; }, {});
  ASSERT_EQ(services.dialogCount(), 2u);
  const auto first = services.calls()[0];
  EXPECT_EQ(first.args["title"], "Title");
  EXPECT_FALSE(first.args.contains("desc"));
  EXPECT_EQ(first.args["firstButtonBgColor"], "#ff0000");
  EXPECT_EQ(first.args["firstButtonBgColorAlpha"], 0.5);
  EXPECT_EQ(first.args["showThirdButton"], true);

  // The second button has a handler but no title, so it is not offered. The refused press leaves
  // the dialog open, which is why the third button still answers it on the next line.
  EXPECT_FALSE(services.pressDialogButton(0, QMRecordingServices::kSecondButton));
  EXPECT_TRUE(services.pressDialogButton(0, QMRecordingServices::kThirdButton));
  EXPECT_FALSE(services.pressDialogButton(0, QMRecordingServices::kFirstButton));
  EXPECT_FALSE(services.pressDialogButton(1, QMRecordingServices::kThirdButton));
  // A button without handler still answers the dialog.
  EXPECT_TRUE(services.pressDialogButton(1, QMRecordingServices::kFirstButton));
  EXPECT_FALSE(services.pressDialogButton(1, QMRecordingServices::kSecondButton));
  // Two dialogs were shown, so index 2 names none and the press is refused.
  EXPECT_FALSE(services.pressDialogButton(2, QMRecordingServices::kFirstButton));
  EXPECT_EQ(pressed[1] + pressed[2], 0);
  EXPECT_EQ(pressed[3], 1);
}

TEST(RecordingServices, AnswersTheEnterNameWindowOnceAndWaitsForCallsFromAnyThread) {
  QMRecordingServices services;
  int completed = 0;
  services.showEnterNameDialogWithCompletionHandler([&] { ++completed; });
  EXPECT_TRUE(services.completeEnterName(0));
  EXPECT_FALSE(services.completeEnterName(0));
  EXPECT_FALSE(services.completeEnterName(1));
  EXPECT_EQ(completed, 1);

  std::thread other([&] {
    services.showPermanentMessageWithType(QMConferenceServices::kPermanentMessageNoNetwork);
    services.generateMemberOnlineMessage(nullptr);
  });
  EXPECT_TRUE(services.waitForCount("generateMemberOnlineMessage", 1));
  other.join();
  EXPECT_EQ(services.names(), (std::vector<std::string>{"showEnterNameDialogWithCompletionHandler",
                                                        "showPermanentMessageWithType",
                                                        "generateMemberOnlineMessage"}));
  EXPECT_EQ(services.last("showPermanentMessageWithType").args["type"], 4);
  // The null member still counts as one entry of feeds.
  EXPECT_EQ(services.last("generateMemberOnlineMessage").feeds.size(), 1u);
  EXPECT_TRUE(services.last("nothing such").name.empty());
  services.clear();
  EXPECT_TRUE(services.calls().empty());
}

}  // namespace
