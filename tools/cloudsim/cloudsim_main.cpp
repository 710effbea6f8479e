// Starts the HTTPS fake with a fresh test CA and prints where it listens:
//   port=<port>
//   ca_file=<path of the CA certificate to trust>
//   platform_port=<port>  with --platform (or --aps): the REST platform fake
//   signalling_port=<port of the conference signalling fake (wss)>
//   aps_port=<port>       with --aps: the access-point fake, whose replies
//                         send the terminal to the platform fake (plat_api),
//                         to this HTTPS fake (sus) and to the signalling fake
//                         (cvs)
//   media_port=<port>     with --media: the media signalling fake (wss, any
//                         path), which answers register frames; with
//                         --real-media also a meeting on it (media_url=,
//                         media_meeting_password=, media_meeting_token=,
//                         random) whose real media peer answers the offers
//                         and tells its decoded frame count on stderr: a
//                         process of its own that a test can stop or kill
//   user=<name> password=<password>  with --aps or --platform: the account
//                         of the demo platform, the password random unless
//                         $CLOUDSIM_ACCOUNT_PASSWORD gives one
//   personal_room_number=<number>  with --aps or --platform: the account's
//                         own meeting room, joined without a password (with
//                         --meeting it is the demo meeting)
//   meeting_domain=... resolve=...  with --meeting: the demo meeting (its
//                         fakes, identities and keys: see meeting_demo.h)
//   room_code=... p2p_script=... projection_service_url=...  with
//                         --projection: the projection demo room on the
//                         platform fake (see projection_demo.h; its code
//                         random unless $CLOUDSIM_PROJECTION_CODE gives a
//                         usable one) and the
//                         projection-service fake; with --real-media a
//                         real media peer (media_peer.h) answers its offers
//                         and tells its decoded frame count on stderr; with
//                         --meeting and --real-media another one answers the
//                         demo meeting's, sends as its first camera member
//                         once subscribed and tells the frames it decodes of
//                         the client's camera; GET /control/cloud-meeting/
//                         media on the HTTPS fake's port answers
//                         "frames=<n>\naudio_packets=<m>\ninvites=<i>\n",
//                         what it received so far (decoded frames, audio
//                         packets, offers to join), and POST .../hold-next-
//                         invite leaves the next join's offer unanswered;
//                         with --meeting POST /control/cloud-meeting/storm
//                         (?seconds=N, 25 unless given) has the demo
//                         meeting's signalling close every link at once for
//                         that long
//   mp_role=... mp_meeting_uuid=... mp_meeting_api_url=...  with
//                         --multi-projector sender|receiver: the projection
//                         meeting of a multi-projector window and its fakes
//                         (see multi_projector_demo.h); its notices come on
//                         request: POST /control/multi-projector/hangup?cause=
//                         200|606|10001, .../member-join, .../member-leave;
//                         GET .../notices tells what the client did
//   ready
// then serves until SIGINT or SIGTERM, or, with --stop-on-eof, until its
// standard input ends (the process holding the other end has gone).
// Every fake shares one account store: a token the access point or the
// platform issued registers with the signalling fake.
#include <openssl/rand.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloudsim/cloudsim.h"
#include "cloudsim/demo_cloud_meeting.h"
#include "cloudsim/platform.h"
#include "cloudsim/media_peer.h"
#include "cloudsim/media_protocol.h"
#include "cloudsim/meeting_control.h"
#include "cloudsim/meeting_demo.h"
#include "cloudsim/multi_projector_demo.h"
#include "cloudsim/projection_demo.h"
#include "cloudsim/projection_service.h"

