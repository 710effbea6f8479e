// The camera's effects in a track's bin: every picture that leaves an
// element (I420) goes through the track's processor, before the tee that
// feeds the encoder and the track's own sinks, so the far side and the
// preview see the same picture.
#ifndef RTCGST_SRC_GST_EFFECTS_H
#define RTCGST_SRC_GST_EFFECTS_H

#include <gst/gst.h>

#include <memory>

#include "rtc/backend/video_effects.h"

// The backend's own names stay inside the library.
#pragma GCC visibility push(hidden)
namespace corvid {
namespace gst {

// The probe keeps the processor until the pad goes.
void ApplyEffectsAfter(GstElement* element, std::shared_ptr<effects::Processor> processor);

// GStreamer's queues hand a picture from the probe that wrote it to the sink
// that reads it under futexes the race checker cannot see. The probe calls
// this after writing and a sink before reading, which shows it the order.
void PictureHandover();

}  // namespace gst
}  // namespace corvid
#pragma GCC visibility pop

#endif  // RTCGST_SRC_GST_EFFECTS_H
