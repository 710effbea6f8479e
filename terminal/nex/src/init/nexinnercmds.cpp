// The platform's inner console commands, entered in their listing order, and
// the agent start that needs the platform started.
#include <cstdio>

#include "nex/nexagent.h"
#include "nex/nexapp.h"
#include "nex/nexdiag.h"
#include "nex/nexinit.h"
#include "nex/nexlog.h"
#include "nex/nexmem.h"
#include "nex/nexnode.h"
#include "nex/nexshow.h"
#include "nex/nextelnet.h"
#include "nex/nextimer.h"
#include "nex/nexvos.h"
#include "nexlog/nextelnet_internal.h"

namespace {

struct TInnerCmd {
  const char* pchName;
  void* pfFunc;
  const char* pchUsage;
};

#define NEX_CMD(f) NexCmdAddr(&(f))

}  // namespace

// The agent stands below the start: starting the platform for it is done here.
u32 NexAgentStart(u32 port) {
  if (!IsNexInitd() && !NexInit(1, 0, nullptr, NEX_NODE_NUM_DEFAULT, NEX_DISPATCH_NUM_DEFAULT)) {
    NexStdoutPrintf("NexAgentStart: the platform could not be started.\n");
    return 0;
  }
  return NexAgentAppsStart(port);
}

void NexRegInnerCommands() {
  const TInnerCmd kInner[] = {
      {"nexinhelp", NEX_CMD(NexInnerHelp), " - Display this inner help and exit"},
      {"nexhelp", NEX_CMD(NexWholeHelp), " - Display this whole user help and exit"},
      {"nexver", NEX_CMD(nexver), " - Display version info"},
      {"NexAppShow", NEX_CMD(NexAppShow), " -  Show all of active apps"},
      {"NexNodeShow", NEX_CMD(NexNodeShow), " - Show summary statistics for nodes"},
      {"NexInstShow", NEX_CMD(NexInstShow),
       " - show information about all instances in specified app"},
      {"NexInstShowAll", NEX_CMD(NexInstShowAll), " - Show summary statistics for local instances"},
      {"NexDispatchShow", NEX_CMD(NexDispatchShow), " - Show current status of Dispatch APP"},
      {"NexTimerShow", NEX_CMD(NexTimerShow), " - Show summary statistics for NEX Timers"},
      {"NexTimerShowAll", NEX_CMD(NexTimerShowAll), " - Show all app timers"},
      {"NexMailShow", NEX_CMD(NexMailShow), " - Show mailbox info"},
      {"NexSemShow", NEX_CMD(NexSemShow), " - Show semaphores info"},
      {"NexTaskShow", NEX_CMD(NexTaskShow), " - Show current task info"},
      {"NexLogShow", NEX_CMD(NexLogShow), " - Show current status of Log APP"},
      {"NexMemShow", NEX_CMD(NexMemShow), " - Show current status of NEX internal memory block"},
      {"NexCpuShow", NEX_CMD(NexCpuShow), " - Show cpu information"},
      {"NexMemCreate", NEX_CMD(NexMemCreate), " - Show new memory block create"},
      {"NexTrcAllOn", NEX_CMD(NexTrcAllOn), " - Switch on all trace option"},
      {"NexTrcAllOff", NEX_CMD(NexTrcAllOff), " - Switch off all trace option"},
      {"nexvc", NEX_CMD(NexCoreFileSet), " - genarate core file"},
      {"NexSetTrcFlag", NEX_CMD(NexSetTrcFlag),
       " - Show status or message or timer trace of specified app"},
      {"NexSetLogLevel", NEX_CMD(NexSetLogLevel), " - Set log level of specified app"},
      {"NexSendTrcOn", NEX_CMD(NexSendTrcOn), " - Switch off all trace option"},
      {"NexSendTrcOff", NEX_CMD(NexSendTrcOff), " - Switch off all trace option"},
      {"NexRcvTrcOn", NEX_CMD(NexRcvTrcOn), " - Switch off all trace option"},
      {"NexRcvTrcOff", NEX_CMD(NexRcvTrcOff), " - Switch off all trace option"},
      {"NexAppEchoTest", NEX_CMD(NexAppEchoTest), " - Show app alive-running status"},
      {"NexTelSvrStop", NEX_CMD(NexTelSvrStop), " - Switch off telnet connection"},
      {"NexTelSvrShowState", NEX_CMD(NexTelSvrShowState), " - Display Telnet Server State"},
      {"NexAgentStart", NEX_CMD(NexAgentStart), " - Start Agent APP for test"},
      {"NexEventDescShow", NEX_CMD(NexEventDescShow), " - Show detail description of the event"},
      {"NexMailBoxShow", NEX_CMD(NexMailBoxShow), " - Show detail description of mail box"},
      {"nexdumpfd", NEX_CMD(NexDumpFd), " - Try to Show detail info of fd"},
      {"NexShowRlimit", NEX_CMD(NexShowRlimit), " - Print out resource limit(re)"},
      {"NexSetRlimit", NEX_CMD(NexSetRlimit), " - set resource limit(re, cur, max)"},
      {"NexShowRlimitDef", NEX_CMD(NexShowRlimitDef), " - show resource definition"},
      {"nexfeatureshow", NEX_CMD(nexfeatureshow), " - show feature"},
      {"nexnicdump", NEX_CMD(nexnicdump), " - (getlocal, getlink) call get eth info"},
  };
  for (const TInnerCmd& c : kInner) NexRegInnerCommand(c.pchName, c.pfFunc, c.pchUsage);
}
