// The library's bundle, colours, fonts, the editing shortcuts of text fields,
// the full-screen test and text measuring, on the kit's offscreen
// application.
#include "qmsdk/qmviewutils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>

#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmbundletext.h"
#include "nimbotest/temp_dir.h"
#include "qmsdktest/sdk_log.h"
#include "uikit/text_field.h"
#include "uikit/view.h"
#include "uikittest/kit_test.h"

namespace {

// A bundle is found by its exact identifier, and asking twice gives the same object, not an equal
// copy.
TEST(Bundle, TheLibrarysBundleHoldsItsTextsInBothLanguagesAndItsPictures) {
  EXPECT_FALSE(QMBundleBridge::getQMBundleWithIdentifier("com.example.other"));
  const std::shared_ptr<QMBundle> bundle =
      QMBundleBridge::getQMBundleWithIdentifier("quenta.QenMeetingUISDK");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle, QMBundleBridge::getQMBundleWithIdentifier("quenta.QenMeetingUISDK"));
  EXPECT_EQ(bundle->bundleIdentifier(), "quenta.QenMeetingUISDK");
  const struct {
    const char* language;
    const char* key;
    const char* text;
  } kRows[] = {
      {"en", "Language", "english"},
      {"zh-Hans", "Language", "中文"},
      {"zh-Hans", "APPLICATION_LANGUAGE_FLAG", "中文"},
      {"zh-Hans", "TIME_MORNING", "上午"},
      {"en", "TIME_AFTERNOON", "PM"},
      {"fr", "Language", "english"},  // another language reads the English table
      {"en", "NO_SUCH_KEY", ""},
  };
  // The language is switched after the bundle was fetched, so each lookup has to read the current
  // language and not the one from when the bundle was made. A missing key gives the fallback
  // passed in, here an empty text.
  for (const auto& r : kRows) {
    QMBundleBridge::setLanguage(std::string(r.language));
    EXPECT_EQ(bundle->localizedStringForKey(r.key, ""), r.text) << r.language << " " << r.key;
    EXPECT_EQ(QMBundleText(r.key), r.text) << "the library's text lookup";
  }
  // The language setting is shared by the whole process, so the override is taken away again. The
  // checks that follow don't depend on which language is then in effect.
  QMBundleBridge::setLanguage(std::nullopt);
  EXPECT_EQ(bundle->localizedStringForKey("NO_SUCH_KEY", "fallback"), "fallback");
  EXPECT_EQ(bundle->localizedStringForKey("Language", "", "NoSuchTable"), "");

  EXPECT_EQ(bundle->imageForResource("conf_outer_icon").size(), QSize(60, 60));
  EXPECT_TRUE(bundle->imageForResource("no_such_picture").isNull());
  // The path starts with ":/", Qt's prefix for resources built into the program, so no file on
  // disk is needed.
  EXPECT_EQ(QMBundleBridge::getResourceWithBundle(*bundle, "conf_outer_icon", "png"),
            ":/quenta.QenMeetingUISDK/images/conf_outer_icon.png");
  // A name that climbs out of the folder gives no path at all.
  EXPECT_FALSE(bundle->pathForResource("../secret", "png"));
}

TEST(Bundle, ABundleByNameIsAFolderOfTheProgramsData) {
  // A folder that doesn't exist and a name that climbs upwards both give a null pointer, so
  // callers must check the result.
  EXPECT_FALSE(QMBundleBridge::getQMBundleWithName("no/such/bundle"));
  EXPECT_FALSE(QMBundleBridge::getQMBundleWithName("../etc"));
  // Run from the build tree, the program's data is the source tree.
  const std::shared_ptr<QMBundle> folder =
      QMBundleBridge::getQMBundleWithName("meetingui/sdk/resources");
  ASSERT_TRUE(folder);
  // The language is fixed so that the expected text doesn't depend on the machine's own setting.
  QMBundleBridge::setLanguage(std::string("en"));
  EXPECT_EQ(folder->localizedStringForKey("Language", ""), "english");
  QMBundleBridge::setLanguage(std::nullopt);
  EXPECT_EQ(folder->imageForResource("conf_outer_icon").size(), QSize(60, 60));
}

