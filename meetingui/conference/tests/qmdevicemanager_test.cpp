/*
 * Drives the shared QMDeviceManager against a fake engine and checks which microphone, speaker and
 * camera it picks at the start, on a person's switch and when devices come and go. A test sets the
 * engine's lists through list() or listFresh(), runs the main queue, and then compares the current
 * devices, the remembered settings, the monitor records and the switches logged by TellingService.
 * The manager and the settings are shared by the whole program, so the fixture resets both around
 * its tests. The last test turns to the service itself and its media connection.
 */
#include "qmconference/qmdevicemanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "foundation/notification.h"
#include "foundationtest/run_loop.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconferencetest/qmmonitorrecords.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmrtc/qmrtcmediaconnection.h"
#include "qmrtc/qmrtcmediadevicemanager.h"
#include "qmrtcfake/fake_engine.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmnotificationnames.h"

namespace {

using qmrtc::QMRTCMediaDevice;

// The service as the device manager sees it: every switch it is told of,
// then the service's own handling (the media connection, when there is one).
class TellingService : public QMConferenceService {
 public:
  using QMConferenceService::QMConferenceService;
  // Logged before the base class acts, so a switch shows up in told whether or not a media
  // connection exists. The prefix tells the kinds apart: "in:usb-1", "out:usb-out", "cam:usb-cam".
  void changeAudioInputDevice(const Device& d) override {
    told.push_back("in:" + d.deviceId);
    QMConferenceService::changeAudioInputDevice(d);
  }
  void changeAudioOutputDevice(const Device& d) override {
    told.push_back("out:" + d.deviceId);
    QMConferenceService::changeAudioOutputDevice(d);
  }
  void changeVideoInputDevice(const Device& d) override {
    told.push_back("cam:" + d.deviceId);
    QMConferenceService::changeVideoInputDevice(d);
  }
  // Switches in the order they were told. Tests clear it just before the step they check, so an
  // exact comparison also proves that nothing else was switched.
  std::vector<std::string> told;
};

// Filled by position in the tests: {{}, {"usb-1"}, {"usb-out"}} is no camera, one microphone and
// one speaker. The order matters, because the first listed device is the fallback choice.
struct Listed {
  std::vector<std::string> cameras, mics, speakers;  // ids; the name is "n" + id
  // Microphones the backend marks as a sink's monitor besides those whose id
  // ends in ".monitor" (as the sound server names a sink's).
  std::vector<std::string> monitors = {};
};

bool endsWith(const std::string& s, const std::string& tail) {
  // The length is checked first because the subtraction is unsigned and would wrap for an s
  // shorter than tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Holds one fake engine, one service and one record collector per test around the shared manager.
// Tests normally list devices, write the remembered ones, call initWithConferenceManager() and
// then look at the outcome.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = &qmconferencetest::useTestSettings();
    manager().reset();
    // Records reach the host's outlet (an internal staff user's route).
    records_ = std::make_unique<qmconferencetest::MonitorRecords>();
    service_ = std::make_shared<TellingService>(internalConfig(), nullptr);
    // The framework's list starts empty for every test, so the next one is
    // read whole.
    list({});
    // Settled before clearing: a record still on its way would otherwise arrive after clear() and
    // be counted by the test.
    settleRecords();
    records_->clear();
    // Forgets the devices remembered by an earlier test, since the settings object lives as long
    // as the program.
    for (int type : {1, 2, 3}) settings_->writeDevice(std::nullopt, type);
    // Reset a second time because list() above has already worked on the manager since the first
    // reset.
    manager().reset();
    // Added last, so the notifications caused by the set-up itself are not counted in
    // deviceChanges_.
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, qmnotify::kDeviceChange,
        [this](const foundation::Notification&) { ++deviceChanges_; });
  }

  // Settling needs records_, so it comes before that is released. The observer captures this and
  // has to go before the fixture does, and the shared manager is reset so that no choice is
  // carried into the next test.
  void TearDown() override {
    settleRecords();
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    records_.reset();
    manager().reset();
  }

  static std::shared_ptr<QMSDKMeetingConfigInternal> internalConfig() {
    auto config = std::make_shared<QMSDKMeetingConfigInternal>();
    config->setMeetingUUID(std::string("meeting-d"));
    config->setIsQenInternal(true);
    return config;
  }

  static QMDeviceManager& manager() { return QMDeviceManager::sharedInstance(); }

  // The engine lists these devices from now on, in this order (as the
  // media library does, a device that came is given first); the framework
  // reads them and tells its changes on the main queue.
  void list(const Listed& l) {
    // Names are derived from ids, so "usb-1" is listed as "nusb-1"; the record checks rely on
    // that. With inputs false no entry is marked as a monitor, whatever its id.
    auto make = [&l](const std::vector<std::string>& ids, bool inputs) {
      std::vector<qmrtc::QMRTCEngineDevice> out;
      for (const std::string& id : ids) {
        const bool monitor =
            inputs && (endsWith(id, ".monitor") ||
                       std::find(l.monitors.begin(), l.monitors.end(), id) != l.monitors.end());
        out.push_back({id, "n" + id, monitor});
      }
      return out;
    };
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceCamera, make(l.cameras, false));
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioInput, make(l.mics, true));
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioOutput, make(l.speakers, false));
    // Called after all three kinds are set, so the new list is read as one change. Running the
    // loop then delivers the queued reports, and when list() returns the switches they caused are
    // already in told.
    manager().updateAllDeviceName();
    loop_.runUntilIdle();
  }

  // The devices listed, then nothing chosen, remembered or recorded: the
  // framework's reports of the new list switch as they would in a meeting.
  void listFresh(const Listed& l) {
    // The order matters: listing may itself switch devices, store them and record it, so the reset
    // and the clearing come after it. Anything a test wants remembered must be written after
    // listFresh(), which wipes the settings.
    list(l);
    manager().reset();
    for (int type : {1, 2, 3}) settings_->writeDevice(std::nullopt, type);
    settleRecords();
    records_->clear();
    service_->told.clear();
  }

  // Waits until every record committed so far has reached the outlet.
  void settleRecords() { ASSERT_TRUE(records_->settle()); }
  std::vector<nlohmann::json> recordsNamed(const std::string& value) {
    return records_->named(value);
  }

  static QMRTCMediaDevice device(const std::string& id, int type) {
    return QMRTCMediaDevice{id, "n" + id, type, qmrtc::QMRTCMediaDeviceTransportForId(id)};
  }

  // Declared first and so destroyed last: the service, the records and the engine are gone before
  // the loop is.
  foundationtest::TestRunLoop loop_;
  qmrtcfake::ScopedFakeEngine engine_;
  UserPersistentData* settings_ = nullptr;
  // Held by pointer so that SetUp and TearDown decide when collecting starts and ends, rather than
  // the fixture's own lifetime.
  std::unique_ptr<qmconferencetest::MonitorRecords> records_;
  std::shared_ptr<TellingService> service_;
  // Number of kDeviceChange notifications since SetUp or since a test last set it to 0.
  int deviceChanges_ = 0;
};

