// Where the system version comes from under a root: the first os-release
// file that can be read, even when it lacks the version.
#include "foundation/os_release.h"

#include <gtest/gtest.h>

#include "nimbotest/temp_dir.h"

namespace {

TEST(OsRelease, TheFirstReadableFileUnderTheRootAnswers) {
  const struct {
    const char* etc;  // null: no such file
    const char* usrLib;
    std::optional<std::string> version;
  } kRows[] = {
      {"VERSION_ID=\"12\"\n", "VERSION_ID=11\n", "12"},
      {nullptr, "VERSION_ID='24.04'\n", "24.04"},
      {"NAME=Debian\n", "VERSION_ID=11\n", std::nullopt},
      {"VERSION_ID=\n", nullptr, std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& r : kRows) {
    nimbotest::TempDir root;
    if (r.etc != nullptr) root.Write("etc/os-release", r.etc);
    if (r.usrLib != nullptr) root.Write("usr/lib/os-release", r.usrLib);
    EXPECT_EQ(foundation::osReleaseVersion(root.path()), r.version) << (r.etc ? r.etc : "-");
  }
}

}  // namespace
