// A fresh folder for one test, removed with everything in it.
#ifndef NIMBOTEST_TEMP_DIR_H
#define NIMBOTEST_TEMP_DIR_H

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "nimbotest/files.h"

namespace nimbotest {

// <$TMPDIR or /tmp>/<prefix>-XXXXXX, made on construction; path() is empty
// when it could not be made (ok() false). The destructor removes the tree
// without following links, opening folders a test made unreadable first.
// Not thread-safe; one owner.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "nimbo_test") {
    const char* base = getenv("TMPDIR");
    std::string tmpl =
        std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp(&tmpl[0]) != nullptr) path_ = tmpl;
  }
  ~TempDir() {
    if (!path_.empty()) RemoveTree(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // The path of name inside the folder.
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  // Writes data to name inside the folder (replacing it, making the folders
  // on its way); returns its path.
  std::string Write(const std::string& name, const std::string& data) const {
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
      mkdir(Path(name.substr(0, slash)).c_str(), 0700);
    const std::string p = Path(name);
    WriteFile(p, data);
    return p;
  }

  // Removes path and, for a folder, everything below it; links are removed,
  // never followed.
  static void RemoveTree(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
      unlink(path.c_str());
      return;
    }
    chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") RemoveTree(path + "/" + name);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  }

 private:
  std::string path_;
};

}  // namespace nimbotest

#endif  // NIMBOTEST_TEMP_DIR_H
