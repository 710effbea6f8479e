// Settings of the program's debug console: the user name and password, and
// the listening port.
//
// Credentials come from NIMBO_CONSOLE_USER / NIMBO_CONSOLE_PASSWORD or from
// the file $XDG_CONFIG_HOME/nimbo/console.conf (default
// ~/.config/nimbo/console.conf) with "user=..." and "password=..." lines.
// Each value is taken from the environment when set there (non-empty), else
// from the file; the file is not opened when the environment gives both. The
// file is used only when it is a regular file owned by the effective user
// whose mode grants nothing beyond 0600. There is no built-in default.
//
// Nothing here prints. Messages handed back never contain a credential.
// Functions are reentrant; they touch no global state except reading the
// environment through the lookup they are given.
#ifndef SHELL_SHELLSETTINGS_H
#define SHELL_SHELLSETTINGS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The console compares at most 19 characters and skips whatever a typed line
// starts with before its first letter or digit, so a credential must fit that.
constexpr size_t kCredentialMax = 19;
// A larger console.conf is refused unread.
constexpr size_t kConsoleConfMax = 4096;

inline constexpr char kEnvUser[] = "NIMBO_CONSOLE_USER";
inline constexpr char kEnvPassword[] = "NIMBO_CONSOLE_PASSWORD";
inline constexpr char kEnvPort[] = "NIMBO_CONSOLE_PORT";

// Looks an environment variable up; null when it is not set.
using EnvLookup = std::function<const char*(const char* name)>;
// The process environment.
EnvLookup ProcessEnv();

// A user name and password. The destructor and Clear wipe both.
struct Credentials {
  Credentials() = default;
  Credentials(const Credentials&) = default;
  Credentials& operator=(const Credentials&) = default;
  ~Credentials() { Clear(); }
  void Clear();
  bool Complete() const { return !user.empty() && !password.empty(); }

  std::string user;
  std::string password;
};

// Checks one credential against what the console can accept: 1..19 printable
// ASCII characters beginning with a letter or digit. On failure *error says
// why (naming `what`, never the value).
bool CheckCredential(std::string_view value, const char* what, std::string* error);

// Parses the text of console.conf. Blank lines and lines starting with '#'
// are skipped; spaces and tabs around keys and values are ignored. Every
// other line must be "user=..." or "password=...", each at most once. A key
// that is absent leaves that field empty. On failure *error names the line.
bool ParseConsoleConf(std::string_view text, Credentials* out, std::string* error);

// Where console.conf lives: $XDG_CONFIG_HOME/nimbo/console.conf when that
// variable is an absolute path, else <home>/.config/nimbo/console.conf with
// <home> from HOME (absolute) or the user database. Empty when there is no
// home folder.
std::string ConsoleConfPath(const EnvLookup& env);

// The stack's two root folders: configuration $XDG_CONFIG_HOME/nimbo and log
// $XDG_STATE_HOME/nimbo, each variable taken only when it is an absolute
// path, else <home>/.config/nimbo and <home>/.local/state/nimbo. A field is
// empty when there is no home folder to fall back on.
struct StackRoots {
  std::string config;
  std::string log;
};
StackRoots GetStackRoots(const EnvLookup& env);

// Creates path and its missing parents, each new folder with mode 0700. True
// when path is a folder afterwards; otherwise *error says why.
bool MakePrivateDirs(const std::string& path, std::string* error);

enum class FileStatus {
  kRead,     // checked and parsed; *out holds what the file gives
  kAbsent,   // there is no such file
  kRefused,  // unsafe, unreadable or malformed; *error says why
};
// Opens, checks and parses console.conf at path.
FileStatus ReadConsoleConf(const std::string& path, Credentials* out, std::string* error);

// A decimal number min..max: digits only, no more of them than max has.
bool ParseNumber(const char* text, uint32_t min, uint32_t max, uint32_t* out);
// A port number "1".."65535" (decimal digits only).
bool ParsePort(const char* text, uint16_t* port);

// The cap on open connections of each loopback XML-RPC server (the
// data-share store, the port allocator): NIMBO_RPC_MAX_CONNECTIONS, 1..1024.
inline constexpr char kEnvRpcMaxConnections[] = "NIMBO_RPC_MAX_CONNECTIONS";
constexpr uint32_t kRpcMaxConnectionsLimit = 1024;
struct RpcSettings {
  uint32_t maxConnections = 0;     // 0: the servers' own default
  std::vector<std::string> notes;  // what the user should read, one line each
};
RpcSettings LoadRpcSettings(const EnvLookup& env);

// Where the program signs in: the access point (an IPv4 address and its
// HTTPS login port) from NIMBO_APS_HOST and NIMBO_APS_PORT, and a CA file
// the HTTP client trusts besides the system store, from NIMBO_CA_FILE (an
// absolute path of a readable regular file). Nothing set: the stored
// configuration stays as it is. A value that can't be used is left out with
// a note.
inline constexpr char kEnvApsHost[] = "NIMBO_APS_HOST";
inline constexpr char kEnvApsPort[] = "NIMBO_APS_PORT";
inline constexpr char kEnvCaFile[] = "NIMBO_CA_FILE";
struct PlatformSettings {
  std::string apsHost;  // dotted IPv4; empty: not set
  uint16_t apsPort = 0;  // given with apsHost only
  std::string caFile;   // empty: not set
  std::vector<std::string> notes;
};
PlatformSettings LoadPlatformSettings(const EnvLookup& env);

// Where the stack's traces for a developer go (what the platform and the
// services print: the console's and the platform's traces, the bus events'
// lines; the program sends the rest of its output there too, but for the
// person's lines): the file "stdout.txt" in the log folder ("log" under the log root),
// emptied at each start, so standard output keeps what the person who
// started the program reads; with NIMBO_LOG_STDOUT=1 standard output, as
// before. Another value is left out with a note. Without a log root the
// traces stay on standard output.
inline constexpr char kEnvLogStdout[] = "NIMBO_LOG_STDOUT";
inline constexpr char kTraceFileName[] = "stdout.txt";
struct LogSettings {
  std::string traceFile;  // empty: standard output
  std::vector<std::string> notes;
};
LogSettings LoadLogSettings(const EnvLookup& env, const StackRoots& roots);

enum class ConsoleStatus {
  kOn,       // both credentials are there and valid
  kMissing,  // a credential is not given anywhere
  kRefused,  // a setting was given but could not be used
};

struct ConsoleSettings {
  ConsoleStatus status = ConsoleStatus::kMissing;
  Credentials credentials;       // complete only for kOn
  uint16_t port = 0;             // 0: the console's first free port
  std::string source;            // where the credentials came from (kOn)
  std::string confPath;          // the console.conf consulted (may be empty)
  std::vector<std::string> notes;  // what the user should read, one line each
};

// Gathers the console settings from env and console.conf. For kMissing and
// kRefused the notes say what is wrong and how to set the credentials.
ConsoleSettings LoadConsoleSettings(const EnvLookup& env);

// The lines telling how to give the console its credentials.
std::vector<std::string> HowToSetCredentials(const std::string& confPath);

}  // namespace shell

#endif  // SHELL_SHELLSETTINGS_H
