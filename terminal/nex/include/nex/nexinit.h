// Platform start and stop.
//
// NexInitEx, NexQuit, IsNexInitd and NexSend are serialised by one start lock.
// After NexQuit the platform can be started again.
#ifndef NEX_NEXINIT_H
#define NEX_NEXINIT_H

#include <cstdint>

#include "nex/nextypes.h"
#include "nex/nexvos.h"  // the thread table and the platform task list

#define NEX_MAX_MODULE_NAME 63

struct TNexInitParam {
  u32 dwConsoleHook;      // not 0: the console's start hook is called
  u32 dwConsoleOff;       // 1: the telnet console is switched off after start
  u16 wConsolePort;       // console listening port (0: first free one)
  const char* pchModuleName;  // null: "nex"; at most 63 characters
  u32 dwMaxNodes;         // 1..10240
  u32 dwMaxDispatch;      // 1..10240
};

// Defaults: hook 0, console off, port 0, module null, 512 nodes, 1024 entries.
BOOL32 NexInitParamSetDefault(TNexInitParam* param);
// NexInitEx with the console switched on.
BOOL32 NexInit(u32 consoleHook, u16 consolePort, const char* moduleName, u32 maxNodes,
               u32 maxDispatch);
// 1 started (or already started), 0 failure (a failed start undoes its work).
BOOL32 NexInitEx(const TNexInitParam* param);
// Stops every app and platform task cooperatively (waiting at most 1000 ms in
// all), then cancels what is left. Nothing happens when not started.
void NexQuit();
BOOL32 IsNexInitd();
// Registers the platform's inner console commands in their listing order
// (the platform start does; again is harmless).
void NexRegInnerCommands();
// Set from the first step of the shutdown until the next start; any task.
BOOL32 NexIsShuttingDown();
// The module name given to the start ("nex" by default).
const char* NexModuleName();
// 32 or 64 from CONFIG_64BIT of /boot/config-<release>; 32 when unreadable.
u32 NexGetKernelBits();
// Parses a kernel configuration file the same way (for tests and tools).
u32 NexKernelBitsFromFile(const char* path);
// Maximum queue length of apps (30000, halved on a 64-bit kernel at start).
u16 NexMaxQueueLenGet();

#endif  // NEX_NEXINIT_H
