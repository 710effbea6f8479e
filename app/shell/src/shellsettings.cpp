/*
 * Turns environment variables and the user's console.conf into the settings structs that the
 * program start applies. Each loader takes an EnvLookup, prints nothing, and reports a bad value
 * as a note in its result, so the start goes on with a default or without the feature. Console
 * credentials may come half from the environment and half from the file, with the environment
 * winning; a refusal in a source that is consulted keeps the console off. The file is used only
 * after checks on its type, owner, mode and size.
 */
#include "shell/shellsettings.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/folders.h"

namespace shell {

namespace {

// explicit_bzero is a write the compiler may not drop, unlike a memset on a buffer that is about
// to die. It covers the current size only, so it has to run before the string is shortened or
// cleared.
void Wipe(std::string* s) {
  if (!s->empty()) explicit_bzero(&(*s)[0], s->size());
  s->clear();
}

// Returns a narrower view of the same characters, so the text behind it must outlive the result.
// Only spaces and tabs go; ParseConsoleConf takes off a carriage return itself before calling
// this.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string LineError(size_t line, const std::string& what) {
  return "console.conf line " + std::to_string(line) + ": " + what;
}

// Reads at most limit + 1 bytes, so that an over-long file shows.
bool ReadAll(int fd, size_t limit, std::string* out, int* err) {
  out->assign(limit + 1, '\0');
  size_t got = 0;
  while (got < out->size()) {
    ssize_t n = read(fd, &(*out)[got], out->size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = errno;
      // The error number is already saved, so neither this nor the caller's close can change what
      // is reported. What was read so far may hold part of a password.
      Wipe(out);
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out->resize(got);
  return true;
}

}  // namespace

EnvLookup ProcessEnv() { return foundation::processEnv(); }

void Credentials::Clear() {
  Wipe(&user);
  Wipe(&password);
}

// One rule for both sources, the environment and console.conf. The message carries the given name
// and never the value, because it ends up in notes that are printed.
bool CheckCredential(std::string_view value, const char* what, std::string* error) {
  const std::string name = what != nullptr ? what : "value";
  if (value.empty()) {
    *error = name + " is empty";
    return false;
  }
  if (value.size() > kCredentialMax) {
    *error = name + " is longer than " + std::to_string(kCredentialMax) + " characters";
    return false;
  }
  for (char c : value) {
    // Works whether char is signed or not: a byte such as 0xC3 is negative in the one case and
    // fails the first test, and above 0x7E in the other. A space inside the value passes.
    if (c < 0x20 || c > 0x7E) {
      *error = name + " holds a character the console cannot take (printable ASCII only)";
      return false;
    }
  }
  if (!IsAlnum(value.front())) {
    *error = name + " must begin with a letter or a digit";
    return false;
  }
  return true;
}

// Writes to out only when the whole text is accepted, so a bad last line leaves the caller's value
// as it was. A missing key is no error here: an empty file parses, and LoadConsoleSettings decides
// whether the pair is complete.
bool ParseConsoleConf(std::string_view text, Credentials* out, std::string* error) {
  Credentials got;
  bool haveUser = false;
  bool havePassword = false;
  size_t lineNo = 0;
  while (!text.empty()) {
    lineNo++;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline. Then end is npos, and end + 1 would wrap to 0, remove
    // nothing and loop forever; hence the separate case.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    // The line itself is never quoted back: it may hold a password.
    size_t eq = line.find('=');
    // Only the first '=' separates, so "password = a=b" gives the value "a=b". A '#' starts a
    // comment only at the front of a line, so a value may contain one.
    if (eq == std::string_view::npos) {
      *error = LineError(lineNo, "expected user=... or password=...");
      return false;
    }
    std::string_view key = Trim(line.substr(0, eq));
    std::string_view value = Trim(line.substr(eq + 1));
    bool* seen = nullptr;
    std::string* field = nullptr;
    if (key == "user") {
      seen = &haveUser;
      field = &got.user;
    } else if (key == "password") {
      seen = &havePassword;
      field = &got.password;
    } else {
      *error = LineError(lineNo, "unknown key (expected user or password)");
      return false;
    }
    const char* name = field == &got.user ? "user" : "password";
    // A repeated key is refused even with the same value, rather than letting the first or the
    // last one win.
    if (*seen) {
      *error = LineError(lineNo, std::string(name) + " is given twice");
      return false;
    }
    std::string why;
    if (!CheckCredential(value, name, &why)) {
      *error = LineError(lineNo, why);
      return false;
    }
    *seen = true;
    field->assign(value.data(), value.size());
  }
  *out = got;
  return true;
}

std::string ConsoleConfPath(const EnvLookup& env) {
  const std::string dir = foundation::configRoot(env);
  return dir.empty() ? dir : dir + "/console.conf";
}

StackRoots GetStackRoots(const EnvLookup& env) {
  StackRoots roots;
  roots.config = foundation::configRoot(env);
  roots.log = foundation::stateRoot(env);
  return roots;
}

bool MakePrivateDirs(const std::string& path, std::string* error) {
  return foundation::makePrivateFolder(path, error);
}

// kAbsent is the ordinary case of no file and sets no error; every other failure is kRefused with
// a reason. The checks use fstat on the open descriptor, so they hold for the very file that is
// read, even if the path is replaced meanwhile.
FileStatus ReadConsoleConf(const std::string& path, Credentials* out, std::string* error) {
  // Non-blocking, so that a FIFO put in its place cannot hang the start.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return FileStatus::kAbsent;
    *error = path + " cannot be opened: " + strerror(errno);
    return FileStatus::kRefused;
  }
  struct stat st {};
  FileStatus status = FileStatus::kRefused;
  char mode[8];
  if (fstat(fd, &st) != 0) {
    *error = path + " cannot be examined: " + strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    *error = path + " is not a regular file";
  } else if (st.st_uid != geteuid()) {
    *error = path + " belongs to user id " + std::to_string(st.st_uid) + ", not to this user (" +
             std::to_string(geteuid()) + ")";
  } else if ((st.st_mode & 07777 & ~static_cast<mode_t>(0600)) != 0) {
    // Any bit beyond owner read and write leads here: 0644 leaves 0044 and is refused, while 0600
    // and 0400 leave nothing. The set-id and sticky bits count too.
    snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(st.st_mode & 07777));
    *error = path + " has mode " + mode + "; it must be 0600 or stricter (chmod 600 " + path + ")";
  } else if (st.st_size > static_cast<off_t>(kConsoleConfMax)) {
    *error = path + " is larger than " + std::to_string(kConsoleConfMax) + " bytes";
  } else {
    std::string text;
    // The size is tested again after reading, since the file may have grown after fstat; ReadAll's
    // one extra byte makes that visible.
    int err = 0;
    if (!ReadAll(fd, kConsoleConfMax, &text, &err)) {
      *error = path + " cannot be read: " + strerror(err);
    } else if (text.size() > kConsoleConfMax) {
      *error = path + " is larger than " + std::to_string(kConsoleConfMax) + " bytes";
    } else {
      std::string why;
      if (ParseConsoleConf(text, out, &why)) {
        status = FileStatus::kRead;
      } else {
        *error = path + ": " + why;
      }
    }
    // The raw text holds the password, so it is wiped whether or not it could be parsed.
    Wipe(&text);
  }
  close(fd);
  return status;
}

