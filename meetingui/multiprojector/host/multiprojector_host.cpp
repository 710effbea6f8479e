// The multi-projector demo host: the least a host program does to open the
// library's multi-projector window. It includes the library's public
// headers, links the .so (and the platform the library leaves to its
// program), makes the window controller from its arguments, shows the
// window, posts "StopShareFromJS" on SIGINT (Ctrl-C) or SIGTERM, and quits
// when the library posts "QMHostUtilsCloseAppNotify". A second signal quits
// at once.
//
//   usage: QenMeetingUISDK_multiprojector_host <meeting uuid> <sender|receiver>
//          <audio: 1 or 0> [<projection id>]
//
// The meeting service's addresses and keys come from the environment and
// the user's stored values, as the library reads them; like any host, the
// program gives the process's TLS clients (the media connection's among
// them) the CA file NIMBO_CA_FILE names, when it names one. With
// NIMBO_SCREENSHOT_DIR set, the window is saved there as
// "multi-projector demo <mode>.png" before the stop is posted.
#include <QenMeetingUISDK/QMMultiProjectorWindowController.h>
#include <QenMeetingUISDK/QenMeetingUISDK.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QPixmap>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "http_stack/lohttp.h"
#include "uikit/application.h"

namespace {

constexpr const char* kProgram = "multiprojector host";

// The write end of the pipe the signal handler tells the main thread by.
int g_signalPipe = -1;

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up.
  if (write(g_signalPipe, &byte, 1) < 0) {
  }
  errno = saved;
}

void say(const std::string& line) {
  std::printf("%s: %s\n", kProgram, line.c_str());
  std::fflush(stdout);
}

bool flag(const char* text) {
  const std::string t(text);
  return t == "1" || t == "yes" || t == "true";
}

void saveScreenshot(QWidget* window, const std::string& mode) {
  const char* dir = std::getenv("NIMBO_SCREENSHOT_DIR");
  if (dir == nullptr || *dir == '\0' || window == nullptr) return;
  const std::string path = std::string(dir) + "/multi-projector demo " + mode + ".png";
  if (window->grab().save(QString::fromStdString(path), "PNG")) {
    say("screenshot " + path);
  } else {
    say("no screenshot at " + path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr,
                 "usage: %s <meeting uuid> <sender|receiver> <audio: 1 or 0> [<projection id>]\n",
                 argv[0]);
    return 2;
  }
  const std::string uuid = argv[1];
  const std::string mode = argv[2];
  const bool withAudio = flag(argv[3]);
  const std::string projectId = argc == 5 ? argv[4] : "";

  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("pipe2");
    return 1;
  }
  g_signalPipe = fds[1];
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  if (const char* ca = std::getenv("NIMBO_CA_FILE"); ca != nullptr && ca[0] == '/') loHttpSetCaFile(ca);
  uikit::Application app(argc, argv);
  // The program's interface language, which its meeting windows speak too.
  QMMultiProjectorWindowController::setLanguage("zh-Hans");
  auto controller = std::make_unique<QMMultiProjectorWindowController>(
      std::string("QMMultiProjectorWindowController"), uuid, mode, withAudio, projectId);
  const int owner = 0;
  QMUISDKNotificationCenter::addObserver(&owner, "QMHostUtilsCloseAppNotify", [] {
    say("the projection ended, quitting");
    if (uikit::Application* a = uikit::Application::shared()) a->terminate();
  });
  int signalsSeen = 0;
  QSocketNotifier notifier(fds[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    char buf[16];
    while (read(fds[0], buf, sizeof(buf)) > 0) {
    }
    if (++signalsSeen > 1) {
      say("second signal, quitting");
      if (uikit::Application* a = uikit::Application::shared()) a->terminate();
      return;
    }
    saveScreenshot(controller->window(), mode);
    say("posting StopShareFromJS");
    QMUISDKNotificationCenter::post("StopShareFromJS");
  });
  controller->showWindow();
  say("window shown, " + mode + (withAudio ? " with audio" : ""));
  const int status = app.run();
  QMUISDKNotificationCenter::removeObserver(&owner);
  controller.reset();
  close(fds[0]);
  close(fds[1]);
  return status;
}
