// The terminal stack's start and stop, and the system-control application
// "MtSysCtrl" (app 102) with its table of services.
//
// MtSysStart brings the stack up from one call on the caller's thread: the
// platform (when not yet running, console off), the path tables under the
// two roots (set them first with MtSysCtrlSetRootDir of mtutils/mtsysdir.h),
// the log file, the message library, the data-share store, system control,
// "dispatch", the terminal identity in the data-share store, "cfgsrv", the
// RPC server of the port allocator, "mtservice" and "pingtest", the
// utilities, and the signalling-registration client when it is linked in.
// MtSysStop takes everything down again, the platform too when MtSysStart
// started it.
//
// Services of later issues are reached by their start functions' names; the
// ones that are not linked into the program are logged as not found and the
// start goes on (see src/mtsysctrlext.h).
//
// Thread safety: MtSysStart and MtSysStop are serialised; call them from one
// thread that is not an application task (both wait for applications). The
// other functions may be called from any task.
#ifndef MTSYSCTRL_MTSYSCTRL_H
#define MTSYSCTRL_MTSYSCTRL_H

#include <cstddef>
#include <string>
#include <vector>

#include "mtdispatch/mtdispatch.h"
#include "nex/nextypes.h"

// Schema messages of the interface; callers that fill or read them include
// structcfg.pb.h.
namespace mt {
class TTerminalInfo;
class TServiceInfo;
class TServiceDefInfo;
}  // namespace mt

#define MTSYSCTRL_VERSION "mtsysctrl-1.1.20140327"
#define MTSYSCTRL_LOG_TAG "MDL_SYSCTRL"
#define MTSYSCTRL_APP_NAME "MtSysCtrl"
#define MTSYSCTRL_APP_PRIORITY 80
#define MTSYSCTRL_APP_QUEUE_LEN 80
#define MTSYSCTRL_APP_STACK 204800

// The service table and the definition list.
#define MTSYSCTRL_MAX_SRV 40u
// Longest texts of a table entry or definition; longer ones are refused
// (code emSysCtrlErCod_TooLong), so that the copy of the whole table always
// fits into one data-share value.
#define MTSYSCTRL_ALIAS_MAX 32u
#define MTSYSCTRL_PATH_MAX 128u
#define MTSYSCTRL_FUNCNAME_MAX 63u
// A start result's version text is cut to this.
#define MTSYSCTRL_VERSION_TEXT_MAX 32u

// The keep-alive pass over the table (platform timer on instance 1).
#define EV_SYSCTRL_KEEPALIVE_TIMER 29406
#define MTSYSCTRL_KEEPALIVE_MS 5000u

#define MTSYSCTRL_DSS_FIRST_PORT 12581u
#define MTSYSCTRL_RPC_FIRST_PORT 8000u

// Status codes of the table and definition checks.
enum EmSysCtrlErCod : u32 {
  emSysCtrlErCod_Ok = 0,            // the service may be bound
  emSysCtrlErCod_AidExist = 1,      // another entry has this application id
  emSysCtrlErCod_NoAliasPath = 2,   // alias and path both empty
  emSysCtrlErCod_NoSrtFunc = 3,     // start function name empty
  emSysCtrlErCod_NoEndFunc = 4,     // end function name empty
  emSysCtrlErCod_NoPos = 5,         // no free position among the 40
  emSysCtrlErCod_DefAddOk = 6,      // the definition may be added
  emSysCtrlErCod_DefExist = 7,      // a definition with this alias or path exists
  emSysCtrlErCod_DefOk = 8,         // the definition is complete
  emSysCtrlErCod_DefNoAliasPath = 9,
  emSysCtrlErCod_DefNoSrtFunc = 10,
  emSysCtrlErCod_DefNoEndFunc = 11,
  emSysCtrlErCod_BadStartMod = 12,  // start mode above 2
  emSysCtrlErCod_TooLong = 13,      // a text is longer than its limit above
};

// The terminal record the application hands to MtSysStart: 300 bytes, every
// text NUL-terminated within its field (an unterminated field is taken up to
// its width).
struct TTerminalInfo_Api {
  s32 nModel;  // an EmMtModel value
  char achModelName[33];
  char achHardwareVer[33];
  char achSoftwareVer[33];
  char achOemInfo[65];
  char achFpga1Ver[33];
  char achFpga2Ver[33];
  char achCpldVer[33];
  char achSerialNum[33];
};
static_assert(sizeof(TTerminalInfo_Api) == 300, "the terminal record is 300 bytes");
static_assert(offsetof(TTerminalInfo_Api, achOemInfo) == 103, "layout of the terminal record");
static_assert(offsetof(TTerminalInfo_Api, achSerialNum) == 267, "layout of the terminal record");

// The start parameter every start function gets by address.
struct TMtSysStartParam {
  u32 dwConnectKernel;  // not 0: connect the "kernel" node at 127.0.0.1:60001 first
  u32 dwReserved;       // not read; 0
};

