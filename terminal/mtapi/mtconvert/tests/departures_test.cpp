// The departures of the channel, system, device, capability, virtual room,
// data-conference and conference-service records, with hand-written values.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "mtconvert/mtconverttool.h"
#include "mtconvtestkit.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structdcs.pb.h"
#include "structim.pb.h"
#include "structmp.pb.h"
#include "structnet.pb.h"
#include "structrest.pb.h"

using mtconvtest::NewZeroed;

namespace {

// ---- Media channels -------------------------------------------------------------------

TEST(Channels, EachEntryTravelsAsAChannelOfItsOwn) {
  // The record is one flat array of entries, while the message holds channels with a list of
  // entries inside. Sending wraps each record entry in a channel of its own with a single inner
  // entry: the type goes on the channel, and values such as the bitrate and the key go on the
  // inner entry.
  auto ptRec = NewZeroed<TMutiChanDsInfo_Api>();
  ptRec->byChanInfoNum = 2;
  ptRec->atChanInfo[0].emChanState = 1;
  ptRec->atChanInfo[0].emChanType = mt::emChanSendAudio;
  ptRec->atChanInfo[1].emChanState = 1;
  ptRec->atChanInfo[1].emChanType = mt::emChanRecvVideo;
  ptRec->atChanInfo[1].nChanIndex = 7;  // not sent
  ptRec->atChanInfo[1].wChanBitrate = 768;
  std::strcpy(ptRec->atChanInfo[1].achEncryKey, "key");
  mt::TMutiChanDsInfo tMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptRec.get(), &tMsg), 1);
  ASSERT_EQ(tMsg.chan_info_size(), 2);
  EXPECT_EQ(tMsg.chan_info(1).chan_type(), mt::emChanRecvVideo);
  ASSERT_EQ(tMsg.chan_info(1).one_chan_info_size(), 1);
  EXPECT_EQ(tMsg.chan_info(1).one_chan_info(0).chanbitrate(), 768u);
  // The comparison covers the length too, so the key arrives as three bytes without the unused
  // rest of its array.
  EXPECT_EQ(tMsg.chan_info(1).one_chan_info(0).encry_key().key(), "key");

  // On the way back nChanIndex is the position of an entry inside its channel. Entry 1 was alone
  // in its channel, so the 7 it started with comes back as 0.
  auto ptBack = NewZeroed<TMutiChanDsInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, ptBack.get()), 1);
  EXPECT_EQ(ptBack->byChanInfoNum, 2);
  EXPECT_EQ(ptBack->atChanInfo[1].nChanIndex, 0);
  EXPECT_EQ(ptBack->atChanInfo[1].emChanType, mt::emChanRecvVideo);
}

TEST(Channels, EntriesOfStateZeroAreSkippedAndPositionsKept) {
  // One channel with three entries, the middle one idle. The record receives two, packed without a
  // gap, and nChanIndex tells where they stood: 0 and 2. The frame rate 12 is 10 + 2, which
  // confirms that the third entry landed in slot 1. The channel's type is copied to the entries
  // made from it.
  mt::TMutiChanDsInfo tMsg;
  mt::TChanDsInfo* ptChan = tMsg.add_chan_info();
  ptChan->set_chan_type(mt::emChanSendVideo);
  for (int i = 0; i < 3; ++i) {
    mt::TOneChanDSInfo* ptEntry = ptChan->add_one_chan_info();
    ptEntry->set_chan_state(i == 1 ? mt::emChanIdle : mt::emChanConnected);
    ptEntry->set_frame_rate(static_cast<u32>(10 + i));
  }
  // The key is a byte string: zeros inside are copied, by its length.
  ptChan->mutable_one_chan_info(2)->mutable_encry_key()->set_key(std::string("a\0b", 3));
  auto ptRec = NewZeroed<TMutiChanDsInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, ptRec.get()), 1);
  ASSERT_EQ(ptRec->byChanInfoNum, 2);
  EXPECT_EQ(ptRec->atChanInfo[0].nChanIndex, 0);
  EXPECT_EQ(ptRec->atChanInfo[1].nChanIndex, 2);
  EXPECT_EQ(ptRec->atChanInfo[1].dwFrameRate, 12u);
  EXPECT_EQ(ptRec->atChanInfo[1].emChanType, mt::emChanSendVideo);
  // memcmp looks past the zero in the middle, where a string comparison would stop after "a".
  EXPECT_EQ(std::memcmp(ptRec->atChanInfo[1].achEncryKey, "a\0b", 3), 0);

  // At most 20 entries over all channels.
  mt::TMutiChanDsInfo tMany;
  // 30 channels with 2 connected entries make 60. The limit of 20 counts entries, not channels, so
  // the record is full after the first ten channels.
  for (int c = 0; c < 30; ++c) {
    mt::TChanDsInfo* ptBig = tMany.add_chan_info();
    ptBig->add_one_chan_info()->set_chan_state(mt::emChanConnected);
    ptBig->add_one_chan_info()->set_chan_state(mt::emChanConnected);
  }
  auto ptMany = NewZeroed<TMutiChanDsInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMany, ptMany.get()), 1);
  EXPECT_EQ(ptMany->byChanInfoNum, 20);
}

