#include "rtcmedia/media_device_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "provider_fixture.h"

namespace {

namespace fake = corvid::fake;
using QMRTCMediaSdk::MediaDevice;
using QMRTCMediaSdk::MediaDeviceList;

class DeviceListTest : public ProviderFixture {
 protected:
  // Devices the library reports from now on: ids, the name being "n" + id.
  void Report(std::vector<std::string> cameras, std::vector<std::string> mics,
              std::string defaultMic, std::vector<std::string> speakers,
              std::string defaultSpeaker) {
    auto make = [](const std::vector<std::string>& ids) {
      std::vector<corvid::DeviceInfo> out;
      for (const std::string& id : ids) out.push_back({"n" + id, id});
      return out;
    };
    fake::Options o = fake::GetOptions();
    o.devices.cameras = make(cameras);
    o.devices.microphones = make(mics);
    o.devices.defaultMicrophone = {"n" + defaultMic, defaultMic};
    o.devices.speakers = make(speakers);
    o.devices.defaultSpeaker = {"n" + defaultSpeaker, defaultSpeaker};
    fake::SetOptions(o);
  }

  static std::vector<std::string> Ids(const std::vector<MediaDevice>& list) {
    std::vector<std::string> out;
    for (const MediaDevice& d : list) out.push_back(d.id);
    return out;
  }

  // The reports of a refresh as "<change>:<id or ->".
  void Watch(MediaDeviceList& list) {
    list.SetCallback([this](int change, const MediaDevice* d) {
      reports_.push_back(std::to_string(change) + ":" + (d != nullptr ? d->id : "-"));
    });
  }

  std::vector<std::string> reports_;
};

TEST_F(DeviceListTest, DefaultDevicesComeFirstAndCamerasKeepTheLibrarysOrder) {
  Report({"c2", "c1", "c3"}, {"m1", "m2", "m3"}, "m3", {"s1", "s2"}, "s2");
  MediaDeviceList list;
  EXPECT_EQ(Ids(list.Microphones()), (std::vector<std::string>{"m3", "m1", "m2"}));
  EXPECT_EQ(Ids(list.Speakers()), (std::vector<std::string>{"s2", "s1"}));
  EXPECT_EQ(Ids(list.Cameras()), (std::vector<std::string>{"c2", "c1", "c3"}));
  EXPECT_EQ(list.CameraCount(), 3u);
  EXPECT_EQ(list.MicrophoneCount(), 3u);
  EXPECT_EQ(list.SpeakerCount(), 2u);
  auto mic = list.Find(QMRTCMediaSdk::kMediaDeviceMicrophone, "m2");
  ASSERT_TRUE(mic.has_value());
  EXPECT_EQ(mic->name, "nm2");
  EXPECT_EQ(mic->kind, QMRTCMediaSdk::kMediaDeviceMicrophone);
  EXPECT_FALSE(list.Find(QMRTCMediaSdk::kMediaDeviceCamera, "m2").has_value());
  EXPECT_FALSE(list.Find(9, "m2").has_value());
}

TEST_F(DeviceListTest, ARefreshTakesOverWhatChangedAndReportsIt) {
  struct Row {
    const char* what;
    std::vector<std::string> cameras, mics, speakers;
    std::vector<std::string> storedCameras, storedMics, storedSpeakers;
    std::vector<std::string> reports;
  };
  // Stored before each row: cameras c1 c2 c3 c4, microphones m1 m2, speakers s1.
  const Row rows[] = {
      {"cameras added",
       {"c1", "c2", "c3", "c4", "c5", "c6"}, {"m1", "m2"}, {"s1"},
       {"c6", "c5", "c1", "c2", "c3", "c4"}, {"m1", "m2"}, {"s1"},
       {"1:c5", "1:c6"}},
      {"two adjacent cameras gone",
       {"c1", "c4"}, {"m1", "m2"}, {"s1"},
       {"c1", "c4"}, {"m1", "m2"}, {"s1"},
       {"0:c1", "0:c1"}},
      {"every camera gone",
       {}, {"m1", "m2"}, {"s1"},
       {}, {"m1", "m2"}, {"s1"},
       {"0:c2", "0:c3", "0:c4", "0:-"}},
      {"a camera replaced by another",
       {"c1", "c2", "c3", "c9"}, {"m1", "m2"}, {"s1"},
       {"c1", "c2", "c3", "c4"}, {"m1", "m2"}, {"s1"},
       {}},
      {"a microphone added",
       {"c1", "c2", "c3", "c4"}, {"m1", "m2", "m3"}, {"s1"},
       {"c1", "c2", "c3", "c4"}, {"m3", "m1", "m2"}, {"s1"},
       {"0:m3"}},
      {"speaker and microphones gone",
       {"c1", "c2", "c3", "c4"}, {}, {},
       {"c1", "c2", "c3", "c4"}, {}, {},
       {"0:-"}},
      {"a speaker added",
       {"c1", "c2", "c3", "c4"}, {"m1", "m2"}, {"s1", "s2"},
       {"c1", "c2", "c3", "c4"}, {"m1", "m2"}, {"s2", "s1"},
       {"0:m1"}},
  };
  for (const Row& r : rows) {
    Report({"c1", "c2", "c3", "c4"}, {"m1", "m2"}, "", {"s1"}, "");
    MediaDeviceList list;
    reports_.clear();
    Watch(list);
    Report(r.cameras, r.mics, "", r.speakers, "");
    list.Refresh();
    EXPECT_EQ(Ids(list.Cameras()), r.storedCameras) << r.what;
    EXPECT_EQ(Ids(list.Microphones()), r.storedMics) << r.what;
    EXPECT_EQ(Ids(list.Speakers()), r.storedSpeakers) << r.what;
    EXPECT_EQ(reports_, r.reports) << r.what;
  }
}

TEST_F(DeviceListTest, WithoutACallbackARefreshOnlyUpdatesTheLists) {
  Report({"c1"}, {"m1"}, "m1", {}, "");
  MediaDeviceList list;
  Report({"c1", "c2"}, {}, "", {}, "");
  list.Refresh();
  EXPECT_EQ(Ids(list.Cameras()), (std::vector<std::string>{"c2", "c1"}));
  EXPECT_TRUE(list.Microphones().empty());
}

TEST_F(DeviceListTest, RefreshesAndLookupsFromSeveralThreadsAgree) {
  Report({"c1"}, {"m1"}, "m1", {"s1"}, "s1");
  MediaDeviceList list;
  std::atomic<int> reports{0};
  list.SetCallback([&reports](int, const MediaDevice*) { ++reports; });
  Report({"c1", "c2", "c3"}, {"m1", "m2"}, "m1", {"s1"}, "s1");
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&list] {
      for (int j = 0; j < 50; ++j) {
        list.Refresh();
        list.Find(QMRTCMediaSdk::kMediaDeviceCamera, "c2");
        list.Cameras();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(Ids(list.Cameras()), (std::vector<std::string>{"c3", "c2", "c1"}));
  EXPECT_EQ(Ids(list.Microphones()), (std::vector<std::string>{"m2", "m1"}));
  EXPECT_EQ(reports.load(), 3);
}

TEST_F(DeviceListTest, TheProcessWideListIsOneAndFilledOnFirstUse) {
  MediaDeviceList* list = MediaDeviceList::GetInstance();
  EXPECT_EQ(MediaDeviceList::GetInstance(), list);
  Report({"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"}, {}, "", {}, "");
  list->Refresh();
  EXPECT_TRUE(list->Find(QMRTCMediaSdk::kMediaDeviceCamera, "c9").has_value());
}

}  // namespace
