// The message types and info types of the media signalling and what each
// one does, as data: the signalling connection looks a type up here and
// acts on the row's columns.
#ifndef RTCMEDIA_SRC_SIGNALLING_SIGNALING_TABLES_H
#define RTCMEDIA_SRC_SIGNALLING_SIGNALING_TABLES_H

#include <cstddef>
#include <string>

// The connection layer's own names stay inside the library.
#pragma GCC visibility push(hidden)
namespace QMRTCMediaSdk {

// What a 200 response of a message type does.
enum class ResponseAction {
  kNone,
  kConnected,    // OnSignalingConnected (true)
  kRemoteSdp,    // GetRemoteSdp when the SDP is not empty
  kRemoteAnswer, // GetRemoteAnswer (sdp, true) when the SDP is not empty
  kHangup,       // OnHangup (message, false)
};

// What a request of the server of a message type does (it is answered
// whatever it does).
enum class RequestAction {
  kNone,
  kRemoteSdp,     // GetRemoteSdp with body.jsep
  kRemoteAnswer,  // GetRemoteAnswer with body.jsep
  kHangup,        // OnHangup (message, true)
  kInfo,          // by the info-type table
};

struct MessageTypeRow {
  const char* type;
  ResponseAction on_response;
  // Logged with body.streams before the response's action; null for none.
  const char* response_log;
  RequestAction on_request;
  // In conference mode sent to the remote session id, else to "system".
  bool to_remote_session;
};

// Indexed as the media server numbers them.
constexpr size_t kMessageTypeCount = 8;
extern const MessageTypeRow kMessageTypes[kMessageTypeCount];

enum class InfoAction {
  kNone,
  kCandidate,      // GetRemoteCandidate
  kIceReady,       // the line "ice ready"
  kStreamAdded,    // GetStreamChange (message, true)
  kStreamRemoved,  // GetStreamChange (message, false)
  kNetGrade,
  kNetWeak,
  kCloseVideo,
  kOpenVideo,
};

struct InfoTypeRow {
  const char* type;
  InfoAction action;
};

constexpr size_t kInfoTypeCount = 13;
extern const InfoTypeRow kInfoTypes[kInfoTypeCount];

// The index of a type (exact, case-sensitive), -1 for any other text.
int MessageTypeIndex(const std::string& type);
int InfoTypeIndex(const std::string& type);

}  // namespace QMRTCMediaSdk
#pragma GCC visibility pop

#endif  // RTCMEDIA_SRC_SIGNALLING_SIGNALING_TABLES_H
