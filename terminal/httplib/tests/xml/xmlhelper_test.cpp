#include "httplib/xmlhelper.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

struct FreeNode {
  void operator()(TiXmlElement* e) const { XmlFreeNode(e); }
};
using Root = std::unique_ptr<TiXmlElement, FreeNode>;

Root Parse(const std::string& text) { return Root(XmlParseRoot(text.c_str(), "test.xml")); }

TEST(XmlParseRoot, RefusesWhatIsNoDocument) {
  const char* cases[] = {
      "",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
      "<a><b></a>",
      "<a>",
      "just text",
  };
  for (const char* c : cases) EXPECT_EQ(Parse(c), nullptr) << c;
  EXPECT_EQ(XmlParseRoot(nullptr, "x"), nullptr);
  XmlFreeNode(nullptr);
}

// A text ending inside a UTF-8 sequence: the parser steps over the sequence's
// length and must not land behind the text. The bytes placed after the end
// would close the document if it did.
TEST(XmlParseRoot, TextEndingInsideAUtf8SequenceIsReadWithinItself) {
  static const char kA[] = "<a>\xf0\0zz</a>";
  static const char kB[] = "<a b=\"\xf0\0zz\"/>";
  static const char kC[] = "<a>\xe0\x80\0z</a>";
  const std::string kRows[] = {std::string(kA, sizeof(kA) - 1), std::string(kB, sizeof(kB) - 1),
                               std::string(kC, sizeof(kC) - 1)};
  for (const std::string& text : kRows) {
    std::unique_ptr<char[]> buf(new char[text.size() + 1]);
    memcpy(buf.get(), text.data(), text.size());
    buf[text.size()] = '\0';
    TiXmlElement* root = XmlParseRoot(buf.get(), "t");
    EXPECT_EQ(nullptr, root) << text.substr(0, text.find('\0'));
    XmlFreeNode(root);
  }
}

TEST(XmlParseRoot, RefusesDeepNestingAndAcceptsItsLimit) {
  auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<e>";
    for (int i = 0; i < depth; ++i) s += "</e>";
    return s;
  };
  EXPECT_NE(Parse(nested(kXmlMaxDepth)), nullptr);
  EXPECT_EQ(Parse(nested(kXmlMaxDepth + 1)), nullptr);
  // Far beyond any stack: refused before the parser recurses.
  EXPECT_EQ(Parse(nested(200000)), nullptr);
  // Self-closed elements, comments, CDATA and quoted '>' do not nest.
  std::string flat = "<r>";
  for (int i = 0; i < 1000; ++i) flat += "<x a=\"1>2\"/><!-- <y> --><![CDATA[<z>]]>";
  flat += "</r>";
  Root r = Parse(flat);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(XmlGetChildCount(r.get()), 1000);
}

TEST(XmlParseRoot, RootOutlivesNothingButItself) {
  Root r = Parse("<?xml version=\"1.0\"?><reply><a>1</a><b><c>x</c></b></reply>");
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(XmlNodeValue(r.get()), "reply");
  EXPECT_STREQ(XmlNodeText(XmlGetChild("c", XmlGetChild("b", r.get()))), "x");
}

TEST(XmlChildren, ByNameAndPosition) {
  Root r = Parse("<r><item>a</item><other/><item>b</item><item>c</item></r>");
  ASSERT_NE(r, nullptr);
  const TiXmlElement* e = r.get();
  EXPECT_EQ(XmlGetNthChild("item", 0, e), XmlGetChild("item", e));
  EXPECT_STREQ(XmlNodeText(XmlGetNthChild("item", 2, e)), "c");
  EXPECT_EQ(XmlGetNthChild("item", 3, e), nullptr);
  EXPECT_EQ(XmlGetNthChild("item", -3, e), XmlGetChild("item", e));
  EXPECT_EQ(XmlGetChildCount(e), 4);
  EXPECT_EQ(XmlGetNamedChildCount("item", e), 3);
  EXPECT_STREQ(XmlNodeValue(XmlGetNthChildElement(1, &e)), "other");
  EXPECT_EQ(XmlGetNthChildElement(4, &e), nullptr);
  const TiXmlElement* none = nullptr;
  EXPECT_EQ(XmlGetNthChildElement(0, &none), nullptr);
  EXPECT_EQ(XmlGetNthChildElement(0, nullptr), nullptr);

  const TiXmlElement* first = XmlGetChild("item", e);
  EXPECT_STREQ(XmlNodeValue(XmlNextSibling(nullptr, first)), "other");
  EXPECT_STREQ(XmlNodeValue(XmlNextSibling("", first)), "other");
  EXPECT_STREQ(XmlNodeText(XmlNextSibling("item", first)), "b");
  EXPECT_EQ(XmlNextSibling("item", XmlGetNthChild("item", 2, e)), nullptr);
}