// The rows show the order of the rules. A preferred Bluetooth microphone beats the remembered
// "usb-1"; without that preference the headset beats the remembered device, and the remembered one
// beats the first listed. A remembered device that is virtual or gone is passed over, which leaves
// the first listed, "usb-1".
TEST_F(DeviceTest, TheStartChoiceFollowsBluetoothTheHeadsetAndTheRememberedDevice) {
  const struct {
    const char* what;
    std::vector<std::string> mics;
    bool bluetooth;
    std::optional<std::string> remembered;
    // Empty when no microphone is expected to be chosen.
    std::optional<std::string> chosen;
  } kRows[] = {
      {"Bluetooth preferred",
       {"usb-1", "bluez_input.2"},
       true,
       std::string("usb-1"),
       std::string("bluez_input.2")},
      {"headset before the remembered one",
       {"usb-1", "bluez_input.2", "BuiltInHeadphoneInputDevice"},
       false,
       std::string("bluez_input.2"),
       std::string("BuiltInHeadphoneInputDevice")},
      {"remembered without preference",
       {"usb-1", "bluez_input.2"},
       false,
       std::string("bluez_input.2"),
       std::string("bluez_input.2")},
      {"transport 7 never restored",
       {"usb-1", "virtual-mic"},
       false,
       std::string("virtual-mic"),
       std::string("usb-1")},
      {"a gone device falls back",
       {"usb-1", "usb-3"},
       false,
       std::string("gone"),
       std::string("usb-1")},
      {"nothing remembered", {"usb-5", "usb-1"}, false, std::nullopt, std::string("usb-5")},
      {"no microphone", {}, true, std::string("usb-1"), std::nullopt},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.what);
    // Emptied first so that devices shared with the previous row, such as "usb-1", are new again
    // and the row does not depend on the one before.
    list({});
    listFresh({{}, r.mics, {}});
    // Written after listFresh(), which would erase it, and before the init call that reads it.
    settings_->writeDevice(r.remembered, QMDeviceManager::kAudioInput);

    manager().initWithConferenceManager(service_, r.bluetooth);
    EXPECT_EQ(manager().conferenceManager(), service_);
    EXPECT_EQ(manager().autoSwitchBlueToothDevice(), r.bluetooth);
    const auto& current = manager().currentAudioInput();
    ASSERT_EQ(current.has_value(), r.chosen.has_value());
    const auto records = recordsNamed("switchAudioInputDevice");
    if (!r.chosen) {
      // With nothing to choose, the service must not be told of an empty switch and no record may
      // be made.
      EXPECT_TRUE(service_->told.empty());
      EXPECT_TRUE(records.empty());
      continue;
    }
    EXPECT_EQ(current->deviceId, *r.chosen);
    EXPECT_EQ(service_->told, std::vector<std::string>{"in:" + *r.chosen});
    // The start choice is stored as well: in the row with the remembered "gone", the setting reads
    // "usb-1" afterwards.
    EXPECT_EQ(settings_->readDeviceWithType(QMDeviceManager::kAudioInput), r.chosen);
    ASSERT_EQ(records.size(), 1u);
    // Nothing was chosen since the reset, so the previous device is written as the text "null".
    EXPECT_EQ(records[0]["before"], "null");
    EXPECT_EQ(records[0]["after"], "n" + *r.chosen);
    EXPECT_EQ(records[0]["level"], "info");
    EXPECT_EQ(records[0]["topic"], "action");
  }
}

