/*
 * Pins down the two ways JSON is written: compact text, which keeps every value, and masked text
 * for logs, where secrets become "***". Masking is tested on parsed values, on received texts that
 * may be cut or broken, on secrets registered at run time and on passwords inside an SDP. Several
 * tests also check that the compact form still holds the secret, since masking must not touch what
 * is sent.
 */
#include "runtime/json_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

using nlohmann::json;

namespace {

// Wraps inner in depth arrays: Nested(2, 1) is [[1]].
json Nested(int depth, json inner) {
  for (int i = 0; i < depth; i++) inner = json::array({inner});
  return inner;
}

TEST(JsonText, CompactTextSortsKeysByByteKeepsNonAsciiAndReplacesBrokenUtf8) {
  struct Case {
    const char* what;
    json value;
    std::string expected;
  };
  // Byte order puts "_" before "a" and "Z" before "z". A broken UTF-8 byte turns into the
  // replacement character EF BF BD, in keys as in values. The literal "a\xFF" "b" is split because
  // the hex escape would otherwise take the b as a further digit. At kMaxJsonDepth arrays the text
  // is written in full; one more and the whole result is "null", not a shortened text.
  const Case cases[] = {
      {"keys in byte order, nested too, no blanks",
       json{{"b", 1}, {"a", json{{"z", true}, {"Z", nullptr}}}, {"_", json::array({2, "x"})}},
       R"({"_":[2,"x"],"a":{"Z":null,"z":true},"b":1})"},
      // 0xC3 sorts after every ASCII byte.
      {"non-ASCII key after ASCII", json{{"\xC3\xA9t\xC3\xA9", 1}, {"z", 2}},
       "{\"z\":2,\"\xC3\xA9t\xC3\xA9\":1}"},
      {"non-ASCII value as is", json{{"name", "\xE4\xBC\x9A\xE8\xAE\xAE"}},
       "{\"name\":\"\xE4\xBC\x9A\xE8\xAE\xAE\"}"},
      {"invalid UTF-8 in a value", json{{"v", "a\xFF" "b"}}, "{\"v\":\"a\xEF\xBF\xBD" "b\"}"},
      {"invalid UTF-8 in a key", json{{"k\xC3", 1}}, "{\"k\xEF\xBF\xBD\":1}"},
      {"control characters escaped", json{{"v", "a\nb"}}, R"({"v":"a\nb"})"},
      {"a scalar", json(5), "5"},
      {"deepest allowed", Nested(qmp::kMaxJsonDepth, 1),
       std::string(qmp::kMaxJsonDepth, '[') + "1" + std::string(qmp::kMaxJsonDepth, ']')},
      {"too deep", Nested(qmp::kMaxJsonDepth + 1, 1), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qmp::CompactJson(c.value), c.expected);
  }
}

TEST(JsonText, MaskingHidesEverySecretKeyAtAnyDepthAndLeavesTheValueAlone) {
  const char* secrets[] = {"token",       "password",       "passWord",      "credential", "accessToken",
                           "accesstoken", "sys_user_token", "account_token", "authSign",
                           "projector_id"};
  // Keys match exactly: another case, a plural or a trailing blank makes an ordinary key.
  const char* nearMisses[] = {"Token", "tokens", "PASSWORD", "accessTOKEN", "authsign", "", "token "};
  EXPECT_EQ(sizeof(secrets) / sizeof(secrets[0]), 10u);
  for (const char* key : secrets) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(qmp::IsSecretKey(key));
    // The key stands at the top, in an object inside an array and two objects down, with a string,
    // a number and an object as its value. Each value must be replaced whole, whatever its type.
    const json sent = {{key, "s3cret"},
                       {"list", json::array({json{{key, 42}}, "keep"})},
                       {"inner", json{{"deeper", json{{key, json{{"a", "b"}}}}}}},
                       {"plain", "visible"}};
    const std::string masked = qmp::MaskedJson(sent);
    // Both sides are parsed, so the comparison does not depend on where the key under test sorts
    // among "inner", "list" and "plain".
    EXPECT_EQ(json::parse(masked), json::parse(std::string(R"({"inner":{"deeper":{")") + key +
                                               R"(":"***"}},"list":[{")" + key +
                                               R"(":"***"},"keep"],"plain":"visible",")" + key +
                                               R"(":"***"})"));
    EXPECT_EQ(sent[key], "s3cret");
    EXPECT_NE(qmp::CompactJson(sent).find("s3cret"), std::string::npos);
  }
  for (const char* key : nearMisses) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(qmp::IsSecretKey(key));
    EXPECT_EQ(qmp::MaskedJson(json{{key, "v"}}), qmp::CompactJson(json{{key, "v"}}));
  }
  // A secret key as an array element is no key.
  EXPECT_EQ(qmp::MaskedJson(json::array({"token", "x"})), R"(["token","x"])");
  // Past the depth limit nothing of the value is written, so the token cannot show either.
  EXPECT_EQ(qmp::MaskedJson(Nested(qmp::kMaxJsonDepth + 1, json{{"token", "t"}})), "null");
}

