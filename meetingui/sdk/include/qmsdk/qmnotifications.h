// Typed posts and observers of the meeting library's notifications, made
// from the catalogue qmnotifications.def: each row is a tag type here,
// qmnotify::AudioVideoChangeNotification, with its text, payload and
// delivery.
//
//   qmnotify::post<qmnotify::ChangeVideoDevice>(this);
//   qmnotify::post<qmnotify::UnmuteRequest>({originUuid}, this);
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
// post or observe them with that header included. The conference service's
// state payloads are in qmconference/qmconferencestate.h.
//
// Thread safety: any thread, as the notification centre.
#ifndef QMSDK_QMNOTIFICATIONS_H
#define QMSDK_QMNOTIFICATIONS_H

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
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

// ---- Payloads. Most are a few optional entries, listed by entries() as
// (key, member) rows: a text goes on the wire as a text (left out when it is
// no UTF-8), a flag as an 8-bit 0 or 1, a missing field not at all, and each
// reads back from any integer kind. The others make their own Wire (wire())
// and read themselves back (read()).

template <class P, class T>
struct Entry {
  const char* key;
  std::optional<T> P::*member;
};
template <class P, class T>
constexpr Entry<P, T> entry(const char* key, std::optional<T> P::*member) {
  return {key, member};
}

struct NoPayload {
  Wire wire() const { return {}; }
  static NoPayload read(const foundation::Notification&) { return {}; }
};

// The tips record as compact JSON text.
struct ToastPayload {
  std::optional<std::string> message;
  static constexpr auto entries() {
    return std::make_tuple(entry("message", &ToastPayload::message));
  }
};

struct MasterUpdatePayload {
  std::optional<std::string> masterMemberUuid;
  std::optional<bool> isAdd;
  static constexpr auto entries() {
    return std::make_tuple(entry("masterMemberUuid", &MasterUpdatePayload::masterMemberUuid),
                           entry("isAdd", &MasterUpdatePayload::isAdd));
  }
};

// Who asks the local member to unmute.
struct UnmutePayload {
  std::optional<std::string> originUuid;
  static constexpr auto entries() {
    return std::make_tuple(entry("originUuid", &UnmutePayload::originUuid));
  }
};

// The chat message's record entry by entry, as the signalling gave it
// (with "originMemberName" added); none when the post carries nothing.
struct ChatMessagePayload {
  std::optional<foundation::UserInfo> message;
  Wire wire() const { return {message, nullptr}; }
  static ChatMessagePayload read(const foundation::Notification& n);
};

// The summary started (true) or stopped.
struct SummaryPayload {
  std::optional<bool> start;
  static constexpr auto entries() {
    return std::make_tuple(entry("start", &SummaryPayload::start));
  }
};

// The translation language the notes pane chose.
struct TranslatePayload {
  std::optional<std::string> language;
  static constexpr auto entries() {
    return std::make_tuple(entry("language", &TranslatePayload::language));
  }
};

// The invitation asked for the meeting's audio.
struct InviteSuccessPayload {
  std::optional<bool> withAudio;
  static constexpr auto entries() {
    return std::make_tuple(entry("withAudio", &InviteSuccessPayload::withAudio));
  }
};

// A host's projector answer; the screen codes are a JSON array as text.
struct ProjectorStatusPayload {
  std::optional<bool> isProjectorWorking;
  std::optional<std::string> screenCodeList;
  static constexpr auto entries() {
    return std::make_tuple(entry("isProjectorWorking", &ProjectorStatusPayload::isProjectorWorking),
                           entry("screenCodeList", &ProjectorStatusPayload::screenCodeList));
  }
};

namespace detail {
void put(foundation::UserInfo& info, const char* key, const std::optional<std::string>& text);
void put(foundation::UserInfo& info, const char* key, const std::optional<bool>& flag);
void get(const foundation::Notification& n, const char* key, std::optional<std::string>& text);
void get(const foundation::Notification& n, const char* key, std::optional<bool>& flag);

template <class P, class = void>
struct HasEntries : std::false_type {};
template <class P>
struct HasEntries<P, std::void_t<decltype(P::entries())>> : std::true_type {};
}  // namespace detail

// The payload's wire form.
template <class P>
Wire wireOf(const P& payload) {
  if constexpr (detail::HasEntries<P>::value) {
    foundation::UserInfo info;
    std::apply([&](const auto&... e) { (detail::put(info, e.key, payload.*(e.member)), ...); },
               P::entries());
    return {std::move(info), nullptr};
  } else {
    return payload.wire();
  }
}

// The payload a post carries, read from its user information.
template <class P>
P payloadOf(const foundation::Notification& n) {
  if constexpr (detail::HasEntries<P>::value) {
    P payload;
    std::apply([&](const auto&... e) { (detail::get(n, e.key, payload.*(e.member)), ...); },
               P::entries());
    return payload;
  } else {
    return P::read(n);
  }
}

struct MemberPayload;
struct MemberMediaPayload;
struct MembersPayload;
struct ConferenceRolePayload;
struct ConferenceStagePayload;
struct ConferenceAudioVideoPayload;
struct ConferenceLayoutPayload;
struct ConferenceSummaryPayload;
struct MultiProjectorStatePayload;
struct LocalMediaPayload;

// ---- The catalogue's rows as tag types, and the rows as data.

#define QM_NOTIFICATION(tag, text, payload, delivery)     \
  struct tag {                                            \
    static constexpr const char* name = text;             \
    using Payload = payload;                              \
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
          [payload, sender] { detail::deliver(N::name, sender, wireOf(payload)); });
      return;
    }
  }
  detail::deliver(N::name, sender, wireOf(payload));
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
  // Asked one after the other: a wrapper that forwards whatever it is given
  // (a lifetime guard around a handler taking nothing) is tried with nothing
  // first.
  return foundation::NotificationCenter::defaultCenter().addObserver(
      owner, N::name, [fn = std::move(fn)](const foundation::Notification& n) mutable {
        if constexpr (std::is_invocable_v<Fn&>) {
          fn();
        } else if constexpr (std::is_invocable_v<Fn&, const P&>) {
          fn(payloadOf<P>(n));
        } else {
          static_assert(std::is_invocable_v<Fn&, const P&, const void*>,
                        "the handler does not take this payload");
          fn(payloadOf<P>(n), n.object);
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
        fn(n.userInfo ? std::optional<P>(payloadOf<P>(n)) : std::nullopt);
      });
}

// Removes owner's handler for N.
template <class N>
void stopObserving(const void* owner) {
  foundation::NotificationCenter::defaultCenter().removeObserver(owner, N::name);
}

}  // namespace qmnotify

#endif  // QMSDK_QMNOTIFICATIONS_H
