// Whole-file reads with a size bound and atomic replacement of files.
//
// Thread safety: reentrant.
#ifndef FOUNDATION_FILES_H
#define FOUNDATION_FILES_H

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace foundation {

enum class FileStatus {
  kOk,
  kAbsent,      // no such file
  kTooLarge,    // more than the limit
  kNotRegular,  // a folder, device or FIFO (never opened for blocking reads)
  kIoError,
};

// Reads the regular file at path whole into *out when it holds at most limit
// bytes, counted as read: the kernel's pseudo-files (/proc, /sys) report
// sizes that say nothing of their content, and are read like any other.
// *error says why otherwise.
FileStatus readFileLimited(const std::string& path, size_t limit, std::string* out,
                           std::string* error = nullptr);

// Replaces path with bytes: a temporary file beside it (same folder, so the
// rename cannot cross file systems) is written, flushed to disk, given mode,
// then renamed over path. On failure path is unchanged, the temporary file is
// gone, and *error says why.
bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0600,
                         std::string* error = nullptr);

}  // namespace foundation

#endif  // FOUNDATION_FILES_H