TEST(Channels, CodecStatisticsFillEachListFromItsFirstSlot) {
  // The message has a separate list for each kind of codec, and the record has an array with its
  // own count for each. Three audio encoders and two video mixers therefore give counts of 3 and
  // 2, and a list that is absent gives 0.
  mt::TCodecStatistic tMsg;
  tMsg.add_main_vid_mix_static()->set_vid_mix_id(static_cast<mt::EmCodecComponentIndex>(1));
  tMsg.add_main_vid_mix_static();
  for (int i = 0; i < 3; ++i) {
    mt::TAudEncStatistic* ptEnc = tMsg.add_ass_aud_enc_static();
    ptEnc->set_enc_bitrate(static_cast<u32>(100 + i));
    ptEnc->set_type(static_cast<mt::EmCodecComponent>(1));
  }
  auto ptRec = NewZeroed<TMtCodecStatistic_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, ptRec.get()), 1);
  EXPECT_EQ(ptRec->byAssAudEncNum, 3);
  EXPECT_EQ(ptRec->atAssAudEnc[0].dwEncBitrate, 100u);
  EXPECT_EQ(ptRec->atAssAudEnc[2].dwEncBitrate, 102u);
  EXPECT_EQ(ptRec->byMainVidMixNum, 2);
  EXPECT_EQ(ptRec->byMainAudEncNum, 0);
  mt::TCodecStatistic tOut;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptRec.get(), &tOut), 1);
  // The incoming encoders did carry a type. It is not sent back, so a message that passes through
  // the record comes out without it.
  EXPECT_FALSE(tOut.ass_aud_enc_static(0).has_type());
}

TEST(Channels, PollSettingsKeepTheLowBitsAndAtMost128Members) {
  // The numbers are narrowed to the width of the record's members and not held at the maximum:
  // 65536 is one more than 16 bits can hold and becomes 0, and 258 - 256 leaves 2. The member list
  // is cut at its capacity instead, 200 to 128.
  mt::TMtPollInfo tMsg;
  tMsg.set_keep_time(65536);
  tMsg.set_poll_scheme_id(258);
  for (int i = 0; i < 200; ++i) tMsg.add_mtlist()->set_ter_id(static_cast<u32>(i));
  auto ptRec = NewZeroed<TMtPollInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, ptRec.get()), 1);
  EXPECT_EQ(ptRec->wKeepTime, 0);
  EXPECT_EQ(ptRec->byPollSchemeId, 2);
  EXPECT_EQ(ptRec->byMtListNum, 128);
}

// ---- Service table, display and device configuration ---------------------------------------

TEST(StartModes, EachMessageNumbersThemItsOwnWay) {
  // One record type serves two messages whose enums number the same start modes differently. The
  // record's own numbers are 0 for a dll and 1 for a process, and both messages have to translate
  // to and from these.
  struct {
    s32 record;
    mt::EmMtSysStartMod service;
    mt::EmMtSysStartModFromUI ui;
  } aCases[] = {{0, mt::emSysStartMod_By_Dll, mt::emSysStart_By_Dll},
                {1, mt::emSysStartMod_By_Process, mt::emSysStart_By_Process}};
  for (const auto& tCase : aCases) {
    auto tRec = *NewZeroed<TServiceDefInfo_Api>();
    tRec.nStartMod = tCase.record;
    mt::TServiceDefInfo tDef;
    mt::TServiceInfoFromUI tUi;
    ASSERT_EQ(CConvertTool::Struct2Proto(&tRec, &tDef), 1);
    // The type of the message picks the field table: TServiceInfoFromUI is one of the views in
    // MTCONV_VIEWS, a second table for the record that TServiceDefInfo also uses.
    ASSERT_EQ(CConvertTool::Struct2Proto(&tRec, &tUi), 1);
    EXPECT_EQ(tDef.startmod(), tCase.service);
    EXPECT_EQ(tUi.startmod(), tCase.ui);
    // Both messages are read into fresh records, so for record value 1 the result cannot be left
    // over from tRec.
    auto tFromDef = *NewZeroed<TServiceDefInfo_Api>();
    auto tFromUi = *NewZeroed<TServiceDefInfo_Api>();
    ASSERT_EQ(CConvertTool::Proto2Struct(&tDef, &tFromDef), 1);
    ASSERT_EQ(CConvertTool::Proto2Struct(&tUi, &tFromUi), 1);
    EXPECT_EQ(tFromDef.nStartMod, tCase.record);
    EXPECT_EQ(tFromUi.nStartMod, tCase.record);
  }
  // emSysStartMod_By_lib and unknown UI numbers leave the member as it was.
  mt::TServiceDefInfo tLib;
  tLib.set_startmod(mt::emSysStartMod_By_lib);
  auto tKept = *NewZeroed<TServiceDefInfo_Api>();
  tKept.nStartMod = 1;
  // The conversion as a whole still succeeds; a start mode that has no number in the record is
  // skipped and not reported.
  ASSERT_EQ(CConvertTool::Proto2Struct(&tLib, &tKept), 1);
  EXPECT_EQ(tKept.nStartMod, 1);

  // The two translations on their own. From the UI, 0 and 1 stay 0 and 1. From the service, 1
  // becomes 0 and 2 becomes 1. A number outside these pairs returns 0 and writes nothing.
  struct {
    u32 in;
    BOOL32 ui_result;
    u32 ui_out;
    BOOL32 service_result;
    u32 service_out;
  } aValues[] = {{0, 1, 0, 0, 99}, {1, 1, 1, 1, 0}, {2, 0, 99, 1, 1}, {3, 0, 99, 0, 99}};
  for (const auto& tValue : aValues) {
    // 99 is no start mode, so finding it afterwards shows that the output was left alone.
    u32 dwUi = 99;
    u32 dwService = 99;
    EXPECT_EQ(CConvertTool::StartModeFromUI(&tValue.in, &dwUi), tValue.ui_result) << tValue.in;
    EXPECT_EQ(dwUi, tValue.ui_out) << tValue.in;
    EXPECT_EQ(CConvertTool::StartModeFromService(&tValue.in, &dwService), tValue.service_result) << tValue.in;
    EXPECT_EQ(dwService, tValue.service_out) << tValue.in;
  }
}

