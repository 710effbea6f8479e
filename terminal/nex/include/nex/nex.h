// The whole platform: include this to use Nex. The test agents are not part
// of it; their header is nex/nexagent.h. The test seams stay in the tree.
#ifndef NEX_NEX_H
#define NEX_NEX_H

#include "nex/nextypes.h"
#include "nex/nexclock.h"
#include "nex/nexvos.h"
#include "nex/nexmem.h"
#include "nex/nexlog.h"
#include "nex/nextelnet.h"
#include "nex/nexmsg.h"
#include "nex/nexapp.h"
#include "nex/nextimer.h"
#include "nex/nexshow.h"
#include "nex/nexnode.h"
#include "nex/nexdiag.h"
#include "nex/nexinit.h"

#endif  // NEX_NEX_H
