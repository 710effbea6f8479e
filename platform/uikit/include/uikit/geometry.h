// Colours and rectangles of the kit. Coordinates are in pixels with the
// origin at the top left of the parent (Qt's, not a bottom-left origin).
#ifndef UIKIT_GEOMETRY_H
#define UIKIT_GEOMETRY_H

namespace uikit {

// Components from 0 to 1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static Color rgb(double r, double g, double b, double a = 1) { return Color{r, g, b, a}; }
  // From 0..255 components, as design tools give them.
  static Color rgb255(int r, int g, int b, double a = 1) {
    return Color{r / 255.0, g / 255.0, b / 255.0, a};
  }
  static Color gray(double white, double a = 1) { return Color{white, white, white, a}; }
  static Color white() { return gray(1); }
  static Color black(double a = 1) { return gray(0, a); }
  static Color clear() { return Color{0, 0, 0, 0}; }

  bool isClear() const { return alpha <= 0; }
  bool operator==(const Color& o) const {
    return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
  }
  bool operator!=(const Color& o) const { return !(*this == o); }
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size& o) const { return width == o.width && height == o.height; }
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

// A frame given with the origin at the bottom left of its container (the
// layouts of the meeting views are written that way) as the kit's top-left
// frame in a container of that height. Applied twice it gives the frame back.
inline Rect rectFromBottomLeft(Rect frame, int containerHeight) {
  return Rect{frame.x, containerHeight - frame.y - frame.height, frame.width, frame.height};
}

}  // namespace uikit

#endif  // UIKIT_GEOMETRY_H
