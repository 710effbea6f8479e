/*
 * Adds diagnostic commands to the stack's console: sending standard output and error to a file and
 * back, back-traces of the main thread or all threads, and a listing of open descriptors. A
 * back-trace is taken by the thread itself: TraceOf publishes a slot and signals the thread, whose
 * handler fills the slot and posts a semaphore. One mutex lets one round of traces run at a time,
 * another guards the redirection. startWork must run on the main thread, because it records the
 * caller as such.
 */
#include "shellmodel/nplogutil.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

#include "nex/nexlog.h"
#include "nex/nextelnet.h"
#include "nex/nexvos.h"
#include "shellmodel/configfilecontroller.h"
#include "shellmodel/shelllog.h"
#include "shellutil/timeutil.h"

namespace {

constexpr int kMaxFrames = 128;
// The platform log takes lines of at most this many characters.
constexpr size_t kPrintChunk = 4000;

// Zero until startWork has run; mainThreadBacktrace then returns an empty text.
std::atomic<pid_t> g_mainTid{0};
std::mutex g_redirectMu;
// Copies of the original descriptors while redirected; -1 when there is none to restore.
int g_savedOut = -1;
int g_savedErr = -1;
bool g_started = false;

// ---- Back-traces by signal -------------------------------------------------------------------

struct Slot {
  // The exchange for one request. The handler stores the frames before it posts done, so the
  // waiting side reads them only when complete.
  std::atomic<pid_t> tid{0};
  std::atomic<int> frames{0};
  void* pcs[kMaxFrames];
  sem_t done;
};

std::mutex g_traceMu;
// Atomic because a signal handler reads it and cannot take a mutex.
std::atomic<Slot*> g_slot{nullptr};

// A function, as SIGRTMIN is not a compile-time constant with every C library.
int TraceSignal() { return SIGRTMIN + 4; }

pid_t Tid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

void TraceHandler(int) {
  // The signal may land between a failed call and the interrupted code's look at errno, so errno
  // is put back at the end.
  const int saved = errno;
  Slot* slot = g_slot.load();
  // A late signal may find no slot, or one meant for another thread; then nothing is written.
  if (slot != nullptr && slot->tid.load() == Tid()) {
    slot->frames.store(backtrace(slot->pcs, kMaxFrames));
    sem_post(&slot->done);
  }
  errno = saved;
}

void InstallTraceHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* warm[4];
    // The first call of backtrace may load a library and allocate memory, which must not happen
    // inside the handler, so it is made here.
    backtrace(warm, 4);
    struct sigaction sa {};
    sa.sa_handler = &TraceHandler;
    sigemptyset(&sa.sa_mask);
    // Lets restartable system calls of the traced threads carry on instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(TraceSignal(), &sa, nullptr);
  });
}

std::string ThreadName(pid_t tid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/self/task/%d/comm", static_cast<int>(tid));
  FILE* f = fopen(path, "re");
  // The thread may have ended since it was listed.
  if (f == nullptr) return "?";
  char name[64] = {};
  if (fgets(name, sizeof name, f) == nullptr) name[0] = '\0';
  fclose(f);
  name[strcspn(name, "\n")] = '\0';
  return name;
}

// Whether the thread blocks sig (from its status in /proc).
bool Blocks(pid_t tid, int sig) {
  char path[64];
  snprintf(path, sizeof path, "/proc/self/task/%d/status", static_cast<int>(tid));
  FILE* f = fopen(path, "re");
  // Unreadable counts as not blocking; for a thread that has ended, the signal then fails and
  // TraceOf reports no answer.
  if (f == nullptr) return false;
  char line[256];
  unsigned long long mask = 0;
  while (fgets(line, sizeof line, f) != nullptr)
    if (sscanf(line, "SigBlk: %llx", &mask) == 1) break;
  fclose(f);
  // Signal n is bit n-1 of the mask: signal 38 is bit 37, so a mask of 2000000000 hexadecimal
  // blocks it.
  return sig >= 1 && sig <= 64 && ((mask >> (sig - 1)) & 1) != 0;
}