// Results of MtSysStart: 0, or the number of the start step that failed
// first (the steps of StartMtSysCtrl).
enum EmMtSysStartResult : s32 {
  emMtSysStart_Ok = 0,
  emMtSysStart_NexInit = 1,     // the platform did not start; nothing else was started
  emMtSysStart_Paths = 2,       // no absolute configuration root (nothing else was
                                // started), or a folder could not be made
  emMtSysStart_LogFile = 3,     // the log stack did not start
  emMtSysStart_MsgLib = 5,
  emMtSysStart_Dss = 6,         // the data-share store could not bind a port
  emMtSysStart_SysCtrl = 7,     // the system-control application was not created
  emMtSysStart_Dispatch = 9,
  emMtSysStart_TerlInfo = 10,   // the terminal identity was not stored
  emMtSysStart_CfgSrv = 11,
  emMtSysStart_McInfo = 13,
  emMtSysStart_Rpc = 14,        // the RPC server could not bind a port
  emMtSysStart_MtService = 15,
  emMtSysStart_Subscribe = 17,  // system control's subscription was not posted
  emMtSysStart_SecSoftMt = 20,
  emMtSysStart_Running = 100,   // the stack is already started
};

// Builds the terminal identity from the record and runs StartMtSysCtrl with an
// all-zero start parameter. Every step runs even after one failed, except
// the platform's and a missing configuration root (nothing more starts
// then); the result is the first failure, 0 when every step succeeded.
// Failures are logged under "MDL_SYSCTRL". Call MtSysStop afterwards in
// either case. A second call while started changes nothing and gives
// emMtSysStart_Running.
s32 MtSysStart(TTerminalInfo_Api tInfo);
// Stops, in this order, "mtservice" and "pingtest", "cfgsrv", "dispatch",
// system control (which ends every service of its table), the RPC server,
// the data-share store and the platform when MtSysStart started it. 0 when
// everything went, 1 when an application was still there after its waits
// (logged). Does nothing and gives 0 when the stack is not started.
s32 MtSysStop();
// Whether MtSysStart has run and MtSysStop not yet.
BOOL32 MtSysIsStarted();

// The start sequence after the identity is built (MtSysStart calls it): 1
// when every step succeeded, 0 otherwise; *pnResult (may be null) gets the
// first failure as MtSysStart reports it.
BOOL32 StartMtSysCtrl(const TMtSysStartParam* ptParam, const mt::TTerminalInfo& tInfo,
                      s32* pnResult = nullptr);
// QuitApp on system control, then the RPC server's stop. 1 when system
// control is gone.
BOOL32 StopMtSysCtrl();

// The identity of a record, as MtSysStart stores it: every text field set
// (empty when empty); a model outside EmMtModel is stored as 0 (logged).
mt::TTerminalInfo MtSysBuildTerminalInfo(const TTerminalInfo_Api& tInfo);
// "emMt_Rt_IsStMt": FALSE for the models 1, 2, 3, 7, 8, 9, 10, 11, 14, 52 and
// 53, TRUE for every other value.
BOOL32 MtSysIsStMtModel(s32 nModel);

// Ports of the data-share store and of the RPC server as last bound (12581 and
// 8000 until then); shown by "mtsysctrlhelp".
u16 MtSysCtrlDssPort();
u16 MtSysCtrlRpcPort();

// ---- Service folder ---------------------------------------------------------------
// Services start from the linked-in table only, unless a service folder is
// set: then a bind command or a stored definition may name a shared library
// (start mode 1) or an executable (start mode 2) inside it. Such a path must
// be absolute and lie below the folder; no component may be a symbolic link,
// every component below the folder and the file itself must belong to the
// effective user and be writable by nobody else, and every component above
// it must belong to the user or root and be writable by nobody else (a
// root-owned sticky folder such as /tmp excepted). Anything else is refused
// and logged when the start is tried. Executables start without a shell.

// Sets the folder (null or empty: none, the default). 1 taken; 0 refused
// (not absolute, longer than MTSYSCTRL_PATH_MAX, not such a folder), the
// folder set before stays.
BOOL32 MtSysCtrlSetServiceDir(const char* pchDir);
std::string MtSysCtrlGetServiceDir();
// Checks a path as a start does. 1 when it may be used; 0 with the reason in
// *pstrWhy (may be null).
BOOL32 MtSysCtrlCheckServicePath(const std::string& strPath, std::string* pstrWhy);

// ---- Reading the table ------------------------------------------------------------

// A copy of the table as system control last left it (after each message it
// handled): the 40 positions, free ones with an empty alias, and the counts.
struct TMtSysCtrlView {
  std::vector<mt::TServiceInfo> vecService;
  u32 dwBindCount = 0;
  std::vector<mt::TServiceDefInfo> vecDef;
  u32 dwDefCount = 0;
  u32 dwKeepAliveMs = 0;  // the pass period
  u32 dwSeq = 0;          // grows with every change
};
// FALSE from the start of MtSysStart until system control's instance runs,
// and again after MtSysStop: a reader never takes a stopped start's entries
// for those of the next start.
BOOL32 MtSysCtrlGetView(TMtSysCtrlView* ptView);

// ---- Console ------------------------------------------------------------------------
// Registered once per process by the start.
void MtSysCtrlRegCmd();
s32 mtsysctrlver();
s32 mtsysctrlhelp();
s32 mtsysctrlshowservice();
s32 mtsysctrlshowdefservice();
s32 mtsysctrllastmsg();

#endif  // MTSYSCTRL_MTSYSCTRL_H
