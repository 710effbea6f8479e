// Doubles around the feed registry for its tests, benchmarks and fuzz
// target: a host whose state is plain fields, a layout that records what
// it is told (and can be scripted to do what the real one does), a delegate
// that records member events and a services object that does nothing.
//
// Thread safety: the main thread, as the service; the recorders lock.
#ifndef REGISTRYDOUBLES_REGISTRY_HOST_H
#define REGISTRYDOUBLES_REGISTRY_HOST_H

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qmconference/qmconferenceregistry.h"
#include "qmconference/qmconferenceservices.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmconference/qmsdkmeetinguser.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmtimer.h"

namespace registrydoubles {

using Feed = QMConferenceRegistry::Feed;
using Feeds = QMConferenceRegistry::Feeds;

// Services that ask nothing of anyone.
class QuietServices : public QMConferenceServices {
 public:
  // The three blocks are dropped without being run, so a flow that continues from one of them goes
  // no further with this object.
  void showToastDialogWithTitle(
      const std::string&, const std::optional<std::string>&, const std::optional<std::string>&,
      const std::optional<uikit::Color>&, const std::optional<std::string>&,
      const std::optional<uikit::Color>&, const std::optional<uikit::Color>&,
      const std::optional<uikit::Color>&, bool, Block, Block, Block) override {}
  void showPermanentMessageWithType(int64_t) override {}
  void closePermanentMessageWithType(int64_t) override {}
  void generateScreenShareMessage(const Feed&) override {}
  void generateStopShareMessage(const Feed&) override {}
  void generateSpeakerMuteMessage(const Feed&) override {}
  void generateSpeakerUnMuteMessage(const Feed&) override {}
  void generateEscMessage(const Feed&) override {}
  void generateMeetingMasterChange(const Feed&) override {}
  void generateMemberOnlineMessage(const Feed&) override {}
  void generateMemberOfflineMessage(const Feed&) override {}
  void generateAudioMuteMessage(const Feed&) override {}
  void generateAudioUnMuteMessage(const Feed&) override {}
  void generateMeetingCellPhoneOnlineMessage(const Feed&) override {}
  void generateMeetingCellPhoneOfflineMessage(const Feed&) override {}
  void generateCustomMessage(const std::string&) override {}
  void checkWeakTipsForPublisher(const Feed&, const Feed&) override {}
  // The handler is never called, so whatever waits for an entered name stays waiting.
  void showEnterNameDialogWithCompletionHandler(Block) override {}
  void showShareNotifyWindowWithDisplayName(const std::string&) override {}
  void closeShareNotifyWindow() override {}
  void showScreenRecordingDialog() override {}
  void pushInteractionMessage(const QMInteractionMessage&) override {}
  void pushSubTitle(const nlohmann::json&) override {}
  void showCallRoomDialogWithConferenceManager(
      const std::weak_ptr<QMConferenceManagerProtocol>&) override {}
};

// The layout: each call is recorded as its name and the feed's uuid
// ("main:A", "update:A", "small"; "-" for no feed). onSmallScreen, when set,
// runs on each clientRendererViewOnSmallScreen, as the real layout reads
// smallClients there.
class ScriptedDataSource : public QMConferenceManagerDataSource {
 public:
  // Called with the lock released and after "small" is recorded, so it may itself read, count or
  // clear the calls.
  std::function<void()> onSmallScreen;

  // Returns a copy taken under the lock, so a list already fetched does not change when further
  // calls are recorded.
  std::vector<std::string> calls() const {
    std::lock_guard<std::mutex> lock(mu_);
    return calls_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mu_);
    calls_.clear();
  }
  // Compares the whole entry, not a prefix: with "main:A" and "main:B" recorded, count("main:A")
  // is 1 and count("main") is 0.
  size_t count(const std::string& call) const {
    std::lock_guard<std::mutex> lock(mu_);
    size_t n = 0;
    for (const std::string& c : calls_) n += c == call ? 1 : 0;
    return n;
  }

  void enterRoomSuccess() override { record("enterRoomSuccess"); }
  void refreshRoom() override { record("refreshRoom"); }
  // Shares the "leave:" prefix with clientLeave: reason 3 gives "leave:3", the same entry as a
  // leaving feed whose uuid is "3".
  void leaveRoomWithReason(int64_t reason) override { record("leave:" + std::to_string(reason)); }
  void clientRendererViewOnMainScreen(const Feed& feed) override { record("main:" + id(feed)); }
  void clientRendererViewOnSmallScreen() override {
    // The entry goes in before the hook runs, so calls the hook causes are listed after "small".
    // record() has released the mutex by then; holding it across the hook would deadlock a hook
    // that calls back into this object, as std::mutex is not recursive.
    record("small");
    if (onSmallScreen) onSmallScreen();
  }
  void updateRendererViewContent(const Feed& feed) override { record("update:" + id(feed)); }
  // The two view lookups return null and leave no entry, so calls() does not show that a view was
  // asked for.
  RenderView rendererViewForClient(const std::string&) override { return nullptr; }
  RenderView previewRendererViewForClient(const std::string&) override { return nullptr; }
  void clientLeave(const Feed& feed) override { record("leave:" + id(feed)); }

