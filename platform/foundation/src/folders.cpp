#include "foundation/folders.h"

#include <dlfcn.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "error_text.h"

namespace foundation {
namespace {

std::mutex gOverrideMu;
std::optional<std::string> gHomeOverride;

std::optional<std::string> homeOverride() {
  std::lock_guard<std::mutex> lock(gOverrideMu);
  return gHomeOverride;
}

std::string stripSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// $<var>/nimbo, or <home><fallback>/nimbo; empty without a home folder.
std::string nimboFolder(const EnvLookup& env, const char* var, const char* fallback) {
  std::string base;
  const char* xdg = homeOverride() ? nullptr : env(var);
  if (xdg != nullptr && xdg[0] == '/') {
    base = stripSlashes(xdg);
  } else {
    const std::string home = homeFolder(env);
    if (home.empty()) return std::string();
    base = (home == "/" ? std::string() : home) + fallback;
  }
  if (base == "/") base.clear();
  return base + "/nimbo";
}

// The folder this library was loaded from, resolved; empty when unknown.
std::string loadedFrom() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&programDataRoot), &info) == 0 || info.dli_fname == nullptr)
    return std::string();
  char file[PATH_MAX];
  if (realpath(info.dli_fname, file) == nullptr) return std::string();
  return std::filesystem::path(file).parent_path().string();
}

// In the build tree the build writes, beside this library, a file naming
// the source tree, whose data the tests and `make run` read; an install has
// none, so no build or source path is compiled into the library.
std::string buildTreeDataRoot(const std::string& lib) {
  std::ifstream in(lib + "/" FOUNDATION_BUILD_TREE_FILE);
  std::string line;
  if (!in || !std::getline(in, line) || line.empty() || line[0] != '/') return std::string();
  return stripSlashes(line);
}

}  // namespace

EnvLookup processEnv() {
  return [](const char* name) -> const char* { return getenv(name); };
}

std::string homeFolder(const EnvLookup& env) {
  if (std::optional<std::string> o = homeOverride()) return stripSlashes(*o);
  const char* home = env("HOME");
  if (home != nullptr && home[0] == '/') return stripSlashes(home);
  passwd pw{};
  passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return stripSlashes(found->pw_dir);
  return std::string();
}

std::string configRoot(const EnvLookup& env) {
  return nimboFolder(env, "XDG_CONFIG_HOME", "/.config");
}

std::string stateRoot(const EnvLookup& env) {
  return nimboFolder(env, "XDG_STATE_HOME", "/.local/state");
}

std::string programDataRoot(const EnvLookup& env) {
  const char* dir = env("NIMBO_DATA_DIR");
  if (dir != nullptr && dir[0] == '/') return stripSlashes(dir);
  const std::string lib = loadedFrom();
  if (lib.empty()) return std::string();
  if (std::string tree = buildTreeDataRoot(lib); !tree.empty()) return tree;
  // Installed: the data folder stands where the install put it, seen from
  // the library folder, wherever the prefix was moved.
  return (std::filesystem::path(lib) / FOUNDATION_DATA_FROM_LIBDIR).lexically_normal().string();
}

std::string programDataPath(const std::string& relative, const EnvLookup& env) {
  const std::string root = programDataRoot(env);
  return root.empty() ? root : root + "/" + relative;
}

bool makePrivateFolder(const std::string& path, std::string* error) {
  if (path.empty() || path[0] != '/') {
    setError(error, "\"" + path + "\" is not an absolute path");
    return false;
  }
  size_t from = 1;
  for (;;) {
    const size_t end = path.find('/', from);
    const std::string part = path.substr(0, end);
    if (part.size() > 1 && part.back() != '/') {
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
        setError(error, part + " cannot be created: " + strerror(errno));
        return false;
      }
    }
    if (end == std::string::npos) break;
    from = end + 1;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    setError(error, path + " is not a folder");
    return false;
  }
  return true;
}

void setHomeOverride(std::optional<std::string> home) {
  std::lock_guard<std::mutex> lock(gOverrideMu);
  gHomeOverride = std::move(home);
}

}  // namespace foundation
