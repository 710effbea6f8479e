// A real media peer for the media fake, on GStreamer's webrtcbin directly
// (not through the program's RTC layer, so the two sides share no code). It
// answers each "invite" and "modify" offer in the 200 response, trickles its
// candidates as "info" requests once that answer went out, takes the
// client's candidates, decodes and counts the video frames and the audio
// packets it receives, keeps the client's data channel, acknowledges nothing
// itself and sends numbered
// "signal" commands on request. It answers "subscribe" and "unsubscribe"
// offers too. With a published stream it sends as that member from its
// first answer on (webrtcbin cannot turn a negotiated m-line from receiving
// to sending), so a subscribe's answer repeats the sending one. An offer with new ICE credentials (a
// restart) rebuilds its whole side.
//
// ICE gathers on the local address given (127.0.0.1 for tests and `make
// run`), so candidates are loopback ones only.
//
// Thread safety: every member may be called from any thread. REQUIRES: the
// protocol outlives the peer (declare it first).
#ifndef CLOUDSIM_MEDIA_PEER_H
#define CLOUDSIM_MEDIA_PEER_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/media_protocol.h"

namespace cloudsim {

struct MediaPeerOptions {
  std::string local_address = "127.0.0.1";
  // Where WriteLastFrame puts "projection received frame.png"; "" for none.
  std::string screenshots_dir;
  // A member's stream this peer sends as: a moving test pattern (VP8) and a
  // tone (Opus) on the offer's first video and audio m-lines, their msid
  // this id. "" sends nothing.
  std::string published_stream;
  // The size of that stream's pictures (15 a second).
  int video_width = 320;
  int video_height = 240;
};

// The published stream's sources up to their RTP payloaders, as
// gst_parse_bin_from_description takes them: the video at that size, and
// the audio. A reference that decodes the same stream builds on them.
std::string MediaPeerVideoSource(int width, int height);
std::string MediaPeerAudioSource();

// One received video stream: its frames decoded and the size of the last.
struct MediaPeerStream {
  uint64_t frames = 0;
  int width = 0;
  int height = 0;
};

// A decoded video frame: rows of packed RGB, 3 bytes a pixel, no padding.
struct MediaPeerFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

class MediaPeer {
 public:
  MediaPeer(MediaProtocol* protocol, MediaPeerOptions options = MediaPeerOptions());
  ~MediaPeer();
  MediaPeer(const MediaPeer&) = delete;
  MediaPeer& operator=(const MediaPeer&) = delete;

  // Video frames decoded since the start (over every rebuild).
  uint64_t Frames() const;
  bool WaitForFrames(uint64_t count, std::chrono::milliseconds timeout) const;
  // Each video stream decoded so far (a camera's, a screen share's; a new
  // one for each m-line a renegotiation brings), in the order they came; a
  // stream that stopped keeps its count.
  std::vector<MediaPeerStream> VideoStreams() const;
  // Audio RTP packets received since the start (over every rebuild).
  uint64_t AudioPackets() const;
  bool WaitForAudioPackets(uint64_t count, std::chrono::milliseconds timeout) const;
  // Sides built: 1 after the first offer, one more per ICE restart.
  int Builds() const;
  // True once the published stream's sources are linked to the current side.
  bool Publishing() const;
  // Messages the client sent on the data channel, in order.
  std::vector<std::string> DataMessages() const;
  bool WaitForDataMessage(const std::string& part, std::chrono::milliseconds timeout) const;
  bool DataChannelOpen() const;
  bool WaitForDataChannelOpen(std::chrono::milliseconds timeout) const;
  // Sends {"content":{"cmd":<cmd>,"seq":<n>},"type":"signal"} with the next
  // n from 1, as a string message or, when binary, as a binary one; returns
  // n, or 0 while the channel is not open.
  int SendSignal(const std::string& cmd, bool binary = false);
  // The last decoded frame as PNG in the screenshots folder; false without
  // a frame or a folder.
  bool WriteLastFrame() const;
  // The last decoded frame; width 0 before the first.
  MediaPeerFrame LastFrame() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
  MediaProtocol* protocol_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_MEDIA_PEER_H
