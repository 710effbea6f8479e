// Whole-file reads with a limit, on regular files and the kernel's own.
#include "foundation/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "nimbotest/temp_dir.h"

namespace foundation {
namespace {

// The limit is inclusive: 10 bytes pass with limit 10 and 11 do not, and an empty file passes even
// with limit 0.
TEST(ReadFileLimited, TakesAFileUpToTheLimitAndRefusesOneByteMore) {
  nimbotest::TempDir dir;
  const struct {
    size_t size;
    size_t limit;
    FileStatus status;
  } kRows[] = {
      {0, 0, FileStatus::kOk},         {0, 10, FileStatus::kOk},
      {10, 10, FileStatus::kOk},       {11, 10, FileStatus::kTooLarge},
      {5000, 5000, FileStatus::kOk},   {5000, 4999, FileStatus::kTooLarge},
      {70000, 1u << 20, FileStatus::kOk}, {70000, 4096, FileStatus::kTooLarge},
  };
  for (const auto& r : kRows) {
    std::string bytes(r.size, 'x');
    // A pattern with a period of 26 rather than one repeated letter, so a block read twice, lost
    // or misplaced would normally show in the comparison.
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<char>('a' + i % 26);
    dir.Write("f", bytes);
    // A marker value: it must survive a refusal, which proves that no partial content is handed
    // out.
    std::string out = "before";
    std::string error;
    EXPECT_EQ(readFileLimited(dir.path() + "/f", r.limit, &out, &error), r.status)
        << r.size << " " << r.limit;
    if (r.status == FileStatus::kOk) {
      EXPECT_EQ(out, bytes);
    } else {
      EXPECT_EQ(out, "before");
      EXPECT_NE(error.find("more than"), std::string::npos) << error;
    }
  }
}

TEST(ReadFileLimited, AbsentFoldersAndPipesAreNoFiles) {
  nimbotest::TempDir dir;
  std::string out;
  EXPECT_EQ(readFileLimited(dir.path() + "/none", 10, &out), FileStatus::kAbsent);
  EXPECT_EQ(readFileLimited(dir.path(), 10, &out), FileStatus::kNotRegular);
  // Opening a pipe for reading normally blocks until a writer comes, and none does here, so a
  // reader that simply opened it would hang this test.
  ASSERT_EQ(mkfifo((dir.path() + "/fifo").c_str(), 0600), 0);
  EXPECT_EQ(readFileLimited(dir.path() + "/fifo", 10, &out), FileStatus::kNotRegular);
}

// sysfs reports a page for every attribute and /proc nothing at all: what
// counts is what the read gives.
TEST(ReadFileLimited, KernelFilesAreReadByWhatTheyHoldNotTheSizeTheyReport) {
  // The sysfs limits lie below a 4096-byte page, so a reader that trusted the reported size would
  // refuse these files as too large.
  const struct {
    const char* path;
    size_t limit;
  } kRows[] = {
      {"/sys/class/net/lo/address", 256},
      {"/sys/class/net/lo/mtu", 64},
      {"/proc/self/stat", 4096},
      {"/proc/sys/kernel/ostype", 64},
  };
  size_t read = 0;
  for (const auto& r : kRows) {
    std::ifstream in(r.path);
    // Containers and unusual kernels may lack some of these files; read counts the rows really
    // tested.
    if (!in) continue;
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Serves only the failure message, to show the reported size beside the error.
    struct stat st {};
    ASSERT_EQ(stat(r.path, &st), 0);
    std::string out, error;
    ASSERT_EQ(readFileLimited(r.path, r.limit, &out, &error), FileStatus::kOk)
        << r.path << " (reports " << st.st_size << " bytes): " << error;
    EXPECT_FALSE(out.empty()) << r.path;
    // /proc/self/stat changes from read to read; the others do not.
    if (std::string(r.path) != "/proc/self/stat") {
      EXPECT_EQ(out, expected) << r.path;
    }
    read++;
  }
  // Without this a machine offering none of the files would pass having checked nothing.
  if (read == 0) GTEST_SKIP() << "neither /sys nor /proc is mounted here";
  std::string out;
  if (access("/proc/self/maps", R_OK) == 0) {
    // A single line of maps is already longer than 16 bytes, so the limit must take effect during
    // the read although the reported size is 0.
    EXPECT_EQ(readFileLimited("/proc/self/maps", 16, &out), FileStatus::kTooLarge);
  }
}

}  // namespace
}  // namespace foundation
