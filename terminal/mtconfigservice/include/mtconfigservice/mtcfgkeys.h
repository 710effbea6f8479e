// The persistent configuration keys of the terminal: for each key its set
// command, its notification and the schema message type of its value.
//
// The table is constant data, sorted by key in byte order (the order in
// which the configuration service walks it: every "emHD_" key before every
// "emMt_" key, "emMt_cfg_CodecVideoSrc" last). Lookups are exact and
// case-sensitive. Run-time keys (emMt_Rt_*, emHD_Rt_*) are not in it.
//
// Protocol of a change, binding on every writer: write the new value into
// the data-share store under the key (mtDscSetData), then send the key's set
// command to the dispatch application; the configuration service stores the
// store's value and broadcasts the key's notification.
//
// Thread safety: everything here reads constant tables (the default builders
// also read the terminal model from the data-share store); any task.
#ifndef MTCONFIGSERVICE_MTCFGKEYS_H
#define MTCONFIGSERVICE_MTCFGKEYS_H

#include <memory>
#include <string>

#include "mtdss/mtdss.h"
#include "nex/nextypes.h"

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

#define MTCFG_KEY_COUNT 162u      // rows of the key table
#define MTCFG_DEFAULT_COUNT 153u  // keys of the table with a default
#define MTCFG_PRINTER_COUNT 167u  // key printers: 147 table keys, 20 run-time keys

// The one size limit of a configuration value (serialized bytes): what the
// data-share store holds at most. Writers refuse longer values; readers size
// their buffers by it, so a stored value always reads back whole.
#define MTCFG_VALUE_MAX MTDSS_VALUE_MAX

struct TMtCfgKeyRow {
  const char* pchKey;     // "emMt_Cfg_IPQoS"
  const char* pchSetCmd;  // "Ev_MT_SetIPQoSCfg_Cmd"
  const char* pchNtf;     // "Ev_MT_SetIPQoSCfg_Ntf"
  const char* pchType;    // full name of the value's message type, "mt.TMTIPQoS"
};

// Rows 0..MtCfgKeyCount()-1 in byte order of the keys; null past the end.
u32 MtCfgKeyCount();
const TMtCfgKeyRow* MtCfgKeyAt(u32 dwIndex);
// Exact lookups; null when absent (null text included).
const TMtCfgKeyRow* MtCfgFindKey(const char* pchKey);
const TMtCfgKeyRow* MtCfgFindSetCmd(const char* pchSetCmd);

// A new empty message of the key's value type; null for an unknown key.
std::unique_ptr<google::protobuf::Message> MtCfgNewValue(const char* pchKey);

// Whether the key has a default (153 keys of the table do).
BOOL32 MtCfgKeyHasDefault(const char* pchKey);
// Builds the key's default now, into a new message of its value type: the
// fields the default sets and no others. Null when the key has none. The
// default of "emMt_Cfg_Port" reads the terminal model (MtGetTerminalModel)
// at this call; the process-wide copies that the service hands out come from
// CDefaultCfgRegistry (mtcfgdefault.h), built once.
std::unique_ptr<google::protobuf::Message> MtCfgBuildDefault(const char* pchKey);

// The default password of the access-point login ("emMt_Cfg_ApsLoginParam"):
// the environment variable below when it is set, else the build setting
// NIMBO_APS_DEFAULT_PASSWORD (default "204863"). Never logged or printed.
#define MTCFG_APS_PASSWORD_ENV "NIMBO_APS_DEFAULT_PASSWORD"
std::string MtCfgApsDefaultPassword();

// The value as the key printers show it: multi-line protobuf text, every
// secret field (passwords, keys, tokens) masked at any depth.
std::string MtCfgRenderValue(const google::protobuf::Message& tValue);

#endif  // MTCONFIGSERVICE_MTCFGKEYS_H