 private:
  static std::string id(const Feed& feed) { return feed ? feed->uuid : "-"; }
  // Every entry passes through here, so list order is the order in which callers got the lock.
  void record(std::string call) {
    std::lock_guard<std::mutex> lock(mu_);
    calls_.push_back(std::move(call));
  }
  mutable std::mutex mu_;
  std::vector<std::string> calls_;
};

// Member events reported to the window controller, as "uuid:event".
class RecordingDelegate : public QMSDKMeetingEventDelegate {
 public:
  void onMeetingUserStatusChange(const std::shared_ptr<QMSDKMeetingUser>& user,
                                 int64_t event) override {
    std::lock_guard<std::mutex> lock(mu_);
    // The user must not be null, but its uuid may be absent: event 2 for user "A" is kept as
    // "A:2", and for a user without a uuid as "-:2".
    events_.push_back(user->uuid().value_or("-") + ":" + std::to_string(event));
  }
  std::vector<std::string> events() const {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> events_;
};

// The service's state as plain fields; the hooks count their calls.
class RegistryHost : public QMConferenceRegistryHost {
 public:
  RegistryHost() : config(std::make_shared<QMSDKMeetingConfigInternal>()) {}

  std::weak_ptr<QMConferenceManagerProtocol> conferenceManager() const override { return manager; }
  // The host's own address, so notifications posted with it can be matched to one host when
  // several exist.
  const void* notificationObject() const override { return this; }
  std::shared_ptr<QMSDKMeetingEventDelegate> delegate() const override { return eventDelegate; }
  std::shared_ptr<QMSDKMeetingConfigInternal> meetingConfig() const override { return config; }
  std::shared_ptr<QMConferenceManagerDataSource> dataSource() const override {
    // Null once the last outside owner of the layout is gone, since the host holds it only weakly.
    return layout.lock();
  }
  QMConferenceServices& services() const override {
    // Falls back to the quiet services when no override is set, so the reference is valid even on
    // a host nobody configured.
    return servicesOverride ? *servicesOverride : quiet_;
  }
  std::shared_ptr<qmrtc::QMRTCMediaConnection> mediaConnection() const override {
    return connection;
  }
  std::shared_ptr<QMSDKMeetingPrivilege> meetingPrivilege() const override { return privilege; }
  std::optional<std::string> appointmentId() const override { return appointment; }
  int64_t conferenceMode() const override { return mode; }
  bool isVorlenMeeting() const override { return vorlen; }
  // Made from the two flags below at each read.
  const QMConferenceLayoutFlags& layoutFlags() const override {
    // Each read refreshes one shared object and returns a reference to it. Changing videoMixing or
    // showCells therefore reaches a reference obtained earlier only after the next layoutFlags()
    // call.
    layoutFlags_.videoMixingFlag = videoMixing;
    layoutFlags_.isShowCellInVideoMixingMeeting = showCells;
    return layoutFlags_;
  }
  void setIsShowCellInVideoMixingMeeting(bool value) override { showCells = value; }
  // Made from the flag below at each read.
  const QMConferenceRole& role() const override {
    // Only isMaster is refreshed; the rest of the role keeps its default values.
    role_.isMaster = master;
    return role_;
  }
  void setIsOnlyPersonEnterRoom(bool value) override { onlyPersonEnterRoom = value; }
  Feed publisher() const override { return publisherFeed; }
  Feed floorChangeFeed() const override { return floorFeed; }
  Feed displayingClient() const override { return displaying; }
  bool masterInMeeting() const override { return masterPresent; }
  bool enterRoomSuccess() const override { return entered; }
  bool multiProjectorReceive() const override { return receiving; }
  Feed remoteShareScreenFeed() const override { return remoteShare; }
  Feed qenmcuFeed() const override { return mixedFeed; }
  void setQenmcuFeed(Feed feed) override { mixedFeed = std::move(feed); }
  void setPublisher(Feed feed) override { publisherFeed = std::move(feed); }
  void setDisplayingClient(Feed feed) override { displaying = std::move(feed); }
  Feed clickedFeed() const override { return clicked; }
  void setClickedFeed(Feed feed) override { clicked = std::move(feed); }
  Feed lockedFeed() const override { return locked; }
  void setLockedFeed(Feed feed) override { locked = std::move(feed); }
  std::shared_ptr<QMTimer> clickedFeedTimer() const override { return clickedTimer; }
  // Only swaps the host's reference: the timer replaced is not stopped here, and the clicked feed
  // is left as it is.
  void setClickedFeedTimer(std::shared_ptr<QMTimer> timer) override {
    clickedTimer = std::move(timer);
  }
  // Counts only; the feeds and flags of the host, remoteShare included, stay as they were.
  void stopShare() override { stopShareCalls++; }
  // The feed must not be null. Repeated calls for one feed are all listed, so hdVideo shows
  // repeats as well as order.
  void enableHDVideo(const Feed& feed) override {
    hdVideo.push_back(feed->uuid);
    feed->isReceiveVideoByClient = true;
  }

