// The one-person strip of the main video view on the offscreen kit: its texts by the flag and by
// whether the user is staff (the single sentence sticks once shown), the
// sentence laid out from the design's rows, the links, and the copy link's
// clipboard text and notice.
#include "qmviews/qmonepersontoastview.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <memory>
#include <string>

#include "qmconference/qmconferenceitemmodel.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmviews/qmtoastmanager.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "uikit/clipboard.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"
#include "windowtest/media_fixture.h"

namespace {

using uikit::Rect;

using windowtest::designFrame;

// Each test gets a new strip in its own window, but the language and the staff flag belong to the
// whole process. The constructor forces English and the destructor puts both back, so a test that
// turns the flag on can't change what the next one sees.
class OnePerson : public ::testing::Test {
 protected:
  OnePerson() {
    QMBundleBridge::setLanguage(std::string("en"));
    window.setContentSize(uikit::Size{1000, 60});
    strip->setGeometry(0, 10, 1000, 40);
    strip->setupView();
    strip->setToastManager(&toasts);
    // Starting hidden gives the later visibility checks their meaning: only the show call can have
    // brought the strip up.
    strip->setHidden(true);
    window.makeKeyAndOrderFront();
    loop.runUntilIdle();
    // The blanks in front and the tab behind are deliberate: a copy that trimmed or tidied the
    // password would no longer match.
    info->password = std::string("  83 41-92\t");
  }
  ~OnePerson() override {
    QMClientConfigManager::sharedInstance().setIsStaff(false);
    QMBundleBridge::setLanguage(std::nullopt);
  }
  std::string text(uikit::Label* l) { return l->stringValue(); }