// Views ask for the same pictures again and again: a picture is read once
// per language and the same one given back after, whatever its file does.
TEST(Bundle, APictureIsReadOncePerLanguageAndSharedAfter) {
  nimbotest::TempDir dir("bundle-pictures");
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.path() + "/images")));
  const QString file = QString::fromStdString(dir.path() + "/images/dot.png");
  ASSERT_TRUE(QImage(8, 8, QImage::Format_ARGB32).save(file));
  const QMBundle bundle("test.pictures", dir.path());
  QMBundleBridge::setLanguage(std::string("en"));
  const QImage first = bundle.imageForResource("dot");
  ASSERT_EQ(first.size(), QSize(8, 8));
  // The file is replaced by a larger picture under the same name. Reading it again would give 16
  // by 16, so a result of 8 by 8 can only come from the stored picture.
  ASSERT_TRUE(QImage(16, 16, QImage::Format_ARGB32).save(file));
  const QImage again = bundle.imageForResource("dot");
  EXPECT_EQ(again.size(), QSize(8, 8));
  // Equal cache keys mean that both QImage objects share the same data, which equal sizes alone
  // would not prove.
  EXPECT_EQ(again.cacheKey(), first.cacheKey());
  // Another language may have pictures of its own: read for it anew.
  QMBundleBridge::setLanguage(std::string("zh-Hans"));
  // The stored picture counts only for the language it was read in. This first read under zh-Hans
  // goes to the file and finds the 16 by 16 one.
  EXPECT_EQ(bundle.imageForResource("dot").size(), QSize(16, 16));
  QMBundleBridge::setLanguage(std::nullopt);
}

// The digits are read as one number whose low three bytes are red, green and blue. So "#fff" is
// 0x000fff, giving 0, 15, 255 and not white, and "#12zz" stops at the first z, leaving 0x12 as
// blue. Text without usable digits gives black. A number too large for 32 bits gives 255 in each
// channel, not its low bytes 0x45, 0x67, 0x89.
TEST(Colors, HexTextsGiveTheirBytesOver255) {
  const struct {
    const char* hex;
    int r, g, b;
  } kRows[] = {
      {"#151616", 0x15, 0x16, 0x16},
      {"#FFFFFF", 255, 255, 255},
      {"#ff8000", 255, 128, 0},
      {"#fff", 0, 15, 255},
      {"#12zz", 0, 0, 0x12},
      {"", 0, 0, 0},
      {"#", 0, 0, 0},
      {"#123456789", 255, 255, 255},
      {"#123456789abcdef0123", 255, 255, 255},
      {"#-12", 0, 0, 0},
  };
  for (const auto& r : kRows) {
    const uikit::Color c = QMColorUtils::colorWithHex(r.hex, 0.05);
    EXPECT_EQ(c, uikit::Color::rgb(r.r / 255.0, r.g / 255.0, r.b / 255.0, 0.05)) << r.hex;
  }
  // The colour goes to a CGColor and back and is compared with a small tolerance, so rounding on
  // the way is allowed. No colour in gives no colour out.
  const uikit::Color color = uikit::Color::rgb(0.2, 0.4, 0.6, 0.5);
  const std::optional<uikit::Color> back = colorWithCGColor(CGColor(color));
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->green, 0.4, 1e-4);
  EXPECT_NEAR(back->alpha, 0.5, 1e-4);
  EXPECT_FALSE(colorWithCGColor(std::nullopt));
}

TEST(Fonts, ANamedFontElseHeitiElseTheSystemsSansSerif) {
  const QStringList families = QFontDatabase::families();
  ASSERT_FALSE(families.isEmpty());
  // The name is taken from the installed families, so the test needs no particular font on the
  // machine. Sizes are in pixels, not points.
  const QFont known = QMFontUtils::fontWithName(families.first().toStdString(), 12);
  EXPECT_EQ(known.family(), families.first());
  EXPECT_EQ(known.pixelSize(), 12);
  const QFont unknown = QMFontUtils::fontWithName("No Such Font Family", 14);
  // Which fallback applies depends on whether Heiti SC is installed, so the expected family is
  // worked out at run time.
  const QString expected = QFontDatabase::hasFamily("Heiti SC")
                               ? QString("Heiti SC")
                               : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  EXPECT_EQ(unknown.family(), expected);
  EXPECT_EQ(unknown.pixelSize(), 14);
}

