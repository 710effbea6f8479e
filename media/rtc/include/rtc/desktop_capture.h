// Peer-to-peer desktop capture of the outside RTC library: the library casts
// the screen to a projection box and reports box messages and media
// statistics to a session callback.
//
// Threads: the callback runs on the library's own thread, during and after
// startDesktopCapture, never on the caller's thread inside a call. Once the
// capture object is destroyed the callback is not called again (the
// destructor waits for a running call unless it is called from it).
#ifndef RTC_DESKTOP_CAPTURE_H
#define RTC_DESKTOP_CAPTURE_H

#include <cstdint>
#include <memory>
#include <string>

namespace corvid {

class P2PDsClientSessionCb {
 public:
  // code: the box's or the library's message code; str1: its text.
  virtual void OnP2pMessage(int kind, int code, const std::string& text0, const std::string& str1,
                            const std::string& text2) = 0;
  // json: a JSON text of media statistics.
  virtual void OnP2pMediaStats(int kind, const std::string& json) = 0;
  virtual ~P2PDsClientSessionCb();
};

class P2pDesktopCapture {
 public:
  // callback is not owned and must outlive this object.
  explicit P2pDesktopCapture(P2PDsClientSessionCb* callback);
  virtual ~P2pDesktopCapture();
  P2pDesktopCapture(const P2pDesktopCapture&) = delete;
  P2pDesktopCapture& operator=(const P2pDesktopCapture&) = delete;

  // Starts casting; the outcome comes through the callback.
  int startDesktopCapture(int linkNum, std::string& boxAddress, std::string& screenCode,
                          bool ciscoRoom, std::string& boxAddressAgain, std::string& spareText,
                          bool spareFlag, int64_t startMs, std::string& projectId, void* spare,
                          bool audioEnabled, bool forceMode);
  void stopDesktopCapture();

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvid

#endif  // RTC_DESKTOP_CAPTURE_H