// The caller holds g_traceMu, since there is one g_slot for all requests. Each outcome, a silent
// thread included, gives a text, so a listing goes on past it.
std::string TraceOf(pid_t tid) {
  InstallTraceHandler();
  std::string out = "Thread " + std::to_string(tid) + " (" + ThreadName(tid) + ")";
  if (tid == g_mainTid.load()) out += " main";
  out += ":\n";
  // Threads that block every signal (a library's own workers) are not asked.
  if (Blocks(tid, TraceSignal())) return out + "  (signal blocked)\n";
  // A slot of its own per request: a late answer of an earlier one cannot
  // land in this one.
  std::unique_ptr<Slot> slot(new Slot());
  sem_init(&slot->done, 0, 0);
  // Set before the slot is published, because the handler compares it at once.
  slot->tid = tid;
  g_slot.store(slot.get());
  bool answered = false;
  if (syscall(SYS_tgkill, getpid(), tid, TraceSignal()) == 0) {
    timespec until{};
    // sem_timedwait takes a point in time on the realtime clock, not a duration.
    clock_gettime(CLOCK_REALTIME, &until);
    // The nanoseconds carry into the seconds. With a wait of 1500 ms and the clock at 0.7 s,
    // 700000000 + 500000000 is 1200000000, so the seconds grow by 1 + 1 and 200000000 ns remain:
    // 2.2 s.
    until.tv_nsec += static_cast<long>(NPLogUtil::kThreadAnswerMs % 1000) * 1000000L;
    until.tv_sec += NPLogUtil::kThreadAnswerMs / 1000 + until.tv_nsec / 1000000000L;
    until.tv_nsec %= 1000000000L;
    int rc;
    // An interrupted wait is resumed with the same end point and so does not grow longer.
    while ((rc = sem_timedwait(&slot->done, &until)) != 0 && errno == EINTR) {
    }
    answered = rc == 0;
  }
  // Withdrawn before the answer is looked at, so a handler that starts from now on finds no slot.
  g_slot.store(nullptr);
  if (!answered) {
    // The handler may still run: the slot must outlive it.
    (void)slot.release();
    return out + "  (no answer)\n";
  }
  const int n = slot->frames.load();
  // The names come in one allocated block, so only the outer pointer is freed. When it is null the
  // frames are printed as "?".
  std::unique_ptr<char*, void (*)(void*)> lines(backtrace_symbols(slot->pcs, n), std::free);
  for (int i = 0; i < n; i++) out += std::string("  ") + (lines ? lines.get()[i] : "?") + "\n";
  sem_destroy(&slot->done);
  return out;
}

std::vector<pid_t> Threads() {
  std::vector<pid_t> tids;
  DIR* d = opendir("/proc/self/task");
  if (d == nullptr) return tids;
  while (dirent* e = readdir(d)) {
    // Passes over "." and "..". The list is a snapshot, and a thread may end before it is asked.
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    tids.push_back(static_cast<pid_t>(atoi(e->d_name)));
  }
  closedir(d);
  return tids;
}

// The text on the platform log's screen unchanged, in pieces it takes.
void PrintText(const std::string& text) {
  // 9000 characters go out as 4000, 4000 and 1000. The text is an argument of "%s", so a percent
  // sign in it is not read as a format.
  for (size_t at = 0; at < text.size(); at += kPrintChunk) NexPrintf(1, 0, "%s", text.substr(at, kPrintChunk).c_str());
}

void Dump(const std::string& text, bool all) {
  // Fourteen zeros stand in when the time cannot be had, so the dump is still written.
  const std::string stamp = shellutil::TimeUtil::getCurrentLocalTime(11).value_or("00000000000000");
  const std::optional<std::string> path = all ? ConfigFileController::saveThreadContent(text, stamp)
                                              : ConfigFileController::saveMainThreadContent(text, stamp);
  if (!path) ShellLog("%s dump not written", all ? "all-thread" : "main-thread");
  // Logged and printed even when the file could not be written.
  ShellLogText(text);
  if (!text.empty()) PrintText(text);
}

// ---- Descriptors ------------------------------------------------------------------------------

