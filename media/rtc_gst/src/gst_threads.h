// Inside the webrtcbin backend: streaming threads that end with their task.
//
// GStreamer runs a pad's task on a thread of GLib's shared pool. When the
// task stops, that thread waits half a second for other work, and up to two
// such threads wait fifteen seconds more, all the while under the name of the
// task they ran ("microphone:src"): a pipeline that is long down still seems
// to capture. The backend's pipelines run their tasks on threads of their
// own instead, each ended and joined when its task is joined, so once a
// pipeline is down none of its streaming threads is left.
#ifndef RTCGST_SRC_GST_THREADS_H
#define RTCGST_SRC_GST_THREADS_H

#include <gst/gst.h>

// The backend's own names stay inside the library.
#pragma GCC visibility push(hidden)
namespace corvid {
namespace gst {

// The task pool whose every task runs on a thread of its own, made for it
// and joined by gst_task_join. One for the process, never freed; any
// thread may use it.
GstTaskPool* OwnThreadsPool();

// For a pipeline bus's sync handler: a stream-status message telling of a
// task just made gives that task OwnThreadsPool. GStreamer posts it from the
// thread that makes the task, before the task starts; other messages are
// left alone.
void UseOwnThreads(GstMessage* message);

}  // namespace gst
}  // namespace corvid
#pragma GCC visibility pop

#endif  // RTCGST_SRC_GST_THREADS_H
