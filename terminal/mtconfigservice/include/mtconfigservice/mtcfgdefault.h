// The default configuration registry: one default message per configuration
// key that has one (MTCFG_DEFAULT_COUNT keys), built once and handed out as
// copies.
//
// The builders are rows of a constant table (mtcfgkeys.h builds one on
// demand with MtCfgBuildDefault); the registry holds one builder per row, in
// the table's registration order, from its creation on.
//
// Thread safety: none inside. BuildAllDefaults and the first NewDefault run
// on the thread that starts the configuration service, before its task
// exists; afterwards the map is only read (NewDefault), so the service task
// and that thread never write it at the same time.
#ifndef MTCONFIGSERVICE_MTCFGDEFAULT_H
#define MTCONFIGSERVICE_MTCFGDEFAULT_H

#include <map>
#include <string>
#include <vector>

#include "nex/nextypes.h"

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

// A builder: makes its key's default and hands it to AddDefault.
class CDefaultCfgFunc {
 public:
  virtual void MakeDefault() = 0;

 protected:
  ~CDefaultCfgFunc() = default;  // builders live as long as the process
};

class CDefaultCfgRegistry {
 public:
  // The one registry, created on the first call with the builders of every
  // default row registered; never destroyed.
  static CDefaultCfgRegistry* GetInstance();

  // Appends a builder (not owned); null is ignored. Returns the argument.
  CDefaultCfgFunc* RegisterFunc(CDefaultCfgFunc* pcFunc);
  // First call: runs every builder in registration order. Later calls do
  // nothing, so the defaults keep the terminal model of the first build.
  void BuildAllDefaults();
  BOOL32 IsBuilt() const { return m_bBuilt; }
  // Stores a copy of the message under the key; a key that has a default
  // keeps it (the copy is dropped).
  void AddDefault(const std::string& strKey, const google::protobuf::Message& tMsg);
  // 1 with *ppcOut a new copy of the key's default, owned by the caller;
  // 0 when the key has none (also before BuildAllDefaults), *ppcOut untouched.
  // 0 with *ppcOut null when no message could be made.
  s32 NewDefault(const std::string& strKey, google::protobuf::Message** ppcOut);
  // Number of defaults held.
  u32 Count() const { return static_cast<u32>(m_mapDefaults.size()); }

 private:
  CDefaultCfgRegistry() = default;
  std::map<std::string, google::protobuf::Message*> m_mapDefaults;
  std::vector<CDefaultCfgFunc*> m_vecFuncs;
  bool m_bBuilt = false;
};

#endif  // MTCONFIGSERVICE_MTCFGDEFAULT_H
