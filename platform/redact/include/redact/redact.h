// Secrets out of printed text.
//
// The name rule: a name looks secret when one of its word parts is, or ends
// with, password, passwd, pwd, passphrase, secret, token, key, psk or
// credential(s). Parts are cut at '_' and other non-alphanumerics, at
// letter/digit changes and at lower-to-upper case changes, so
// "account_token", "achPassword", "encrypted_key", "userpwd" and
// "sock5password" are secret while "keyboard", "monkey", "keyframe" and
// "pubkey" are not, nor a secret word directly followed by a part that
// describes it ("key_type", "pwd_len", "key_path", "max_key_frame_interval").
// Two neighbouring parts are also read as one word, so a secret word cut by
// the case rule ("passWord", "pass_word") is still seen.
//
// Thread safety: every function may be called from any thread; they keep no
// state beyond constant tables.
#ifndef REDACT_REDACT_H
#define REDACT_REDACT_H

#include <string>
#include <string_view>

namespace redact {

// What stands in place of a masked value.
inline constexpr std::string_view kRedacted = "<redacted>";

bool isSecretFieldName(std::string_view name);

// The line with the value of every secret-named JSON member ("name": value,
// a whole object or array included) and of every secret-named key=value pair
// replaced by kRedacted. A JSON string value keeps its quotes
// ("token": "<redacted>"); a pair's value ends at a blank, '&', ',', ';',
// ')', ']', '}' or a quote, unless it is quoted itself. Text that is neither
// comes back unchanged, also when it is not valid JSON or UTF-8.
std::string redactLine(std::string_view line);

// False when redactLine would give the line back unchanged without looking
// further: it holds neither a double quote nor an '='.
bool mayHoldSecret(std::string_view line);

}  // namespace redact

#endif  // REDACT_REDACT_H