// A sink's monitor hears what a speaker plays: no choice of the manager's
// takes it as the microphone, whatever the rule (first listed, remembered,
// Bluetooth, of any transport), though a person may pick it. A monitor is
// what the backend marks so, whatever its name says.
TEST_F(DeviceTest, AMonitorIsNeverTheMicrophoneByTheStartChoice) {
  const struct {
    const char* what;
    std::vector<std::string> mics;
    bool bluetooth;
    std::optional<std::string> remembered;
    std::optional<std::string> chosen;
    // Last and defaulted, so only the row that marks a monitor without the ".monitor" ending has
    // to give it.
    std::vector<std::string> monitors = {};
  } kRows[] = {
      {"a monitor listed first",
       {"SpeakerA.monitor", "usb-1"},
       false,
       std::nullopt,
       std::string("usb-1")},
      {"only monitors",
       {"SpeakerA.monitor", "SpeakerB.monitor"},
       false,
       std::nullopt,
       std::nullopt},
      {"a remembered monitor of a USB speaker",
       {"alsa_output.usb-Desk.analog-stereo.monitor", "usb-2"},
       false,
       std::string("alsa_output.usb-Desk.analog-stereo.monitor"),
       std::string("usb-2")},
      {"a Bluetooth speaker's monitor preferred",
       {"bluez_sink.AA.a2dp_sink.monitor", "usb-1", "bluez_input.AA"},
       true,
       std::nullopt,
       std::string("bluez_input.AA")},
      {"a microphone whose name says monitor",
       {"USB_Monitor_Microphone", "usb-1"},
       false,
       std::nullopt,
       std::string("USB_Monitor_Microphone")},
      {"a monitor by its class alone",
       {"alsa_input.loopback", "usb-1"},
       false,
       std::string("alsa_input.loopback"),
       std::string("usb-1"),
       {"alsa_input.loopback"}},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.what);
    list({});
    // A speaker is listed in each row, so told can hold an "out:" entry too. That is why the
    // entries are searched below instead of compared as a whole.
    listFresh({{}, r.mics, {"usb-out"}, r.monitors});
    settings_->writeDevice(r.remembered, QMDeviceManager::kAudioInput);
    manager().initWithConferenceManager(service_, r.bluetooth);
    const auto& current = manager().currentAudioInput();
    ASSERT_EQ(current.has_value(), r.chosen.has_value());
    // A list holding nothing but monitors counts as having no microphone.
    EXPECT_EQ(manager().hasMicrophone(), r.chosen.has_value());
    if (r.chosen) {
      EXPECT_EQ(current->deviceId, *r.chosen);
    } else {
      EXPECT_TRUE(recordsNamed("switchAudioInputDevice").empty());
    }
    // The search is case-sensitive, so "USB_Monitor_Microphone" passes as the real microphone it
    // is. "alsa_input.loopback" would pass too; that row is decided by the comparison with the
    // expected id above.
    for (const std::string& told : service_->told)
      EXPECT_EQ(told.find("monitor"), std::string::npos) << told;
  }

  // Picked by a person, a monitor records.
  listFresh({{}, {"usb-1", "SpeakerA.monitor"}, {"usb-out"}});
  manager().initWithConferenceManager(service_, false);
  service_->told.clear();
  // Goes through the setter a person's choice uses, which applies no monitor rule; the start
  // choice before it had taken "usb-1".
  manager().setCurrentAudioInput(
      *manager().deviceById("SpeakerA.monitor", QMDeviceManager::kAudioInput));
  EXPECT_EQ(manager().currentAudioInput()->deviceId, "SpeakerA.monitor");
  EXPECT_EQ(service_->told, std::vector<std::string>{"in:SpeakerA.monitor"});
}

