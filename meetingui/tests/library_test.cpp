// The meeting library as the program links it: libQenMeetingUISDK.so. Its
// plain functions answer, and they run on the program's own platform (one
// log, one set of queues), not on a copy inside the .so.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "foundation/queue.h"
#include "foundationtest/log_capture.h"
#include "foundationtest/run_loop.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmutility.h"

namespace {

TEST(QenMeetingUISDK, LogLinesReachTheProgramsLog) {
  foundationtest::LogCapture log;
  EXPECT_STREQ("c.mm", QMSDKLoggingFileName("a/b/c.mm"));
  QMSDKLogging(8, "Library", "through the shared library");
  EXPECT_TRUE(nimbotest::Eventually(
      [&] { return log.count("error: E/Library: through the shared library") == 1; }));
}

TEST(QenMeetingUISDK, QueuesAreThePlatformsQueues) {
  nimbotest::Recorder<std::string> labels;
  auto record = [&] {
    foundation::Queue* q = foundation::Queue::current();
    labels.Add(q != nullptr ? q->label() : "none");
  };
  ASYNC_RUN_ON_IO_QUEUE(record);
  ASSERT_TRUE(labels.WaitCount(1));
  QMPerformBlockOnConcurrentQueue(record);
  ASSERT_TRUE(labels.WaitCount(2));
  QMPerformBlockOnSerialQueue(record);
  ASSERT_TRUE(labels.WaitCount(3));
  EXPECT_EQ((std::vector<std::string>{"com.quenta.qenmeeting.io.queue",
                                      "com.vornik.conf.concurrent", "com.vornik.conf.serial"}),
            labels.Snapshot());
}

TEST(QenMeetingUISDK, MainThreadHopRunsInlineOnTheMainThread) {
  foundationtest::TestRunLoop loop;
  bool ran = false;
  QMPerformBlockOnMainThread([&] { ran = true; });
  EXPECT_TRUE(ran);
}

}  // namespace
