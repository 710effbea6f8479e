// The multi-room projection behind the meeting API fake (meeting_api.h):
// invitations into the projection, the search of people and rooms, room
// take-overs, shares and stops, the audio meeting and the sender's notices.
//
// Attached to a MeetingApiFake it answers, when no reply is scripted for the
// path (scripts come first), and hands every other path to the directory:
//   "/conference/api/v2/addMemberMultiScreen": "data"."members" (person
//     {"memberType":1,"empId"}, room {"memberType":2,"roomId",...}); every
//     known member joins the meeting (event 20); a room SetBusy scripted is
//     listed in the reply ({"memberUUID","errorCode"}) and receives
//     nothing, the others start receiving (event 30);
//   "/conference/api/v2/findUserAndRoom": the directory's records for "key";
//   "/conference/api/v2/multiScreenRobRoom": the "targetMemberUUID" rooms
//     start receiving;
//   "/conference/api/v2/shareMultiScreenMember": "targetMemberUUID" split
//     at ","; type 1 starts receiving with "enableShare" "true" and the
//     phone leg with "enableCall" "true" (the member announced again with
//     it connected); type 2 stops receiving (event 31);
//   "/conference/api/v2/notifyMultiScreen": success;
//   "/conference/api/v2/openAudioForMultiScreen": success and event 35;
//   "/conference/api/v2/getStartMultiScreenRoomStatus": {"memberUUID",
//     "status"} of every room SetBusy scripted, in room id order.
// Signalling pushes go to the signalling fake (none: nothing is pushed).
// Every request stays recorded by the API fake.
//
// Thread safety: every public member may be called from any thread.
#ifndef CLOUDSIM_MULTI_SCREEN_H
#define CLOUDSIM_MULTI_SCREEN_H

#include <memory>
#include <optional>
#include <string>

#include "cloudsim/meeting_api.h"
#include "cloudsim/meeting_directory.h"
#include "cloudsim/meeting_signalling.h"

namespace cloudsim {

class MultiScreenFake {
 public:
  // directory: the records of invited members and of searches; it must
  // outlive this object.
  explicit MultiScreenFake(MeetingDirectory& directory);
  ~MultiScreenFake();
  MultiScreenFake(const MultiScreenFake&) = delete;
  MultiScreenFake& operator=(const MultiScreenFake&) = delete;

  // Answers api's projection paths, then the directory's. api and
  // signalling must outlive this object or be stopped first.
  void Attach(MeetingApiFake& api, MeetingSignallingServer* signalling);

  // The code an invitation of the room (its room id) gets: "-20", "-25",
  // "-26", "-27" or any other text; "" ends it.
  void SetBusy(const std::string& room_id, const std::string& code);

  // While held, an invitation's reply waits (at most 30 s of real time)
  // after its joins were pushed, so a test lets the client take the joins
  // first; releasing lets the waiting replies go.
  void HoldInviteReplies(bool hold);
  // The same for the room-status reply, so a test lets the client learn the
  // meeting's rooms before it hears which are busy.
  void HoldRoomStatusReplies(bool hold);

  // The reply a projection path gets; nothing for a path it does not serve.
  std::optional<MeetingApiReply> Answer(const MeetingApiCall& call);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_MULTI_SCREEN_H
