// The framework's device manager over the device list on fake devices:
// types and transports, lookups, plugging and removal told on the main
// queue, and lists with empty or repeated ids.
#include "qmrtc/qmrtcmediadevicemanager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundationtest/run_loop.h"
#include "rtcfake/fake_rtc.h"
#include "rtcmedia/media_device_list.h"
#include "rtcmedia/media_provider.h"

namespace {

using namespace qmrtc;
namespace fake = corvid::fake;

// Keeps its own copy of the device, since the callback passes only a reference.
struct Change {
  bool add;
  QMRTCMediaDevice device;
};

class Changes : public QMRTCMediaDeviceChangeEventDelegate {
 public:
  void mediaDeviceChangeForAdd(bool add, const QMRTCMediaDevice& device) override {
    all.push_back({add, device});
  }
  std::vector<Change> all;
};

// The ids matter here, as the transport is read from them: "usb" for USB, "bluez" for Bluetooth
// and "alsa" with "pci" for built in.
const corvid::DeviceInfo kUsbCamera{"USB Cam", "usb-0000:00:14.0-1"};
const corvid::DeviceInfo kBuiltInMic{"Built-in Mic", "alsa_input.pci-0000_00_1f.3.analog-stereo"};
const corvid::DeviceInfo kHeadsetMic{"Headset", "bluez_input.AA_BB_CC"};
const corvid::DeviceInfo kSpeakers{"Speakers", "alsa_output.pci-0000_00_1f.3.analog-stereo"};
const corvid::DeviceInfo kHeadsetOut{"Headset", "bluez_output.AA_BB_CC.1"};

class DeviceManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager is shared by the whole process, so each test puts its own delegate in place
    // first.
    manager().initWithDelegate(changes_);
    // From an empty list, whatever an earlier test left.
    Show(corvid::DeviceLists());
    // Emptying the list may tell this delegate of devices that went; those are no part of the
    // test.
    changes_->all.clear();
  }
  void TearDown() override { Show(corvid::DeviceLists()); }

  static QMRTCMediaDeviceManager& manager() { return QMRTCMediaDeviceManager::sharedInstance(); }

  // The library reports these devices; the list and the manager follow.
  void Show(const corvid::DeviceLists& devices) {
    fake::Options options;
    options.devices = devices;
    // The order matters: the fake gets its new devices, the provider starts on it, and only then
    // does the manager read the list.
    fake::Reset(options);
    QMRTCMediaSdk::QMRTCMediaprovider::GetInstance()->Init();
    manager().updateAllDeviceName();
    // What was told is on the main queue now, or nothing changed.
    loop_.runUntilIdle();
  }

  foundationtest::TestRunLoop loop_;
  std::shared_ptr<Changes> changes_ = std::make_shared<Changes>();
};

