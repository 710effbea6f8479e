// A settings file of any content: every setting reads as a value or its
// default, and the store writes a file it reads back.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/plist.h"
#include "qmsdk/userpersistentdata.h"

namespace {

// The file the inputs go to, in a folder removed at exit.
struct Scratch {
  Scratch() {
    foundation::setLogSink([](foundation::LogLevel, std::string_view) {});
    char tmpl[] = "/tmp/settings_fuzz-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) abort();
    dir = tmpl;
    path = dir + "/app.plist";
  }
  ~Scratch() {
    unlink(path.c_str());
    rmdir(dir.c_str());
  }
  std::string dir;
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  const std::string& path = scratch.path;
  if (!foundation::writeFileAtomically(path,
                                       std::string_view(reinterpret_cast<const char*>(data), size)))
    abort();
  {
    UserPersistentData d(path, nullptr, "fuzz");
    d.readWorkId();
    d.readNormalizeWorkId();
    d.readAccessToken();
    d.readSysUmid();
    d.readUserEmpType();
    d.readPipeName();
    d.readVornikTrack();
    d.readMeetingNoteUrl();
    d.readQenNames();
    for (int type = 1; type <= 3; ++type) d.readDeviceWithType(type);
    d.readEnableAecDumpFlag();
    d.readEnableBeautyFlag();
    d.readEnterAudioMuteFlag();
    d.readEnterVideoMuteFlag();
    d.isNewVersionAlreadyShow();
    d.isNewMeetingNoteAlreadyShow();
    d.isAppSupprotVideoBeauty();
    d.readMissedCallCount();
    d.readUnreadMessageCount();
    d.readClientMeetingInfo();
    d.readSecureStringWithKey("KEY_WORK_ID");
    d.readDoubleWithKey("KEY_MISSED_CALL");
  }
  // The file now is the store's own (written back) or the input; whatever
  // the store wrote must read as a dictionary.
  const foundation::PlistResult again = foundation::readPlistDict(path);
  std::string bytes;
  foundation::readFileLimited(path, foundation::kMaxPlistBytes + 1, &bytes);
  if (!again.ok() && bytes != std::string_view(reinterpret_cast<const char*>(data), size)) abort();
  return 0;
}
