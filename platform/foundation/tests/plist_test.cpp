/*
 * Checks property lists in memory and on disk: a round trip over the value types, XML as others
 * write it, damaged input, lookups by type, values refused before writing, and replacing a file
 * while another thread reads it. Tests that touch the disk each use their own TempDir, and
 * LogCapture counts the lines that bad input causes. Outcomes are compared as PlistStatus values,
 * so each kind of failure stays distinct.
 */
#include "foundation/plist.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <atomic>
#include <thread>

#include "foundation/files.h"
#include "foundationtest/log_capture.h"
#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"

using namespace foundation;

namespace {

// Names in a folder without "." and "..", sorted because readdir promises no order. A folder that
// cannot be opened gives the same empty list as an empty one.
std::vector<std::string> listDir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Also the source of the truncated case below, which keeps its first half.
const char kSettings[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>AutoConfigServerAddress</key><true/>
  <key>ServerAddress</key><string></string>
</dict>
</plist>
)";

PlistValue everyType() {
  PlistDict user;
  user["Username"] = "张三";
  user["SavePassword"] = true;
  user["AutoLogin"] = false;
  user["Password"] = PlistData{{0x00, 0xFF, 0x10, 0x80}};
  user["Count"] = int64_t(-42);
  user["Big"] = int64_t(5000000000);
  user["Ratio"] = 1.5;
  user["When"] = PlistDate{1700000000};
  user["Nested"] = PlistArray{PlistValue("a"), PlistValue(PlistArray{}), PlistValue(PlistDict{})};
  user["Escaped"] = "<&> \"quoted\"";
  return PlistValue(PlistArray{PlistValue(user), PlistValue("second")});
}

TEST(Plist, EveryTypeSurvivesAWriteAndARead) {
  nimbotest::TempDir dir;
  const std::string path = dir.Path("LoginUser.plist");
  const PlistValue value = everyType();
  ASSERT_EQ(writePlistFile(path, value), PlistStatus::kOk);
  // The outermost value is an array, so the array reader is needed; a reader that expects the
  // other container answers kWrongType.
  const PlistResult back = readPlistArray(path);
  ASSERT_TRUE(back.ok()) << back.error;
  EXPECT_EQ(back.value, value);
  const std::string xml = nimbotest::ReadFile(path);
  EXPECT_NE(xml.find("<!DOCTYPE plist"), std::string::npos);
  EXPECT_NE(xml.find("<key>Username</key>"), std::string::npos);
}

TEST(Plist, ReadsTheXmlFormAsOtherProgramsWriteIt) {
  const PlistResult r = parsePlistXml(kSettings);
  ASSERT_TRUE(r.ok()) << r.error;
  const PlistDict& d = *r.value.dict();
  EXPECT_EQ(d.at("AutoConfigServerAddress").boolean(), true);
  EXPECT_EQ(*d.at("ServerAddress").string(), "");
  const PlistResult date = parsePlistXml(
      "<plist version=\"1.0\"><array><date>2001-01-01T00:00:00Z</date><integer>-1</integer>"
      "<real>0.25</real><data>AAEC</data></array></plist>");
  ASSERT_TRUE(date.ok()) << date.error;
  const PlistArray& a = *date.value.array();
  EXPECT_EQ(a[0].date()->unixSeconds, 978307200);
  EXPECT_EQ(a[1].integer(), -1);
  EXPECT_EQ(a[2].real(), 0.25);
  // Base64 "AAEC" is the 24 bits 00 01 02, so leading zero bytes must be kept.
  EXPECT_EQ(a[3].data()->bytes, (std::vector<uint8_t>{0, 1, 2}));
}

TEST(Plist, BadFilesGiveAStatusAndALogLineNeverACrash) {
  nimbotest::TempDir dir;
  std::string big = "<plist version=\"1.0\"><string>";
  // The text alone fills the limit, so the tags around it push the file over.
  big.append(kMaxPlistBytes, 'x');
  big += "</string></plist>";
  std::string deep = "<plist version=\"1.0\">";
  // Ten thousand open arrays, far deeper than a parser should follow; one that recursed without a
  // depth limit could exhaust the stack.
  for (int i = 0; i < 10000; i++) deep += "<array>";
  const std::string settings = kSettings;
  struct Case {
    const char* what;
    std::string bytes;
    PlistStatus status;
  };
  // The NUL case passes its length, 49, because a plain C string would end at the NUL. 4294967296
  // is 2^32, which becomes 0 if the reference is gathered in 32 bits, so it must be refused like
  // &#x0;.
  const Case cases[] = {
      {"garbage", "\x01\x02garbage\xFF", PlistStatus::kMalformed},
      {"empty", "", PlistStatus::kMalformed},
      {"truncated", settings.substr(0, settings.size() / 2), PlistStatus::kMalformed},
      {"unclosed tags", "<plist version=\"1.0\"><dict><key>a</key>", PlistStatus::kMalformed},
      {"binary form", "bplist00\x01\x02\x03", PlistStatus::kMalformed},
      {"NUL byte in a text", std::string("<plist version=\"1.0\"><string>a\0b</string></plist>", 49),
       PlistStatus::kMalformed},
      {"reference to NUL", "<plist version=\"1.0\"><string>&#x0;</string></plist>",
       PlistStatus::kMalformed},
      {"reference wrapping to NUL", "<plist version=\"1.0\"><string>&#4294967296;</string></plist>",
       PlistStatus::kMalformed},
      {"over 1 MiB", big, PlistStatus::kTooLarge},
      {"nested too deep", deep, PlistStatus::kMalformed},
      {"an array, not a dictionary", "<plist version=\"1.0\"><array/></plist>",
       PlistStatus::kWrongType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture for each case, so the count of one below belongs to that case alone.
    foundationtest::LogCapture logs;
    const std::string path = dir.Write("bad.plist", c.bytes);
    const PlistResult r = readPlistDict(path);
    EXPECT_EQ(r.status, c.status) << r.error;
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(logs.count("plist: "), 1u);
  }
  // A missing file has its own status, which lets callers tell it from a file that is there but
  // cannot be read.
  EXPECT_EQ(readPlistDict(dir.Path("none.plist")).status, PlistStatus::kAbsent);
  // Opening a FIFO for plain reading blocks until a writer comes, and none does here, so a reader
  // that waits would hang the test.
  ASSERT_EQ(mkfifo(dir.Path("fifo.plist").c_str(), 0600), 0);
  EXPECT_EQ(readPlistDict(dir.Path("fifo.plist")).status, PlistStatus::kIoError);
}

TEST(Plist, LookupChecksTheTypeOfWhatAKeyHolds) {
  foundationtest::LogCapture logs;
  const PlistResult r = parsePlistXml(
      "<plist version=\"1.0\"><dict><key>AutoLogin</key><string>yes</string>"
      "<key>SavePassword</key><true/></dict></plist>");
  ASSERT_TRUE(r.ok());
  const PlistDict& d = *r.value.dict();
  // A value of another type gives null, as a missing key does, but only the wrong type is logged,
  // with the caller's label in front.
  EXPECT_EQ(plistLookup(d, "AutoLogin", PlistValue::Type::kBool, "LoginUser"), nullptr);
  EXPECT_EQ(logs.count("LoginUser: key AutoLogin holds a text, not a boolean"), 1u);
  EXPECT_EQ(plistLookup(d, "SavePassword", PlistValue::Type::kBool)->boolean(), true);
  EXPECT_EQ(plistLookup(d, "Missing", PlistValue::Type::kBool), nullptr);
  EXPECT_EQ(logs.count("Missing"), 0u);
}

TEST(Plist, ValuesTheXmlFormCannotHoldAreRefused) {
  nimbotest::TempDir dir;
  const std::string path = dir.Path("refused.plist");
  struct Case {
    const char* what;
    PlistValue value;
  };
  // The strings with a NUL are built with explicit lengths so that the NUL stays in. 4000000000
  // seconds falls in 2096 and -1200000000 in 1931, on either side of the accepted dates.
  const Case cases[] = {
      {"NUL in a text", PlistValue(std::string("a\0b", 3))},
      {"NUL in a key", PlistValue(PlistDict{{std::string("k\0", 2), PlistValue(1)}})},
      {"date after 2069", PlistValue(PlistDate{4000000000})},
      {"date before 1933", PlistValue(PlistDate{-1200000000})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_EQ(writePlistFile(path, c.value, &error), PlistStatus::kRefused);
    EXPECT_FALSE(error.empty());
    // Nothing may exist at the path after a refusal, not even an empty file.
    EXPECT_NE(access(path.c_str(), F_OK), 0);
  }
}

TEST(Plist, WritesReplaceTheFileAtomicallyWithMode0600) {
  nimbotest::TempDir dir;
  const std::string path = dir.Path("SystemSetting.plist");
  PlistDict a{{"ServerAddress", PlistValue("a.example")}};
  // Much longer than a's text, so a half-written file would match neither value.
  PlistDict b{{"ServerAddress", PlistValue(std::string(20000, 'b'))}};
  ASSERT_EQ(writePlistFile(path, PlistValue(a)), PlistStatus::kOk);
  EXPECT_EQ(nimbotest::FileMode(path), 0600u);
  // A reader racing the writer sees the old file or the new one, whole.
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    while (!stop.load()) {
      const PlistResult r = readPlistDict(path);
      // A failed read counts as torn too: the path must hold a whole file at every moment, with no
      // gap between old and new.
      if (!r.ok() || (r.value != PlistValue(a) && r.value != PlistValue(b))) torn++;
      reads++;
    }
  });
  // The file starts out holding a, and i = 0 writes b, so every write changes the content.
  for (int i = 0; i < 200; i++)
    ASSERT_EQ(writePlistFile(path, PlistValue(i % 2 ? a : b)), PlistStatus::kOk);
  // The writes may all finish before the reader's first pass; without a read, zero torn files
  // would prove nothing.
  nimbotest::Eventually([&] { return reads.load() > 0; });
  stop = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  // No temporary file may be left beside the target after the writes.
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"SystemSetting.plist"});
}

TEST(Plist, AWriteIntoAMissingFolderFailsAndLeavesNothing) {
  nimbotest::TempDir dir;
  std::string error;
  EXPECT_EQ(writePlistFile(dir.Path("no/such/folder/x.plist"), PlistValue(), &error),
            PlistStatus::kIoError);
  EXPECT_FALSE(error.empty());
  // The missing parent folders must not be created on the way to the failure.
  EXPECT_TRUE(listDir(dir.path()).empty());
}

}  // namespace
