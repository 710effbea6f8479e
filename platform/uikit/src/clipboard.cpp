/*
 * Reads and writes the system clipboard as UTF-8 text, on the main thread.
 */
#include "uikit/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "qt_convert.h"
#include "uikit/main_thread.h"

namespace uikit {

void setClipboardText(const std::string& text) {
  UIKIT_REQUIRE_MAIN_THREAD();
  QGuiApplication::clipboard()->setText(toQString(text));
}

std::optional<std::string> clipboardText() {
  UIKIT_REQUIRE_MAIN_THREAD();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // No text at all gives nullopt; text that is present but empty gives an empty string.
  if (data == nullptr || !data->hasText()) return std::nullopt;
  return toUtf8(data->text());
}

}  // namespace uikit