  // Order matters here: members are built from top to bottom and destroyed in reverse, so
  // `windows` exists before the toast manager takes its address and outlives it. The same holds
  // for `window` and the strip, a raw pointer that the fixture never deletes.
  uikittest::KitRunLoop loop;
  QMWindowManager windows;
  QMToastManager toasts{&windows};
  uikit::Window window;
  QMOnePersonToastView* strip = new QMOnePersonToastView(&window);
  std::shared_ptr<QMConferenceItemModel> info = std::make_shared<QMConferenceItemModel>();
};

TEST_F(OnePerson, StaffSeeBothSentencesWithTheirLinks) {
  QMClientConfigManager::sharedInstance().setIsStaff(true);
  int added = 0;
  strip->showToastWithMeetingInfo(info, true, [&] { ++added; });
  EXPECT_FALSE(strip->isHidden());
  EXPECT_EQ(text(strip->text1), QMViewsText("TEXT_1_LABEL"));
  EXPECT_EQ(strip->addMemberButton->titleText(), QMViewsText("TEXT_2_LABEL"));
  EXPECT_EQ(text(strip->text2), QMViewsText("TEXT_3_LABEL"));
  EXPECT_EQ(strip->passwordCopyButton->titleText(), QMViewsText("TEXT_4_LABEL"));
  EXPECT_EQ(text(strip->text3), QMViewsText("TEXT_5_LABEL"));
  EXPECT_EQ(strip->backgroundColor(), QMColorUtils::colorWithHex("#000000", 0.8));
  // The picture has to be taken before the click, which hides the strip.
  uikittest::saveScreenshot(&window, uikittest::screenshotName("one-person toast"));
  strip->addMemberButton->click();
  // Draining the loop comes before the checks, so work that the click queued has run by then; it
  // also happens while `added`, captured by reference, is still alive.
  loop.runUntilIdle();
  EXPECT_EQ(added, 1);
  EXPECT_TRUE(strip->isHidden());

  // The same strip is shown again with the flag turned over. The copy link keeps its title, while
  // the other four parts take new texts.
  strip->showToastWithMeetingInfo(info, false, nullptr);
  EXPECT_EQ(text(strip->text1), QMViewsText("TEXT_6_LABEL"));
  EXPECT_EQ(strip->addMemberButton->titleText(), QMViewsText("TEXT_7_LABEL"));
  EXPECT_EQ(text(strip->text2), QMViewsText("TEXT_8_LABEL"));
  EXPECT_EQ(strip->passwordCopyButton->titleText(), QMViewsText("TEXT_4_LABEL"));
  EXPECT_EQ(text(strip->text3), QMViewsText("TEXT_9_LABEL"));
  // Without a handler the first link only hides.
  strip->addMemberButton->click();
  loop.runUntilIdle();
  EXPECT_TRUE(strip->isHidden());
}

// The staff flag is left alone here, so the user counts as a guest. The order true, false, true on
// one strip is the point: the first true gives the sentence in parts, false switches to the single
// sentence, and the second true no longer brings the parts back.
TEST_F(OnePerson, AGuestKeepsTheSingleSentenceOnceShown) {
  strip->showToastWithMeetingInfo(info, true, nullptr);
  EXPECT_TRUE(strip->text_qenmeetingPc->isHidden());
  EXPECT_FALSE(strip->text1->isHidden());
  strip->showToastWithMeetingInfo(info, false, nullptr);
  EXPECT_FALSE(strip->text_qenmeetingPc->isHidden());
  EXPECT_EQ(text(strip->text_qenmeetingPc), QMViewsText("TEXT_EXTERNAL_QENMEETING_PC"));
  EXPECT_TRUE(strip->text1->isHidden());
  EXPECT_TRUE(strip->passwordCopyButton->isHidden());
  strip->showToastWithMeetingInfo(info, true, nullptr);
  EXPECT_FALSE(strip->text_qenmeetingPc->isHidden());
  EXPECT_TRUE(strip->addMemberButton->isHidden());
}

// The design's rows give each element its line and the sentence its start;
// each element is as wide as its text and the next follows one space (two
// points between Chinese parts) after it: no two run together, none leaves
// a gap.
TEST_F(OnePerson, TheSentenceRunsOnFromTheRowsStartWithoutGapsOrOverlaps) {
  // Two languages times two flag values make the four rows below; a row added to the strip's
  // layout fails here until the table is extended.
  EXPECT_EQ(QMOnePersonToastView::kLayoutRowCount, 4u);
  // From these rectangles the test uses only the start of `text1` and each element's y and height.
  // The other x values and the widths are not compared, since they can overlap: in the first row
  // `text2` runs to 346 + 300 = 646, past the copy link's 576.
  struct Row {
    bool alone;
    const char* language;
    Rect text1, link, text2, copy, text3;
  };
  const Row rows[] = {
      {false, "en", {40, 13, 270, 18}, {271, 11, 100, 18}, {346, 13, 300, 18}, {576, 11, 130, 18},
       {706, 13, 100, 18}},
      {false, "zh-Hans", {40, 13, 160, 18}, {176, 11, 80, 18}, {244, 13, 150, 18},
       {367, 11, 60, 18}, {426, 13, 100, 18}},
      {true, "en", {40, 13, 270, 18}, {291, 11, 140, 18}, {426, 13, 30, 18}, {451, 11, 130, 18},
       {576, 13, 150, 18}},
      // This system's row: the one of the systems from 10.13 but 10.15.
      {true, "zh-Hans", {40, 13, 170, 18}, {180, 11, 120, 18}, {296, 13, 30, 18},
       {324, 11, 60, 18}, {384, 13, 100, 18}},
  };
  QMClientConfigManager::sharedInstance().setIsStaff(true);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.language) + (r.alone ? " alone" : " invited"));
    // The language has to be set before the show call, and the widths below are measured after it,
    // so they belong to the texts of this row.
    QMBundleBridge::setLanguage(std::string(r.language));
    strip->showToastWithMeetingInfo(info, r.alone, nullptr);
    const bool english = std::string(r.language) == "en";
    const int gap = english ? QFontMetrics(strip->text1->font()).horizontalAdvance(QLatin1Char(' ')) : 2;
    const struct {
      QWidget* element;
      Rect design;
      int textWidth;
    } parts[] = {
        {strip->text1, r.text1, strip->text1->sizeHint().width()},
        {strip->addMemberButton, r.link, strip->addMemberButton->titleWidth()},
        {strip->text2, r.text2, strip->text2->sizeHint().width()},
        {strip->passwordCopyButton, r.copy, strip->passwordCopyButton->titleWidth()},
        {strip->text3, r.text3, strip->text3->sizeHint().width()},
    };
    // `x` carries the expected left edge along the sentence. With a first text 200 wide and a gap
    // of 4, say, the link must start at 40 + 200 + 4 = 244, whatever x its row names.
    int x = r.text1.x;
    for (const auto& part : parts) {
      const Rect f = designFrame(part.element);
      EXPECT_EQ(f, (Rect{x, part.design.y, part.textWidth, part.design.height}))
          << part.element->metaObject()->className();
      // An empty text would satisfy the frame check with a width of zero, so this rules it out.
      EXPECT_GT(part.textWidth, 0);
      x = f.x + f.width + gap;
    }
    // By now `x` is one gap past the last part, so the whole sentence must end short of the close
    // button.
    EXPECT_LT(x, designFrame(strip->closeButton).x);
    EXPECT_TRUE(uikittest::cutTexts(strip).empty());
  }
  uikittest::processEvents();
  uikittest::saveScreenshot(&window, uikittest::screenshotName("one-person toast zh-Hans alone"));
  // These three frames don't depend on the row, so one check after the loop is enough. The icon
  // ends at 17 + 14 = 31, nine points before the text's start at 40.
  EXPECT_EQ(designFrame(strip->infoImageView), (Rect{17, 12, 14, 14}));
  EXPECT_EQ(designFrame(strip->text_qenmeetingPc), (Rect{40, 13, 900, 18}));
  EXPECT_EQ(designFrame(strip->closeButton), (Rect{972, 13, 16, 16}));
}

TEST_F(OnePerson, CopyPutsExactlyThePasswordAndQueuesTheNotice) {
  uikit::setClipboardText("before");
  // True on a fresh strip gives even a guest the sentence in parts; with false the copy link would
  // be hidden.
  strip->showToastWithMeetingInfo(info, true, nullptr);
  strip->passwordCopyButton->click();
  loop.runUntilIdle();
  EXPECT_EQ(uikit::clipboardText(), std::optional<std::string>("  83 41-92\t"));
  // This one is an ASSERT because the lines after it dereference the message.
  ASSERT_NE(toasts.currentToastMessage(), nullptr);
  EXPECT_EQ(toasts.currentToastMessage()->text(), QMViewsText("PASSWORD_COPY_TOAST"));
  EXPECT_EQ(toasts.currentToastMessage()->messageType, 16);
  EXPECT_EQ(toasts.currentToastMessage()->client(), nullptr);
  EXPECT_TRUE(strip->isHidden());
  // Without a password the clipboard keeps what it held.
  uikit::setClipboardText("kept");
  // The copy above hid the strip, so it is shown again, now with a model whose password was never
  // set.
  strip->showToastWithMeetingInfo(std::make_shared<QMConferenceItemModel>(), true, nullptr);
  strip->passwordCopyButton->click();
  loop.runUntilIdle();
  EXPECT_EQ(uikit::clipboardText(), std::optional<std::string>("kept"));
  strip->closeButton->click();
  loop.runUntilIdle();
  EXPECT_TRUE(strip->isHidden());
}

}  // namespace