TEST(Display, BannersAndMatrixSchemesKeepTheirLayoutAndCapacities) {
  // Two kinds of limit in one record: 20 banner texts are cut to the 16 slots, while the
  // coordinate 70000 loses its high bits and becomes 70000 - 65536 = 4464.
  mt::TMTBannerInfo tBanner;
  for (int i = 0; i < 20; ++i) tBanner.add_banner_context();
  tBanner.mutable_bannercoordinate()->set_x(70000);
  tBanner.set_textlinenum(3);
  auto ptBanner = NewZeroed<TMTBannerInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tBanner, ptBanner.get()), 1);
  EXPECT_EQ(ptBanner->byBannerContextNum, 16);
  EXPECT_EQ(ptBanner->tBannerCoordinate.wX, 4464);
  EXPECT_EQ(ptBanner->dwTextLineNum, 3u);

  // The list is cleared before the banners are appended.
  auto ptList = NewZeroed<TMTBannerInfoList_Api>();
  ptList->byBannerInfoNum = 1;
  mt::TMTBannerInfoList tList;
  tList.add_banner_info();
  tList.add_banner_info();
  // The message already holds two banners and the record one. The result of 1, not 3, shows that
  // the repeated field was replaced.
  ASSERT_EQ(CConvertTool::Struct2Proto(ptList.get(), &tList), 1);
  EXPECT_EQ(tList.banner_info_size(), 1);

  mt::TMTVideoMatrixScheme tScheme;
  for (int i = 0; i < 40; ++i) tScheme.add_tinportmode();
  // 64 characters are the longest name that fits, since the array has 65 bytes with the ending
  // zero. The name comes through whole, and 40 input ports are cut to 32.
  tScheme.set_schemename(std::string(64, 'n'));
  auto ptScheme = NewZeroed<TMTVideoMatrixScheme_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tScheme, ptScheme.get()), 1);
  EXPECT_EQ(ptScheme->byInPortModeNum, 32);
  EXPECT_EQ(std::strlen(ptScheme->achSchemeName), 64u);
  // Checked while compiling, so a change to the size of the name, or a member placed between the
  // two, stops the build.
  static_assert(offsetof(TMTVideoMatrixScheme_Api, byInPortModeNum) ==
                    offsetof(TMTVideoMatrixScheme_Api, achSchemeName) + 65,
                "the count follows the name directly");
}

TEST(Servers, AddressesCarryOnlyWhatTheirRecordsHold) {
  // This message has a port that is not filled from the record. It stays unset and is not sent as
  // 0, so the receiver can tell that no port was given.
  auto tBlog = *NewZeroed<TMtMicroBlogAddr_Api>();
  tBlog.dwIp = 7;
  mt::TMtPlatformMicroBlogAddr tBlogMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(&tBlog, &tBlogMsg), 1);
  EXPECT_FALSE(tBlogMsg.has_port());

  // Priority and timeout are in the message but do not get through the record: after reading and
  // sending again the domain is kept and these two are unset.
  mt::TMtAPSSvrAddr tAps;
  tAps.set_domain("aps");
  tAps.set_priority(3);
  tAps.set_timeout(9);
  auto tApsRec = *NewZeroed<TMtAPSSvrAddr_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tAps, &tApsRec), 1);
  EXPECT_STREQ(tApsRec.achDomain, "aps");
  mt::TMtAPSSvrAddr tApsOut;
  ASSERT_EQ(CConvertTool::Struct2Proto(&tApsRec, &tApsOut), 1);
  EXPECT_FALSE(tApsOut.has_priority() || tApsOut.has_timeout());
}

// ---- Devices, recording and capabilities ----------------------------------------------

