/*
 * Checks where configuration, state and program data live, and how private folders are made. Most
 * tests pass a made-up environment through envOf, so the results do not depend on the variables of
 * the machine. The folder creation test works on a real temporary directory instead.
 */
#include "foundation/folders.h"

#include <gtest/gtest.h>

#include <map>

#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"

using namespace foundation;

namespace {

// The lambda owns the map, so the returned pointers stay valid as long as that lookup object does.
// An unset name gives null, while one set to "" gives an empty string; the cases below use both.
EnvLookup envOf(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

TEST(Folders, RootsFollowTheXdgVariablesOrTheHome) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string config;
    std::string state;
  };
  // Trailing slashes are dropped before the suffix is added, and a bare "/" must not lead to a
  // double slash: HOME "/" gives "/.config/nimbo".
  const Case cases[] = {
      {{{"HOME", "/home/ann"}}, "/home/ann/.config/nimbo", "/home/ann/.local/state/nimbo"},
      {{{"HOME", "/home/ann/"}, {"XDG_CONFIG_HOME", "/cfg//"}, {"XDG_STATE_HOME", "/st"}},
       "/cfg/nimbo",
       "/st/nimbo"},
      // A relative XDG path does not count.
      {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_STATE_HOME", ""}},
       "/home/ann/.config/nimbo",
       "/home/ann/.local/state/nimbo"},
      {{{"HOME", "/"}}, "/.config/nimbo", "/.local/state/nimbo"},
      {{{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/"}}, "/nimbo", "/h/.local/state/nimbo"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(configRoot(envOf(c.env)), c.config);
    EXPECT_EQ(stateRoot(envOf(c.env)), c.state);
  }
}

TEST(Folders, TheHomeOverrideWinsOverTheEnvironment) {
  const EnvLookup env = envOf({{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}});
  {
    // XDG_CONFIG_HOME is set as well, yet the override must beat it. The inner block ends the
    // override, and the check behind it sees the environment again.
    ScopedHomeOverride home("/tmp/test-home/");
    EXPECT_EQ(homeFolder(env), "/tmp/test-home");
    EXPECT_EQ(configRoot(env), "/tmp/test-home/.config/nimbo");
    EXPECT_EQ(stateRoot(env), "/tmp/test-home/.local/state/nimbo");
  }
  EXPECT_EQ(configRoot(env), "/cfg/nimbo");
}

TEST(Folders, PrivateFoldersAreMadeWithTheirParentsMode0700) {
  nimbotest::TempDir dir;
  std::string error;
  const std::string path = dir.Path("a/b/c");
  ASSERT_TRUE(makePrivateFolder(path, &error)) << error;
  // The parent is checked too, since a mode applied only to the last folder would leave "a" with
  // wider rights.
  EXPECT_EQ(nimbotest::FileMode(dir.Path("a")), 0700u);
  EXPECT_EQ(nimbotest::FileMode(path), 0700u);
  EXPECT_TRUE(makePrivateFolder(path + "/", &error));  // already there
  dir.Write("file", "x");
  EXPECT_FALSE(makePrivateFolder(dir.Path("file"), &error));
  EXPECT_NE(error.find("is not a folder"), std::string::npos);
  // Here a parent, not the target, is the regular file.
  EXPECT_FALSE(makePrivateFolder(dir.Path("file/below"), &error));
  EXPECT_FALSE(makePrivateFolder("relative/path", &error));
  EXPECT_NE(error.find("not an absolute path"), std::string::npos);
}

TEST(Folders, ProgramDataIsTheSourceTreeInABuildUnlessNamed) {
  // This test program runs from the build tree.
  EXPECT_TRUE(nimbotest::Exists(programDataPath("platform/foundation/CMakeLists.txt", envOf({}))));
  // A named directory is taken as given, whether or not it exists, less its trailing slash.
  EXPECT_EQ(programDataRoot(envOf({{"NIMBO_DATA_DIR", "/opt/nimbo/share/"}})), "/opt/nimbo/share");
  EXPECT_EQ(programDataPath("x.plist", envOf({{"NIMBO_DATA_DIR", "/d"}})), "/d/x.plist");
}

}  // namespace
