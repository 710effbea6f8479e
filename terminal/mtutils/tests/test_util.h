// Small helpers of the utility library's tests.
#ifndef MTUTILS_TESTS_TEST_UTIL_H
#define MTUTILS_TESTS_TEST_UTIL_H

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

// A fresh directory below the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "mtutils-XXXXXX").string();
    char* p = mkdtemp(tmpl.data());
    path_ = p != nullptr ? p : "";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& data) const {
    const std::string p = Path(name);
    FILE* f = fopen(p.c_str(), "wb");
    if (f != nullptr) {
      fwrite(data.data(), 1, data.size(), f);
      fclose(f);
    }
    return p;
  }

 private:
  std::string path_;
};

#endif  // MTUTILS_TESTS_TEST_UTIL_H