void Both(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Both(const char* format, ...) {
  // Output beyond 511 characters is cut.
  char line[512];
  va_list ap;
  va_start(ap, format);
  vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  NexPrintf(1, 0, "%s", line);
  // The console line keeps its newline; the shell log gets the text without it.
  std::string s = line;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  ShellLogText(s);
}

void Address(int fd, bool local) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  const int rc = local ? getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len)
                       : getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len);
  const char* side = local ? "local" : "remote";
  if (rc != 0) {
    // Copied first, as the calls below may change errno.
    const int e = errno;
    Both("\t%s fail:%d(%s)\n", local ? "getsockname" : "getpeername", e, strerror(e));
    return;
  }
  if (ss.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&ss);
    // The address is in network order, so its bytes print from left to right as they are; the port
    // needs ntohs.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&a->sin_addr);
    Both("\t%s addr(%d):%hhu.%hhu.%hhu.%hhu@%hu\n", side, ss.ss_family, b[0], b[1], b[2], b[3], ntohs(a->sin_port));
  } else if (ss.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&ss);
    const unsigned char* b = a->sin6_addr.s6_addr;
    Both("\t%s addr(%d):%hhu%hhu:%hhu%hhu:%hhu%hhu:%hhu%hhu:%hhu%hhu:%hhu%hhu:%hhu%hhu:%hhu%hhu@%hu\n", side,
         ss.ss_family, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
         b[15], ntohs(a->sin6_port));
  } else if (local) {
    Both("\tlocal unknow family %d\n", ss.ss_family);
  } else {
    // As the listing always had it: this one line on the stack's standard
    // output.
    NexStdoutPrintf("\tremote unknow family %d\n", ss.ss_family);
  }
}

// Looks at the numbers 0 to n-1, open or not; a closed one fails in fstat, is listed with its
// error and does not count in the total.
void FdListing(int n) {
  NexPrintf(1, 0, "[nexdumpfd]FD_SETSIZE:%d\n", FD_SETSIZE);
  Both("[nexdumpfd]AF_INET:%d, AF_INET6:%d\n", AF_INET, AF_INET6);
  if (n <= 0) {
    Both("[nexdumpfd]invalid maxnum :%d\n", n);
    return;
  }
  int valid = 0;
  for (int d = 0; d < n; d++) {
    Both("[nexdumpfd][debug]fstat(%d)\n", d);
    struct stat st {};
    if (fstat(d, &st) != 0) {
      const int e = errno;
      Both("[nexdumpfd]fstat(%d) fail:%d(%s)\n", d, e, strerror(e));
      continue;
    }
    Both("[nexdumpfd]fstat(%d) successfully\n", d);
    valid++;
    switch (st.st_mode & S_IFMT) {
      case S_IFIFO:
        Both("\t(%04d)FIFO/pipe\n", d);
        break;
      case S_IFCHR:
        Both("\t(%04d)character device\n", d);
        break;
      case S_IFDIR:
        Both("\t(%04d)directory\n", d);
        break;
      case S_IFBLK:
        Both("\t(%04d)block device\n", d);
        break;
      case S_IFREG:
        Both("\t(%04d)regular file\n", d);
        break;
      case S_IFLNK:
        Both("(%04d)symlink\n", d);
        break;
      case S_IFSOCK: {
        Both("\t(%04d)socket\n", d);
        int type = 0;
        socklen_t len = sizeof type;
        if (getsockopt(d, SOL_SOCKET, SO_TYPE, &type, &len) != 0) {
          const int e = errno;
          Both("\tget sock type fail:%d(%s)\n", e, strerror(e));
        } else if (type == SOCK_STREAM) {
          Both("\ttype : SOCK_STREAM\n");
        } else if (type == SOCK_DGRAM) {
          Both("\ttype : SOCK_DGRAM\n");
        } else if (type == SOCK_RAW) {
          Both("\ttype : SOCK_RAW\n");
        } else {
          Both("\ttype : %d\n", type);
        }
        Address(d, true);
        Address(d, false);
        break;
      }
      default:
        Both("(%04d)unknown?\n", d);
        break;
    }
  }
  Both("[nexdumpfd][summary]total valid fd nums:%d\n", valid);
}

}  // namespace

