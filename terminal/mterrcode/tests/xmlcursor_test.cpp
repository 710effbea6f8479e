// Walking, reading and editing through the cursor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "mterrcode/xmlcursordoc.h"
#include "nimbotest/temp_dir.h"

namespace {

// A new file with text in a folder of this test program's own.
std::string TempFile(const std::string& text) {
  static nimbotest::TempDir dir("xmlcursor_test");
  static int n = 0;
  return dir.Write("doc" + std::to_string(++n) + ".xml", text);
}

std::string Name(const CXmlCursorDocument& d) { return d.GetName() != nullptr ? d.GetName() : "<none>"; }

TEST(XmlCursor, WalksElementsAndSkipsOtherNodes) {
  const std::string file = TempFile("<?xml version=\"1.0\"?><!-- c --><a>t<b/><!-- x --><c/></a>");
  CXmlCursorDocument d;
  EXPECT_FALSE(d.IsReady());
  EXPECT_EQ(d.GoRoot(), 0);
  EXPECT_EQ(d.GoUp(), 0);
  ASSERT_TRUE(d.LoadFile(file.c_str()));
  unlink(file.c_str());
  EXPECT_EQ(Name(d), "a");
  EXPECT_EQ(d.GoInto(), 1);
  EXPECT_EQ(Name(d), "b");
  EXPECT_EQ(d.GoPrevSibling(), 0);  // a text node comes before b
  EXPECT_EQ(d.GoNextSibling(), 1);
  EXPECT_EQ(Name(d), "c");
  EXPECT_EQ(d.GoPrevSibling(), 0);  // a comment comes before c
  EXPECT_EQ(d.GoNextSibling(), 0);
  EXPECT_EQ(d.GoUp(), 1);
  EXPECT_EQ(Name(d), "a");
  EXPECT_EQ(d.GoInto(), 1);  // back to the element that was left
  EXPECT_EQ(Name(d), "c");
  EXPECT_EQ(d.GoFirstSibling(), 1);
  EXPECT_EQ(Name(d), "b");

  // Into an empty element: nowhere, but GoUp comes back.
  EXPECT_EQ(d.GoInto(), 1);
  EXPECT_EQ(d.GetName(), nullptr);
  EXPECT_EQ(d.GoNextSibling(), 0);
  EXPECT_EQ(d.GoUp(), 1);
  EXPECT_EQ(Name(d), "b");

  EXPECT_EQ(d.GoUp(), 1);
  EXPECT_EQ(d.GoUp(), 1);  // at the root the cursor stays
  EXPECT_EQ(Name(d), "a");
  EXPECT_EQ(d.GoFirstSibling(), 1);
  EXPECT_EQ(Name(d), "a");
  EXPECT_EQ(d.FindSibling("a", FALSE), 0);  // the root has no siblings
}

TEST(XmlCursor, FindChildPathAndAttributes) {
  CXmlCursorDocument d;
  ASSERT_EQ(d.Parse("<r><x n=\"1\"/><y n=\"2\" s=\"abc\"><z>deep</z></y><x n=\"3\"/>text</r>"), 1);
  EXPECT_EQ(d.GoChild("y"), 1);
  EXPECT_EQ(d.FindSibling("x", TRUE), 1);
  EXPECT_EQ(Name(d), "y");  // test only: the cursor stayed
  EXPECT_EQ(d.FindNextSibling("x", FALSE), 1);
  int n = 0;
  EXPECT_EQ(d.QueryIntAttribute("n", &n), TIXML_SUCCESS);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(d.FindSibling("x", FALSE), 1);
  EXPECT_EQ(d.QueryIntAttribute("n", &n), TIXML_SUCCESS);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(d.FindSibling("q", FALSE), 0);
  EXPECT_EQ(d.FindNextSibling("x", TRUE), 1);

  ASSERT_EQ(d.GoRoot(), 1);
  EXPECT_EQ(d.GoPath(2, "y", "z"), 1);
  EXPECT_STREQ(d.GetText(), "deep");
  EXPECT_EQ(d.GoUp(), 1);
  EXPECT_EQ(Name(d), "y");
  EXPECT_STREQ(d.GetAttribute("s"), "abc");
  EXPECT_EQ(d.GetAttribute("none"), nullptr);
  EXPECT_EQ(d.QueryIntAttribute("s", &n), TIXML_WRONG_TYPE);
  EXPECT_EQ(d.QueryIntAttribute("none", &n), TIXML_NO_ATTRIBUTE);
  EXPECT_EQ(d.GoPath(1, "nope"), 0);
  EXPECT_EQ(Name(d), "y");
  ASSERT_EQ(d.GoRoot(), 1);
  EXPECT_EQ(d.GoPath(1, "deep"), 0);  // a text node's value is not an element
  EXPECT_EQ(d.GoPath(0), 1);
  EXPECT_EQ(Name(d), "r");

  // No cursor element: reads fail, the query reports no attribute.
  CXmlCursorDocument e;
  n = 77;
  EXPECT_EQ(e.QueryIntAttribute("n", &n), TIXML_NO_ATTRIBUTE);
  EXPECT_EQ(n, 77);
  EXPECT_EQ(e.GetText(), nullptr);
  EXPECT_EQ(e.GetAttribute("n"), nullptr);
  EXPECT_EQ(e.SetAttribute("n", 1), 0);
  EXPECT_EQ(e.GoInto(), 0);
  EXPECT_EQ(e.GoPath(1, "x"), 0);
}

TEST(XmlCursor, BuildsEditsSavesAndPrints) {
  CXmlCursorDocument d;
  EXPECT_EQ(d.AddSibling("x"), 0);
  ASSERT_EQ(d.CreateRoot("cfg"), 1);
  EXPECT_TRUE(d.IsReady());
  EXPECT_EQ(d.AddSibling("x"), 0);  // not beside the root
  EXPECT_EQ(d.GoInto(), 1);          // an empty root: nowhere below it
  ASSERT_EQ(d.AddSibling("one"), 1);  // the first child
  EXPECT_EQ(d.SetAttribute("id", 5), 1);
  EXPECT_EQ(d.SetAttribute("name", "first"), 1);
  EXPECT_EQ(d.AddText("hello"), 1);
  ASSERT_EQ(d.AddSibling("two"), 1);
  ASSERT_EQ(d.AddSibling("three"), 1);
  EXPECT_EQ(d.Rename("drei"), 1);
  EXPECT_EQ(d.GoPrevSibling(), 1);
  EXPECT_EQ(Name(d), "two");
  ASSERT_EQ(d.RemoveCurrent(), 1);  // lands on the previous element
  EXPECT_EQ(Name(d), "one");
  EXPECT_EQ(d.RemoveAttribute("name"), 1);
  EXPECT_EQ(d.RemoveAttribute("absent"), 1);

  char buf[256];
  u32 size = sizeof(buf);
  ASSERT_EQ(d.Print(buf, &size), 1);
  const std::string printed = buf;
  EXPECT_EQ(size, printed.size() + 1);
  EXPECT_NE(printed.find("<one id=\"5\">hello</one>"), std::string::npos) << printed;
  EXPECT_NE(printed.find("<drei />"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("two"), std::string::npos);

  // Exactly one byte more than the text fits; one byte less does not.
  size = static_cast<u32>(printed.size() + 1);
  memset(buf, 'x', sizeof(buf));
  ASSERT_EQ(d.Print(buf, &size), 1);
  EXPECT_EQ(printed, buf);
  size = static_cast<u32>(printed.size());
  memset(buf, 'x', sizeof(buf));
  EXPECT_EQ(d.Print(buf, &size), 0);
  EXPECT_EQ(size, printed.size());
  EXPECT_EQ(buf[0], 'x');
  size = 5;
  EXPECT_EQ(d.Print(nullptr, &size), 0);
  EXPECT_EQ(size, 0u);

  const std::string file = TempFile("");
  ASSERT_TRUE(d.SaveFile(file.c_str()));
  CXmlCursorDocument back;
  ASSERT_TRUE(back.LoadFile(file.c_str()));
  EXPECT_EQ(Name(back), "cfg");
  ASSERT_EQ(back.GoChild("drei"), 1);
  // The last child with no element before it: the cursor lands on "one".
  ASSERT_EQ(back.RemoveCurrent(), 1);
  EXPECT_EQ(Name(back), "one");
  ASSERT_EQ(back.RemoveCurrent(), 1);  // the only child: back on the parent
  EXPECT_EQ(Name(back), "cfg");
  EXPECT_EQ(back.RemoveCurrent(), 0);  // the root has no parent
  EXPECT_TRUE(back.SaveFile());        // to the loaded file's name
  CXmlCursorDocument again;
  ASSERT_TRUE(again.LoadFile(file.c_str()));
  EXPECT_EQ(again.GoFirstChild(), 0);
  unlink(file.c_str());

  EXPECT_EQ(d.ClearNodes(), 0);
  EXPECT_TRUE(d.IsReady());
  EXPECT_EQ(d.GoRoot(), 0);
  EXPECT_EQ(d.Clear(), 0);
  EXPECT_FALSE(d.IsReady());
}

TEST(XmlCursor, BadInputLeavesNoDanglingCursor) {
  CXmlCursorDocument d;
  ASSERT_EQ(d.Parse("<a><b/></a>"), 1);
  ASSERT_EQ(d.GoInto(), 1);
  // A failed load drops the old nodes; the cursor must not point into them.
  const std::string bad = TempFile("<a><b></a>");
  EXPECT_FALSE(d.LoadFile(bad.c_str()));
  unlink(bad.c_str());
  EXPECT_EQ(d.GetName(), nullptr);
  EXPECT_EQ(d.GoNextSibling(), 0);
  EXPECT_EQ(d.RemoveCurrent(), 0);
  EXPECT_FALSE(d.LoadFile("/nonexistent/dir/file.xml"));
  EXPECT_FALSE(d.LoadFile(nullptr));

  EXPECT_EQ(d.Parse("not xml <<"), 0);
  EXPECT_TRUE(d.IsReady());
  EXPECT_EQ(d.Parse(nullptr), 0);
  EXPECT_EQ(d.GoRoot(), 0);

  // Nesting beyond the limit is refused before the parser recurses.
  std::string deep;
  for (int i = 0; i < 100000; i++) deep += "<e>";
  EXPECT_EQ(d.Parse(deep.c_str()), 0);
  EXPECT_EQ(d.GoRoot(), 0);
  const std::string deepFile = TempFile(deep);
  EXPECT_FALSE(d.LoadFile(deepFile.c_str()));
  unlink(deepFile.c_str());

  std::string ok;
  for (int i = 0; i < MT_XML_DEPTH_MAX; i++) ok += "<e>";
  for (int i = 0; i < MT_XML_DEPTH_MAX; i++) ok += "</e>";
  EXPECT_EQ(d.Parse(ok.c_str()), 1);
  EXPECT_EQ(d.Parse(("<e>" + ok + "</e>").c_str()), 0);
}

TEST(XmlCursor, NestingEstimateSkipsNonElements) {
  struct Row {
    const char* text;
    int max;
    BOOL32 deeper;
  };
  const Row rows[] = {
      {"<a><b><c/></b></a>", 3, FALSE},
      {"<a><b><c/></b></a>", 2, TRUE},
      {"<a/><b/><c/><d/>", 1, FALSE},
      {"<a x=\"1>2\" y='/>'><b/></a>", 2, FALSE},
      {"<a><!-- <b><c><d> --><![CDATA[<x><y><z>]]><?pi <q><r>?></a>", 1, FALSE},
      {"<!DOCTYPE a><a></a>", 1, FALSE},
      {"<a><b></b><c></c></a>", 2, FALSE},
      {"<a><b><c>", 2, TRUE},
  };
  for (const Row& r : rows)
    EXPECT_EQ(MtXmlNestsDeeperThan(r.text, strlen(r.text), r.max), r.deeper) << r.text << " max " << r.max;
  EXPECT_FALSE(MtXmlNestsDeeperThan(nullptr, 5, 1));
}

}  // namespace
