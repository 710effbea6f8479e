// Loopback HTTPS host of our own test pages, standing in for the content host
// the meeting's web panes load from. Each page is a file of pages/ served at
// the path its row in kPageRows (src/page_host_pages.cpp) gives; adding a page
// is one file there and one row.
//
// The pages use the page side of the web view's script bridge
// (window.nimboBridge): they record every "msgInvoke" call they receive in
// window.nimboReceived (and on screen), and the chat page sends what is typed
// into its box under "sendMessage".
//
//   cloudsim::TestCa ca;
//   cloudsim::PageHost host(ca);                 // 127.0.0.1, a free port
//   host.Url("/it-service/kestrel-chatroom/0.0.1/index.html");
//
// Thread safety: as HttpServer's. Construction throws std::runtime_error when
// it cannot bind or set up TLS.
#ifndef CLOUDSIM_PAGE_HOST_H
#define CLOUDSIM_PAGE_HOST_H

#include <cstddef>
#include <string>

#include "cloudsim/common.h"
#include "cloudsim/http_server.h"
#include "cloudsim/test_ca.h"

namespace cloudsim {

struct PageRow {
  const char* path;  // where it is served
  const char* file;  // its file in pages/
};
extern const PageRow kPageRows[];
extern const size_t kPageRowCount;

// The embedded text of a file of pages/, or nullptr.
const std::string* PageFile(const std::string& file);

class PageHost {
 public:
  static constexpr const char* kSubtitlePath = "/it-service/qenmeeting-subtitle/0.0.5/index.html";
  static constexpr const char* kChatRoomPath = "/it-service/kestrel-chatroom/0.0.1/index.html";
  // The after-meeting rating page; it answers through window.native.ocMethod.
  static constexpr const char* kRatePath = "/it-service/qenmeeting-evaluate/index.html";
  // The more menus' help guide and feedback survey (English and Chinese).
  static constexpr const char* kHelpGuidePath = "/help/index.html";
  static constexpr const char* kFeedbackEnglishPath = "/feedback/en.html";
  static constexpr const char* kFeedbackPath = "/feedback/zh.html";

  explicit PageHost(TestCa& ca, SafetyOptions safety = SafetyOptions());
  ~PageHost();
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  void Stop();
  // "https://127.0.0.1:<port><path>".
  std::string Url(const std::string& path) const;
  uint16_t port() const;
  HttpServer& server() { return server_; }

 private:
  HttpServer server_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_PAGE_HOST_H