// A speaker plugged in comes with its monitor: the speaker is taken, the
// monitor is not; taken out again, the speaker gives way to the first
// listed and the microphone stays. A removed microphone gives way to the
// first listed one that is no monitor, or to none.
TEST_F(DeviceTest, APluggedSpeakerIsTakenAndItsMonitorLeftAlone) {
  listFresh({{}, {"usb-1"}, {"usb-out"}});
  manager().initWithConferenceManager(service_, false);
  service_->told.clear();
  deviceChanges_ = 0;

  // The new devices stand first in their lists, as the media library reports them. Being first
  // does not help the monitor: the microphone stays "usb-1".
  list({{}, {"Plugged.monitor", "usb-1"}, {"Plugged", "usb-out"}});
  EXPECT_EQ(manager().currentAudioOutput()->deviceId, "Plugged");
  EXPECT_EQ(manager().currentAudioInput()->deviceId, "usb-1");
  EXPECT_EQ(service_->told, std::vector<std::string>{"out:Plugged"});
  // Two devices came, the speaker and its monitor, and both are announced although just one is
  // taken.
  EXPECT_EQ(deviceChanges_, 2);

  service_->told.clear();
  // Both plugged devices go. The speaker was in use and falls back to "usb-out"; the monitor was
  // not, so the microphone is not told again.
  list({{}, {"usb-1"}, {"usb-out"}});
  EXPECT_EQ(manager().currentAudioOutput()->deviceId, "usb-out");
  EXPECT_EQ(manager().currentAudioInput()->deviceId, "usb-1");
  EXPECT_EQ(service_->told, std::vector<std::string>{"out:usb-out"});

  // The microphone goes with a monitor left: none is taken.
  service_->told.clear();
  list({{}, {"Plugged.monitor", "usb-1"}, {"Plugged", "usb-out"}});
  // Cleared again, because plugging the speaker back in has just switched to it.
  service_->told.clear();
  list({{}, {"Plugged.monitor"}, {"Plugged", "usb-out"}});
  // Losing the last real microphone is not told to the service as a switch; it shows through
  // hasMicrophone() alone.
  EXPECT_TRUE(service_->told.empty());
  EXPECT_FALSE(manager().hasMicrophone());
}