  // What new feeds call their member actions through; none by default.
  std::weak_ptr<QMConferenceManagerProtocol> manager;
  std::shared_ptr<QMSDKMeetingEventDelegate> eventDelegate;
  std::shared_ptr<QMSDKMeetingConfigInternal> config;
  // Weak, so the test must keep its own shared_ptr; a freshly made layout assigned straight to
  // this field expires at once.
  std::weak_ptr<QMConferenceManagerDataSource> layout;
  // Not owned: the object must outlive every use of services() while it is set here.
  QMConferenceServices* servicesOverride = nullptr;
  std::shared_ptr<qmrtc::QMRTCMediaConnection> connection;
  std::shared_ptr<QMSDKMeetingPrivilege> privilege;
  std::optional<std::string> appointment = std::string("A-1");
  int64_t mode = 0;
  bool vorlen = true;
  bool videoMixing = false;
  bool showCells = false;
  bool master = false;
  // Starts true, so a test sees the setter's effect only when false is written; to watch for true,
  // set the field to false first.
  bool onlyPersonEnterRoom = true;
  bool masterPresent = false;
  bool entered = true;
  bool receiving = false;
  // The feed fields own what they point to, so a feed stays alive here even after the registry
  // lets go of it, until the field is overwritten.
  Feed publisherFeed;
  Feed floorFeed;
  Feed displaying;
  Feed remoteShare;
  Feed mixedFeed;
  Feed clicked;
  Feed locked;
  std::shared_ptr<QMTimer> clickedTimer;
  int stopShareCalls = 0;
  std::vector<std::string> hdVideo;

 private:
  // Mutable because the const services() hands it out as a non-const reference.
  mutable QuietServices quiet_;
  mutable QMConferenceLayoutFlags layoutFlags_;
  mutable QMConferenceRole role_;
};

// The feeds' uuids, "-" for a null one.
inline std::vector<std::string> uuids(const Feeds& feeds) {
  std::vector<std::string> out;
  // Keeps order and duplicates, so a comparison with the result checks both.
  for (const Feed& f : feeds) out.push_back(f ? f->uuid : "-");
  return out;
}

// A member dictionary as the server sends it.
inline nlohmann::json member(const std::string& uuid, int64_t type, int64_t online,
                             nlohmann::json extra = nlohmann::json::object()) {
  // For example, member("R", 2, 0) has type 2, the display name "name R" and a callState whose
  // online is 0.
  nlohmann::json m = {{"memberUUID", uuid},
                      {"memberType", type},
                      {"displayName", "name " + uuid},
                      {"callState", {{"online", online}}}};
  // Top-level keys in extra replace the defaults, while callState is merged key by key. Passing a
  // callState with one new key therefore keeps the online argument, unless extra names online too.
  // The default empty object changes nothing.
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    if (it.key() == "callState") {
      // A non-null callState in extra has to be a JSON object, because key() throws for iterators
      // over any other kind of value.
      for (auto c = it->begin(); c != it->end(); ++c) m["callState"][c.key()] = *c;
    } else {
      m[it.key()] = *it;
    }
  }
  return m;
}

// The local user's feed "SELF", online, registered as the publisher.
inline Feed joinPublisher(QMConferenceRegistry& registry, RegistryHost& host) {
  auto self = std::make_shared<QMFeedClient>();
  self->uuid = "SELF";
  self->isPublisher = true;
  // Type 1 and online 1, the same values the dispatch fixture gives its local user. Unlike there,
  // conferenceManager is left unset.
  self->participant = std::make_shared<QMParticipant>(member("SELF", 1, 1));
  // The feed is complete before it is added, but the host's publisher is set only afterwards, so
  // during addClient publisher() still returns the previous value, null on a new host.
  registry.addClient(self);
  // The host passed in must be the one the registry was built on, or the registry will not find
  // this feed as its publisher.
  host.publisherFeed = self;
  return self;
}

}  // namespace registrydoubles

#endif  // REGISTRYDOUBLES_REGISTRY_HOST_H
