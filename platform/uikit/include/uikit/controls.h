// Labels and buttons.
//
// Buttons have a state, on, off or mixed; a click changes it as the user
// expects (a check box in the mixed state goes on) and then calls the action.
// Setting the state in code calls nothing. Radio buttons show mixed as off.
//
// REQUIRES: the main thread for everything.
#ifndef UIKIT_CONTROLS_H
#define UIKIT_CONTROLS_H

#include <QCheckBox>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <string>

#include "uikit/geometry.h"
#include "uikit/layer.h"
#include "uikit/view.h"

namespace uikit {

enum class ControlState { kOff, kOn, kMixed };
enum class TextAlignment { kLeft, kCenter, kRight };

// Texts in a font of a point size; bold when asked.
void setFontSize(QWidget* widget, double points, bool bold = false);

// A one-line text that does not fit ends in an ellipsis and shows whole in
// the label's tool tip (unless the owner set a tool tip of its own).
class Label : public QLabel, public Layer {
  Q_OBJECT

 public:
  explicit Label(const std::string& text = std::string(), QWidget* parent = nullptr);

  void setFrame(Rect frame) { uikit::setFrame(this, frame); }
  Rect frame() const { return frameOf(this); }

  void setStringValue(const std::string& text);
  std::string stringValue() const { return text_; }
  void setTextColor(Color color);
  void setTextAlignment(TextAlignment alignment);
  void setUnderline(bool underline);
  bool underline() const { return underline_; }
  // Extra space between lines, in pixels.
  void setLineSpacing(double pixels);
  double lineSpacing() const { return lineSpacing_; }
  void setWraps(bool wraps) { setWordWrap(wraps); }
  // True when the text is too long for the label and drawn cut with an
  // ellipsis.
  bool isElided() const;
  // How many times the kept pictures were drawn anew, for tests.
  int textLayouts() const { return textLayouts_; }
  // A text set again repaints with the window's next repaint (see
  // updateWithWindow): for a label over a video, whose frames repaint the
  // window anyway.
  void setRepaintsWithWindow(bool with) { repaintsWithWindow_ = with; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Everything a plain text's look is made of; a repaint that changed none
  // of it draws the kept picture instead of laying the text out again (a
  // label over a video repaints with every frame).
  struct Look {
    QString text;
    QFont font;
    QPalette palette;
    QSize size;
    qreal dpr = 0;
    int alignment = 0;
    bool wraps = false;
    bool enabled = false;
    bool active = false;
    int margin = 0;
    int indent = 0;
    QMargins contents;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QPalette::ColorRole role = QPalette::NoRole;
    LayerStyle layer;
    bool operator==(const Look& o) const;
  };

  // A look drawn once, and whether its text was cut.
  struct Kept {
    Look look;
    QImage picture;
    bool elided = false;
    // Where the picture is not clear, in the label's coordinates.
    QRect inked;
  };

  void render();
  bool keepsPicture() const;
  template <class Visit>
  static bool lookFields(Visit&& visit);
  Look look() const;
  bool showsLook(const Look& look) const;
  void paintText(QPaintEvent* event);
  void drawPlainText(QPainter& painter, bool elided) const;
  void syncElidedToolTip(bool elided);

  std::string text_;
  QString elidedToolTip_;
  // The look shown and the one before it: a label that goes back and forth
  // between two texts (a toast's mute and unmute, a row's hover) lays
  // neither out again.
  Kept kept_;
  Kept previous_;
  int textLayouts_ = 0;
  bool repaintsWithWindow_ = false;
  bool underline_ = false;
  double lineSpacing_ = 0;
  TextAlignment alignment_ = TextAlignment::kLeft;
};

// The shared part of the three buttons.
template <class QtButton>
class Button : public QtButton {
 public:
  explicit Button(const std::string& title = std::string(), QWidget* parent = nullptr);

  void setFrame(Rect frame) { uikit::setFrame(this, frame); }
  Rect frame() const { return frameOf(this); }

  void setTitle(const std::string& title);
  std::string title() const { return QtButton::text().toStdString(); }
  virtual void setState(ControlState state);
  ControlState state() const { return state_; }
  // Called after a click has changed the state.
  void setAction(std::function<void()> action) { action_ = std::move(action); }

 protected:
  // The state as the widget now shows it, after a click or a group change.
  virtual void syncState() {}
  ControlState state_ = ControlState::kOff;
  std::function<void()> action_;
};

// How a push button is drawn instead of the platform's look: a filled
// backing with a corner radius and border, the title's colour and size. A
// disabled button is drawn at half opacity, a pressed one a little darker.
struct ButtonStyle {
  Color background = Color::clear();
  Color title = Color::black();
  double cornerRadius = 0;
  double borderWidth = 0;
  Color borderColor = Color::black();
  bool underline = false;
  double fontSize = 0;  // 0: the platform's
  bool bold = false;
};

class PushButton : public Button<QPushButton> {
  Q_OBJECT

 public:
  explicit PushButton(const std::string& title = std::string(), QWidget* parent = nullptr);
  // A toggle button keeps an on/off state; a plain one stays off.
  void setToggles(bool toggles);
  void setState(ControlState state) override;
  void setButtonStyle(const ButtonStyle& style);
  bool hasButtonStyle() const { return styled_; }
  const ButtonStyle& buttonStyle() const { return style_; }

 protected:
  void syncState() override;

 private:
  ButtonStyle style_;
  bool styled_ = false;
};

class CheckBox : public Button<QCheckBox> {
  Q_OBJECT

 public:
  explicit CheckBox(const std::string& title = std::string(), QWidget* parent = nullptr);
  void setState(ControlState state) override;

 protected:
  void nextCheckState() override;
  void syncState() override;
};

class RadioButton : public Button<QRadioButton> {
  Q_OBJECT

 public:
  explicit RadioButton(const std::string& title = std::string(), QWidget* parent = nullptr);
  void setState(ControlState state) override;

 protected:
  void syncState() override;
};

}  // namespace uikit

#endif  // UIKIT_CONTROLS_H
