// The render view on the kit's offscreen application.
#include <gtest/gtest.h>

#include "qmrtc/qmrtcmediavideorenderview.h"

namespace {

TEST(RenderView, RefusesAnUnknownLayoutPolicy) {
  qmrtc::QMRTCMediaVideoRenderView view;
  EXPECT_FALSE(view.setLayoutPolicy(3));
  EXPECT_TRUE(view.setLayoutPolicy(qmrtc::kQMRTCVideoLayoutAspectFill));
  EXPECT_EQ(view.layoutPolicy(), qmrtc::kQMRTCVideoLayoutAspectFill);
}

}  // namespace
