// The cursor buttons, their attributed titles, the pressed image button and
// the text-top cell.
#include "qmviews/qmbuttons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "qmsdk/qmviewutils.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using uikit::Color;

namespace {

// A uniform fill lets a test compare whole pictures with == or judge the drawing from any one
// pixel.
QImage solid(QRgb rgb) {
  QImage img(16, 16, QImage::Format_RGB32);
  img.fill(rgb);
  return img;
}

TEST(ImageButton, StaysPressedUntilItsOwnerClearsIt) {
  QMImageButton b;
  b.resize(16, 16);
  // Two different colours, so that equality with one picture rules out the other.
  const QImage normal = solid(qRgb(200, 200, 200)), hover = solid(qRgb(0, 121, 242));
  b.setNormalImage(normal);
  b.setHoverImage(hover);
  EXPECT_EQ(b.image(), normal);
  b.mouseEntered();
  EXPECT_EQ(b.image(), hover);
  EXPECT_EQ(uikit::cursorOf(&b), uikit::Cursor::kPointingHand);
  int clicks = 0;
  // The slot reads the flag in the middle of the click: still false here, and true once mouseClick
  // has returned. The press is therefore recorded after the action, not before it.
  QObject::connect(&b, &QPushButton::clicked, [&] {
    clicks++;
    EXPECT_FALSE(b.isMouseDown());  // the action runs within the tracking
  });
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(b.isMouseDown());
  b.mouseExited();  // pressed: the image stays
  EXPECT_EQ(b.image(), hover);
  // Only the picture is held by the press. The cursor still goes back to the arrow on leaving.
  EXPECT_EQ(uikit::cursorOf(&b), uikit::Cursor::kArrow);
  b.mouseEntered();
  EXPECT_TRUE(b.isMouseDown());
  // The owner, as when its popover closes.
  b.setImage(normal);
  // Setting the picture does not release the button. The owner has to clear the flag as well.
  b.setIsMouseDown(false);
  b.mouseEntered();
  EXPECT_EQ(b.image(), hover);
}

TEST(FancyButton, TitlesCarryTheirAttributesAsPlainText) {
  NXFancyButton b;
  const QFont font = QMFontUtils::fontWithName("PingFangSC-Medium", 14);
  b.setTitleColor(Color::white());
  b.setTitleFont(font);
  // Colour and font are set before the text and must still be found in the title built from all
  // three. The centred alignment is never set here, so it is the button's own default.
  b.setTitle("<b>主持人</b>");
  ASSERT_TRUE(b.fancyTitle());
  EXPECT_EQ(b.fancyTitle()->text, "<b>主持人</b>");
  EXPECT_EQ(b.fancyTitle()->color, Color::white());
  EXPECT_EQ(b.fancyTitle()->font, font);
  EXPECT_EQ(b.fancyTitle()->alignment, uikit::TextAlignment::kCenter);
  // An empty optional means the attribute is absent. It does not fall back to the white set
  // earlier, and the explicit alignment replaces the centred one.
  b.setFancyTitleWithText("left", std::nullopt, std::nullopt, uikit::TextAlignment::kLeft);
  EXPECT_EQ(b.fancyTitle()->color, std::nullopt);
  EXPECT_EQ(b.fancyTitle()->alignment, uikit::TextAlignment::kLeft);
  QMLinkButton link;
  link.setFancyTitleWithText("复制链接", QMColorUtils::colorWithHex("#0079F2", 1), std::nullopt);
  EXPECT_EQ(link.fancyTitle()->alignment, std::nullopt);
  EXPECT_TRUE(link.isFlat());
  // A close button: a picture and no title.
  NXFancyButton close;
  close.resize(16, 16);
  close.setImage(solid(qRgb(0x1F, 0x38, 0x58)));
  // The mask drops the alpha byte, leaving red, green and blue. Pixel (8, 8) is the middle of the
  // 16 by 16 button.
  EXPECT_EQ(close.grab().toImage().pixel(8, 8) & 0xFFFFFF, 0x1F3858u);
}

TEST(FancyButton, ShowsTheHandUnlessTurnedOff) {
  NXFancyButton b;
  EXPECT_EQ(uikit::cursorOf(&b), uikit::Cursor::kPointingHand);
  // Enter and leave are sent by hand, so the result does not depend on where the real pointer is.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&b, &leave);
  EXPECT_EQ(uikit::cursorOf(&b), uikit::Cursor::kArrow);
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(&b, &enter);
  EXPECT_EQ(uikit::cursorOf(&b), uikit::Cursor::kPointingHand);
  b.setDisableShowCurorWhenHover(true);
  // The flag is followed by a new enter event, because entering is what would otherwise bring the
  // hand back.
  QApplication::sendEvent(&b, &enter);
  EXPECT_EQ(uikit::cursorOf(&b), uikit::Cursor::kArrow);
}

TEST(RoundButton, StylesBorderBackingAndTitleAndDrawsThem) {
  uikittest::KitRunLoop loop;
  uikit::Window w(uikit::Size{200, 60});
  auto* b = new QMRoundButton(&w);
  b->setGeometry(20, 16, 72, 28);
  b->setBorderColor(QMColorUtils::colorWithHex("#1F3858", 0.3), Color::white(),
                    QMColorUtils::colorWithHex("#1F3858", 0.6),
                    QMFontUtils::fontWithName("PingFangSC-Regular", 12), 14, "取消");
  auto* blue = new QMRoundButton(&w);
  blue->setGeometry(104, 16, 72, 28);
  blue->setBorderColor(QMColorUtils::colorWithHex("#177EE6", 1),
                       QMColorUtils::colorWithHex("#177EE6", 1), Color::white(),
                       QMFontUtils::fontWithName("PingFangSC-Regular", 12), 14, "确定");
  EXPECT_EQ(b->radius(), 14);
  EXPECT_EQ(b->titleText(), "取消");
  w.makeKeyAndOrderFront();
  loop.runUntilIdle();
  const std::string shot = uikittest::saveScreenshot(&w, uikittest::screenshotName("round buttons"));
  const QImage img(QString::fromStdString(shot));
  // The sample is point (10, 14) of the second button. With a radius of 14 on a height of 28 the
  // ends are half circles, but at mid-height the backing reaches the full width, so the pixel is
  // filled.
  EXPECT_EQ(img.pixel(104 + 10, 16 + 14) & 0xFFFFFF, 0x177EE6u);
}

TEST(ButtonCells, NoHighlightAndTheTitleMovedToTheTop) {
  QMButtonTextTopCell cell;
  EXPECT_EQ(cell.highlightsBy(), 0);
  EXPECT_EQ(cell.showsStateBy(), 0);
  const uikit::Rect t =
      QMButtonTextTopCell::titleRect(uikit::Rect{4, 20, 60, 18}, uikit::Rect{0, 10, 68, 58}, 18);
  // Only y differs from the first rectangle, going from 20 to -10. The x, width and height pass
  // through unchanged.
  EXPECT_EQ(t, (uikit::Rect{4, -10, 60, 18}));
}

}  // namespace
