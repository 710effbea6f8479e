#include "foundation/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "error_text.h"

namespace foundation {
namespace {

std::string why(const std::string& path, const char* what, int err) {
  return path + ": " + what + ": " + strerror(err);
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

FileStatus readFileLimited(const std::string& path, size_t limit, std::string* out,
                           std::string* error) {
  // Non-blocking, so that a FIFO put in its place cannot hang the reader.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    setError(error, why(path, "cannot be opened", err));
    return err == ENOENT ? FileStatus::kAbsent : FileStatus::kIoError;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    setError(error, why(path, "cannot be examined", errno));
    close(fd);
    return FileStatus::kIoError;
  }
  if (!S_ISREG(st.st_mode)) {
    setError(error, path + ": not a regular file");
    close(fd);
    return FileStatus::kNotRegular;
  }
  // The size reported is no bound: the kernel's pseudo-files give 0 (/proc)
  // or a page (sysfs) whatever they hold, so only the bytes read count. A
  // regular file's size merely sizes the first read. One byte more than the
  // limit is asked for, so a file that holds more shows.
  const size_t want = limit == SIZE_MAX ? limit : limit + 1;
  const size_t hint = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 0;
  std::string data;
  data.resize(std::min(want, std::max<size_t>(hint, 4096)));
  size_t got = 0;
  for (;;) {
    if (got == data.size()) {
      if (got >= want) break;
      data.resize(std::min(want, got * 2));
    }
    const ssize_t n = read(fd, &data[got], data.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      setError(error, why(path, "cannot be read", errno));
      close(fd);
      return FileStatus::kIoError;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got > limit) {
    setError(error, path + ": more than " + std::to_string(limit) + " bytes");
    return FileStatus::kTooLarge;
  }
  data.resize(got);
  *out = std::move(data);
  return FileStatus::kOk;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode,
                         std::string* error) {
  if (path.empty() || path.back() == '/') {
    setError(error, "\"" + path + "\" names no file");
    return false;
  }
  std::string tmp = path + ".XXXXXX";
  const int fd = mkostemp(&tmp[0], O_CLOEXEC);
  if (fd < 0) {
    setError(error, why(tmp, "temporary file cannot be made", errno));
    return false;
  }
  auto fail = [&](const char* what, int err) {
    close(fd);
    unlink(tmp.c_str());
    setError(error, why(tmp, what, err));
    return false;
  };
  if (fchmod(fd, mode) != 0) return fail("mode cannot be set", errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot be written", errno);
    }
    done += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) return fail("cannot be flushed", errno);
  if (close(fd) != 0) {
    const int err = errno;
    unlink(tmp.c_str());
    setError(error, why(tmp, "cannot be closed", err));
    return false;
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    unlink(tmp.c_str());
    setError(error, why(path, "cannot be replaced", err));
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const int dir = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace foundation