TEST(JsonText, ReceivedTextIsMaskedWhetherOrNotItParses) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  // One array too deep for the parser's limit, so the text is masked as it stands: its brackets
  // remain and only the token's value changes.
  const std::string deep = std::string(qmp::kMaxJsonDepth + 1, '[') + R"({"token":"t"})" +
                           std::string(qmp::kMaxJsonDepth + 1, ']');
  const Case cases[] = {
      {"parses: compact and masked", R"({ "b":1, "a":{"password":"p"} })",
       R"({"a":{"password":"***"},"b":1})"},
      {"parses: a scalar", "12", "12"},
      {"cut inside the secret", R"({"topic":"x","token":"abc)", R"({"topic":"x","token":"***")"},
      {"cut after the secret", R"({"token" : "abc", "x":)", R"({"token" : "***", "x":)"},
      {"number and literal secrets", R"({"password":12345,"credential": true,)",
       R"({"password":"***","credential": "***",)"},
      {"bracketed secret, then a cut", R"({"accessToken":{"a":["}",1]},"n":1)",
       R"({"accessToken":"***","n":1)"},
      {"unclosed bracketed secret", R"({"authSign":[1,2)", R"({"authSign":"***")"},
      {"escaped key", R"({"tok\u0065n":"s","x")", R"({"tok\\u0065n":"***","x")"},
      {"escaped quote inside the secret", R"({"token":"a\"b","x")", R"({"token":"***","x")"},
      {"a key at the very end", R"({"token")", R"({"token")"},
      {"secret as a value is left", R"(["token","v")", R"(["token","v")"},
      {"empty secret value", R"({"token":,"a":1)", R"({"token":"***","a":1)"},
      {"line breaks and controls escaped", "not json\r\n\x01\x1b]0;T\x07", R"(not json\r\n\x01\x1b]0;T\x07)"},
      {"invalid UTF-8 shown as its bytes", "x\xC3(\xE4\xBC", R"(x\xc3(\xe4\xbc)"},
      {"valid non-ASCII kept", "\xE4\xBC\x9A{", "\xE4\xBC\x9A{"},
      {"too deep to parse", deep,
       std::string(qmp::kMaxJsonDepth + 1, '[') + R"({"token":"***"})" +
           std::string(qmp::kMaxJsonDepth + 1, ']')},
      {"a NUL does not end the text", std::string(R"({"a":1})") + '\0' + R"({"token":"t"})",
       R"({"a":1}\x00{"token":"***"})"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qmp::MaskedJsonText(c.text), c.expected);
  }
}

TEST(JsonText, ALogSecretIsHiddenUnderEveryKeyAndInsideTexts) {
  // The short text is not taken as a secret: it appears unmasked under "keep" below, whereas the
  // long one is hidden. Nothing here removes the long one again, so it may stay registered for
  // later tests in the same process.
  qmp::AddLogSecret("short");
  qmp::AddLogSecret("0123456789abcdef-secret");
  const json sent = {{"sid", "0123456789abcdef-secret"},
                     {"url", "wss://h/x?sid=0123456789abcdef-secret&a=1"},
                     {"keep", "short"}};
  // The secret is hidden by its value, not its key: "sid" is no secret key, and in the URL only
  // the matching part is replaced.
  EXPECT_EQ(json::parse(qmp::MaskedJson(sent)),
            json::parse(R"({"keep":"short","sid":"***","url":"wss://h/x?sid=***&a=1"})"));
  EXPECT_EQ(qmp::MaskedJsonText("not json 0123456789abcdef-secret"), "not json ***");
  EXPECT_NE(qmp::CompactJson(sent).find("0123456789abcdef-secret"), std::string::npos);
}

TEST(JsonText, IcePasswordsOfAnSdpAreHiddenInEveryLoggedForm) {
  // Two passwords, one ended by CR LF and the other by LF alone, so both line endings must stop
  // the masking. The ufrag line is to stay readable.
  const std::string sdp =
      "v=0\r\na=ice-ufrag:Ab12\r\na=ice-pwd:s3cr+t/Pass0123456789abcd\r\na=setup:actpass\r\n"
      "a=ice-pwd:other\n";
  // One line: its line breaks escaped.
  EXPECT_EQ(qmp::MaskedSdp(sdp),
            R"(v=0\r\na=ice-ufrag:Ab12\r\na=ice-pwd:***\r\na=setup:actpass\r\na=ice-pwd:***\n)");
  // Inside a message: parsed, and as a text that does not parse.
  const json invite = {{"body", {{"sdp", sdp}}}};
  EXPECT_EQ(qmp::MaskedJson(invite).find("s3cr+t"), std::string::npos);
  EXPECT_NE(qmp::MaskedJson(invite).find("a=ice-pwd:***"), std::string::npos);
  // The first 60 characters end seven characters into the first password. The text no longer
  // parses, and the part of the password that is left must still be hidden.
  const std::string cut = qmp::CompactJson(invite).substr(0, 60);
  EXPECT_EQ(qmp::MaskedJsonText(cut).find("s3cr+t"), std::string::npos) << qmp::MaskedJsonText(cut);
  // What is sent keeps it.
  EXPECT_NE(qmp::CompactJson(invite).find("s3cr+t/Pass"), std::string::npos);
  // An empty password at the very end, with no line break after it, is masked as well.
  EXPECT_EQ(qmp::MaskedSdp("a=ice-pwd:"), "a=ice-pwd:***");
}

}  // namespace