void NPLogUtil::startWork() {
  g_mainTid = Tid();
  InstallTraceHandler();
  NexRegCommand("nplogstart", &NPLogUtil::npLogStart, "save nslog to document start", "n");
  NexRegCommand("nplogstop", &NPLogUtil::npLogStop, "save nslog to document stop", "n");
  NexRegCommand("npmainthread", &NPLogUtil::npMainThread, "main thread frame");
  NexRegCommand("npallthread", &NPLogUtil::npAllThread, "all thread frame");
  NexRegCommand("npallfd", &NPLogUtil::npAllFd, "all fd");
}

// Flag 0 redirects standard output and error, any other value only standard error. The caller
// keeps starts and stops from overlapping.
bool NPLogUtil::redirectNSLogToDocument(uint32_t flag) {
  const std::optional<std::string> path = ConfigFileController::dataFilePathInDocument("NPLog.txt");
  if (!path) return false;
  // Buffered text is flushed first, so it goes to the old target and not into the file.
  fflush(stdout);
  fflush(stderr);
  // Each start begins with a new file.
  unlink(path->c_str());
  const int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    ShellLog("nplogstart: NPLog.txt not opened: %s", strerror(errno));
    return false;
  }
  if (flag == 0) {
    g_savedOut = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
  }
  g_savedErr = dup(STDERR_FILENO);
  dup2(fd, STDERR_FILENO);
  // The duplicates keep the file open.
  close(fd);
  return true;
}

void NPLogUtil::redirectDocumentToNSLog(uint32_t flag) {
  fflush(stdout);
  fflush(stderr);
  if (flag == 0 && g_savedOut >= 0) {
    dup2(g_savedOut, STDOUT_FILENO);
    close(g_savedOut);
    // Back to -1, so a second call neither restores nor closes the descriptor again.
    g_savedOut = -1;
  }
  if (g_savedErr >= 0) {
    dup2(g_savedErr, STDERR_FILENO);
    close(g_savedErr);
    g_savedErr = -1;
  }
}

void NPLogUtil::npFdLog() { FdListing(kFdLimit); }

std::string NPLogUtil::mainThreadBacktrace() {
  std::lock_guard<std::mutex> g(g_traceMu);
  const pid_t main = g_mainTid.load();
  return main == 0 ? std::string() : TraceOf(main);
}

std::string NPLogUtil::allThreadBacktrace() {
  // Held for the whole listing, in which threads are asked one after another; each silent one can
  // cost the full kThreadAnswerMs.
  std::lock_guard<std::mutex> g(g_traceMu);
  std::string out;
  for (pid_t tid : Threads()) out += TraceOf(tid);
  return out;
}

int32_t NPLogUtil::npLogStart(uint32_t flag) {
  std::lock_guard<std::mutex> g(g_redirectMu);
  // A second redirection would save the file's descriptors as the originals, and stopping could
  // not bring the real ones back.
  if (g_started) {
    NexPrintf(1, 0, "start already\n");
    return 0;
  }
  // The started flag stays off when the file could not be opened, so the command can be given
  // again.
  if (!redirectNSLogToDocument(flag)) return 1;
  g_started = true;
  NexPrintf(1, 0, "start success\n");
  return 0;
}

int32_t NPLogUtil::npLogStop(uint32_t flag) {
  std::lock_guard<std::mutex> g(g_redirectMu);
  if (!g_started) {
    NexPrintf(1, 0, "stop already\n");
    return 0;
  }
  redirectDocumentToNSLog(flag);
  g_started = false;
  NexPrintf(1, 0, "stop success\n");
  return 0;
}

int32_t NPLogUtil::npMainThread() {
  Dump(mainThreadBacktrace(), false);
  return 0;
}

int32_t NPLogUtil::npAllThread() {
  Dump(allThreadBacktrace(), true);
  return 0;
}

int32_t NPLogUtil::npAllFd() {
  npFdLog();
  return 0;
}