TEST(Devices, SingleValuesAndLogosTakeTheirFields) {
  // A message with one value converts from and to a plain number, switch or string, with no record
  // around it. nBack starts at 0, so the 1 must have come from the message.
  mt::TFxoState tFxo;
  s32 nFxo = 1;
  ASSERT_EQ(CConvertTool::Struct2Proto(&nFxo, &tFxo), 1);
  s32 nBack = 0;
  ASSERT_EQ(CConvertTool::Proto2Struct(&tFxo, &nBack), 1);
  EXPECT_EQ(nBack, 1);
  // 1000 is not a member of the enum, and here the conversion fails with 0. Other fields in these
  // tests replace such a number and still return 1, so the outcome depends on the field.
  s32 nBad = 1000;
  EXPECT_EQ(CConvertTool::Struct2Proto(&nBad, &tFxo), 0);

  // Any non-zero switch counts as true: the 3 is sent as a bool and comes back as 1. Code that
  // compares a converted switch with its original number would see a difference.
  BOOL32 bEnable = 3;
  mt::TMobileDataWorkMode tMobile;
  ASSERT_EQ(CConvertTool::Struct2Proto(&bEnable, &tMobile), 1);
  EXPECT_TRUE(tMobile.enable());
  mt::TMtSipCfg tSip;
  ASSERT_EQ(CConvertTool::Struct2Proto(&bEnable, &tSip), 1);
  BOOL32 bSip = 0;
  ASSERT_EQ(CConvertTool::Proto2Struct(&tSip, &bSip), 1);
  EXPECT_EQ(bSip, 1);

  mt::TDNSNameToIpInfo tDns;
  // An empty string is sent as a present but empty name and not left out.
  ASSERT_EQ(CConvertTool::Struct2Proto("", &tDns), 1);
  EXPECT_TRUE(tDns.has_dns_name());

  // The nested logo parameters are sent whole, so the path and the transparency are present
  // although the record holds zeros for them. Only the rate was set.
  auto ptLogo = NewZeroed<TMtFullLogoParam_Api>();
  ptLogo->tLogoParam.fXPosRate = 0.25f;
  mt::TMtFullLogoParam tLogo;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptLogo.get(), &tLogo), 1);
  EXPECT_TRUE(tLogo.has_bmp_path());
  EXPECT_FLOAT_EQ(tLogo.logoparam().xposrate(), 0.25f);
  EXPECT_TRUE(tLogo.logoparam().backbgdcolor().has_transparency());

  mt::TMtVidInPortResInfo tRes;
  tRes.set_video_progressive(true);
  auto tResRec = *NewZeroed<TMtVidInPortResInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tRes, &tResRec), 1);
  EXPECT_EQ(tResRec.bVideoProgressive, 1);

  auto ptOut = NewZeroed<TMultiAudOutputState_Api>();
  // The count may claim more than the array has; the 12 is cut to the 8 states that exist.
  ptOut->byAudioOutputStateNum = 12;
  mt::TMultiAudOutputState tOutMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptOut.get(), &tOutMsg), 1);
  EXPECT_EQ(tOutMsg.audio_output_state_size(), 8);

  // The message has no creation time. Unlike the poll of a composition member in the template
  // records, an absent time is read through its defaults, so the old year 2000 is overwritten with
  // 0.
  mt::TSnapshotFileInfo tSnap;
  auto tSnapRec = *NewZeroed<TSnapshotFileInfo_Api>();
  tSnapRec.tFileCreateTime.wYear = 2000;
  ASSERT_EQ(CConvertTool::Proto2Struct(&tSnap, &tSnapRec), 1);
  EXPECT_EQ(tSnapRec.tFileCreateTime.wYear, 0);  // the default time
  mt::TSnapshotFileInfo tSnapOut;
  ASSERT_EQ(CConvertTool::Struct2Proto(&tSnapRec, &tSnapOut), 1);
  // When sent, the time is complete: a microsecond of zero is still a present field.
  EXPECT_TRUE(tSnapOut.file_create_time().has_microsecond());
}

TEST(Recording, RoomStatesSendNoLiveFieldsAndFoldersKeepTheirOrder) {
  // The live fields go one way. A room state that is sent leaves out the live time 60 and the
  // stream path, though the record has both, while one that is read does store the live time 70.
  auto ptRoom = NewZeroed<TVodRoomState_Api>();
  ptRoom->dwLiveTime = 60;
  std::strcpy(ptRoom->achLiveStreamPath, "rtmp://x");
  mt::TVrsRoomState tRoom;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptRoom.get(), &tRoom), 1);
  EXPECT_FALSE(tRoom.has_livetime());
  EXPECT_FALSE(tRoom.has_livestreampath());
  EXPECT_TRUE(tRoom.has_e164());
  tRoom.set_livetime(70);
  ASSERT_EQ(CConvertTool::Proto2Struct(&tRoom, ptRoom.get()), 1);
  EXPECT_EQ(ptRoom->dwLiveTime, 70u);

  mt::TRpVideoSourceInfo tSrc;
  // The port number is kept in one byte, so 300 arrives as 300 - 256 = 44.
  tSrc.add_vid_source_info()->set_vid_port(300);
  tSrc.mutable_vid_source_info(0)->set_port_name("HDMI 1");
  auto ptSrc = NewZeroed<TRpVideoSourceInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tSrc, ptSrc.get()), 1);
  EXPECT_EQ(ptSrc->atVidSourceInfo[0].byVidPort, 44);
  EXPECT_STREQ(ptSrc->atVidSourceInfo[0].achPortName, "HDMI 1");
}

TEST(Capabilities, TheCapabilitySetIndexesTheReceiveSetsFirstLists) {
  // The capability message is built from two records, one for sending and one for receiving.
  // Besides copying both, the conversion fills dec_simu_cap, whose lists hold positions in the
  // first audio and video lists of the receive record.
  auto ptSend = NewZeroed<TMtSendCap_Api>();
  auto ptRecv = NewZeroed<TMtRecvCap_Api>();
  ptSend->dwMainAudNum = 1;
  ptSend->atMainAud[0].dwAudListNum = 1;
  ptRecv->dwMainAudNum = 1;
  // Three audio entries give the positions 0, 1 and 2, and two video entries give two positions.
  // No second video list was filled in, so ass_vid_list is empty. The single audio entry of the
  // send record plays no part in this.
  ptRecv->atMainAud[0].dwAudListNum = 3;
  ptRecv->atMainAud[0].atAudList[0].dwReserved = 123;
  ptRecv->dwMainVidNum = 1;
  ptRecv->atMainVid[0].dwVidListNum = 2;
  mt::TMtCap tMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptSend.get(), ptRecv.get(), &tMsg), 1);
  EXPECT_EQ(tMsg.vendor(), 2u);
  EXPECT_EQ(tMsg.send_cap().main_aud_send_cap_size(), 1);
  ASSERT_EQ(tMsg.recv_cap().h323_dec_cap().dec_simu_cap_size(), 1);
  const mt::TDecSimuCap& tSimu = tMsg.recv_cap().h323_dec_cap().dec_simu_cap(0);
  ASSERT_EQ(tSimu.aud_list_size(), 3);
  EXPECT_EQ(tSimu.aud_list(2), 2u);
  EXPECT_EQ(tSimu.main_vid_list_size(), 2);
  EXPECT_EQ(tSimu.ass_vid_list_size(), 0);
  // Apart from the reserved number the audio entry is all zeros, so the pack time, sample rate and
  // bit rates below are not copies of its members. aac_rate and aud_lab are left unset, not sent
  // as 0.
  const mt::TAudDes& tDes = tMsg.recv_cap().main_aud_recv_cap(0).aud_list(0);
  EXPECT_EQ(tDes.pack_time(), 30u);
  EXPECT_EQ(tDes.samp_freq(), mt::emASF32000);
  EXPECT_EQ(tDes.opus_min_rate(), 8u);
  EXPECT_EQ(tDes.opus_max_rate(), 16u);
  EXPECT_EQ(tDes.g7221_rate(), 7u);
  EXPECT_FALSE(tDes.has_aac_rate());
  EXPECT_FALSE(tMsg.recv_cap().main_aud_recv_cap(0).has_aud_lab());
}

