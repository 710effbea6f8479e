// The drawn backing of a view: background colour, corner radius and border,
// painted under the widget's own drawing.
#ifndef UIKIT_LAYER_H
#define UIKIT_LAYER_H

#include "uikit/geometry.h"

class QWidget;
class QPainter;

namespace uikit {

struct LayerStyle {
  Color background = Color::clear();
  double cornerRadius = 0;
  double borderWidth = 0;
  Color borderColor = Color::black();
};

// Mixed into the kit's views; REQUIRES: the main thread.
class Layer {
 public:
  void setBackgroundColor(Color color);
  void setCornerRadius(double radius);
  void setBorder(double width, Color color);
  const LayerStyle& layerStyle() const { return style_; }

 protected:
  explicit Layer(QWidget* self) : self_(self) {}
  ~Layer() = default;
  // Paints the backing; call first in paintEvent.
  void paintLayer(QPainter& painter) const;
  // False when the backing is clear and unbordered: nothing to paint.
  bool paintsLayer() const { return !style_.background.isClear() || style_.borderWidth > 0; }

 private:
  QWidget* self_;
  LayerStyle style_;
};

}  // namespace uikit

#endif  // UIKIT_LAYER_H
