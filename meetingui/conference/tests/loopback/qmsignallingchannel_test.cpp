// The signalling dispatch through the channel: one trip over the signal
// channel's websocket to the meeting signalling fake on loopback, the
// server's requests answered first and its events reaching the members.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloudsim/meeting_signalling.h"
#include "cloudsim/test_ca.h"
#include "foundationtest/run_loop.h"
#include "http_stack/lohttp.h"
#include "nex/nexclock.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmsdk/qmconferencesignalchannel.h"
#include "registrydoubles/dispatch_fixture.h"

namespace signalling_channel_test {

using nlohmann::json;
using std::chrono::milliseconds;

class DispatchOverTheChannel : public registrydoubles::DispatchFixture {};

TEST_F(DispatchOverTheChannel, AnsweredRequestsAreAnsweredFirstAndEventsArrive) {
  // The CA signs for the loopback server, and its file is handed to the HTTP stack by a free
  // function rather than to the channel. The setting therefore outlasts the channel and is taken
  // back with null at the end of the test.
  cloudsim::TestCa ca;
  loHttpSetCaFile(ca.ca_file().c_str());
  cloudsim::MeetingSignallingOptions o;
  o.tokens = {"token-1"};
  o.safety.clock_ms = [] { return nex::MonotonicMs(); };
  cloudsim::MeetingSignallingServer fake(&ca, o);

  make();
  auto config = service->meetingConfig();
  config->setMemberUUID(std::string("SELF"));
  config->setMeetingToken(std::string("token-1"));
  config->setAppointmentId(std::string("1001"));
  // The channel gets the service as a weak delegate while the service is given the channel as a
  // shared pointer, so the two do not keep each other alive.
  auto channel = std::make_shared<QMConferenceSignalChannel>(
      fake.Url(), config, 30, std::weak_ptr<QMConferenceSignalChannelDelegate>(service));
  // Set on the channel's queue.
  std::atomic<bool> registered{false};
  // The block writes to a local by reference, so the channel has to be stopped and released before
  // the test body ends.
  channel->setRegisterBlock([&registered] { registered = true; });
  service->setSignalingChannel(channel);
  channel->startSignaling();
  ASSERT_TRUE(loop.runUntil([&] { return registered.load(); }, 20000));

  // The lock request is judged by isLocked on this object, so it has to be in place before the
  // first push.
  service->setMeetingPrivilege(std::make_shared<QMSDKMeetingPrivilege>());
  fake.PushRequest("appointmentlocknotify", R"({"appointmentLockFlag":true})");
  fake.PushRequest("permissionapplymasternotify", R"({"memberUUID":"A","operationType":"share"})");
  fake.PushEvent(3, "A", R"({"callState":{"online":1,"mute":1}})");
  // The event is pushed last. The loop has to run here, since a plain wait would leave the
  // service's main queue work undone.
  ASSERT_TRUE(loop.runUntil([&] { return delegate->events().size() == 1; }, 20000));
  ASSERT_TRUE(fake.WaitFor([&] { return fake.Responses().size() == 1; }, milliseconds(10000)));
  // Two requests were pushed but one response is expected: the lock request changes the privilege
  // and gets no answer of its own, so index 0 is the permission request.
  const json answer = json::parse(fake.Responses()[0].text);
  EXPECT_EQ("permissionapplymasternotify", answer["messageType"]);
  EXPECT_EQ(200, answer["responseCode"]);
  EXPECT_EQ(json({{"sessionId", "SELF"}}), answer["from"]);
  EXPECT_TRUE(service->meetingPrivilege()->isLocked);
  EXPECT_EQ(std::optional<std::string>("share"), feed("A")->operationType);
  EXPECT_EQ(std::vector<std::string>{"A:2"}, delegate->events());

  // Stop first, then drop both references, then drain the loop, so that work already queued runs
  // while the fixture still stands.
  channel->stopSignaling();
  service->setSignalingChannel(nullptr);
  channel.reset();
  loop.runUntilIdle();
  loHttpSetCaFile(nullptr);
}

}  // namespace signalling_channel_test
