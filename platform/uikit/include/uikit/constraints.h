// Size and position constraints that a view's owner sets on a view, and the
// two look-ups over them.
//
// A constraint fixes one attribute of its view: the width or height, or the
// distance of an edge from the superview's same edge (left, right, top,
// bottom; leading and trailing are left and right), or the offset of the
// view's centre from the superview's centre. The view is placed by its
// constraints when one is added or changed and whenever its superview
// resizes; a view with both a left and a right constraint and no width
// stretches between them (so with top and bottom). A later constraint on the
// same attribute wins. The constraints are owned by the view.
//
// REQUIRES: the main thread for everything.
#ifndef UIKIT_CONSTRAINTS_H
#define UIKIT_CONSTRAINTS_H

// QPointer needs the whole class.
#include <QPointer>
#include <QWidget>
#include <vector>

namespace uikit {

// Numbered as the meeting views' layouts number them.
enum class LayoutAttribute {
  kLeft = 1,
  kRight = 2,
  kTop = 3,
  kBottom = 4,
  kLeading = 5,
  kTrailing = 6,
  kWidth = 7,
  kHeight = 8,
  kCenterX = 9,
  kCenterY = 10,
};

class LayoutConstraint {
 public:
  LayoutConstraint(QWidget* view, LayoutAttribute attribute, double constant)
      : view_(view), attribute_(attribute), constant_(constant) {}

  QWidget* firstItem() const { return view_; }
  LayoutAttribute firstAttribute() const { return attribute_; }
  double constant() const { return constant_; }
  // Places the view again.
  void setConstant(double constant);

 private:
  QPointer<QWidget> view_;
  LayoutAttribute attribute_;
  double constant_;
};

// Adds a constraint to view and places it; null for a null view.
LayoutConstraint* addConstraint(QWidget* view, LayoutAttribute attribute, double constant);
// Takes constraint off its view (the view stays where it is) and deletes it.
void removeConstraint(LayoutConstraint* constraint);
// The view's own constraints, oldest first.
std::vector<LayoutConstraint*> constraintsOf(const QWidget* view);
// Those of them whose first attribute is attribute.
std::vector<LayoutConstraint*> constraintsWithAttribute(const QWidget* view,
                                                       LayoutAttribute attribute);
// The first of those, or null when there is none.
LayoutConstraint* firstConstraintWithAttribute(const QWidget* view, LayoutAttribute attribute);
// Places view by its constraints now.
void applyConstraints(QWidget* view);

}  // namespace uikit

#endif  // UIKIT_CONSTRAINTS_H
