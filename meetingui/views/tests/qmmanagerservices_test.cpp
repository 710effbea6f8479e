// The managers behind the conference service: a member call's failure
// raised by a feed of a real service reaches the dialog window, and the
// enter-name window stores the name in the user settings the service reads.
#include "qmviews/qmmanagerservices.h"

#include <gtest/gtest.h>

#include <memory>

#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmviews/qmenternamewindow.h"
#include "qmviews/qmtoastmanager.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "uikittest/kit_test.h"

namespace {

TEST(ServiceManagers, AMemberCallFailureOfTheServiceShowsItsDialog) {
  // Switches to the test settings before the service exists, so that it does not work on the
  // user's own.
  qmconferencetest::useTestSettings();
  QMBundleBridge::setLanguage("en");
  uikittest::KitRunLoop loop;
  QMWindowManager windows;
  // The toast manager holds a pointer to the window manager and is declared after it, so it is
  // destroyed first.
  QMToastManager toasts(&windows);
  auto config = std::make_shared<QMSDKMeetingConfigInternal>();
  config->setMeetingUUID(std::string("meeting-1"));
  auto service = std::make_shared<QMConferenceService>(config, nullptr);
  service->setServices(std::make_shared<QMManagerServices>(&toasts, &windows));
  auto room = std::make_shared<QMFeedClient>();
  room->uuid = "room-1";
  // This link carries the failure: the feed hands it to its service, which passes it through
  // QMManagerServices to the dialog. The code "-17" selects the text for a locked room.
  room->conferenceManager = service;
  room->meetingRoomCallError("-17");
  loop.runUntilIdle();
  // An assertion that ends the test, since the next line uses the controller.
  ASSERT_NE(windows.toastDialogWindowController(), nullptr);
  QMToastDialogView* dialog = windows.toastDialogWindowController()->toastDialogView();
  EXPECT_EQ(dialog->title()->stringValue(), QMViewsText("ROOM_IS_LOCK"));
  EXPECT_FALSE(dialog->firstButton()->isHidden());
  dialog->firstButton()->click();
  EXPECT_FALSE(windows.toastDialogWindowController()->isShowDialog());
  QMBundleBridge::setLanguage(std::nullopt);
}

TEST(ServiceManagers, TheEnteredNameIsTheStoredName) {
  UserPersistentData& settings = qmconferencetest::useTestSettings();
  uikittest::KitRunLoop loop;
  QMWindowManager windows;
  int done = 0;
  windows.showEnterNameDialogWithCompletionHandler([&] { done++; });
  windows.enterNameWindowController()->nameField()->setStringValue("Ada Lin");
  // Confirming stores the name and runs the completion handler within the call, so no turn of the
  // loop is needed before the checks.
  windows.enterNameWindowController()->confirmButtonPressed();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(settings.readQenNames(), std::optional<std::string>("Ada Lin"));
  // Reads the raw key as well, so that the accessor and the stored entry cannot drift apart.
  EXPECT_EQ(settings.readStringWithKey("KEY_QENMEETING_EXTERNAL_NICKNAME"),
            std::optional<std::string>("Ada Lin"));
}

}  // namespace
