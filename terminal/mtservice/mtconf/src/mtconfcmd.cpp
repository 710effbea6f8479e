/*
 * Turns console input into requests for the service. The print commands and release go through
 * PostDebug, which posts one event with a number that selects the action; the service's dump
 * operations reach the same function from a detached thread. makecall takes another path: it turns
 * the typed text into call parameters and posts them as an ordinary command message. The commands
 * return 0 whatever happens, so a failure shows only as text on the console or in the log.
 */
#include "mtconfcmd.h"

#include <cstring>
#include <thread>

#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "mtservice/mtsrvmodule.h"
#include "mtsrvhandlerutil.h"
#include "mtutils/mtaddr.h"
#include "nex/nex.h"
#include "nex/nextelnet.h"
#include "structconf.pb.h"

namespace {

constexpr size_t kMaxTarget = 64;

s32 PostDebug(u32 dwParam) {
  const u32 dwRet = NexPost(MT_SRV_IID, static_cast<u16>(EV_MTCONF_DEBUG_EVENT), &dwParam, sizeof dwParam);
  if (dwRet != 0) NexPrintf(1, 0, "mtconf: the service is not running\n");
  return 0;
}

// The instance dump calls these while it holds the service application,
// which a post to it waits for: the request is posted from a thread of its
// own once the dump has given the application back.
void PostAfterDump(u32 dwParam) {
  std::thread([dwParam] { PostDebug(dwParam); }).detach();
}

void DumpCall() { PostAfterDump(MT_CONF_DEBUG_CALL); }
// Posts nothing; by the console help, the call request prints call and channel state together.
void DumpChan() {}
void DumpReg() { PostAfterDump(MT_CONF_DEBUG_REG); }
void DumpCap(u32) { PostAfterDump(MT_CONF_DEBUG_CAP); }
void DumpCtrl() { PostAfterDump(MT_CONF_DEBUG_CTRL); }

// Refuses control characters and DEL. Bytes from 0x80 up pass, so UTF-8 names are accepted,
// without a check that they are well formed.
bool IsAlias(const char* pch, size_t n) {
  for (size_t i = 0; i < n; i++) {
    const unsigned char c = static_cast<unsigned char>(pch[i]);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

void MtConfInstallDumpOps(bool bInstall) {
  if (!bInstall) {
    MtSrvSetCallDumpOps(nullptr);
    return;
  }
  // Starts zeroed, so an operation that is not assigned below stays null.
  TMtSrvCallDumpOps tOps{};
  tOps.pfShowCallState = &DumpCall;
  tOps.pfShowChanMgr = &DumpChan;
  tOps.pfShowRegInfo = &DumpReg;
  tOps.pfShowCap = &DumpCap;
  tOps.pfShowConfCtrl = &DumpCtrl;
  MtSrvSetCallDumpOps(&tOps);
}

s32 mtconfver() {
  NexPrintf(1, 0, "version: %s   compile time: %s:%s\n", "mtconf-1.1.20140327", __DATE__, __TIME__);
  return 0;
}

s32 mtconfhelp() {
  NexPrintf(1, 0, "mtconfver(): print mtconf ver\n");
  NexPrintf(1, 0, "mtconfcall(): print mtconf call and chan state \n");
  NexPrintf(1, 0, "mtconfshreg(): print mtreg state \n");
  NexPrintf(1, 0, "mtconfcap(): print capability \n");
  NexPrintf(1, 0, "mtconfctr(): print conf-ctrl infomation\n");
  return 0;
}

s32 mtconfcall() { return PostDebug(MT_CONF_DEBUG_CALL); }
s32 mtconfshreg() { return PostDebug(MT_CONF_DEBUG_REG); }
s32 mtconfcap() { return PostDebug(MT_CONF_DEBUG_CAP); }
s32 mtconfctr() { return PostDebug(MT_CONF_DEBUG_CTRL); }
s32 release() { return PostDebug(MT_CONF_DEBUG_RELEASE); }

// Tries the text as an IPv4 address, then as a number, and takes the rest as an alias. ptOut is
// cleared only after the text has passed the checks, so a refused text leaves it as it was.
bool MtConfMakeCallParam(const char* pchTarget, mt::TMtCallParam* ptOut) {
  if (pchTarget == nullptr) return false;
  // Looks one byte past the limit at most: 64 bytes give 64 and pass, while a longer text gives 65
  // and is refused without being read to its end.
  const size_t n = strnlen(pchTarget, kMaxTarget + 1);
  if (n == 0 || n > kMaxTarget || !IsAlias(pchTarget, n)) return false;
  ptOut->Clear();
  ptOut->set_call_type(mt::emCreate);
  ptOut->set_call_rate(1024);
  ptOut->set_conf_protocol(mt::em323);
  u32 dwIp = 0;
  if (MtIsValidIpStr(pchTarget) && MtIpStrToNetU32(pchTarget, &dwIp) == 0) {
    ptOut->set_call_addr_type(mt::emAddrIP);
    ptOut->mutable_called_addr()->set_ip(dwIp);
    ptOut->mutable_called_addr()->set_port(1720);
    return true;
  }
  const bool bE164 = MtIsE164Str(pchTarget) != 0;
  mt::TMtAlias* ptAlias = ptOut->mutable_called_alias()->add_alias();
  ptAlias->set_alias(std::string(pchTarget, n));
  ptAlias->set_type(bE164 ? mt::emE164 : mt::emAlias);
  ptOut->set_call_addr_type(bE164 ? mt::emAddrE164 : mt::emAddrAlias);
  return true;
}

s32 makecall(const char* pchTarget) {
  mt::TMtCallParam tParam;
  // The refused text itself is not repeated in the log or on the console.
  if (!MtConfMakeCallParam(pchTarget, &tParam)) {
    MtLogWarn(MT_SRV_CONF_LOG_TAG, "[makecall] not an address, number or alias, no call");
    NexPrintf(1, 0, "makecall: give an IPv4 address, an E.164 number or an alias\n");
    return 0;
  }
  CMtMsg cMsg;
  cMsg.SetMsgId("Ev_MT_BLL_Conf_MakeCall_Cmd");
  cMsg.AddBody(&tParam);
  CMtServiceAbstractHandler::PostTo(&cMsg, MT_SRV_PATH_KEEP);
  return 0;
}

void MtConfRegCommands() {
  NexRegCommand("mtconfver", &mtconfver, "");
  NexRegCommand("mtconfhelp", &mtconfhelp, "");
  NexRegCommand("mtconfcall", &mtconfcall, "");
  NexRegCommand("mtconfshreg", &mtconfshreg, "");
  NexRegCommand("mtconfcap", &mtconfcap, "");
  NexRegCommand("mtconfctr", &mtconfctr, "");
  // The one command registered with an argument, matching the text parameter of its function.
  NexRegCommand("makecall", &makecall, "", "s");
  NexRegCommand("release", &release, "");
}
