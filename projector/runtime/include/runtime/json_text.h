// JSON as text, the one way the projection and RTC media code writes it.
//
// CompactJson is what is sent and handed between objects: no blanks, object
// keys in ascending byte order, non-ASCII characters written as they are,
// invalid UTF-8 in strings or keys replaced by U+FFFD. Every JSON that reaches
// a log line goes through MaskedJson or MaskedJsonText instead, so that no
// secret is ever logged; what is sent is never masked.
//
// Thread safety: pure functions, any thread. None of them throws.
#ifndef RUNTIME_JSON_TEXT_H
#define RUNTIME_JSON_TEXT_H

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace qmp {

// Containers nested deeper than this are not written: the writer of the
// JSON library recurses, and a received document must not exhaust the stack.
constexpr int kMaxJsonDepth = 512;

// The compact text of value. A value nested deeper than kMaxJsonDepth gives
// "null"; memory exhaustion gives an empty text.
std::string CompactJson(const nlohmann::json& value) noexcept;

// CompactJson of a copy of value in which the value of every secret key
// (IsSecretKey), at any depth and of any type, is the string "***".
std::string MaskedJson(const nlohmann::json& value) noexcept;

// A received text for a log line. When it parses as JSON (nested at most
// kMaxJsonDepth deep): its MaskedJson. Otherwise the text itself with the
// value after every quoted secret key and its colon written as "***" (a
// quoted value through its closing quote, a bracketed one through its closing
// bracket, any other up to the next comma, bracket or blank; the end of the
// text ends each), invalid UTF-8 replaced by U+FFFD and control characters
// written as JSON escapes (\n, \r, \t, \u00XX), so the line stays one line.
std::string MaskedJsonText(const std::string& text) noexcept;

// An SDP for a log line: the value of every "a=ice-pwd:" attribute, and
// every value given to AddLogSecret, written as "***". MaskedJson and
// MaskedJsonText mask ICE passwords inside the texts they write the same way.
std::string MaskedSdp(const std::string& sdp) noexcept;

// Whether an object key names a secret: "token", "password", "passWord",
// "credential", "accessToken", "accesstoken", "sys_user_token",
// "account_token", "authSign" or "projector_id", exactly.
bool IsSecretKey(const std::string& key) noexcept;

// From now on MaskedJson and MaskedJsonText also write "***" for every
// occurrence of value, under any key or inside any text. Values shorter
// than 8 bytes are not taken; the last 16 values are kept.
void AddLogSecret(const std::string& value) noexcept;

}  // namespace qmp

#endif  // RUNTIME_JSON_TEXT_H
