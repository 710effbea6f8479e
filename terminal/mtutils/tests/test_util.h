// Small helpers of the utility library's tests (and the port allocator's).
#ifndef MTUTILS_TESTS_TEST_UTIL_H
#define MTUTILS_TESTS_TEST_UTIL_H

#include "nimbotest/temp_dir.h"

// A fresh directory below the system's temporary folder, removed afterwards.
using nimbotest::TempDir;

#endif  // MTUTILS_TESTS_TEST_UTIL_H
