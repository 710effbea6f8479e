// Pieces the settings and small meeting windows share.
#ifndef QMVIEWS_SRC_QMAUXVIEWS_INTERNAL_H
#define QMVIEWS_SRC_QMAUXVIEWS_INTERNAL_H

#include <string>

#include "uikit/controls.h"

namespace qmviews {

// A label as the design's plain text fields are: no bezel, no background,
// neither editable nor selectable; the font and colour given.
uikit::Label* plainLabel(QWidget* parent, const std::string& text, const char* font, double size,
                         const uikit::Color& color);

}  // namespace qmviews

#endif  // QMVIEWS_SRC_QMAUXVIEWS_INTERNAL_H
