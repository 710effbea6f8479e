// The member pane's readings of the conference service: whether a member is
// a host, whether the meeting runs on the HTTP meeting API (which offers no
// host, privilege, lock or permission operation), and the request time of a
// permission request as its row shows it.
//
// REQUIRES: the main thread (the service's state belongs to it), except
// QMRequestTimeText.
#ifndef QMPARTICIPANTS_QMMEMBERROLES_H
#define QMPARTICIPANTS_QMMEMBERROLES_H

#include <cstdint>
#include <functional>
#include <set>
#include <string>

class QMConferenceManagerProtocol;

// The "memberUUID" of every entry of the service's host list.
std::set<std::string> QMMasterMemberUUIDs(const QMConferenceManagerProtocol& service);
// YES when an entry of the service's host list has that "memberUUID".
bool QMMemberIsMaster(const QMConferenceManagerProtocol& service, const std::string& uuid);
// The meeting of an internal user: its meeting API is the HTTP one.
bool QMUsesHttpMeetingApi(const QMConferenceManagerProtocol& service);
// "HH:mm" in the local time zone of milliseconds since 1970; a time that is
// not above 0 or lies beyond 2^53 ms reads as "--:--" (logged).
std::string QMRequestTimeText(int64_t applyTimeMs);

class QMFeedClient;
// YES for a record of the user: the local feed, the user's own member uuid
// (known before the local feed is marked), or another person's record with
// the user's employee id. The user is in the meeting whatever such a record
// says, so it is never listed as absent nor called.
bool QMIsOwnRecord(const QMConferenceManagerProtocol& service, const QMFeedClient& client);

// The member's call-state mute value (0 while it has none).
int64_t QMMemberMuteOf(const QMFeedClient& client);

// Whether the member's audio is on (its feed's audioEnabled; the local
// user's own microphone as its feed shows it, shownMute). A test without
// media streams answers for the local feed through the reader; an empty
// reader restores the feed's own answer.
bool QMFeedAudioOn(const QMFeedClient& client);
void QMSetFeedAudioReader(std::function<bool(const QMFeedClient&)> reader);
// The microphone a row shows and its press acts on: the call-state mute
// for a member; for the local user 1 while its own microphone is off,
// whatever the server last said, else 2 while speaking, else 0.
int64_t QMMemberShownMute(const QMFeedClient& client);
// The person switches the own microphone (own is the service's local feed):
// the feed's muteAudio, and the service keeps the choice for a local stream
// not made yet (ownMicrophoneChosen).
void QMSwitchOwnMicrophone(QMConferenceManagerProtocol& service, QMFeedClient& own, bool muted,
                           bool toServer);

#endif  // QMPARTICIPANTS_QMMEMBERROLES_H
