// A demo room for projecting by code: the lookup routes on the platform fake
// with one random four-character code whose device reply is
// {"success":true,"ip":"127.0.0.1"} (every other code: error 1003), a
// meeting on a media signalling fake of its own (number, password, token,
// zone, room) and a desktop-capture script file for the program's fake RTC
// library: the box answers 10, then 24 with that meeting's information,
// pointing at the media fake.
//
// Lines(): room_code=, p2p_script=, projection_media_port=.
//
// Thread safety: as the fakes it holds. Construction throws
// std::runtime_error when a fake cannot start or the script cannot be
// written; the script's folder goes with the object.
#ifndef CLOUDSIM_PROJECTION_DEMO_H
#define CLOUDSIM_PROJECTION_DEMO_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cloudsim/common.h"
#include "cloudsim/media_protocol.h"
#include "cloudsim/media_signalling.h"
#include "cloudsim/platform.h"
#include "cloudsim/projection_lookup.h"
#include "cloudsim/test_ca.h"

namespace cloudsim {

struct ProjectionDemoMeeting {
  std::string number;    // "mcuAppointmentId", the create's destination number
  std::string password;
  std::string token;
  std::string zone;
  std::string room;
};

class ProjectionDemo {
 public:
  // code: the room's code when it is four of the characters random codes
  // take (a run that must know it beforehand); else, and when empty, random.
  ProjectionDemo(TestCa* ca, PlatformFake* platform, SafetyOptions safety = SafetyOptions(),
                 const std::string& code = std::string());
  ~ProjectionDemo();
  ProjectionDemo(const ProjectionDemo&) = delete;
  ProjectionDemo& operator=(const ProjectionDemo&) = delete;

  void Stop();

  const std::string& code() const;
  const std::string& scriptPath() const;
  const ProjectionDemoMeeting& meeting() const;
  ProjectionLookupFake& lookup();
  MediaSignallingServer& media();
  MediaProtocol& protocol();
  std::vector<std::pair<std::string, std::string>> Lines() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_PROJECTION_DEMO_H
