#include "uikittest/kit_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <algorithm>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QTest>
#include <cstdlib>

#include "foundation/folders.h"

namespace uikittest {

void processEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

KitRunLoop::KitRunLoop() : foundationtest::TestRunLoop([] { processEvents(); }) {}

void typeText(QWidget* widget, const std::string& utf8) {
  if (QWidget* w = widget->window()) {
    w->activateWindow();
  }
  widget->setFocus(Qt::OtherFocusReason);
  processEvents();
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  for (qsizetype i = 0; i < text.size(); i++) {
    // A character outside the BMP is one key carrying its two UTF-16 units.
    const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    const QString ch = text.mid(i, n);
    i += n - 1;
    const int key = ch.size() == 1 && ch.at(0).unicode() < 0x80 ? ch.at(0).toUpper().unicode() : 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, ch);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, ch);
    QApplication::sendEvent(widget, &release);
  }
  processEvents();
}

void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
  // As the application does: the focus widget may claim the key from
  // shortcuts first.
  QKeyEvent shortcut(QEvent::ShortcutOverride, key, modifiers, text);
  QApplication::sendEvent(widget, &shortcut);
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  processEvents();
}

void releaseKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(widget, &release);
  processEvents();
}

// Check boxes and radio buttons take clicks on their mark and text only: aim
// at the mark.
QPoint aim(QWidget* widget) {
  if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget))
    return QPoint(std::min(8, widget->width() / 2), widget->height() / 2);
  return widget->rect().center();
}

void click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, aim(widget));
  processEvents();
}

void rightClick(QWidget* widget) {
  QTest::mouseClick(widget, Qt::RightButton);
  processEvents();
}

std::shared_ptr<uikit::Alert> frontAlert() { return uikit::Alert::frontAlert(); }

bool pressAlertButton(int index) {
  std::shared_ptr<uikit::Alert> alert = frontAlert();
  if (!alert) return false;
  const bool pressed = alert->pressButton(index);
  processEvents();
  return pressed;
}

std::string platformName() { return QGuiApplication::platformName().toStdString(); }

std::string screenshotDir() {
  const char* env = getenv("NIMBO_SCREENSHOT_DIR");
  const std::string dir = env != nullptr && env[0] == '/' ? std::string(env) : UIKIT_SCREENSHOT_DIR;
  foundation::makePrivateFolder(dir);
  return dir;
}

std::string saveScreenshot(QWidget* widget, const std::string& name) {
  processEvents();
  const std::string path = screenshotDir() + "/" + name + ".png";
  const QPixmap shot = widget->grab();
  return shot.save(QString::fromStdString(path), "PNG") ? path : std::string();
}

std::string screenshotName(const std::string& base) {
  const std::string platform = platformName();
  return platform == "offscreen" ? base : base + "-" + platform;
}

bool drewSomething(const std::string& path) {
  QImage img(QString::fromStdString(path));
  if (img.isNull()) return false;
  const QRgb first = img.pixel(0, 0);
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3)
      if (img.pixel(x, y) != first) return true;
  return false;
}

}  // namespace uikittest
