// Log levels and trace flags, process-wide (app 0) or of one app.
#include <cstdint>

#include "core/nexcore.h"
#include "nex/nexapp.h"
#include "nex/nexlog.h"
#include "nex/nexmsg.h"
#include "nexlog/nexlog_internal.h"

namespace {

void SetAppLevels(u16 appId, int file, int scrn) {
  CApp* app = NexAppLookup(appId);
  if (app == nullptr) return;
  if (file >= 0) app->SetFileLogLevel(static_cast<u8>(file));
  if (scrn >= 0) app->SetScrnLogLevel(static_cast<u8>(scrn));
  NexAppRelease(app);
}

void SetAppTraces(u16 appId, int file, int scrn) {
  CApp* app = NexAppLookup(appId);
  if (app == nullptr) return;
  if (file >= 0) app->SetFileTrcFlag(static_cast<u16>(file));
  if (scrn >= 0) app->SetScrnTrcFlag(static_cast<u16>(scrn));
  NexAppRelease(app);
}

void SetGlobalTraces(int file, int scrn) {
  u16 curFile = 0, curScrn = 0;
  NexGlobalTrcFlagGet(&curFile, &curScrn);
  NexGlobalTrcFlagSet(file >= 0 ? static_cast<u16>(file) : curFile,
                      scrn >= 0 ? static_cast<u16>(scrn) : curScrn);
}

void AllTraces(CApp* app, void* context) {
  u16 flags = static_cast<u16>(reinterpret_cast<uintptr_t>(context));
  app->SetTrcFlag(flags, flags);
}

}  // namespace

void NexSetLogLevel(u16 wAppId, u8 byFileLevel, u8 byScrnLevel) {
  if (wAppId == 0) {
    NexLogGlobFileLevelSet(byFileLevel);
    NexLogGlobScrnLevelSet(byScrnLevel);
    return;
  }
  SetAppLevels(wAppId, byFileLevel, byScrnLevel);
}

void NexSetFileLogLevel(u16 wAppId, u8 byLevel) {
  if (wAppId == 0) {
    NexLogGlobFileLevelSet(byLevel);
    return;
  }
  SetAppLevels(wAppId, byLevel, -1);
}

void NexSetScrnLogLevel(u16 wAppId, u8 byLevel) {
  if (wAppId == 0) {
    NexLogGlobScrnLevelSet(byLevel);
    return;
  }
  SetAppLevels(wAppId, -1, byLevel);
}

void NexSetTrcFlag(u16 wAppId, u16 wFileFlags, u16 wScrnFlags) {
  if (wAppId == 0) {
    SetGlobalTraces(wFileFlags, wScrnFlags);
    return;
  }
  SetAppTraces(wAppId, wFileFlags, wScrnFlags);
}

void NexSetFileTrcFlag(u16 wAppId, u16 wFlags) {
  if (wAppId == 0) {
    SetGlobalTraces(wFlags, -1);
    return;
  }
  SetAppTraces(wAppId, wFlags, -1);
}

void NexSetScrnTrcFlag(u16 wAppId, u16 wFlags) {
  if (wAppId == 0) {
    SetGlobalTraces(-1, wFlags);
    return;
  }
  SetAppTraces(wAppId, -1, wFlags);
}

void NexTrcAllOn() {
  NexGlobalTrcFlagSet(NEX_TRC_ALL, NEX_TRC_ALL);
  NexAppForEach(AllTraces, reinterpret_cast<void*>(static_cast<uintptr_t>(NEX_TRC_ALL)));
}

void NexTrcAllOff() {
  NexGlobalTrcFlagSet(0, 0);
  NexAppForEach(AllTraces, nullptr);
}