// ---- Virtual rooms, directory, push -------------------------------------------------

TEST(VirtualRooms, MembersMapTheirTypesAndProtocols) {
  // Numbers the message does not accept are replaced and the member is still sent: type 9 becomes
  // emAddrE164 and protocol 5 becomes 0. Type 6 with protocol 4 passes unchanged, and so does a
  // pair of zeros.
  struct {
    s32 type;
    s32 protocol;
    s32 sent_type;
    s32 sent_protocol;
  } aSend[] = {{9, 5, mt::emAddrE164, 0}, {6, 4, 6, 4}, {0, 0, 0, 0}};
  for (const auto& tCase : aSend) {
    auto ptRec = NewZeroed<TMTCreateVConf_Api>();
    ptRec->dwMemberNum = 1;
    ptRec->atMember[0].emAccountType = tCase.type;
    ptRec->atMember[0].emProtocol = tCase.protocol;
    mt::TMTCreateVConf tMsg;
    ASSERT_EQ(CConvertTool::Struct2Proto(ptRec.get(), &tMsg), 1);
    EXPECT_EQ(tMsg.member(0).accounttype(), tCase.sent_type) << tCase.type;
    EXPECT_EQ(tMsg.member(0).protocol(), tCase.sent_protocol) << tCase.protocol;
  }
  // Reading cuts at two levels: 5 of the 7 conferences are kept, and 193 of the 200 users in the
  // first one.
  mt::TMTVConfList tList;
  for (int i = 0; i < 7; ++i) tList.add_confinfo();
  mt::TMTVConfInfo* ptInfo = tList.mutable_confinfo(0);
  for (int i = 0; i < 200; ++i) ptInfo->add_exuser();
  // The record has no number of its own for this protocol and this account type as read here, so
  // both become 0. The type of user 1 is passed on as it is, which shows that the replacement goes
  // by value.
  ptInfo->mutable_exuser(0)->set_protocol(mt::emrtc);
  ptInfo->mutable_exuser(0)->set_accounttype(mt::emAddrIP);
  ptInfo->mutable_exuser(1)->set_accounttype(mt::emNoSysMailbox);
  ptInfo->set_confstatus(mt::emVConf_Busy);
  ptInfo->set_maxjoinmt(mt::emMaxJoinMt_192);
  auto ptRec = NewZeroed<TMTVConfList_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tList, ptRec.get()), 1);
  EXPECT_EQ(ptRec->dwConfInfoNum, 5u);
  const TMTVConfInfo_Api& tInfo = ptRec->atConfInfo[0];
  EXPECT_EQ(tInfo.dwExUsrNum, 193u);
  EXPECT_EQ(tInfo.atExUser[0].emProtocol, 0);
  EXPECT_EQ(tInfo.atExUser[0].emAccountType, 0);
  EXPECT_EQ(tInfo.atExUser[1].emAccountType, mt::emNoSysMailbox);
  // The status is translated to the record's own number, where busy is 1, whereas the joining
  // limit keeps the number of its enum.
  EXPECT_EQ(tInfo.nConfStatus, 1);
  EXPECT_EQ(tInfo.emMaxJoinMt, mt::emMaxJoinMt_192);
}

