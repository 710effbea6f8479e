// The blocked-task registry and its guard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mtutils/mtutils.h"

namespace {

// These tests check the registry of blocked tasks through the text it prints. The fixture swaps
// the print function for one that appends to a shared string, and the tests compare that string
// with the nodes they registered. The registry is one object for the whole process, so the tests
// hand their nodes back: a leftover would appear in the next test's listing and take up a place in
// the full-table test. Names can't be removed from the name table, so the test that fills it runs
// in a child process.
std::mutex g_printMu;
std::string g_printed;

// The lock is needed because several threads print at once in the last test. Formatting happens
// before it is taken, and one call adds at most 2047 characters.
void CapturePrint(const char* szFormat, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, szFormat);
  vsnprintf(buf, sizeof(buf), szFormat, ap);
  va_end(ap);
  std::lock_guard<std::mutex> g(g_printMu);
  g_printed += buf;
}

class BlockRegistry : public testing::Test {
 protected:
  void SetUp() override {
    // Set once per process by the start (MtUtilsInit): given back afterwards.
    saved_ = CBlockManage::GetInstance()->GetPrintFunc();
    MtSetUtilsPrintFunc(&CapturePrint);
    g_printed.clear();
  }
  void TearDown() override { MtSetUtilsPrintFunc(saved_); }
  // Reads the string without the lock, so it may run only while no other thread prints. The clear
  // makes the result hold this one listing.
  std::string Shown() {
    g_printed.clear();
    MtShowBlockInfo();
    return g_printed;
  }
  TMtPrintFunc saved_ = nullptr;
};

TEST_F(BlockRegistry, ShowsNewestFirstWithTaskNames) {
  CBlockManage* m = CBlockManage::GetInstance();
  ASSERT_EQ(MtRegTaskName(0xA1, "taskA"), 0u);
  auto* a = m->RegBlockInfo(0xA1, "doing A");
  auto* b = m->RegBlockInfo(0xB2, "doing B");
  auto* c = m->RegBlockInfo(0xC3, "doing C");
  ASSERT_TRUE(a && b && c);
  const std::string text = Shown();
  // Registered as A1, B2, C3 and listed in reverse. Ids are printed as eight hex digits, and a
  // task without a name keeps its line with nothing after the colon.
  EXPECT_EQ(text,
            "TaskID:000000C3\nTaskName:\nDescription->doing C\n\n"
            "TaskID:000000B2\nTaskName:\nDescription->doing B\n\n"
            "TaskID:000000A1\nTaskName:taskA\nDescription->doing A\n\n");

  // The buffer form appends and stays terminated when it runs out of room.
  char buf[40] = "pre:";
  u32 len = 0;
  ASSERT_EQ(MtGetBlockInfo(buf, sizeof(buf), &len), 0u);
  // A full buffer reports its whole size, 40, although it holds 39 characters and the terminator:
  // "pre:" and the first 35 of the listing.
  EXPECT_EQ(len, sizeof(buf));
  EXPECT_EQ(std::string(buf), ("pre:" + text).substr(0, sizeof(buf) - 1));
  char unterminated[8];
  // No terminator anywhere in the buffer means no text to append to, so the listing starts at the
  // first byte; seven characters and the terminator fill the eight bytes.
  memset(unterminated, 'Z', sizeof(unterminated));
  ASSERT_EQ(MtGetBlockInfo(unterminated, sizeof(unterminated), &len), 0u);
  EXPECT_STREQ(unterminated, "TaskID:");
  EXPECT_EQ(MtGetBlockInfo(nullptr, 8, &len), 1u);

  EXPECT_TRUE(m->UnRegBlockInfo(b));
  EXPECT_FALSE(m->UnRegBlockInfo(b));  // not registered any more
  EXPECT_TRUE(m->UnRegBlockInfo(a));
  EXPECT_TRUE(m->UnRegBlockInfo(c));
  EXPECT_FALSE(m->UnRegBlockInfo(nullptr));
  EXPECT_EQ(Shown(), "");
}

TEST_F(BlockRegistry, FortyEightNodesThenRefusal) {
  CBlockManage* m = CBlockManage::GetInstance();
  std::vector<CBlockManage::TBlockNode*> nodes;
  // Counts on an empty registry: one node left by an earlier test would make the last round return
  // null.
  for (u32 i = 0; i < MTUTILS_BLOCK_NODE_NUM; i++) {
    nodes.push_back(m->RegBlockInfo(i, "busy"));
    ASSERT_NE(nodes.back(), nullptr) << i;
  }
  EXPECT_EQ(m->RegBlockInfo(99, "one too many"), nullptr);
  CBlockInfoGuard g;
  EXPECT_EQ(g.Reg("guard %d", 1), 1u);
  EXPECT_EQ(g.UnReg(), 1u);  // holds nothing

  ASSERT_TRUE(m->UnRegBlockInfo(nodes[10]));
  auto* again = m->RegBlockInfo(100, "fits again");
  EXPECT_NE(again, nullptr);
  // The new node replaces the released one in the vector, so the closing loop unregisters each
  // live node exactly once.
  nodes[10] = again;
  for (auto* n : nodes) EXPECT_TRUE(m->UnRegBlockInfo(n));
}

