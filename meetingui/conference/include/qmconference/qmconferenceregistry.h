// The conference service's feed registry and what is decided from it:
// - the registry: every feed of the meeting in registration order and by
//   uuid, the merge of member lists into feeds, lookups, the member-list
//   queries and the copying of meeting-wide privileges;
// - the main view and the small tiles: which feed is shown large (a click
//   kept 10 s, a pin, a remote share, the speaker, a room, a default feed)
//   and which few fill the tiles, switching each feed's video reception on
//   or off at the media connection as it goes;
// - the multi-room projection's member queries.
// The service owns one and answers QMConferenceRegistryHost for it.
//
// Notifications (default centre, object the host's notificationObject()):
// "MeetingMemberUpdate" after every addClients with a non-empty list (user
// information "clients": the feeds actually added, see qmfeedsuserinfo.h)
// and after every removeClient (none); "MeetingMemberRemoveAll" after
// removeAllClient. They are posted with the registry lock released, so an
// observer may take it from any thread.
//
// Thread safety: the list and the map are guarded by one recursive lock, so
// lookups and queries may come from any thread (the views'). Everything that
// changes feeds, talks to the media connection, the layout or the host, and
// the main-view and tile state, belongs to the main queue, where the service
// runs; the clicked-feed timer fires there. Destroy the registry on the
// main thread, before its host.
#ifndef QMCONFERENCE_QMCONFERENCEREGISTRY_H
#define QMCONFERENCE_QMCONFERENCEREGISTRY_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmsdk/qmlifetime.h"

class QMTimer;
struct QMSDKMeetingPrivilege;

// What the registry reads and changes of its service. The names and
// signatures shared with QMConferenceManagerProtocol are the same, so the
// service answers both with one method.
class QMConferenceRegistryHost {
 public:
  using Feed = std::shared_ptr<QMFeedClient>;

  virtual ~QMConferenceRegistryHost() = default;

  // The service: what new feeds keep as their conference manager, and the
  // object of the registry's notifications.
  virtual std::weak_ptr<QMConferenceManagerProtocol> conferenceManager() const = 0;
  virtual const void* notificationObject() const = 0;

  virtual std::shared_ptr<QMSDKMeetingEventDelegate> delegate() const = 0;
  virtual std::shared_ptr<QMSDKMeetingConfigInternal> meetingConfig() const = 0;
  virtual std::shared_ptr<QMConferenceManagerDataSource> dataSource() const = 0;
  virtual QMConferenceServices& services() const = 0;
  virtual std::shared_ptr<qmrtc::QMRTCMediaConnection> mediaConnection() const = 0;
  virtual std::shared_ptr<QMSDKMeetingPrivilege> meetingPrivilege() const = 0;
  virtual std::optional<std::string> appointmentId() const = 0;

  virtual int64_t conferenceMode() const = 0;
  virtual bool isVorlenMeeting() const = 0;
  virtual const QMConferenceLayoutFlags& layoutFlags() const = 0;
  virtual void setIsShowCellInVideoMixingMeeting(bool value) = 0;
  virtual const QMConferenceRole& role() const = 0;
  virtual void setIsOnlyPersonEnterRoom(bool value) = 0;

  virtual Feed publisher() const = 0;
  virtual Feed floorChangeFeed() const = 0;
  virtual Feed displayingClient() const = 0;

  // Fields the views do not see.
  virtual bool masterInMeeting() const = 0;
  // The media side has joined.
  virtual bool enterRoomSuccess() const = 0;
  // The receiving side of a multi-room projection.
  virtual bool multiProjectorReceive() const = 0;
  // The last remote share registered, and the mixed-video feed.
  virtual Feed remoteShareScreenFeed() const = 0;
  virtual Feed qenmcuFeed() const = 0;
  virtual void setQenmcuFeed(Feed feed) = 0;
  virtual void setPublisher(Feed feed) = 0;
  // The main view's state, which the registry decides.
  virtual void setDisplayingClient(Feed feed) = 0;
  virtual Feed clickedFeed() const = 0;
  virtual void setClickedFeed(Feed feed) = 0;
  virtual Feed lockedFeed() const = 0;
  virtual void setLockedFeed(Feed feed) = 0;
  virtual std::shared_ptr<QMTimer> clickedFeedTimer() const = 0;
  virtual void setClickedFeedTimer(std::shared_ptr<QMTimer> timer) = 0;
  // Stops the local share (unpublish, removeClient, notices).
  virtual void stopShare() = 0;
  // Requests the feed's high-definition video and marks it received.
  virtual void enableHDVideo(const Feed& feed) = 0;
};

class QMConferenceRegistry {
 public:
  using Feed = std::shared_ptr<QMFeedClient>;
  using Feeds = std::vector<Feed>;

  // How long a clicked feed keeps the main view.
  static constexpr double kClickedFeedSeconds = 10.0;
  // Configuration variables of the media connection.
  static constexpr int32_t kConfigOnlineCount = 1;
  static constexpr int32_t kConfigMemberCallStatus = 2;

