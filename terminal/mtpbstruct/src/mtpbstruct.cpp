#include "mtpbstruct/mtpbstruct.h"

#include <google/protobuf/message_lite.h>
#include <google/protobuf/stubs/common.h>

#include "message.pb.h"
#include "port.pb.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structcontacts.pb.h"
#include "structdcs.pb.h"
#include "structdevice.pb.h"
#include "structim.pb.h"
#include "structmp.pb.h"
#include "structnet.pb.h"
#include "structrest.pb.h"

namespace {

// A static archive adds only the objects that a program refers to, and each schema
// file registers from a static initialiser in its own object. A program that only
// looks messages up by name refers to none of them, so one default instance per
// file is referred to here. enum.proto has no message; every file that imports it
// refers to it.
const google::protobuf::MessageLite* const kFileAnchors[] = {
    &mt::TMsgHeader::default_instance(),
    &mt::TRtpRtcpPair::default_instance(),
    &mt::TMTCameraUpgrade::default_instance(),
    &mt::TNetAddr::default_instance(),
    &mt::TMTMeetingList::default_instance(),
    &mt::TMTCallRecord::default_instance(),
    &mt::TU32::default_instance(),
    &mt::TEthnetWorkModeList::default_instance(),
    &mt::TMtCfgIP::default_instance(),
    &mt::TImUserLogin::default_instance(),
    &mt::TMTDCSResult::default_instance(),
    &mt::port::TPort::default_instance(),
    &mt::TMtRpRes::default_instance(),
    &mt::TNMSNetInfo::default_instance(),
};

}  // namespace

void MtPbStructInit() {
  GOOGLE_PROTOBUF_VERIFY_VERSION;
  // The volatile stores keep the references from being optimised away.
  for (const google::protobuf::MessageLite* anchor : kFileAnchors) {
    const google::protobuf::MessageLite* volatile keep = anchor;
    (void)keep;
  }
}

void MtPbStructShutdown() {
  google::protobuf::ShutdownProtobufLibrary();
}
