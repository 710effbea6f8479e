/*
 * Reads three boolean permissions from a JSON value by key, at construction.
 */
#include "qmsdk/qmsdkmemberprivilege.h"

#include "qmsdk/qmdictionary.h"

QMSDKMemberPrivilege::QMSDKMemberPrivilege(const nlohmann::json& dic)
    : unAudioMute(QM_boolForKey(dic, "unAudioMute")),
      unVideoMute(QM_boolForKey(dic, "unVideoMute")),
      share(QM_boolForKey(dic, "share")) {}