namespace {

// The demo account's own meeting room.
constexpr const char* kDemoVirtualRoom = "9100001";

// Set by the signal handler and by the standard-input watcher, a thread.
std::atomic<int> g_stop{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler sets it");

void OnSignal(int) { g_stop = 1; }

// 16 characters of [A-Za-z0-9] from the OpenSSL generator.
std::string RandomPassword() {
  static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  unsigned char raw[16];
  if (RAND_bytes(raw, sizeof(raw)) != 1) throw std::runtime_error("no random bytes");
  std::string out;
  for (unsigned char c : raw) out += kChars[c % (sizeof(kChars) - 1)];
  return out;
}

// Reads standard input until it ends, then asks the main loop to stop.
void WatchStdin() {
  char buf[256];
  for (;;) {
    const ssize_t n = read(0, buf, sizeof(buf));
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  g_stop = 1;
}

// The keepalives the client sent.
size_t Keepalives(const cloudsim::MediaProtocol& protocol) {
  size_t n = 0;
  for (const cloudsim::MediaExchange& e : protocol.Requests("info"))
    if (e.info_type == "keepalive") ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  bool platform = false;  // --platform: the platform fake too, on its own port
  bool aps = false;       // --aps: the access-point fake, and the platform fake it points at
  bool media = false;     // --media: the media signalling fake
  bool meeting = false;   // --meeting: the demo meeting's fakes
  bool projection = false;  // --projection: the projection demo room (with the platform fake)
  bool real_media = false;  // --real-media: with --projection, --meeting or --media, a real media peer answers
  bool stop_on_eof = false;
  std::string multi_projector;  // --multi-projector sender|receiver: the projection meeting of that side
  // --video-size <w>x<h>: the size of the pictures the demo meeting's real media peer sends
  int video_width = 320;
  int video_height = 240;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--video-size") == 0) {
      char end = 0;
      if (i + 1 >= argc ||
          std::sscanf(argv[i + 1], "%dx%d%c", &video_width, &video_height, &end) != 2 ||
          video_width < 16 || video_height < 16 || video_width > 3840 || video_height > 2160) {
        std::fprintf(stderr, "cloudsim: --video-size takes <width>x<height>\n");
        return 2;
      }
      ++i;
      continue;
    }
    if (std::strcmp(argv[i], "--multi-projector") == 0) {
      if (i + 1 >= argc || (std::strcmp(argv[i + 1], "sender") != 0 && std::strcmp(argv[i + 1], "receiver") != 0)) {
        std::fprintf(stderr, "cloudsim: --multi-projector takes sender or receiver\n");
        return 2;
      }
      multi_projector = argv[++i];
      continue;
    }
    if (std::strcmp(argv[i], "--platform") == 0) {
      platform = true;
      continue;
    }
    if (std::strcmp(argv[i], "--aps") == 0) {
      aps = true;
      continue;
    }
    if (std::strcmp(argv[i], "--media") == 0) {
      media = true;
      continue;
    }
    if (std::strcmp(argv[i], "--meeting") == 0) {
      meeting = true;
      continue;
    }
    if (std::strcmp(argv[i], "--real-media") == 0) {
      real_media = true;
      continue;
    }
    if (std::strcmp(argv[i], "--projection") == 0) {
      projection = true;
      continue;
    }
    if (std::strcmp(argv[i], "--stop-on-eof") == 0) {
      stop_on_eof = true;
      continue;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("usage: cloudsim [--platform] [--aps] [--media] [--meeting] [--projection] [--real-media]\n"
                  "                [--multi-projector sender|receiver] [--stop-on-eof]\n"
                  "                [--video-size <width>x<height>]\n"
                  "  starts the HTTPS fake on 127.0.0.1 with a fresh test CA,\n"
                  "  prints port=<port>, ca_file=<path> and the other fakes' ports,\n"
                  "  serves until SIGINT/SIGTERM (or the end of standard input)\n"
                  "  --multi-projector: a projection meeting for a multi-projector window of\n"
                  "    that side (mp_* lines); during the run, on the HTTPS fake's port:\n"
                  "      POST /control/multi-projector/hangup?cause=200   removed (606: another\n"
                  "        client, 10001: registration failed)\n"
                  "      POST /control/multi-projector/member-join        a member joins\n"
                  "      POST /control/multi-projector/member-leave       and leaves again\n"
                  "      GET  /control/multi-projector/notices            what the client did\n");
      return 0;
    }
    std::fprintf(stderr, "cloudsim: unknown argument %s\n", argv[i]);
    return 2;
  }
  if (aps || projection) platform = true;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  try {
    cloudsim::TestCa ca;
    auto accounts = std::make_shared<cloudsim::AccountStore>();
    cloudsim::ServerOptions options = cloudsim::ServerOptions::Https(ca);
    options.safety.lifetime = std::chrono::milliseconds(0);  // until signalled
    cloudsim::HttpServer server(options);
    server.Route("GET", "/", cloudsim::Response::Text(200, "cloudsim\n"));
    cloudsim::SignallingOptions signalling_options;
    signalling_options.safety.lifetime = std::chrono::milliseconds(0);
    signalling_options.accounts = accounts;
    cloudsim::SignallingServer signalling(&ca, signalling_options);
    std::printf("port=%u\nca_file=%s\n", static_cast<unsigned>(server.port()),
                ca.ca_file().c_str());
    std::string password;
    if (platform) {
      const char* given = std::getenv("CLOUDSIM_ACCOUNT_PASSWORD");
      password = given != nullptr && *given != '\0' ? given : RandomPassword();
      accounts->Add({"demo", password, "0512000000001", "demo@example.com", "demo", "", kDemoVirtualRoom});
    }
    std::unique_ptr<cloudsim::PlatformFake> platform_fake;
    if (platform) {
      cloudsim::PlatformOptions po;
      po.accounts = accounts;
      po.user = "demo";
      po.password = password;
      po.safety.lifetime = std::chrono::milliseconds(0);
      // Templates, a directory of user domains and shared entries to browse.
      po.conferences = std::make_shared<cloudsim::ConferenceStore>();
      po.conferences->FillDemo();
      platform_fake.reset(new cloudsim::PlatformFake(&ca, po));
      std::printf("platform_port=%u\n", static_cast<unsigned>(platform_fake->port()));
    }
    std::printf("signalling_port=%u\n", static_cast<unsigned>(signalling.port()));
    // cloud_meeting_number=<number> cloud_meeting_password=<password>: a cloud
    // meeting the signalling fake lets join, the password random.
    cloudsim::CloudMeetings cloud_meetings(&signalling);
    std::unique_ptr<cloudsim::ApsServer> aps_server;
    if (aps) {
      cloudsim::ApsOptions o;
      o.accounts = accounts;
      const int api = platform_fake->port();
      o.plat_api = {"127.0.0.1", "", api, api};
      o.sus = {"127.0.0.1", "", server.port(), server.port()};
      o.cvs = {"127.0.0.1", "", signalling.port(), signalling.port()};
      o.server.safety.lifetime = std::chrono::milliseconds(0);
      aps_server = std::make_unique<cloudsim::ApsServer>(ca, o);
      std::printf("aps_port=%u\n", static_cast<unsigned>(aps_server->port()));
    }
    std::unique_ptr<cloudsim::MediaSignallingServer> media_fake;
    if (media) {
      cloudsim::MediaSignallingOptions mo;
      mo.safety.lifetime = std::chrono::milliseconds(0);
      media_fake = std::make_unique<cloudsim::MediaSignallingServer>(&ca, mo);
      std::printf("media_port=%u\n", static_cast<unsigned>(media_fake->port()));
    }
    std::unique_ptr<cloudsim::MediaProtocol> media_fake_protocol;
    std::unique_ptr<cloudsim::MediaPeer> media_fake_peer;
    if (media_fake && real_media) {
      media_fake_protocol = std::make_unique<cloudsim::MediaProtocol>(media_fake.get());
      cloudsim::MediaMeeting m;
      m.password = RandomPassword();
      m.token = RandomPassword();
      media_fake_protocol->SetMeeting(m);
      cloudsim::MediaPeerOptions po;
      if (const char* shots = std::getenv("NIMBO_SCREENSHOT_DIR")) po.screenshots_dir = shots;
      media_fake_peer = std::make_unique<cloudsim::MediaPeer>(media_fake_protocol.get(), po);
      std::printf("media_url=%s\nmedia_meeting_password=%s\nmedia_meeting_token=%s\n",
                  media_fake->Url().c_str(), m.password.c_str(), m.token.c_str());
    }
    std::unique_ptr<cloudsim::MeetingDemo> meeting_demo;
    if (meeting) {
      cloudsim::SafetyOptions mo;
      mo.lifetime = std::chrono::milliseconds(0);
      // Longer than the signalling keepalive's interval.
      mo.idle_timeout = std::chrono::milliseconds(120000);
      meeting_demo = std::make_unique<cloudsim::MeetingDemo>(ca, mo);
      for (const auto& line : meeting_demo->Lines())
        std::printf("%s=%s\n", line.first.c_str(), line.second.c_str());
      cloudsim::AddDemoMeetingStormRoute(server, meeting_demo->signalling());
      cloudsim::AddDemoMemberEventRoutes(server, meeting_demo->signalling());
    }
    std::shared_ptr<cloudsim::MediaPeer> meeting_peer;
    if (meeting_demo && real_media) {
      cloudsim::MediaPeerOptions po;
      po.published_stream = cloudsim::kDemoCameraMembers[0].uuid;
      po.video_width = video_width;
      po.video_height = video_height;
      meeting_peer = std::make_shared<cloudsim::MediaPeer>(&meeting_demo->mediaProtocol(), po);
      // What the peer received so far, for a test that watches the media,
      // and a join that stays on its entering screen: the next offer is
      // left unanswered.
      std::weak_ptr<cloudsim::MediaPeer> watched = meeting_peer;
      cloudsim::MediaProtocol* protocol = &meeting_demo->mediaProtocol();
      server.Route("GET", "/control/cloud-meeting/media",
                   [watched, protocol](const cloudsim::RecordedRequest&) {
                     std::shared_ptr<cloudsim::MediaPeer> peer = watched.lock();
                     if (peer == nullptr) return cloudsim::Response::Text(503, "no media peer\n");
                     // stream<n>_frames=, _width=, _height=: the n-th video stream's, from 1.
                     std::string streams;
                     const std::vector<cloudsim::MediaPeerStream> each = peer->VideoStreams();
                     for (size_t i = 0; i < each.size(); ++i) {
                       const std::string n = "stream" + std::to_string(i + 1);
                       streams += n + "_frames=" + std::to_string(each[i].frames) + "\n" + n +
                                  "_width=" + std::to_string(each[i].width) + "\n" + n +
                                  "_height=" + std::to_string(each[i].height) + "\n";
                     }
                     return cloudsim::Response::Text(
                         200, "frames=" + std::to_string(peer->Frames()) + "\naudio_packets=" +
                                  std::to_string(peer->AudioPackets()) + "\ninvites=" +
                                  std::to_string(protocol->Requests("invite").size()) + "\nmodifies=" +
                                  std::to_string(protocol->Requests("modify").size()) + "\nkeepalives=" +
                                  std::to_string(Keepalives(*protocol)) + "\nvideo_streams=" +
                                  std::to_string(each.size()) + "\n" + streams);
                   });
      cloudsim::AddDemoMeetingMediaRoutes(server, *protocol);
      server.Route("POST", "/control/cloud-meeting/hold-next-invite",
                   [protocol](const cloudsim::RecordedRequest&) {
                     cloudsim::MediaReplyStep hold;
                     hold.kind = cloudsim::MediaReplyStep::kDrop;
                     protocol->ScriptReplies("invite", {hold});
                     return cloudsim::Response::Text(200, "held\n");
                   });
    }
    // The cloud meeting store: with --meeting its meeting is the demo meeting
    // (demo_cloud_meeting.h), pushed to on the control routes.
    const std::vector<cloudsim::CloudMeeting> cloud_store = cloudsim::DemoCloudMeetings(meeting_demo.get());
    for (const cloudsim::CloudMeeting& m : cloud_store) cloud_meetings.Add(m);
    // The demo account's own room, which the main panel's 发起会议 starts.
    if (platform) {
      const cloudsim::CloudMeeting room =
          cloudsim::DemoPersonalRoom(meeting_demo.get(), kDemoVirtualRoom, "demo");
      cloud_meetings.Add(room);
      std::printf("personal_room_number=%s\n", room.number.c_str());
    }
    cloudsim::AddDemoCloudMeetingRoutes(server, cloud_meetings, signalling, cloud_store.front());
    std::printf("cloud_meeting_number=%s\ncloud_meeting_password=%s\n", cloud_store.front().number.c_str(),
                cloud_store.front().password.c_str());
    // With --meeting also the web panes' test pages (page_host.h), and with
    // --multi-projector the more menu's help and feedback pages, printed as
    // page_host_url=https://127.0.0.1:<port>.
    std::unique_ptr<cloudsim::PageHost> page_host;
    if (meeting || !multi_projector.empty()) {
      cloudsim::SafetyOptions po;
      po.lifetime = std::chrono::milliseconds(0);
      page_host = std::make_unique<cloudsim::PageHost>(ca, po);
      std::printf("page_host_url=%s\n", page_host->Url("").c_str());
    }
    std::unique_ptr<cloudsim::ProjectionDemo> projection_demo;
    std::unique_ptr<cloudsim::ProjectionServiceFake> projection_service;
    std::unique_ptr<cloudsim::MediaPeer> media_peer;
    if (projection) {
      cloudsim::SafetyOptions so;
      so.lifetime = std::chrono::milliseconds(0);
      const char* code = std::getenv("CLOUDSIM_PROJECTION_CODE");
      projection_demo = std::make_unique<cloudsim::ProjectionDemo>(&ca, platform_fake.get(), so,
                                                                   code != nullptr ? code : "");
      for (const auto& line : projection_demo->Lines())
        std::printf("%s=%s\n", line.first.c_str(), line.second.c_str());
      if (real_media) {
        cloudsim::MediaPeerOptions po;
        if (const char* shots = std::getenv("NIMBO_SCREENSHOT_DIR")) po.screenshots_dir = shots;
        media_peer = std::make_unique<cloudsim::MediaPeer>(&projection_demo->protocol(), po);
      }
      cloudsim::ProjectionServiceOptions pso;
      pso.track_path = "/logstores/client-log/track";
      projection_service = std::make_unique<cloudsim::ProjectionServiceFake>(ca, pso);
      std::printf("projection_service_url=%s\n", projection_service->BaseUrl().c_str());
    }
    std::unique_ptr<cloudsim::MultiProjectorDemo> multi_projector_demo;
    if (!multi_projector.empty()) {
      cloudsim::SafetyOptions mo;
      mo.lifetime = std::chrono::milliseconds(0);
      // Longer than the room channel's keepalive interval.
      mo.idle_timeout = std::chrono::milliseconds(120000);
      multi_projector_demo = std::make_unique<cloudsim::MultiProjectorDemo>(
          ca, multi_projector == "sender" ? cloudsim::MultiProjectorDemo::Role::kSender
                                          : cloudsim::MultiProjectorDemo::Role::kReceiver,
          mo);
      multi_projector_demo->AddControlRoutes(server);
      for (const auto& line : multi_projector_demo->Lines())
        std::printf("%s=%s\n", line.first.c_str(), line.second.c_str());
    }
    if (platform) std::printf("user=demo\npassword=%s\n", password.c_str());
    std::printf("ready\n");
    std::fflush(stdout);
    if (stop_on_eof) std::thread(&WatchStdin).detach();
    uint64_t frames_told = 0;
    uint64_t meeting_frames_told = 0;
    uint64_t media_frames_told = 0;
    while (g_stop == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (meeting_peer && meeting_peer->Frames() >= meeting_frames_told + 100) {
        meeting_frames_told = meeting_peer->Frames();
        std::fprintf(stderr, "cloudsim: the meeting's media peer decoded %llu frames\n",
                     static_cast<unsigned long long>(meeting_frames_told));
      }
      if (media_fake_peer && media_fake_peer->Frames() >= media_frames_told + 100) {
        media_frames_told = media_fake_peer->Frames();
        std::fprintf(stderr, "cloudsim: the media fake's peer decoded %llu frames\n",
                     static_cast<unsigned long long>(media_frames_told));
      }
      // The real peer's count, told once per hundred frames.
      if (media_peer && media_peer->Frames() >= frames_told + 100) {
        frames_told = media_peer->Frames();
        std::fprintf(stderr, "cloudsim: the media peer decoded %llu frames\n",
                     static_cast<unsigned long long>(frames_told));
      }
    }
    if (media_peer) {
      std::fprintf(stderr, "cloudsim: the media peer decoded %llu frames in all\n",
                   static_cast<unsigned long long>(media_peer->Frames()));
      media_peer->WriteLastFrame();
      media_peer.reset();
    }
    if (meeting_peer) {
      std::fprintf(stderr, "cloudsim: the meeting's media peer decoded %llu frames in all\n",
                   static_cast<unsigned long long>(meeting_peer->Frames()));
      meeting_peer.reset();
    }
    media_fake_peer.reset();
    media_fake_protocol.reset();
    if (meeting_demo) meeting_demo->Stop();
    if (multi_projector_demo) multi_projector_demo->Stop();
    projection_service.reset();
    if (projection_demo) projection_demo->Stop();
    if (media_fake) media_fake->Stop();
    if (aps_server) aps_server->Stop();
    if (platform_fake) platform_fake->Stop();
    signalling.Stop();
    server.Stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cloudsim: %s\n", e.what());
    return 1;
  }
  return 0;
}
