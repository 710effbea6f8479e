// The dictionary lookups against a table of stored values, their answers to
// receivers and values of the wrong type, the JSON texts both ways, and
// dotted paths.
#include "qmsdk/qmdictionary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using nlohmann::json;

// These two are the answers expected when a stored number lies outside the range of long long: the
// lookups clamp and do not wrap around.
constexpr long long kMax = std::numeric_limits<long long>::max();
constexpr long long kMin = std::numeric_limits<long long>::min();

// Parsed once on the first call and then shared by reference, so the tests must leave it
// unchanged. The value of "huge" is 2^64 - 1, which JSON keeps as an unsigned integer beyond the
// long long range.
const json& storedValues() {
  static const json d = json::parse(R"({
    "text": "abc", "empty": "", "numText": "12", "int": 42, "neg": -7, "float": 3.9, "negFloat": -3.9,
    "true": true, "false": false, "zero": 0, "null": null, "dict": {"b": 1}, "arr": [1],
    "huge": 18446744073709551615, "bigFloat": 1e30, "smallFloat": -1e30, "half": 0.5
  })");
  return d;
}

TEST(DictionaryLookups, TypedLookupsOfEveryKindOfStoredValue) {
  // Lookups do not convert between text and number: "12" gives 0 as an integer, and 42 gives no
  // text. Fractions are cut towards zero, so 3.9 gives 3 and -3.9 gives -3. The flag comes from
  // the stored number and not from the cut one: 0.5 gives integer 0 but flag true. A stored null
  // counts as present, so it does not bring in the default.
  const struct {
    const char* key;  // null: the key argument is missing
    std::optional<std::string> text;
    long long integer;
    bool flag;
  } kRows[] = {
      {"text", "abc", 0, false},
      {"empty", "", 0, false},
      {"numText", "12", 0, false},
      {"int", std::nullopt, 42, true},
      {"neg", std::nullopt, -7, true},
      {"float", std::nullopt, 3, true},
      {"negFloat", std::nullopt, -3, true},
      {"true", std::nullopt, 1, true},
      {"false", std::nullopt, 0, false},
      {"zero", std::nullopt, 0, false},
      {"half", std::nullopt, 0, true},
      {"null", std::nullopt, 0, false},
      {"dict", std::nullopt, 0, false},
      {"arr", std::nullopt, 0, false},
      {"huge", std::nullopt, kMax, true},
      {"bigFloat", std::nullopt, kMax, true},
      {"smallFloat", std::nullopt, kMin, true},
      // Absent: the defaults (below); missing key argument: nothing at all.
      {"absent", "def", 5, true},
      {nullptr, std::nullopt, 0, false},
  };
  const json& d = storedValues();
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.key != nullptr ? r.key : "(no key)");
    // The defaults "def", 5 and true differ from the wrong-type answers (nothing, 0, false), so a
    // row shows whether the default was wrongly used.
    EXPECT_EQ(r.text, QM_stringForKey(d, r.key, std::string("def")));
    EXPECT_EQ(r.integer, QM_longLongForKey(d, r.key, 5));
    EXPECT_EQ(r.integer, QM_integerForKey(d, r.key, 5));
    EXPECT_EQ(r.flag, QM_boolForKey(d, r.key, true));
  }
  // Without a default: nothing, 0, NO for an absent key.
  EXPECT_EQ(std::nullopt, QM_stringForKey(d, "absent"));
  EXPECT_EQ(0, QM_integerForKey(d, "absent"));
  EXPECT_EQ(0, QM_longLongForKey(d, "absent"));
  EXPECT_FALSE(QM_boolForKey(d, "absent"));
  EXPECT_EQ(std::optional<std::string>("abc"), QM_stringForKey(d, std::string("text")));
  EXPECT_EQ(42, QM_integerForKey(d, std::optional<std::string>("int")));
  // A missing key argument gives nothing even with a default; the default is for a key that the
  // dictionary lacks.
  EXPECT_EQ(std::nullopt, QM_stringForKey(d, std::nullopt, "def"));
}

