#include "secret/secret_store.h"

#include <fcntl.h>
#include <ftw.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "nex/nexclock.h"
#include "process/spawn.h"

extern char** environ;

namespace secret {

namespace {

// How often a waiting call looks at its deadline.
constexpr unsigned kTickMs = 50;

// ---- The calls under way ---------------------------------------------------

struct Calls {
  std::mutex mutex;
  std::set<GCancellable*> live;
  bool ended = false;
};

Calls& calls() {
  static Calls* c = new Calls();  // never freed: calls may run at exit
  return *c;
}

bool isSocket(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The bus the process has, where the libraries look for it; false when
// they would have to start one.
bool hasSessionBus() {
  const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && address[0] != '\0') return true;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && runtime[0] == '/' && isSocket(std::string(runtime) + "/bus");
}

struct Wait {
  GCancellable* cancellable;
  uint64_t deadlineMs;
  bool timedOut = false;
  GAsyncResult* result = nullptr;
};

void onDone(GObject*, GAsyncResult* result, gpointer data) {
  static_cast<Wait*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean onTick(gpointer data) {
  Wait* w = static_cast<Wait*>(data);
  if (!w->timedOut && nex::MonotonicMs() >= w->deadlineMs) {
    w->timedOut = true;
    g_cancellable_cancel(w->cancellable);
  }
  return G_SOURCE_CONTINUE;
}

Result failed(GError* error, std::string* reason) {
  if (reason != nullptr)
    *reason = error != nullptr && error->message != nullptr ? error->message : "no reason given";
  if (error != nullptr) g_error_free(error);
  return Result::kUnavailable;
}

Result refused(const char* why, std::string* reason) {
  if (reason != nullptr) *reason = why;
  return Result::kUnavailable;
}

// Runs one asynchronous libsecret call on a context of its own until it
// completes, is cancelled by endCalls or outlives kCallLimit; finish reads
// its result.
Result run(const std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>& start,
           const std::function<Result(GAsyncResult*, GError**)>& finish, std::string* reason) {
  if (!hasSessionBus()) return refused("no session bus", reason);
  Calls& c = calls();
  Wait w{g_cancellable_new(), nex::MonotonicMs() + static_cast<uint64_t>(kCallLimit.count())};
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.ended) {
      g_object_unref(w.cancellable);
      return refused("the program is ending", reason);
    }
    c.live.insert(w.cancellable);
  }
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  start(w.cancellable, &onDone, &w);
  GSource* tick = g_timeout_source_new(kTickMs);
  g_source_set_callback(tick, &onTick, &w, nullptr);
  g_source_attach(tick, context);
  while (w.result == nullptr) g_main_context_iteration(context, TRUE);
  g_source_destroy(tick);
  g_source_unref(tick);
  GError* error = nullptr;
  Result r = finish(w.result, &error);
  g_object_unref(w.result);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    c.live.erase(w.cancellable);
  }
  const bool cancelled = g_cancellable_is_cancelled(w.cancellable);
  g_object_unref(w.cancellable);
  if (error == nullptr) return r;
  if (cancelled) {
    g_error_free(error);
    return refused(w.timedOut ? "no answer within the call's time limit" : "the program is ending",
                   reason);
  }
  return failed(error, reason);
}

class SecretServiceStore : public Store {
 public:
  explicit SecretServiceStore(const Schema& schema)
      : attribute_(schema.attribute),
        labelPrefix_(schema.labelPrefix),
        schema_(secret_schema_new(schema.name.c_str(), SECRET_SCHEMA_NONE, attribute_.c_str(),
                                  SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr)) {}
  ~SecretServiceStore() override { secret_schema_unref(schema_); }

