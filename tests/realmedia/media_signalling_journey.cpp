// A meeting on real media whose media server misbehaves: it repeats every
// response it gave (the session's "create", the offer's answer, an info's
// and a keepalive's), once and a hundred times, and then sends offers no
// engine can take, one by one and twelve at once. The program makes one
// media session per meeting and takes none of those offers: the far side
// receives no further offer and goes on decoding the program's camera, the
// program's threads and memory stay as they were, and it stays in the
// meeting, drawing the far side's frames. Two meetings in one run.
#include <dirent.h>

#include "realmedia_fixture.h"

namespace {

using namespace realmedia;

// Threads and resident memory a meeting's own work may add meanwhile; one
// more media session costs some 20 threads and 60 MB.
constexpr long kThreadSlack = 4;
constexpr long kMemorySlackKb = 48 * 1024;

// The offers no engine can take, saved beside the backend's offer fuzz target.
size_t Refused(const std::string& dir) {
  size_t n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) n += std::string(e->d_name).rfind("refused_", 0) == 0 ? 1 : 0;
    closedir(d);
  }
  return n;
}

long ResidentKb(pid_t pid) {
  const std::string status = nimbotest::ReadFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("VmRSS:");
  return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

class MediaServerMisbehaves : public RealMediaMeetingJourney {
 protected:
  int64_t Offers() {
    const std::string answer = Control(banner_, "GET", "/control/cloud-meeting/media");
    return CountIn(answer, "invites") + CountIn(answer, "modifies");
  }

  // The far side decodes more of the program's camera, and the program
  // draws more of the far side's.
  void MediaGoesOn(const std::string& after) {
    const Received before = Peer();
    EXPECT_TRUE(PeerUntil([&](const Received& r) { return r.frames >= before.frames + 30; }))
        << "the peer decodes no frames of the program's camera after " << after;
    const std::string first = Step("frames");
    EXPECT_TRUE(nimbotest::Eventually(
        [&] { return Number(Step("frames"), "main view") > Number(first, "main view") + 10; }, kStepMs))
        << "the main view draws none of the peer's frames after " << after;
    ASSERT_TRUE(program_.Running()) << program_.output.All();
  }

  std::string Post(const std::string& path) {
    const std::string answer = Control(banner_, "POST", path);
    EXPECT_EQ(answer.rfind("200 ", 0), 0u) << path << ": " << answer;
    return answer;
  }
};

TEST_F(MediaServerMisbehaves, RepeatedResponsesAndOffersItCannotTakeChangeNothingAtTheFarSide) {
  Start();
  const std::string offers_dir = REALMEDIA_REMOTE_OFFERS;
  for (int meeting = 0; meeting < 2; ++meeting) {
    SCOPED_TRACE(meeting);
    ASSERT_NO_FATAL_FAILURE(JoinWithFramesBothWays());
    // A keepalive's answer is among those repeated.
    const int64_t keepalives = CountIn(Control(banner_, "GET", "/control/cloud-meeting/media"), "keepalives");
    ASSERT_TRUE(nimbotest::Eventually(
        [&] { return CountIn(Control(banner_, "GET", "/control/cloud-meeting/media"), "keepalives") > keepalives; },
        kStepMs));
    const int64_t offers = Offers();
    const long threads = ThreadCount(program_.pid());
    const long memory = ResidentKb(program_.pid());
    for (int times : {1, 100}) {
      SCOPED_TRACE(times);
      const std::string repeated = Post("/control/cloud-meeting/media/repeat?times=" + std::to_string(times));
      for (const char* kind : {"create", "invite", "info", "info/keepalive"})
        EXPECT_NE(repeated.find(kind), std::string::npos) << repeated;
      ASSERT_NO_FATAL_FAILURE(MediaGoesOn("repeated responses"));
      EXPECT_EQ(Offers(), offers);
    }
    for (size_t i = 0; i < Refused(offers_dir); ++i)
      Post("/control/cloud-meeting/media/offers?dir=" + offers_dir + "&from=" + std::to_string(i) + "&count=1");
    ASSERT_NO_FATAL_FAILURE(MediaGoesOn("offers one by one"));
    Post("/control/cloud-meeting/media/offers?dir=" + offers_dir + "&from=0&count=12");
    ASSERT_NO_FATAL_FAILURE(MediaGoesOn("twelve offers at once"));
    EXPECT_EQ(Offers(), offers);
    EXPECT_LE(ThreadCount(program_.pid()), threads + kThreadSlack);
    EXPECT_LE(ResidentKb(program_.pid()), memory + kMemorySlackKb);
    const std::string left = Step("leave");
    EXPECT_NE(left.find("main panel is back"), std::string::npos) << left;
  }
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

}  // namespace
