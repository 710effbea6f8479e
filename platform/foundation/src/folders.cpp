#include "foundation/folders.h"

#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

bool runsFromBuildTree() {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return false;
  exe[n] = '\0';
  char build[PATH_MAX];
  if (realpath(FOUNDATION_BUILD_ROOT, build) == nullptr) return false;
  const size_t len = strlen(build);
  return strncmp(exe, build, len) == 0 && exe[len] == '/';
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
  return runsFromBuildTree() ? std::string(FOUNDATION_SOURCE_ROOT)
                             : std::string(FOUNDATION_INSTALL_DATA_DIR);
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
