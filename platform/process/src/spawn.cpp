#include "process/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace process {

Spawn::Spawn(const SpawnOptions& options) {
  posix_spawnattr_init(&attr_);
  posix_spawn_file_actions_init(&actions_);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.newSession) flags |= POSIX_SPAWN_SETSID;
  int rc = posix_spawnattr_setsigmask(&attr_, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr_, &all);
  if (rc == 0) rc = posix_spawnattr_setflags(&attr_, flags);
  if (options.quiet) {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", O_RDWR, 0);
  }
  if (rc == 0 && options.standardOutput >= 0)
    rc = posix_spawn_file_actions_adddup2(&actions_, options.standardOutput, STDOUT_FILENO);
  if (rc == 0 && options.standardInput >= 0)
    rc = posix_spawn_file_actions_adddup2(&actions_, options.standardInput, STDIN_FILENO);
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
  error_ = rc;
}

Spawn::~Spawn() {
  posix_spawn_file_actions_destroy(&actions_);
  posix_spawnattr_destroy(&attr_);
}

int Spawn::start(const char* path, char* const argv[], char* const envp[], pid_t* pid) const {
  if (error_ != 0) return error_;
  if (path == nullptr || argv == nullptr || pid == nullptr) return EINVAL;
  return posix_spawn(pid, path, &actions_, &attr_, argv, envp != nullptr ? envp : environ);
}

int spawn(const char* path, char* const argv[], char* const envp[], pid_t* pid,
          const SpawnOptions& options) {
  return Spawn(options).start(path, argv, envp, pid);
}

std::string findProgram(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return std::string();
  const char* path = getenv("PATH");
  const std::string dirs = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t from = 0;
  while (from <= dirs.size()) {
    size_t end = dirs.find(':', from);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(from, end - from);
    if (!dir.empty() && dir[0] == '/') {
      const std::string candidate = dir + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    from = end + 1;
  }
  return std::string();
}

}  // namespace process