TEST(DictionaryLookups, ObjectLookupsKeepNothingAndEmptyApart) {
  const json& d = storedValues();
  // The outer optional tells the two cases apart: a stored null is a present value holding JSON
  // null, while an absent key without a default is an empty optional.
  EXPECT_EQ(std::optional<json>(json(nullptr)), QM_objectForKey(d, "null", json("def")));
  EXPECT_EQ(std::optional<json>("def"), QM_objectForKey(d, "absent", json("def")));
  EXPECT_EQ(std::nullopt, QM_objectForKey(d, "absent"));
  EXPECT_EQ(std::nullopt, QM_objectForKey(d, nullptr, json("def")));
  EXPECT_EQ(std::optional<json>(json{{"b", 1}}), QM_objectForKey(d, "dict"));
  // Of a class: a value of another class does not fall back to the default.
  EXPECT_EQ(std::nullopt, QM_objectForKey(d, "text", json(1), QMValueClass::kNumber));
  EXPECT_EQ(std::optional<json>(1), QM_objectForKey(d, "absent", json(1), QMValueClass::kNumber));
  // The default must be of the wanted class too, so a text offered as the default for a number is
  // dropped.
  EXPECT_EQ(std::nullopt, QM_objectForKey(d, "absent", json("x"), QMValueClass::kNumber));
  EXPECT_EQ(std::optional<json>(json::array({1})),
            QM_objectForKey(d, "arr", std::nullopt, QMValueClass::kArray));
  EXPECT_EQ(std::optional<json>(json(nullptr)),
            QM_objectForKey(d, "null", std::nullopt, QMValueClass::kNull));
}

TEST(DictionaryLookups, WrongTypesAndReceiversThatAreNoDictionaryAnswerNothing) {
  // Every value of the type no lookup wants of it.
  const json wrong = json::parse(R"({"s": 1, "n": "1", "b": [true], "o": "{}"})");
  EXPECT_EQ(std::nullopt, QM_stringForKey(wrong, "s", "def"));
  EXPECT_EQ(0, QM_integerForKey(wrong, "n", 9));
  EXPECT_FALSE(QM_boolForKey(wrong, "b", true));
  EXPECT_EQ(std::nullopt, QM_objectForKey(wrong, "o", json::object(), QMValueClass::kDictionary));
  // Receivers that are no dictionary.
  for (const json& receiver : {json::array({1}), json("text"), json(3), json(nullptr)}) {
    // A receiver of the wrong kind is not treated as an empty dictionary, which would have given
    // the defaults.
    EXPECT_EQ(std::nullopt, QM_stringForKey(receiver, "s", "def"));
    EXPECT_EQ(0, QM_integerForKey(receiver, "s", 4));
    EXPECT_EQ(std::nullopt, QM_objectForKey(receiver, "s", json(1)));
  }
}

TEST(DictionaryJson, TextsOfDictionaries) {
  // Keys come out sorted by their bytes, which is why the expected texts can be fixed. The two
  // spaces inside "x  y" must survive compression, since only whitespace between tokens may go.
  const json d = {{"a b", "x  y"}, {"n", {1, 2}}, {"中", "文"}};
  EXPECT_EQ(std::optional<std::string>(R"({"a b":"x  y","n":[1,2],"中":"文"})"),
            QM_compressedJSONString(d));
  EXPECT_EQ(std::optional<std::string>(
                "{\n  \"a b\": \"x  y\",\n  \"n\": [\n    1,\n    2\n  ],\n  \"中\": \"文\"\n}"),
            QM_JSONString(d));

  // These bytes are not valid UTF-8, which the JSON library refuses to write by default; callers
  // get an empty optional and not an exception.
  const json bad = {{"k", std::string("\xff\xfe")}};
  EXPECT_EQ(std::nullopt, QM_JSONString(bad));
  EXPECT_EQ(std::nullopt, QM_compressedJSONString(bad));
  json deep = 1;
  // Each round wraps the value in one more array, ending one level above the limit, so the depth
  // is checked when writing as well as when reading.
  for (int i = 0; i < kQMMaxJsonDepth + 1; i++) deep = json::array({deep});
  EXPECT_EQ(std::nullopt, QM_compressedJSONString(deep));
}

