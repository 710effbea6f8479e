// The two look-ups of a view's own layout constraints by first attribute
// (the spelling "constaints" is the interface's).
//
// REQUIRES: the main thread.
#ifndef QMVIEWS_NSLAYOUTCONSTRAINTFILTER_H
#define QMVIEWS_NSLAYOUTCONSTRAINTFILTER_H

#include <vector>

#include "uikit/constraints.h"

class QWidget;

// The view's constraints whose first attribute is attribute, oldest first.
std::vector<uikit::LayoutConstraint*> constaintsForAttribute(const QWidget* view,
                                                             uikit::LayoutAttribute attribute);
// The first of them, or null when there is none.
uikit::LayoutConstraint* constraintForAttribute(const QWidget* view,
                                                uikit::LayoutAttribute attribute);

#endif  // QMVIEWS_NSLAYOUTCONSTRAINTFILTER_H
