// The name badge, the round picture, the popover's colour views and the
// constraint look-ups.
#include "qmviews/qmroundviews.h"

#include <gtest/gtest.h>

#include <QImage>

#include "qmsdk/qmviewutils.h"
#include "qmviews/nslayoutconstraintfilter.h"
#include "uikit/controls.h"
#include "uikit/popover.h"
#include "uikit/view_controller.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using uikit::Color;

namespace {

TEST(NameAvatorView, ShortensNamesByTheirScript) {
  const struct {
    std::optional<std::string> name;
    const char* shown;
  } kRows[] = {
      {std::nullopt, ""},
      {"ab", "ab"},
      {"王五", "王五"},
      {"Li Lei-8", "Li Lei-8"},       // 8 Latin characters: whole
      {"Alexandra Wu", "Alexandra"},  // 12: the first 9
      {"欧阳娜娜", "欧阳娜"},         // 4 Chinese: the first 3
      {"Zoë Ng", "Zoë"},              // not only Latin letters: the first 3
      {"<b>x</b>", "<b>"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.shown);
    // A new view for each row, so text left over from the previous name cannot satisfy the check.
    QMNameAvatorView v;
    v.setAvatorName(row.name);
    EXPECT_EQ(v.name()->stringValue(), row.shown);
    // As plain text, a name that looks like markup is shown letter by letter instead of being read
    // by Qt as rich text.
    EXPECT_EQ(v.name()->textFormat(), Qt::PlainText);
  }
  QMNameAvatorView v;
  EXPECT_EQ(v.backgroundColor(), QMColorUtils::colorWithHex("#1F3858", 0.6));
  // In a badge 36 high the label starts at 7 and is 25 high, so it ends at 32.
  v.resize(36, 36);
  v.show();  // a hidden widget gets its resize when shown
  EXPECT_EQ(v.name()->geometry(), QRect(1, 7, 35, 25));  // 4 from the bottom
}

TEST(RoundImageView, ABorderOnlyWithoutAPicture) {
  NXRoundImageView v;
  // The corner radius checked below is half of this side, 18, which makes the frame a circle.
  v.resize(36, 36);
  EXPECT_FALSE(v.isBorderShown());
  v.showBorderWithWidth(2);
  EXPECT_EQ(v.layerStyle().borderWidth, 2);
  EXPECT_EQ(v.layerStyle().cornerRadius, 18);
  EXPECT_EQ(v.layerStyle().borderColor, QMColorUtils::colorWithHex("#FFFFFF", 0.4));
  QImage red(36, 36, QImage::Format_RGB32);
  red.fill(Qt::red);
  v.setImage(red);
  // The centre must show the picture at full opacity, while the corner pixel is about 25 from the
  // centre and so outside the radius of 18.
  const QImage shot = v.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(shot.pixel(18, 18), qRgb(255, 0, 0));
  EXPECT_NE(shot.pixel(0, 0), qRgb(255, 0, 0));  // clipped to the circle
}

TEST(ConstraintFilter, FindsTheViewsOwnConstraintsByAttribute) {
  QWidget parent;
  auto* v = new QWidget(&parent);
  // With no constraints, the single look-up answers null and the list look-up an empty list.
  EXPECT_EQ(constraintForAttribute(v, uikit::LayoutAttribute::kHeight), nullptr);
  EXPECT_TRUE(constaintsForAttribute(v, uikit::LayoutAttribute::kHeight).empty());
  uikit::LayoutConstraint* h = uikit::addConstraint(v, uikit::LayoutAttribute::kHeight, 40);
  // A second attribute shows that the look-ups choose by attribute and do not take whatever the
  // view has.
  uikit::addConstraint(v, uikit::LayoutAttribute::kTop, 0);
  EXPECT_EQ(constraintForAttribute(v, uikit::LayoutAttribute::kHeight), h);
  EXPECT_EQ(constaintsForAttribute(v, uikit::LayoutAttribute::kHeight).size(), 1u);
  h->setConstant(0);  // how owners hide a bar
  // The new constant reaches the widget at once, with no turn of a loop between.
  EXPECT_EQ(v->height(), 0);
}

class TipsContent : public uikit::ViewController {
 public:
  explicit TipsContent(QMColor colour) : colour_(colour) {}
  // The pixel check in the arrow relies on this height of 64.
  uikit::Size preferredContentSize() const override { return uikit::Size{220, 64}; }
  // Null until the view is loaded. The content's view is its Qt parent and deletes it, so it must
  // not be used after the content has gone.
  QMPopoverRootView* root = nullptr;

