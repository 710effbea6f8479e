/*
 * Looks up a view's layout constraints by attribute; both functions forward to uikit, one for the
 * whole list, the other for the first match.
 */
#include "qmviews/nslayoutconstraintfilter.h"

std::vector<uikit::LayoutConstraint*> constaintsForAttribute(const QWidget* view,
                                                             uikit::LayoutAttribute attribute) {
  return uikit::constraintsWithAttribute(view, attribute);
}

uikit::LayoutConstraint* constraintForAttribute(const QWidget* view,
                                                uikit::LayoutAttribute attribute) {
  return uikit::firstConstraintWithAttribute(view, attribute);
}