TEST(VirtualRooms, RecordsOfOtherAreasConvertAsTheirTablesSay) {
  // Six parameters arrive and the record has room for four. The first four are kept in order, so
  // the last slot holds 4.
  mt::TRestErrorInfo tError;
  for (u32 i = 0; i < 6; ++i) tError.add_params(i + 1);
  auto tErrorRec = *NewZeroed<TRestErrorInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tError, &tErrorRec), 1);
  EXPECT_EQ(tErrorRec.dwParamsNum, 4u);
  EXPECT_EQ(tErrorRec.adwParams[3], 4u);

  // The ids start at 10, so slot 2 holds 12. The count is taken from the list in the message.
  mt::TMTContentRegularMeeting tRegular;
  for (u32 i = 0; i < 3; ++i) tRegular.add_meetingid(10 + i);
  auto ptRegular = NewZeroed<TMTContentRegularMeeting_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tRegular, ptRegular.get()), 1);
  EXPECT_EQ(ptRegular->wMeetingIdNum, 3);
  EXPECT_EQ(ptRegular->adwMeetingId[2], 12u);

  // Two different records fill the TMTInstantConference message. This one marks it with
  // conf_vendor 1 and sends a conference type it does not know, such as 7, as 0; a known type such
  // as 3 is kept.
  auto ptQen = NewZeroed<TCreateQenConfParam_Api>();
  ptQen->nConfType = 7;
  std::strcpy(ptQen->achConfName, "cloud");
  mt::TMTInstantConference tQen;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptQen.get(), &tQen), 1);
  EXPECT_EQ(tQen.vconfcreatetype(), 0);
  EXPECT_EQ(tQen.conf_vendor(), 1);
  EXPECT_EQ(tQen.name(), "cloud");
  ptQen->nConfType = 3;
  mt::TMTInstantConference tQen3;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptQen.get(), &tQen3), 1);
  EXPECT_EQ(tQen3.vconfcreatetype(), 3);

  auto ptInstant = NewZeroed<TMTInstantConference_Api>();
  ptInstant->emSafeConf = 0;  // no open mode: sent as emMt_OPEN
  // The limit here is 192 members, not the 256 of the personal template, so 200 is cut to 192.
  // conf_vendor stays unset for this record, which sets its messages apart from those of
  // TCreateQenConfParam_Api.
  ptInstant->dwInviteMembersNum = 200;
  ptInstant->dwKeepCallingMembersNum = 2;
  mt::TMTInstantConference tInstant;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptInstant.get(), &tInstant), 1);
  EXPECT_EQ(tInstant.safeconf(), mt::emMt_OPEN);
  EXPECT_EQ(tInstant.invitemembers_size(), 192);
  EXPECT_EQ(tInstant.keepcallingmembers_size(), 2);
  EXPECT_FALSE(tInstant.has_conf_vendor());

  // No members were counted, so the list is empty, while the id is still sent.
  auto ptStart = NewZeroed<TMTStartRecord_Api>();
  std::strcpy(ptStart->achVrsId, "vrs1");
  mt::TMTStartRecord tStart;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptStart.get(), &tStart), 1);
  EXPECT_EQ(tStart.recordmembers_size(), 0);
  EXPECT_EQ(tStart.vrsid(), "vrs1");

  // This message has a plain string as its source, with no record around it.
  mt::TMTRecordMembers tMember;
  ASSERT_EQ(CConvertTool::Struct2Proto("mt-9", &tMember), 1);
  EXPECT_EQ(tMember.mtid(), "mt-9");

  // The third group keeps its position behind two blank ones. newgroup is not filled from the
  // record and stays unset.
  mt::TMTMonitorGroups tGroupsEcho;
  auto ptGroups = NewZeroed<TMTMonitorGroups_Api>();
  ptGroups->dwMonitorGroupNum = 3;
  std::strcpy(ptGroups->atMonitorGroup[2].achGroupName, "third");
  ASSERT_EQ(CConvertTool::Struct2Proto(ptGroups.get(), &tGroupsEcho), 1);
  ASSERT_EQ(tGroupsEcho.monitorgroup_size(), 3);
  EXPECT_EQ(tGroupsEcho.monitorgroup(2).groupname(), "third");
  EXPECT_FALSE(tGroupsEcho.monitorgroup(2).has_newgroup());

  auto ptMove = NewZeroed<TBatchMoveContacts_Api>();
  ptMove->dwBatchContactsNum = 3;
  std::strcpy(ptMove->achDestGroupSn, "g1");
  mt::TBatchMoveContacts tMove;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptMove.get(), &tMove), 1);
  EXPECT_EQ(tMove.batchcontacts_size(), 3);
  EXPECT_EQ(tMove.destgroupsn(), "g1");

  // From a zeroed record the nested room id is sent as present but empty, and overwrite is left
  // out, so the receiver applies its own default for it.
  auto ptShare = NewZeroed<TImGroupChatFileShareReq_Api>();
  mt::TImGroupChatFileShareReq tShare;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptShare.get(), &tShare), 1);
  EXPECT_FALSE(tShare.has_overwrite());
  EXPECT_TRUE(tShare.roomid().has_roomid());
}

// ---- Data conference ------------------------------------------------------------------

