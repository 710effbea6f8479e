// The system clipboard's text.
//
// REQUIRES: the main thread.
#ifndef UIKIT_CLIPBOARD_H
#define UIKIT_CLIPBOARD_H

#include <optional>
#include <string>

namespace uikit {

// Replaces what the clipboard holds with text.
void setClipboardText(const std::string& text);
// The clipboard's text; nothing when it holds none.
std::optional<std::string> clipboardText();

}  // namespace uikit

#endif  // UIKIT_CLIPBOARD_H
