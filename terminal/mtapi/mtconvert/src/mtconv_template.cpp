// Platform conference template records and the create-conference record.
#include <arpa/inet.h>

#include <string_view>
#include <unordered_map>

#include "enum.pb.h"
#include "mtconvengine.h"
#include "mtconvmaps.h"
#include "mtconvert/mtconverttool.h"
#include "mtconvviews.h"
#include "mtutils/mtaddr.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structrest.pb.h"

using google::protobuf::Message;

namespace {

constexpr TMtValueMap MtMapIsOne = MtMapIfEquals<1, 1, 0>;

bool MtMapMaxJoinedMt(s64 llIn, s64* pllOut) {
  *pllOut = llIn == 1 ? 4 : llIn == 2 ? 8 : 192;
  return true;
}

// The member rule: how a conference member becomes a terminal address.
void MemberToAddr(const TMTCreateConfMember_Api& tMember, mt::TMtAddr* ptAddr) {
  const std::string strAccount = MtTextOfArray(tMember.achAccount);
  switch (tMember.emAccountType) {
    case mt::emAddrIP:
      ptAddr->set_type(mt::emAddrIP);
      ptAddr->mutable_ip_addr()->set_ip(inet_addr(strAccount.c_str()));
      break;
    case mt::emAddrE164:
    case mt::emAddrAlias:
    case mt::emDialNum:
      ptAddr->set_type(static_cast<mt::EmMtAddrType>(tMember.emAccountType));
      ptAddr->set_alias(strAccount);
      break;
    case mt::emAddrStid: {
      const std::string strName = MtTextOfArray(tMember.achName);
      if (MtIsValidIpStr(strName.c_str())) {
        ptAddr->set_type(mt::emAddrIP);
        ptAddr->mutable_ip_addr()->set_ip(inet_addr(strName.c_str()));
      } else if (MtIsE164Str(strName.c_str())) {
        ptAddr->set_type(mt::emAddrE164);
        ptAddr->set_alias(strName);
      } else {
        ptAddr->set_type(mt::emAddrAlias);
        ptAddr->set_alias(strName);
      }
      break;
    }
    default:
      break;  // an unhandled type stays an empty address, so indexes stay aligned
  }
}

// The conference's members by account, first occurrence first: one index of
// all members and one without those of account type 5, which only the video
// mix may name. Built per call.
class CMemberIndex {
 public:
  explicit CMemberIndex(const TMtCreateConfParam_Api& tParam) {
    const u32 dwNum = std::min<u32>(tParam.dwMemberNum, 192);
    for (u32 i = 0; i < dwNum; ++i) {
      const TMTCreateConfMember_Api& tMember = tParam.atMember[i];
      std::string_view strAccount(tMember.achAccount, strnlen(tMember.achAccount, sizeof tMember.achAccount));
      m_mapAll.emplace(strAccount, i);
      if (tMember.emAccountType != mt::emAddrStid) {
        m_mapNoStid.emplace(strAccount, i);
      }
    }
  }
  // The index of the first member whose account is the entry's account or
  // its name; -1 for none.
  int Find(const char* pchAccount, size_t dwAccountSize, const char* pchName, size_t dwNameSize,
           bool bStidToo) const {
    const auto& mapIndex = bStidToo ? m_mapAll : m_mapNoStid;
    auto itAccount = mapIndex.find(std::string_view(pchAccount, strnlen(pchAccount, dwAccountSize)));
    auto itName = mapIndex.find(std::string_view(pchName, strnlen(pchName, dwNameSize)));
    u32 dwBest = ~0u;
    if (itAccount != mapIndex.end()) dwBest = itAccount->second;
    if (itName != mapIndex.end()) dwBest = std::min(dwBest, itName->second);
    return dwBest == ~0u ? -1 : static_cast<int>(dwBest);
  }

