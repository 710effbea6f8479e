// Text from outside (a server's reply, a peer's message, a header) made safe
// for a log line: whatever it holds, it stays one line of printable text and
// cannot forge a line, move the terminal's cursor or set its title.
//
// escapeForLog writes, in place of
//   - a line feed, carriage return or tab: \n, \r, \t;
//   - a backslash: \\ (so an escape in the output always stands for a byte);
//   - every other byte below 0x20, DEL and every byte that is not part of
//     valid UTF-8 (a stray continuation, a cut or overlong sequence, a
//     surrogate, beyond U+10FFFF): \xNN, NUL and ESC included;
//   - the C1 controls U+0080..U+009F and the line and paragraph separators
//     U+2028 and U+2029: \uNNNN.
// Everything else, valid UTF-8 included, is copied as it is. With maxBytes
// below the text's size only its first maxBytes bytes are written (cut at
// a character's start), followed by "...(N bytes)" with the whole size.
//
// It masks no secrets: text that may carry one goes through redactLine
// (redact.h) first.
//
// Thread safety: any thread; no state.
#ifndef REDACT_LOG_ESCAPE_H
#define REDACT_LOG_ESCAPE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace redact {

std::string escapeForLog(std::string_view text, size_t maxBytes = std::string_view::npos);

}  // namespace redact

#endif  // REDACT_LOG_ESCAPE_H