TEST_F(DeviceManager, PluggedAndRemovedDevicesAreToldWithTypeAndTransport) {
  corvid::DeviceLists devices;
  devices.cameras = {kUsbCamera};
  devices.microphones = {kHeadsetMic, kBuiltInMic};
  devices.defaultMicrophone = kBuiltInMic;
  devices.speakers = {kSpeakers, kHeadsetOut};
  devices.defaultSpeaker = kSpeakers;
  Show(devices);

  // In the list's order: devices that joined it go to the front.
  const std::vector<QMRTCMediaDevice> kExpected = {
      {kUsbCamera.id, "USB Cam", kQMRTCMediaDeviceCamera, kQMRTCTransportUSB},
      {kHeadsetOut.id, "Headset", kQMRTCMediaDeviceAudioOutput, kQMRTCTransportBluetooth},
      {kSpeakers.id, "Speakers", kQMRTCMediaDeviceAudioOutput, kQMRTCTransportBuiltIn},
      {kHeadsetMic.id, "Headset", kQMRTCMediaDeviceAudioInput, kQMRTCTransportBluetooth},
      {kBuiltInMic.id, "Built-in Mic", kQMRTCMediaDeviceAudioInput, kQMRTCTransportBuiltIn},
  };
  // Cameras come first, then speakers, then microphones, and within a kind the order is the one
  // the library reported.
  EXPECT_EQ(manager().deviceArray(), kExpected);
  ASSERT_EQ(changes_->all.size(), kExpected.size());
  // The changes were told in the same order, one for each device, and none as a removal.
  for (size_t i = 0; i < kExpected.size(); i++) {
    EXPECT_TRUE(changes_->all[i].add);
    EXPECT_EQ(changes_->all[i].device, kExpected[i]);
  }

  // Lookups by type, transport and id.
  EXPECT_EQ(manager().getDeviceByType(kQMRTCMediaDeviceAudioInput),
            std::vector<QMRTCMediaDevice>(kExpected.begin() + 3, kExpected.end()));
  EXPECT_EQ(manager().getDeviceByType(kQMRTCMediaDeviceAudioOutput, kQMRTCTransportBluetooth)
                ->deviceId,
            kHeadsetOut.id);
  // There is a camera and there are Bluetooth devices, but no device is both, so nothing is found.
  EXPECT_FALSE(manager().getDeviceByType(kQMRTCMediaDeviceCamera, kQMRTCTransportBluetooth));
  EXPECT_TRUE(manager().getDeviceById(kHeadsetMic.id, kQMRTCMediaDeviceAudioInput));
  // The id alone is not enough: the same headset microphone is not found as an output.
  EXPECT_FALSE(manager().getDeviceById(kHeadsetMic.id, kQMRTCMediaDeviceAudioOutput));

  // The headset goes: both of its devices are told as removed.
  changes_->all.clear();
  devices.microphones = {kBuiltInMic};
  devices.speakers = {kSpeakers};
  Show(devices);
  // Entries 1 and 3 of the expected list are the headset's output and input. They are told in list
  // order, which leaves three of the five devices.
  ASSERT_EQ(changes_->all.size(), 2u);
  EXPECT_FALSE(changes_->all[0].add);
  EXPECT_EQ(changes_->all[0].device, kExpected[1]);
  EXPECT_FALSE(changes_->all[1].add);
  EXPECT_EQ(changes_->all[1].device, kExpected[3]);
  EXPECT_EQ(manager().deviceArray().size(), 3u);
}

TEST_F(DeviceManager, DropsDevicesWithEmptyOrRepeatedIds) {
  corvid::DeviceLists devices;
  // The entry without an id goes, and the first of those sharing an id wins: three microphones
  // become "First" and two cameras become "Cam".
  devices.microphones = {{"No id", ""}, {"First", "mic-1"}, {"Again", "mic-1"}};
  devices.cameras = {{"Cam", "cam-1"}, {"Cam again", "cam-1"}};
  Show(devices);
  const std::vector<QMRTCMediaDevice> all = manager().deviceArray();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].deviceName, "Cam");
  EXPECT_EQ(all[1].deviceName, "First");
  // The dropped entries are not told to the delegate either.
  EXPECT_EQ(changes_->all.size(), 2u);
}

// A monitor is what the library's device class says, whatever the id or the
// name holds.
TEST_F(DeviceManager, AMonitorIsWhatTheLibrarySaysNotWhatItsNameHolds) {
  // The second row has "Monitor" in its name and id but is none, and the last has it in neither
  // but is one; a check on the text would get both wrong.
  const struct {
    corvid::DeviceInfo device;
    bool monitor;
  } kRows[] = {
      {{"Monitor of Speakers", kSpeakers.id + ".monitor", true}, true},
      {{"USB Monitor Microphone", "USB_Monitor_Microphone", false}, false},
      {{"Built-in Mic", kBuiltInMic.id, false}, false},
      {{"Loopback", "loopback-0", true}, true},
  };
  corvid::DeviceLists devices;
  for (const auto& row : kRows) devices.microphones.push_back(row.device);
  Show(devices);
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.device.id);
    const auto found = manager().getDeviceById(row.device.id, kQMRTCMediaDeviceAudioInput);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->isMonitor, row.monitor);
  }
}

