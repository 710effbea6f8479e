// The whole kit.
#ifndef UIKIT_UIKIT_H
#define UIKIT_UIKIT_H

#include "uikit/alert.h"
#include "uikit/application.h"
#include "uikit/clipboard.h"
#include "uikit/constraints.h"
#include "uikit/controls.h"
#include "uikit/geometry.h"
#include "uikit/image_view.h"
#include "uikit/key_monitor.h"
#include "uikit/layer.h"
#include "uikit/main_thread.h"
#include "uikit/page_view.h"
#include "uikit/popover.h"
#include "uikit/shared.h"
#include "uikit/text_field.h"
#include "uikit/tracking.h"
#include "uikit/view.h"
#include "uikit/view_controller.h"
#include "uikit/window.h"

#endif  // UIKIT_UIKIT_H