TEST(DictionaryJson, ObjectsFromTexts) {
  // The limit itself is still allowed: this text nests exactly kQMMaxJsonDepth arrays, and one
  // more pair of brackets around it must fail.
  const std::string deepest = std::string(kQMMaxJsonDepth, '[') + std::string(kQMMaxJsonDepth, ']');
  const std::string tooDeep = "[" + deepest + "]";
  // Only an object or an array is accepted at the top, so valid JSON such as 1 or null is refused.
  // Brackets inside a string do not count towards the depth. Trailing text, bytes that are not
  // UTF-8 and single quotes all make the whole text fail.
  const struct {
    std::string text;
    bool parses;
  } kRows[] = {
      {R"({"a": 1})", true},
      {" [1, 2] ", true},
      {deepest, true},
      {R"({"s": "]]]]"})", true},
      {R"("text")", false},
      {"1", false},
      {"null", false},
      {"{", false},
      {"", false},
      {"{} x", false},
      {"{\"k\": \"\xff\"}", false},
      {tooDeep, false},
      {"{'a': 1}", false},
  };
  for (const auto& r : kRows) {
    const std::optional<json> parsed = QM_JSONObject(r.text);
    // The message is cut to 40 characters because the nested texts can be very long.
    EXPECT_EQ(r.parses, parsed.has_value()) << r.text.substr(0, 40);
  }
  EXPECT_EQ(std::optional<json>(json{{"a", json::array({1, "x"})}}),
            QM_JSONObject(R"({"a": [1, "x"]})"));
}

// A minimal model for the typed path lookup, which builds its result through initWithDictionary. A
// dictionary without a "name" text gives no Member.
struct Member {
  std::string name;
  static std::optional<Member> initWithDictionary(const json& d) {
    std::optional<std::string> name = QM_stringForKey(d, "name");
    if (!name) return std::nullopt;
    return Member{*name};
  }
};

TEST(DictionaryPaths, DottedPathsWalkNestedDictionaries) {
  // The key "a.b" exists beside a nested a and b, so the two readings of the same path give
  // different values.
  const json d = json::parse(R"({"a": {"b": {"c": 3}, "n": null, "m": {"name": "Li"}},
                                 "a.b": "whole", "x": 1, "": "empty key", "nul": null})");
  // The whole path is tried as a plain key before it is split: "a.b" gives "whole" and not the
  // nested dictionary, while "a.b.c" is no key and is walked down to 3. Unlike QM_objectForKey, a
  // null at the end counts as nothing, and so does a step into a value that is no dictionary, as
  // in "x.y".
  const struct {
    const char* path;
    std::optional<json> value;
  } kRows[] = {
      {"a.b", json("whole")},    {"a.b.c", json(3)},      {"a.n", std::nullopt},
      {"nul", std::nullopt},     {"x.y", std::nullopt},   {"a.zz", std::nullopt},
      {"a.b.c.d", std::nullopt}, {"", json("empty key")}, {"a.", std::nullopt},
      {".a", std::nullopt},
  };
  for (const auto& r : kRows) EXPECT_EQ(r.value, ql_valueForPath(d, r.path)) << r.path;
  // Started one level lower, the walk reaches the nested dictionary that the key "a.b" hides from
  // the top.
  EXPECT_EQ(std::optional<json>(json{{"c", 3}}), ql_valueForPath(d["a"], "b"));
  EXPECT_EQ(std::nullopt, ql_valueForPath(json::array({d}), "a"));

  EXPECT_EQ(std::optional<json>(3), ql_valueForPath(d, "a.b.c", QMValueClass::kNumber));
  // The class is checked on the value found at the end; the number 3 is not turned into a text.
  EXPECT_EQ(std::nullopt, ql_valueForPath(d, "a.b.c", QMValueClass::kString));
  const std::optional<Member> m = ql_valueForPath<Member>(d, "a.m");
  // Stops the test here when nothing was built, since the next line reads through the optional.
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ("Li", m->name);
  // Both paths exist but lead to a text and a number, and a Member can be built only from a
  // dictionary.
  EXPECT_FALSE(ql_valueForPath<Member>(d, "a.b").has_value());
  EXPECT_FALSE(ql_valueForPath<Member>(d, "x").has_value());
}

}  // namespace
