// A sender's projection for the bar's tests: the member pane's meeting
// fixture (recording meeting API, kit run loop on the ManualClock) with
// projection members, the texts read as their keys, and the notices the
// bar posts or hears counted.
#ifndef QMMULTIPROJECTOR_TESTS_PROJECTION_FIXTURE_H
#define QMMULTIPROJECTOR_TESTS_PROJECTION_FIXTURE_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/notification.h"
#include "members_fixture.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmmultiprojector/qmmultiprojectorending.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmnotificationnames.h"

namespace projectiontest {

using memberstest::Feed;
using memberstest::MemberSpec;

struct Projection : memberstest::Meeting {
  Projection() {
    previousTexts = QMSetBundleTextLookup([](const std::string& key) { return key; });
    service->setAppointmentId(std::string("appt-1"));
    QMConferenceStateWriter(*service).setProjectId(std::string("proj-1"));
    for (const char* name :
         {qmnotify::kQMHostUtilsCloseAppNotify, qmnotify::kStopShareInternal,
          qmnotify::kOpenAudioMeetingForMultiProjector, qmnotify::kQMMultiProjectorInviteSuccess}) {
      foundation::NotificationCenter::defaultCenter().addObserver(
          this, name, [this, key = std::string(name)](const foundation::Notification&) { ++posted[key]; });
    }
  }
  ~Projection() {
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    QMSetBundleTextLookup(previousTexts);
    // The next test's projection ends afresh.
    QMMultiProjectorEnding::shared().bind(nullptr);
  }
  // A receiving member; audio: its phone (person) or extension (room) leg.
  Feed viewer(const std::string& uuid, int64_t type, bool audio = false) {
    Feed f = make({uuid, uuid, type});
    QMCallState state = *f->participant->callState;
    state.multiScreen = 1;
    if (audio) {
      if (type == 1) state.cellphone = 1;
      if (type == 2) state.extension = 1;
    }
    f->participant->callState = state;
    service->addClient(f);
    return f;
  }
  std::vector<QMRecordingMeetingApi::Call> callsNamed(const std::string& name) const {
    std::vector<QMRecordingMeetingApi::Call> out;
    for (const auto& c : api->calls())
      if (c.name == name) out.push_back(c);
    return out;
  }
  int count(const std::string& note) { return posted[note]; }

  QMBundleTextLookup previousTexts;
  std::map<std::string, int> posted;
};

}  // namespace projectiontest

#endif  // QMMULTIPROJECTOR_TESTS_PROJECTION_FIXTURE_H