TEST(DataConference, SharedValueRulesMapTypesModesAndReasons) {
  // Terminal types the message does not know are sent as 9, whether too large (12) or negative
  // (-1). Type 8 is known and passes.
  struct {
    s32 type;
    s32 sent;
  } aTypes[] = {{12, 9}, {8, 8}, {-1, 9}};
  for (const auto& tCase : aTypes) {
    auto tReg = *NewZeroed<TDCSRegInfo_Api>();
    tReg.emMtType = tCase.type;
    mt::TDCSRegInfo tMsg;
    ASSERT_EQ(CConvertTool::Struct2Proto(&tReg, &tMsg), 1);
    EXPECT_EQ(tMsg.mttype(), tCase.sent) << tCase.type;
  }
  // The record's modes are translated: 0 is automatic, 1 is managed, and the unknown 2 falls back
  // to automatic. The conference type 5 is unknown as well and is sent as emConfTypeP2P.
  struct {
    s32 mode;
    s32 sent;
  } aModes[] = {{0, mt::emConfModeAuto}, {1, mt::emConfModeManage}, {2, mt::emConfModeAuto}};
  for (const auto& tCase : aModes) {
    auto tConf = *NewZeroed<TDCSConfInfo_Api>();
    tConf.emConfMode = tCase.mode;
    tConf.emConfType = 5;
    mt::TDCSConfInfo tMsg;
    ASSERT_EQ(CConvertTool::Struct2Proto(&tConf, &tMsg), 1);
    EXPECT_EQ(tMsg.confmode(), tCase.sent) << tCase.mode;
    EXPECT_EQ(tMsg.conftype(), mt::emConfTypeP2P);
  }
  // The record has no number of its own for a stopped conference, so reading emConfModeStop gives
  // 1, the same number that is sent as emConfModeManage. Sending the record again would therefore
  // not restore the stop.
  mt::TDCSConfInfo tStop;
  tStop.set_confmode(mt::emConfModeStop);
  tStop.set_conftype(mt::emConfTypeMCC);
  auto tStopRec = *NewZeroed<TDCSConfInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tStop, &tStopRec), 1);
  EXPECT_EQ(tStopRec.emConfMode, 1);
  EXPECT_EQ(tStopRec.emConfType, 1);

  struct {
    s32 reason;
    s32 sent;
  } aReasons[] = {{0, mt::emRejectJoinConf_start}, {5, mt::emRejectJoinConf_unknown}, {6, mt::emRejectJoinConf_end}};
  for (const auto& tCase : aReasons) {
    auto tReject = *NewZeroed<TDCSRejectJoinConf_Api>();
    tReject.nReason = tCase.reason;
    mt::TDCSRejectJoinConf tMsg;
    ASSERT_EQ(CConvertTool::Struct2Proto(&tReject, &tMsg), 1);
    EXPECT_EQ(tMsg.reason(), tCase.sent) << tCase.reason;
  }

  // The error code needs no translation: the record holds the number of the enum itself.
  mt::TDCSConnectResult tConnect;
  tConnect.set_errorcode(mt::emLoginFailed);
  auto tConnectRec = *NewZeroed<TDCSConnectResult_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tConnect, &tConnectRec), 1);
  EXPECT_EQ(tConnectRec.emErrorCode, mt::emLoginFailed);
}

TEST(DataConference, ShapesAndMatricesKeepTheirCapacities) {
  // The pencil line holds 3001 points. Of 3005 the first 3001 are kept, and as point i has x = i,
  // the last slot, 3000, holds 3000.
  mt::TDCSWbPencilOperInfo tPencil;
  for (int i = 0; i < 3005; ++i) tPencil.mutable_pencil()->add_list()->set_posx(i);
  auto ptPencil = NewZeroed<TDCSWbPencilOperInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tPencil, ptPencil.get()), 1);
  EXPECT_EQ(ptPencil->tPencil.dwListNum, 3001u);
  EXPECT_EQ(ptPencil->tPencil.atList[3000].nPosX, 3000);

  // The matrix is a fixed array of strings without a count. Reading four values writes slots 0 to
  // 3 and leaves slot 4 as it was, so old values remain unless the record is cleared before.
  mt::TDCSWbInsertPicOperInfo tPic;
  for (int i = 0; i < 4; ++i) tPic.add_matrixvalue("m" + std::to_string(i));
  auto ptPic = NewZeroed<TDCSWbInsertPicOperInfo_Api>();
  std::strcpy(ptPic->aachMatrixValue[4], "kept");
  ASSERT_EQ(CConvertTool::Proto2Struct(&tPic, ptPic.get()), 1);
  EXPECT_STREQ(ptPic->aachMatrixValue[3], "m3");
  EXPECT_STREQ(ptPic->aachMatrixValue[4], "kept");
  // With no count to go by, sending takes all nine slots: the four that were read, the old one in
  // slot 4 and the blank rest.
  mt::TDCSWbInsertPicOperInfo tPicOut;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptPic.get(), &tPicOut), 1);
  EXPECT_EQ(tPicOut.matrixvalue_size(), 9);
  EXPECT_TRUE(tPicOut.point().has_posy());  // the nested shape is sent whole

  auto ptPitch = NewZeroed<TDCSWbPitchPicOperInfo_Api>();
  ptPitch->dwGraphsInfoNum = 1;
  mt::TDCSWbPitchPicOperInfo tPitch;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptPitch.get(), &tPitch), 1);
  EXPECT_EQ(tPitch.graphsinfo(0).matrixvalue_size(), 9);  // nine of the ten slots

  // The board's page id is not sent with a new board, although the record holds 3. The mode 1 is
  // sent as emWBModeDOC.
  auto ptBoard = NewZeroed<TDCSNewWhiteBoard_Api>();
  ptBoard->tBoardInfo.dwPageId = 3;
  ptBoard->tBoardInfo.emWbMode = 1;
  mt::TDCSNewWhiteBoard tBoard;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptBoard.get(), &tBoard), 1);
  EXPECT_FALSE(tBoard.boardinfo().has_pageid());
  EXPECT_EQ(tBoard.boardinfo().wbmode(), mt::emWBModeDOC);

  // One record feeds two messages, both listed in MTCONV_VIEWS. Its single number means a zoom of
  // 150 in one and 150 sub pages in the other, so the meaning comes from the message it is
  // converted to.
  auto tZoom = *NewZeroed<TDCSWbTabPageIdInfo_Api>();
  tZoom.dwNumber = 150;
  mt::TDCSWbZoomInfo tZoomMsg;
  mt::TDCSWbAddSubPageInfo tAddMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(&tZoom, &tZoomMsg), 1);
  ASSERT_EQ(CConvertTool::Struct2Proto(&tZoom, &tAddMsg), 1);
  EXPECT_EQ(tZoomMsg.zoom(), 150u);
  EXPECT_EQ(tAddMsg.subpagecount(), 150u);

  // The member record is sent here as a list of operators, by another view: two users give two
  // entries in operlist.
  auto ptMembers = NewZeroed<TDCSMemberInfo_Api>();
  ptMembers->dwUserNum = 2;
  mt::TDCSOperator tOper;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptMembers.get(), &tOper), 1);
  EXPECT_EQ(tOper.operlist_size(), 2);
}