TEST_F(BlockRegistry, GuardRegistersTheCallingTaskForItsScope) {
  {
    CBlockInfoGuard g;
    EXPECT_EQ(g.Reg("%s:%d--->handling %s", "file.cpp", 43, "Ev_Test_Req"), 0u);
    // Success here means only that the guard holds a node; the first description stays, as the
    // search for "second" shows.
    EXPECT_EQ(g.Reg("second"), 0u);  // already holding: nothing more
    char id[16];
    snprintf(id, sizeof(id), "%08X", MtGetThreadId());
    const std::string text = Shown();
    EXPECT_NE(text.find(std::string("TaskID:") + id), std::string::npos);
    EXPECT_NE(text.find("Description->file.cpp:43--->handling Ev_Test_Req"), std::string::npos);
    EXPECT_EQ(text.find("second"), std::string::npos);
  }
  EXPECT_EQ(Shown(), "");

  CBlockInfoGuard g;
  EXPECT_EQ(g.Reg(nullptr), 1u);
  EXPECT_EQ(g.Reg("%s", std::string(400, 'd').c_str()), 0u);
  const std::string text = Shown();
  // The line break right after the 255th character shows that the other 145 were cut.
  EXPECT_NE(text.find("Description->" + std::string(255, 'd') + "\n"), std::string::npos);
  EXPECT_EQ(g.UnReg(), 0u);
  EXPECT_EQ(g.UnReg(), 1u);
}

// Fills the task-name table, which forgets no name for the life of the
// process: run in a fresh copy of the program, so that no other test finds
// it full.
void FillTheTaskNameTable() {
  CBlockManage* m = CBlockManage::GetInstance();
  EXPECT_FALSE(m->RegTskIdName(1, nullptr));
  // A failed ASSERT returns from this function without reaching _exit, and the death test counts a
  // return as a failure too.
  ASSERT_TRUE(m->RegTskIdName(7, "first"));
  ASSERT_TRUE(m->RegTskIdName(7, std::string(100, 'n').c_str()));
  EXPECT_EQ(std::string(MtGetTaskName(7)), std::string(64, 'n'));
  EXPECT_STREQ(MtGetTaskName(123456), "");
  // Fill the table; renaming never grows it, the 513th id is refused.
  u32 added = 0;
  // The doubled bound ends the loop even if the table never refuses. Id 7 already holds an entry,
  // so fewer new ids than the table's size may fit.
  for (u32 id = 1000; added < 2 * MTUTILS_TASK_NAME_NUM; id++, added++) {
    if (MtRegTaskName(id, "filler") != 0) break;
  }
  EXPECT_LT(added, MTUTILS_TASK_NAME_NUM);
  EXPECT_EQ(MtRegTaskName(999999, "late"), 1u);
  EXPECT_EQ(MtRegTaskName(7, "renamed"), 0u);
  EXPECT_STREQ(MtGetTaskName(7), "renamed");
  g_printed.clear();
  MtShowAllTaskName();
  EXPECT_NE(g_printed.find("Num of Items:512\n"), std::string::npos);
  EXPECT_NE(g_printed.find("    tskId:00000007\n    tskName:renamed\n"), std::string::npos);
  // Failures noted in the child don't reach the parent by themselves, so they are turned into the
  // exit code that EXPECT_EXIT checks.
  _exit(testing::Test::HasFailure() ? 1 : 0);
}

TEST_F(BlockRegistry, TaskNameTable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FillTheTaskNameTable(), testing::ExitedWithCode(0), "");
}

TEST_F(BlockRegistry, ManyTasksRegisterAndShowAtOnce) {
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; t++) {
    ts.emplace_back([t] {
      for (int i = 0; i < 300; i++) {
        CBlockInfoGuard g;
        g.Reg("task %d round %d", t, i);
        // Runs in rounds 0, 50 and so on up to 250, so 24 listings walk the nodes while other
        // threads add and remove theirs.
        if (i % 50 == 0) MtShowBlockInfo();
        MtRegTaskName(static_cast<u32>(t), "worker");
      }
    });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(Shown(), "");
}

}  // namespace
