// The meeting windows' buttons: borderless buttons with attributed titles
// and the pointing-hand cursor, the rounded bordered button, the image
// button that stays pressed until its owner clears it, and the two button
// cells without highlighting.
//
// Titles are plain text, never markup. A missing colour or font leaves
// that attribute out (the button's own palette colour and font are used).
//
// REQUIRES: the main thread for everything.
#ifndef QMVIEWS_QMBUTTONS_H
#define QMVIEWS_QMBUTTONS_H

#include <QFont>
#include <QImage>
#include <QPushButton>
#include <atomic>
#include <optional>
#include <string>

#include "qmviews/qmview.h"
#include "uikit/controls.h"

class QMButtonCell {
 public:
  // No highlight and no state display.
  int highlightsBy() const { return 0; }
  int showsStateBy() const { return 0; }
};

class QMButtonTextTopCell : public QMButtonCell {
 public:
  // The standard title rectangle with its vertical origin moved to the
  // bounds' origin minus half of (bounds height - title height).
  static uikit::Rect titleRect(uikit::Rect standard, uikit::Rect bounds, int titleHeight);
};

// A title with its attributes, as the buttons draw it.
struct QMFancyTitle {
  std::string text;
  QMColor color;
  std::optional<QFont> font;
  // Nothing: no paragraph style (drawn centred, as a button's cell does).
  std::optional<uikit::TextAlignment> alignment;
};

// The shared part: borderless, a drawn backing and title, the cursor over
// the bounds.
class QMTitledButton : public QPushButton {
 public:
  explicit QMTitledButton(QWidget* parent = nullptr);

  const std::optional<QMFancyTitle>& fancyTitle() const { return fancyTitle_; }
  // The title as it shows (empty without one).
  std::string titleText() const { return fancyTitle_ ? fancyTitle_->text : std::string(); }
  // The width the title needs in its font; a narrower button draws it cut
  // with an ellipsis and shows it whole in its tool tip.
  int titleWidth() const;
  // A picture drawn centred under the title, as the close buttons show
  // theirs; a null image shows none.
  void setImage(const QImage& image);
  const QImage& image() const { return image_; }

 protected:
  void setFancyTitle(QMFancyTitle title);
  // The layer backing, then the title.
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  virtual void mouseEntered();
  virtual void mouseExited();

  QMColor layerBackground_;
  double layerRadius_ = 0;

 private:
  std::optional<QMFancyTitle> fancyTitle_;
  QImage image_;
  QString elidedToolTip_;
};

class QMLinkButton : public QMTitledButton {
 public:
  explicit QMLinkButton(QWidget* parent = nullptr);
  // No paragraph style.
  void setFancyTitleWithText(const std::string& text, const QMColor& color,
                             const std::optional<QFont>& font);
};

class NXFancyButton : public QMTitledButton {
 public:
  explicit NXFancyButton(QWidget* parent = nullptr);

  // Layer background and corner radius (nothing: no backing).
  void setBackgroundColor(const QMColor& color, double radius);
  void setFancyTitleWithText(const std::string& text, const QMColor& color,
                             const std::optional<QFont>& font, uikit::TextAlignment align);
  void setFancyTitleWithText(const std::string& text, const QMColor& color,
                             const std::optional<QFont>& font);
  // A plain title drawn with titleColor and titleFont.
  void setTitle(const std::string& title);

  const QMColor& titleColor() const { return titleColor_; }
  void setTitleColor(const QMColor& color) { titleColor_ = color; }
  const std::optional<QFont>& titleFont() const { return titleFont_; }
  void setTitleFont(const std::optional<QFont>& font) { titleFont_ = font; }
  // With it set the pointer stays the arrow over the button.
  bool disableShowCurorWhenHover() const { return disableShowCurorWhenHover_; }
  void setDisableShowCurorWhenHover(bool disable);

 protected:
  void mouseEntered() override;

 private:
  QMColor titleColor_;
  std::optional<QFont> titleFont_;
  bool disableShowCurorWhenHover_ = false;
};

class QMRoundButton : public NXFancyButton {
 public:
  explicit QMRoundButton(QWidget* parent = nullptr);

  void setBorderColor(const QMColor& borderColor, const QMColor& backgroundColor,
                      const QMColor& textColor, const std::optional<QFont>& font, double radius,
                      const std::string& text);
  const QMColor& borderColor() const { return borderColor_; }
  double radius() const { return radius_; }

 protected:
  // The standard drawing, then the bounds rounded by radius stroked 1.0
  // wide in the border colour.
  void paintEvent(QPaintEvent* event) override;

 private:
  QMColor borderColor_;
  double radius_ = 0;
};

// Shows normalImage, or hoverImage under the pointer, until it is pressed:
// a click leaves isMouseDown set (and the image as it was) until the owner
// clears it.
class QMImageButton : public QPushButton {
 public:
  explicit QMImageButton(QWidget* parent = nullptr);

  const QImage& normalImage() const { return normalImage_; }
  void setNormalImage(const QImage& image);
  const QImage& hoverImage() const { return hoverImage_; }
  void setHoverImage(const QImage& image) { hoverImage_ = image; }
  // The image shown now; a null image shows nothing.
  const QImage& image() const { return image_; }
  void setImage(const QImage& image);

  bool isMouseDown() const { return isMouseDown_; }
  void setIsMouseDown(bool down) { isMouseDown_ = down; }

  void mouseEntered();
  void mouseExited();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool tracking_ = false;
  QImage normalImage_;
  QImage hoverImage_;
  QImage image_;
  std::atomic<bool> isMouseDown_{false};
};

#endif  // QMVIEWS_QMBUTTONS_H