// ---- Conference service and certificates --------------------------------------------

TEST(ConferenceService, FingerprintsAreAtMostTwentyBytes) {
  // A fingerprint of exactly the limit, one above it and an empty one. The stored length is what
  // was copied: 20, 20 and 0.
  for (size_t dwLen : {size_t{20}, size_t{32}, size_t{0}}) {
    mt::TMtSecCertInfo tMsg;
    std::string strPrint(dwLen, '\0');
    // The first byte is 0 * 7 = 0, so a copy that stopped at a zero, as for a string, would lose
    // the whole fingerprint. It has to go by length.
    for (size_t i = 0; i < dwLen; ++i) strPrint[i] = static_cast<char>(i * 7);
    tMsg.set_finger_print(strPrint);
    tMsg.mutable_issuer_info()->set_common_name("ca");
    auto ptRec = NewZeroed<TMtSecCertInfo_Api>();
    // A marker just behind the 20 bytes. With 32 bytes in the message it would be overwritten if
    // the copy ran past the limit.
    ptRec->tFingerPrint.abyId[20] = 0xEE;
    ASSERT_EQ(CConvertTool::Proto2Struct(&tMsg, ptRec.get()), 1);
    EXPECT_EQ(ptRec->tFingerPrint.byLen, std::min<size_t>(dwLen, 20));
    // For the empty fingerprint zero bytes are compared, which memcmp counts as equal.
    EXPECT_EQ(std::memcmp(ptRec->tFingerPrint.abyId, strPrint.data(), ptRec->tFingerPrint.byLen), 0);
    EXPECT_EQ(ptRec->tFingerPrint.abyId[20], 0xEE);  // never written
    EXPECT_STREQ(ptRec->tIssuerInfo.achCommonName, "ca");
  }
}

TEST(ConferenceService, PlayLayoutsSendTheirEntries) {
  auto ptRec = NewZeroed<TRtcPlayParam_Api>();
  ptRec->emVmpStyle = mt::emMt_VMP_STYLE_DYNAMIC;
  // The layout holds 25 entries, so 30 is cut to 25 and entry 24 is the last one sent.
  ptRec->dwPlayListNum = 30;
  // The number needs 33 bits. If it passed through a 32-bit value on the way, its top bit would be
  // lost and 0x23456789 would arrive.
  ptRec->atPlayList[24].qwPlayIdx = 0x123456789ull;
  mt::TRtcPlayParam tMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(ptRec.get(), &tMsg), 1);
  ASSERT_EQ(tMsg.playlist_size(), 25);
  EXPECT_EQ(tMsg.playlist(24).play_idx(), 0x123456789ull);
  // Pins the layout: the 64-bit index gives the entry an alignment of 8, and the list must begin
  // at a multiple of 8 inside its parent record.
  EXPECT_EQ(alignof(TRtcPlayItem_Api), 8u);
  EXPECT_EQ(offsetof(TRtcPlayParam_Api, atPlayList) % 8, 0u);

  auto tPack = *NewZeroed<TMTAgentPackFileState_Api>();
  // The state is sent with its own number, without translation.
  tPack.emPackState = mt::emPackError;
  mt::TMTAgentPackFileState tPackMsg;
  ASSERT_EQ(CConvertTool::Struct2Proto(&tPack, &tPackMsg), 1);
  EXPECT_EQ(tPackMsg.empackstate(), mt::emPackError);
}

#ifdef NDEBUG
// The generated setters take numbers outside their enums only where their
// checks are compiled out; a peer's message can hold them either way.
TEST(OutOfRangeEnums, ReadRecordsMapThemAsTheirTablesSay) {
  // Both platform resource types, 5 here and 7 in the next record, are outside the enum and are
  // read as 2. The conversion still returns 1, so a caller is not told of the replacement.
  mt::TMtPlatformInfo tPlatform;
  tPlatform.set_resource_type(static_cast<mt::EmResourceType>(5));
  auto tPlatformRec = *NewZeroed<TMtPlatformInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tPlatform, &tPlatformRec), 1);
  EXPECT_EQ(tPlatformRec.emResourceType, 2);

  mt::TMTVConfResources tRes;
  tRes.set_resourcetype(static_cast<mt::EmResourceType>(7));
  auto ptRes = NewZeroed<TMTVConfResources_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tRes, ptRes.get()), 1);
  EXPECT_EQ(ptRes->emResourceType, 2);

  mt::TDCSConfUserInfo tUser;
  // When read, an unknown terminal type becomes 255. When sent, the registration record turns one
  // into 9, so the two directions do not mirror each other.
  tUser.set_mttype(static_cast<mt::EmMtDcsType>(12));
  auto tUserRec = *NewZeroed<TDCSConfUserInfo_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tUser, &tUserRec), 1);
  EXPECT_EQ(tUserRec.emMtType, 255);

  mt::TDCSWbImage tImage;
  // An unknown image state is read as the initial state.
  tImage.set_networkstate(static_cast<mt::EmWbImageState>(9));
  auto tImageRec = *NewZeroed<TDCSWbImage_Api>();
  ASSERT_EQ(CConvertTool::Proto2Struct(&tImage, &tImageRec), 1);
  EXPECT_EQ(tImageRec.emNetworkState, mt::emImageStateInit);
}
#endif

}  // namespace