TEST_F(DeviceTest, SpeakersFollowTheSameRulesAndCamerasTheRememberedOne) {
  // The lists put the expected devices where the first-listed rule would miss them: the remembered
  // camera is second, and the headset speaker is last, behind the remembered virtual one.
  listFresh({{"usb-cam-1", "usb-cam-2"},
             {"usb-mic"},
             {"virtual-out", "usb-out", "BuiltInHeadphoneOutputDevice"}});
  settings_->writeDevice(std::string("usb-cam-2"), QMDeviceManager::kVideoInput);
  settings_->writeDevice(std::string("virtual-out"), QMDeviceManager::kAudioOutput);
  manager().initWithConferenceManager(service_, false);
  EXPECT_EQ(manager().currntVideoInput()->deviceId, "usb-cam-2");
  EXPECT_EQ(manager().currentAudioOutput()->deviceId, "BuiltInHeadphoneOutputDevice");
  // Microphone, camera, speaker.
  EXPECT_EQ(service_->told, (std::vector<std::string>{"in:usb-mic", "cam:usb-cam-2",
                                                      "out:BuiltInHeadphoneOutputDevice"}));

  // Without headset the transport-7 speaker is not restored either.
  list({});
  listFresh({{"usb-cam-1", "usb-cam-2"}, {}, {"usb-out", "virtual-out"}});
  settings_->writeDevice(std::string("virtual-out"), QMDeviceManager::kAudioOutput);
  settings_->writeDevice(std::string("gone-cam"), QMDeviceManager::kVideoInput);
  // Bluetooth is preferred here but no such speaker is listed, so the preference changes nothing.
  // The virtual speaker is passed over and the remembered camera is gone, and both kinds fall back
  // to the first listed.
  manager().initWithConferenceManager(service_, true);
  EXPECT_EQ(manager().currentAudioOutput()->deviceId, "usb-out");
  EXPECT_EQ(manager().currntVideoInput()->deviceId, "usb-cam-1");
  EXPECT_FALSE(manager().currentAudioInput());
}

TEST_F(DeviceTest, ASwitchRecordsStoresAndTellsOnceAndTheCurrentDeviceChangesNothing) {
  listFresh({{"usb-cam"}, {"usb-1", "usb-2"}, {"usb-out"}});
  manager().initWithConferenceManager(service_, false);
  settleRecords();
  records_->clear();
  service_->told.clear();
  // A marker written behind the manager's back: if choosing the current device again stored
  // anything, "kept" would be overwritten.
  settings_->writeDevice(std::string("kept"), QMDeviceManager::kAudioInput);

  // "usb-1" is already current, as the first listed at the start, so this must have no effect at
  // all.
  manager().setCurrentAudioInput(*manager().deviceById("usb-1", QMDeviceManager::kAudioInput));
  EXPECT_TRUE(service_->told.empty());
  EXPECT_TRUE(recordsNamed("switchAudioInputDevice").empty());
  EXPECT_EQ(settings_->readDeviceWithType(QMDeviceManager::kAudioInput), std::string("kept"));

  manager().setCurrentAudioInput(*manager().deviceById("usb-2", QMDeviceManager::kAudioInput));
  manager().setCurrentAudioOutput(*manager().deviceById("usb-out", QMDeviceManager::kAudioOutput));
  // The speaker set just before is the current one too, so the microphone's switch is the single
  // entry.
  EXPECT_EQ(service_->told, std::vector<std::string>{"in:usb-2"});
  const auto records = recordsNamed("switchAudioInputDevice");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["before"], "nusb-1");
  EXPECT_EQ(records[0]["after"], "nusb-2");
  EXPECT_EQ(settings_->readDeviceWithType(QMDeviceManager::kAudioInput), std::string("usb-2"));

  // A device without a name is recorded as "null".
  manager().setCurrntVideoInput(QMRTCMediaDevice{"cam-x", "", QMDeviceManager::kVideoInput, 0});
  // The camera "cam-x" was never listed by the engine, yet the switch is recorded and its id is
  // stored.
  const auto camera = recordsNamed("switchVideoDevice");
  ASSERT_EQ(camera.size(), 1u);
  EXPECT_EQ(camera[0]["before"], "nusb-cam");
  EXPECT_EQ(camera[0]["after"], "null");
  EXPECT_EQ(settings_->readDeviceWithType(QMDeviceManager::kVideoInput), std::string("cam-x"));
}