TEST(DeviceTransport, TheIdNamesHowADeviceIsAttached) {
  // HDMI and monitor ids also contain "pci", so those marks must win over the one for built-in
  // devices. An id without a known mark is unknown.
  const struct {
    const char* id;
    int32_t transport;
  } kRows[] = {
      {"bluez_output.00_11_22.a2dp-sink", kQMRTCTransportBluetooth},
      {"alsa_input.usb-Logitech_Headset-00.mono", kQMRTCTransportUSB},
      {"alsa_output.pci-0000_01_00.1.hdmi-stereo", kQMRTCTransportHDMI},
      {"alsa_output.pci-0000_00_1f.3.analog-stereo", kQMRTCTransportBuiltIn},
      {"alsa_output.pci.analog-stereo.monitor", kQMRTCTransportVirtual},
      {"/dev/video0", kQMRTCTransportUnknown},
      {"", kQMRTCTransportUnknown},
  };
  for (const auto& row : kRows) EXPECT_EQ(QMRTCMediaDeviceTransportForId(row.id), row.transport) << row.id;
}

// Writes the low bytes of v, lowest first, as WAV headers need: Le(16000, 4) gives 80 3E 00 00 in
// hex. bytes may be at most 4, the width of v.
std::string Le(uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

// A short 16-bit mono WAV file.
std::string Wav() {
  // 3200 bytes are 1600 samples of 16 bits, a tenth of a second at 16000 samples a second.
  const std::string data(3200, '\x10');
  // The size after "RIFF" leaves out the first 8 bytes: 36 for the rest of the header plus 3200
  // makes 3236. The byte rate is 16000 samples times 2 bytes, 32000.
  return "RIFF" + Le(36 + static_cast<uint32_t>(data.size()), 4) + "WAVEfmt " + Le(16, 4) +
         Le(1, 2) + Le(1, 2) + Le(16000, 4) + Le(32000, 4) + Le(2, 2) + Le(16, 2) + "data" +
         Le(static_cast<uint32_t>(data.size()), 4) + data;
}

TEST(DeviceFile, PlaysAWavFileOnTheChosenSpeakerUntilStoppedAndRefusesWhatDoesNotDecode) {
  fake::Options options;
  options.devices.speakers = {{"Spk", "spk-1"}, {"Head", "spk-2"}};
  options.devices.defaultSpeaker = {"Spk", "spk-1"};
  fake::Reset(options);
  QMRTCMediaSdk::QMRTCMediaprovider* provider = QMRTCMediaSdk::QMRTCMediaprovider::GetInstance();
  ASSERT_TRUE(provider->Init());
  QMRTCMediaDeviceManager& manager = QMRTCMediaDeviceManager::sharedInstance();
  const std::string wav = testing::TempDir() + "qmrtc_ring.wav";
  const std::string text = testing::TempDir() + "qmrtc_ring.txt";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // played.
  std::ofstream(wav, std::ios::binary) << Wav();
  // Starts like a WAV file but ends after the four letters, so the refusal has to come from
  // decoding it, not from its first bytes.
  std::ofstream(text) << "RIFF";
  const struct {
    const char* name;
    std::string path;
    bool plays;
  } kCases[] = {
      {"a file that is not there", "/nonexistent/ring.wav", false},
      {"no path", "", false},
      {"a file that does not decode", text, false},
      {"a WAV file", wav, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The fake counts starts over its lifetime, so each case compares with the count before it:
    // one more if the file plays, the same if refused.
    const int started = fake::CurrentPlayout().started;
    EXPECT_EQ(manager.startPlayingFile(c.path), c.plays);
    EXPECT_EQ(fake::CurrentPlayout().started, started + (c.plays ? 1 : 0));
    EXPECT_EQ(fake::CurrentPlayout().playing, c.plays);
  }
  EXPECT_EQ(manager.lastPlayedFile(), wav);
  EXPECT_EQ(fake::CurrentPlayout().speakerId, "");
  manager.stopPlayingFile();
  EXPECT_FALSE(fake::CurrentPlayout().playing);
  // On the speaker chosen.
  ASSERT_TRUE(provider->SetPlayoutDevice("spk-2"));
  EXPECT_TRUE(manager.startPlayingFile(wav));
  EXPECT_EQ(fake::CurrentPlayout().speakerId, "spk-2");
  manager.stopPlayingFile();
  // The choice would otherwise stay in the shared provider for later tests.
  ASSERT_TRUE(provider->SetPlayoutDevice(""));
  std::remove(wav.c_str());
  std::remove(text.c_str());
}

}  // namespace
