/*
 * Keeps what each signalling message type and info type triggers as two constant tables, and turns
 * a type's text into its row number by linear search. A caller has to test that number for -1
 * before it reads the row's columns.
 */
#include "signalling/signaling_tables.h"

namespace QMRTCMediaSdk {

// A row's position is the number MessageTypeIndex returns: "answer" is 2, and moving a row changes
// the numbers. One row short of the declared count would still compile and leave a null type for
// the search to compare.
const MessageTypeRow kMessageTypes[kMessageTypeCount] = {
    {"create", ResponseAction::kConnected, nullptr, RequestAction::kNone, true},
    {"invite", ResponseAction::kRemoteSdp, nullptr, RequestAction::kRemoteSdp, true},
    {"answer", ResponseAction::kRemoteAnswer, nullptr, RequestAction::kRemoteAnswer, false},
    {"hangup", ResponseAction::kHangup, nullptr, RequestAction::kHangup, true},
    {"subscribe", ResponseAction::kRemoteSdp, "subscribe stream,stream id:", RequestAction::kNone,
     false},
    {"unsubscribe", ResponseAction::kRemoteSdp, "unsubscribe stream,stream id:",
     RequestAction::kNone, false},
    {"info", ResponseAction::kNone, nullptr, RequestAction::kInfo, true},
    {"modify", ResponseAction::kRemoteSdp, nullptr, RequestAction::kNone, false},
};

// Rows with kNone are known types without an action: "dtmf" gives 6, while an unlisted text gives
// -1.
const InfoTypeRow kInfoTypes[kInfoTypeCount] = {
    {"candidate", InfoAction::kCandidate},
    {"iceReady", InfoAction::kIceReady},
    {"ring", InfoAction::kNone},
    {"networkStatus", InfoAction::kNone},
    {"newStream", InfoAction::kStreamAdded},
    {"removeStream", InfoAction::kStreamRemoved},
    {"dtmf", InfoAction::kNone},
    {"netGrade", InfoAction::kNetGrade},
    {"netWeak", InfoAction::kNetWeak},
    {"closeVideo", InfoAction::kCloseVideo},
    {"openVideo", InfoAction::kOpenVideo},
    {"attach", InfoAction::kNone},
    {"keepalive", InfoAction::kNone},
};

namespace {

template <typename Row, size_t N>
int TypeIndexIn(const Row (&rows)[N], const std::string& type) {
  for (size_t i = 0; i < N; ++i)
    if (type == rows[i].type) return static_cast<int>(i);
  return -1;
}

}  // namespace

int MessageTypeIndex(const std::string& type) { return TypeIndexIn(kMessageTypes, type); }
int InfoTypeIndex(const std::string& type) { return TypeIndexIn(kInfoTypes, type); }

}  // namespace QMRTCMediaSdk
