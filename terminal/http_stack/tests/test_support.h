// Helpers shared by the HTTP stack's tests.
#ifndef HTTP_STACK_TESTS_TEST_SUPPORT_H
#define HTTP_STACK_TESTS_TEST_SUPPORT_H

#include "nimbotest/temp_dir.h"

namespace http_test {

// A fresh directory under $TMPDIR, removed with its contents.
using nimbotest::TempDir;

}  // namespace http_test

#endif  // HTTP_STACK_TESTS_TEST_SUPPORT_H