  Result store(const std::string& account, const std::string& secret,
               std::string* reason) override {
    const std::string label = labelPrefix_ + " " + account;
    GHashTable* attributes = this->attributes(account);
    const Result r = run(
        [&](GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
          secret_password_storev(schema_, attributes, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                 secret.c_str(), cancel, done, data);
        },
        [](GAsyncResult* result, GError** error) {
          return secret_password_store_finish(result, error) ? Result::kOk : Result::kUnavailable;
        },
        reason);
    g_hash_table_unref(attributes);
    if (r == Result::kUnavailable && reason != nullptr && reason->empty()) *reason = "not stored";
    return r;
  }
  Result lookup(const std::string& account, std::string* secret, std::string* reason) override {
    GHashTable* attributes = this->attributes(account);
    const Result r = run(
        [&](GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
          secret_password_lookupv(schema_, attributes, cancel, done, data);
        },
        [secret](GAsyncResult* result, GError** error) {
          gchar* found = secret_password_lookup_finish(result, error);
          if (found == nullptr) return *error != nullptr ? Result::kUnavailable : Result::kNotFound;
          *secret = found;
          secret_password_free(found);
          return Result::kOk;
        },
        reason);
    g_hash_table_unref(attributes);
    return r;
  }
  Result erase(const std::string& account, std::string* reason) override {
    GHashTable* attributes = this->attributes(account);
    const Result r = run(
        [&](GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
          secret_password_clearv(schema_, attributes, cancel, done, data);
        },
        [](GAsyncResult* result, GError** error) {
          // False without an error: there was nothing to erase.
          secret_password_clear_finish(result, error);
          return *error != nullptr ? Result::kUnavailable : Result::kOk;
        },
        reason);
    g_hash_table_unref(attributes);
    return r;
  }

 private:
  GHashTable* attributes(const std::string& account) const {
    return secret_attributes_build(schema_, attribute_.c_str(), account.c_str(), nullptr);
  }

  const std::string attribute_;
  const std::string labelPrefix_;
  SecretSchema* const schema_;
};

// ---- The bus of our own ----------------------------------------------------

// Written once before any thread runs, read at exit.
pid_t g_busPid = -1;
char g_busFolder[256];
pid_t g_guardPid = -1;

// However this process ends, kill -9 and abort included, the guard ends the
// bus with it: a shell that reads a pipe whose only writer is this process
// and, at its end of file, ends the bus's process group and removes its
// folder, which holds the runtime files of the bus and of every service it
// started. A process that ended but is not reaped yet (init's now) counts
// as gone.
constexpr char kGuardScript[] =
    "g=$1 d=$2; "
    "alive() { for f in /proc/[0-9]*/stat; do read -r l <\"$f\" 2>/dev/null || continue; "
    "set -- ${l##*\") \"}; [ \"$1\" != Z ] && [ \"$3\" = \"$g\" ] && return 0; done; return 1; }; "
    "read -r _; kill -TERM -\"$g\" 2>/dev/null; i=0; "
    "while alive && [ $i -lt 100 ]; do sleep 0.02; i=$((i+1)); done; "
    "kill -KILL -\"$g\" 2>/dev/null; rm -rf \"$d\"";

// 0 or an errno value. The write end stays open in this process, closed at
// exec, so no program started from here keeps the guard waiting.
int startGuard(pid_t busGroup, const std::string& folder) {
  const std::string shell = process::findProgram("sh");
  if (shell.empty()) return ENOENT;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  std::string arg0 = shell, dashC = "-c", script = kGuardScript, name = "nimbo-bus-guard",
              group = std::to_string(busGroup), dir = folder;
  char* argv[] = {&arg0[0], &dashC[0], &script[0], &name[0], &group[0], &dir[0], nullptr};
  process::SpawnOptions options;
  // Out of our session: a Ctrl-C or a kill of our group leaves it to do its work.
  options.newSession = true;
  options.quiet = true;
  options.standardInput = fds[0];
  pid_t pid = -1;
  const int rc = process::spawn(shell.c_str(), argv, nullptr, &pid, options);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    return rc;
  }
  g_guardPid = pid;
  return 0;  // fds[1] lives as long as this process
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

