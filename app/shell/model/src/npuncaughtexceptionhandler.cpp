#include "shellmodel/npuncaughtexceptionhandler.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <typeinfo>

#include "shellmodel/configfilecontroller.h"
#include "shellmodel/shelllog.h"

namespace {

constexpr char kPendingName[] = ".CrashFile.pending";
constexpr int kMaxFrames = 128;
constexpr size_t kAltStackSize = 64 * 1024;
const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

// Everything the signal handler reads, made before any handler can run.
struct Prepared {
  char* head = nullptr;    // up to the time
  char* middle = nullptr;  // after the time, up to the reason
  int dirFd = -1;
  int pendingFd = -1;
  long utcOffset = 0;
};
Prepared g_prepared;
std::string g_version;
std::string g_systemVersion;
std::atomic<bool> g_exceptionReported{false};
std::atomic<bool> g_inSignal{false};

void SafeWrite(int fd, const char* text, size_t len) {
  while (len > 0) {
    const ssize_t n = write(fd, text, len);
    if (n <= 0) return;
    text += n;
    len -= static_cast<size_t>(n);
  }
}
void SafeWrite(int fd, const char* text) { SafeWrite(fd, text, strlen(text)); }

// Decimal of v into buf (at least 21 bytes), padded with zeros to width.
size_t Digits(char* buf, long v, int width) {
  char tmp[24];
  size_t n = 0;
  const bool negative = v < 0;
  unsigned long u = negative ? static_cast<unsigned long>(-v) : static_cast<unsigned long>(v);
  do {
    tmp[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  while (n < static_cast<size_t>(width)) tmp[n++] = '0';
  size_t out = 0;
  if (negative) buf[out++] = '-';
  while (n > 0) buf[out++] = tmp[--n];
  buf[out] = '\0';
  return out;
}

// "yyyy-MM-dd HH:mm:ss.SSS" of now, local time by the offset taken at start.
void SafeTime(char* out) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  long long secs = static_cast<long long>(ts.tv_sec) + g_prepared.utcOffset;
  long long days = secs / 86400;
  long rem = static_cast<long>(secs % 86400);
  if (rem < 0) {
    rem += 86400;
    days--;
  }
  // Civil date from days since 1970-01-01.
  long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long d = static_cast<long>(doy - (153 * mp + 2) / 5 + 1);
  const long m = static_cast<long>(mp < 10 ? mp + 3 : mp - 9);
  if (m <= 2) y++;
  size_t at = 0;
  at += Digits(out + at, static_cast<long>(y), 4);
  out[at++] = '-';
  at += Digits(out + at, m, 2);
  out[at++] = '-';
  at += Digits(out + at, d, 2);
  out[at++] = ' ';
  at += Digits(out + at, rem / 3600, 2);
  out[at++] = ':';
  at += Digits(out + at, rem / 60 % 60, 2);
  out[at++] = ':';
  at += Digits(out + at, rem % 60, 2);
  out[at++] = '.';
  at += Digits(out + at, ts.tv_nsec / 1000000, 3);
  out[at] = '\0';
}

void SignalHandler(int sig) {
  const int saved = errno;
  char num[24];
  Digits(num, sig, 0);
  SafeWrite(STDERR_FILENO, "NPUncaughtExceptionHander signalHandler:");
  SafeWrite(STDERR_FILENO, num);
  SafeWrite(STDERR_FILENO, "\n");
  // The abort that ends an exception keeps the exception's report; a fault
  // inside the handler writes nothing more.
  const bool write = !g_exceptionReported.load() && !g_inSignal.exchange(true) && g_prepared.pendingFd >= 0 &&
                     g_prepared.head != nullptr;
  if (write) {
    const int fd = g_prepared.pendingFd;
    char when[40];
    SafeTime(when);
    SafeWrite(fd, g_prepared.head);
    SafeWrite(fd, when);
    SafeWrite(fd, g_prepared.middle);
    SafeWrite(fd, num);
    SafeWrite(fd, "\n\n\n\n堆栈信息:\n");
    void* frames[kMaxFrames];
    const int n = ::backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, n, fd);
    fsync(fd);
    renameat(g_prepared.dirFd, kPendingName, g_prepared.dirFd, kCrashFileName);
    if (NPUncaughtExceptionHandler::signalSendsMail(sig)) {
      const int mark = openat(g_prepared.dirFd, kCrashMailMarkName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (mark >= 0) close(mark);
    }
  }
  // Back to the default action, raised again: blocked until this handler
  // returns, then the process ends by the signal (a fault that returns
  // faults again, now under the default action).
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
  errno = saved;
}

std::string Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}

void TerminateHandler() {
  std::string name = "std::terminate";
  std::string reason = "terminate called without an active exception";
  if (std::type_info* t = abi::__cxa_current_exception_type()) {
    name = Demangle(t->name());
    reason.clear();
    try {
      throw;
    } catch (const std::exception& e) {
      reason = e.what();
    } catch (...) {
      reason = "(not a std::exception)";
    }
  }
  NPUncaughtExceptionHandler::Block block = NPUncaughtExceptionHandler::shareInstance().uncaughtException();
  if (block && !g_exceptionReported.exchange(true)) block(name, reason, NPUncaughtExceptionHandler::backtrace(), true, true);
  g_exceptionReported = true;
  std::abort();
}

char* Keep(const std::string& s) {
  char* p = static_cast<char*>(malloc(s.size() + 1));
  if (p != nullptr) memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

void PrepareReport() {
  g_prepared.head = Keep("\n\n\n=============异常崩溃报告=============\n当前版本:\n" + g_version + "\n崩溃发生的时间:\n ");
  g_prepared.middle = Keep("\n系统版本:\n" + g_systemVersion + "\n\n崩溃类型:\nlib库崩溃\n崩溃原因:\n");
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  g_prepared.utcOffset = local.tm_gmtoff;
  const std::optional<std::string> folder = ConfigFileController::crashFolderPath();
  if (!folder) {
    ShellLog("NPUncaughtExceptionHandler: no crash folder; signals leave no report");
    return;
  }
  g_prepared.dirFd = open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_prepared.dirFd >= 0)
    g_prepared.pendingFd =
        openat(g_prepared.dirFd, kPendingName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (g_prepared.pendingFd < 0) ShellLog("NPUncaughtExceptionHandler: crash file not prepared: %s", strerror(errno));
}

}  // namespace

NPUncaughtExceptionHandler& NPUncaughtExceptionHandler::shareInstance() {
  static NPUncaughtExceptionHandler* instance = new NPUncaughtExceptionHandler();
  return *instance;
}

void NPUncaughtExceptionHandler::setReportLines(const std::string& version, const std::string& systemVersion) {
  g_version = version;
  g_systemVersion = systemVersion;
}

bool NPUncaughtExceptionHandler::signalSendsMail(int sig) { return sig == SIGTRAP || sig == SIGFPE || sig == SIGSYS; }

NPUncaughtExceptionHandler::Block NPUncaughtExceptionHandler::uncaughtException() const {
  std::lock_guard<std::mutex> g(mu_);
  return block_;
}

void NPUncaughtExceptionHandler::setUncaughtException(Block block) {
  std::lock_guard<std::mutex> g(mu_);
  block_ = std::move(block);
}

std::vector<std::string> NPUncaughtExceptionHandler::backtrace() {
  void* frames[kMaxFrames];
  const int n = ::backtrace(frames, kMaxFrames);
  std::vector<std::string> out;
  std::unique_ptr<char*, void (*)(void*)> lines(backtrace_symbols(frames, n), std::free);
  for (int i = 0; i < n; i++) out.push_back(lines ? lines.get()[i] : "?");
  return out;
}

void NPUncaughtExceptionHandler::startWork(Block block) {
  static std::once_flag once;
  shareInstance().setUncaughtException(std::move(block));
  std::call_once(once, [] {
    // The first back-trace loads the unwinder; later ones in a handler then
    // allocate nothing.
    backtrace();
    PrepareReport();
    stack_t alt{};
    // Kept for the life of the process; the static keeps it reachable.
    static void* altStack = malloc(kAltStackSize);
    alt.ss_sp = altStack;
    alt.ss_size = kAltStackSize;
    if (alt.ss_sp == nullptr || sigaltstack(&alt, nullptr) != 0)
      ShellLog("NPUncaughtExceptionHandler: no alternate signal stack");
    struct sigaction sa {};
    sa.sa_handler = &SignalHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK;
    for (int sig : kFaultSignals) sigaction(sig, &sa, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    std::set_terminate(&TerminateHandler);
  });
}
