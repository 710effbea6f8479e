// Helpers shared by the HTTP stack's tests.
#ifndef HTTP_STACK_TESTS_TEST_SUPPORT_H
#define HTTP_STACK_TESTS_TEST_SUPPORT_H

#include <cstdlib>
#include <filesystem>
#include <string>

namespace http_test {

// A fresh directory under $TMPDIR, removed with its contents.
class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/http_stack_XXXXXX";
    char* p = mkdtemp(&tmpl[0]);
    path_ = p ? p : "";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace http_test

#endif  // HTTP_STACK_TESTS_TEST_SUPPORT_H