TEST(XmlChildren, NullElementsChain) {
  EXPECT_EQ(XmlGetChild("a", nullptr), nullptr);
  EXPECT_EQ(XmlGetNthChild("a", 0, nullptr), nullptr);
  EXPECT_EQ(XmlGetChildCount(nullptr), 0);
  EXPECT_EQ(XmlGetNamedChildCount("a", nullptr), 0);
  EXPECT_EQ(XmlNextSibling("a", nullptr), nullptr);
  EXPECT_EQ(XmlGetChildLong("a", XmlGetChild("b", nullptr)), 0);
  EXPECT_EQ(XmlGetNthChildLong(0, nullptr), 0);
  EXPECT_EQ(XmlNodeText(nullptr), nullptr);
  EXPECT_EQ(XmlNodeLong(nullptr), 0);
  EXPECT_EQ(XmlNodeLongLong(nullptr), 0);
  EXPECT_EQ(XmlNodeValue(nullptr), nullptr);
  uint32_t len = 77;
  EXPECT_EQ(XmlGetChildText("a", nullptr, &len), nullptr);
  EXPECT_EQ(len, 77u);
}

TEST(XmlText, TextsAndTheirAbsence) {
  Root r = Parse(
      "<r><empty></empty><zero>0</zero><nested><x>1</x></nested><cdata><![CDATA[a<b]]></cdata>"
      "<comment><!-- c -->t</comment><Code>5</Code></r>");
  ASSERT_NE(r, nullptr);
  uint32_t len = 99;
  EXPECT_EQ(XmlGetChildText("empty", r.get(), &len), nullptr);
  EXPECT_EQ(len, 99u);
  EXPECT_STREQ(XmlGetChildText("zero", r.get(), &len), "0");
  EXPECT_EQ(len, 1u);
  EXPECT_EQ(XmlGetChildText("nested", r.get(), &len), nullptr);
  EXPECT_STREQ(XmlGetChildText("cdata", r.get(), &len), "a<b");
  EXPECT_EQ(XmlGetChildText("comment", r.get(), &len), nullptr);
  // Names differ in case.
  EXPECT_EQ(XmlGetChild("code", r.get()), nullptr);
  EXPECT_EQ(XmlGetChildLong("Code", r.get()), 5);
}

TEST(XmlNumbers, BaseTenWithSignAndSaturation) {
  struct Case {
    const char* text;
    int64_t want;
  } cases[] = {
      {"  42abc", 42},
      {"-7", -7},
      {"+8", 8},
      {"abc", 0},
      {"", 0},
      {"0x10", 0},
      {"99999999999999999999", INT64_MAX},
      {"-99999999999999999999", INT64_MIN},
      {"4294967297", 4294967297LL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XmlTextToInt64(c.text), c.want) << c.text;
    std::string doc = std::string("<r><n>") + c.text + "</n><m>" + c.text + "</m></r>";
    TiXmlDocument d;
    d.Parse(doc.c_str(), nullptr, TIXML_ENCODING_UTF8);
    ASSERT_NE(d.RootElement(), nullptr);
    // TinyXML drops leading white space of a text; the number stays the same.
    EXPECT_EQ(XmlGetChildLong("n", d.RootElement()), c.want) << c.text;
    EXPECT_EQ(XmlGetNthChildLong(1, d.RootElement()), c.want) << c.text;
    EXPECT_EQ(XmlNodeLongLong(XmlGetChild("m", d.RootElement())), c.want) << c.text;
  }
}

TEST(XmlCopy, ClearsFilledFieldsAndPadsWithZeros) {
  Root r = Parse("<r><name>abc</name><long>0123456789</long><none/></r>");
  ASSERT_NE(r, nullptr);
  char field[8];
  memset(field, 'x', sizeof(field));
  XmlCopyChildText("absent", r.get(), field, sizeof(field));
  for (char c : field) EXPECT_EQ(c, 0);

  memset(field, 'x', sizeof(field));
  XmlCopyChildText("name", r.get(), field, 6);
  EXPECT_STREQ(field, "abc");
  EXPECT_EQ(field[5], 0);
  EXPECT_EQ(field[6], 'x');  // n bytes, no more

  char empty[4] = {0, 'q', 'q', 'q'};  // already empty: not cleared again
  XmlCopyChildText("none", r.get(), empty, sizeof(empty));
  EXPECT_EQ(empty[1], 'q');

  memset(field, 'x', sizeof(field));
  XmlCopyChildText("long", r.get(), field, 7);  // 7 bytes, no terminator within them
  EXPECT_EQ(std::string(field, 7), "0123456");
  EXPECT_EQ(field[7], 'x');

  memset(field, 'x', sizeof(field));
  XmlCopyChildText("name", nullptr, field, sizeof(field));  // null element: untouched
  EXPECT_EQ(field[0], 'x');

  memset(field, 'x', sizeof(field));
  XmlCopyNthChildText(0, r.get(), field, sizeof(field) - 1);
  EXPECT_STREQ(field, "abc");
}

}  // namespace
