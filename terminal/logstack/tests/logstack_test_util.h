// Helpers of the log stack tests: console capture, temporary folders, file
// reads and waits on the file writer.
#ifndef LOGSTACK_TESTS_LOGSTACK_TEST_UTIL_H
#define LOGSTACK_TESTS_LOGSTACK_TEST_UTIL_H

#include "log/log_capture.h"
#include "nex/nexapp.h"
#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"

namespace logtest {

using nimbotest::Eventually;
using nimbotest::Exists;
using nimbotest::FileMode;
using nimbotest::FileSize;
using nimbotest::ReadFile;
using nimbotest::TempDir;

// What the log task writes to the screen while the object lives.
using Console = LogCapture;

// Messages queued to an application and not yet taken by its task.
inline u32 Waiting(u16 appId) {
  CApp* app = NexAppLookup(appId);
  if (app == nullptr) return 0;
  u32 n = app->m_dwMsgIncome - app->m_dwMsgProcessed;
  NexAppRelease(app);
  return n;
}

}  // namespace logtest

#endif  // LOGSTACK_TESTS_LOGSTACK_TEST_UTIL_H
