/*
 * Runs a shared processor in place over I420 pictures leaving an element, from a buffer probe on
 * its src pad. ApplyEffectsAfter gives the probe a heap-held shared_ptr, OnPicture copies it out
 * for each buffer, and FreeHeld deletes it when the probe goes. One process-wide mutex orders
 * these steps and is not held while pixels change.
 */
#include "gst_effects.h"

#include <gst/video/video.h>

#include <mutex>
#include <utility>

namespace corvid {
namespace gst {
namespace {

using Held = std::shared_ptr<effects::Processor>;

// GLib hands the probe's data to the streaming thread under futexes the race
// checker cannot see; this lock shows it the hand-over.
std::mutex& HandoverMutex() {
  // Never freed, so a streaming thread still running at process exit finds a live mutex.
  static auto* mu = new std::mutex();
  return *mu;
}

void FreeHeld(gpointer data) {
  std::lock_guard<std::mutex> lock(HandoverMutex());
  delete static_cast<Held*>(data);
}

GstPadProbeReturn OnPicture(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  Held processor;
  {
    std::lock_guard<std::mutex> lock(HandoverMutex());
    processor = *static_cast<Held*>(data);
  }
  // Checked first, so an inactive processor costs no caps lookup, buffer copy or mapping.
  if (!processor || !processor->Active()) return GST_PAD_PROBE_OK;
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (caps == nullptr) return GST_PAD_PROBE_OK;
  GstVideoInfo vi;
  const bool known = gst_video_info_from_caps(&vi, caps);
  gst_caps_unref(caps);
  if (!known || GST_VIDEO_INFO_FORMAT(&vi) != GST_VIDEO_FORMAT_I420) return GST_PAD_PROBE_OK;
  // Consumes the probe's reference and returns a copy if the buffer is shared, so the result must
  // go back into info before any return.
  GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &vi, buffer, GST_MAP_READWRITE)) return GST_PAD_PROBE_OK;
  auto plane = [&](guint p) { return static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p)); };
  auto stride = [&](guint p) { return GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p); };
  processor->Apply(plane(0), stride(0), plane(1), stride(1), plane(2), stride(2),
                   GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame));
  gst_video_frame_unmap(&frame);
  // Comes after the last pixel write; OnSample takes the same lock before it maps the picture.
  PictureHandover();
  return GST_PAD_PROBE_OK;
}

}  // namespace

void PictureHandover() { std::lock_guard<std::mutex> lock(HandoverMutex()); }

void ApplyEffectsAfter(GstElement* element, std::shared_ptr<effects::Processor> processor) {
  GstPad* pad = gst_element_get_static_pad(element, "src");
  if (pad == nullptr) return;
  Held* held;
  {
    std::lock_guard<std::mutex> lock(HandoverMutex());
    held = new Held(std::move(processor));
  }
  gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &OnPicture, held, &FreeHeld);
  gst_object_unref(pad);
}

}  // namespace gst
}  // namespace corvid
