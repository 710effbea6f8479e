// The system questions on Linux: the screen may be recorded, the privacy
// shortcut only logs, the system version comes from os-release.
#include <gtest/gtest.h>

#include "nimbotest/temp_dir.h"
#include "shellmodel/systemutil.h"
#include "shelltest/model_test.h"

namespace {

TEST(SystemUtil, ScreenRecordingIsAllowedAndThePrivacyShortcutOnlyLogs) {
  // Set up before the call under test, so the line that call logs is there to be counted.
  shelltest::ShellLogLines log;
  EXPECT_TRUE(PrivacyUtil::screeningRecordPermissionCheck());
  PrivacyUtil::openSystemPrivacySetting();
  EXPECT_EQ(log.Count("openSystemPrivacySetting"), 1u);
}

// Each row holds a file's text and the version expected from it. Quotes come off, an escaped quote
// inside double quotes is resolved, and leading blanks and a carriage return at the end are
// dropped. A commented line, an unclosed quote, two unquoted words or a lower-case key yield no
// version.
TEST(SystemUtil, OsReleaseValues) {
  const struct {
    const char* text;
    const char* version;  // null: none
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", "12"},
      {"VERSION_ID=22.04\n", "22.04"},
      {"# VERSION_ID=1\nVERSION_ID='3.19'\n", "3.19"},
      {"VERSION_ID=\"a\\\"b\"\n", "a\"b"},
      {"  VERSION_ID=7\r\n", "7"},
      {"VERSION_ID=\"unclosed\n", nullptr},
      {"VERSION_ID=two words\n", nullptr},
      {"version_id=1\n", nullptr},
      {"NAME=x\n", nullptr},
      {"", nullptr},
  };
  nimbotest::TempDir dir("osrelease");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = dir.Write("os-release", c.text);
    const auto v = MacSystemUtil::systemVersionFrom(path);
    if (c.version == nullptr)
      EXPECT_EQ(v, std::nullopt);
    else
      EXPECT_EQ(v, std::optional<std::string>(c.version));
  }
  EXPECT_EQ(MacSystemUtil::systemVersionFrom(dir.Path("missing")), std::nullopt);
  // The machine's own answers something.
  EXPECT_TRUE(MacSystemUtil::systemVersion().has_value());
}

// The parser keeps a limited number of entries however long the text is: 300 distinct keys go in,
// 128 come out. VERSION_ID comes after them all, with a 600 character value, and must be absent.
TEST(SystemUtil, OsReleaseIsBounded) {
  std::string text;
  for (int i = 0; i < 300; i++) text += "K" + std::to_string(i) + "=v\n";
  text += "VERSION_ID=" + std::string(600, 'x') + "\n";
  const auto vars = MacSystemUtil::parseOsRelease(text);
  EXPECT_EQ(vars.size(), 128u);
  EXPECT_EQ(vars.count("VERSION_ID"), 0u);
}

}  // namespace
