// The blocked-task registry: tasks that are busy or waiting, each with a
// description, and a table of task names; "mtshowblock" prints it.
//
// Thread safety: every member and function may be called from any task. The
// nodes are guarded by one semaphore, the name table by another; the show
// operations take the node semaphore first.
#ifndef MTUTILS_MTBLOCK_H
#define MTUTILS_MTBLOCK_H

#include "mtutils/mtutilserr.h"
#include "nex/nexvos.h"

#define MTUTILS_BLOCK_NODE_NUM 48u
#define MTUTILS_BLOCK_DESC_MAX 256u
#define MTUTILS_TASK_NAME_NUM 512u
#define MTUTILS_TASK_NAME_MAX 64u

class CBlockManage {
 public:
  struct TBlockNode;  // opaque handle of one registration

  static CBlockManage* GetInstance();

  // Registers a task with a description (at most 256 characters kept).
  // The node, or null when all 48 are in use.
  TBlockNode* RegBlockInfo(u32 dwTaskId, const char* pchDesc);
  // 1 when the node went back to the free list, 0 for null or a node that is
  // not registered.
  BOOL32 UnRegBlockInfo(TBlockNode* ptNode);
  // Newest first, "TaskID:%08X\nTaskName:%s\nDescription->%s\n\n" per node,
  // to the print function (nothing when it is null).
  void ShowBlockInfo();
  // The same appended to a terminated buffer as far as it fits (an
  // unterminated buffer is overwritten from its start); returns the smaller of
  // dwSize and the total length formatted.
  u32 ShowBlockInfo(char* pchBuf, u32 dwSize);
  // Records or renames a task (64 characters kept). 1, or 0 for a null name
  // or a full table of 512.
  BOOL32 RegTskIdName(u32 dwTaskId, const char* pchName);
  // Copies the task's name into the buffer (terminated, "" when unknown).
  void GetTskNameById(u32 dwTaskId, char* pchBuf, u32 dwSize);
  void ShowAllTskIdName();
  void SetPrintFunc(TMtPrintFunc pfPrint);
  TMtPrintFunc GetPrintFunc();

 private:
  CBlockManage();
  ~CBlockManage();
  CBlockManage(const CBlockManage&) = delete;
  CBlockManage& operator=(const CBlockManage&) = delete;
  struct TState;
  template <typename Sink>
  u32 ShowBlockLocked(Sink&& sink);
  TState* m_ptState;
  SEMHANDLE m_semBlockInfo;
  SEMHANDLE m_semTskIdName;
};

// Registers the calling task while it does one job.
class CBlockInfoGuard {
 public:
  CBlockInfoGuard() = default;
  ~CBlockInfoGuard();
  CBlockInfoGuard(const CBlockInfoGuard&) = delete;
  CBlockInfoGuard& operator=(const CBlockInfoGuard&) = delete;
  // Description of at most 255 characters. 0 when registered or already
  // holding; 1 for a null format or no free node.
  u32 Reg(const char* szFormat, ...) __attribute__((format(printf, 2, 3)));
  // 0 when the held registration was removed, 1 when nothing was removed.
  u32 UnReg();

 private:
  CBlockManage::TBlockNode* m_ptNode = nullptr;
  bool m_bHolding = false;
};

extern "C" {

void MtSetUtilsPrintFunc(TMtPrintFunc pfPrint);
void MtShowBlockInfo();
// The registry's text appended to the buffer; *pdwLen the length formatted
// (cut to dwSize). 0, or 1 for a null buffer or size 0.
u32 MtGetBlockInfo(char* pchBuf, u32 dwSize, u32* pdwLen);
// 0 on success, 1 on failure.
u32 MtRegTaskName(u32 dwTaskId, const char* pchName);
// The task's name, or "", in a buffer of the calling thread that the next
// call from the same thread overwrites.
const char* MtGetTaskName(u32 dwTaskId);
void MtShowAllTaskName();

}  // extern "C"

#endif  // MTUTILS_MTBLOCK_H
