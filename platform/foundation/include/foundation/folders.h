// The program's folders on Linux.
//
// - configuration root: $XDG_CONFIG_HOME/nimbo, else <home>/.config/nimbo
//   (settings, the stack's configuration);
// - state root: $XDG_STATE_HOME/nimbo, else <home>/.local/state/nimbo (logs,
//   dumps, crash files);
// - program data: read-only files shipped with the program, looked up by their
//   path in the source tree: the source tree itself while this library is
//   loaded from its build tree, otherwise the install's share folder
//   (<prefix>/share/nimbo, found from where the installed library is, so a
//   moved prefix still finds it), or $NIMBO_DATA_DIR when that is an absolute
//   path.
// An XDG variable counts only when it holds an absolute path. <home> is $HOME
// (absolute) or the user database's entry. A root is empty when there is no
// home to fall back on. The roots are not created here: makePrivateFolder
// does that, 0700.
//
// Thread safety: reentrant; the home override is process-wide and meant for
// tests, set before other threads look at folders.
#ifndef FOUNDATION_FOLDERS_H
#define FOUNDATION_FOLDERS_H

#include <functional>
#include <optional>
#include <string>

namespace foundation {

// Looks an environment variable up; null when it is not set.
using EnvLookup = std::function<const char*(const char* name)>;
// The process environment.
EnvLookup processEnv();

std::string homeFolder(const EnvLookup& env = processEnv());
std::string configRoot(const EnvLookup& env = processEnv());
std::string stateRoot(const EnvLookup& env = processEnv());
std::string programDataRoot(const EnvLookup& env = processEnv());
// programDataRoot() + "/" + relative; empty when there is no root.
std::string programDataPath(const std::string& relative, const EnvLookup& env = processEnv());

// Creates path and its missing parents, each new folder with mode 0700. True
// when path is a folder afterwards; otherwise *error says why. Existing
// folders keep their mode.
bool makePrivateFolder(const std::string& path, std::string* error = nullptr);

// While set, the home folder is this path and the XDG variables are ignored,
// so a test's folders land in its temporary folder.
void setHomeOverride(std::optional<std::string> home);

class ScopedHomeOverride {
 public:
  explicit ScopedHomeOverride(std::string home) { setHomeOverride(std::move(home)); }
  ~ScopedHomeOverride() { setHomeOverride(std::nullopt); }
  ScopedHomeOverride(const ScopedHomeOverride&) = delete;
  ScopedHomeOverride& operator=(const ScopedHomeOverride&) = delete;
};

}  // namespace foundation

#endif  // FOUNDATION_FOLDERS_H
