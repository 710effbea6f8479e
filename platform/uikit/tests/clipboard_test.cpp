/*
 * Copies texts to the system clipboard through uikit and reads them back, telling a cleared
 * clipboard (no value) from an empty text.
 */
#include "uikit/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

namespace {

TEST(Clipboard, HoldsTheTextLastCopied) {
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(uikit::clipboardText(), std::nullopt);
  uikit::setClipboardText("会议号 123 456 789");
  EXPECT_EQ(uikit::clipboardText(), "会议号 123 456 789");
  uikit::setClipboardText("");
  EXPECT_EQ(uikit::clipboardText().value_or("x"), "");
}

}  // namespace