// Devices coming and going keep the person's choice: one not in use goes
// and nothing changes; the one in use goes and the choice (else the first
// listed) takes over; the choice comes back and is taken again. A device
// plugged in is taken, on the main queue, and is not remembered as a choice.
TEST_F(DeviceTest, DevicesComingAndGoingKeepThePersonsChoice) {
  listFresh({{"usb-cam"}, {"usb-1", "usb-2", "usb-3"}, {"SpeakerA", "SpeakerB", "SpeakerC"}});
  manager().initWithConferenceManager(service_, false);
  // Neither "usb-3" nor "SpeakerB" is listed first, so returning to the person's choice can be
  // told apart from falling back to the first listed.
  manager().setCurrentAudioInput(*manager().deviceById("usb-3", QMDeviceManager::kAudioInput));
  manager().setCurrentAudioOutput(
      *manager().deviceById("SpeakerB", QMDeviceManager::kAudioOutput));
  service_->told.clear();
  deviceChanges_ = 0;

  // The steps build on one another and cannot be reordered: each starts from the devices and the
  // choice the previous one left. In the fifth step both chosen devices go and "usb-1" and
  // "SpeakerA" take over; the settings still name "usb-3" and "SpeakerB", so the sixth step
  // switches back.
  const struct {
    const char* what;
    Listed now;
    std::vector<std::string> told;
    // Compared with the id lambda's "none" through the ternary below, so null is used for the
    // camera alone.
    const char* mic;      // current after it; null: none
    const char* speaker;
    const char* camera;
  } kSteps[] = {
      {"a microphone not in use goes",
       {{"usb-cam"}, {"usb-1", "usb-3"}, {"SpeakerA", "SpeakerB", "SpeakerC"}},
       {},
       "usb-3", "SpeakerB", "usb-cam"},
      {"a speaker not in use goes",
       {{"usb-cam"}, {"usb-1", "usb-3"}, {"SpeakerA", "SpeakerB"}},
       {},
       "usb-3", "SpeakerB", "usb-cam"},
      {"a microphone plugged in is taken",
       {{"usb-cam"}, {"bluez_input.9", "usb-1", "usb-3"}, {"SpeakerA", "SpeakerB"}},
       {"in:bluez_input.9"},
       "bluez_input.9", "SpeakerB", "usb-cam"},
      {"the plugged one goes: the choice comes back",
       {{"usb-cam"}, {"usb-1", "usb-3"}, {"SpeakerA", "SpeakerB"}},
       {"in:usb-3"},
       "usb-3", "SpeakerB", "usb-cam"},
      {"the chosen one goes: the first listed",
       {{"usb-cam"}, {"usb-1"}, {"SpeakerA"}},
       {"out:SpeakerA", "in:usb-1"},
       "usb-1", "SpeakerA", "usb-cam"},
      {"the chosen ones come back and are taken again",
       {{"usb-cam"}, {"usb-3", "usb-1"}, {"SpeakerB", "SpeakerA"}},
       {"out:SpeakerB", "in:usb-3"},
       "usb-3", "SpeakerB", "usb-cam"},
      {"the only camera goes: none",
       {{}, {"usb-3", "usb-1"}, {"SpeakerB", "SpeakerA"}},
       {},
       "usb-3", "SpeakerB", nullptr},
      {"a camera comes: taken",
       {{"usb-cam-2"}, {"usb-3", "usb-1"}, {"SpeakerB", "SpeakerA"}},
       {"cam:usb-cam-2"},
       "usb-3", "SpeakerB", "usb-cam-2"},
  };
  int changes = 0;
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.what);
    service_->told.clear();
    // list() and not listFresh(), which would reset the manager and forget the choices the steps
    // are about.
    list(step.now);
    // Removals are told before additions; within each, in the list's order.
    std::vector<std::string> told = service_->told;
    // Both sides are sorted, so a step checks which switches were told and how often, not their
    // order.
    std::vector<std::string> want = step.told;
    std::sort(told.begin(), told.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(told, want);
    auto id = [](const QMDeviceManager::Device& d) { return d ? d->deviceId : std::string("none"); };
    EXPECT_EQ(id(manager().currentAudioInput()), step.mic);
    EXPECT_EQ(id(manager().currentAudioOutput()), step.speaker);
    EXPECT_EQ(id(manager().currntVideoInput()), step.camera ? step.camera : "none");
    // Only the person's choices are remembered.
    EXPECT_EQ(settings_->readDeviceWithType(QMDeviceManager::kAudioInput), std::string("usb-3"));
    // Checked after every step: the plugged "bluez_input.9" and the fallbacks become current
    // without replacing the stored ids.
    EXPECT_EQ(settings_->readDeviceWithType(QMDeviceManager::kAudioOutput),
              std::string("SpeakerB"));
    // Steps that switch nothing must still be announced. The counter runs on through the loop, so
    // it is compared with its value after the previous step.
    EXPECT_GT(deviceChanges_, changes);
    changes = deviceChanges_;
  }
}

