// Typed posts and observers of the meeting library's notifications, made
// from the catalogue qmnotifications.def: each row is a tag type here,
// qmnotify::AudioVideoChangeNotification, with its text, payload and
// delivery.
//
//   qmnotify::post<qmnotify::ChangeVideoDevice>({}, this);
//   qmnotify::observe<qmnotify::UnmuteRequest>(this, [](const qmnotify::UnmutePayload& p) {...});
//
// The notification centre stays the wire: a typed post posts the row's
// text with the payload's user information, exactly as a post by text
// would, and a typed observer reads the payload back from any post of the
// text, also one a host made through QMUISDKNotificationCenter (missing
// entries read as empty fields).
//
// Delivery: post<N> of a kMain row called off the main thread queues the
// post on the main queue (with a copy of the payload) and returns; on the
// main thread, or before any thread drives the main queue, it posts at once.
// A kPoster row is posted at once on the caller's thread. Observers run
// synchronously inside the post, as the centre delivers.
//
// The member payloads (MemberPayload, MemberMediaPayload, MembersPayload)
// hold conference feeds and are defined in qmconference/qmfeednotifications.h;
// post or observe them with that header included.
//
// Thread safety: any thread, as the notification centre.
#ifndef QMSDK_QMNOTIFICATIONS_H
#define QMSDK_QMNOTIFICATIONS_H

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "foundation/notification.h"
#include "qmsdk/qmnotificationnames.h"

