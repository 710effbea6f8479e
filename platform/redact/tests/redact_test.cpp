// The secret-name rule and the masking of free text.
#include "redact/redact.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The false rows fail at different steps. "session_id" holds no secret stem at all; "secretary"
// holds one but does not end with it; "achmonkey" ends with a listed plain word; "dwKeyLen" splits
// into dw, key, len, and len after key marks a description. In "passWordLen" the joined pass and
// word match, and len again rules them out.
TEST(SecretName, RuleTable) {
  const struct {
    const char* name;
    bool secret;
  } kRows[] = {
      {"account_token", true},
      {"achPassword", true},
      {"encrypted_key", true},
      {"keyboard", false},
      {"monkey", false},
      {"achmonkey", false},
      {"userpwd", true},
      {"sock5password", true},
      {"XMLKey", true},
      {"oauth_consumer_secret", true},
      {"PASSWD", true},
      {"user_credentials", true},
      {"keyframe_interval", false},
      {"max_key_frame_interval", false},
      {"key_type", false},
      {"dwKeyLen", false},
      {"pwd_len", false},
      {"pubkey_alg", false},
      {"secretary", false},
      {"tokenizer", false},
      {"session_id", false},
      {"passport_no", false},
      {"", false},
      {"_", false},
      // A secret word the case rule cuts in two.
      {"passWord", true},
      {"userPassWord", true},
      {"pass_word", true},
      {"passPhrase", true},
      {"passWordLen", false},
      {"accessToken", true},
      {"meetingToken", true},
      {"userId", false},
      {"passWorld", false},
  };
  for (const auto& r : kRows) EXPECT_EQ(r.secret, redact::isSecretFieldName(r.name)) << r.name;
}

// The quick stem check folds letters and digits into 128 bytes and gives up when they do not fit,
// so the 300 letters go on to the split into parts.
TEST(SecretName, LongNamesTakeTheWholeRule) {
  const std::string plain(300, 'a');
  EXPECT_FALSE(redact::isSecretFieldName(plain));
  EXPECT_TRUE(redact::isSecretFieldName(plain + "_token"));
  // Underscores are not folded, so these names still fit the buffer. Both pass the quick check on
  // "pass"; only the split and joined parts tell "password" from "passport".
  EXPECT_TRUE(redact::isSecretFieldName(std::string(200, '_') + "passWord"));
  EXPECT_FALSE(redact::isSecretFieldName(std::string(200, '_') + "passport"));
}

// A false answer makes redactLine return the line as it is, so a secret written as "token: abc"
// without quotes stays readable.
TEST(RedactLine, LinesWithoutQuotesOrEqualsNeedNoLook) {
  EXPECT_FALSE(redact::mayHoldSecret("token: abc, password hunter2"));
  EXPECT_FALSE(redact::mayHoldSecret(""));
  EXPECT_TRUE(redact::mayHoldSecret("token=abc"));
  EXPECT_TRUE(redact::mayHoldSecret(R"({"a": 1})"));
  // The length 3 takes in the leading NUL, the '=' and the literal's own terminator; without it
  // the string would be empty.
  EXPECT_TRUE(redact::mayHoldSecret(std::string("\0=", 3)));
}

// JSON members are masked first, then pairs in the result, which is how the token inside the "url"
// string is caught. A pair's value runs on over a second '=', so "abc=def" goes as a whole. An
// unclosed string is masked to the end of the line and, having no closing quote, loses its opening
// one too.
TEST(RedactLine, MasksSecretMembersAndPairsAndNothingElse) {
  const struct {
    const char* line;
    const char* out;
  } kRows[] = {
      {"no secrets here", "no secrets here"},
      {R"({"userId": "42", "accessToken": "abc"})",
       R"({"userId": "42", "accessToken": "<redacted>"})"},
      {R"({"passWord":"x\"y","n":1})", R"({"passWord":"<redacted>","n":1})"},
      {R"({"key": 12345, "len": 3})", R"({"key": <redacted>, "len": 3})"},
      {R"({"credentials": {"user": "a", "secret": "b"}, "ok": true})",
       R"({"credentials": <redacted>, "ok": true})"},
      {R"({"token": ["a", "b]"], "x": 1})", R"({"token": <redacted>, "x": 1})"},
      {R"({"keyframe_interval": 30})", R"({"keyframe_interval": 30})"},
      {R"(a "token" in a sentence)", R"(a "token" in a sentence)"},
      {"GET /p?accessToken=abc&id=7 done", "GET /p?accessToken=<redacted>&id=7 done"},
      {"password = hunter2; user = bob", "password = <redacted>; user = bob"},
      {"pwd='a b' next", "pwd='<redacted>' next"},
      {"token=abc=def x", "token=<redacted> x"},
      {"if (key == 3) key<=4", "if (key == 3) key<=4"},
      {"key_type=aes key=", "key_type=aes key="},
      {R"({"url": "https://h/x?token=s3cr3t"})", R"({"url": "https://h/x?token=<redacted>"})"},
      // Broken JSON: what is left after the break is passed on.
      {R"({"token": "never closed)", R"({"token": <redacted>)"},
      {R"({"unclosed)", R"({"unclosed)"},
  };
  for (const auto& r : kRows) EXPECT_EQ(r.out, redact::redactLine(r.line)) << r.line;
}

// The explicit lengths keep the NUL inside the text. The '=' has no name before it and is passed
// over, while the single byte 0x01 after "token": counts as an unquoted value and is masked.
TEST(RedactLine, TakesAnyBytes) {
  const std::string bytes("\xff\"\xfe\":=\x00\"token\":\x01", 16);
  const std::string out = redact::redactLine(bytes);
  EXPECT_EQ(std::string("\xff\"\xfe\":=\x00\"token\":", 15) + "<redacted>", out);
}

}  // namespace