 private:
  std::unordered_map<std::string_view, u32> m_mapAll;
  std::unordered_map<std::string_view, u32> m_mapNoStid;
};

template <typename Add>
void AddIndexes(const CMemberIndex& tIndex, const TMTCreateConfMember_Api* ptEntries, u32 dwCount, u32 dwCap,
                Add&& fnAdd) {
  dwCount = std::min(dwCount, dwCap);
  for (u32 i = 0; i < dwCount; ++i) {
    const TMTCreateConfMember_Api& tEntry = ptEntries[i];
    int nIndex = tIndex.Find(tEntry.achAccount, sizeof tEntry.achAccount, tEntry.achName, sizeof tEntry.achName,
                             false);
    if (nIndex >= 0) {
      fnAdd(static_cast<u32>(nIndex));
    }
  }
}

// Everything of the create-conference record that is not a plain field: the
// first format entries, the members and the lists of member indexes, mixing,
// polling, the video mix, recording, multicast and satellite.
BOOL32 MtHookCreateConf(const u8* pbyRec, Message* ptMsg, const TMtFieldRow&) {
  const auto& tParam = *reinterpret_cast<const TMtCreateConfParam_Api*>(pbyRec);
  auto* ptConf = static_cast<mt::TMtCreateConfParam*>(ptMsg);

  const TMTVideoFormatList_Api& tVid = tParam.atVideoFormat[0];
  const TMTDualFormatList_Api& tDual = tParam.atDualFormat[0];
  const TMTAudioFormatList_Api& tAud = tParam.atAudioFormat[0];
  if (!mt::EmVidFormat_IsValid(tVid.emVideoFormat) || !mt::EmMtResolution_IsValid(tVid.emResolution) ||
      !mt::EmVidFormat_IsValid(tDual.emVideoFormat) || !mt::EmMtResolution_IsValid(tDual.emResolution) ||
      !mt::EmAudFormat_IsValid(tAud.emAudioFormat) || !mt::EmAacChnlNum_IsValid(tAud.emAacChnlNum)) {
    return 0;
  }
  ptConf->set_vid_format(static_cast<mt::EmVidFormat>(tVid.emVideoFormat));
  ptConf->set_h264_profile(mt::EmH264Profile_IsValid(tVid.emVideoProfile)
                               ? static_cast<mt::EmH264Profile>(tVid.emVideoProfile)
                               : mt::emBaseline);
  ptConf->set_vid_res(static_cast<mt::EmMtResolution>(tVid.emResolution));
  ptConf->set_vid_fps(tVid.dwFrame);
  ptConf->set_assvid_format(static_cast<mt::EmVidFormat>(tDual.emVideoFormat));
  ptConf->set_assvid_res(static_cast<mt::EmMtResolution>(tDual.emResolution));
  ptConf->set_assvid_fps(tDual.dwFrame);
  ptConf->set_aud_format(static_cast<mt::EmAudFormat>(tAud.emAudioFormat));
  ptConf->set_chnl_num(static_cast<mt::EmAacChnlNum>(tAud.emAacChnlNum));

  // Multicast: the address and port only.
  ptConf->mutable_multicastaddr()->set_ip(inet_addr(MtTextOfArray(tParam.tMulticast.achMulticastAddr).c_str()));
  ptConf->mutable_multicastaddr()->set_port(tParam.tMulticast.dwPort);
  ptConf->set_is_multicastenable(tParam.tMulticast.bEnable != 0);
  ptConf->set_is_satdcast_mode(tParam.tSatellite.bEnable != 0);

  // One address per member, in order, so that indexes into the member array
  // and into mt_list agree.
  const CMemberIndex tIndex(tParam);
  mt::TRpMtAddr* ptList = ptConf->mutable_mt_list();
  const u32 dwMembers = std::min<u32>(tParam.dwMemberNum, 192);
  for (u32 i = 0; i < dwMembers; ++i) {
    MemberToAddr(tParam.atMember[i], ptList->add_mt_addr());
  }
  AddIndexes(tIndex, tParam.atVip, tParam.dwVipNum, 192, [&](u32 dw) { ptConf->add_vip_list(dw); });
  AddIndexes(tIndex, tParam.atCallChase, tParam.dwCallChaseNum, 192,
             [&](u32 dw) { ptConf->add_call_chaselist(dw); });
  AddIndexes(tIndex, tParam.tMix.atMixMemberList, tParam.tMix.dwMixMemberListNum, 64,
             [&](u32 dw) { ptConf->add_mix_list(dw); });

  // Mixing: voice activation turns whole mixing into its voice-activated
  // form and no mixing into voice-activated mixing.
  if (tParam.bVoiceActivated) {
    ptConf->set_mix_vacinterval(tParam.dwMixVacInterval);
    if (tParam.tMix.emMode == mt::emMcuWholeMix) {
      ptConf->set_mix_mode(mt::emMcuVacWholeMix);
    } else if (tParam.tMix.emMode == mt::emMcuNoMix) {
      ptConf->set_mix_mode(mt::emMcuVacMix);
    }
  } else {
    if (!mt::EmMtMixType_IsValid(tParam.tMix.emMode)) {
      return 0;
    }
    ptConf->set_mix_mode(static_cast<mt::EmMtMixType>(tParam.tMix.emMode));
  }

  mt::TMtMiniPollInfo* ptPoll = ptConf->mutable_poll_info();
  if (tParam.tPoll.bEnable) {
    ptPoll->set_media_mode(tParam.tPoll.bSpeaker ? mt::emPOLL_MODE_SPEAKER : mt::emOLL_MODE_VIDEO);
    ptPoll->set_poll_num(tParam.tPoll.dwNum);
    ptPoll->set_keep_time(tParam.tPoll.dwInterval);
    AddIndexes(tIndex, tParam.tPoll.atMemberList, tParam.tPoll.dwMemberListNum, 128,
               [&](u32 dw) { ptPoll->add_poll_mt(dw); });
  } else {
    ptPoll->set_media_mode(mt::emPOLL_MODE_NONE);
  }

  mt::TMtMiniVmpParam* ptVmp = ptConf->mutable_vmp_param();
  const TMTCreateConfVmp_Api& tVmp = tParam.tVmp;
  if (tVmp.bEnable) {
    if (tVmp.emStyle > 1) {
      if (!mt::EmMtVmpStyle_IsValid(tVmp.emStyle)) {
        return 0;
      }
      ptVmp->set_vmp_style(static_cast<mt::EmMtVmpStyle>(tVmp.emStyle));
      ptVmp->set_vmp_mode(mt::emMt_VMP_MODE_CTRL);
    } else {
      ptVmp->set_vmp_style(mt::emMt_VMP_STYLE_DYNAMIC);
      ptVmp->set_vmp_mode(mt::emMt_VMP_MODE_AUTO);
    }
  } else {
    ptVmp->set_vmp_mode(mt::emMt_VMP_MODE_NONE);
  }
  ptVmp->set_is_add_mmbalias(tVmp.bShowMtName != 0);
  ptVmp->set_is_vmp_brdst(tVmp.bBroadcast != 0);
  ptVmp->set_is_voice_hint(tVmp.bVoiceHint != 0);
  ptVmp->set_keep_poll_time(tParam.tPoll.dwInterval);
  ptVmp->set_poll_num(tParam.tPoll.dwNum);
  const u32 dwVmpNum = std::min<u32>(tVmp.dwMemberListNum, 128);
  for (u32 i = 0; i < dwVmpNum; ++i) {
    const TMTTemplateVmpMember_Api& tEntry = tVmp.atMemberList[i];
    int nIndex = tIndex.Find(tEntry.achAccount, sizeof tEntry.achAccount, tEntry.achName, sizeof tEntry.achName,
                             true);
    if (nIndex < 0) {
      continue;
    }
    if (!mt::EmMtVMPMmbType_IsValid(tEntry.emFollowType)) {
      return 0;
    }
    mt::TMtMiniVMPMember* ptMember = ptVmp->add_vmp_member();
    ptMember->set_member(static_cast<u32>(nIndex));
    ptMember->set_member_type(static_cast<mt::EmMtVMPMmbType>(tEntry.emFollowType));
    ptMember->set_mem_index(tEntry.dwIndex);
  }

  MemberToAddr(tParam.tSpeaker, ptConf->mutable_speaker());
  MemberToAddr(tParam.tChairman, ptConf->mutable_chairman());

  mt::TMtAutorecattrb* ptRec = ptConf->mutable_autorecord();
  ptRec->set_autorec(tParam.tRecord.bEnable != 0);
  ptRec->set_publishmode(tParam.tRecord.bPublish ? 1 : 0);
  ptRec->set_isrecmainvideo(tParam.tRecord.bMain != 0);
  ptRec->set_isrecdstream(tParam.tRecord.bDoubleFlow != 0);
  return 1;
}

}  // namespace

#define MTCONV_FAMILY "mtconvert/rec/template.def"
#include "mtconvtables.inc"
#include "mtconvoverloads.inc"

BOOL32 CConvertTool::Struct2Proto(const TMTCreateConfMember_Api* ptRec, mt::TMtAddr* ptMsg) {
  if (ptMsg == nullptr || ptRec == nullptr) {
    return 0;
  }
  MemberToAddr(*ptRec, ptMsg);
  return 1;
}
