// The conference JSON converters: their value tables and failure scopes.
#include "reply_test_util.h"

namespace resttest {
namespace {

Json::Value J(const std::string& text) {
  Json::Value v;
  EXPECT_TRUE(RestJsonParse(text.data(), text.size(), &v)) << text;
  return v;
}

TEST(ConfJson, ValueTables) {
  const TRestConvSizes s = RestConvTableSizes();
  EXPECT_EQ(16u, s.resolution);
  EXPECT_EQ(6u, s.videoFormat);
  EXPECT_EQ(8u, s.accountType);
  EXPECT_EQ(30u, s.layout);
  EXPECT_EQ(2u, s.protocol);
  EXPECT_EQ(2u, s.callMode);
  EXPECT_EQ(2u, s.dcsMode);
  EXPECT_EQ(2u, s.mix);
  const struct {
    int in;
    mt::EmMtResolution res;
    mt::EmMtAddrType addr;
  } kRows[] = {
      {16, mt::emMtVRes3840x2160, mt::emAddrE164}, {5, mt::emMtResAuto, mt::emAddrE164},
      {9, mt::emMtResAuto, mt::emAddrE164},        {0, mt::emMtResAuto, mt::emAddrE164},
      {17, mt::emMtResAuto, mt::emAddrE164},       {1, mt::emMtQCIF, mt::emAddrStid},
      {7, mt::emMtVGA800x600, mt::emAddrIP},       {8, mt::emMtVGA1600x1200, mt::emAddrAlias},
  };
  for (const auto& r : kRows) {
    EXPECT_EQ(r.res, Json2EmMtResolution(Json::Value(r.in))) << r.in;
    EXPECT_EQ(r.addr, Json2EmMtAddrType(Json::Value(r.in))) << r.in;
  }
  EXPECT_EQ(mt::emVH264, RestConfVidFormat(5));
  EXPECT_EQ(mt::emVH264, RestConfVidFormat(0));
  EXPECT_EQ(mt::emVH264, RestConfVidFormat(7));
  EXPECT_EQ(mt::emVMPEG4, RestConfVidFormat(1));
  EXPECT_EQ(mt::em323, Json2EmConfProtocol(Json::Value(2)));
  EXPECT_EQ(mt::emsip, Json2EmConfProtocol(Json::Value(1)));
  EXPECT_EQ(mt::emAutoCall, Json2EmCallMode(Json::Value(2)));
  EXPECT_EQ(mt::emAutoCall, Json2EmCallMode(Json::Value("2")));
  EXPECT_EQ(mt::emChasingCall, Json2EmCallMode(Json::Value(3)));
  EXPECT_EQ(mt::emMannualCall, Json2EmCallMode(Json::Value(0)));
  EXPECT_EQ(mt::emConfModeStop, Json2EmMtDcsConfMode(Json::Value(3)));
  EXPECT_EQ(mt::emConfModeAuto, Json2EmMtDcsConfMode(Json::Value(2)));
  EXPECT_EQ(mt::emInvalid_Style, RestConfVmpStyle(9));
  EXPECT_EQ(mt::emInvalid_Style, RestConfVmpStyle(64));
  EXPECT_EQ(mt::emMt_VMP_STYLE_2_B1_S1L, RestConfVmpStyle(62));
  EXPECT_EQ(mt::emMt_VMP_STYLE_2_B1_S1LD, RestConfVmpStyle(63));
  EXPECT_EQ(mt::emMt_VMP_STYLE_25_5X5, RestConfVmpStyle(27));
  EXPECT_EQ(mt::emMcuPartMix, RestConfMixMode(2));
  EXPECT_EQ(mt::emMcuNoMix, RestConfMixMode(3));
}

TEST(ConfJson, ConvertersAndTheirFailureScopes) {
  mt::TMTDCSAttribute dcs;
  Json2TMTDCSAttribute(Json::Value(), dcs);
  EXPECT_EQ(mt::emConfModeStop, dcs.emdcsmode());

  // "name" as a number stops the member at once.
  mt::TMTTemplateMember m;
  Json2TMTTemplateMember(J("{\"name\":5,\"account\":\"a\"}"), m);
  EXPECT_FALSE(m.has_name());
  EXPECT_FALSE(m.has_account());
  Json2TMTTemplateMember(Json::Value(), m);
  EXPECT_FALSE(m.has_name()) << "a null member is not touched";

  // A null polling block: mode 0, num 0, interval 0, enabled.
  mt::TMTConfPollInfo poll;
  Json2TMTConfPollInfo(Json::Value(), poll);
  EXPECT_TRUE(poll.enable());
  EXPECT_EQ(0u, poll.num());
  EXPECT_EQ(0u, poll.interval());

  mt::TMTConfVMPInfo vmp;
  Json2TMTConfVMPInfo(J("{\"mode\":1,\"layout\":62,\"voice_hint\":1,\"members\":["
                        "{\"name\":\"a\",\"account\":\"b\",\"account_type\":7,\"member_type\":2,\"chn_idx\":\"x\"},"
                        "{\"name\":\"c\",\"chn_idx\":3,\"poll\":{\"num\":2,\"keep_time\":5}}],"
                        "\"mt_name_style\":{\"font_size\":12,\"font_color\":3}}"),
                      vmp);
  EXPECT_TRUE(vmp.enable());
  EXPECT_EQ(mt::emMt_VMP_STYLE_2_B1_S1L, vmp.style());
  EXPECT_TRUE(vmp.voicehint());
  ASSERT_EQ(2, vmp.memberlist_size());
  const mt::TMTTemplateVmpMember& first = vmp.memberlist(0);
  EXPECT_EQ("a", first.name());
  EXPECT_EQ(mt::emAddrIP, first.accounttype());
  EXPECT_EQ(mt::emVMPMmbSpeaker, first.followtype());
  EXPECT_FALSE(first.has_index());
  EXPECT_FALSE(first.has_poll());
  EXPECT_EQ(3u, vmp.memberlist(1).index());
  EXPECT_EQ(2u, vmp.memberlist(1).poll().num());
  EXPECT_EQ(5u, vmp.memberlist(1).poll().interval());
  // The name style fails at its colour and keeps the size.
  EXPECT_EQ(12u, vmp.mtnamestyle().font_size());
  EXPECT_FALSE(vmp.mtnamestyle().has_font_color());
  // A composition key that fails ends it before members and style.
  mt::TMTConfVMPInfo bad;
  Json2TMTConfVMPInfo(J("{\"mode\":1,\"layout\":\"5\",\"members\":[{}]}"), bad);
  EXPECT_EQ(0, bad.memberlist_size());
  EXPECT_FALSE(bad.has_mtnamestyle());
  EXPECT_FALSE(bad.has_enable());

  mt::TMTVideoFormatList vf;
  Json2TMTVideoFormatList(Json::Value(), vf);
  EXPECT_EQ(mt::emVH264, vf.videoformat());
  EXPECT_EQ(mt::emMtResAuto, vf.resolution());
  EXPECT_FALSE(vf.has_videoprofile());

  mt::TMTConfMixInfo mix;
  Json2TMTConfMixInfo(J("{\"mode\":1,\"members\":[null,{\"name\":\"z\"}]}"), mix);
  EXPECT_EQ(mt::emMcuWholeMix, mix.mode());
  ASSERT_EQ(2, mix.mixmemberlist_size());
  EXPECT_FALSE(mix.mixmemberlist(0).has_name());
  EXPECT_EQ("z", mix.mixmemberlist(1).name());

  // Values of another shape never end the process.
  for (const char* text : {"[1,2]", "\"s\"", "7", "{\"members\":{\"a\":1}}"}) {
    const Json::Value v = J(text);
    mt::TMTConfVMPInfo x;
    mt::TMTConfPollInfo p;
    mt::TMTInviteMember i;
    mt::TMTConfInitiator c;
    mt::TMTRecordMembers r;
    EXPECT_NO_THROW(Json2TMTConfVMPInfo(v, x)) << text;
    EXPECT_NO_THROW(Json2TMTConfPollInfo(v, p)) << text;
    EXPECT_NO_THROW(Json2TMTInviteMember(v, i)) << text;
    EXPECT_NO_THROW(Json2TMTConfInitiator(v, c)) << text;
    EXPECT_NO_THROW(Json2TMTRecordMembers(v, r)) << text;
    EXPECT_NO_THROW(Json2TMTConfMixInfo(v, mix)) << text;
    EXPECT_NO_THROW(Json2TMTDCSAttribute(v, dcs)) << text;
    EXPECT_NO_THROW(Json2TMTVideoFormatList(v, vf)) << text;
  }
}

}  // namespace
}  // namespace resttest
