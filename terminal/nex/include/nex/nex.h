// The whole platform: include this to use Nex.
#ifndef NEX_NEX_H
#define NEX_NEX_H

#include "nex/nextypes.h"
#include "nex/nexclock.h"
#include "nex/nexmem.h"
#include "nex/nexmsg.h"
#include "nex/nexapp.h"
#include "nex/nextimer.h"
#include "nex/nexinit.h"
#include "nex/nexshow.h"
#if __has_include("nex/nexvos.h")
#include "nex/nexvos.h"
#endif
#if __has_include("nex/nexlog.h")
#include "nex/nexlog.h"
#endif
#if __has_include("nex/nextelnet.h")
#include "nex/nextelnet.h"
#endif
#if __has_include("nex/nexdiag.h")
#include "nex/nexdiag.h"
#endif
#if __has_include("nex/nexnode.h")
#include "nex/nexnode.h"
#endif
#if __has_include("nex/nexagent.h")
#include "nex/nexagent.h"
#endif

#endif  // NEX_NEX_H
