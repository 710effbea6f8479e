/*
 * Fills a call's state from a JSON dictionary through one table that pairs each key with the
 * member it sets.
 */
#include "qmsdk/qmcallstate.h"

#include "qmsdk/qmjsonmodel.h"

namespace {

struct CallStateField {
  const char* key;
  int64_t QMCallState::*field;
};
const CallStateField kCallStateFields[] = {
    {"online", &QMCallState::online},       {"ringing", &QMCallState::ringing},
    {"mute", &QMCallState::mute},           {"vmute", &QMCallState::vmute},
    {"hasVideo", &QMCallState::hasVideo},   {"extension", &QMCallState::extension},
    {"cellphone", &QMCallState::cellphone}, {"multiScreen", &QMCallState::multiScreen},
};

}  // namespace

QMCallState::QMCallState(const nlohmann::json& dictionary) {
  for (const CallStateField& f : kCallStateFields) {
    // A key that yields no number gives 0 here, unlike reset(), which sets ringing, mute and
    // others to -1.
    this->*f.field = QMJSONModelNumber(dictionary, "QMCallState", f.key).value_or(0);
  }
}

void QMCallState::reset() {
  online = 0;
  multiScreen = 0;
  ringing = vmute = mute = hasVideo = extension = cellphone = -1;
}
