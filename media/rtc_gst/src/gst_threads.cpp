#include "gst_threads.h"

#include <pthread.h>

#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace corvid {
namespace gst {
namespace {

// What push hands GStreamer as the task's id: the thread running it.
struct Run {
  std::thread thread;
};

// GStreamer hands the id to the joining thread under futexes the race
// checker cannot see; this lock shows it the hand-over.
std::mutex& TaskHandoverMutex() {
  static auto* mu = new std::mutex();
  return *mu;
}

std::thread Take(Run* run) {
  std::lock_guard<std::mutex> lock(TaskHandoverMutex());
  std::thread thread = std::move(run->thread);
  delete run;
  return thread;
}

void Prepare(GstTaskPool*, GError**) {}
void Cleanup(GstTaskPool*) {}

gpointer Push(GstTaskPool*, GstTaskPoolFunction func, gpointer data, GError** error) {
  auto* run = new Run();
  try {
    std::lock_guard<std::mutex> lock(TaskHandoverMutex());
    run->thread = std::thread([func, data] {
      // Until the task names it after its pad.
      pthread_setname_np(pthread_self(), "rtcgst-task");
      func(data);
    });
  } catch (const std::system_error& e) {
    delete run;
    g_set_error(error, GST_CORE_ERROR, GST_CORE_ERROR_FAILED, "no thread for a task: %s", e.what());
    return nullptr;
  }
  return run;
}

// The task's function has returned (gst_task_join waited for that); its
// thread ends here. A join from that very thread cannot wait for itself.
void Join(GstTaskPool*, gpointer id) {
  auto* run = static_cast<Run*>(id);
  if (run == nullptr) return;
  std::thread thread = Take(run);
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();
  } else if (thread.joinable()) {
    thread.join();
  }
}

// A task that is never joined: its thread ends by itself.
void DisposeHandle(GstTaskPool*, gpointer id) {
  auto* run = static_cast<Run*>(id);
  if (run == nullptr) return;
  std::thread thread = Take(run);
  if (thread.joinable()) thread.detach();
}

void ClassInit(gpointer klass, gpointer) {
  auto* pool = static_cast<GstTaskPoolClass*>(klass);
  // Not the parent's: it would make a GLib thread pool nothing uses.
  pool->prepare = Prepare;
  pool->cleanup = Cleanup;
  pool->push = Push;
  pool->join = Join;
  pool->dispose_handle = DisposeHandle;
}

GType OwnThreadsPoolType() {
  static const GType type = g_type_register_static_simple(
      GST_TYPE_TASK_POOL, "RtcGstOwnThreadsPool", sizeof(GstTaskPoolClass), ClassInit,
      sizeof(GstTaskPool), nullptr, static_cast<GTypeFlags>(0));
  return type;
}

}  // namespace

GstTaskPool* OwnThreadsPool() {
  static GstTaskPool* const pool = [] {
    auto* p = static_cast<GstTaskPool*>(g_object_new(OwnThreadsPoolType(), nullptr));
    gst_object_ref_sink(p);
    // Tasks hold it to their end; the process keeps it to its own.
    GST_OBJECT_FLAG_SET(p, GST_OBJECT_FLAG_MAY_BE_LEAKED);
    return p;
  }();
  return pool;
}

void UseOwnThreads(GstMessage* message) {
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_STREAM_STATUS) return;
  GstStreamStatusType status = GST_STREAM_STATUS_TYPE_CREATE;
  GstElement* owner = nullptr;
  gst_message_parse_stream_status(message, &status, &owner);
  if (status != GST_STREAM_STATUS_TYPE_CREATE) return;
  const GValue* object = gst_message_get_stream_status_object(message);
  if (object == nullptr || !G_VALUE_HOLDS(object, GST_TYPE_TASK)) return;
  GstTask* task = GST_TASK(g_value_get_object(object));
  if (task != nullptr) gst_task_set_pool(task, OwnThreadsPool());
}

}  // namespace gst
}  // namespace corvid
