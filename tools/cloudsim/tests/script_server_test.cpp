#include "cloudsim/script_server.h"

#include <atomic>

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

using namespace cloudsim;
using namespace cloudsim_test;

TEST(ScriptServerTest, PlaysTheScriptOfEachConnection) {
  std::atomic<uint64_t> now{0};
  ScriptServerOptions options;
  options.safety.clock_ms = [&now] { return now.load(); };
  auto gate = std::make_shared<Gate>();
  ScriptServer server(
      {
          {ScriptStep::ReadUntil("\r\n\r\n"), ScriptStep::Send("HTTP/1.1 200 OK\r\nContent-Len"),
           ScriptStep::Pause(1000), ScriptStep::Send("gth: 2\r\n\r\nok", 1), ScriptStep::Close()},
          {ScriptStep::ReadBytes(3), ScriptStep::WaitGate(gate), ScriptStep::Send("second"),
           ScriptStep::Reset()},
      },
      options);

  RawClient first(server.port());
  first.Send("GET / HTTP/1.1\r\n\r\nextra");
  EXPECT_EQ(first.ReadUntil("Len"), "HTTP/1.1 200 OK\r\nContent-Len");
  EXPECT_EQ(first.ReadSome(100ms), "");  // the pause holds the rest
  now += 1000;
  EXPECT_EQ(first.ReadToClose(), "gth: 2\r\n\r\nok");
  EXPECT_TRUE(first.closed());
  first.Close();

  RawClient second(server.port());
  second.Send("abcdef");
  EXPECT_EQ(second.ReadSome(100ms), "");
  gate->Open();
  EXPECT_EQ(second.ReadN(6), "second");
  second.ReadToClose();
  EXPECT_EQ(second.last_errno(), ECONNRESET);

  RawClient third(server.port());  // the last script repeats
  third.Send("xyz");
  EXPECT_EQ(third.ReadN(6), "second");
  ASSERT_TRUE(server.WaitForFinished(3, 2s));
  auto recs = server.Records();
  EXPECT_EQ(recs[0].received, "GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(recs[0].steps_done, 5u);
  EXPECT_EQ(recs[1].received, "abc");
  EXPECT_EQ(recs[1].steps_done, 4u);
}

TEST(ScriptServerTest, RecordsWhyAStepFailed) {
  ScriptServer server({{ScriptStep::ReadUntil("END"), ScriptStep::Send("never")}});
  {
    RawClient c(server.port());
    c.Send("partial");
  }
  ASSERT_TRUE(server.WaitForFinished(1, 2s));
  auto rec = server.Records()[0];
  EXPECT_EQ(rec.received, "partial");
  EXPECT_EQ(rec.steps_done, 0u);
  EXPECT_EQ(rec.error, "peer closed");

  server.SetScripts({});
  RawClient none(server.port());
  none.ReadToClose();
  EXPECT_TRUE(none.closed());
}

}  // namespace