// The folder and everything in it; links are removed, not followed.
void removeTree(const char* folder) {
  nftw(folder, &removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void endOwnBus() {
  if (g_busPid <= 0) return;
  endCalls();
  // The guard's work is done here, in order.
  if (g_guardPid > 0) {
    kill(g_guardPid, SIGKILL);
    waitpid(g_guardPid, nullptr, 0);
    g_guardPid = -1;
  }
  // The daemon leads its own process group, which the services it started
  // share: the keyring, its prompter and the accessibility bus.
  killpg(g_busPid, SIGTERM);
  bool gone = false;
  for (int i = 0; i < 200 && !gone; i++) {
    const pid_t r = waitpid(g_busPid, nullptr, WNOHANG);
    gone = r == g_busPid || (r < 0 && errno == ECHILD);
    if (!gone) usleep(10000);
  }
  if (!gone) {
    killpg(g_busPid, SIGKILL);
    waitpid(g_busPid, nullptr, 0);
  }
  g_busPid = -1;
  removeTree(g_busFolder);
}

// A private folder for the bus's socket, whose path must fit a socket
// address.
bool makeBusFolder(std::string* folder) {
  const char* const bases[] = {getenv("XDG_RUNTIME_DIR"), getenv("TMPDIR"), "/tmp"};
  for (const char* base : bases) {
    if (base == nullptr || base[0] != '/' || strlen(base) > 64) continue;
    std::string pattern = std::string(base) + "/nimbo-bus-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) continue;
    *folder = pattern;
    return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<Store> makeSecretServiceStore(const Schema& schema) {
  return std::make_unique<SecretServiceStore>(schema);
}

void endCalls() {
  Calls& c = calls();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.ended = true;
  for (GCancellable* cancel : c.live) g_cancellable_cancel(cancel);
}

SessionBus provideSessionBus(std::string* reason) {
  if (hasSessionBus()) return SessionBus::kTheSessions;
  const char* display = getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return SessionBus::kNone;
  auto fail = [reason](const std::string& why) {
    if (reason != nullptr) *reason = why;
    return SessionBus::kFailed;
  };
  const std::string daemon = process::findProgram("dbus-daemon");
  if (daemon.empty()) return fail("dbus-daemon is not installed");
  std::string folder;
  if (!makeBusFolder(&folder)) return fail("no folder for the bus's socket");
  const std::string socket = folder + "/bus";
  const std::string address = "unix:path=" + socket;
  std::string arg0 = daemon, session = "--session", nofork = "--nofork", nopid = "--nopidfile",
              nosyslog = "--nosyslog", listen = "--address=" + address;
  char* argv[] = {&arg0[0], &session[0], &nofork[0], &nopid[0], &nosyslog[0], &listen[0], nullptr};
  // The bus and the services it starts keep their runtime files (the
  // keyring's control socket, the bus's service folder) in its folder too.
  const std::string runtime = "XDG_RUNTIME_DIR=" + folder;
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; e++)
    if (strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) env.push_back(*e);
  env.push_back(const_cast<char*>(runtime.c_str()));
  env.push_back(nullptr);
  process::SpawnOptions options;
  options.newSession = true;
  options.quiet = true;
  pid_t pid = -1;
  const int rc = process::spawn(daemon.c_str(), argv, env.data(), &pid, options);
  if (rc != 0) {
    rmdir(folder.c_str());
    return fail("dbus-daemon does not start: " + std::string(strerror(rc)));
  }
  snprintf(g_busFolder, sizeof g_busFolder, "%s", folder.c_str());
  g_busPid = pid;
  // Listening within moments, or it never will.
  bool listening = false;
  for (int i = 0; i < 500 && !listening; i++) {
    listening = isSocket(socket);
    if (listening) break;
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      g_busPid = -1;
      removeTree(folder.c_str());
      return fail("dbus-daemon ended at its start");
    }
    usleep(10000);
  }
  if (!listening) {
    endOwnBus();
    return fail("dbus-daemon does not listen");
  }
  const int guard = startGuard(pid, folder);
  if (guard != 0) {
    endOwnBus();
    return fail("no guard to end the bus with the program: " + std::string(strerror(guard)));
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  atexit(&endOwnBus);
  return SessionBus::kOwn;
}

}  // namespace secret