// Plain decimal digits only: no sign, blank or suffix. On failure out is not written.
bool ParseNumber(const char* text, uint32_t min, uint32_t max, uint32_t* out) {
  if (text == nullptr || text[0] == '\0') return false;
  const size_t digits = std::to_string(max).size();
  uint64_t value = 0;
  for (size_t i = 0; text[i] != '\0'; i++) {
    // No more digits than max has are taken, which also keeps value from overflowing. With max
    // 65535, "00080" gives 80, "99999" fails the range test below, and "000080" fails here at its
    // sixth digit.
    if (text[i] < '0' || text[i] > '9' || i >= digits) return false;
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (value < min || value > max) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

bool ParsePort(const char* text, uint16_t* port) {
  uint32_t value = 0;
  if (!ParseNumber(text, 1, 65535, &value)) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

RpcSettings LoadRpcSettings(const EnvLookup& env) {
  RpcSettings s;
  const char* text = env(kEnvRpcMaxConnections);
  if (text != nullptr && text[0] != '\0' && !ParseNumber(text, 1, kRpcMaxConnectionsLimit, &s.maxConnections)) {
    // Zero means that nothing was set; the program start then leaves the servers' own limits
    // alone.
    s.maxConnections = 0;
    s.notes.push_back(std::string(kEnvRpcMaxConnections) + " is not a number from 1 to " +
                      std::to_string(kRpcMaxConnectionsLimit) + "; the servers keep their default");
  }
  return s;
}

LogSettings LoadLogSettings(const EnvLookup& env, const StackRoots& roots) {
  LogSettings s;
  const char* text = env(kEnvLogStdout);
  const std::string value = text != nullptr ? text : "";
  // An empty traceFile is how the caller learns that the traces stay on standard output. A value
  // other than 0 or 1 only adds a note and goes on to the log folder.
  if (value == "1") return s;
  if (!value.empty() && value != "0")
    s.notes.push_back(std::string(kEnvLogStdout) + " is 0 or 1; the traces go to the log folder");
  if (roots.log.empty()) {
    s.notes.push_back("there is no log folder; the traces go to standard output");
    return s;
  }
  s.traceFile = roots.log + "/log/" + kTraceFileName;
  return s;
}

PlatformSettings LoadPlatformSettings(const EnvLookup& env) {
  PlatformSettings s;
  const char* host = env(kEnvApsHost);
  const char* port = env(kEnvApsPort);
  // Host and port count only as a pair: a host with an unset or bad port is dropped with a note,
  // and a port without a host is ignored.
  if (host != nullptr && host[0] != '\0') {
    in_addr addr{};
    uint16_t p = 0;
    if (inet_pton(AF_INET, host, &addr) != 1) {
      s.notes.push_back(std::string(kEnvApsHost) + " is not an IPv4 address; the configured access point stays");
    } else if (!ParsePort(port, &p)) {
      s.notes.push_back(std::string(kEnvApsPort) + " is not a port number; the configured access point stays");
    } else {
      s.apsHost = host;
      s.apsPort = p;
    }
  }
  const char* ca = env(kEnvCaFile);
  if (ca != nullptr && ca[0] != '\0') {
    struct stat st {};
    // stat follows links, so a link to a regular file will do; a folder or a FIFO will not. The
    // path must be absolute, so it does not depend on the working directory.
    if (ca[0] != '/' || stat(ca, &st) != 0 || !S_ISREG(st.st_mode) || access(ca, R_OK) != 0) {
      s.notes.push_back(std::string(kEnvCaFile) + " is not the absolute path of a readable file; not trusted");
    } else {
      s.caFile = ca;
    }
  }
  return s;
}

std::vector<std::string> HowToSetCredentials(const std::string& confPath) {
  std::vector<std::string> lines;
  // The 1-19 is written out here, not derived from kCredentialMax; change the two together.
  lines.push_back("the debug console stays off; to switch it on, give it a user name and a password "
                  "(1-19 printable characters, the first a letter or digit):");
  lines.push_back(std::string("  ") + kEnvUser + "=<name> " + kEnvPassword + "=<password>");
  if (!confPath.empty()) {
    lines.push_back("  or the lines user=<name> and password=<password> in " + confPath +
                    " (a file of your own with mode 0600)");
  } else {
    lines.push_back("  or set HOME or XDG_CONFIG_HOME to use a console.conf file");
  }
  return lines;
}

ConsoleSettings LoadConsoleSettings(const EnvLookup& env) {
  ConsoleSettings s;
  const char* portText = env(kEnvPort);
  if (portText != nullptr && portText[0] != '\0' && !ParsePort(portText, &s.port)) {
    // Unset keeps the struct's own default port, while an unusable value selects 0, the first free
    // port.
    s.port = 0;
    s.notes.push_back(std::string(kEnvPort) +
                      " is not a port number (1-65535); the console takes the first free port");
  }

  bool refused = false;
  std::string why;
  Credentials& c = s.credentials;
  const char* envUser = env(kEnvUser);
  const char* envPassword = env(kEnvPassword);
  const bool userFromEnv = envUser != nullptr && envUser[0] != '\0';
  const bool passwordFromEnv = envPassword != nullptr && envPassword[0] != '\0';
  if (userFromEnv) {
    if (CheckCredential(envUser, kEnvUser, &why)) {
      c.user = envUser;
    } else {
      s.notes.push_back(why);
      refused = true;
    }
  }
  if (passwordFromEnv) {
    if (CheckCredential(envPassword, kEnvPassword, &why)) {
      c.password = envPassword;
    } else {
      s.notes.push_back(why);
      refused = true;
    }
  }

  s.confPath = ConsoleConfPath(env);
  bool fromFile = false;
  // With both values in the environment the file is not even opened, so a bad console.conf cannot
  // refuse the console then.
  if (!(userFromEnv && passwordFromEnv) && !s.confPath.empty()) {
    Credentials file;
    switch (ReadConsoleConf(s.confPath, &file, &why)) {
      case FileStatus::kRead:
        if (!userFromEnv && !file.user.empty()) {
          c.user = file.user;
          fromFile = true;
        }
        if (!passwordFromEnv && !file.password.empty()) {
          c.password = file.password;
          fromFile = true;
        }
        break;
      case FileStatus::kAbsent:
        break;
      case FileStatus::kRefused:
        s.notes.push_back(why + "; it is not used");
        refused = true;
        break;
    }
  }

  // Refusal is tested before completeness: a rejected user name in the environment keeps the
  // console off even when the file holds a good pair, instead of silently falling back to it.
  if (refused) {
    s.status = ConsoleStatus::kRefused;
  } else if (c.Complete()) {
    s.status = ConsoleStatus::kOn;
    const bool fromEnv = userFromEnv || passwordFromEnv;
    if (fromEnv && fromFile)
      s.source = "the environment and " + s.confPath;
    else if (fromFile)
      s.source = s.confPath;
    else
      s.source = "the environment";
  } else {
    s.status = ConsoleStatus::kMissing;
    if (c.user.empty()) s.notes.push_back("no user name is set for the debug console");
    if (c.password.empty()) s.notes.push_back("no password is set for the debug console");
  }
  if (s.status != ConsoleStatus::kOn) {
    // Half a pair may have been collected by now; no credentials leave this function unless the
    // status is kOn.
    c.Clear();
    for (std::string& line : HowToSetCredentials(s.confPath)) s.notes.push_back(std::move(line));
  }
  return s;
}

}  // namespace shell
