// Error codes, and descriptions looked up in files of a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "mterrcode/mterrcode.h"
#include "nimbotest/temp_dir.h"

namespace {

using nimbotest::TempDir;

// The decoy module comes first: its id read as a 16-bit number would wrap
// to 1.
const char kDescXml[] =
    "<?xml version=\"1.0\"?>\n"
    "<MTERRCODEDESC>\n"
    "  <!-- codes of the terminal -->\n"
    "  <module id=\"65537\"><submodule id=\"9\"><levelgrp level=\"0\">\n"
    "    <error id=\"10\">wrapped</error></levelgrp></submodule></module>\n"
    "  <module>no id</module>\n"
    "  <Module id=\"1\">\n"
    "    <submodule id=\"8\"><levelgrp level=\"0\"><error id=\"10\">other submodule</error></levelgrp></submodule>\n"
    "    <SubModule id=\"9\">\n"
    "      <levelgrp level=\"1\"><error id=\"10\">level one</error></levelgrp>\n"
    "      <LEVELGRP level=\"0\">\n"
    "        <error id=\"x\">bad id</error>\n"
    "        <error id=\"10\">no element for the code</error>\n"
    "        <error id=\"11\"></error>\n"
    "        <Error id=\"12\">abcd</Error>\n"
    "      </LEVELGRP>\n"
    "    </SubModule>\n"
    "  </Module>\n"
    "  <module id=\"99\"><submodule id=\"99\"><levelgrp level=\"4\">\n"
    "    <error id=\"9999\">largest</error></levelgrp></submodule></module>\n"
    "</MTERRCODEDESC>\n";

// Looks code up in a buffer of size bytes and folds the outcome into one string: the text on
// success, the error number in angle brackets on failure, so a failed lookup can't pass for a
// description.
std::string Desc(CErrCodeXmlHandler& h, u32 code, u16 size = 256, u32* result = nullptr) {
  // The '#' fill keeps a leftover zero from standing in for the terminator the lookup has to
  // write.
  std::vector<char> buf(size + 1, '#');
  u16 n = size;
  const u32 r = h.GetErrDesc(code, buf.data(), &n);
  if (result != nullptr) *result = r;
  if (r != 0) return "<" + std::to_string(r) + ">";
  // On success the size comes back as bytes used with the terminator, so "level one" gives 10.
  EXPECT_EQ(n, strlen(buf.data()) + 1);
  return buf.data();
}

TEST(ErrCode, MakeSplitAndParts) {
  struct Row {
    int module, submodule, id, level;
    u32 code;
  };
  // The decimal digits of a code are module, two of submodule, one of level, four of id: 1, 09, 0,
  // 0010 makes 10900010. The last four rows each put one part just past its limit (99, 99, 9999,
  // 4), which gives 0.
  const Row rows[] = {
      {1, 9, 10, 0, 10900010u}, {99, 99, 9999, 4, 999949999u}, {0, 0, 0, 0, 0u},  {3, 0, 7, 2, 30020007u},
      {100, 0, 0, 0, 0u},       {0, 100, 0, 0, 0u},            {0, 0, 10000, 0, 0u}, {0, 0, 0, 5, 0u},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(MtMakeErrCode(static_cast<u8>(r.module), static_cast<u8>(r.submodule), static_cast<u16>(r.id),
                            static_cast<u8>(r.level)),
              r.code)
        << r.module << "/" << r.submodule << "/" << r.id << "/" << r.level;
    // A code of 0 stands for refused parts, which can't be split back out.
    if (r.code == 0) continue;
    u8 m = 0, s = 0, l = 0;
    u16 id = 0;
    EXPECT_EQ(MtSplitErrCode(r.code, &m, &s, &id, &l), 0u);
    EXPECT_EQ(m, r.module);
    EXPECT_EQ(s, r.submodule);
    EXPECT_EQ(id, r.id);
    EXPECT_EQ(l, r.level);
  }
  // b is reused, but each expected value differs from the one before (99, 9, 2), so a getter that
  // wrote nothing would fail.
  u8 b = 0;
  u16 w = 0;
  MtGetErrModule(999949999u, &b);
  EXPECT_EQ(b, 99);
  MtGetErrSubModule(10900010u, &b);
  EXPECT_EQ(b, 9);
  MtGetErrLevel(30020007u, &b);
  EXPECT_EQ(b, 2);
  MtGetErrId(10900010u, &w);
  EXPECT_EQ(w, 10);
  // The handler's own errors are codes of module 1, submodule 9, level 0, so this one is 10900007.
  EXPECT_EQ(CErrCodeXmlHandler::MakeErrCode(7), MT_ERRDESC_ERR_NOT_LOADED);
  EXPECT_EQ(MtSplitErrCode(10900010u, nullptr, nullptr, nullptr, nullptr), 0u);
}

TEST(ErrDesc, LooksCodesUpWithoutRegardToCase) {
  TempDir dir;
  CErrCodeXmlHandler h;
  ASSERT_EQ(h.LoadFile(dir.Write("desc.xml", kDescXml).c_str()), 0u);
  EXPECT_TRUE(h.IsLoaded());
  // This code equals the handler's own not-found result, so only the returned text tells success
  // from failure here.
  EXPECT_EQ(Desc(h, 10900010u), "no element for the code");
  // Only the level digit differs from the lookup above; the same id 10 must now come from the
  // other level group.
  EXPECT_EQ(Desc(h, 10910010u), "level one");
  EXPECT_EQ(Desc(h, 10800010u), "other submodule");
  EXPECT_EQ(Desc(h, 999949999u), "largest");
  EXPECT_EQ(Desc(h, 10900011u), "");  // an element without text
  // Codes without an element, and a wrapped id that must not match.
  EXPECT_EQ(Desc(h, 10900013u), "<10900010>");
  EXPECT_EQ(Desc(h, 20900010u), "<10900010>");
  EXPECT_EQ(Desc(h, 10900005u), "<10900010>");
}

TEST(ErrDesc, BufferBoundsAndFailuresLeaveTheBufferAlone) {
  TempDir dir;
  CErrCodeXmlHandler h;
  // Seven characters and the terminator fill the array, so it still compares as a string after a
  // failed call.
  char buf[8] = "xxxxxxx";
  u16 size = sizeof(buf);
  EXPECT_EQ(h.GetErrDesc(10900012u, buf, &size), MT_ERRDESC_ERR_NOT_LOADED);
  ASSERT_EQ(h.LoadFile(dir.Write("desc.xml", kDescXml).c_str()), 0u);

  // "abcd": size 5 fits exactly, size 4 does not.
  size = 5;
  ASSERT_EQ(h.GetErrDesc(10900012u, buf, &size), 0u);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(size, 5);
  memcpy(buf, "xxxxxxx", 8);
  // The four letters would fit, but not their terminator; a refused call changes neither size nor
  // buffer.
  size = 4;
  EXPECT_EQ(h.GetErrDesc(10900012u, buf, &size), MT_ERRDESC_ERR_BUFFER);
  EXPECT_EQ(size, 4);
  EXPECT_STREQ(buf, "xxxxxxx");
  // Even an empty description needs one byte for its terminator, so size 0 is refused.
  size = 0;
  EXPECT_EQ(h.GetErrDesc(10900011u, buf, &size), MT_ERRDESC_ERR_BUFFER);
  EXPECT_EQ(h.GetErrDesc(10900012u, nullptr, &size), MT_ERRDESC_ERR_BUFFER);
  EXPECT_EQ(h.GetErrDesc(10900012u, buf, nullptr), MT_ERRDESC_ERR_BUFFER);
  size = sizeof(buf);
  EXPECT_EQ(h.GetErrDesc(10900099u, buf, &size), MT_ERRDESC_ERR_NOT_FOUND);
  EXPECT_EQ(size, sizeof(buf));
  EXPECT_STREQ(buf, "xxxxxxx");
}

TEST(ErrDesc, BadFilesGiveDefinedCodes) {
  TempDir dir;
  std::string deep;
  // The tags are never closed; the load has to return an error however deep the nesting goes.
  for (int i = 0; i < 200000; i++) deep += "<module id=\"1\">";
  const std::string longPath = dir.path() + "/" + std::string(300, 'p');
  struct Row {
    const char* what;
    std::string path;
    u32 code;
  };
  const Row rows[] = {
      {"empty path", "", MT_ERRDESC_ERR_PATH},
      {"missing file", dir.path() + "/none.xml", MT_ERRDESC_ERR_LOAD},
      {"a folder", dir.path(), MT_ERRDESC_ERR_LOAD},
      {"not XML", dir.Write("bad.xml", "<mterrcodedesc><module id=\"1\"></mterrcodedesc"), MT_ERRDESC_ERR_LOAD},
      {"binary", dir.Write("bin.xml", std::string("\0\xff\xfe<\x01", 5)), MT_ERRDESC_ERR_LOAD},
      {"nested too deep", dir.Write("deep.xml", "<mterrcodedesc>" + deep), MT_ERRDESC_ERR_LOAD},
      {"long missing path", longPath, MT_ERRDESC_ERR_LOAD},
  };
  for (const Row& r : rows) {
    CErrCodeXmlHandler h;
    // A good file goes in first, so the checks below show that a failed load also drops the
    // descriptions held before.
    ASSERT_EQ(h.LoadFile(dir.Write("desc.xml", kDescXml).c_str()), 0u);
    EXPECT_EQ(h.LoadFile(r.path.c_str()), r.code) << r.what;
    EXPECT_FALSE(h.IsLoaded()) << r.what;
    // 10900007 means nothing is loaded; a loaded file lacking the code would give 10900010.
    EXPECT_EQ(Desc(h, 10900010u), "<10900007>") << r.what;
  }
  CErrCodeXmlHandler h;
  EXPECT_EQ(h.LoadFile(nullptr), MT_ERRDESC_ERR_PATH);
  // The kept path is cut to the field.
  h.LoadFile(longPath.c_str());
  // One byte of the field is kept for the terminator. The path is stored even though the load
  // failed.
  EXPECT_EQ(strlen(h.GetFilePath()), MT_ERRCODE_PATH_LEN - 1u);

  // A well-formed file with another root loads, and finds nothing.
  ASSERT_EQ(h.LoadFile(dir.Write("other.xml", "<codes><module id=\"1\"/></codes>").c_str()), 0u);
  EXPECT_EQ(Desc(h, 10900010u), "<10900010>");
  ASSERT_EQ(h.LoadFile(dir.Write("empty.xml", "<mterrcodedesc/>").c_str()), 0u);
  EXPECT_EQ(Desc(h, 10900010u), "<10900010>");
}

TEST(ErrDesc, ProcessWideInitOnceUntilReset) {
  TempDir dir;
  const std::string good = dir.Write("desc.xml", kDescXml);
  // The state belongs to the process, so the test starts from a reset and ends with one.
  MtErrDescReset();
  char buf[64];
  u16 size = sizeof(buf);
  // The first init fails; a second one without a reset does nothing.
  EXPECT_EQ(MtErrDescInit((dir.path() + "/none.xml").c_str()), MT_ERRDESC_ERR_LOAD);
  // A failed init still counts as done, which is why the next call returns 0 without loading the
  // good file.
  EXPECT_EQ(MtErrDescIsInited(), 1u);
  EXPECT_EQ(MtErrDescInit(good.c_str()), 0u);
  EXPECT_EQ(MtGetErrDesc(10900010u, buf, &size), MT_ERRDESC_ERR_NOT_LOADED);

  EXPECT_EQ(MtErrDescReset(), 0u);
  EXPECT_EQ(MtErrDescIsInited(), 0u);
  // Unlike LoadFile, which reports an empty path as an error, init accepts it.
  EXPECT_EQ(MtErrDescInit(""), 0u);  // initialised, nothing loaded
  EXPECT_EQ(MtErrDescIsInited(), 1u);
  EXPECT_EQ(MtGetErrDesc(10900010u, buf, &size), MT_ERRDESC_ERR_NOT_LOADED);

  MtErrDescReset();
  ASSERT_EQ(MtErrDescInit(good.c_str()), 0u);
  size = sizeof(buf);
  ASSERT_EQ(MtGetErrDesc(10910010u, buf, &size), 0u);
  EXPECT_STREQ(buf, "level one");

  // Many tasks at once share the one cursor.
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, and the slots are read after the joins, so the counts
  // need no lock.
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; i++) {
        char b[64];
        u16 n = sizeof(b);
        // Even and odd threads start on opposite codes and swap each round, pulling the shared
        // cursor between modules 1 and 99. A lookup disturbed by another would return the wrong
        // text or an error.
        const bool one = (i + t) % 2 == 0;
        const u32 r = MtGetErrDesc(one ? 10910010u : 999949999u, b, &n);
        if (r != 0 || strcmp(b, one ? "level one" : "largest") != 0) wrong[t]++;
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; t++) EXPECT_EQ(wrong[t], 0) << t;
  MtErrDescReset();
}

}  // namespace
