// Starting another program from this one.
//
// Whatever the calling thread blocks and whatever this process catches or
// ignores, the program starts with an empty signal mask, the default action
// for every signal and none of this process's descriptors above 2: a program
// that inherited a blocked SIGTERM or an ignored SIGPIPE would outlive us or
// misbehave in a pipe, and one that inherited our sockets and pipes would
// keep our peers waiting after we end.
//
// A Spawn allocates what posix_spawn needs when it is made; start() itself
// calls posix_spawn only, so it may also run in the child of a fork().
//
// Thread safety: one Spawn per thread at a time; spawn() from any thread.
#ifndef PROCESS_SPAWN_H
#define PROCESS_SPAWN_H

#include <spawn.h>
#include <sys/types.h>

#include <string>

namespace process {

struct SpawnOptions {
  // The program leads a session of its own: no controlling terminal, so a
  // Ctrl-C on ours never reaches it.
  bool newSession = false;
  // When 0 or more, this descriptor becomes the program's standard output
  // (the write end of a pipe its caller reads); the descriptor itself is not
  // inherited.
  int standardOutput = -1;
  // When 0 or more, this descriptor becomes the program's standard input
  // (the read end of a pipe it watches); the descriptor itself is not
  // inherited. It wins over quiet for input.
  int standardInput = -1;
  // Standard input, output and error on /dev/null (standardOutput still
  // wins for output): a daemon of ours, and whatever it starts in turn,
  // neither reads our terminal nor writes to it.
  bool quiet = false;
};

class Spawn {
 public:
  explicit Spawn(const SpawnOptions& options = SpawnOptions());
  ~Spawn();
  Spawn(const Spawn&) = delete;
  Spawn& operator=(const Spawn&) = delete;

  // Starts path (no search, no shell) with argv and envp (this process's
  // environment when null). 0 and *pid set on success; otherwise an errno
  // value, also when the image cannot be executed.
  int start(const char* path, char* const argv[], char* const envp[], pid_t* pid) const;

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
  int error_ = 0;  // from making the attributes
};

// Spawn(options).start(path, argv, envp, pid).
int spawn(const char* path, char* const argv[], char* const envp[], pid_t* pid,
          const SpawnOptions& options = SpawnOptions());

// The first executable <dir>/<name> along $PATH (absolute entries only;
// /usr/local/bin:/usr/bin:/bin when PATH is unset or empty), found before
// starting so the start itself needs no search; empty when there is none or
// name is empty or holds a '/'.
std::string findProgram(const std::string& name);

}  // namespace process

#endif  // PROCESS_SPAWN_H