  // Feeds compare by uuid; a null feed matches nothing.
  static bool sameFeed(const Feed& a, const Feed& b) { return a && b && a->uuid == b->uuid; }

  // The host outlives the registry.
  explicit QMConferenceRegistry(QMConferenceRegistryHost& host);
  ~QMConferenceRegistry();
  QMConferenceRegistry(const QMConferenceRegistry&) = delete;
  QMConferenceRegistry& operator=(const QMConferenceRegistry&) = delete;

  // Registration (main queue).
  // Merges member dictionaries as the server sends them; a member that is
  // not a dictionary, has no member uuid, or is an invitee with an e-mail is
  // skipped with the log line "error". A later record of a uuid merges into
  // the feed an earlier one of the same list made.
  void addParticipants(const nlohmann::json& members);
  void addParticipant(const nlohmann::json& member);
  // Registers the feeds whose uuid is not yet registered; the others are
  // dropped. Nothing for an empty list.
  void addClients(const Feeds& feeds);
  void addClient(const Feed& feed);
  void removeClient(const Feed& feed);
  void removeAllClient();
  // The publisher's feed is closed; another's stream is unsubscribed. The
  // feed stays registered.
  void closeClient(const Feed& feed);
  void closeClientWithUUID(const std::optional<std::string>& uuid);

  // Lookups (any thread); null when nothing matches.
  Feed clientWithUUID(const std::optional<std::string>& uuid) const;
  bool isClientExists(const std::optional<std::string>& uuid) const;
  Feed clientWithStreamId(const std::string& streamId) const;
  Feed clientWithRoomId(const std::string& roomId) const;
  // The feed standing for the same member: persons by employee id, rooms by
  // room id, invitees by e-mail, else cell phone, else extension.
  Feed isParticipantExists(const QMParticipant& member) const;
  // The uuid is the main view's feed's or one of the list's (main queue).
  bool isMemberInList(const Feeds& list, const std::string& uuid) const;

  // Member-list queries (any thread, except that participantsWithOnline
  // with YES tells the media connection the count: main queue).
  Feeds participants() const;
  Feeds memberList() const;
  // Rooms first, in reverse registration order, then the others in order.
  Feeds participantsWithOnline(bool online) const;
  Feeds offlineRooms() const;
  bool isSelfInMeeting() const;
  bool isMasterNotInMeeting() const;

  // Privileges and member status (main queue).
  void updateMeetingMemberPrivilege();
  void updateAppointmentPrivilege(const nlohmann::json& privilege);
  void setMemberCallStatus(int32_t status);
  // A person's office photo into the picture cache, on the concurrent queue.
  void loadAvaterImage(const QMParticipant& member);

  // The main view and the tiles (main queue).
  Feed displayingClient() const { return host_.displayingClient(); }
  Feed lockedClient() const { return host_.lockedFeed(); }
  Feed clickedClient() const { return host_.clickedFeed(); }
  void lockClientFeed(const Feed& feed);
  void clickedClientFeed(const Feed& feed);
  void startClickedFeedTimer();
  void setIsShowCellInVideoMixingMeeting(bool value);
  void displayClientAutomatically();
  void displayClientOnMain(const Feed& feed);
  // A new list on every call; switches video reception as it goes.
  Feeds smallClients();
  Feed floorChangeClient() const;
  void resetFloorChangeToDefault();
  Feed roomClient() const;
  Feed defaultClient() const;

  // The shares among the feeds.
  Feed shareScreenLocalClient() const;
  Feed shareScreenRemoteClient() const;
  Feed sharedFeed() const;

  // Multi-room projection queries (any thread); registration order.
  Feeds screenReceiveOtheMembersForMultiProjector() const;
  Feeds noRecvShareMemberForMultiProjector() const;
  Feeds noRecvShareMemberOfRoomForMultiProjector() const;
  Feeds audioOnlineMembersForMultiProjectorWithSelf(bool withSelf) const;
  // The uuids joined with ","; "" when there is none.
  std::string audioOfflineUuidsForMultiProjectorWithSelf(bool withSelf) const;
  Feeds participantsWithMultiProjector() const;
  bool isOnlyPersonCallNotOnlineForMultiProjector() const;
  Feeds participantsWithMultiProjectorViewerList() const;
  bool isEnterMultiProjectorFromSender() const;

 private:
  // Member feeds: a participant, neither the phone bridge nor a share.
  static bool isMemberFeed(const QMFeedClient& feed);
  void mergeCallState(QMFeedClient& feed, const QMParticipant& record);
  void postMemberUpdate(const Feeds* added) const;
  void clickedFeedTimerFired();

  QMConferenceRegistryHost& host_;
  // Gone with the registry: a clicked-feed timer the host still holds then
  // does nothing.
  QMLifetime lifetime_;

  mutable std::recursive_mutex mutex_;
  Feeds participants_;                                        // guarded by mutex_
  std::unordered_map<std::string, Feed> participantsMapper_;  // guarded by mutex_
};

#endif  // QMCONFERENCE_QMCONFERENCEREGISTRY_H
