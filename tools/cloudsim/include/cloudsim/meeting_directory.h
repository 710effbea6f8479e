// The company directory behind the meeting API fake (meeting_api.h): staff,
// meeting rooms, external contacts and the dial-in numbers, answering the
// invitation paths of a meeting, and the photo service of staff members.
//
// Attached to a MeetingApiFake it answers, when no reply is scripted for the
// path (replies the fake's Script queued come first):
//   "/conference/api/findMember": the records whose name, pinyin name,
//     employee or room id, e-mail or phone numbers contain the "keyword"
//     (case-insensitive; an empty keyword finds nothing);
//   "/conference/api/v2/meetingContact": the recent contacts;
//   "/conference/api/addMember": success; every invited room joins the
//     meeting ringing (one busy elsewhere joins without ringing) and every
//     invited person joins online, pushed on the signalling fake (events 20,
//     then 0 or 1);
//   "/conference/api/getRoomsStatus": a record per asked room, "idle" (a
//     room busy elsewhere "inothermeeting") unless SetRoomStatus said
//     otherwise;
//   "/conference/api/callMeetingMember": success, or the code SetCallCode
//     gave the number ("-16", "-17", "-20", "-22", "-25", "-26" ...);
//   "/conference/api/robRoom": success;
//   "/conference/api/muteMeetingMember" and "/conference/api/hangUpMeetingMember":
//     success, and the member's new mute state (events 3 or 4) or its end
//     (event 2) pushed on the signalling fake; without "member_uuid" (or a
//     mute without "status" "true" or "false") error code "400";
//   "/conference/api/v2/getCallInNumberByLetter": the dial-in numbers.
// The photo service answers GET "/qenwork_tfs/photo/<empId>.360x360.jpg"
// with a picture made from the id (a BMP) when "accessToken" in the query is
// the directory's token, 401 for another or none, 404 for an unknown id.
// Every request stays recorded by the fake (photos here).
//
// Thread safety: every public member may be called from any thread.
#ifndef CLOUDSIM_MEETING_DIRECTORY_H
#define CLOUDSIM_MEETING_DIRECTORY_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloudsim/http_server.h"
#include "cloudsim/meeting_api.h"
#include "cloudsim/meeting_signalling.h"

namespace cloudsim {

struct DirectoryEntry {
  int member_type = 1;  // 1 staff, 2 room, 3 external contact
  std::string id;       // employee id, room id, or "" for a contact
  std::string name;
  std::string pinyin;
  std::string dept;     // staff: the department line
  std::string dept_en;
  std::string city;     // rooms
  std::string bu;
  std::string email;
  std::string cell_phone;
  std::string extension_phone;
  bool answers = true;  // rooms: a room busy elsewhere does not ring
};

struct DialInNumber {
  std::string country_en;
  std::string country_zh;
  std::string number;
};

struct MeetingDirectoryData {
  std::vector<DirectoryEntry> entries;
  std::vector<std::string> recent;  // ids (or e-mails) of the recent contacts
  std::vector<DialInNumber> dial_in;
  std::string photo_token = "demo-access-token";

  // A few staff, four rooms (two of them the demo meeting's, offline; "Ali
  // Room 3F" busy elsewhere, projecting), two external contacts, three
  // dial-in numbers.
  static MeetingDirectoryData Demo();
};

class MeetingDirectory {
 public:
  static constexpr const char* kPhotoPrefix = "/qenwork_tfs/photo/";

  explicit MeetingDirectory(MeetingDirectoryData data = MeetingDirectoryData::Demo());
  ~MeetingDirectory();
  MeetingDirectory(const MeetingDirectory&) = delete;
  MeetingDirectory& operator=(const MeetingDirectory&) = delete;

  // Answers api's directory paths and serves photos on its server; joins
  // go to signalling (none: nobody joins), which must outlive api's server
  // or be stopped after it. This object may go first: requests then find no
  // directory (no answer, no photo).
  void Attach(MeetingApiFake& api, MeetingSignallingServer* signalling);

  void SetRoomStatus(const std::string& room_id, const std::string& status);
  void SetCallCode(const std::string& number, const std::string& code);

  // The reply a directory path gets for an accepted call; nothing for a
  // path it does not serve.
  std::optional<MeetingApiReply> Answer(const MeetingApiCall& call);
  // The member record of an entry, as the search replies carry it; with
  // in_meeting also its member uuid and call state.
  static std::string RecordJson(const DirectoryEntry& entry, bool in_meeting = false,
                                int online = 0, int ringing = 0);
  // The member records of the demo meeting's two offline rooms, a JSON array.
  std::string OfflineRoomsJson() const;
  // The member uuid a directory entry has in a meeting.
  static std::string MemberUuid(const DirectoryEntry& entry);
  // The entry of that member type (1 staff, 2 room) and id, when known.
  std::optional<DirectoryEntry> Find(int member_type, const std::string& id) const;

  std::vector<RecordedRequest> PhotoRequests() const;
  // The bytes a photo request for the id gets.
  static std::string PhotoBytes(const std::string& emp_id);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_MEETING_DIRECTORY_H
