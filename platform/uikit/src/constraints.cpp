/*
 * Places a view inside its superview from constants for edges, centre and size. A view's
 * constraints live in a helper object that is its child, made on the first addConstraint and found
 * again by name. Adding a constraint or changing its constant recomputes the geometry at once, and
 * so do the events the helper filters: a resize of the superview, a change of parent, the view
 * being shown. The public functions all reach the constraints through that helper.
 */
#include "uikit/constraints.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "uikit/main_thread.h"

namespace uikit {

namespace {

// The constraints of one view, a child object of it; it follows the view's
// superview, whose resizes place the view again.
class ConstraintSet : public QObject {
 public:
  explicit ConstraintSet(QWidget* view) : QObject(view), view_(view) {
    setObjectName(kName);
    view->installEventFilter(this);
    watchParent();
  }

  static constexpr const char* kName = "uikit-constraints";

  // With make false a view without constraints gives null, so queries and removals never create a
  // helper.
  static ConstraintSet* of(const QWidget* view, bool make) {
    if (view == nullptr) return nullptr;
    auto* set = view->findChild<ConstraintSet*>(kName, Qt::FindDirectChildrenOnly);
    if (set == nullptr && make) set = new ConstraintSet(const_cast<QWidget*>(view));
    return set;
  }

  std::vector<std::unique_ptr<LayoutConstraint>> constraints;

  // Starts from the current geometry, so whatever no constraint decides stays as it is.
  void place() {
    QWidget* parent = view_->parentWidget();
    QRect g = view_->geometry();
    std::optional<double> at[11];
    for (const auto& c : constraints) {
      LayoutAttribute a = c->firstAttribute();
      if (a == LayoutAttribute::kLeading) a = LayoutAttribute::kLeft;
      if (a == LayoutAttribute::kTrailing) a = LayoutAttribute::kRight;
      // One slot for each attribute: of two constraints on the same one, the later added wins.
      // Leading and left share a slot, as do trailing and right, whatever the layout direction.
      at[static_cast<int>(a)] = c->constant();
    }
    auto value = [&](LayoutAttribute a) { return at[static_cast<int>(a)]; };
    auto round = [](double v) { return static_cast<int>(std::lround(v)); };
    // Sizes come before positions, since placeAxis uses the size to work out a right, bottom or
    // centre position.
    if (auto w = value(LayoutAttribute::kWidth)) g.setWidth(std::max(0, round(*w)));
    if (auto h = value(LayoutAttribute::kHeight)) g.setHeight(std::max(0, round(*h)));
    if (parent != nullptr) {
      placeAxis(g, parent->width(), value(LayoutAttribute::kLeft), value(LayoutAttribute::kRight),
                value(LayoutAttribute::kCenterX), value(LayoutAttribute::kWidth).has_value(),
                true);
      placeAxis(g, parent->height(), value(LayoutAttribute::kTop),
                value(LayoutAttribute::kBottom), value(LayoutAttribute::kCenterY),
                value(LayoutAttribute::kHeight).has_value(), false);
    }
    if (g != view_->geometry()) view_->setGeometry(g);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && event->type() == QEvent::ParentChange) {
      watchParent();
      place();
    } else if (watched == view_ && event->type() == QEvent::Show) {
      place();  // a hidden superview's resizes came without events
    } else if (watched == parent_ && watched != view_ && event->type() == QEvent::Resize) {
      place();
    }
    // The events are only observed; false lets them go on to their widget.
    return false;
  }

 private:
  // Works on one axis at a time. The low edge takes precedence over the high one, and either over
  // the centre; with a fixed size and both edges given, the high one is ignored.
  static void placeAxis(QRect& g, int extent, std::optional<double> low,
                        std::optional<double> high, std::optional<double> centre, bool sized,
                        bool horizontal) {
    int pos = horizontal ? g.x() : g.y();
    int size = horizontal ? g.width() : g.height();
    auto round = [](double v) { return static_cast<int>(std::lround(v)); };
    if (low && high && !sized) {
      pos = round(*low);
      // The high constant is an inset from the far edge: an extent of 300 with low 10 and high 20
      // leaves a size of 270. Insets larger than the extent give 0.
      size = std::max(0, extent - round(*low) - round(*high));
    } else if (low) {
      pos = round(*low);
    } else if (high) {
      // An extent of 400, a size of 100 and a high constant of 20 give position 280.
      pos = extent - size - round(*high);
    } else if (centre) {
      // The constant shifts the view from the middle: extent 400, size 100 and constant 10 give
      // 150 + 10 = 160.
      pos = (extent - size) / 2 + round(*centre);
    }
    if (horizontal)
      g = QRect(pos, g.y(), size, g.height());
    else
      g = QRect(g.x(), pos, g.width(), size);
  }

  void watchParent() {
    QWidget* p = view_->parentWidget();
    if (p == parent_) return;
    // The old superview must stop being watched, or its resizes would keep reaching this filter.
    if (parent_ != nullptr) parent_->removeEventFilter(this);
    parent_ = p;
    if (p != nullptr) p->installEventFilter(this);
  }

  QWidget* view_;
  QPointer<QWidget> parent_;
};

}  // namespace

void LayoutConstraint::setConstant(double constant) {
  UIKIT_REQUIRE_MAIN_THREAD();
  constant_ = constant;
  if (view_ != nullptr) applyConstraints(view_);
}

// The view's helper owns the constraint. The returned pointer is valid until removeConstraint or
// the end of the view; a null view gives null.
LayoutConstraint* addConstraint(QWidget* view, LayoutAttribute attribute, double constant) {
  UIKIT_REQUIRE_MAIN_THREAD();
  ConstraintSet* set = ConstraintSet::of(view, true);
  if (set == nullptr) return nullptr;
  set->constraints.push_back(std::make_unique<LayoutConstraint>(view, attribute, constant));
  LayoutConstraint* added = set->constraints.back().get();
  set->place();
  return added;
}

// Destroys the constraint, so the pointer is dead afterwards. The view is not placed again here
// and keeps its geometry until the next placement.
void removeConstraint(LayoutConstraint* constraint) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (constraint == nullptr) return;
  ConstraintSet* set = ConstraintSet::of(constraint->firstItem(), false);
  if (set == nullptr) return;
  auto& list = set->constraints;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const auto& c) { return c.get() == constraint; }),
             list.end());
}

std::vector<LayoutConstraint*> constraintsOf(const QWidget* view) {
  std::vector<LayoutConstraint*> out;
  if (ConstraintSet* set = ConstraintSet::of(view, false))
    for (const auto& c : set->constraints) out.push_back(c.get());
  return out;
}

// Compares the attribute as it was given: asking for left does not find a leading constraint,
// though both place the same edge.
std::vector<LayoutConstraint*> constraintsWithAttribute(const QWidget* view,
                                                       LayoutAttribute attribute) {
  std::vector<LayoutConstraint*> out;
  for (LayoutConstraint* c : constraintsOf(view))
    if (c->firstAttribute() == attribute) out.push_back(c);
  return out;
}

LayoutConstraint* firstConstraintWithAttribute(const QWidget* view, LayoutAttribute attribute) {
  const std::vector<LayoutConstraint*> all = constraintsWithAttribute(view, attribute);
  return all.empty() ? nullptr : all.front();
}

void applyConstraints(QWidget* view) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (ConstraintSet* set = ConstraintSet::of(view, false)) set->place();
}

}  // namespace uikit