TEST(TextFields, CtrlXCVAGoToTheWindowsFocusWidgetAndOtherKeysAreLeftAlone) {
  uikittest::KitRunLoop loop;
  uikit::View window;
  window.resize(300, 100);
  uikit::TextField a, b;
  window.addSubview(&a);
  window.addSubview(&b);
  a.setFrame({0, 0, 100, 30});
  b.setFrame({0, 40, 100, 30});
  QMEditingShortcuts::install(a);
  QMEditingShortcuts::install(b);
  window.show();
  window.activateWindow();
  a.setStringValue("alpha");
  b.setStringValue("beta");
  // The focus is put on b while the shortcuts below are given to a, so the test can tell the
  // window's focus widget from the field that was passed in.
  b.setFocus(Qt::OtherFocusReason);
  uikittest::processEvents();
  ASSERT_EQ(window.focusWidget(), &b);

  const QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(performKeyEquivalent(a, selectAll));
  EXPECT_EQ(b.selectedText(), "beta") << "sent to the focus widget, not the field";
  EXPECT_FALSE(a.hasSelectedText());

  // Shift added to Ctrl, no modifier at all, and a letter outside the handled set all return
  // false, which tells the caller that the key was not used.
  const QKeyEvent shiftCopy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  const QKeyEvent plainC(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c");
  const QKeyEvent ctrlZ(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(performKeyEquivalent(a, shiftCopy));
  EXPECT_FALSE(performKeyEquivalent(a, plainC));
  EXPECT_FALSE(performKeyEquivalent(a, ctrlZ));

  // These steps build on each other. "beta" is still selected from Ctrl+A, so C copies it, X
  // empties the field, and two pastes give "betabeta". The text put on the clipboard first shows
  // that the copy really replaced it.
  QApplication::clipboard()->setText("before");
  uikittest::pressKey(&b, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "beta");
  uikittest::pressKey(&b, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(b.stringValue(), "");
  uikittest::pressKey(&b, Qt::Key_V, Qt::ControlModifier);
  uikittest::pressKey(&b, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(b.stringValue(), "betabeta");
  window.close();
}

// The window is never shown; setting the state flag is enough for the answer to change.
TEST(Windows, FullScreenIsTheWindowsState) {
  QWidget window;
  EXPECT_FALSE(mn_isFullScreen(window));
  window.setWindowState(Qt::WindowFullScreen);
  EXPECT_TRUE(mn_isFullScreen(window));
}

TEST(TextSize, MeasuresWrappedAndSingleLines) {
  qmsdktest::SdkLog log;
  const QFont font = QMFontUtils::fontWithName("No Such Font Family", 12);
  // The metrics use the same font as the measured texts, so the expected width holds whichever
  // fallback font the machine supplies.
  const QFontMetricsF metrics(font);
  const std::string words = "one two three four five six seven eight nine ten";
  const QSizeF one = sizeWithWidth("one", 1000, font);
  const QSizeF wrapped = sizeWithWidth(words, 60, font);
  // The same words can't fit on one or two lines at a width of 60, so the height must exceed two
  // single lines.
  EXPECT_GT(wrapped.height(), 2 * one.height());
  EXPECT_LE(wrapped.width(), 60);
  EXPECT_NEAR(widthOfStringWithFont("会议 abc", font),
              metrics.horizontalAdvance(QString::fromUtf8("会议 abc")), 0.01);

  // The 26 letters contain no space, so a width of 30 can be kept only by breaking inside the
  // word.
  const QSizeF any = sizeWithFont("abcdefghijklmnopqrstuvwxyz", font, QSizeF(30, 1000));
  EXPECT_LE(any.width(), 30);
  EXPECT_GT(any.height(), 2 * one.height()) << "wraps inside words";
  // The second call allows just one line of height, and the result is cut to that limit although
  // the text needs more.
  const QSizeF capped = sizeWithFont("abcdefghijklmnopqrstuvwxyz", font, QSizeF(30, one.height()));
  EXPECT_LE(capped.height(), one.height());

  // Without a font the text is still measured, and the call logs an error once. settledCount comes
  // first so that the log has settled before the plain count reads it.
  const QSizeF noFont = sizeWithWidth("text", 100, std::nullopt);
  EXPECT_GT(noFont.width(), 0);
  EXPECT_EQ(log.settledCount("E/NSString+Size: ("), 1u);
  EXPECT_EQ(log.count("): font is null"), 1u);
}

}  // namespace
