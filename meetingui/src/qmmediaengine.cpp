// The meeting library's media runs over the media connection layer: its
// engine is installed when the library loads, before a host can make a
// meeting. (The library's parts leave the engine to their users, so their
// test programs choose theirs.)
#include "qmrtc/qmrtcconnectionengine.h"

namespace {

const bool kEngineInstalled = [] {
  qmrtc::installConnectionEngine();
  return true;
}();

}  // namespace