 protected:
  void viewDidLoad() override {
    uikit::ViewController::viewDidLoad();
    root = new QMPopoverRootView(view());
    root->setGeometry(0, 0, 220, 64);
    root->setBackgroundColor(colour_);
    auto* text = new uikit::Label("点击这里打开设置", root);
    text->setTextColor(Color::white());
    text->setGeometry(16, 20, 190, 24);
  }

 private:
  QMColor colour_;
};

TEST(PopoverRootView, ColoursTheWholePopoverOrWhiteWithoutAColour) {
  uikittest::KitRunLoop loop;
  uikit::Window w(uikit::Size{400, 300});
  w.move(200, 150);
  auto* anchor = new uikit::PushButton("设置", &w);
  anchor->setGeometry(160, 200, 80, 30);
  w.makeKeyAndOrderFront();
  loop.runUntilIdle();
  const struct {
    QMColor colour;
    QRgb shown;
    const char* shot;
  } kRows[] = {
      {QMColorUtils::colorWithHex("#0179F2", 1), qRgb(0x01, 0x79, 0xF2), "popover root view"},
      {std::nullopt, qRgb(255, 255, 255), "popover root view without colour"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.shot);
    // Declared before the popover and so destroyed after it, because the popover is handed a bare
    // pointer to the content.
    TipsContent content(row.colour);
    uikit::Popover popover;
    popover.setContentViewController(&content);
    popover.showRelativeToRect(uikit::Rect{0, 0, 80, 30}, anchor, uikit::RectEdge::kMinY);
    loop.runUntilIdle();
    // The colour view sits in the popover's frame, not in the root view, so the arrow outside the
    // content is coloured too.
    QMPopoverBackgroundView* background = content.root->backgroundView();
    ASSERT_NE(background, nullptr);
    QWidget* frame = popover.frameView();
    EXPECT_EQ(background->parentWidget(), frame);
    EXPECT_EQ(frame->children().first(), background);  // behind the content
    EXPECT_EQ(background->geometry(), frame->rect());
    // A missing colour stays missing here; the white shows up in the pixels below.
    EXPECT_EQ(background->backgroundColor(), row.colour);
    // Shown again: still one background view.
    popover.close();
    popover.showRelativeToRect(uikit::Rect{0, 0, 80, 30}, anchor, uikit::RectEdge::kMinY);
    loop.runUntilIdle();
    int backgrounds = 0;
    for (QObject* child : frame->children())
      if (dynamic_cast<QMPopoverBackgroundView*>(child) != nullptr) backgrounds++;
    EXPECT_EQ(backgrounds, 1);
    const std::string shot =
        uikittest::saveScreenshot(frame->window(), uikittest::screenshotName(row.shot));
    const QImage img(QString::fromStdString(shot));
    // The arrow points at the middle of the anchor, so that point is carried through global
    // coordinates into the frame's own.
    const int tipX = frame->mapFromGlobal(anchor->mapToGlobal(anchor->rect().center())).x();
    // Row 67 is 3 below the content's 64, where just the arrow is left. The mask drops the alpha
    // byte, so colours alone are compared.
    EXPECT_EQ(img.pixel(tipX, 64 + 3) & 0xFFFFFF, row.shown & 0xFFFFFF);  // in the arrow
    EXPECT_EQ(img.pixel(4, 2) & 0xFFFFFF, row.shown & 0xFFFFFF);
  }
}

}  // namespace
