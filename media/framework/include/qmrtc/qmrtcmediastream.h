// qmrtc::QMRTCMediaStream, of the meeting library's media framework layer
// (media/framework); the meeting library sees only this one. Its media is a
// core the media engine makes (qmrtc/qmrtcmediaengine.h): the program's
// engine wraps the media connection layer's stream of the same name.
//
// A local camera-and-microphone or screen stream made from a media
// dictionary, or a remote stream that the connection announced. The
// connection becomes the media's owner once the stream is published; the
// stream forgets its media when the connection lets it go, and every call
// on it then does nothing.
//
// Thread safety: every member may be called from any thread; calls on one
// stream are serialised. The delegate (held weakly) hears
// rtcStream:didChangeStreamState:info: on the thread of initStream.
#ifndef QMRTC_QMRTCMEDIASTREAM_H
#define QMRTC_QMRTCMEDIASTREAM_H

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qmrtc {

class QMRTCMediaEngine;
class QMRTCMediaStream;
class QMRTCMediaStreamCore;
class QMRTCMediaVideoRenderView;
class QMRTCMediaConnection;

class QMRTCMediaStreamDelegate {
 public:
  virtual ~QMRTCMediaStreamDelegate() = default;
  // state 0: the stream is ready (also when it could not make its media);
  // 1: it could not be made; 2: its camera did not open; 3
  // (kQMRTCStreamEffectsRefused): the camera's effects were refused, on the
  // thread that asked for them, {"message": kQMRTCEffectsUnavailable or
  // kQMRTCEffectsBadPicture}. info: the inner stream's message ({"message":
  // text}), or null.
  virtual void rtcStream(QMRTCMediaStream& stream, int state, const nlohmann::json& info) = 0;
};

// Background blur modes of setBackgroundBlur.
enum : int { kRTCVideoBlurModeNone = 0, kRTCVideoBlurModeBlur = 1, kRTCVideoBlurModePicture = 2 };

// The stream state of refused effects and its two messages: the effects'
// library or model cannot be loaded (no effect nor beautifier applies), or
// the background picture does not decode, is too large or is no picture (the
// background before stays).
enum : int { kQMRTCStreamEffectsRefused = 3 };
constexpr const char kQMRTCEffectsUnavailable[] = "effects unavailable";
constexpr const char kQMRTCEffectsBadPicture[] = "background picture refused";

class QMRTCMediaStream : public std::enable_shared_from_this<QMRTCMediaStream> {
 public:
  // Keys read from the media dictionary: "audio", "video", "screen" (bools,
  // false when absent), "cameraId", "micId", "speakerId" (texts), "vWidth",
  // "vHeight" (numbers), "QMRTCMedia-Video-Beauty" and
  // "QMRTCMedia-Video-BackgroundBlur" (bools), "display", "id". A key of
  // another type reads as absent (logged). Nothing is made until initStream.
  static std::shared_ptr<QMRTCMediaStream> initWithMediaDictionary(
      const nlohmann::json& media, std::weak_ptr<QMRTCMediaStreamDelegate> delegate);
  ~QMRTCMediaStream();
  QMRTCMediaStream(const QMRTCMediaStream&) = delete;
  QMRTCMediaStream& operator=(const QMRTCMediaStream&) = delete;

  // Makes the local media; the state reaches the delegate before this
  // returns. A second call, or one on a remote stream, does nothing.
  void initStream();

  std::string getID() const;
  std::string display() const;
  bool hasScreen() const;
  // A stream without media on purpose (neither audio, video nor screen).
  bool isFakeStream() const;
  // The inner stream has media now (local media made, or a remote track).
  bool hasRTCMedia() const;
  bool isLocal() const;
  std::string audioTrackId() const;
  std::string videoTrackId() const;

  // Kept and applied to the camera's frames (kept for the camera to come
  // while there is none); false when the mode is not one of the three or the
  // library refused them (the choice before stays, and the delegate hears
  // kQMRTCStreamEffectsRefused).
  bool setBackgroundBlur(bool enabled, int RTCVideoBlurMode,
                         const std::optional<std::string>& backgroundPath);
  bool setBeautyFlag(bool enabled);
  bool beautyFlag() const;
  struct BackgroundBlur {
    bool enabled = false;
    int mode = kRTCVideoBlurModeNone;
    std::optional<std::string> path;
  };
  BackgroundBlur backgroundBlur() const;

  // Mute the stream's own tracks; they return the new audio or video flag.
  bool muteAudio(bool muted);
  bool muteVideo(bool muted);
  // The far side's watching of a local camera (see QMRTCMediaConnection::
  // videoStreamAction); the person's muteVideo holds over it.
  void setVideoWatched(bool watched);
  // Audio and video muted or not together.
  void isEnable(bool enabled);

  // The view draws the stream's frames until stopPlayWithView, stopPlay or
  // close. A view plays one stream at a time. preVideoWithView is the local
  // preview: the same for this framework.
  void playWithView(QMRTCMediaVideoRenderView* view);
  void preVideoWithView(QMRTCMediaVideoRenderView* view);
  void stopPlayWithView(QMRTCMediaVideoRenderView* view);
  void stopPlay();
  // A view of this stream was shown or hidden (on the main thread).
  void viewShownOrHidden();
  // Stops every view, releases a local stream's media when the connection
  // does not hold it, and forgets the inner stream.
  void close();

  // For engines: a remote stream around a core of the engine's, and the
  // core of a stream (null when it was made without an engine).
  static std::shared_ptr<QMRTCMediaStream> withCore(std::unique_ptr<QMRTCMediaStreamCore> core);
  QMRTCMediaStreamCore* core() const;

 private:
  struct Inner;
  QMRTCMediaStream();
  std::unique_ptr<Inner> in_;
};

}  // namespace qmrtc

#endif  // QMRTC_QMRTCMEDIASTREAM_H
