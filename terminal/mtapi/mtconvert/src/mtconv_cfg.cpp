// Terminal configuration and server records.
#include "enum.pb.h"
#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "mtutils/mttext.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structmp.pb.h"

using google::protobuf::Message;

namespace {

// The password travels as the MD5 digest of its text, as its peers expect;
// an empty password as the digest of the empty text.
BOOL32 MtHookPasswordDigest(const u8* pbyRec, Message* ptMsg, const TMtFieldRow& tRow) {
  const std::string strPwd =
      MtTextOfArray(reinterpret_cast<const char*>(pbyRec + tRow.dwOffset), tRow.dwElemSize);
  char achDigest[33] = {};
  MtMd5String(strPwd.data(), static_cast<u32>(strPwd.size()), achDigest);
  static_cast<mt::TUserFullInfo*>(ptMsg)->set_password(achDigest);
  return 1;
}

BOOL32 MtHookEncProfile(const Message& tMsg, u8* pbyRec, const TMtFieldRow& tRow) {
  const auto& tParam = static_cast<const mt::TVidEncParam&>(tMsg);
  s32 nProfile;
  if (tParam.h264_profile() == mt::emHigh) {
    nProfile = 3;
  } else if (tParam.h264_profile() == mt::emBaseline) {
    nProfile = tParam.enc_mode() != 0 ? 1 : 0;
  } else {
    return 1;  // the member keeps its value
  }
  std::memcpy(pbyRec + tRow.dwOffset, &nProfile, sizeof nProfile);
  return 1;
}

}  // namespace

#define MTCONV_FAMILY "mtconvert/rec/cfg.def"
#include "mtconvtables.inc"
#include "mtconvoverloads.inc"
