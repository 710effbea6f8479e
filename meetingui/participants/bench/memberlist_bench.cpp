// The member list under a meeting of 200 members, without its widgets (the
// view is never loaded, so nothing paints): 1,000 mixed notifications handed
// to the list's handlers on the main queue, one in ten a membership update
// with all 200 members (filing and rebuilding the sorted lists), the others
// ring, speaking, audio and permission-request changes of one member.
// - "x_sort": a membership rebuild against a plain std::sort of the same
//   200 display names, timed in turns in the same iteration (goal: at most 5).
// - "x_rebuild": a ring or audio notification against a rebuild (goal: at
//   most 0.1).
// Both are medians of the rebuilds' own ratios, the iterations going over
// the processors the program may run on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../tests/members_fixture.h"
#include "nimbobench/processors.h"
#include "nimbobench/turns.h"
#include "qmconference/qmfeedsuserinfo.h"
#include "qmparticipants/qmmemberlistviewcontroller.h"
#include "qmsdk/qmnotificationnames.h"

namespace {

using Clock = std::chrono::steady_clock;
using memberstest::Feed;
constexpr int kMembers = 200;
constexpr int kNotifications = 1000;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Names in no order, upper and lower case mixed, with shared beginnings.
std::string nameOf(int i) {
  const char* first[] = {"Ann", "bob", "Bob", "Chen", "dora", "Emil", "Fang", "gus"};
  return std::string(first[(i * 7) % 8]) + " " + std::to_string((i * 7919) % 1000);
}

foundation::Notification notification(const std::string& name, const QMFeedsUserInfo& feeds,
                                      bool withAudioAction) {
  foundation::Notification n;
  n.name = name;
  auto info = std::make_shared<foundation::UserInfo>(feeds.userInfo());
  if (withAudioAction) info->emplace("audioAction", foundation::Value::int8(1));
  n.userInfo = info;
  return n;
}

void BM_MemberListNotifications(benchmark::State& state) {
  memberstest::MeetingOn<foundationtest::TestRunLoop> meeting;
  meeting.self("Self");
  std::vector<Feed> members;
  std::vector<std::string> names;
  for (int i = 0; i < kMembers; i++) {
    memberstest::MemberSpec spec{"u-" + std::to_string(i), nameOf(i)};
    spec.mute = i % 3;
    members.push_back(meeting.add(spec));
    names.push_back(members.back()->display());
  }
  meeting.setHosts({"u-3", "u-77"});
  auto list = std::make_shared<QMMemberListViewController>(meeting.service, nullptr, nullptr,
                                                           [](int64_t) {});
  meeting.loop.runUntilIdle();

  const QMFeedsUserInfo everyone(QMFeedsUserInfo::kClientsKey, members);
  const foundation::Notification update =
      notification(qmnotify::kMeetingMemberUpdate, everyone, false);
  std::vector<std::unique_ptr<QMFeedsUserInfo>> singles;
  std::vector<foundation::Notification> changes;  // the nine in ten
  std::vector<int> kinds;                          // 0 ring/audio, 1 speaking/request
  for (int i = 0; i < kNotifications; i++) {
    if (i % 10 == 0) continue;
    singles.push_back(std::make_unique<QMFeedsUserInfo>(
        QMFeedsUserInfo::kClientKey, std::vector<Feed>{members[(i * 37) % kMembers]}));
    const QMFeedsUserInfo& one = *singles.back();
    switch (i % 10) {
      case 1: case 2: case 3:
        changes.push_back(notification(qmnotify::kRingChangeNotification, one, false));
        kinds.push_back(0);
        break;
      case 4: case 5: case 6:
        changes.push_back(notification(qmnotify::kAudioVideoChangeNotification, one, true));
        kinds.push_back(0);
        break;
      case 7: case 8:
        changes.push_back(notification(qmnotify::kSpeakingChangeNotification, one, false));
        kinds.push_back(1);
        break;
      default:
        changes.push_back(notification(qmnotify::kMeetingPermissionRequest, one, false));
        kinds.push_back(1);
        break;
    }
  }

  // Every rebuild is timed in turns with a sort of the names, and the mean
  // of the ring and audio changes that follow it with that rebuild; each
  // iteration runs on the next processor of the program's set.
  nimbobench::ProcessorTurns processors;
  nimbobench::Turns sortTurns;
  nimbobench::Turns changeTurns;
  for (auto _ : state) {
    processors.Next();
    size_t next = 0;
    double rebuild = 0;
    double ringAudio = 0;
    int ringAudios = 0;
    auto group = [&] {
      if (ringAudios > 0 && rebuild > 0) changeTurns.Add(ringAudio / ringAudios, rebuild);
      ringAudio = 0;
      ringAudios = 0;
    };
    for (int i = 0; i < kNotifications; i++) {
      if (i % 10 == 0) {
        group();
        std::vector<std::string> copy = names;
        rebuild = sortTurns.Round([&] { return nimbobench::Seconds([&] { list->updateMeetingMember(update); }); },
                                  [&] { return nimbobench::Seconds([&] { std::sort(copy.begin(), copy.end()); }); });
        benchmark::DoNotOptimize(copy.data());
        continue;
      }
      const foundation::Notification& n = changes[next];
      const int kind = kinds[next];
      next++;
      const Clock::time_point t0 = Clock::now();
      if (n.name == qmnotify::kAudioVideoChangeNotification) {
        list->handleAudioChangeNotification(n);
      } else if (n.name == qmnotify::kMeetingPermissionRequest) {
        list->updateMeetingRequestMember(n);
      } else {
        list->updateMeetingMemberStatus(n);
      }
      const Clock::time_point t1 = Clock::now();
      if (kind == 0) {
        ringAudio += seconds(t1 - t0);
        ringAudios++;
      }
    }
    group();
  }
  if (list->onlineParticipants().size() != kMembers + 1) {
    state.SkipWithError("the list does not hold every member");
    return;
  }
  state.counters["x_sort"] = sortTurns.Ratio();
  state.counters["x_rebuild"] = changeTurns.Ratio();
  state.counters["rebuild_us"] = sortTurns.SubjectMedian() * 1e6;
  state.counters["sort_us"] = sortTurns.ReferenceMedian() * 1e6;
  state.counters["change_us"] = changeTurns.SubjectMedian() * 1e6;
}
BENCHMARK(BM_MemberListNotifications)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