TEST_F(DeviceTest, AReportFromAnotherThreadWaitsForTheMainQueue) {
  listFresh({{}, {"usb-1"}, {}});
  manager().initWithConferenceManager(service_, false);
  service_->told.clear();
  deviceChanges_ = 0;
  // Joined at once, so the report has certainly been made when told is checked. The loop has not
  // run by then, and an empty told proves the switch was queued rather than done on the reporting
  // thread.
  std::thread([&] {
    manager().mediaDeviceChangeForAdd(true, device("usb-7", QMDeviceManager::kAudioInput));
  }).join();
  EXPECT_TRUE(service_->told.empty());
  loop_.runUntilIdle();
  EXPECT_EQ(service_->told, std::vector<std::string>{"in:usb-7"});
  // A device of no known type changes nothing but is still announced.
  manager().mediaDeviceChangeForAdd(true, QMRTCMediaDevice{"odd", "odd", 9, 0});
  EXPECT_EQ(service_->told.size(), 1u);
  // One for "usb-7" and one for the device of unknown type. The second was reported on the test's
  // own thread and counts without another run of the loop.
  EXPECT_EQ(deviceChanges_, 2);
}

TEST_F(DeviceTest, TheDeviceReportHasOneRecordPerDevice) {
  // Set on the engine directly because list() would give every device a name made from its id, and
  // this test needs an empty name.
  engine_->setDevices(qmrtc::kQMRTCMediaDeviceCamera, {{"usb-cam", "Cam"}});
  engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioInput, {{"bluez_input.1", ""}});
  engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioOutput,
                      {{"virtual-out", "Out"}, {"virtual-out", "Twice"}, {"", "No id"}});
  manager().updateAllDeviceName();
  loop_.runUntilIdle();
  settleRecords();
  // Cleared after listing, so that what is read below comes from the upload.
  records_->clear();

  manager().uploadAllDeviceToLgx();
  const auto records = recordsNamed("enumDevice");
  ASSERT_EQ(records.size(), manager().deviceArray().size());
  // Five entries were given to the engine: the second "virtual-out" and the one without id are
  // left out, which makes three. The count is checked before the map is built, since the map would
  // hide a repeated id.
  ASSERT_EQ(records.size(), 3u);
  std::map<std::string, nlohmann::json> byId;
  // Looked up by id, so the test does not depend on the order of the records.
  for (const auto& r : records) byId[r.value("deviceId", "")] = r;
  EXPECT_EQ(byId["usb-cam"]["type"], "camera");
  EXPECT_EQ(byId["usb-cam"]["deviceName"], "Cam");
  EXPECT_EQ(byId["usb-cam"]["transportType"], qmrtc::kQMRTCTransportUSB);
  EXPECT_EQ(byId["bluez_input.1"]["type"], "audioInput");
  // An empty name leaves the key out here, unlike the switch records, which write "null" for it.
  EXPECT_FALSE(byId["bluez_input.1"].contains("deviceName"));
  EXPECT_EQ(byId["bluez_input.1"]["transportType"], qmrtc::kQMRTCTransportBluetooth);
  EXPECT_EQ(byId["virtual-out"]["type"], "audioOutput");
  EXPECT_EQ(byId["virtual-out"]["transportType"], qmrtc::kQMRTCTransportVirtual);
}

