// The conference module's console commands. The dumps and "release" touch
// objects of the service task, so the console only posts their request to
// that task (event EV_MTCONF_DEBUG_EVENT with the dump parameter) and the
// service task prints the result to the screen.
#ifndef MTSERVICE_MTCONF_SRC_MTCONFCMD_H
#define MTSERVICE_MTCONF_SRC_MTCONFCMD_H

#include <string>

#include "nex/nextypes.h"

#define EV_MTCONF_DEBUG_EVENT 29491u
// Parameters of the event: the instance dump's, and the release.
#define MT_CONF_DEBUG_CALL 0u
#define MT_CONF_DEBUG_REG 1u
#define MT_CONF_DEBUG_CAP 4u
#define MT_CONF_DEBUG_CTRL 5u
#define MT_CONF_DEBUG_RELEASE 99u

// Registers the eight commands, in their order. Once per process.
void MtConfRegCommands();
// Installs (or removes) the service's dump operations, which post the same
// requests.
void MtConfInstallDumpOps(bool bInstall);

s32 mtconfver();
s32 mtconfhelp();
s32 mtconfcall();
s32 mtconfshreg();
s32 mtconfcap();
s32 mtconfctr();
s32 makecall(const char* pchTarget);
s32 release();

// The call command "makecall" posts for the text; false for a text that is
// neither an IPv4 address, an E.164 number nor an alias of 1..64 bytes.
namespace mt {
class TMtCallParam;
}
bool MtConfMakeCallParam(const char* pchTarget, mt::TMtCallParam* ptOut);

#endif  // MTSERVICE_MTCONF_SRC_MTCONFCMD_H
