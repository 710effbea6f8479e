// The backend's streaming threads: a pipeline whose bus hands its new tasks
// to the backend's pool runs them on threads that are gone once the pipeline
// is down, not left idle in GLib's pool under the name of the source they
// ran; and a task of that pool can run again after its join.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>

#include "gst_media.h"
#include "gst_threads.h"
#include "nimbotest/eventually.h"

namespace {

using namespace corvid;

// Set when the thread it belongs to ends: thread-local objects are
// destroyed on the way out of the thread, never while it idles in a pool.
struct ExitWatch {
  std::atomic<int>* ended = nullptr;
  ~ExitWatch() {
    if (ended != nullptr) ended->fetch_add(1);
  }
};
thread_local ExitWatch tExitWatch;

struct Streaming {
  std::atomic<int> buffers{0};
  std::atomic<int> ended{0};
};

GstPadProbeReturn WatchStreamingThread(GstPad*, GstPadProbeInfo*, gpointer data) {
  auto* s = static_cast<Streaming*>(data);
  tExitWatch.ended = &s->ended;
  s->buffers.fetch_add(1);
  return GST_PAD_PROBE_OK;
}

GstBusSyncReply HandTasksOver(GstBus*, GstMessage* message, gpointer) {
  gst::UseOwnThreads(message);
  gst_message_unref(message);
  return GST_BUS_DROP;
}

TEST(GstStreamingThreads, APipelinesStreamingThreadIsGoneOnceThePipelineIsDown) {
  gst::EnsureGstInit();
  GstElement* pipeline = gst_parse_launch(
      "audiotestsrc is-live=true name=microphone ! queue ! fakesink sync=true", nullptr);
  ASSERT_NE(pipeline, nullptr);
  GstBus* bus = gst_element_get_bus(pipeline);
  gst_bus_set_sync_handler(bus, HandTasksOver, nullptr, nullptr);
  gst_object_unref(bus);
  GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "microphone");
  GstPad* out = gst_element_get_static_pad(source, "src");
  Streaming s;
  gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, WatchStreamingThread, &s, nullptr);

  ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
  EXPECT_TRUE(nimbotest::Eventually([&] { return s.buffers.load() >= 3; }, 30000));
  GstTask* task = GST_PAD_TASK(out);
  ASSERT_NE(task, nullptr);
  GstTaskPool* pool = gst_task_get_pool(task);
  EXPECT_EQ(pool, gst::OwnThreadsPool());
  gst_object_unref(pool);

  gst_element_set_state(pipeline, GST_STATE_NULL);
  // The source's thread ended with its task; the queue's did too, though
  // nothing here watched it.
  EXPECT_EQ(s.ended.load(), 1);

  gst_object_unref(out);
  gst_object_unref(source);
  gst_object_unref(pipeline);
}

struct Runs {
  GstTask* task = nullptr;
  std::atomic<int> calls{0};
  std::atomic<int> ended{0};
};

// Called over and over on the task's thread; pauses the task at once, so
// the thread waits rather than spins.
void PauseAtOnce(gpointer data) {
  auto* r = static_cast<Runs*>(data);
  tExitWatch.ended = &r->ended;
  r->calls.fetch_add(1);
  gst_task_pause(r->task);
}

TEST(GstStreamingThreads, ATaskJoinedEndsItsThreadAndStartsOnANewOne) {
  gst::EnsureGstInit();
  Runs r;
  GRecMutex lock;
  g_rec_mutex_init(&lock);
  r.task = gst_task_new(PauseAtOnce, &r, nullptr);
  gst_task_set_lock(r.task, &lock);
  gst_task_set_pool(r.task, gst::OwnThreadsPool());

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(gst_task_start(r.task));
    EXPECT_TRUE(nimbotest::Eventually([&] { return r.calls.load() >= round; }, 30000));
    ASSERT_TRUE(gst_task_join(r.task));
    EXPECT_EQ(r.ended.load(), round);
  }

  gst_object_unref(r.task);
  g_rec_mutex_clear(&lock);
}

}  // namespace