TEST_F(DeviceTest, TheServiceSwitchesItsMediaConnectionOnlyWhenItHasOne) {
  list({{"usb-cam-1", "usb-cam-2"}, {"usb-1"}, {"usb-out"}});
  int posted = 0;
  // Registered under the address of posted, which the handler also changes, so it is removed below
  // before that local goes out of scope.
  foundation::NotificationCenter::defaultCenter().addObserver(
      &posted, qmnotify::kChangeVideoDevice, [&](const foundation::Notification& n) {
        EXPECT_EQ(n.object, service_.get());
        ++posted;
      });
  const QMRTCMediaDevice camera = device("usb-cam-2", QMDeviceManager::kVideoInput);
  service_->changeVideoInputDevice(camera);
  service_->changeAudioInputDevice(device("usb-1", QMDeviceManager::kAudioInput));
  // Without a media connection the switches are accepted quietly and no camera change is
  // announced.
  EXPECT_EQ(posted, 0);

  auto connection = qmrtc::QMRTCMediaConnection::initWithConnectionParam(
      {{"rtcWsRegInfo",
        {{"shouldRegisterBack", true},
         {"signalingServer", "wss://127.0.0.1:1/none"},
         {"regInfo", {{"token", "tok-d-1"}, {"memberUuid", "member-d"}}}}},
       {"bizInfo", {{"traceId", "trace-d"}, {"mediaSid", "sid-d"}, {"room", "room-d"}}},
       {"iceServices", nlohmann::json::array()}},
      0, 0, true, false, service_->mediaEventDelegate());
  ASSERT_NE(connection, nullptr);
  const std::shared_ptr<qmrtcfake::FakeConnection> media = engine_->lastConnection();
  ASSERT_NE(media, nullptr);
  // Making the connection must not call the media itself, so the calls seen later come from the
  // switch.
  EXPECT_TRUE(media->log().calls().empty());
  service_->setMediaConnection(connection);
  // The same camera as before: the outcome differs only because the service now has a connection.
  service_->changeVideoInputDevice(camera);
  EXPECT_EQ(posted, 1);
  // The camera opens in the meeting's size.
  ASSERT_TRUE(media->waitForCalls("changeVideoInputDevice", 1));
  const std::vector<qmrtcfake::Call> switched = media->calls("changeVideoInputDevice");
  // Exactly one call: the camera chosen before the connection was set is not replayed when it
  // arrives.
  ASSERT_EQ(switched.size(), 1u);
  EXPECT_EQ(switched[0].args.value("deviceId", ""), "usb-cam-2");
  EXPECT_EQ(switched[0].args.value("width", 0), 1280);
  EXPECT_EQ(switched[0].args.value("height", 0), 720);
  EXPECT_TRUE(switched[0].args.value("accepted", false));
  foundation::NotificationCenter::defaultCenter().removeObserver(&posted);
  // Lets the service drop the connection here, while the fixture's engine and loop still exist.
  service_->setMediaConnection(nullptr);
}

}  // namespace
