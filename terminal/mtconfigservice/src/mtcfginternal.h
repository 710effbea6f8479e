// Shared pieces of the configuration layer's sources.
#ifndef MTCONFIGSERVICE_MTCFGINTERNAL_H
#define MTCONFIGSERVICE_MTCFGINTERNAL_H

#include <memory>

namespace google {
namespace protobuf {
class Message;
}  // namespace protobuf
}  // namespace google

#define MTCFG_LOG_TAG "MDL_CFG"

namespace mtcfg {

// A new empty message of a full type name ("mt.TU32"); null when the schema
// has no such message.
std::unique_ptr<google::protobuf::Message> NewMessageOfType(const char* pchType);

// Registers the log tag of the configuration layer (lines under an
// unregistered tag are dropped). Cheap; call before logging from a start.
void RegLogModule();

}  // namespace mtcfg

#endif  // MTCONFIGSERVICE_MTCFGINTERNAL_H