namespace qmnotify {

enum class Delivery { kMain, kPoster };

// A payload as the centre carries it.
struct Wire {
  // None: the post carries no user information at all.
  std::optional<foundation::UserInfo> userInfo;
  // What the entries refer to (a feeds ticket), held until the post is over.
  std::shared_ptr<const void> keep;
};

// The integer entry under key of any integer kind, or nothing.
std::optional<int64_t> integerOf(const foundation::Notification& n, const char* key);
// The entry under key as a flag (non-zero integer), or nothing.
std::optional<bool> flagOf(const foundation::Notification& n, const char* key);
// The text entry under key (a text or character array), or nothing.
std::optional<std::string> textOf(const foundation::Notification& n, const char* key);

// ---- Payloads. Each makes its Wire and reads itself back from a post.

struct NoPayload {
  Wire wire() const { return {}; }
  static NoPayload read(const foundation::Notification&) { return {}; }
};

// "message": the tips record as compact JSON text.
struct ToastPayload {
  std::optional<std::string> message;
  Wire wire() const;
  static ToastPayload read(const foundation::Notification& n);
};

// "masterMemberUuid" (text), "isAdd" (flag).
struct MasterUpdatePayload {
  std::optional<std::string> masterMemberUuid;
  std::optional<bool> isAdd;
  Wire wire() const;
  static MasterUpdatePayload read(const foundation::Notification& n);
};

// "originUuid": who asks the local member to unmute.
struct UnmutePayload {
  std::optional<std::string> originUuid;
  Wire wire() const;
  static UnmutePayload read(const foundation::Notification& n);
};

// The chat message's record entry by entry, as the signalling gave it
// (with "originMemberName" added); none when the post carries nothing.
struct ChatMessagePayload {
  std::optional<foundation::UserInfo> message;
  Wire wire() const { return {message, nullptr}; }
  static ChatMessagePayload read(const foundation::Notification& n);
};

// "start": the summary started (1) or stopped (0).
struct SummaryPayload {
  std::optional<bool> start;
  Wire wire() const;
  static SummaryPayload read(const foundation::Notification& n);
};

// A flag of the conference service changed: "key" (the property's name;
// none for the master flag), "new", "old".
struct ChangePayload {
  std::optional<std::string> key;
  std::optional<bool> newValue;
  std::optional<bool> oldValue;
  Wire wire() const;
  static ChangePayload read(const foundation::Notification& n);
};

// "language": the translation language the notes pane chose.
struct TranslatePayload {
  std::optional<std::string> language;
  Wire wire() const;
  static TranslatePayload read(const foundation::Notification& n);
};

// "withAudio": the invitation asked for the meeting's audio.
struct InviteSuccessPayload {
  std::optional<bool> withAudio;
  Wire wire() const;
  static InviteSuccessPayload read(const foundation::Notification& n);
};

// A host's projector answer: "isProjectorWorking" (an integer flag) and
// "screenCodeList" (a JSON array as text).
struct ProjectorStatusPayload {
  std::optional<bool> isProjectorWorking;
  std::optional<std::string> screenCodeList;
  Wire wire() const;
  static ProjectorStatusPayload read(const foundation::Notification& n);
};

struct MemberPayload;
struct MemberMediaPayload;
struct MembersPayload;

// ---- The catalogue's rows as tag types, and the rows as data.

#define QM_NOTIFICATION(tag, text, payload, delivery) \
  struct tag {                                        \
    static constexpr const char* name = text;         \
    using Payload = payload;                          \
    static constexpr Delivery queue = Delivery::delivery; \
  };
#include "qmsdk/qmnotifications.def"
#undef QM_NOTIFICATION

struct CatalogueRow {
  const char* name;
  const char* payload;
  Delivery queue;
};
inline constexpr CatalogueRow kCatalogue[] = {
#define QM_NOTIFICATION(tag, text, payload, delivery) {text, #payload, Delivery::delivery},
#include "qmsdk/qmnotifications.def"
#undef QM_NOTIFICATION
};

namespace detail {
void deliver(const char* name, const void* sender, const Wire& wire);
// True when a kMain post may be delivered on the calling thread.
bool deliversOnMainHere();
void queueOnMain(std::function<void()> post);
}  // namespace detail

// Posts N with payload; sender is the notification's object (observers that
// filter on their service compare it).
template <class N>
void post(const typename N::Payload& payload, const void* sender = nullptr) {
  if constexpr (N::queue == Delivery::kMain) {
    if (!detail::deliversOnMainHere()) {
      detail::queueOnMain(
          [payload, sender] { detail::deliver(N::name, sender, payload.wire()); });
      return;
    }
  }
  detail::deliver(N::name, sender, payload.wire());
}

// Posts a notification without payload.
template <class N, std::enable_if_t<std::is_same_v<typename N::Payload, NoPayload>, int> = 0>
void post(const void* sender = nullptr) {
  post<N>(NoPayload{}, sender);
}

// Adds owner's handler for N (replacing one it had), as the centre's
// addObserver. fn takes (const Payload&), (const Payload&, const void* sender)
// or nothing (the payload is then not read). False for a null owner.
template <class N, class Fn>
bool observe(const void* owner, Fn fn) {
  using P = typename N::Payload;
  constexpr bool withSender = std::is_invocable_v<Fn&, const P&, const void*>;
  constexpr bool withPayload = std::is_invocable_v<Fn&, const P&>;
  constexpr bool bare = std::is_invocable_v<Fn&>;
  static_assert(withSender || withPayload || bare, "the handler does not take this payload");
  return foundation::NotificationCenter::defaultCenter().addObserver(
      owner, N::name, [fn = std::move(fn)](const foundation::Notification& n) mutable {
        if constexpr (withSender) {
          fn(P::read(n), n.object);
        } else if constexpr (withPayload) {
          fn(P::read(n));
        } else {
          fn();
        }
      });
}

// The same payload-blind handler for each of Ns: fn takes nothing.
template <class... Ns, class Fn>
void observeEach(const void* owner, const Fn& fn) {
  (observe<Ns>(owner, fn), ...);
}

// As observe, for a reader that tells a bare post by text apart from one
// without the entries it reads: fn(const std::optional<Payload>&) gets none
// when the post carried no user information at all.
template <class N, class Fn>
bool observeMaybe(const void* owner, Fn fn) {
  using P = typename N::Payload;
  return foundation::NotificationCenter::defaultCenter().addObserver(
      owner, N::name, [fn = std::move(fn)](const foundation::Notification& n) mutable {
        fn(n.userInfo ? std::optional<P>(P::read(n)) : std::nullopt);
      });
}

// Removes owner's handler for N.
template <class N>
void stopObserving(const void* owner) {
  foundation::NotificationCenter::defaultCenter().removeObserver(owner, N::name);
}

}  // namespace qmnotify

#endif  // QMSDK_QMNOTIFICATIONS_H
